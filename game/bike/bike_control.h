// PhysBike's state that the riding control (bike_control.cpp, with its turns, power slides and common tail) works on.
#pragma once

#include <cstdint>

#include "game/model/game_math.h"

// The riding states (bikeState): which handler the control runs.
enum BikeRideState : uint32_t {
  RIDE_COAST = 0,
  RIDE_ACCEL = 1,
  RIDE_BRAKE = 2,
  RIDE_LEFT_TURN = 3,
  RIDE_RIGHT_TURN = 4,
  RIDE_LEFT_POWERSLIDE_ACCEL = 5,
  RIDE_RIGHT_POWERSLIDE_ACCEL = 6,
  RIDE_LEFT_POWERSLIDE_BRAKE = 7,
  RIDE_RIGHT_POWERSLIDE_BRAKE = 8,
  RIDE_RESERVED_9 = 9,
  RIDE_AIR = 10,
  RIDE_WHEELIE_LEFT = 11,
  RIDE_WHEELIE_RIGHT = 12,
  RIDE_WHEELIE = 13,
  RIDE_RESERVED_14 = 14,
  RIDE_RESERVED_15 = 15,
  RIDE_STOPPIE = 16
};
constexpr int kRideStates = 17;

// The riding control's state carried from update to update: the riding state and its counters, turn, power-slide and
// wheelie records, and the knobs the handlers set.
struct BikeRiding {
  float throttle = 0.0f;
  float turnStep = 0.0f;
  int32_t turnCounter = 0;
  uint8_t powerSlideEnd = 0;
  int32_t powerSlideBrakeTurnCounter = 0;
  int32_t powerSlideAccelTurnCounter = 0;
  float turnPressedPercent = 0.0f;
  uint32_t lastFrameBikeState = RIDE_AIR;
  uint32_t bikeState = RIDE_AIR;
  uint32_t lastBikeState = RIDE_AIR;
  int32_t bikeStateCounter[kRideStates] = {};
  uint8_t bikeStateSuspended[kRideStates] = {};
  int32_t bikeStateCounter2 = 0;
  int32_t bikeStateCounter3 = 0;
  int32_t lastBikeStateCounter = 0;
  float brakingScale = 0.0f;
  qmVector3d eventStartVelocity{0, 0, 0};
  float eventStartVelocityMag = 0.0f;
  qmVector3d eventStartFRightDir{1, 0, 0};
  uint8_t powerSlideLeftGround = 0;
  uint8_t powerSlideAccelBoostEligible = 0;
  uint8_t powerSlideBrakeBoostEligible = 0;
  float powerSlideAccelBoostVelocityMag = 0.0f;
  float powerSlideBrakeBoostVelocityMag = 0.0f;
  float eventStartAngle = 0.0f;
  float eventDeltaAngle = 0.0f;
  float eventFromStartAngle = 0.0f;
  int32_t wheelieCounter = 0;
  uint8_t throttleWheelie = 0;
  int32_t throttleWheelieCounter = 0;
  int32_t throttleWheelieOffCounter = 10;
  float throttleUp = 0.0f;
  uint8_t throttleUpActive = 0;
  uint32_t leftTurnType = 0, rightTurnType = 0;
  int32_t sharpTurnCounter = 0, lastLeftTurnPressed = 0, lastRightTurnPressed = 0;
  int32_t sharpRightTurnPressedCounter = 0, sharpLeftTurnPressedCounter = 0;
  int32_t leftTurnBrakeCounter = 0, rightTurnBrakeCounter = 0;
  uint8_t wheelieCondition = 0, wheelieRequested = 0;
  uint8_t frontWheelTurnLeft = 0, frontWheelTurnRight = 0;
  uint8_t powerSlideBreakAway = 0;
  int32_t brakeAppliedCounter = 0;
  // The handlers' knobs that the airborne state leaves as they were: kept from
  // the last update, set at construction and by resetVars to the coast row on
  // the best ground.
  float friction[2] = {2.0f, 2.0f};
  float turnAnglePercent[2] = {1.0f, -0.5f};
  float steeringPercent = 0.0f;
  float downForceMag = 90000.0f;
  float maxLeanRot = 40.0f;
  float brakeStep = 0.0f;
};
