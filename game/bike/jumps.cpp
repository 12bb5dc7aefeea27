// Jumps: the pre-load (a rider who compresses the suspension and releases on
// the take-off gets a pitch kick and a short lift), the take-off speed help
// on the track's jump faces and the steering of the take-off angle.
#include <cmath>

#include "engine/base/scalar_math.h"
#include "game/bike/bike_math.h"
#include "game/bike/phys_bike.h"
#include "game/model/random.h"
#include "game/records/game_options.h"
#include "game/records/race_state.h"
#include "game/world/ramps.h"
#include "game/world/spline_manager.h"
#include "game/world/terrain_type.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/vehicle/bike_aerodynamics.h"

using namespace bike_math;

namespace {

constexpr float kDegPerRad = 57.2957764f;
constexpr float kPreLoadMinSpeed = 13.8888884f;  // 50 km/h

using jump_help::jumpCode;
using jump_help::kTakeOffSpeed;
using jump_help::preLoadCode;

TrackType trackType() { return CQmGame::gameOptions != nullptr ? CQmGame::gameOptions->trackType : TRACKTYPE_OUTDOOR; }

// The way-point line's unit tangent at `wayTime` when the pair's way time is
// within 4000 of it.
bool trackTangentNear(const RampPair* pair, float wayTime, qmVector3d& tangent) {
  // The pair was looked up by position; the way-time test refuses a ramp that is near in space but
  // on another stretch of the track.
  if (pair == nullptr || std::fabs(pair->wayTime - wayTime) > 4000.0f) return false;
  qmVector3d p;
  if (!CSplineManager::getSplineManager()->getPoint(wayTime, WayPoint, p, tangent)) return false;
  tangent = unit(tangent);
  return true;
}

}  // namespace

// A state machine over successive calls: the length of the hold picks the state, letting go inside
// the window waits for a take-off, and success or failure starts the lock-out. For a human rider a
// hold of 1-12 calls is too short, 13-120 is good, and the take-off must then come within 45 calls
// after the release.
void PhysBike::preLoad() {
  const uint32_t preWindow = isCPU ? 6 : 12, windowEnd = isCPU ? 150 : 120, tolerance = isCPU ? 21 : 45;
  // 1. The take-off moment.
  const bool takeOff = (!wheelDown(0) && wheelDown(1) && terrainPitch[1] - terrainPitch[0] > 10.0f) ||
                       framesInAir == 1 || jumpCode(lastTerrainType);
  // 2-3.
  m_aerodynamics->m_extraGravity = Phys::Vector3(0.0f, 0.0f, 0.0f);
  preLoadExtraGravity = 0.0f;
  const bool holding = held(BIKEACTION_PRELOAD);
  preLoadPressedCounter = holding ? preLoadPressedCounter + 1 : 0;
  // 4. The lock-out after an attempt, with the lift of a success.
  if (preLoadWaitDelay != 0) {
    --preLoadWaitDelay;
    if (preLoadForceCounter != 0) {
      // The share grows as the counter falls: 0 at 20, 0.5 at 10, 0.95 at 1.
      const float s = jump_help::preLoadPushShare(preLoadForceCounter);
      const qmVector3d d = jump_help::preLoadPushDirection(preLoadSplineTangent);
      addChassisVelocity(d * (jump_help::kPreLoadPush * attributes.preLoadLiftScale * s * chassis->m_massInv));
      --preLoadForceCounter;
    }
    preLoadExtraGravity = jump_help::kPreLoadLift;
    return;
  }
  // 5.
  preLoadReportState = 0;
  // Report 2 is a failure, 1 a success, 0 neither. The reset above is not reached during the
  // lock-out, so jumpSpeed can still read the result after the take-off.
  const auto fail = [this] {
    preLoadJumpState = PRELOAD_NO_ATTEMPT_PENDING;
    preLoadWaitDelay = jump_help::kPreLoadLockOut;
    preLoadReportState = 2;
  };
  if (holding) {
    if (preLoadPressedCounter <= preWindow) {
      preLoadJumpState = PRELOAD_PRE_WINDOW;
      flags |= bikeFlagBit(BIKE_PRELOAD);
    } else if (preLoadPressedCounter <= windowEnd) {
      preLoadJumpState = PRELOAD_DURING_WINDOW;
      flags |= bikeFlagBit(BIKE_PRELOAD);
    } else if (preLoadPressedCounter < 300) {
      // The press counter runs on through the lock-out, so a human's unbroken hold fails at 121,
      // again at 242, and from 363 is ignored until release.
      fail();
      flags |= bikeFlagBit(BIKE_PRELOAD);
    }
    return;
  }
  switch (preLoadJumpState) {
    case PRELOAD_PRE_WINDOW:
      fail();
      return;
    case PRELOAD_NO_ATTEMPT_PENDING:
      preLoadPressedCounter = 0;
      preLoadJump = 0;
      preLoadJumpCounter = 0;
      return;
    case PRELOAD_POST_WINDOW:
      return;
    case PRELOAD_DURING_WINDOW:
      break;
  }
  flags |= bikeFlagBit(BIKE_PRELOAD);
  if (!preLoadJump) {
    preLoadJump = 1;
    preLoadJumpCounter = 0;
  } else {
    ++preLoadJumpCounter;
  }
  if (framesInAir > 1 || preLoadJumpCounter > tolerance) {
    fail();
    return;
  }
  // Not a failure yet: the state stays, and later calls try again until the tolerance runs out.
  if (!takeOff || linearVelocityMag < kPreLoadMinSpeed) return;
  // 6. Success: a pitch kick, then 20 frames of lift along the track.
  chassis->m_torqueAccum += toPhys(fRightDir * 45000.0f);
  preLoadJumpState = PRELOAD_NO_ATTEMPT_PENDING;
  preLoadWaitDelay = jump_help::kPreLoadLockOut;
  preLoadReportState = 1;
  preLoadForceCounter = jump_help::kPreLoadPushSteps;
  // The fallback heading for the push; a track tangent within about 37 degrees of the bike's
  // heading (cosine 0.8) replaces it below.
  preLoadSplineTangent = fForwardDir;
  const TrackType track = trackType();
  if (track == TRACKTYPE_INDOOR || track == TRACKTYPE_OUTDOOR) {
    rampPair = getRamps()->getJumpRampPair(bikePos);
    qmVector3d tangent;
    if (trackTangentNear(rampPair, curWayTime, tangent) && dot(forwardDir, tangent) > 0.8f)
      preLoadSplineTangent = unit(qmVector3d(tangent.x, 0.0f, tangent.z));
  }
}

