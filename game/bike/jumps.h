// PhysBike's state that the jumps and landings (jumps.cpp, landing.cpp) work on.
#pragma once

#include <cstdint>

#include "game/model/game_math.h"

struct RampPair;

// Where a pre-load stands against its take-off window (preLoadJumpState).
enum PreLoadState : uint32_t {
  PRELOAD_NO_ATTEMPT_PENDING = 0,
  PRELOAD_PRE_WINDOW = 1,
  PRELOAD_DURING_WINDOW = 2,
  PRELOAD_POST_WINDOW = 3
};

// The pre-load, the jump help (speed, range and consistency assistance toward the ramp pair's landing) and the
// landing records.
struct BikeJumps {
  uint32_t preLoadPressedCounter = 0, preLoadWaitDelay = 0;
  PreLoadState preLoadJumpState = PRELOAD_NO_ATTEMPT_PENDING;
  uint8_t preLoadJump = 0;
  uint32_t preLoadJumpCounter = 0;
  uint8_t preLoadJumpPending = 0;
  uint32_t preLoadReportState = 0;
  int32_t preLoadForceCounter = 0;
  uint32_t comShiftState = 0, lastComShiftState = 0;
  qmVector3d takeOffPos{0, 0, 0};
  RampPair* rampPair = nullptr;
  RampPair* crashRampPair = nullptr;
  int32_t jumpConsistencyPendingCounter = 0;
  uint8_t jumpConsistencyPending = 0, jumpConsistencyAssist = 0;
  float jumpConsistencyExtraGravity = 0.0f;
  uint8_t jumpConsistencyOverHalf = 0;
  int32_t jumpConsistencyAngleCounter = 0;
  float jumpConsistencyAngleDelta = 0.0f, jumpConsistencyTargetAngle = 0.0f;
  int32_t jumpConsistencyAngleDeltaCounter = 0;
  qmVector3d jumpConsistencyDir{0, 0, 0};
  float crashExtraGravity = 0.0f, preLoadExtraGravity = 0.0f;
  float timeToLand = 0.0f, landingImpactScale = 0.0f;
  int32_t landingSpeedCounter = 5;
  float landingSpeedMag = 0.0f, landingSpeedScale = 1.0f;
  float jumpSpeedTarget = 0.0f;
  int32_t jumpSpeedCounter = 0;
  uint8_t jumpAssist = 0;
  int32_t jumpAssistType = 0;
  float jumpRange = 0.0f;
  uint8_t jumpRangePassed = 0;
  float inAirWhipPercent = 0.0f;
  int32_t bikeLandCounter = 60;
  float jumpSpeedRightWay = 0.0f;
  qmVector3d preLoadSplineTangent{0, 0, 0};
  uint8_t jumpAssistFailed = 0;
};
