// The vehicle kit's shared records: step timing, body and wheel state, and the
// chassis coordinate systems that name which chassis axis is up, forward and
// right. Plain values; the vehicle writes them every physics step and the
// components read them. Lengths in m, velocities in m/s and rad/s.
#pragma once

#include <cstdint>

#include "physics/math/transform.h"
#include "physics/math/vector3.h"

namespace Phys {

struct TimeInfo {
  float m_currentTime = 0.0f;   // s, physics time of the step being made
  float m_deltaTime = 1.0f;     // s
  float m_deltaTimeInv = 1.0f;  // 1/s
};

struct BodyInfo {
  Transform m_transform;  // body to world
  Vector3 m_linVelWS;     // m/s, world
  Vector3 m_angVelWS;     // rad/s, world
  float m_mass = 0.0f;    // kg
};

// One wheel: its own transform (centre, chassis rotation with steering and
// spin), velocity and mass (the friction solver's rotation inertia), and what
// its ray found.
struct WheelInfo : BodyInfo {
  bool m_isInContact = false;
  Vector3 m_contactPointWS;
  Vector3 m_contactNormalWS;  // faces back along the ray
  float m_contactFriction = 0.0f;
  float m_spinVelocity = 0.0f;  // rad/s
  float m_spinAngle = 0.0f;     // rad, not wrapped
  float m_skidEnergyDensity = 0.0f;
  float m_sideForce = 0.0f;            // N
  float m_forwardSlipVelocity = 0.0f;  // m/s, wheel rim against the ground
};

enum ChassisCoordinateSystem : int32_t {
  CCS_Z_UP_X_RIGHT = 0,
  CCS_X_UP_Y_RIGHT = 1,
  CCS_Y_UP_Z_RIGHT = 2,
};

// The chassis-space axes of a coordinate system.
struct ChassisAxes {
  Vector3 m_up;
  Vector3 m_forward;
  Vector3 m_right;
  uint32_t m_upIndex = 0;
  uint32_t m_forwardIndex = 0;
  uint32_t m_rightIndex = 0;
};

// Fills the axes of `system`; an unknown system leaves zero directions and
// returns false (the indices are then meaningless).
bool getChassisAxes(ChassisCoordinateSystem system, ChassisAxes& axes);

}  // namespace Phys
