// Speed limits, boosts and stability: the speed cap, coming to a real stop,
// nitro, the wheelie condition, spin damping, keeping speed over track
// objects and the rider's sway on the bike.
#include <cmath>

#include "game/bike/bike_math.h"
#include "game/bike/phys_bike.h"
#include "game/records/race_state.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/vehicle/bike_driver_input.h"
#include "physics/vehicle/default_wheels.h"

using namespace bike_math;

namespace {

// Adjusts the bike's speed and spin and the rider's sway. The methods read the cached
// linearVelocity, linearVelocityMag and axis vectors, and mostly write to the physics bodies;
// limitMaximumSpeed also refreshes the cached speeds after it has cut the body's. crashState
// decides which body counts: the chassis at 0, the crash body in a crash. Counters and ramps
// advance by one per call, so their lengths depend on how often the methods run.
constexpr float kStillSpeed = 0.92592591f;  // 2 / 2.16
// Attribute speeds and the cap are display speeds, body velocities are m/s: a display speed of 108
// is 50 m/s.
constexpr float kDisplayPerMps = 2.16f;

// v scaled to length `len` (zero stays zero).
Phys::Vector3 withLength(const Phys::Vector3& v, float len) {
  const float l = v.length();
  return l == 0.0f ? Phys::Vector3() : v * (len / l);
}

// Codes 117 to 121 are left out on purpose of the test; dampenAngularVelocity uses it to pick a
// weaker pitch damping.
bool isJumpCode(uint32_t t) { return (t >= 111 && t <= 116) || t == 122 || t == 123; }

// Without game options the track counts as outdoor, which keeps the freestyle and Baja rules below
// switched off.
TrackType trackType() { return CQmGame::gameOptions != nullptr ? CQmGame::gameOptions->trackType : TRACKTYPE_OUTDOOR; }

}  // namespace

void PhysBike::limitMaximumSpeed() {
  // 1-2. The downhill bonus.
  const float s = 0.1f * std::trunc(terrainPitchAvg / 90.0f * 10.0f);
  const float up = std::fmax(s, 0.0f);
  const float down = std::fmax(0.0f, std::fmin(1.0f, movingForward ? -s : s));
  if (wheelDown(0) || wheelDown(1)) {
    if (down != 0.0f) {
      downSpeedAdd += 0.25f * down;
    } else if (up != 0.0f) {
      downSpeedAdd -= 0.125f * up;
    } else {
      downSpeedAdd -= 0.0125f;
    }
  } else {
    downSpeedAdd += linearVelocity.y < 0.0f ? 0.0125f : -0.0125f;
  }
  // The bonus never goes below zero, so a long climb builds up no debt to work off on the next
  // descent.
  if (downSpeedAdd < 0.0f) downSpeedAdd = 0.0f;
  if (crashState == 1) return;

  // 4. The cap.
  const bool ridingOnGround = crashState == 0 && !inAir;
  // Nitro sets the cap directly and does not step the filter, which later carries on from the
  // values it held before the boost.
  if (nitroState != NO_NITRO) {
    filteredMaxSpeed = attributes.nitroMaximumSpeed - (ridingOnGround ? terrainMaxSpeedPenalty : 0.0f);
  } else {
    float m = !isCPU ? attributes.maximumSpeed : (inAir ? attributes.cpuMaximumSpeedInAir : attributes.cpuMaximumSpeed);
    if (ridingOnGround) m -= terrainMaxSpeedPenalty;
    if (downSpeedAdd > 0.0f) m += downSpeedAdd;
    filteredMaxSpeed = maxSpeedFilter.step(m);
  }

  // 5. The idle body is held still.
  Phys::RigidBody* idle = crashState == 0 ? crashBike : chassis;
  idle->m_linearVelocity = Phys::Vector3();
  idle->m_angularVelocity = Phys::Vector3();

  // 6. Over the cap: scaled down to it.
  const float cap = filteredMaxSpeed / kDisplayPerMps;
  if (linearVelocityMag <= cap) return;
  Phys::RigidBody* active = crashState == 0 ? chassis : crashBike;
  // Only the length changes, not the direction. The cached speeds are worked out again so that
  // later readers see the capped motion.
  active->m_linearVelocity = withLength(active->m_linearVelocity, cap);
  linearVelocity = toQm(active->m_linearVelocity);
  qmMath::qmMathVectorLength(&linearVelocityMag, &linearVelocity);
  forwardVelocityMag = linearVelocity * forwardDir;
  if (std::fabs(forwardVelocityMag) < kStillSpeed) forwardVelocityMag = 0.0f;
}

