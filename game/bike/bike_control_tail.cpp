// The riding control's common tail: applies the state handler's knobs the
// same way for every state (turn counters, exit boosts, tyre friction,
// steering and lean, engine and brakes, suspension, spin, grip forces,
// centre-of-mass shifts and the pedals).
#include <cmath>

#include "game/bike/bike_control_frame.h"
#include "game/bike/bike_math.h"
#include "game/records/race_state.h"
#include "physics/dynamics/constraint.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/vehicle/bike_brake.h"
#include "physics/vehicle/bike_driver_input.h"
#include "physics/vehicle/bike_engine.h"
#include "physics/vehicle/bike_steering.h"
#include "physics/vehicle/bike_suspension.h"
#include "physics/vehicle/default_wheels.h"

using namespace bike_math;

namespace {

// The angles here are in degrees; the constraint takes radians.
constexpr float kRadPerDeg = 0.01745329f;
constexpr float kSuspStrength = 120.0f, kSuspRelax = 25.0f, kSuspComp = 30.0f;

// Moves at most 5 per call and lands exactly on the target once within 5, so it never swings
// around it. From 120 to 170 takes ten updates.
float moveTowards(float value, float target) {
  if (std::fabs(target - value) <= 5.0f) return target;
  return value + (target > value ? 5.0f : -5.0f);
}

}  // namespace

// The wheel mounts are given relative to the centre of mass, so they move the opposite way;
// otherwise the wheels would shift on the bike. The sum in centerOfMass is what
// restoreCentreOfMass undoes.
void PhysBike::applyComShift(const qmVector3d& s) {
  chassis->shiftCentreOfMass(toPhys(s));
  centerOfMass = centerOfMass + s;
  for (int i = 0; i < 2; ++i) m_suspension->m_wheelsHardpointCS[static_cast<size_t>(i)] -= toPhys(s);
}

void PhysBike::restoreCentreOfMass() {
  const qmVector3d old = centerOfMass;
  chassis->shiftCentreOfMass(toPhys(old * -1.0f));
  for (int i = 0; i < 2; ++i) m_suspension->m_wheelsHardpointCS[static_cast<size_t>(i)] += toPhys(old);
  centerOfMass = qmVector3d(0, 0, 0);
}

// The order matters. Grip changes come before the friction filter, and the boosts read the state
// counters before they advance. Reverse overwrites the resistance set for the throttle, and
// setSuspension can still change the down force, pitch rate and centre-of-mass state that the
// later steps apply.
void PhysBike::controlTail(ControlFrame& f) {
  applyThrottleUpGrip(f);
  countTurns();
  applyPowerSlideExitBoosts(f);
  setWheeliePitchRate(f);
  countStates();
  filterTyreFriction();
  steerAndLean(f);
  setEngineResistanceAndThrottle(f);
  applySlope();
  applyReverse();
  const float brake = rampBrake();
  setSuspension(f, brake);
  applySpinAndGripForces(f);
  shiftCentreOfMassForState();
  setPedals(brake);
}

// 1. Throttle-up grip.
void PhysBike::applyThrottleUpGrip(const ControlFrame& f) {
  // Replaces the handler's friction while throttleUp is strictly between 0 and 1. Grip grows with
  // both throttleUp and speed, so it is near 0 from a standstill, and it is capped at 2.
  if (throttleUpActive && invulnerabilityCounter == 0 && throttleUp > 0.0f && throttleUp < 1.0f && levelGround)
    friction[0] = friction[1] = std::fmin(tFriction.fromStop.normal * 8.0f * throttleUp * f.velocityPercent, 2.0f);
}

