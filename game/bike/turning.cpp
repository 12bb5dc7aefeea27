// Turns (riding states 3 and 4): the turn's kind (ordinary, one of four
// launches from standstill, or sharp), its knobs, and the velocity the
// launches and the sharp turn add. The right turn mirrors the left one.
#include <cmath>

#include "game/bike/bike_control_frame.h"
#include "game/bike/bike_math.h"
#include "physics/dynamics/constraint.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/vehicle/bike_engine.h"

using namespace bike_math;

namespace {

// About 2.31. At or below it setTurnKnobs gives neither slide nor lean, and a held slide action
// does not select the powerslide launch.
constexpr float kTurnSpeed = 5.0f / 2.16f;
// About 23.15. A sharp turn starts above this speed and lasts until the speed falls below it.
constexpr float kSharpSpeed = 50.0f / 2.16f;

}  // namespace

// Rescales the velocity to exactly this length and keeps its direction. A slower chassis would be
// sped up to it, so the caller decides when to apply it. A zero velocity has no direction to scale
// and would divide by zero, hence the separate branch.
void PhysBike::limitChassisSpeed(float speed) {
  const float length = chassis->m_linearVelocity.length();
  if (length == 0.0f) {
    chassis->m_linearVelocity = Phys::Vector3(0.0f, 0.0f, 0.0f);
  } else {
    chassis->m_linearVelocity *= speed / length;
  }
}

// The curve runs through 0.75 at standstill, 0.45 at about 18.5 and 1.0 at about 30.1, so a turn
// gets its smallest share at middling speed.
float turnSpeedCurve(float v) { return getSlopePoint(0.0f, 0.75f, 40.0f / 2.16f, 0.45f, 65.0f / 2.16f, 1.0f, v); }

// The side a turn goes to: its actions and the members it keeps, and the
// values the steps share.
struct PhysBike::TurnSide {
  bool left;
  float sign;  // +1 left, -1 right
  bikeActions turnAction, slideAccel, slideAccelBrake;
  // The four references bind to the bike's own left or right members, so what the steps write here
  // survives to the next update. The values after them are computed once per update.
  uint32_t& type;
  int32_t& lastPressed;
  int32_t& sharpPressed;
  int32_t& brakeCounter;
  int32_t n;      // updates in this state
  int32_t value;  // the turn's press, 0 to 244
  float r;        // the press's build-up, 0.5 to 1.5 over the state's first updates
  float S;        // the speed's share of the turn
};

// Runs one update of a turn. Any state but RIDE_LEFT_TURN is handled as a right turn. The steps
// depend on their order: the kind needs the press history just read, and the common knobs come
// before the drive or brake step, which overwrites some of them.
void PhysBike::controlTurn(ControlFrame& f) {
  const bool left = bikeState == RIDE_LEFT_TURN;
  const bikeActions turnAction = left ? BIKEACTION_LEFT_TURN : BIKEACTION_RIGHT_TURN;
  const int32_t n = bikeStateCounter[bikeState];
  // The initialisers follow the member order of TurnSide. The build-up r stays at 0.5 up to n = 5,
  // is 1.0 at n = 10 and holds at 1.5 from n = 15.
  TurnSide side{left,
                left ? 1.0f : -1.0f,
                turnAction,
                left ? BIKEACTION_LEFT_POWERSLIDE_ACCEL : BIKEACTION_RIGHT_POWERSLIDE_ACCEL,
                left ? BIKEACTION_LEFT_POWERSLIDE_ACCEL_BRAKE : BIKEACTION_RIGHT_POWERSLIDE_ACCEL_BRAKE,
                left ? leftTurnType : rightTurnType,
                left ? lastLeftTurnPressed : lastRightTurnPressed,
                left ? sharpLeftTurnPressedCounter : sharpRightTurnPressedCounter,
                left ? leftTurnBrakeCounter : rightTurnBrakeCounter,
                n,
                pressed[turnAction],
                std::fmax(0.5f, std::fmin(static_cast<float>(n) / 10.0f, 1.5f)),
                turnSpeedCurve(linearVelocityMag)};
  const int32_t pressedDelta = readTurnPress(side);
  chooseTurnKind(f, side, pressedDelta);
  setTurnKnobs(f, side);
  boostEngineInTurn(f);
  driveOrBrakeInTurn(f, side);
  // 7.
  bikeStateCounter3 = 0;
  f.eligibleBoostState = true;
}

