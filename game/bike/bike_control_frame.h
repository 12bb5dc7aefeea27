// The riding control's per-call values, shared by the selection, the state
// handlers and the common tail (bike_control.cpp, bike_turning.cpp,
// bike_control_tail.cpp). Only the bike's own sources include this.
#pragma once

#include "game/bike/phys_bike.h"

struct PhysBike::ControlFrame {
  bool onGround = false;
  bool onGroundPowerSlide = false;
  bool wheelieRequestAttempted = false;
  float pressedPercent = 0.0f;
  float velocityPercent = 0.0f;
  float invVelocityPercent = 0.0f;
  float acceleration = 0.0f;
  float psBrakeVelocityPercent = 0.0f;
  qmVector3d terrainUpVector{0, -1, 0};
  qmVector3d terrainForwardVector{0, 0, 1};
  qmVector3d terrainRightVector{1, 0, 0};
  float projAngVelForward = 0.0f;
  float projAngVelRight = 0.0f;
  // Knobs the handlers set; the others (friction, turnAnglePercent,
  // steeringPercent, downForceMag, maxLeanRot, brakeStep) are members that
  // keep the previous update's values.
  float turnDirSign = 0.0f;
  float throttleStep = 0.0f;
  float slideAngVel = 0.0f;
  bool eligibleBoostState = false;

  bool grounded() const { return onGround || onGroundPowerSlide; }
};