// 2. Turn counters.
void PhysBike::countTurns() {
  if (raised(BIKE_LEFT_TURN)) {
    // The sign is the direction, left negative and right positive. Clamping first restarts the
    // count on a change of side: 12 becomes -1, while -3 becomes -4.
    turnCounter = std::min(turnCounter, 0) - 1;
    powerSlideAccelTurnCounter = powerSlideBrakeTurnCounter = 0;
    powerSlideEnd = 0;
    turnPressedPercent = 1.0f;
  } else if (raised(BIKE_POWERSLIDE_LEFT)) {
    turnCounter = std::min(turnCounter, 0) - 1;
    // Only the counter of the slide kind now ridden runs; the other is cleared, so each counts one
    // unbroken slide.
    if (bikeState == RIDE_LEFT_POWERSLIDE_BRAKE) {
      powerSlideBrakeTurnCounter = std::min(powerSlideBrakeTurnCounter, 0) - 1;
      powerSlideAccelTurnCounter = 0;
    } else {
      powerSlideAccelTurnCounter = std::min(powerSlideAccelTurnCounter, 0) - 1;
      powerSlideBrakeTurnCounter = 0;
    }
    turnPressedPercent = 1.0f;
  } else if (raised(BIKE_RIGHT_TURN)) {
    turnCounter = std::max(turnCounter, 0) + 1;
    powerSlideAccelTurnCounter = powerSlideBrakeTurnCounter = 0;
    powerSlideEnd = 0;
    turnPressedPercent = 1.0f;
  } else if (raised(BIKE_POWERSLIDE_RIGHT)) {
    turnCounter = std::max(turnCounter, 0) + 1;
    if (bikeState == RIDE_RIGHT_POWERSLIDE_BRAKE) {
      powerSlideBrakeTurnCounter = std::max(powerSlideBrakeTurnCounter, 0) + 1;
      powerSlideAccelTurnCounter = 0;
    } else {
      powerSlideAccelTurnCounter = std::max(powerSlideAccelTurnCounter, 0) + 1;
      powerSlideBrakeTurnCounter = 0;
    }
    turnPressedPercent = 1.0f;
  } else {
    turnCounter = powerSlideAccelTurnCounter = powerSlideBrakeTurnCounter = 0;
    turnPressedPercent = 0.0f;
    powerSlideEnd = 0;
  }
  if (bikeState != RIDE_LEFT_TURN) sharpLeftTurnPressedCounter = 0;
  if (bikeState != RIDE_RIGHT_TURN) sharpRightTurnPressedCounter = 0;
}

// 3. Power-slide exit boosts.
void PhysBike::applyPowerSlideExitBoosts(const ControlFrame& f) {
  // Counts are negative after a state is left, so this means at least 6 and at most lo updates
  // ago: -20 passes, -3 is too early.
  const auto inWindow = [](int32_t c, int32_t lo) { return c >= -lo && c <= -6; };
  // States 5 and 6 are the throttle slides, 7 and 8 the brake slides. The boost repeats on each
  // update while the window is open, the throttle is held and the speed is below the stored limit.
  if (powerSlideAccelBoostEligible && f.eligibleBoostState && linearVelocityMag < powerSlideAccelBoostVelocityMag &&
      (inWindow(bikeStateCounter[6], 44) || inWindow(bikeStateCounter[5], 44)) && held(BIKEACTION_ACCEL)) {
    throttle = 1.0f;
    m_engine->scaleEngineBoost(4.5f);
    // Pushes the other slide kind far outside its window, so one exit cannot earn both boosts.
    // Entering such a slide sets its counter back to 0.
    bikeStateCounter[7] = bikeStateCounter[8] = -1000;
  } else if (powerSlideBrakeBoostEligible && f.eligibleBoostState &&
             linearVelocityMag < powerSlideBrakeBoostVelocityMag &&
             (inWindow(bikeStateCounter[8], 54) || inWindow(bikeStateCounter[7], 54)) && held(BIKEACTION_ACCEL)) {
    throttle = 1.0f;
    m_engine->scaleEngineBoost(4.0f);
    bikeStateCounter[5] = bikeStateCounter[6] = -1000;
  }
}

// 4. Wheelie and stoppie pitch rate.
void PhysBike::setWheeliePitchRate(ControlFrame& f) {
  // Replaces the measured pitch rate with a wanted one: about 0.46 when level, 0.93 at 22.5
  // degrees and 0 at 45, so the wheelie rises and then settles. The stoppie uses the same curve
  // with the sign turned.
  if (wheelieRequested && linearVelocityMag > 12.0f / 2.16f) {
    f.projAngVelRight = 2.0f * getSlopePoint(0, 0.5f, 22.5f, 1.0f, 45.0f, 0, -bikeRelativePitch) / 2.16f;
  } else if (raised(BIKE_STOPPIE) && linearVelocityMag > 5.0f / 2.16f) {
    f.projAngVelRight = -2.0f * getSlopePoint(0, 0.5f, 22.5f, 1.0f, 45.0f, 0, bikeRelativePitch) / 2.16f;
  }
}

// 5. State counters.
void PhysBike::countStates() {
  // Runs after the handler and the boosts, which therefore see 0 on a state's first update.
  for (uint32_t s = 0; s < kRideStates; ++s) bikeStateCounter[s] += s == bikeState ? 1 : -1;
}

