// The rider's animation state machine: CRiderView::UpdateFrame and the
// checks it runs on the bike's state each picture (see rider_states.h for the
// states and motions, rider_view.h for the view).
#include "game/render/rider_states.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/anim/anim_pose.h"
#include "game/bike/phys_bike.h"
#include "game/bike/rider_model.h"
#include "game/model/race_hooks.h"
#include "game/records/race_state.h"
#include "game/records/race_stats.h"
#include "game/records/stunt_table.h"
#include "game/render/bike_view.h"
#include "game/render/rider_view.h"

float riderFrameStep(float raceTime, float lastUpdateTime) {
  return raceTime - lastUpdateTime > 0.03f ? 2.0f * kRiderFrame : kRiderFrame;
}

float riderFollowingFrame(float length, float amount, float full, float divisor) {
  const float f = (length / full) * std::min(std::fabs(amount), full) / divisor;
  return std::min(f, length - kRiderFrame);
}

int stuntRowOfMotion(int32_t motion) {
  const int32_t row = motion - kStuntFirstAnimation;
  return row >= 0 && row < kStuntRows ? static_cast<int>(row) : -1;
}

int32_t stuntListMotion(const std::vector<uint16_t>& list, int32_t stunt) {
  if (stunt < 0 || static_cast<size_t>(stunt) >= list.size()) return -1;
  return static_cast<int16_t>(list[static_cast<size_t>(stunt)]);
}

bool recordJumpStunt(CStats& stats, int32_t stunt, int32_t points, const char* name, size_t nameCapacity) {
  const int32_t n = stats.numStuntsThisJump;
  if (n < 0 || n >= kStuntsPerJump) return false;
  stats.stuntsPerformedThisJump[n] = stunt;
  stats.stuntLanded[n] = 0;
  stats.stuntPointValue[n] = points;
  char* entry = stats.stuntName[n];
  const size_t kept = std::min(name != nullptr ? strnlen(name, nameCapacity) : 0, sizeof stats.stuntName[n] - 1);
  if (kept > 0) std::memcpy(entry, name, kept);
  entry[kept] = '\0';
  stats.numStuntsThisJump = n + 1;
  return true;
}

bool recordJumpStunt(CStats& stats, int32_t stunt, int row) {
  if (row < 0 || row >= kStuntRows) return false;
  return recordJumpStunt(stats, stunt, ::stuntPointValue[row], stuntNames[row], sizeof stuntNames[row]);
}

namespace {

bool hasFlag(const PhysBike& bike, BikeFlags f) { return (bike.flags & bikeFlagBit(f)) != 0; }
bool isStuntState(int32_t s) { return s == RIDER_STUNT || s == RIDER_STUNT_WITH_BIKE; }
bool racePaused() { return raceHooks.pauseSwitch == 1; }
bool inTheAir(PhysBike& bike) { return bike.getDistToGround() > kRiderInAirHeight; }

}  // namespace

void CRiderView::loadPair(int m, int b, unsigned int r, int bikeMirror) {
  LoadMotion(m, r, false, true);
  if (bikeView != nullptr) bikeView->doStunt(b, bikeMirror, 0);
}

void CRiderView::enterState(int32_t state, uint32_t mirror, bool keepDirection) {
  if (doTransition == 0) {
    if (!keepDirection) direction = 1;
    riderState = state;
    doMirror = mirror;
  } else {
    gotoState = state;
    blendMirror = static_cast<int32_t>(mirror);
  }
}

// What one picture of UpdateFrame found, for the steps after the one that found it.
struct CRiderView::RiderFrame {
  float step = 0.0f;  // frames the motion moves this picture
  bool freshPress = false;
  bool inAir = false;
  bool stuntAsked = false, whipping = false, wheelie = false, stopped = false, slideEnding = false, turning = false;
  float pitch = 0.0f;
};