// 1. The press and how fast it rose.
int32_t PhysBike::readTurnPress(TurnSide& s) {
  // On the first update lastPressed still belongs to an earlier turn, so the whole press counts as
  // the rise. Later a press going from 100 to 180 gives 80.
  const int32_t pressedDelta = s.n == 0 ? s.value : s.value - s.lastPressed;
  s.lastPressed = s.value;
  // Counts updates in a row with the press at 181 or more; one weaker update starts it again from
  // zero.
  s.sharpPressed = s.value >= 181 ? s.sharpPressed + 1 : 0;
  return pressedDelta;
}

// 2. The turn's kind.
void PhysBike::chooseTurnKind(const ControlFrame& f, TurnSide& s, int32_t pressedDelta) {
  uint32_t& type = s.type;
  const int32_t n = s.n, value = s.value, sharpPressed = s.sharpPressed;
  const bikeActions slideAccel = s.slideAccel, slideAccelBrake = s.slideAccelBrake;
  // The first update is forced to normal, so a full press made on it cannot start a sharp turn by
  // its rise: the next rise is measured from that full press. Holding it can still do so through
  // sharpPressed.
  if (isCPU || n == 0) {
    type = TURN_NORMAL;
  } else if (throttleUp < 1.0f) {
    // A launch needs a press of at least 181 and a speed between about 0.46 and 18.5, both ends
    // excluded. The kind is chosen afresh on each update while throttleUp is below 1, so changing
    // the held actions changes the launch.
    if (value < 181 || linearVelocityMag <= 1.0f / 2.16f || linearVelocityMag >= 40.0f / 2.16f ||
        f.pressedPercent == 0.0f) {
      type = TURN_NORMAL;
    } else {
      // The order sets the priority: the slide actions win over accelerator and brake held
      // together. At or below kTurnSpeed a held slideAccel falls through to the later tests.
      if (held(slideAccel) && linearVelocityMag > kTurnSpeed) {
        type = TURN_FROM_STOP_POWERSLIDE;
      } else if (held(slideAccelBrake)) {
        type = TURN_FROM_STOP_POWERSLIDE_ACCEL_BRAKE;
      } else if (held(BIKEACTION_BRAKE) && held(BIKEACTION_ACCEL)) {
        type = TURN_FROM_STOP_ACCEL_BRAKE;
      } else {
        type = TURN_FROM_STOP;
      }
      throttleUpActive = 1;
    }
  } else if (type == TURN_NORMAL) {
    // Two ways in: a jump within one update, such as 180 to 241 (a rise of 61 ending above 220),
    // or 71 updates in a row at 181 or more. The entry speed is kept as the ceiling for
    // launchTurn's push.
    if (((pressedDelta >= 61 && value >= 221) || sharpPressed >= 71) && linearVelocityMag > kSharpSpeed) {
      type = TURN_SHARP;
      sharpTurnCounter = 0;
      eventStartVelocityMag = linearVelocityMag;
    }
  } else if (type == TURN_SHARP) {
    // The exit limit of 150 lies below the entry limits, so easing the press slightly does not end
    // the turn.
    if (value < 150 || linearVelocityMag < kSharpSpeed) type = TURN_NORMAL;
  } else {
    // A launch kind left over once throttleUp reaches 1 becomes normal here, so a sharp turn can
    // follow on the next update at the earliest.
    type = TURN_NORMAL;
  }
}

