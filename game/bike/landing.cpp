// Landings: the extra gravity that carries an assisted jump onto its landing,
// the predicted time to land, and the speed held for a few frames after
// touchdown.
#include <cmath>

#include "game/bike/bike_math.h"
#include "game/bike/phys_bike.h"
#include "game/world/ramps.h"
#include "physics/dynamics/rigid_body.h"

using namespace bike_math;

namespace {

constexpr float kGravity = 15.1073999f;  // the physics world's, m/s^2

}  // namespace

void PhysBike::inAirAdjust() {
  // 1-2. A pending jump starts the assist once the bike has left the ground.
  if (jumpConsistencyPendingCounter != 0 && --jumpConsistencyPendingCounter <= 0) jumpConsistencyPending = 0;
  if (jumpConsistencyPending && framesInAir != 0) {
    jumpConsistencyPending = 0;
    jumpConsistencyPendingCounter = 0;
    jumpConsistencyAssist = 1;
    jumpConsistencyExtraGravityFilter.reset(0.0f, 0.0f);
    jumpConsistencyOverHalf = 0;
  }
  if (jumpConsistencyAssist && rampPair != nullptr) {
    // 3.
    const qmVector3d L = rampPair->landing, K = rampPair->takeoff;
    const qmVector3d D = unit(qmVector3d(jumpConsistencyDir.x, 0.0f, jumpConsistencyDir.z));
    const float R = 0.01f * dot(L - bikePos, jumpConsistencyDir);
    const float y = 0.01f * (L.y - bikePos.y);
    const float vh = dot(linearVelocity, D);
    const float vy = dot(linearVelocity, fUpDir);
    const float t = vh != 0.0f ? R / vh : 0.0f;
    timeToLand = t;
    if (wheelDown(0) || wheelDown(1) || R <= 0.0f || t <= 0.0f) {
      jumpConsistencyAssist = 0;
      jumpConsistencyExtraGravity = 0.0f;
      return;
    }
    // 4. The extra gravity that brings the bike to the apex, then down on the landing.
    float g = 0.0f;
    if (!jumpConsistencyOverHalf) {
      const qmVector3d M = (L + K) * 0.5f;
      const float dA = 0.01f * 0.125f * dot(M - bikePos, D);
      const float yA = 0.01f * (L.y - 15.0f * jumpRange - bikePos.y);
      const float tA = vh != 0.0f ? dA / vh : 0.0f;
      if (yA > 0.0f && dA > 0.0f) {
        jumpConsistencyOverHalf = 1;
        jumpConsistencyAngleCounter = 0;
      } else if (tA != 0.0f) {
        g = 2.0f * (yA + vy * tA) / (tA * tA) - kGravity;
        if (g > 0.0f) {
          g = 0.0f;
          jumpConsistencyOverHalf = 1;
          jumpConsistencyAngleCounter /= 4;
        }
      }
    } else {
      g = 2.0f * (y + vy * t) / (t * t) - kGravity;
    }
    g = std::fmax(-kGravity, std::fmin(g, 2.0f * kGravity));
    jumpConsistencyExtraGravity = jumpConsistencyExtraGravityFilter.step(g);
    return;
  }
  if (jumpConsistencyAssist) {  // the pair went away: nothing to carry the bike to
    jumpConsistencyAssist = 0;
    jumpConsistencyExtraGravity = 0.0f;
  }
  // 5.
  if (inAir)
    timeToLand = std::fmax(0.0f, dot(linearVelocity, fUpDir) / kGravity) +
                 std::sqrt(std::fmax(0.0f, 0.005f * distToGround[0]) / kGravity);
}

void PhysBike::landSpeed() {
  if (nitroState != NO_NITRO) return;
  if (inAir && (wheelDown(0) || wheelDown(1)) && landingSpeedCounter >= 6) {
    landingSpeedCounter = 0;
    landingSpeedScale =
        framesInAir >= 21 ? attributes.landingSpeedRecoveryJumps : attributes.landingSpeedRecoveryWhoops;
    landingSpeedMag = chassis->m_linearVelocity.length();
  }
  if (landingSpeedCounter < 5) {
    const float length = chassis->m_linearVelocity.length();
    if (length > 0.0f) chassis->m_linearVelocity *= landingSpeedMag * landingSpeedScale / length;
  }
  ++landingSpeedCounter;
}

float PhysBike::getTimeToLand() {
  if (inAir) return timeToLand;
  const RampPair* pair = getRamps()->getJumpRampPair(bikePos);
  if (pair == nullptr) return 0.0f;
  const qmVector3d toTakeOff = pair->takeoff - bikePos;
  if (dot(toTakeOff, toTakeOff) >= 1000.0f * 1000.0f) return 0.0f;
  const float speed = dot(linearVelocity, fForwardDir);
  if (speed == 0.0f) return 0.0f;
  const float dx = pair->landing.x - bikePos.x, dz = pair->landing.z - bikePos.z;
  return std::sqrt(dx * dx + dz * dz) / (100.0f * speed);
}