void PhysBike::zeroVelocity() {
  float stop = kStillSpeed;
  const bool brakeFull = m_input->m_brakePedalInput >= 1.0f;
  // A long full brake raises the stopping threshold from 2 to 5 in display speed and takes 2
  // percent off the velocity per call.
  if (brakeFull && brakeAppliedCounter >= 121) {
    stop = 2.31481481f;
    chassis->m_linearVelocity *= 0.98f;
  }
  const bool closed = m_input->m_acceleratorPedalInput == 0.0f;
  // With the throttle closed but the brake not full, only level ground stops the bike, so it can
  // still roll down a slope. Both wheels must be down.
  if (closed && (brakeFull || levelGround) && wheelDown(0) && wheelDown(1) && linearVelocityMag < stop) {
    for (Phys::WheelInfo& w : m_wheels->m_wheelsInfo) w.m_spinVelocity = 0.0f;
    if (crashState == 0) {
      chassis->m_linearVelocity = Phys::Vector3();
      // Keeps the spin about the forward axis and drops the pitch and yaw parts.
      const Phys::Vector3 f = toPhys(forwardDir);
      chassis->m_angularVelocity = f * chassis->m_angularVelocity.dot(f);
    } else if (crashState >= 2) {
      crashBike->m_linearVelocity = Phys::Vector3();
    }
  }
  if (closed) {
    if (linearVelocityMag < 6.94444418f) throttleUp = 0.0f;
    throttleUpActive = 0;
  }
}

void PhysBike::nitroBoost() {
  // A press during the ramp-up or the middle phase costs nothing; one during the ramp-down spends
  // another charge and starts again from zero.
  if (held(BIKEACTION_NITRO) && nitrosAvailable != 0 && (nitroState == NO_NITRO || nitroState == RAMP_DOWN_NITRO)) {
    --nitrosAvailable;
    nitroState = RAMP_UP_NITRO;
    nitroCounter = 0;
    flags |= bikeFlagBit(BIKE_NITRO_BOOST);
  }
  switch (nitroState) {
    case RAMP_UP_NITRO:
      if (wheelDown(0) || wheelDown(1)) {
        // The push grows evenly from zero at the press to its full size at kPushRise, and is given
        // only with a wheel on the ground.
        const float s = std::fmin(static_cast<float>(nitroCounter) / static_cast<float>(nitro_boost::kPushRise), 1.0f);
        addChassisVelocity(fForwardDir * (nitro_boost::kPush * s * chassis->m_massInv));
      }
      if (nitroCounter >= nitro_boost::kRampUp) nitroState = MID_NITRO;
      break;
    case MID_NITRO:
      if (nitroCounter >= nitro_boost::kSpent) nitroState = RAMP_DOWN_NITRO;
      break;
    case RAMP_DOWN_NITRO:
      // Brakes down to the top speed. The cap is a display speed, the body's
      // speed m/s: compared in the same unit, the ramp lasts until the bike
      // is back at its top speed rather than ending at once.
      addChassisVelocity(fForwardDir * (-nitro_boost::kBrake * chassis->m_massInv));
      if (linearVelocityMag < attributes.maximumSpeed / kDisplayPerMps) nitroState = NO_NITRO;
      break;
    default:
      break;
  }
  // The counter is not cleared between phases, so kRampUp and kSpent are both measured from the
  // press.
  if (nitroState != NO_NITRO) ++nitroCounter;
}

void PhysBike::getWheelieCondition() {
  wheelieCondition = 0;
  throttleWheelie = 0;
  if (crashState == 1) return;
  if (held(BIKEACTION_ACCEL) && linearVelocityMag > 5.55555534f && movingForward) {
    ++throttleWheelieCounter;
    // A getSlopePoint result of 0.5 makes the window 1, and the wheelie then lasts while the
    // counter is below 60.
    const float window = 2.0f * getSlopePoint(0, 1.0f, 27.7777767f, 0.4f, 46.2962952f, 0.4f, linearVelocityMag);
    if ((invulnerabilityCounter != 0 && !levelGround) || !wheelDown(1) || (flags & bikeFlagBit(BIKE_WHEELIE)) ||
        throttleUpActive)
      throttleWheelieCounter = 120;
    if (throttleWheelieCounter < static_cast<int32_t>(60.0f * window) && throttleWheelieOffCounter >= 3)
      throttleWheelie = 1;
  } else {
    // The first call off the throttle clears the off counter and then counts 1, so three such
    // calls are needed before another throttle wheelie.
    if (throttleWheelieCounter != 0) throttleWheelieOffCounter = 0;
    ++throttleWheelieOffCounter;
    throttleWheelieCounter = 0;
  }
  if (isCPU) throttleWheelie = 0;
  // Tested last because it depends on the final throttleWheelie: a front wheel lifted by the
  // throttle is not counted here.
  if (distToGround[0] > 36.0f && wheelDown(1) && !throttleWheelie) wheelieCondition = 1;
}