// 6. Tyre friction.
void PhysBike::filterTyreFriction() {
  for (int i = 0; i < 2; ++i) {
    // Grip is full up to a ground pitch of 25 degrees and gone at 90; at 57.5 half is left, so a
    // friction of 4 becomes 2. Each wheel has its own filter.
    const float target = friction[i] * getSlopePoint(0, 1, 25, 1, 90, 0, terrainPitch[i]);
    m_wheels->m_wheelsFriction[static_cast<size_t>(i)] = frictionFilter[i].step(target);
  }
}

// 7. Steering and lean.
void PhysBike::steerAndLean(const ControlFrame& f) {
  // Leaves the constraint angle that controlAir set. A bike in RIDE_AIR with both wheels within 35
  // still counts as grounded, so there the angle below replaces it.
  if (!f.grounded() || linearVelocityMag <= 2.0f / 2.16f) return;
  m_steering->setSteeringAnglePercent(0, turnAnglePercent[0]);
  m_steering->setSteeringAnglePercent(1, turnAnglePercent[1]);
  float lean = 0.0f, terrainLean = 0.0f;
  if (linearVelocityMag != 0.0f) {
    lean = leanPercent * maxLeanRot * f.turnDirSign;
    // The rider follows only part of the ground's roll: with a roll of 20 and a press of 0.5 that
    // is 10 degrees, and with no press a fifth, 4.
    terrainLean = std::fmax(0.2f, std::fmin(0.65f, f.pressedPercent)) * terrainRoll;
  }
  // Eases the turn lean in over ten updates of turning. turnCounter is negative for left, hence
  // the absolute value.
  if (CQmGame::gameOptions != nullptr && CQmGame::gameOptions->demoMode == 1 && isCPU)
    lean *= std::fmin(std::fabs(static_cast<float>(turnCounter)) / 10.0f, 1.0f);
  // Keeps the lean within 70 degrees of the ground's own roll: for a roll of 20, from -50 to 90.
  leanRot = std::fmax(terrainRoll - 70.0f, std::fmin(terrainRoll + 70.0f, lean + terrainLean));
  leanRot = leanFilter.step(leanRot);
  constraint->setAngle(leanRot * kRadPerDeg);
}

// 8. Engine resistance and throttle.
void PhysBike::setEngineResistanceAndThrottle(const ControlFrame& f) {
  // A wheelie pitched past 65 degrees loses its throttle even if the handler asked for some, so
  // the engine does not pull the bike over backwards.
  if (f.throttleStep == 0.0f || (wheelieCondition && -bikeRelativePitch > 65.0f)) {
    throttle = 0.0f;
    m_engine->m_resistanceFactorAtMinRPM = 1.0f;
    m_engine->m_resistanceFactorAtOptRPM = 2.5f;
    m_engine->m_resistanceFactorAtMaxRPM = 2.5f;
  } else {
    const bool wheelie = wheelieCondition || wheelieRequested;
    m_engine->m_resistanceFactorAtMinRPM = wheelie ? 0.9f : 0.01f;
    m_engine->m_resistanceFactorAtOptRPM = wheelie ? 2.0f : 0.0275f;
    m_engine->m_resistanceFactorAtMaxRPM = wheelie ? 2.0f : 0.065f;
    // After a cut, the throttle picks up from the engine's own value. It then climbs by the
    // handler's step: at 0.01, from the floor of 0.1 to full in about 90 updates. throttleUp needs
    // about 120 from 0.
    if (throttle == 0.0f) {
      throttle = m_engine->getThrottle();
    } else {
      throttle += f.throttleStep;
      throttleUp += 0.008333334f;
    }
    throttle = std::fmax(0.1f, std::fmin(1.0f, throttle));
    throttleUp = std::fmin(throttleUp, 1.0f);
  }
}

// 9. Slope: engine boost uphill, harder brakes after 120 frames of braking.
void PhysBike::applySlope() {
  // Rounds the slope towards 0 in steps of 9 degrees: 30 degrees gives 0.3, and so a boost of 1.15
  // uphill.
  const float p = std::trunc(terrainPitchAvg / 90.0f * 10.0f) * 0.1f;
  const bool wheelie = wheelieCondition || wheelieRequested;
  if ((wheelDown(0) || wheelDown(1)) && !wheelie) m_engine->scaleEngineBoost(1.0f + 0.5f * std::fmax(p, 0.0f));
  // Positive only when the bike rolls downhill, forwards or backwards. At -30 degrees forwards it
  // is 0.45, and after 120 updates of braking the torque limit rises from 8000 to 11600.
  const float brakeSlope = std::fmax(0.0f, std::fmin(1.0f, movingForward ? -1.5f * p : 1.5f * p));
  const float gBrake = brakeAppliedCounter >= 120 ? 1.0f : 0.0f;
  for (int i = 0; i < 2; ++i)
    m_brakes->m_wheelsMaxBrakingTorque[static_cast<size_t>(i)] = 8000.0f + brakeSlope * 8000.0f * gBrake;
}

