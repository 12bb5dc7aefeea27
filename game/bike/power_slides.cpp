// Power slides (riding states 5 to 8): with accelerate (5 left, 6 right) and
// with brake (7 left, 8 right). Each runs a lead-in like a turn, the slide
// itself within a heading budget set by the speed it began at (the back
// wheel steers, grip builds up, and the slide may not gain speed), and a
// counter-steering end held until the state is left. The right slides mirror
// the left ones.
#include <cmath>

#include "game/bike/bike_control_frame.h"
#include "game/bike/bike_math.h"
#include "physics/dynamics/constraint.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/vehicle/bike_engine.h"
#include "physics/vehicle/bike_steering.h"

using namespace bike_math;

namespace {

constexpr float kBudgetSpeed = 34.722221f;  // 75 / 2.16

}  // namespace

// Which power slide runs, and the heading budget the speed it began at sets.
struct PhysBike::PowerSlide {
  bool brake = false;  // states 7 and 8
  bool left = false;   // states 5 and 7
  float sign = 1.0f;   // 1 left, -1 right
  int32_t n = 0;       // the updates in this state
  float budget = 0.0f;
};

void PhysBike::controlPowerSlide(ControlFrame& f) {
  PowerSlide s;
  s.brake = bikeState == RIDE_LEFT_POWERSLIDE_BRAKE || bikeState == RIDE_RIGHT_POWERSLIDE_BRAKE;
  s.left = bikeState == RIDE_LEFT_POWERSLIDE_ACCEL || bikeState == RIDE_LEFT_POWERSLIDE_BRAKE;
  s.sign = s.left ? 1.0f : -1.0f;
  s.n = bikeStateCounter[bikeState];
  everyPowerSlideFrame(s);
  if ((s.left ? turnCounter >= -18 : turnCounter <= 18) && !powerSlideLeftGround) {
    powerSlideLeadIn(f, s);
    return;
  }
  const bool turnBudgetLeft =
      s.brake || (s.left ? powerSlideBrakeTurnCounter >= -17 : powerSlideBrakeTurnCounter <= 17);
  if (eventDeltaAngle < s.budget && !powerSlideLeftGround && turnBudgetLeft && !powerSlideEnd) {
    theSlide(f, s);
    return;
  }
  powerSlideEnding(f, s);
}

// 1. Every frame.
void PhysBike::everyPowerSlideFrame(PowerSlide& s) {
  (s.brake ? powerSlideBrakeBoostVelocityMag : powerSlideAccelBoostVelocityMag) = eventStartVelocityMag;
  (s.brake ? powerSlideBrakeBoostEligible : powerSlideAccelBoostEligible) = 0;
  comShiftState = 2;
  s.budget = (s.brake ? 200.0f : 270.0f) * eventStartVelocityMag / kBudgetSpeed;
}

// 2. Lead-in: turning like a turn until 18 frames of turning.
void PhysBike::powerSlideLeadIn(ControlFrame& f, const PowerSlide& s) {
  if (f.pressedPercent < -s.sign * static_cast<float>(turnCounter) / 18.0f) f.pressedPercent = 1.0f;
  flags |= bikeFlagBit(s.left ? BIKE_LEFT_TURN : BIKE_RIGHT_TURN);
  constraint->m_tau = 0.0005f;
  downForceMag = 90000.0f;
  friction[0] = friction[1] = 2.0f * tFriction.turn.normal;
  steeringPercent = 0.28f;
  turnStep = -s.sign * std::fmin(static_cast<float>(s.n) / 60.0f, 1.0f);
  leanPercent = f.pressedPercent * f.velocityPercent;
  f.slideAngVel = s.sign * 1.45f * f.pressedPercent;
  turnAnglePercent[0] = 1.0f;
  turnAnglePercent[1] = -0.5f;
  maxLeanRot = 50.0f;
  f.turnDirSign = s.sign;
  if (held(BIKEACTION_ACCEL) && f.acceleration < 0.0f) m_engine->scaleEngineBoost(1.0f + f.invVelocityPercent);
  f.throttleStep = 0.01f;
  brakeStep = 0.0f;
  bikeStateCounter3 = 0;
  powerSlideAccelBoostEligible = 1;
}

