// The rider and bike models against the bike the physics builds: at rest on
// flat ground the model's wheel bones sit on the physics wheels' axles and
// its tyres on the ground, both as bound and as the bike view poses the fork
// and swing arm from the suspension; in the riding motions' first frame the
// rider's hands hold the grips and his feet stand on the pegs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/anim/anim.h"
#include "engine/anim/anim_pose.h"
#include "game/render/rider_bike_bones.h"
#include "physics/vehicle/bike_suspension.h"
#include "physics/vehicle/default_wheels.h"
#include "rigs/game/bike_rig.h"
#include "tools/qmbuild/common/motions.h"
#include "tools/qmbuild/common/rider_bike_models.h"

namespace {

constexpr float kFit = 5.0f;  // units (cm)

struct V {
  float x, y, z;
};
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float length(V a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
V of(const _vector3d& v) { return {v.x, v.y, v.z}; }
V of(const Phys::Vector3& v) { return {100.0f * v.x, 100.0f * v.y, 100.0f * v.z}; }  // m to units
V of(const qmVector3d& v) { return {v.x, v.y, v.z}; }

// A model-space point placed as the views place the bike: the pre-rotation takes model (x, y, z) to the
// body's (-x, z, y), which the bike's axes then carry into the world from its position.
V placed(const PhysBike& bike, V m) {
  const qmVector3d w = bike.position + bike.rightDir * -m.x + bike.forwardDir * m.z + bike.upDir * m.y;
  return of(w);
}

// The fork's and the swing arm's bones as the bike view drives them from the suspension.
struct Driven {
  V front, rear;
};
Driven drivenWheels(const PhysBike& bike) {
  const std::vector<_bone>& s = qmbuild::bikeSkeleton();
  const float r = 100.0f * bike.suspension().suspensionRestLength[0];
  const float c0 = 100.0f * bike.suspension().suspensionCurrentLength[0];
  const float c1 = 100.0f * bike.suspension().suspensionCurrentLength[1];
  const float f = -20.0f + 1.2f * (r - c0);
  const float d = 25.0f * f / r - 25.0f;
  const V steer = of(s[2].globalPos);
  const V wheelFromFork = of(s[bike_bones::kFrontWheel].parentToBone);
  const V front = {steer.x + wheelFromFork.x, steer.y + d * std::sin(bike_bones::kForkLineAngle) + wheelFromFork.y,
                   steer.z + d * std::cos(bike_bones::kForkLineAngle) + wheelFromFork.z};
  const float sw = -20.0f + 1.75f * (r - c1);
  const float angle = (25.0f * sw / r) / 100.0f;
  const V arm = of(s[bike_bones::kRearWheel].parentToBone), pivot = of(s[bike_bones::kSwingArm].globalPos);
  const V rear = {pivot.x + arm.x, pivot.y + arm.y * std::cos(angle) - arm.z * std::sin(angle),
                  pivot.z + arm.y * std::sin(angle) + arm.z * std::cos(angle)};
  return {front, rear};
}

// The lowest point of a wheel's vertices in model space.
float tyreBottom(uint32_t model, uint32_t bone) {
  float low = 1e9f;
  for (const GeoMaterial& m : qmbuild::riderBikeMesh(model).materials)
    for (const GeoRun& run : m.runs)
      for (const GeoVertex& v : run.vertices)
        if (v.boneA == bone) low = std::min(low, v.pos[1]);
  return low;
}

TEST(RacerModelFit, ABikeAtRestHasItsWheelBonesOnThePhysicsAxlesAndItsTyresOnTheGround) {
  for (int suspension : {1, 2, 3}) {
    SCOPED_TRACE(suspension);
    bike_test::BikeRig rig(bike_test::flatGround());
    bike_test::RacerSetup setup;
    setup.suspension = suspension;
    PhysBike* bike = rig.addBike(setup);
    bike->setStartPos(qmVector3d(1500, 0, 1500), qmVector3d(0, 0, 1));
    for (int i = 0; i < 600; ++i) rig.step();  // five seconds: settled
    ASSERT_LT(std::fabs(bike->getDistToGround()), 1.0f);
    const std::vector<_bone>& s = qmbuild::bikeSkeleton();
    const Driven driven = drivenWheels(*bike);
    const struct {
      uint32_t bone, wheel;
      V drivenAt;
    } wheels[] = {{bike_bones::kFrontWheel, 0, driven.front}, {bike_bones::kRearWheel, 1, driven.rear}};
    for (const auto& w : wheels) {
      SCOPED_TRACE(w.bone);
      const Phys::WheelInfo& info = bike->m_wheels->m_wheelsInfo[w.wheel];
      ASSERT_TRUE(info.m_isInContact);
      const V axle = of(info.m_transform.getTranslation());
      EXPECT_LT(length(placed(*bike, of(s[w.bone].globalPos)) - axle), kFit) << "bound";
      EXPECT_LT(length(placed(*bike, w.drivenAt) - axle), kFit) << "as the bike view poses it";
      for (uint32_t model : {qmbuild::kCommonBikeLow, qmbuild::kCommonBikeMid, qmbuild::kCommonBikeDetailed,
                             qmbuild::kCommonBikeShadow}) {
        const V bottom = placed(*bike, {0, tyreBottom(model, w.bone), s[w.bone].globalPos.z});
        EXPECT_LT(length(bottom - of(info.m_contactPointWS)), kFit) << "model " << model << ": tyre on the ground";
      }
    }
  }
}

struct Pose {
  explicit Pose(uint32_t bones) : words(4 + 4 * bones), palette(bones) {}
  _angle_array* get() { return reinterpret_cast<_angle_array*>(words.data()); }
  std::vector<float> words;
  std::vector<_matrix4> palette;
};

// Motion `index`'s pose at `t` on `skeleton`, its palette built as the views build it.
void sampled(Pose& pose, uint32_t index, const std::vector<_bone>& bones, float t) {
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(qmbuild::commonMotionBytes(index, bytes, nullptr));
  std::vector<uint64_t> words((bytes.size() + 7) / 8);
  std::memcpy(words.data(), bytes.data(), bytes.size());
  auto* anim = reinterpret_cast<_animation*>(words.data());
  ovAnimInitAnimation(anim);
  ovAnimAllocWorkingAnimation(anim);
  _skeleton skeleton{static_cast<uint32_t>(bones.size()), const_cast<_bone*>(bones.data())};
  ovAnimGetAngle(pose.get(), anim, &skeleton, 0, t);
  ovAnimGetMatriciesFast(pose.palette.data(), pose.get(), &skeleton, nullptr);
}

V posed(const Pose& pose, const std::vector<_bone>& bones, uint32_t bone, V bindPoint) {
  const V local = bindPoint - of(bones[bone].globalPos);
  _vector3d in{local.x, local.y, local.z}, out{};
  M4_TransformVerts(&pose.palette[bone], &out, &in, 1);
  return of(out);
}

TEST(RacerModelFit, InTheRidingMotionsFirstFrameHandsHoldTheGripsAndFeetStandOnThePegs) {
  const std::vector<_bone>& rider = qmbuild::riderSkeleton();
  const std::vector<_bone>& bike = qmbuild::bikeSkeleton();
  Pose riding(rider_bones::kCount), bikeRiding(bike_bones::kCount);
  sampled(riding, 0, rider, 0.0f);
  sampled(bikeRiding, 18, bike, 0.0f);
  // The grips: the handlebar's ends, on the handlebar bone; the pegs: their bones.
  std::vector<V> gripEnds;
  for (const GeoMaterial& m : qmbuild::riderBikeMesh(qmbuild::kCommonBikeDetailed).materials)
    for (const GeoRun& run : m.runs)
      for (const GeoVertex& v : run.vertices)
        if (v.boneA == 5) gripEnds.push_back({v.pos[0], v.pos[1], v.pos[2]});
  ASSERT_FALSE(gripEnds.empty());
  const V bar = of(bike[5].globalPos);
  const struct {
    uint32_t riderBone;
    V bikePoint;
    uint32_t bikeBone;
  } holds[] = {
      {rider_bones::kLeftHand, {bar.x + 36.0f, bar.y, bar.z}, 5},
      {rider_bones::kRightHand, {bar.x - 36.0f, bar.y, bar.z}, 5},
      {rider_bones::kLeftFoot, of(bike[bike_bones::kLeftPeg].globalPos), bike_bones::kLeftPeg},
      {rider_bones::kRightFoot, of(bike[bike_bones::kRightPeg].globalPos), bike_bones::kRightPeg},
  };
  for (const auto& h : holds) {
    SCOPED_TRACE(h.riderBone);
    const V hand = posed(riding, rider, h.riderBone, of(rider[h.riderBone].globalPos));
    const V held = posed(bikeRiding, bike, h.bikeBone, h.bikePoint);
    EXPECT_LT(length(hand - held), kFit);
  }
  // The grip points lie on the handlebar's geometry: its ends reach past them.
  float reach = 0;
  for (const V& p : gripEnds) reach = std::max(reach, std::fabs(p.x));
  EXPECT_GT(reach, 36.0f);
}

TEST(RacerModelFit, RiderMotionsHoldTheGripsAndPegsOfTheBikeMotionPlayedWithThem) {
  const std::vector<_bone>& rider = qmbuild::riderSkeleton();
  const std::vector<_bone>& bike = qmbuild::bikeSkeleton();
  enum : uint8_t { kHands = 1, kRightFoot = 2, kFeet = 6 };
  const struct {
    uint32_t rider, bike;
    uint8_t held;
  } pairs[] = {
      {0, 18, kHands | kFeet},  {1, 2, kHands | kRightFoot},   {3, 4, kHands | kFeet},   {5, 6, kHands | kFeet},
      {7, 8, kHands | kFeet},   {9, 18, kHands | kRightFoot},  {10, 18, kHands | kFeet}, {19, 20, kHands | kFeet},
      {21, 22, kHands | kFeet}, {33, 34, kHands | kFeet},      {39, 40, kHands | kFeet}, {43, 44, kHands | kFeet},
      {63, 64, kHands | kFeet}, {65, 66, kHands | kRightFoot}, {69, 70, kHands | kFeet},
  };
  Pose r(rider_bones::kCount), b(bike_bones::kCount);
  const V bar = of(bike[5].globalPos);
  for (const auto& p : pairs) {
    SCOPED_TRACE(p.rider);
    const float seconds = qmbuild::commonMotion(p.rider).length;
    for (float f : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
      const float t = f * (seconds - 1.0f / 60);
      sampled(r, p.rider, rider, t);
      sampled(b, p.bike, bike, std::min(t, qmbuild::commonMotion(p.bike).length - 1.0f / 60));
      const auto held = [&](uint32_t riderBone, uint32_t bikeBone, V bikePoint) {
        return length(posed(r, rider, riderBone, of(rider[riderBone].globalPos)) - posed(b, bike, bikeBone, bikePoint));
      };
      if (p.held & kHands) {
        EXPECT_LT(held(rider_bones::kLeftHand, 5, {bar.x + qmbuild::kBikeGripX, bar.y, bar.z}), kFit) << "t " << t;
        EXPECT_LT(held(rider_bones::kRightHand, 5, {bar.x - qmbuild::kBikeGripX, bar.y, bar.z}), kFit) << "t " << t;
      }
      if (p.held & kRightFoot) {
        EXPECT_LT(held(rider_bones::kRightFoot, bike_bones::kRightPeg, of(bike[bike_bones::kRightPeg].globalPos)),
                  kFit);
      }
      if ((p.held & kFeet) == kFeet) {
        EXPECT_LT(held(rider_bones::kLeftFoot, bike_bones::kLeftPeg, of(bike[bike_bones::kLeftPeg].globalPos)), kFit);
      }
    }
  }
  // The stop puts the left foot down beside the bike, on the ground (model y -40) or just above it.
  sampled(r, 1, rider, qmbuild::commonMotion(1).length - 1.0f / 60);
  const V foot = posed(r, rider, rider_bones::kLeftFoot, of(rider[rider_bones::kLeftFoot].globalPos));
  EXPECT_LT(foot.y, -30.0f);
  EXPECT_GT(foot.y, -40.0f);
  EXPECT_GT(foot.x, 25.0f) << "beside the bike, on its left";
}

}  // namespace
