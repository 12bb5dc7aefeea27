// Chassis coordinate systems (see vehicle_types.h).
#include "physics/vehicle/vehicle_types.h"

namespace Phys {

// Maps a coordinate system to three chassis unit vectors and their axis indices, each vector
// having its 1 at its own index. The output is reset first, so an unknown system returns false
// with zero directions; CCS_X_UP_Y_RIGHT gives forward index 2, hence (0, 0, 1).
bool getChassisAxes(ChassisCoordinateSystem system, ChassisAxes& axes) {
  axes = ChassisAxes();
  uint32_t up = 0, forward = 0, right = 0;  // indices of the world axes
  switch (system) {
    case CCS_Z_UP_X_RIGHT:
      up = 2, forward = 1, right = 0;
      break;
    case CCS_X_UP_Y_RIGHT:
      up = 0, forward = 2, right = 1;
      break;
    case CCS_Y_UP_Z_RIGHT:
      up = 1, forward = 0, right = 2;
      break;
    default:
      return false;  // zero directions
  }
  const auto unit = [](uint32_t i) {
    return Vector3(i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f);
  };
  axes.m_up = unit(up);
  axes.m_forward = unit(forward);
  axes.m_right = unit(right);
  axes.m_upIndex = up;
  axes.m_forwardIndex = forward;
  axes.m_rightIndex = right;
  return true;
}

}  // namespace Phys