// 3. The common knobs.
void PhysBike::setTurnKnobs(ControlFrame& f, const TurnSide& s) {
  const bool left = s.left;
  const float sign = s.sign, r = s.r, S = s.S;
  const int32_t n = s.n;
  constraint->m_tau = 0.0005f;
  downForceMag = 90000.0f;
  flags |= bikeFlagBit(left ? BIKE_LEFT_TURN : BIKE_RIGHT_TURN);
  friction[0] = friction[1] = 2.0f * tFriction.turn.normal;
  // Steering builds up over 60 updates: at n = 30 a left turn has turnStep -0.5, a right turn
  // +0.5.
  const float t = std::fmin(static_cast<float>(n) / 60.0f, 1.0f);
  steeringPercent = 0.28f;
  turnStep = -sign * t;
  const float cornering = attributes.corneringPercent;
  if (linearVelocityMag > kTurnSpeed) {
    f.slideAngVel = sign * 1.45f * cornering * f.pressedPercent * r * S;
    // The lean has no sign factor, unlike the slide; the side is passed on in turnDirSign.
    leanPercent = cornering * f.pressedPercent * r * S;
  } else {
    f.slideAngVel = 0.0f;
    leanPercent = 0.0f;
  }
  f.turnDirSign = sign;
  maxLeanRot = 40.0f;
  turnAnglePercent[0] = 1.0f;
  turnAnglePercent[1] = -0.5f;
}

// 4. Engine.
void PhysBike::boostEngineInTurn(const ControlFrame& f) {
  const float cornering = attributes.corneringPercent;
  // The factor runs from 1, no change, when invVelocityPercent is 0, to 4 when it and cornering
  // are both 1.
  if (held(BIKEACTION_ACCEL) && !held(BIKEACTION_BRAKE) && f.acceleration < 0.0f)
    m_engine->scaleEngineBoost(1.0f + 3.0f * f.invVelocityPercent * cornering);
}

// 5-6. Driving the turn, or braking in it.
void PhysBike::driveOrBrakeInTurn(ControlFrame& f, TurnSide& s) {
  // A held slide action counts as driving even with the brake down, so this test must come before
  // the braking branch.
  if ((held(BIKEACTION_ACCEL) && !held(BIKEACTION_BRAKE)) || held(s.slideAccel) || held(s.slideAccelBrake)) {
    if (s.n >= 7) launchTurn(f, s);
    // Driving restarts the friction curve of brakeInTurn. Coasting, in the last branch, leaves the
    // counter, so braking again resumes where it stopped.
    s.brakeCounter = 0;
    f.throttleStep = 0.01f;
    brakeStep = 0.0f;
    eventDeltaAngle = 0.0f;
  } else if (held(BIKEACTION_BRAKE)) {
    brakeInTurn(f, s);
  } else {
    f.throttleStep = 0.0f;
    brakeStep = 0.0f;
  }
}