// Works across updates: entering a jump face rolls for help and stores the heading match in
// jumpSpeedRightWay, updates on the face set the take-off speed and jumpAssist, and the first
// update off it sets the flight speed and may hand over to inAirAdjust through
// jumpConsistencyPending. The direction of travel is kept; a bike above the target speed is slowed
// to it.
void PhysBike::jumpSpeed() {
  // 1. Eligibility.
  const bool sliding = (flags & (bikeFlagBit(BIKE_POWERSLIDE_LEFT) | bikeFlagBit(BIKE_POWERSLIDE_RIGHT))) != 0;
  if (trackType() == TRACKTYPE_BAJA || sliding || jumpConsistencyAssist || nitroState != NO_NITRO ||
      !held(BIKEACTION_ACCEL) || framesInAir >= 4) {
    // The heading match is set only on entering a face, so losing eligibility halfway up ends the
    // help for that face.
    jumpAssist = 0;
    jumpSpeedRightWay = 0.0f;
    return;
  }
  CRamps* ramps = getRamps();
  // 2. The first frame on a jump face rolls for the help and looks up the ramp.
  if (jumpCode(terrainType) && lastTerrainType != terrainType) {
    const float roll = GetRandomNumber(0.0f, 100.0f);
    if (roll <= static_cast<float>(attributes.jumpSpeedPercent)) {
      rampPair = ramps->getJumpRampPair(bikePos);
      jumpSpeedRightWay = 0.0f;
      qmVector3d tangent;
      if (trackTangentNear(rampPair, curWayTime, tangent)) jumpSpeedRightWay = dot(forwardDir, tangent);
    }
  }
  // 3.
  if (jumpSpeedRightWay <= 0.8f) return;
  const qmVector3d u = unit(toQm(chassis->m_linearVelocity));
  const float v = linearVelocityMag;
  // 2.16 speed units make 1 m/s: a difference of 54 gives 25 m/s.
  const float h = (attributes.maximumSpeed - attributes.jumpSpeedTolerance) / 2.16f;
  // 4. Take-off.
  if (framesInAir <= 1 && jumpCode(terrainType)) {
    jumpAssistType = preLoadCode(terrainType) ? 0 : 1;
    jumpSpeedTarget = kTakeOffSpeed;
    if (v <= h && v <= jumpSpeedTarget) {
      jumpAssist = 0;
    } else {
      jumpAssist = 1;
      chassis->m_linearVelocity = toPhys(u * jumpSpeedTarget);
      changeInVelCounter = 2;
    }
    return;
  }
  // 5. The first frame after take-off.
  if (!jumpAssist) return;
  jumpAssist = 0;
  const qmVector3d flatForward = unit(qmVector3d(fForwardDir.x, 0.0f, fForwardDir.z));
  const float a = x_acos(dot(u, flatForward)) * kDegPerRad;
  jumpSpeedTarget = jump_help::helpedFlightSpeed();
  if (v <= h && v <= jumpSpeedTarget) {
    jumpConsistencyPendingCounter = 0;
    jumpConsistencyPending = 0;
    return;
  }
  if (a < 7.0f || rampPair == nullptr) {
    jumpConsistencyAngleCounter = 0;
    return;
  }
  if (a < 20.0f) {
    const float d = 20.0f - a;
    // Steps of about half a degree: a = 12 gives 16 of them, a = 19.7 gives none, and the test
    // below then avoids dividing by zero.
    jumpConsistencyAngleCounter = static_cast<int32_t>(d / 0.5f);
    jumpConsistencyAngleDelta =
        jumpConsistencyAngleCounter != 0 ? d / static_cast<float>(jumpConsistencyAngleCounter) : 0.0f;
    jumpConsistencyTargetAngle = a;
  }
  chassis->m_linearVelocity = toPhys(u * jumpSpeedTarget);
  changeInVelCounter = 2;
  const qmVector3d across = rampPair->landing - rampPair->takeoff;
  jumpConsistencyDir = unit(qmVector3d(across.x, 0.0f, across.z));
  // Half the level distance to the landing, in metres; inAirAdjust derives the apex height from
  // it.
  jumpRange = 0.01f * 0.5f * dot(rampPair->landing - bikePos, jumpConsistencyDir);
  // On a pre-load face the assist takes over only after a successful pre-load, on the other jump
  // faces only without one. Otherwise the new speed stays but the angle steering is dropped.
  const bool handOver = jumpAssistType == 0 ? preLoadReportState == 1 : preLoadReportState != 1;
  if (handOver) {
    jumpConsistencyPending = 1;
    jumpConsistencyPendingCounter = 60;
  } else {
    jumpConsistencyAngleCounter = 0;
  }
}