// 3. The slide.
void PhysBike::theSlide(ControlFrame& f, const PowerSlide& s) {
  const float c = static_cast<float>(bikeStateCounter3);
  flags |= bikeFlagBit(s.left ? BIKE_POWERSLIDE_LEFT : BIKE_POWERSLIDE_RIGHT);
  constraint->m_tau = 0.0005f;
  downForceMag = 90000.0f;
  steeringPercent = 0.0f;
  turnStep = 0.0f;
  leanPercent = std::fmin(1.25f * f.velocityPercent, 1.0f);
  m_steering->m_wheelsDoesSteer[1] = true;
  maxLeanRot = 75.0f;
  f.turnDirSign = s.sign;
  f.throttleStep = 0.01f;
  brakeStep = 0.0f;
  // The slide may not gain speed: measured, or after its own push.
  const auto gainsSpeed = [this] {
    return linearVelocityMag > eventStartVelocityMag || chassis->m_linearVelocity.length() > eventStartVelocityMag;
  };
  const float push = 5000.0f * (s.brake ? tFriction.psb.force : tFriction.ps.force) * f.pressedPercent *
                     std::sqrt(f.velocityPercent) * std::fmin(c / 40.0f, 1.0f) * chassis->m_massInv;
  if (s.brake) {
    friction[0] = friction[1] = 3.0f * tFriction.psb.normal * getSlopePoint(0, 0, 40, 0, 80, 1.0f, c);
    f.slideAngVel =
        s.sign * 8.0f * tFriction.psb.ang * f.psBrakeVelocityPercent * getSlopePoint(0, 0.35f, 20, 0.7f, 60, 1.0f, c);
    turnAnglePercent[0] = turnAnglePercent[1] = 0.0f;
    if (f.onGround || f.onGroundPowerSlide) {
      addChassisVelocity(fForwardDir * push);
      if (gainsSpeed()) limitChassisSpeed(0.85f * eventStartVelocityMag);
    }
  } else {
    friction[0] = friction[1] = 2.0f * tFriction.ps.normal * getSlopePoint(0, 0, 60, 0, 120, 1.0f, c);
    f.slideAngVel =
        s.sign * 6.0f * tFriction.ps.ang * f.velocityPercent * getSlopePoint(0, 0.35f, 30, 0.5f, 60, 0.5f, c);
    turnAnglePercent[0] = 2.0f;
    turnAnglePercent[1] = -0.5f;
    if (f.onGround || f.onGroundPowerSlide) {
      addChassisVelocity(fForwardDir * push);
      addChassisVelocity((rightDir * -s.sign - upDir) * push);
      if (gainsSpeed()) limitChassisSpeed(eventStartVelocityMag);
    }
  }
  if (!movingForward) {
    const qmVector3d v = toQm(chassis->m_linearVelocity);
    chassis->m_linearVelocity = toPhys(rightDir * dot(v, rightDir) + upDir * (0.95f * dot(v, upDir)) +
                                       forwardDir * ((s.brake ? 0.5f : 0.25f) * dot(v, forwardDir)));
  }
  (s.brake ? powerSlideBrakeBoostEligible : powerSlideAccelBoostEligible) = 1;
  bikeStateCounter2 = 0;
  ++bikeStateCounter3;
}

// 4. The slide's end: counter-steer and hold the exit.
void PhysBike::powerSlideEnding(ControlFrame& f, const PowerSlide& s) {
  powerSlideEnd = 1;
  flags |= bikeFlagBit(s.left ? BIKE_POWERSLIDE_LEFT : BIKE_POWERSLIDE_RIGHT);
  constraint->m_tau = 0.0005f;
  downForceMag = 90000.0f;
  friction[0] = friction[1] = 0.25f * tFriction.pse.normal;
  steeringPercent = 0.28f;
  turnStep = (s.brake ? -s.sign : s.sign) * 1.0f;
  if (linearVelocityMag > 15.0f / 2.16f) {
    const float S = turnSpeedCurve(linearVelocityMag);
    f.slideAngVel = s.sign * 1.45f * tFriction.pse.ang * f.pressedPercent * 1.5f * S;
    leanPercent = 1.6f * f.pressedPercent * S;
  } else {
    f.slideAngVel = 0.0f;
    leanPercent = 0.0f;
  }
  if (!movingForward) {
    chassis->m_linearVelocity *= 0.9f;
    brakeStep = 0.1f;
    notAbleToMoveEnabled = 0;
  } else {
    brakeStep = 0.0f;
    if (held(BIKEACTION_ACCEL) && f.acceleration < 0.0f) m_engine->scaleEngineBoost(1.0f + 3.0f * f.invVelocityPercent);
  }
  f.turnDirSign = s.sign;
  turnAnglePercent[0] = 1.0f;
  turnAnglePercent[1] = -0.5f;
  maxLeanRot = 40.0f;
  f.throttleStep = 0.0f;
  bikeStateCounter3 = 0;
  ++bikeStateCounter2;
  if (s.brake && bikeStateCounter2 < 40) powerSlideBrakeBoostEligible = 1;
}
