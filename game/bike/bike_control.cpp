// The riding control model: the riding state from the last packet and the
// bike's measured state, the short states' handlers and the airborne handler.
// The common tail that applies the handlers' knobs is bike_control_tail.cpp.
#include <cmath>

#include "game/bike/bike_control_frame.h"
#include "game/bike/bike_math.h"
#include "physics/dynamics/constraint.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/vehicle/bike_brake.h"
#include "physics/vehicle/bike_driver_input.h"
#include "physics/vehicle/bike_engine.h"
#include "physics/vehicle/bike_steering.h"

using namespace bike_math;

namespace {

// Compared with linearVelocityMag, as is kTurnSpeed: about 18.5 here and about 2.31 there.
constexpr float kSlowSlide = 40.0f / 2.16f;
constexpr float kTurnSpeed = 5.0f / 2.16f;
constexpr float kDegPerRad = 57.29578f;
constexpr float kRadPerDeg = 0.01745329f;

// Heading in degrees within -180 to 180: 0 along +z, 90 along +x. It jumps by 360 where the two
// ends meet, which keepStateRecords has to undo.
float headingOf(const qmVector3d& f) { return std::atan2(f.x, f.z) * kDegPerRad; }

}  // namespace

// One control update. The steps share the frame f and must keep this order: the state is chosen
// from the previous update's records, the records are then moved on to the new state, the
// per-update values are reset before a handler may change them, and the tail applies whatever
// knobs the handler left.
void PhysBike::control() {
  ControlFrame f;
  readGroundAndWheelieRequest(f);
  chooseRidingState(f);
  keepStateRecords();
  deriveFrameValues(f);
  runStateHandler(f);
  controlTail(f);
}

// 1-2. Ground and the wheelie request.
void PhysBike::readGroundAndWheelieRequest(ControlFrame& f) {
  // Two grades of contact: onGround needs the least distance at zero or below, while
  // onGroundPowerSlide allows both wheels up to 35, so a held slide survives small hops.
  f.onGround = minDistToGround <= 0.0f;
  f.onGroundPowerSlide = distToGround[0] <= 35.0f && distToGround[1] <= 35.0f;
  wheelieRequested = 0;
  if (held(BIKEACTION_WHEELIE)) {
    f.wheelieRequestAttempted = true;
    // 180 is the counter's limit, so a wheel 1 that is too high refuses the request at once. The
    // refusal lasts until the reset at the end of this method, which needs the control released
    // and wheel 0 down.
    if (distToGround[1] > 35.0f) wheelieCounter = 180;
    if (wheelieCounter < 180) {
      wheelieRequested = 1;
      flags |= bikeFlagBit(BIKE_WHEELIE);
    }
  }
  // A counter above zero means that slide state ran in the last update, since countStates counts
  // the other states downwards. A slide still held therefore ends the wheelie condition, unless a
  // wheelie is being requested.
  if (wheelieCondition && !wheelieRequested) {
    if ((held(BIKEACTION_LEFT_POWERSLIDE_BRAKE) && bikeStateCounter[7] > 0) ||
        (held(BIKEACTION_LEFT_POWERSLIDE_ACCEL) && bikeStateCounter[5] > 0) ||
        (held(BIKEACTION_RIGHT_POWERSLIDE_BRAKE) && bikeStateCounter[8] > 0) ||
        (held(BIKEACTION_RIGHT_POWERSLIDE_ACCEL) && bikeStateCounter[6] > 0))
      wheelieCondition = 0;
  }
  if (wheelieCondition) ++wheelieCounter;
  if (!held(BIKEACTION_WHEELIE) && wheelDown(0)) wheelieCounter = 0;
}

// 3. The riding state.
void PhysBike::chooseRidingState(ControlFrame& f) {
  // RIDE_AIR stands unless a branch below finds contact. The wheelie test comes before the ground
  // states, so during a wheelie a held turn only picks its side.
  uint32_t state = RIDE_AIR;
  float pp = 0.0f;
  if (f.onGround && (wheelieCondition || wheelieRequested)) {
    state = wheelieRidingState(pp);
  } else if (f.onGround) {
    state = groundRidingState(pp);
  } else if (f.onGroundPowerSlide) {
    state = slideRidingState(pp);
  }
  bikeState = state;
  // A pressed value above 244 would give a share over 1, hence the cap.
  f.pressedPercent = std::fmin(pp, 1.0f);
}

