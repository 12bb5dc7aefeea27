// PhysBike's state that the jumps and landings (jumps.cpp, landing.cpp) work on.
#pragma once

#include <cmath>
#include <cstdint>

#include "game/model/game_math.h"
#include "game/world/terrain_type.h"

struct RampPair;

// What the jump help does, shared by the steps that do it (jumps.cpp) and the prediction of the flight that
// follows (landing.cpp).
namespace jump_help {
constexpr float kTakeOffSpeed = 30.5555534f;  // m/s (110 km/h) on the face's last update
// m/s just after take-off: the speed that carries 56.98 m at 40 degrees under 9.81 m/s^2.
inline float helpedFlightSpeed() { return std::sqrt(558.973816f / 0.64278758f); }
constexpr float kPreLoadPush = 1080.0f;  // the pre-load's push at full strength, N s a half-step
constexpr int32_t kPreLoadPushSteps = 20;
constexpr uint32_t kPreLoadLockOut = 120;  // half-steps after an attempt before the next; the lift lasts them
constexpr float kPreLoadLift = -0.3f;  // m/s^2 of extra gravity through the pre-load's lock-out
// The pre-load's push direction for a heading along `tangent`.
inline qmVector3d preLoadPushDirection(const qmVector3d& tangent) {
  qmVector3d d(1.35f * tangent.x, -1.5f, 1.35f * tangent.z);
  qmMath::qmMathVectorNormalize(&d);
  return d;
}
// Its strength on the half-step with `left` push steps still to come.
inline float preLoadPushShare(int32_t left) {
  return std::fmax(0.0f, std::fmin(1.0f - static_cast<float>(left) / static_cast<float>(kPreLoadPushSteps), 1.0f));
}
inline bool preLoadCode(uint32_t t) { return t == aiPreLoad || t == preload2 || t == preload3 || t == preload4; }
inline bool skillCode(uint32_t t) { return t == jump_skill2 || t == jump_skill3 || t == jump_skill4 || t == jumpLand; }
inline bool jumpCode(uint32_t t) { return preLoadCode(t) || skillCode(t); }
}  // namespace jump_help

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
  // A computer rider's pitch rule in the air, as its last decision gave it: it leans the nose down while the
  // forward direction's y lies more than pitchAimTolerance above pitchAimY (y down), up while it lies that far
  // below, and lets the stick go in between. Unset on the ground and in a stunt, where no such rule leans it.
  uint8_t pitchAimSet = 0;
  float pitchAimY = 0.0f, pitchAimTolerance = 0.0f;
};