// Bends the flight path up towards 20 degrees, a step per call, by changing the vertical velocity
// alone. It runs only while the assist is pending or active.
void PhysBike::jumpAngle() {
  if (jumpConsistencyAngleCounter == 0) return;
  if (!jumpConsistencyPending && !jumpConsistencyAssist) {
    jumpConsistencyAngleCounter = 0;
    return;
  }
  --jumpConsistencyAngleCounter;
  jumpConsistencyTargetAngle = std::fmin(jumpConsistencyTargetAngle + jumpConsistencyAngleDelta, 20.0f);
  const float target = jumpConsistencyTargetAngle;
  const auto pitchOf = [this](const qmVector3d& v) {
    const qmVector3d n = unit(v);
    const float p = x_acos(dot(n, fForwardDir)) * kDegPerRad;
    // y points down, so a positive y is a descent and gets a negative pitch.
    return n.y > 0.0f ? -p : p;
  };
  qmVector3d v = toQm(chassis->m_linearVelocity);
  float step = 1.0f;
  int k = 0;
  // The step starts at 1 m/s and halves at each overshoot until the pitch is within 0.25 degrees.
  // After 20 tries the steering ends, though the velocity reached is still written.
  for (; k < 20 && std::fabs(pitchOf(v) - target) > 0.25f; ++k) {
    if (pitchOf(v) < target) {
      v.y -= step;
      if (pitchOf(v) > target) step *= 0.5f;
    } else {
      v.y += step;
      if (pitchOf(v) < target) step *= 0.5f;
    }
  }
  if (k == 20) jumpConsistencyAngleCounter = 0;
  chassis->m_linearVelocity = toPhys(v);
  // Keeps the stored velocity in step, so a comparison with it doesn't take the steering for a
  // sudden change.
  lastLinearVelocity = v;
  lastLinearVelocityMag = std::sqrt(dot(v, v));
  if (target == 20.0f) jumpConsistencyAngleCounter = 0;
}

// Puts the jump help and the pre-load state back to idle; zeroing preLoadWaitDelay lets a new
// attempt start at once. rampPair keeps its value, which inAirAdjust reads only while the assist
// flag is up.
void PhysBike::cancelJumpHelp() {
  jumpConsistencyPendingCounter = 0;
  jumpConsistencyPending = jumpConsistencyAssist = 0;
  jumpConsistencyExtraGravity = 0.0f;
  jumpConsistencyOverHalf = 0;
  jumpConsistencyAngleCounter = 0;
  jumpAssist = 0;
  jumpSpeedRightWay = 0.0f;
  preLoadExtraGravity = 0.0f;
  preLoadWaitDelay = 0;
  preLoadJumpState = PRELOAD_NO_ATTEMPT_PENDING;
  preLoadJump = 0;
  preLoadJumpCounter = 0;
  preLoadJumpPending = 0;
  preLoadReportState = 0;
}