// 244 counts as fully pressed: 122 gives 0.5. The result is not capped here.
float PhysBike::pressedShare(bikeActions a) const { return static_cast<float>(pressed[a]) / 244.0f; }

// A wheelie, to the side of a held turn or slide.
uint32_t PhysBike::wheelieRidingState(float& pp) const {
  uint32_t state = RIDE_WHEELIE;
  // Left is searched before right, and the right side only when no left control is held, so left
  // wins if both are down. With neither, pp stays 0.
  for (bikeActions a : {BIKEACTION_LEFT_TURN, BIKEACTION_LEFT_POWERSLIDE_ACCEL, BIKEACTION_LEFT_POWERSLIDE_BRAKE}) {
    if (held(a)) {
      state = RIDE_WHEELIE_LEFT;
      pp = pressedShare(a);
      break;
    }
  }
  if (state == RIDE_WHEELIE) {
    for (bikeActions a :
         {BIKEACTION_RIGHT_TURN, BIKEACTION_RIGHT_POWERSLIDE_ACCEL, BIKEACTION_RIGHT_POWERSLIDE_BRAKE}) {
      if (held(a)) {
        state = RIDE_WHEELIE_RIGHT;
        pp = pressedShare(a);
        break;
      }
    }
  }
  return state;
}

// Both wheels near the ground: stoppie, turn, slide or straight.
uint32_t PhysBike::groundRidingState(float& pp) {
  // Both speeds must be low. A slide entered at 20 that has slowed to 10 remains a slide, because
  // the speed at the state's start is still above the limit.
  const bool slow = eventStartVelocityMag < kSlowSlide && linearVelocityMag < kSlowSlide;
  uint32_t state = RIDE_AIR;
  const uint32_t straight = held(BIKEACTION_BRAKE) ? RIDE_BRAKE : (held(BIKEACTION_ACCEL) ? RIDE_ACCEL : RIDE_COAST);
  // A slow slide input turns instead, reading the slide's value as the turn's.
  const auto slide = [&](bikeActions a, bikeActions turn, uint32_t turnState, uint32_t slideState) {
    if (slow) {
      // This writes the member, not a copy, so code that reads the turn's pressed value later in
      // the update sees the slide's. Unlike a real turn input, this path has no kTurnSpeed test.
      pressed[turn] = pressed[a];
      state = turnState;
      pp = pressedShare(turn);
    } else {
      state = slideState;
      pp = pressedShare(a);
    }
  };
  // The order of tests is the priority: stoppie, turns, brake slides, throttle slides, and left
  // before right within each pair.
  if (held(BIKEACTION_STOPPIE)) {
    state = RIDE_STOPPIE;
  } else if (held(BIKEACTION_LEFT_TURN)) {
    // At about 2.31 or slower the turn is dropped for the straight state, and pp stays 0.
    state = linearVelocityMag > kTurnSpeed ? RIDE_LEFT_TURN : straight;
    if (state == RIDE_LEFT_TURN) pp = pressedShare(BIKEACTION_LEFT_TURN);
  } else if (held(BIKEACTION_RIGHT_TURN)) {
    state = linearVelocityMag > kTurnSpeed ? RIDE_RIGHT_TURN : straight;
    if (state == RIDE_RIGHT_TURN) pp = pressedShare(BIKEACTION_RIGHT_TURN);
  } else if (held(BIKEACTION_LEFT_POWERSLIDE_BRAKE)) {
    slide(BIKEACTION_LEFT_POWERSLIDE_BRAKE, BIKEACTION_LEFT_TURN, RIDE_LEFT_TURN, RIDE_LEFT_POWERSLIDE_BRAKE);
  } else if (held(BIKEACTION_RIGHT_POWERSLIDE_BRAKE)) {
    slide(BIKEACTION_RIGHT_POWERSLIDE_BRAKE, BIKEACTION_RIGHT_TURN, RIDE_RIGHT_TURN, RIDE_RIGHT_POWERSLIDE_BRAKE);
  } else if (held(BIKEACTION_LEFT_POWERSLIDE_ACCEL)) {
    slide(BIKEACTION_LEFT_POWERSLIDE_ACCEL, BIKEACTION_LEFT_TURN, RIDE_LEFT_TURN, RIDE_LEFT_POWERSLIDE_ACCEL);
  } else if (held(BIKEACTION_RIGHT_POWERSLIDE_ACCEL)) {
    slide(BIKEACTION_RIGHT_POWERSLIDE_ACCEL, BIKEACTION_RIGHT_TURN, RIDE_RIGHT_TURN, RIDE_RIGHT_POWERSLIDE_ACCEL);
  } else {
    state = straight;
  }
  return state;
}