// 5. The turn's kind drives it from its seventh update: the launches and the
// sharp turn's push.
void PhysBike::launchTurn(ControlFrame& f, TurnSide& s) {
  const bool left = s.left;
  const float sign = s.sign, r = s.r, S = s.S;
  const float cornering = attributes.corneringPercent;
  const float massInv = chassis->m_massInv;
  const int32_t sharpPressed = s.sharpPressed;
  // The launches rebuild the velocity in the bike's frame with a set forward part.
  const auto rebuild = [&](float forward) {
    const qmVector3d v = toQm(chassis->m_linearVelocity);
    const float lateral = dot(v, rightDir);
    // The sideways speed is capped on one side only. In a left turn 10 to the right becomes about
    // 6.94, while 10 to the left stays.
    const float side = left ? std::fmin(lateral, 15.0f / 2.16f) : std::fmax(lateral, -15.0f / 2.16f);
    chassis->m_linearVelocity = toPhys(forwardDir * forward + rightDir * side + upDir * dot(v, upDir));
  };
  switch (s.type) {
    case TURN_FROM_STOP:
      f.slideAngVel = sign * r * f.pressedPercent * 2.0f * tFriction.fromStop.ang * cornering * S;
      // massInv turns the push into a velocity change, so a heavier bike gains less. A left turn
      // pushes along +fRightDir, a right turn against it.
      addChassisVelocity(fRightDir * (sign * 1200.0f * tFriction.fromStop.force * throttleUp * massInv));
      break;
    case TURN_FROM_STOP_POWERSLIDE_ACCEL_BRAKE:
      // Sets the forward speed to about 4.63 whatever it was, whereas the next case only raises it
      // to at least 9.26 and keeps a higher one.
      rebuild(10.0f / 2.16f);
      leanPercent = 1.0f;
      maxLeanRot = 60.0f;
      f.slideAngVel = sign * r * f.pressedPercent * 3.0f * tFriction.fromStop.ang * cornering * S;
      addChassisVelocity(fRightDir * (sign * 2200.0f * tFriction.fromStop.force * throttleUp * massInv));
      break;
    case TURN_FROM_STOP_ACCEL_BRAKE:
    case TURN_FROM_STOP_POWERSLIDE:
      rebuild(std::fmax(dot(toQm(chassis->m_linearVelocity), forwardDir), 20.0f / 2.16f));
      leanPercent = 1.0f;
      maxLeanRot = 50.0f;
      f.slideAngVel = sign * r * f.pressedPercent * 2.0f * tFriction.fromStop.ang * cornering * S;
      addChassisVelocity(fRightDir * (sign * 2200.0f * tFriction.fromStop.force * throttleUp * massInv));
      break;
    case TURN_SHARP: {
      if (sharpTurnCounter < 120) {
        const float c = static_cast<float>(sharpTurnCounter);
        const float h = getSlopePoint(0.0f, 1.0f, 40.0f, 1.0f, 120.0f, 0.0f, c);
        // Friction is cut to 0 at counts 0 to 20 and is back to the full slide value at 50. Once
        // the press has been held for 70 updates, the friction from setTurnKnobs stands instead.
        if (sharpPressed < 70)
          friction[0] = friction[1] =
              2.0f * tFriction.slide.normal * getSlopePoint(0.0f, 0.0f, 20.0f, 0.0f, 50.0f, 1.0f, c);
        // The push starts at 0, is half at count 20 and full at 40; from there h takes it down to
        // 0 at 120.
        addChassisVelocity(fForwardDir * (h * 5000.0f * tFriction.slide.force * f.pressedPercent *
                                          std::sqrt(f.velocityPercent) * std::fmin(c / 40.0f, 1.0f) * massInv));
        // A sharp turn never ends faster than it began: the speed after the push is held to the entry speed.
        if (h != 0.0f &&
            (linearVelocityMag > eventStartVelocityMag || chassis->m_linearVelocity.length() > eventStartVelocityMag))
          limitChassisSpeed(eventStartVelocityMag);
      }
      // Counting on past 120 keeps the push from restarting until chooseTurnKind begins a new
      // sharp turn.
      ++sharpTurnCounter;
      break;
    }
    default:
      break;
  }
}

// 6. Braking in the turn.
void PhysBike::brakeInTurn(ControlFrame& f, TurnSide& s) {
  int32_t& brakeCounter = s.brakeCounter;
  brakeStep = 0.01f;
  f.throttleStep = 0.0f;
  // Replaces the friction from setTurnKnobs, twice the normal value, with 0.125 of normal up to
  // count 60, a sixteenth of it. By count 180 it is back to 1.0 of normal.
  if (eventDeltaAngle < 90.0f && linearVelocityMag > 15.0f / 2.16f && movingForward)
    friction[0] = friction[1] =
        tFriction.turn.normal * getSlopePoint(0.0f, 0.125f, 60.0f, 0.125f, 180.0f, 1.0f, float(brakeCounter));
  // Counts braking updates even when the friction was left alone, so the curve may be entered
  // partway.
  ++brakeCounter;
}