// 10. Reverse.
void PhysBike::applyReverse() {
  // Must follow setEngineResistanceAndThrottle, whose factors it overwrites. Slides are left out
  // because they can also leave the bike not moving forward.
  if (!held(BIKEACTION_ACCEL) && !movingForward && !raised(BIKE_POWERSLIDE_LEFT) && !raised(BIKE_POWERSLIDE_RIGHT)) {
    m_engine->m_resistanceFactorAtMinRPM = m_engine->m_resistanceFactorAtOptRPM = m_engine->m_resistanceFactorAtMaxRPM =
        -1.75f;
  }
}

// 11. Brake ramp: this update's brake pedal.
float PhysBike::rampBrake() {
  float b = 0.0f;
  if (brakeStep != 0.0f) {
    brakingScale += brakeStep;
    // Only the pedal value is capped at 1. The counter below is read by applySlope earlier in the
    // update, so the harder braking starts one update later.
    b = std::fmin(brakingScale, 1.0f);
    ++brakeAppliedCounter;
  } else {
    brakeAppliedCounter = 0;
  }
  return b;
}

// 12. Suspension.
void PhysBike::setSuspension(ControlFrame& f, float b) {
  if (!f.grounded()) {
    for (size_t i = 0; i < 2; ++i) {
      m_suspension->m_wheelsStrength[i] = kSuspStrength;
      m_suspension->m_wheelsDampingRelaxation[i] = kSuspRelax;
      m_suspension->m_wheelsDampingCompression[i] = kSuspComp;
    }
    return;
  }
  // On these terrain types, or shortly after a collision of type 2 without a crash, the values are
  // set at once. The cases below approach theirs in steps of 5.
  const bool special = (terrainType >= 111 && terrainType <= 116) || terrainType == 122 || terrainType == 123 ||
                       (collidedCounter < 50 && collisionType == 2 && crashState == 0);
  float strength[2], relax[2], comp[2];
  bool atOnce = false;
  if (special) {
    strength[0] = strength[1] = kSuspStrength;
    relax[0] = relax[1] = kSuspRelax;
    comp[0] = comp[1] = kSuspComp;
    atOnce = true;
  } else if (bikeLandCounter < 15) {
    strength[0] = 120, strength[1] = 40, relax[0] = 25, relax[1] = 40, comp[0] = 30, comp[1] = 40;
  } else if (b != 0.0f && linearVelocityMag > 10.0f / 2.16f) {
    strength[0] = 30, strength[1] = 90, relax[0] = 25, relax[1] = 50, comp[0] = 20, comp[1] = 60;
    // Pushes the nose down under braking, in the same sense as the forward lean in the air, until
    // the pitch reaches -15.
    if (bikePitch > -15.0f) chassis->m_torqueAccum += toPhys(rightDir * -8000.0f);
  } else if (throttleWheelie && !isCPU) {
    strength[0] = 90, strength[1] = 50, relax[0] = 50, relax[1] = 35, comp[0] = 60, comp[1] = 40;
    // Overrides what the handler chose. It works because the down force, pitch rate and centre of
    // mass are applied after this step.
    comShiftState = 2;
    downForceMag = 60000.0f;
    f.projAngVelRight = 2.0f * getSlopePoint(0, 0.5f, 12, 1.0f, 25, 0, -bikeRelativePitch) / 2.16f;
  } else {
    strength[0] = strength[1] = 170;
    relax[0] = relax[1] = 80;
    comp[0] = comp[1] = 90;
  }
  for (size_t i = 0; i < 2; ++i) {
    float& s = m_suspension->m_wheelsStrength[i];
    float& r = m_suspension->m_wheelsDampingRelaxation[i];
    float& c = m_suspension->m_wheelsDampingCompression[i];
    s = atOnce ? strength[i] : moveTowards(s, strength[i]);
    r = atOnce ? relax[i] : moveTowards(r, relax[i]);
    c = atOnce ? comp[i] : moveTowards(c, comp[i]);
  }
}