// Close enough to the ground for a held slide.
uint32_t PhysBike::slideRidingState(float& pp) const {
  uint32_t state = RIDE_AIR;
  // Same priority as on the ground, but without the slow-speed change into a turn. With no slide
  // held the bike counts as airborne even this close to the ground.
  const std::pair<bikeActions, uint32_t> slides[] = {{BIKEACTION_LEFT_POWERSLIDE_BRAKE, RIDE_LEFT_POWERSLIDE_BRAKE},
                                                     {BIKEACTION_RIGHT_POWERSLIDE_BRAKE, RIDE_RIGHT_POWERSLIDE_BRAKE},
                                                     {BIKEACTION_LEFT_POWERSLIDE_ACCEL, RIDE_LEFT_POWERSLIDE_ACCEL},
                                                     {BIKEACTION_RIGHT_POWERSLIDE_ACCEL, RIDE_RIGHT_POWERSLIDE_ACCEL}};
  for (const auto& [a, s] : slides) {
    if (held(a)) {
      state = s;
      pp = pressedShare(a);
      break;
    }
  }
  return state;
}

// 4. State bookkeeping.
void PhysBike::keepStateRecords() {
  const float heading = headingOf(fForwardDir);
  // On a change, the old state's count is saved before it is cleared. Both counters start from 0
  // and countStates then makes them 1 and -1, so a negative count tells how many updates ago a
  // state was left; the power-slide exit boosts rely on that.
  if (bikeState != lastFrameBikeState) {
    lastBikeState = lastFrameBikeState;
    lastBikeStateCounter = bikeStateCounter[lastBikeState];
    bikeStateCounter[lastBikeState] = 0;
    powerSlideLeftGround = 0;
    eventStartVelocity = linearVelocity;
    eventStartFRightDir = fRightDir;
    eventStartVelocityMag = linearVelocityMag;
    bikeStateCounter[bikeState] = 0;
    eventStartAngle = heading;
    eventDeltaAngle = 0.0f;
  } else {
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN,
    // hence the clamp. The sum takes the size of each turn, so swinging left and back adds up
    // instead of cancelling.
    const float c = std::fmax(-1.0f, std::fmin(1.0f, lastFForwardDir * fForwardDir));
    eventDeltaAngle += std::acos(c) * kDegPerRad;
    // Picks the smallest of three equal angles to get past the jump at 180. From a start of 170 to
    // a heading of -170 they are -340, 20 and -700, so the result is 20.
    const float a = heading - eventStartAngle;
    const float b = heading + 360.0f - eventStartAngle;
    const float d = heading - 360.0f - eventStartAngle;
    const float first = std::fabs(b) <= std::fabs(a) ? b : a;
    eventFromStartAngle = std::fabs(d) <= std::fabs(first) ? d : first;
  }
  // Must come last: the comparison above needs the previous update's state.
  lastFrameBikeState = bikeState;
}