void CRiderView::UpdateFrame(C3DView*, unsigned int) {
  if (racePaused()) return;
  CRiderModel* rider = riderModel();
  PhysBike* bike = bikeOf(rider);
  if (rider == nullptr || bike == nullptr) return;
  if (bikeView == nullptr || !valid()) {
    // Without its model or motions the rider is not drawn, but the seated crash body still rides on its bike.
    if (rider->riderState == 0) rider->position = bike->position;
    return;
  }

  RiderFrame f;
  f.step = riderFrameStep(globalTime, lastUpdateTime);
  lastUpdateTime = globalTime;

  if (bike->startRace != 0) selectHeadTarget(bike);
  f.freshPress = countAcceleratePress(*bike);
  if (currentFrame < 0.0f) currentFrame = 0.0f;
  restartRidingAfterRecovery(*bike);
  if (anim != nullptr) ovAnimGetAngle(angleArray, anim, &skel, 0, currentFrame);

  if (doTransition != 0) {
    checkTransition(bike);
    return;
  }

  f.inAir = inTheAir(*bike);
  chooseMotion(rider, bike, f);
  settleDirection(rider, bike, f);
  if (doTransition == 0) followBike(*bike, f);

  IKMotion(rider, bike);
  bike->stuntCrashFlag = checkStuntLanding(bike) ? 1 : 0;
  chainAndHoldStunts(*bike, f);
  endPlayedMotion(bike, f);
}

// A fresh throttle press starts the accelerate pose, once per 120 pictures.
bool CRiderView::countAcceleratePress(const PhysBike& bike) {
  const uint32_t throttle = hasFlag(bike, BIKE_THROTTLE_UP) ? 1u : 0u;
  const bool freshPress = throttle != 0 && oldAccel == 0 && accelCount == 0;
  oldAccel = throttle;
  if (freshPress) accelCount = 1;
  if (accelCount != 0) accelCount = accelCount < 120 ? accelCount + 1 : 0;
  return freshPress;
}

// A bike that recovers (this update or the last) starts riding from frame 0.
void CRiderView::restartRidingAfterRecovery(const PhysBike& bike) {
  if (((bike.flags | bike.lastFlags) & bikeFlagBit(BIKE_RECOVER)) == 0) return;
  currentFrame = 0.0f;
  bikeView->setCurrentFrame(0.0f);
  loadPair(MOTION_R_RIDING, MOTION_B_RIDING, 0, 0);
  riderState = RIDER_RIDING;
  direction = 1;
}

// The motion for what the bike does: the crash, a stunt or whip in the air, or a ground pose.
void CRiderView::chooseMotion(CRiderModel* rider, PhysBike* bike, RiderFrame& f) {
  if (rider->riderState != 0) {
    isCrashing = 1;
    bikeView->isCrashing = 1;
    getCrashMotion(rider);
  } else if (bike->postCrashHitGround != 0) {
    if (f.inAir) {
      chooseAirMotion(bike, f);
    } else {
      chooseGroundMotion(bike, f);
    }
  }
}

// In the air: an asked stunt (while stunts may start), a stunt playing on, the whip, or nothing.
void CRiderView::chooseAirMotion(PhysBike* bike, RiderFrame& f) {
  int32_t stunt = 0;
  int mirror = 0;
  if (bike->checkMessage(BIKEACTION_STUNT) != 0) {
    f.stuntAsked = true;
    // The stunt's number, negative for the mirrored side (the most negative value has no mirror and names no
    // stunt).
    const int32_t asked = bike->pressed[BIKEACTION_STUNT];
    stunt = asked == INT32_MIN ? -1 : (asked < 0 ? -asked : asked);
    mirror = asked < 0 ? 1 : 0;
  }
  if (f.stuntAsked && holdStunt != 0) {
    doStunt(bike, stunt, mirror);
  } else if (isStuntState(riderState)) {
    holdStunt = 0;
    direction = 1;  // the stunt plays on to its end
  } else if (bike->inAirWhipPercent != 0.0f) {
    doInAirWhip(bike);
    f.whipping = true;
  } else {
    bike->inStunt = 0;
  }
}