// 13-14. Spin and grip forces near the ground.
void PhysBike::applySpinAndGripForces(const ControlFrame& f) {
  if (!f.grounded() || linearVelocityMag <= 2.0f / 2.16f) return;
  const float yaw = filterSAV.step(f.slideAngVel);
  // Replaces the whole angular velocity, so any yaw the physics built up is dropped for the
  // filtered slideAngVel.
  chassis->m_angularVelocity = toPhys(f.terrainUpVector * yaw + f.terrainForwardVector * f.projAngVelForward +
                                      f.terrainRightVector * f.projAngVelRight);
  const float lateral = rightDir * linearVelocity;
  // Points against the sideways motion, so the force damps the drift. It acts only above a
  // sideways speed of about 9.26.
  const qmVector3d slideDir = lateral > 0.0f ? fRightDir * -1.0f : fRightDir;
  const bool fast = std::fabs(lateral) > 20.0f / 2.16f;
  const bool wheelOff = !wheelDown(0) || !wheelDown(1);
  const bool wheelie = wheelieCondition || wheelieRequested;
  qmVector3d force(0, 0, 0);
  bool pull = true;
  // These range tests rely on the order of BikeRideState: coast and accel come first, and the four
  // slides are 5 to 8. Braking and wheelies get no sideways force.
  if (bikeState <= RIDE_ACCEL) {
    if (fast) {
      force = force + slideDir * 150000.0f;
      force = force + fUpDir * (f.onGroundPowerSlide && wheelOff ? -150000.0f : -100000.0f);
    }
  } else if (bikeState == RIDE_LEFT_TURN || bikeState == RIDE_RIGHT_TURN) {
    if (fast) {
      force = force + slideDir * 75000.0f;
      if (f.onGroundPowerSlide && wheelOff) force = force + fUpDir * -150000.0f;
    }
  } else if (bikeState >= RIDE_LEFT_POWERSLIDE_ACCEL && bikeState <= RIDE_RIGHT_POWERSLIDE_BRAKE) {
    if (fast) force = force + slideDir * (isCPU ? 150000.0f : 75000.0f);
  }
  powerSlideBreakAway = 0;
  if (bikeState >= RIDE_LEFT_POWERSLIDE_ACCEL && bikeState <= RIDE_RIGHT_POWERSLIDE_BRAKE && f.onGroundPowerSlide &&
      wheelOff) {
    force = force + fUpDir * -150000.0f;
    powerSlideBreakAway = 1;
    // The stronger push of 150000 takes the place of downForceMag, so the two are not added
    // together.
    pull = false;
  }
  // Down force needs both wheels on the ground and no wheelie or stoppie, except in the first 60
  // updates after a crash, when it is applied regardless.
  if (pull && ((wheelDown(0) && wheelDown(1) && !wheelie && !raised(BIKE_STOPPIE)) || postCrashCounter <= 60)) {
    qmVector3d dir = fUpDir * -1.0f;
    if (held(BIKEACTION_ACCEL)) {
      // Under throttle the force goes straight into the ground along the wheels' normals instead
      // of along the bike's own down direction, which tilts with it.
      dir = (wheelNormVec[0] + wheelNormVec[1]) * -1.0f;
      qmMath::qmMathVectorNormalize(&dir);
    }
    force = force + dir * downForceMag;
  }
  chassis->m_forceAccum += toPhys(force);
}

// 15. Centre-of-mass shifts (chassis frame, y towards the front wheel).
void PhysBike::shiftCentreOfMassForState() {
  // Acts only on a change, and goes back to the centre first, so shifts do not pile up: from state
  // 2 to 1 the mass moves from -0.35 to 0.35. State 0 stays at the centre, and the bound protects
  // the table.
  if (comShiftState != lastComShiftState) {
    restoreCentreOfMass();
    static const qmVector3d kShift[5] = {{0, 0, 0}, {0, 0.35f, 0}, {0, -0.35f, 0}, {0, 20.0f, 0}, {0, 20.0f, 0}};
    if (comShiftState < 5 && comShiftState != 0) applyComShift(kShift[comShiftState]);
  }
  lastComShiftState = comShiftState;
}

// 16. Pedals.
void PhysBike::setPedals(float b) {
  m_input->m_steeringWheelInput = turnStep * steeringPercent;
  m_input->m_brakePedalInput = b;
  // The throttle value keeps running, but the engine gets none of it for the first 21 counts after
  // a collision, nor until postCrashHitGround is set.
  m_input->m_acceleratorPedalInput = collidedCounter >= 21 ? throttle : 0.0f;
  if (!postCrashHitGround) m_input->m_acceleratorPedalInput = 0.0f;
}
