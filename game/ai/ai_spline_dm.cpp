#include "game/ai/ai_spline_dm.h"

#include <algorithm>
#include <cmath>

#include "game/ai/ai_precalc.h"
#include "game/world/spline_manager.h"
#include "game/world/terrain_type.h"

namespace {

constexpr int kNitroGround = 121;          // nitroOK
constexpr int kSlideWait = 61;             // decisions between power slides
constexpr float kSlideCosine = 0.707107f;  // the aim turns more than 45 degrees
// The least level that power-slides: every level. A slide's exit boost carries a rider up the face of a
// marked jump (whose checkpoint turns the aim sharply), and the air it gives is what lets the easiest
// riders land stunts there; without it their flights are too short for any.
constexpr int kSlideLeastLevel = 1;
constexpr float kStraightCosine = 0.95f;
constexpr float kAloftNear = 500.0f;  // above this height the rider aims along the near direction
// The dead zone of the pitch test onto a steep landing (the nose's height against the slope's, of a unit
// direction): about 5 degrees there, so that the bike lands square rather than anywhere within 12.
constexpr float kSquareTolerance = 0.08f;
constexpr float kBrakeFloor = 1000.0f;  // speed units under which a bend never asks for the brake

float length(const qmVector3d& v) { return std::sqrt(v * v); }

qmVector3d unit(const qmVector3d& v) {
  const float l = length(v);
  return l > 0.0f ? v * (1.0f / l) : v;
}

int32_t wantedSpeed(float a) { return static_cast<int32_t>(a + 0.5f); }

}  // namespace

float CAISplineDM::createOrders(CAIControlPacket& packet, CAIPreCalc& pre) {
  const float gameScale = CSplineManager::getSplineManager()->gameScale;
  const CAIPreCalc::splineReturnInfo& line = pre.splineData;
  const qmVector3d& P = pre.bikeInfo.bikePos;
  const qmVector3d& V = pre.bikeInfo.bikeVel;
  const qmVector3d& F = pre.bikeInfo.bikeFor;
  const qmVector3d toFar = line.forwardFarPos - P;
  const float D = length(toFar);
  ++offPowerSlide;

  if (pre.inAir()) {
    const qmVector3d& m = pre.aboveGround > kAloftNear ? line.NearVel : line.AtVel;
    packet.moveVec = unit(m);
    packet.speed = wantedSpeed(length(m));
    // Onto a steep landing the bike comes down square to the ground where it touches down: the line's
    // direction above it is not the slope it lands on.
    const CAIPreCalc::Landing& land = pre.landing();
    if (land.foreseen && land.steep) {
      packet.moveVec = land.dir;
      packet.tolerance = kSquareTolerance;
    }
    return 0.05f;
  }

  const float n = length(line.NearVel);
  float a = length(line.AtVel);
  float priority = 0.0f;
  if (n == 0.0f) {
    packet.moveVec = line.NearVel;
  } else {
    const qmVector3d u = unit(line.NearVel + toFar * (1.0f / (0.025f * gameScale)));
    // How far the far point lies to the side of the heading, measured flat.
    const qmVector3d aside = toFar - F * (toFar * F);
    const float l = std::sqrt(aside.x * aside.x + aside.z * aside.z);
    if (length(V) > 0.0f) {
      const float c = std::fabs(u * F);
      if (c < kSlideCosine && pre.difficulty >= kSlideLeastLevel && offPowerSlide >= kSlideWait) {
        if (pre.preFlags & CAIPreCalc::kSlideBreakAway)
          offPowerSlide = 0;
        else
          packet.aiFlags |= kAiPowerSlide;
      } else {
        if (pre.terrTypeStorage == kNitroGround && c > kStraightCosine && l < 2.5f * gameScale)
          packet.aiFlags |= kAiNitro;
      }
    }
    const float far = 5.0f * gameScale, off = 2.5f * gameScale;
    if (l > far - 1.0f) {
      packet.aiFlags |= kAiSlideBrake;
      packet.tolerance = 0.0001f;
      a *= 0.75f;
      priority = 2.0f + (l - far - 1.0f) / off;
    } else if (l > off) {
      packet.tolerance = 0.201f - 0.1f * l / off;
      a *= 0.875f;
      priority = l / off;
    } else {
      // A far point almost on top of the bike gives no direction to compare: bid nothing.
      priority = D < 0.01f ? 0.0f : 1.0f - (line.NearVel * toFar) / (n * D);
    }
    packet.moveVec = u;
  }
  packet.speed = wantedSpeed(std::max(a, 10.0f));
  // Too fast for a bend ahead: brake (whatever module wins) until the bike is under what the bends allow,
  // never below kBrakeFloor: a slower bike takes any bend, and one stopped by a long braking at a large
  // stride would leave the line.
  const float v = length(V);
  if (v > pre.bendSpeed && v > kBrakeFloor) packet.aiFlags |= kAiBrake;
  return priority;
}