// 5-7. Derived values, per-frame resets and the terrain frame.
void PhysBike::deriveFrameValues(ControlFrame& f) {
  // Reaches 1 at a speed of about 30.1. psBrakeVelocityPercent has the same slope but stops at
  // 0.85, and invVelocityPercent falls to 0 at 50.
  f.velocityPercent = std::fmin(linearVelocityMag / (65.0f / 2.16f), 1.0f);
  f.invVelocityPercent = 1.0f - std::fmin(linearVelocityMag / 50.0f, 1.0f);
  f.acceleration = linearVelocityMag - lastLinearVelocityMag;
  f.psBrakeVelocityPercent = std::fmin(linearVelocityMag / (65.0f / 2.16f), 0.85f);
  // Cleared on each update, so a handler that wants the handbrake or a steering rear wheel has to
  // ask for it again.
  m_brakes->m_wheelsIsConnectedToHandbrake[0] = false;
  m_brakes->m_wheelsIsConnectedToHandbrake[1] = false;
  m_input->m_handbrakeOn = false;
  m_steering->m_wheelsDoesSteer[1] = false;
  f.terrainUpVector = wheelNormVec[0];
  // Forward is built from wheel 0's ground normal and the bike's right, then right is rebuilt from
  // those two, so it lies at right angles to the normal even when the bike leans.
  f.terrainForwardVector = toQm(toPhys(f.terrainUpVector).cross(toPhys(rightDir)));
  f.terrainRightVector = toQm(toPhys(f.terrainForwardVector).cross(toPhys(f.terrainUpVector)));
  const qmVector3d angVel = toQm(chassis->m_angularVelocity);
  // Only the spin about forward and right is kept. The tail rebuilds the angular velocity from
  // these two and takes the yaw from slideAngVel.
  f.projAngVelForward = angVel * f.terrainForwardVector;
  f.projAngVelRight = angVel * f.terrainRightVector;
  // A light press still has an effect: 24 of 244 is about 0.1 and becomes 0.25. Exactly 0 stays 0,
  // meaning no side input.
  if (f.pressedPercent != 0.0f) f.pressedPercent = std::fmax(f.pressedPercent, 0.25f);
  throttleUpActive = 0;
}

// 8. The state's handler.
void PhysBike::runStateHandler(ControlFrame& f) {
  switch (bikeState) {
    case RIDE_LEFT_TURN:
    case RIDE_RIGHT_TURN:
      controlTurn(f);
      break;
    case RIDE_LEFT_POWERSLIDE_ACCEL:
    case RIDE_RIGHT_POWERSLIDE_ACCEL:
    case RIDE_LEFT_POWERSLIDE_BRAKE:
    case RIDE_RIGHT_POWERSLIDE_BRAKE:
      controlPowerSlide(f);
      break;
    case RIDE_AIR:
      controlAir(f);
      break;
    default:
      controlShortState(f);
      break;
  }
}