// On the ground: the first of wheelie, pre-load, power slide, stop and accelerate that holds, else the pose
// playing on (a stunt landing, a wheelie, the whip, a slide ending).
void CRiderView::chooseGroundMotion(PhysBike* bike, RiderFrame& f) {
  if (checkWheelies(bike)) {
    f.wheelie = true;
    f.pitch = bike->bikePitch;
  } else if (checkPreloads(bike) || checkPowerslides(bike, bike->bikeRoll)) {
  } else if (checkStops(bike)) {
    f.stopped = true;
  } else if (f.freshPress || riderState == RIDER_ACCELERATE || gotoState == RIDER_ACCELERATE) {
    doAccelerate(bike);
  } else if (isStuntState(riderState)) {
    landStunt(bike);
  } else if (riderState == RIDER_WHEELIE) {
    holdStunt = 0;
    direction = 1;
  } else if (riderState == RIDER_WHIP) {
    direction = 2;
  } else if (riderState == RIDER_SLIDE_LEFT || riderState == RIDER_SLIDE_RIGHT) {
    if (std::fabs(bike->bikeRoll) < 10.0f) {
      f.slideEnding = true;
      direction = 0;  // the slide pose plays back
    }
  }
}

// A stunt still playing on the ground: past its middle, one that can land is marked landed and riding resumes.
void CRiderView::landStunt(PhysBike* bike) {
  const int row = stuntRowOfMotion(static_cast<int32_t>(currentMotion));
  if (currentMotion != MOTION_R_PRELOAD && row >= 0 && stuntCanLand[row] != 0 && currentFrame > motionFrames / 2.0f) {
    CStats& stats = bike->bikeStats;
    if (stuntRecorded != 0 && stats.numStuntsThisJump >= 1 && stats.numStuntsThisJump <= kStuntsPerJump) {
      stats.stuntLanded[stats.numStuntsThisJump - 1] = 1;
    }
    getRiderMotion(bike);
  }
  holdStunt = 0;
  direction = 1;
}

// Which way the motion plays, the turns on the ground, the crash flags and the mirror.
void CRiderView::settleDirection(CRiderModel* rider, PhysBike* bike, RiderFrame& f) {
  // Motions loaded with the reverse flag play back towards frame 0 once their situation ends.
  if (!isStuntState(riderState) && !isStuntState(gotoState) && !f.stopped && reverse != 0 &&
      riderState != RIDER_CRASH) {
    direction = 0;
  }
  if (!hasFlag(*bike, BIKE_INAIR)) {
    if (currentMotion == MOTION_R_WHIP) getRiderMotion(bike);
    if (!f.stopped && checkTurns(bike) != 0) f.turning = true;
    bike->inStunt = 0;
    holdStunt = 1;
  }
  if (doTransition != 0) riderState = RIDER_BLENDING;
  if (rider->riderState != 0 && rider->crashMoving == 0) direction = 2;
  if (bike->postCrashHitGround != 0 && rider->riderState == 0) {
    isCrashing = 0;
    bikeView->isCrashing = 0;
  }
  if (doMirror != 0) ovAnimMirrorAnglesFast(angleArray, &skel);
}

// The frame moves by the step; the lean, slide, wheelie and whip poses follow the bike's roll, pitch and whip
// amount.
void CRiderView::followBike(const PhysBike& bike, const RiderFrame& f) {
  // A career rider's Stunt skill plays a stunt's motion faster (1.0 for everyone else); the bike's motion follows.
  const float forward = isStuntState(riderState) ? f.step * bike.attributes.stuntPlaySpeed : f.step;
  if (direction == 1) currentFrame += forward;
  if (direction == 0) currentFrame -= f.step;
  float t = 0.0f;
  bool follows = true;
  if (f.turning) {
    t = riderFollowingFrame(motionFrames, bike.bikeRoll, 40.0f, 1.0f);
  } else if (currentMotion == MOTION_R_SLIDE && !f.slideEnding) {
    t = riderFollowingFrame(motionFrames, bike.bikeRoll, 50.0f, 1.36f);
  } else if (f.wheelie) {
    t = riderFollowingFrame(motionFrames, f.pitch, 55.0f, 2.0f);
  } else if (f.whipping) {
    t = (motionFrames / 2.0f) * std::fabs(bike.inAirWhipPercent);
  } else {
    follows = false;
  }
  if (follows) currentFrame = std::min(currentFrame, t);
}

