// The common master's motions against what the views do with them: lengths
// of 0.25-3 s; the poses a view indexes by roll, pitch or whip grow with the
// frame; stunts and the crouch peak at their middle and end back at the
// riding pose; the loops close; the spare indices hold the riding pose.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/anim/anim.h"
#include "engine/anim/anim_pose.h"
#include "tools/qmbuild/common/motions.h"
#include "tools/qmbuild/common/rider_bike_models.h"

namespace {

class Motion {
 public:
  explicit Motion(uint32_t index) : bones_(index_bones(index)) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(qmbuild::commonMotionBytes(index, bytes, nullptr));
    words_.resize((bytes.size() + 7) / 8);
    std::memcpy(words_.data(), bytes.data(), bytes.size());
    anim_ = reinterpret_cast<_animation*>(words_.data());
    ovAnimInitAnimation(anim_);
    ovAnimAllocWorkingAnimation(anim_);
    skeleton_ = {static_cast<uint32_t>(bones_.size()), const_cast<_bone*>(bones_.data())};
    pose_.resize(4 + 4 * bones_.size());
  }
  float length() const { return ovAnimGetAnimationLength(anim_); }
  // How far the pose at t lies from the rest pose.
  float away(float t) { return apart(t, -1.0f); }
  // How far apart the poses at t and u are (u < 0: the rest pose): every bone's turn between them
  // (radians) and the root's shift (per 50 units).
  float apart(float t, float u) {
    const std::vector<float> a = copyAt(t);
    std::vector<float> b(a.size(), 0.0f);
    if (u >= 0) {
      b = copyAt(u);
    } else {
      b[0] = bones_[0].globalPos.x, b[1] = bones_[0].globalPos.y, b[2] = bones_[0].globalPos.z;
      for (size_t k = 0; k < bones_.size(); ++k) b[4 + 4 * k] = 1.0f;  // S first
    }
    float sum = 0;
    for (size_t k = 0; k < bones_.size(); ++k) {
      const float* p = &a[4 + 4 * k];
      const float* q = &b[4 + 4 * k];
      // The turn from q to p: the angle of conj(q) p, from its vector part's length and its S.
      const float s = q[0] * p[0] + q[1] * p[1] + q[2] * p[2] + q[3] * p[3];
      const float vx = q[0] * p[1] - p[0] * q[1] - (q[2] * p[3] - q[3] * p[2]);
      const float vy = q[0] * p[2] - p[0] * q[2] - (q[3] * p[1] - q[1] * p[3]);
      const float vz = q[0] * p[3] - p[0] * q[3] - (q[1] * p[2] - q[2] * p[1]);
      sum += 2.0f * std::atan2(std::sqrt(vx * vx + vy * vy + vz * vz), std::fabs(s));
    }
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return sum + std::sqrt(dx * dx + dy * dy + dz * dz) / 50.0f;
  }
  const _angle_array* at(float t) {
    auto* p = reinterpret_cast<_angle_array*>(pose_.data());
    ovAnimGetAngle(p, anim_, &skeleton_, 0, t);
    return p;
  }
  std::vector<float> copyAt(float t) {
    const auto* p = reinterpret_cast<const float*>(at(t));
    return std::vector<float>(p, p + 4 + 4 * bones_.size());
  }
  size_t bones() const { return bones_.size(); }

 private:
  static const std::vector<_bone>& index_bones(uint32_t index) {
    return qmbuild::motionSkeleton(index) == qmbuild::MotionSkeleton::kRider ? qmbuild::riderSkeleton()
                                                                             : qmbuild::bikeSkeleton();
  }
  const std::vector<_bone>& bones_;
  std::vector<uint64_t> words_;
  _animation* anim_ = nullptr;
  _skeleton skeleton_{};
  std::vector<float> pose_;
};

constexpr float kFrame = 1.0f / 60.0f;

TEST(RacerMotionRules, EveryMotionLastsAQuarterSecondToThreeSeconds) {
  for (uint32_t index = 0; index < qmbuild::kCommonMotions; ++index) {
    Motion m(index);
    EXPECT_GE(m.length(), 0.25f) << index;
    EXPECT_LE(m.length(), 3.0f) << index;
  }
}

TEST(RacerMotionRules, PosesIndexedByRollPitchOrWhipGrowWithTheFrame) {
  // 9 turn lean, 65/66 powerslide (roll), 69/70 wheelie (pitch), 7/8 in-air whip.
  for (uint32_t index : {7u, 8u, 9u, 65u, 66u, 69u, 70u}) {
    SCOPED_TRACE(index);
    Motion m(index);
    float last = m.away(0.0f);
    EXPECT_NEAR(last, 0.0f, 1e-3f);
    for (float t = kFrame; t < m.length(); t += kFrame) {
      const float now = m.away(t);
      EXPECT_GE(now, last - 1e-4f) << "at " << t;
      last = now;
    }
    EXPECT_GT(last, 0.2f) << "a pose worth indexing";
  }
}

