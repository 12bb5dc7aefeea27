// Chassis coordinate systems (see vehicle_types.h).
#include "physics/vehicle/vehicle_types.h"

namespace Phys {

bool getChassisAxes(ChassisCoordinateSystem system, ChassisAxes& axes) {
  axes = ChassisAxes();
  axes.m_up = Vector3(0.0f, 0.0f, 0.0f);
  axes.m_forward = Vector3(0.0f, 0.0f, 0.0f);
  axes.m_right = Vector3(0.0f, 0.0f, 0.0f);
  switch (system) {
    case CCS_Z_UP_X_RIGHT:
      axes.m_up = Vector3(0.0f, 0.0f, 1.0f);
      axes.m_forward = Vector3(0.0f, 1.0f, 0.0f);
      axes.m_right = Vector3(1.0f, 0.0f, 0.0f);
      axes.m_upIndex = 2;
      axes.m_forwardIndex = 1;
      axes.m_rightIndex = 0;
      return true;
    case CCS_X_UP_Y_RIGHT:
      axes.m_up = Vector3(1.0f, 0.0f, 0.0f);
      axes.m_forward = Vector3(0.0f, 0.0f, 1.0f);
      axes.m_right = Vector3(0.0f, 1.0f, 0.0f);
      axes.m_upIndex = 0;
      axes.m_forwardIndex = 2;
      axes.m_rightIndex = 1;
      return true;
    case CCS_Y_UP_Z_RIGHT:
      axes.m_up = Vector3(0.0f, 1.0f, 0.0f);
      axes.m_forward = Vector3(1.0f, 0.0f, 0.0f);
      axes.m_right = Vector3(0.0f, 0.0f, 1.0f);
      axes.m_upIndex = 1;
      axes.m_forwardIndex = 0;
      axes.m_rightIndex = 2;
      return true;
  }
  return false;
}

}  // namespace Phys