// Stunts chain: five frames before the end of a motion in the air a new stunt may start. The stunt playing counts
// its held frames into the jump's entry.
void CRiderView::chainAndHoldStunts(PhysBike& bike, const RiderFrame& f) {
  if (f.inAir && !f.stuntAsked && currentFrame >= motionFrames - kRiderFiveFrames) {
    holdStunt = 1;
    bike.inStunt = 0;
  }
  CStats& stats = bike.bikeStats;
  if (bike.inStunt != 0 && stuntRecorded != 0 && stats.numStuntsThisJump >= 1 &&
      stats.numStuntsThisJump <= kStuntsPerJump) {
    stats.stuntsHeldThisJump[stats.numStuntsThisJump - 1] = static_cast<float>(stuntFrames);
  }
}

// A motion at either end: a lean played back ends, frame 0 holds, and at the last frame a one-shot motion ends in
// riding, the crash loops, and a wheel-turned stop goes back to the plain stop pose.
void CRiderView::endPlayedMotion(PhysBike* bike, const RiderFrame& f) {
  if (currentFrame <= kRiderFrame && (riderState == RIDER_LEAN_LEFT || riderState == RIDER_LEAN_RIGHT)) {
    getRiderMotion(bike);  // a lean that played back ends
  }
  if (currentFrame <= 0.0f) {
    currentFrame = 0.0f;
    startDone = 0;
  }
  if (doTransition == 0) bikeView->setCurrentFrame(currentFrame);

  if (currentFrame + kRiderFrame > motionFrames) {
    currentFrame = motionFrames - kRiderFrame;
    if (reverse == 0) {
      if (!f.stuntAsked && riderState != RIDER_WHIP) getRiderMotion(bike);  // one-shot motions end in riding
    } else if (riderState == RIDER_CRASH && holdCrash == 0) {
      currentFrame = 0.0f;  // the crash motion loops
    } else if (riderState == RIDER_STAND_WHEEL_LEFT || riderState == RIDER_STAND_WHEEL_RIGHT) {
      // From a wheel-turned pose back to the plain stop pose, held at its end.
      currentFrame = 0.0f;
      bikeView->setCurrentFrame(0.0f);
      loadPair(MOTION_R_STOP, MOTION_B_STOP, 1, 0);
      currentFrame = motionFrames - kRiderFrame;
      bikeView->setCurrentFrame(-1.0f);
      direction = 2;
      riderState = RIDER_STOPPED;
    }
  }
}

void CRiderView::getRiderMotion(PhysBike* bike) {
  if (inTheAir(*bike)) {
    loadPair(MOTION_R_RIDING, MOTION_B_RIDING, 0, 0);
    enterState(RIDER_RIDING, 0);
    return;
  }
  if (bike->isCPU != 0) {
    if (currentMotion != MOTION_R_RIDING) loadPair(MOTION_R_RIDING, MOTION_B_RIDING, 0, 0);
    enterState(RIDER_RIDING, 0);
    return;
  }
  // A human rider's body shifted on the bike: back, or to one side.
  const qmVector3d d = bike->getRiderDisplacement();
  uint32_t mirror = 0;
  if (d.z > 0.25f) {
    loadPair(MOTION_R_SHIFT_BACK, MOTION_B_SHIFT_BACK, 0, 0);
  } else if (d.x < -0.075f) {
    loadPair(MOTION_R_SHIFT_SIDE, MOTION_B_SHIFT_SIDE, 0, 1);
    mirror = 1;
  } else if (d.x > 0.075f) {
    loadPair(MOTION_R_SHIFT_SIDE, MOTION_B_SHIFT_SIDE, 0, 0);
  }
  enterState(RIDER_RIDING, mirror);
}

void CRiderView::doAccelerate(PhysBike* bike) {
  if (hasFlag(*bike, BIKE_ON_GROUND) && std::fabs(bike->bikeRoll) < 15.0f && !isStuntState(riderState) &&
      riderState != RIDER_ACCELERATE && gotoState != RIDER_ACCELERATE) {
    loadPair(MOTION_R_ACCELERATE, MOTION_B_RIDING, 0, 0);
    enterState(RIDER_ACCELERATE, 0);
    holdFrames = 0;
  } else if (riderState == RIDER_ACCELERATE) {
    // Throttle held: the body stays thrown forward for up to 120 pictures.
    if (hasFlag(*bike, BIKE_THROTTLE_UP) && currentFrame > motionFrames / 2.0f && holdFrames < 120) {
      direction = 2;
      ++holdFrames;
    } else {
      direction = 1;
    }
  } else {
    direction = 1;
    holdFrames = 0;
  }
}