void PhysBike::dampenAngularVelocity() {
  const Phys::Vector3 w = chassis->m_angularVelocity;
  const Phys::Vector3 U = toPhys(upDir), F = toPhys(forwardDir), R = toPhys(rightDir);
  // Splits the spin into yaw, roll and pitch parts so that each gets its own factor; 1.0 leaves a
  // part alone. In the air 0.75 takes off a quarter per call.
  const float aU = w.dot(U), aF = w.dot(F), aR = w.dot(R);
  const bool J = isJumpCode(lastTerrainType);
  float sU = 0.95f, sF = 1.0f, sR = 0.95f;
  const bool front = wheelDown(0), back = wheelDown(1);
  if (!front && !back) {
    sU = sF = sR = 0.75f;
    if (aR < 0.0f && (framesInAir < 5 || jumpAssist)) sR = 0.9f;
  } else if (!front && back) {
    if (J && aR < 0.0f) sR = 0.9f;
  } else if (front && !back) {
    sR = 1.0f;
  } else if (J && aR < 0.0f) {
    sR = 0.9f;
  }
  // Must follow the wheel cases, since it overrides their factors.
  if (trackType() == TRACKTYPE_FREESTYLE && crashState == 0 && drivingOnObject) sU = sF = sR = 1.0f;
  if (linearVelocityMag > kStillSpeed) chassis->m_angularVelocity = U * (aU * sU) + F * (aF * sF) + R * (aR * sR);
}

void PhysBike::drivingOnObjects() {
  const TrackType t = trackType();
  if ((t != TRACKTYPE_FREESTYLE && t != TRACKTYPE_BAJA) || crashState != 0 || !drivingOnObject ||
      !held(BIKEACTION_ACCEL))
    return;
  // On the first count of contact the speed from before it is stored; later calls only raise the
  // bike back to that speed and never slow it.
  if (drivingOnObjectCounter == 1) drivingOnObjectVelMag = lastLinearVelocityMag;
  if (linearVelocityMag < drivingOnObjectVelMag)
    chassis->m_linearVelocity = withLength(chassis->m_linearVelocity, drivingOnObjectVelMag);
}

void PhysBike::riderDisplacement() {
  constexpr float h = 0.0166660007f;
  riderLastPos = riderCurrentPos;
  riderLastVelocity = riderVelocity;
  // The change in velocity, turned into the bike's axes and reversed, pushes the rider: gaining
  // 0.1 m/s forward changes his z velocity by about -10. S is the spring back to rest, stiffest
  // along the up axis.
  const qmVector3d a = (linearVelocity - lastLinearVelocity) * 100.0f;
  const qmVector3d F = qmVector3d(a * rightDir, a * upDir, a * forwardDir) * -6000.23975f;
  const qmVector3d S(-riderDelta.x * 10000.0f, -riderDelta.y * 65000.0f, -riderDelta.z * 35000.0f);
  riderVelocity = riderLastVelocity + (F + S) / 100.0f * h;
  float v = 0.0f, dl = 0.0f;
  qmMath::qmMathVectorLength(&v, &riderVelocity);
  qmMath::qmMathVectorLength(&dl, &riderDelta);
  // While the rider moves back towards rest, a speed of up to three times his displacement goes
  // undamped. With v = 10 and dl = 2, e is 6 and the damping brings the speed to 6, unless the
  // limit on D cuts it short.
  const float e = riderDelta * riderVelocity < 0.0f ? 3.0f * dl : 0.0f;
  float D = 100.0f * (v - e) / h;
  D = std::fmin(D, riderDelta.y < 0.0f ? 50000.0f : 200000.0f);
  // A negative D would speed the rider up, and v = 0 would divide by zero.
  if (D > 0.0f && v > 0.0f) riderVelocity = riderVelocity - riderVelocity * (h * D / (100.0f * v));
  riderVelocity *= 0.96f;
  riderCurrentPos = riderLastPos + riderVelocity * h;
  // The limits hold the position only; the velocity is kept. The rider cannot slide behind z = 0.
  riderCurrentPos.x = std::fmax(-2.0f, std::fmin(2.0f, riderCurrentPos.x));
  riderCurrentPos.y = std::fmax(-18.0f, std::fmin(5.0f, riderCurrentPos.y));
  riderCurrentPos.z = std::fmax(0.0f, std::fmin(10.0f, riderCurrentPos.z));
  riderDelta = riderCurrentPos - riderRestPos;
  riderPos = position + upDir * 95.0f + forwardDir * 55.0f + upDir * riderDelta.y + forwardDir * riderDelta.z +
             rightDir * riderDelta.x;
}