TEST(RacerMotionRules, StuntsPeakAtTheirMiddleAndEndNearTheRidingPose) {
  // Stunts 23-62 (rider and bike halves), the accelerate pose 10 and the pre-load crouch 63/64: held at
  // their middle by the views.
  std::vector<uint32_t> indices = {10, 63, 64};
  for (uint32_t i = 23; i <= 62; ++i) indices.push_back(i);
  for (uint32_t index : indices) {
    SCOPED_TRACE(index);
    Motion m(index);
    float peak = 0, peakAt = 0;
    for (float t = 0; t < m.length(); t += kFrame) {
      const float a = m.away(t);
      if (a > peak + 1e-4f) {
        peak = a;
        peakAt = t;
      }
    }
    EXPECT_GT(peak, 0.05f);
    EXPECT_GE(peakAt, 0.35f * m.length());
    EXPECT_LE(peakAt, 0.65f * m.length());
    // The last frame the views show (they hold a motion one frame before its length): back near riding.
    EXPECT_LT(m.away(m.length() - kFrame), 0.25f * peak);
  }
}

TEST(RacerMotionRules, LoopsCloseOnTheirFirstFrame) {
  // Riding 0/18, the crash loops 12, 15, 17 (15 loops in the rolling crashes) and 14 (looped in the
  // moving crash states on the front, held in the resting ones): from the last frame a view shows back to the
  // first is no larger a step than the motion makes between its own frames.
  for (uint32_t index : {0u, 18u, 12u, 14u, 15u, 17u}) {
    SCOPED_TRACE(index);
    Motion m(index);
    EXPECT_GT(m.away(0.25f * m.length()), 0.005f) << "moves";
    float step = 0;
    for (float t = 0; t + kFrame < m.length(); t += kFrame) step = std::max(step, m.apart(t, t + kFrame));
    EXPECT_LE(m.apart(m.length() - kFrame, 0.0f), 1.5f * step);
  }
}

TEST(RacerMotionRules, TheSpareIndicesHoldTheRidingPose) {
  const struct { uint32_t spare, riding; } pairs[] = {{11, 0}, {16, 0}, {67, 0}, {68, 18}};
  for (const auto& p : pairs) {
    SCOPED_TRACE(p.spare);
    Motion spare(p.spare), riding(p.riding);
    EXPECT_FLOAT_EQ(spare.length(), riding.length());
    for (float t : {0.0f, 0.2f, 0.45f}) {
      const _angle_array* a = spare.at(t);
      std::vector<float> got(reinterpret_cast<const float*>(a),
                             reinterpret_cast<const float*>(a) + 4 + 4 * spare.bones());
      const _angle_array* b = riding.at(t);
      std::vector<float> want(reinterpret_cast<const float*>(b),
                              reinterpret_cast<const float*>(b) + 4 + 4 * riding.bones());
      EXPECT_EQ(got, want);
    }
  }
}

}  // namespace

// The rider's riding pose as the engine builds it (sampled, then the bone palette): the hands on the
// grips and the feet on the pegs of the bike's bind pose, and every bone as far from its parent as the
// skeleton says (a pose that stretches a limb draws it out of shape).
TEST(RacerMotionRules, TheRidingPoseHoldsTheGripsAndPegsAsTheEngineBuildsIt) {
  Motion m(0);
  const std::vector<_bone>& rider = qmbuild::riderSkeleton();
  const std::vector<_bone>& bike = qmbuild::bikeSkeleton();
  _skeleton skeleton{static_cast<uint32_t>(rider.size()), const_cast<_bone*>(rider.data())};
  std::vector<_matrix4> palette(rider.size());
  ovAnimGetMatriciesFast(palette.data(), m.at(0.0f), &skeleton, nullptr);
  auto at = [&](uint32_t b) {
    _vector3d v;
    ovAnimGetBonePositionFast(&v, palette.data(), &skeleton, static_cast<int>(b));
    return v;
  };
  auto distance = [](const _vector3d& a, const _vector3d& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
  };
  for (uint32_t b = 1; b < rider.size(); ++b) {
    const _vector3d& p = rider[b].parentToBone;
    EXPECT_NEAR(distance(at(b), at(rider[b].parentID)), std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 0.5f)
        << "bone " << b;
  }
  const _vector3d bar = bike[5].globalPos;
  EXPECT_GT(bar.y, 50.0f) << "the handlebar stands above the tank";
  EXPECT_NEAR(rider[qmbuild::kRiderLeftHand].globalPos.y, bar.y, 0.01f) << "the hands bound on the grips";
  const _vector3d leftGrip = {bar.x + qmbuild::kBikeGripX, bar.y, bar.z};
  const _vector3d rightGrip = {bar.x - qmbuild::kBikeGripX, bar.y, bar.z};
  EXPECT_LT(distance(at(qmbuild::kRiderLeftHand), leftGrip), 3.0f);
  EXPECT_LT(distance(at(qmbuild::kRiderRightHand), rightGrip), 3.0f);
  EXPECT_LT(distance(at(qmbuild::kRiderLeftFoot), bike[8].globalPos), 3.0f);
  EXPECT_LT(distance(at(qmbuild::kRiderRightFoot), bike[9].globalPos), 3.0f);
}