bool CRiderView::checkWheelies(PhysBike* bike) {
  if (!hasFlag(*bike, BIKE_WHEELIE)) return false;
  if (riderState != RIDER_WHEELIE) {
    loadPair(MOTION_R_WHEELIE, MOTION_B_WHEELIE, 0, 0);
    enterState(RIDER_WHEELIE, 0);
  } else if (currentFrame > motionFrames / 2.0f && currentMotion == MOTION_R_WHEELIE) {
    direction = 2;
  }
  return true;
}

bool CRiderView::checkPreloads(PhysBike* bike) {
  if (riderState == RIDER_LEAN_LEFT || riderState == RIDER_LEAN_RIGHT || riderState == RIDER_SLIDE_LEFT ||
      riderState == RIDER_SLIDE_RIGHT || !hasFlag(*bike, BIKE_PRELOAD)) {
    return false;
  }
  if (isStuntState(riderState)) {
    if (currentMotion == MOTION_R_PRELOAD && currentFrame > motionFrames / 2.0f) {
      direction = 2;  // the crouch holds at its middle
      return true;
    }
    return false;
  }
  if (currentMotion == MOTION_R_PRELOAD) return false;
  loadPair(MOTION_R_PRELOAD, MOTION_B_PRELOAD, 0, 0);
  enterState(RIDER_STUNT_WITH_BIKE, 0);
  return true;
}

bool CRiderView::checkPowerslides(PhysBike* bike, float roll) {
  const bool right = hasFlag(*bike, BIKE_POWERSLIDE_RIGHT);
  const bool left = hasFlag(*bike, BIKE_POWERSLIDE_LEFT);
  if ((!right && !left) || !(100.0f * bike->linearVelocityMag > 0.0f) || isStuntState(riderState)) return false;
  const bool isNew = (right && riderState != RIDER_SLIDE_RIGHT) || (left && riderState != RIDER_SLIDE_LEFT);
  if (!isNew) return currentFrame < 0.5f;
  holdStunt = 1;
  const uint32_t mirror = right ? 1u : 0u;
  loadPair(MOTION_R_SLIDE, MOTION_B_SLIDE, 0, static_cast<int>(mirror));
  enterState(right ? RIDER_SLIDE_RIGHT : RIDER_SLIDE_LEFT, mirror);
  if (doTransition == 0) {
    direction = 2;
    currentFrame = 0.0f;
  } else {
    blendCurrentFrame = riderFollowingFrame(blendMotionFrames, roll, 50.0f, 1.36f);
  }
  return false;
}

bool CRiderView::checkStops(PhysBike* bike) {
  const float s = bike->linearVelocityMag * 100.0f * 3.6f * 0.6f * 0.01f;
  if (s > 0.0f) {
    if (startDone == 0) return false;
    // Moving off: the stop pose plays back (the wheel-turned poses forwards to their end).
    direction = riderState == RIDER_STAND_WHEEL_LEFT || riderState == RIDER_STAND_WHEEL_RIGHT ? 1 : 0;
    return true;
  }
  if (s != 0.0f) return false;
  if (riderState != RIDER_STOPPED && riderState != RIDER_STAND_WHEEL_LEFT && riderState != RIDER_STAND_WHEEL_RIGHT) {
    if (currentMotion != MOTION_R_STOP) {
      loadPair(MOTION_R_STOP, MOTION_B_STOP, 1, 0);
      enterState(RIDER_STOPPED, 0);
      startDone = 1;
    }
    return true;
  }
  // Standing: the front wheel turned one way turns the rider's pose with it.
  auto standTurned = [&](int32_t motion, int32_t bikeMotion, int32_t state) {
    if (currentMotion == static_cast<uint32_t>(motion)) {
      if (currentFrame > motionFrames / 2.0f) direction = 2;
      return;
    }
    currentFrame = 0.0f;
    bikeView->setCurrentFrame(0.0f);
    loadPair(motion, bikeMotion, 1, 0);
    direction = 1;
    riderState = state;
    startDone = 1;
  };
  if (bike->frontWheelTurnRight != 0 && riderState != RIDER_STAND_WHEEL_LEFT) {
    standTurned(MOTION_R_STAND_RIGHT, MOTION_B_STAND_RIGHT, RIDER_STAND_WHEEL_RIGHT);
  } else if (bike->frontWheelTurnLeft != 0 && riderState != RIDER_STAND_WHEEL_RIGHT) {
    standTurned(MOTION_R_STAND_LEFT, MOTION_B_STAND_LEFT, RIDER_STAND_WHEEL_LEFT);
  } else {
    direction = 1;
  }
  return true;
}