// Handles the states without a handler of their own. Each case writes a full row of knobs, so
// nothing is left over from the previous state, except RIDE_RESERVED_9, which keeps the earlier
// values.
void PhysBike::controlShortState(ControlFrame& f) {
  constraint->m_tau = 0.0005f;
  m_steering->m_wheelsDoesSteer[1] = false;
  const auto row = [&](float fr, float down, float lean, float steer, float tStep, float bStep, float slide,
                       float sign) {
    friction[0] = friction[1] = fr;
    downForceMag = down;
    maxLeanRot = lean;
    steeringPercent = steer;
    f.throttleStep = tStep;
    brakeStep = bStep;
    f.slideAngVel = slide;
    f.turnDirSign = sign;
  };
  // Eases the wheelie's steering in over 60 updates. The counter is still 0 on a state's first
  // update, so steering starts from nothing; at 30 it is half.
  const float t = std::fmin(static_cast<float>(bikeStateCounter[bikeState]) / 60.0f, 1.0f);
  switch (bikeState) {
    case RIDE_ACCEL:
      // Of the states handled here only this one sets the flag, and applyPowerSlideExitBoosts
      // gives no boost without it.
      f.eligibleBoostState = true;
      row(2.0f * tFriction.drive.accel, 90000.0f, 40.0f, 0.0f, 0.01f, 0.0f, 0.0f, 0.0f);
      // Steering left from an earlier turn fades by a quarter per update. The row's
      // steeringPercent of 0 already keeps it from the steering input.
      turnStep *= 0.75f;
      leanPercent = 1.0f;
      turnAnglePercent[0] = 1.0f;
      turnAnglePercent[1] = -0.5f;
      break;
    case RIDE_BRAKE:
      row(2.0f, 90000.0f, 40.0f, 0.0f, 0.0f, 0.01f, 0.0f, 0.0f);
      turnStep *= 0.75f;
      leanPercent = 1.0f;
      turnAnglePercent[0] = 1.0f;
      turnAnglePercent[1] = -0.5f;
      break;
    case RIDE_WHEELIE_LEFT:
    case RIDE_WHEELIE_RIGHT: {
      const bool left = bikeState == RIDE_WHEELIE_LEFT;
      // The yaw comes from slideAngVel, up to 0.3 either way, more than from the tiny steering
      // input. Down force is 0 because it would press the lifted wheel back.
      row(tFriction.drive.accel, 0.0f, 40.0f, 0.01f, 0.0001f, 0.0f, (left ? 0.3f : -0.3f) * f.pressedPercent,
          left ? 1.0f : -1.0f);
      turnStep = (left ? -0.0125f : 0.0125f) * t;
      leanPercent = 0.5f * f.pressedPercent * f.velocityPercent;
      turnAnglePercent[0] = 0.5f;
      turnAnglePercent[1] = left ? 0.0f : 0.5f;
      // 2 moves the centre of mass back to hold the front up while the wheelie is requested; 1
      // moves it forward to bring the front down.
      comShiftState = wheelieRequested ? 2 : 1;
      flags |= bikeFlagBit(left ? BIKE_LEFT_TURN : BIKE_RIGHT_TURN);
      m_engine->scaleEngineBoost(0.25f);
      break;
    }
    case RIDE_WHEELIE:
      row(tFriction.drive.accel, 0.0f, 40.0f, 0.0f, 0.01f, 0.0f, 0.0f, 0.0f);
      turnStep *= 0.75f;
      leanPercent = 1.0f;
      turnAnglePercent[0] = turnAnglePercent[1] = 0.0f;
      comShiftState = wheelieRequested ? 2 : 1;
      break;
    case RIDE_RESERVED_14:
    case RIDE_RESERVED_15:
    case RIDE_STOPPIE:
      row(6.0f, 0.0f, 40.0f, 0.0f, 0.0f, 0.01f, 0.0f, 0.0f);
      turnStep *= 0.75f;
      leanPercent = 1.0f;
      turnAnglePercent[0] = turnAnglePercent[1] = 0.0f;
      // The reverse of the wheelie: weight goes forward while the bike is faster than about 2.31,
      // and back once it is nearly stopped.
      comShiftState = linearVelocityMag > 5.0f / 2.16f ? 1 : 2;
      flags |= bikeFlagBit(BIKE_STOPPIE);
      break;
    case RIDE_RESERVED_9:
      constraint->setAngle(0.0f);
      f.throttleStep = held(BIKEACTION_ACCEL) ? 0.01f : 0.0f;
      break;
    default:  // coast
      row(2.0f * tFriction.drive.coast, 90000.0f, 40.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
      turnStep *= 0.75f;
      leanPercent = 1.0f;
      turnAnglePercent[0] = 1.0f;
      turnAnglePercent[1] = -0.5f;
      break;
  }
}

void PhysBike::controlAir(ControlFrame& f) {
  // The knobs this state leaves alone keep the previous update's values.
  constraint->m_tau = 0.0005f;
  f.slideAngVel = 0.0f;
  f.throttleStep = held(BIKEACTION_ACCEL) ? 0.01f : 0.0f;
  const float n = static_cast<float>(bikeStateCounter[RIDE_AIR]);
  // Sideways push weakens with time in the air: full at first, half after 90 updates, and a
  // quarter from 135 on.
  const float fade = std::fmax(0.25f, std::fmin(1.0f, 1.0f - n / 180.0f));

  // Pitch: forward lean first; a brake or throttle alone leans a little.
  if (!inStunt) {
    if (held(BIKEACTION_FORWARD) || (held(BIKEACTION_BRAKE) && !held(BIKEACTION_BACK))) {
      // Full lean is reached at 232, giving a torque of 21000. Brake alone uses 0.125 of that,
      // 2625; the branch below mirrors both with the opposite sign.
      const float q =
          held(BIKEACTION_FORWARD) ? std::fmin(static_cast<float>(pressed[BIKEACTION_FORWARD]) / 232.0f, 1.0f) : 0.125f;
      chassis->m_torqueAccum += toPhys(rightDir * (0.6f * -35000.0f * q));
    } else if (held(BIKEACTION_BACK) || (held(BIKEACTION_ACCEL) && !held(BIKEACTION_FORWARD))) {
      const float q =
          held(BIKEACTION_BACK) ? std::fmin(static_cast<float>(pressed[BIKEACTION_BACK]) / 232.0f, 1.0f) : 0.125f;
      chassis->m_torqueAccum += toPhys(rightDir * (0.6f * 35000.0f * q));
    }
  }

  // Yaw, sideways push and whip.
  const auto turn = [&](bool left, int32_t value) {
    const float pv = std::fmin(static_cast<float>(value) / 244.0f, 1.0f);
    const float side = left ? eventFromStartAngle : -eventFromStartAngle;  // the yaw turned the other way
    float torquePercent, push, leanAngle;
    qmVector3d moveDir;
    const bool whip = held(BIKEACTION_WHIP);
    if (whip) {
      torquePercent = 1.5f * pv;
      moveDir = eventStartFRightDir;
      push = 120.0f;
      leanAngle = 0.0f;
    } else {
      // Without whip the torque depends on how far the yaw has gone the other way, with points 0
      // at 0 degrees and 2 at 30, so it mainly swings the bike back. Whip instead uses the press
      // alone.
      torquePercent = getSlopePoint(0, 0, 30, 2.0f, 55, 2.0f, left ? eventFromStartAngle : -eventFromStartAngle);
      moveDir = fRightDir;
      push = 100.0f;
      leanAngle = 35.0f * pv;
    }
    const float movePercent = getSlopePoint(0, 0, 0.25f, 0.5f, 1.0f, 1.0f, pv);
    // Stops the bike from spinning round: full torque up to 45 degrees turned with the input, none
    // at 50.
    const float limit = side > 0.0f ? 1.0f : getSlopePoint(0, 1, 45, 1, 50, 0, -side);
    chassis->m_torqueAccum += toPhys(upDir * ((left ? 30500.0f : -30500.0f) * torquePercent * limit));
    addChassisVelocity(moveDir * ((left ? -push : push) * movePercent * fade * chassis->m_massInv));
    float roll;
    if (whip) {
      // Whip roll follows the yaw already gained: 30 degrees give 75, and from 48 on it stays at
      // 120. Yaw the other way gives a negative value, which the next clamp makes 0.
      float r = side < 0.0f ? 2.5f * -side : -side;
      r = std::fmin(r, 120.0f);
      roll = std::fmax(r, 0.0f);
    } else {
      roll = leanAngle;
    }
    constraint->setAngle((left ? roll : -roll) * kRadPerDeg);
    constraint->m_tau = 0.75f;
  };
  const auto firstHeld = [this](bikeActions a, bikeActions b, bikeActions c, int32_t& value) {
    for (bikeActions x : {a, b, c}) {
      if (held(x)) {
        value = pressed[x];
        return true;
      }
    }
    return false;
  };
  // Left and right each act while held; with neither (or in a stunt) the roll is let go.
  int32_t value = 0;
  bool turning = false;
  if (!inStunt &&
      firstHeld(BIKEACTION_LEFT_TURN, BIKEACTION_LEFT_POWERSLIDE_ACCEL, BIKEACTION_LEFT_POWERSLIDE_BRAKE, value)) {
    turn(true, value);
    turning = true;
  }
  // If both sides are held, their torques and pushes add up, but the roll angle is the right
  // side's, as it is set last.
  if (!inStunt &&
      firstHeld(BIKEACTION_RIGHT_TURN, BIKEACTION_RIGHT_POWERSLIDE_ACCEL, BIKEACTION_RIGHT_POWERSLIDE_BRAKE, value)) {
    turn(false, value);
    turning = true;
  }
  if (!turning) {
    // Keeps the start speed current in flight, so on landing groundRidingState judges a slow slide
    // by the recent speed and not by the take-off speed.
    eventStartVelocityMag = linearVelocityMag;
    constraint->setAngle(0.0f);
  }
  inAirWhipPercent = std::fmax(-1.0f, std::fmin(1.0f, bikeRoll / 80.0f));
}
