// The rider's crash pose: the free body's attitude, travel and spin sorted into
// one of 70 RiderCrashState values, published with a little hysteresis so
// that the rider view's animation does not flicker.
#include <cmath>

#include "game/bike/rider_model.h"
#include "physics/dynamics/rigid_body.h"

namespace {

constexpr float kTravel = 2.31481481f;  // 5 / 2.16

enum PoseGroup : uint32_t {
  GROUP_STANDING = 0,
  GROUP_UPSIDEDOWN,
  GROUP_ONBACK_HEADDOWN,
  GROUP_ONBACK_HEADUP,
  GROUP_ONFRONT_HEADUP,
  GROUP_ONFRONT_HEADDOWN,
  GROUP_ONSIDE_HEADDOWN,
  GROUP_ONSIDE_HEADUP
};

// 0 forward, 1 backward, 2 sideways, 3 none: the order within a group of four.
enum Travel : uint32_t { TRAVEL_FORWARD = 0, TRAVEL_BACKWARD, TRAVEL_SIDEWAYS, TRAVEL_NONE };

qmVector3d flatUnit(qmVector3d v) {
  v.y = 0.0f;
  qmMath::qmMathVectorNormalize(&v);
  return v;
}

// The body's frame (world, unit), for the steps below.
struct BodyAxes {
  qmVector3d up, forward, right;
};

// 2. Attitude against world up.
PoseGroup attitudeAgainstWorldUp(const BodyAxes& axes) {
  const qmVector3d worldUp(0.0f, -1.0f, 0.0f);
  const float u = axes.up * worldUp, f = axes.forward * worldUp, r = axes.right * worldUp;
  const bool side = std::fabs(r) > 0.5f, back = f > 0.0f;
  if (u > 0.5f) return GROUP_STANDING;
  if (u < -0.5f) return GROUP_UPSIDEDOWN;
  if (u > 0.0f && u < 0.5f) return side ? GROUP_ONSIDE_HEADUP : back ? GROUP_ONBACK_HEADUP : GROUP_ONFRONT_HEADUP;
  return side ? GROUP_ONSIDE_HEADDOWN : back ? GROUP_ONBACK_HEADDOWN : GROUP_ONFRONT_HEADDOWN;
}

// 3. Travel along the body's axis of motion for that pose.
Travel travelAlongPoseAxis(PoseGroup group, const BodyAxes& axes, const qmVector3d& v) {
  qmVector3d axisA = axes.forward;
  if (group == GROUP_ONBACK_HEADDOWN || group == GROUP_ONFRONT_HEADDOWN || group == GROUP_ONSIDE_HEADDOWN ||
      group == GROUP_ONSIDE_HEADUP) {
    axisA = axes.up;
  } else if (group == GROUP_ONBACK_HEADUP || group == GROUP_ONFRONT_HEADUP) {
    axisA = axes.up * -1.0f;
  }
  const float a = v * flatUnit(axisA), b = v * flatUnit(axes.right);
  if (a > kTravel) return TRAVEL_FORWARD;
  if (a < -kTravel) return TRAVEL_BACKWARD;
  if (std::fabs(b) > kTravel) return TRAVEL_SIDEWAYS;
  return TRAVEL_NONE;
}

// 4. Rolling: harder to enter than to keep. The spin about each axis; -1 none, 0 log, 1 somersault, 2 cartwheel.
int rollingKind(float aU, float aF, float aR, bool wasRolling) {
  const float t = wasRolling ? 5.0f / 2.16f : 15.0f / 2.16f;
  if (std::fabs(aU) > std::fabs(aF) && std::fabs(aU) > std::fabs(aR) && std::fabs(aU) > t) return 0;
  if (std::fabs(aR) > std::fabs(aU) && std::fabs(aR) > t) return 1;
  if (std::fabs(aF) > t) return 2;
  return -1;
}

// 5. The state.
uint32_t crashStateOf(int rolling, PoseGroup group, Travel travel, bool onGround, bool moving) {
  if (rolling >= 0) return static_cast<uint32_t>(rolling) + (onGround ? 0u : 3u);
  // Each group: four ground states, then four air states.
  static const uint32_t kGroupBase[8] = {ONGROUND_STANDING_FORWARD,        ONGROUND_UPSIDEDOWN_FORWARD,
                                         ONGROUND_ONBACK_HEADDOWN_FORWARD, ONGROUND_ONBACK_HEADUP_FORWARD,
                                         ONGROUND_ONFRONT_HEADUP_FORWARD,  ONGROUND_ONFRONT_HEADDOWN_FORWARD,
                                         ONGROUND_ONSIDE_HEADDOWN_FORWARD, ONGROUND_ONSIDE_HEADUP_FORWARD};
  const bool onBack = group == GROUP_ONBACK_HEADDOWN || group == GROUP_ONBACK_HEADUP;
  const bool onFront = group == GROUP_ONFRONT_HEADUP || group == GROUP_ONFRONT_HEADDOWN;
  const bool onSide = group == GROUP_ONSIDE_HEADDOWN || group == GROUP_ONSIDE_HEADUP;
  const bool inAir = travel != TRAVEL_NONE ? !onGround : (!onGround && moving);
  uint32_t base = kGroupBase[group];
  // Standing and upside down: four air states after the four ground ones;
  // the paired groups (on back, front, side) list both ground halves first.
  if (inAir) base += (onBack || onFront || onSide) ? 8u : 4u;
  return base + static_cast<uint32_t>(travel);
}

}  // namespace

void CRiderModel::setRiderCrashState() {
  // 1. Spin, speed.
  const Phys::Vector3 w = rider->m_angularVelocity;
  const Phys::Vector3 lv = rider->m_linearVelocity;
  const qmVector3d av(w.x, w.y, w.z), v(lv.x, lv.y, lv.z);
  const float s = std::sqrt(v * v);
  drawOffset = qmVector3d(0.0f, 15.0f, 0.0f);
  crashMoving = s >= 0.462962955f ? 1 : 0;

  const BodyAxes axes{upDir, forwardDir, rightDir};
  const PoseGroup group = attitudeAgainstWorldUp(axes);
  const Travel travel = travelAlongPoseAxis(group, axes, v);
  const int rolling = rollingKind(av * upDir, av * forwardDir, av * rightDir, lastRiderCrashRolling != 0);
  const uint32_t state = crashStateOf(rolling, group, travel, crashOnGround != 0, crashMoving != 0);
  publishWithHysteresis(state, rolling >= 0);
}

// 6. Publishing with hysteresis.
void CRiderModel::publishWithHysteresis(uint32_t state, bool nowRolling) {
  const bool flagsChanged =
      (crashOnGround != 0) != (lastRiderCrashOnGround != 0) || nowRolling != (lastRiderCrashRolling != 0);
  if (crashCount == 0 || flagsChanged || (state != riderCrashState && riderCrashStateCounter >= 7)) {
    riderCrashState = static_cast<RiderCrashState>(state);
    riderCrashStateCounter = 0;
    lastRiderCrashOnGround = crashOnGround;
    lastRiderCrashRolling = nowRolling ? 1 : 0;
  }
  ++riderCrashStateCounter;
  ++crashCount;
}