int CRiderView::checkTurns(PhysBike* bike) {
  if (riderState == RIDER_CRASH) return 0;
  auto lean = [&](int32_t state, uint32_t mirror, int result) {
    if (riderState != state) loadPair(MOTION_R_LEAN, MOTION_B_RIDING, 0, static_cast<int>(mirror));
    if (doTransition == 0) {
      doMirror = mirror;
      direction = 1;
      riderState = state;
      return result;
    }
    blendCurrentFrame = riderFollowingFrame(blendMotionFrames, bike->bikeRoll, 40.0f, 1.0f);
    blendMirror = static_cast<int32_t>(mirror);
    gotoState = state;
    return 0;
  };
  if (hasFlag(*bike, BIKE_LEFT_TURN) && bike->bikeRoll > 0.0f) return lean(RIDER_LEAN_LEFT, 0, 1);
  if (hasFlag(*bike, BIKE_RIGHT_TURN) && bike->bikeRoll < 0.0f) return lean(RIDER_LEAN_RIGHT, 1, 2);
  return currentMotion == MOTION_R_LEAN ? 1 : 0;
}

void CRiderView::doInAirWhip(PhysBike* bike) {
  const uint32_t mirror = bike->inAirWhipPercent <= 0.0f ? 1u : 0u;
  if (currentMotion != MOTION_R_WHIP) {
    loadPair(MOTION_R_WHIP, MOTION_B_WHIP, 0, static_cast<int>(mirror));
    direction = 2;
    enterState(RIDER_WHIP, mirror, true);
    return;
  }
  doMirror = mirror;
  bikeView->doMirror = mirror;
}

void CRiderView::doStunt(PhysBike* bike, int stunt, int mirror) {
  const int32_t m = stuntListMotion(bike->riderAttributes.riderStuntList, stunt);
  const int32_t b = stuntListMotion(bike->riderAttributes.bikeStuntList, stunt);
  // A list entry that names no stunt row has no name, points or hold rule: it counts as none.
  const int row = stuntRowOfMotion(m);
  if (row >= 0 && !isStuntState(riderState)) {
    bike->inStunt = 1;
    stuntRecorded = recordJumpStunt(bike->bikeStats, stunt, row) ? 1 : 0;
    stuntFrames = 0;
    LoadMotion(m, 0, false, true);
    int32_t state = RIDER_STUNT;
    if (b != -1) {
      bikeView->doStunt(b, mirror, static_cast<int>(doTransition));
      state = RIDER_STUNT_WITH_BIKE;
    } else {
      bikeView->doStunt(MOTION_B_RIDING, 0, static_cast<int>(doTransition));
    }
    if (doTransition == 0) {
      direction = 1;
      currentFrame = 0.0f;
      riderState = state;
      doMirror = static_cast<uint32_t>(mirror);
    } else {
      blendMirror = mirror;
      gotoState = state;
    }
    return;
  }
  // Holding the stunt button keeps a holdable stunt's pose at its middle.
  const int current = stuntRowOfMotion(static_cast<int32_t>(currentMotion));
  if (current >= 0 && stuntCanHold[current] != 0 && m != -1 && currentFrame > motionFrames / 2.0f) {
    direction = 2;
    ++stuntFrames;
  }
}

bool CRiderView::checkStuntLanding(PhysBike*) {
  if (currentMotion == MOTION_R_PRELOAD) return false;
  if (isStuntState(riderState)) {
    if (currentFrame >= motionFrames - kRiderFiveFrames) return false;
    const int row = stuntRowOfMotion(static_cast<int32_t>(currentMotion));
    if (row < 0) return false;
    if (stuntCanLand[row] == 0) return true;
    return !(currentFrame > motionFrames / 2.0f);
  }
  return isStuntState(gotoState) && blendMotion != MOTION_R_PRELOAD;
}