// Between two stored frames the reader blends their turns: every turn it gives, at any time, is a turn (a
// quaternion of unit length), also where a flip or a spin passes a half turn. A blend of a turn with its
// opposite-signed twin comes out short (near 0 at a half turn) and draws the model shrunk; a fast turn
// between two frames comes out a little short too (the Lazy Boy's legs swinging up under the bars, 0.08).
TEST(RacerMotionRules, EveryPoseBetweenFramesIsMadeOfWholeTurns) {
  for (uint32_t index = 0; index < qmbuild::kCommonMotions; ++index) {
    SCOPED_TRACE(index);
    Motion m(index);
    float worst = 0;
    for (float t = 0; t < m.length(); t += 0.25f * kFrame) {
      const std::vector<float> pose = m.copyAt(t);
      for (size_t k = 0; k < m.bones(); ++k) {
        const float* q = &pose[4 + 4 * k];
        const float off = std::fabs(std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]) - 1.0f);
        worst = std::max(worst, off);
      }
    }
    EXPECT_LT(worst, 0.1f);
  }
}

// The motion writer's checks: each common motion passes them, and a copy broken in one way is refused
// with a reason (and writes nothing).
TEST(RacerMotionRules, TheWritersChecksPassEveryMotionAndRefuseEachBrokenCopy) {
  for (uint32_t index = 0; index < qmbuild::kCommonMotions; ++index) {
    std::string error;
    EXPECT_TRUE(qmbuild::checkCommonMotion(qmbuild::commonMotion(index), qmbuild::motionSkeleton(index), &error))
        << index << ": " << error;
  }
  using Break = void (*)(AnimMotion&);
  const struct {
    const char* what;
    Break change;
  } cases[] = {
      {"a bone short", [](AnimMotion& m) { m.boneCount -= 1; }},
      {"a length off the half frame", [](AnimMotion& m) { m.length += 0.25f / 60.0f; }},
      {"a length past 3 s", [](AnimMotion& m) { m.length = 180.5f / 60.0f; }},
      {"a length not a number", [](AnimMotion& m) { m.length = std::nanf(""); }},
      {"the last frame's key missing", [](AnimMotion& m) { m.poseKeys.pop_back(); }},
      {"a key off its frame", [](AnimMotion& m) { m.poseKeys[5].time += 0.5f / 60.0f; }},
      {"a key turning a bone too few", [](AnimMotion& m) { m.poseKeys[3].rotations.pop_back(); }},
      {"a root off to infinity", [](AnimMotion& m) { m.poseKeys[7].rootPosition.y = INFINITY; }},
      {"a turn of length 2", [](AnimMotion& m) { m.poseKeys[9].rotations[4].S *= 2.0f; }},
      {"a turn not a number", [](AnimMotion& m) { m.poseKeys[9].rotations[2].Axis.x = std::nanf(""); }},
      {"a turn flipped to its twin", [](AnimMotion& m) {
         _quaternion& q = m.poseKeys[10].rotations[1];
         q = {-q.S, {-q.Axis.x, -q.Axis.y, -q.Axis.z}};
       }},
  };
  // The riding motions of both skeletons.
  for (uint32_t index : {0u, 18u}) {
    const AnimMotion good = qmbuild::commonMotion(index);
    for (const auto& c : cases) {
      AnimMotion bad = good;
      c.change(bad);
      std::string error;
      EXPECT_FALSE(qmbuild::checkCommonMotion(bad, qmbuild::motionSkeleton(index), &error)) << index << " " << c.what;
      EXPECT_FALSE(error.empty()) << c.what;
    }
    // A motion checked on the other skeleton has the wrong bone count.
    const auto other = qmbuild::motionSkeleton(index) == qmbuild::MotionSkeleton::kRider ? qmbuild::MotionSkeleton::kBike
                                                                                        : qmbuild::MotionSkeleton::kRider;
    EXPECT_FALSE(qmbuild::checkCommonMotion(good, other, nullptr)) << index;
  }
  // The writer refuses an index past the table and leaves nothing behind.
  std::vector<uint8_t> out = {1, 2, 3};
  std::string error;
  EXPECT_FALSE(qmbuild::commonMotionBytes(qmbuild::kCommonMotions, out, &error));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(error.empty());
}
