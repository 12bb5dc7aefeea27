// The limb IK on a synthetic 27-bone rider skeleton: hands 8 and 13, feet 20
// and 25, each under an elbow or knee, a shoulder or hip and a parent above.
// The results are read back as the animation code would: the palette rebuilt
// from the rewritten angles.
#include "game/bike/rider_ik.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/anim/anim_pose.h"
#include "engine/base/quaternion.h"

namespace {

struct Rig {
  Rig() : bones(27), pose(static_cast<size_t>(16 + 16 * 27)) {
    // parent of each bone; the four limbs end in 8, 13, 20, 25.
    const uint32_t parent[27] = {0, 0,  1, 2,  3,  3,  5,  6, 7,  4,  3,  10, 11, 12,
                                 8, 13, 0, 16, 17, 18, 19, 0, 21, 22, 23, 24, 25};
    for (uint32_t b = 0; b < 27; ++b) {
      bones[b].boneID = b;
      bones[b].parentID = parent[b];
      const float k = static_cast<float>(b);
      bones[b].parentToBone = {3.0f + 0.5f * k, -4.0f - 0.25f * k, 2.0f + 0.1f * k};
    }
    // Upper and lower limbs of 30 and 25 units, bent.
    for (uint32_t limb : {8u, 13u, 20u, 25u}) {
      bones[limb - 1].parentToBone = {30.0f, 0.0f, 0.0f};
      bones[limb].parentToBone = {0.0f, -25.0f, 0.0f};
    }
    skeleton.boneCount = 27;
    skeleton.boneArray = bones.data();
    angles()->rootPosition = {100.0f, -200.0f, 50.0f};
    for (uint32_t b = 0; b < 27; ++b) {
      _vector3d axis = {0.3f + 0.1f * static_cast<float>(b % 3), 1.0f, 0.2f * static_cast<float>(b % 5)};
      Q_SetupFromAxisAngle(&angles()->angles[b], &axis, 0.1f + 0.05f * static_cast<float>(b % 7));
      Q_Normalize(&angles()->angles[b]);
    }
    rebuild();
    view.skeleton = &skeleton;
    view.bonePalette = palette;
    view.angleArray = angles();
  }
  _angle_array* angles() { return reinterpret_cast<_angle_array*>(pose.data()); }
  void rebuild() { ovAnimGetMatriciesFast(palette, angles(), &skeleton, nullptr); }
  qmVector3d at(uint32_t b) const {
    _vector3d p;
    M4_GetTranslation(&palette[b], &p);
    return qmVector3d(p.x, p.y, p.z);
  }
  // Solves limb toward t and rebuilds the palette from the written angles.
  void solve(uint32_t limb, const qmVector3d& t) {
    _ikProcess p;
    IK_SetupLeftHand(&p, IK_TYPE_LIMB_TO_TARGETPOS);
    p.limb = limb;
    p.target = t;
    IK_ServiceProcess(&view, &p);
    rebuild();
  }

  std::vector<_bone> bones;
  _skeleton skeleton{};
  std::vector<float> pose;  // an _angle_array of 27 bones
  _matrix4 palette[27];
  IKRiderPose view;
};

float dist(const qmVector3d& a, const qmVector3d& b) {
  const qmVector3d d = a - b;
  return std::sqrt(d * d);
}

// Distance of p from the line through a along unit u.
float offLine(const qmVector3d& p, const qmVector3d& a, const qmVector3d& u) {
  const qmVector3d d = p - a;
  const qmVector3d along = u * (d * u);
  return dist(d, along);
}

TEST(RiderIK, BeyondReachTheLimbLiesAlongTheLineToTheTarget) {
  for (uint32_t limb : {8u, 13u, 20u, 25u}) {
    Rig r;
    const uint32_t p1 = r.bones[limb].parentID, p2 = r.bones[p1].parentID;
    const qmVector3d A = r.at(p2);
    const qmVector3d T = A + qmVector3d(40.0f, 60.0f, -30.0f);  // 78 away, reach 55
    r.solve(limb, T);
    qmVector3d u = T - A;
    qmMath::qmMathVectorNormalize(&u);
    EXPECT_NEAR(dist(r.at(p2), A), 0.0f, 1e-3f);
    EXPECT_NEAR(offLine(r.at(p1), A, u), 0.0f, 1e-3f) << limb;
    EXPECT_NEAR(offLine(r.at(limb), A, u), 0.0f, 1e-3f) << limb;
    EXPECT_NEAR((r.at(p1) - A) * u, 30.0f, 1e-3f) << limb;
    EXPECT_NEAR((r.at(limb) - A) * u, 55.0f, 1e-3f) << limb;
  }
}

TEST(RiderIK, ReachableTargetsAreMetAndKeepTheBoneLengths) {
  Rig base;
  const uint32_t limb = 13, p1 = 12, p2 = 11;
  const qmVector3d A = base.at(p2);
  // Well inside the reach the ten iterations meet the target; near full
  // stretch, where they only close in on it, the elbow is then placed so that
  // the hand meets it too.
  const struct {
    qmVector3d T;
    bool meets;
  } rows[] = {{A + qmVector3d(20, 20, 10), true},
              {A + qmVector3d(-10, 30, 25), true},
              {A + qmVector3d(0, 0, 54.9f), true},
              {A + qmVector3d(35, 0, 0), true},
              {A + qmVector3d(0, 54.0f, 0.5f), true},
              {A + qmVector3d(6, 0, 0), true}};
  for (const auto& row : rows) {
    const qmVector3d& T = row.T;
    Rig r;
    const _matrix4 handBefore = r.palette[limb];
    const float missBefore = dist(r.at(limb), T);
    r.solve(limb, T);
    EXPECT_NEAR(dist(r.at(p2), r.at(p1)), 30.0f, 1e-3f);
    EXPECT_NEAR(dist(r.at(p1), r.at(limb)), 25.0f, 1e-3f);
    if (row.meets) {
      EXPECT_LE(dist(r.at(limb), T), 0.8f + 1e-3f) << T.x - A.x << " " << T.y - A.y << " " << T.z - A.z;
    } else {
      EXPECT_LT(dist(r.at(limb), T), missBefore);
    }
    // The hand keeps its world orientation.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(r.palette[limb].M[i][j], handBefore.M[i][j], 1e-3f) << i << j;
  }
}

TEST(RiderIK, AtReachAndCloseTargetsStillIterate) {
  {
    // Exactly at reach, straight out: the iterative path meets it.
    Rig r;
    const uint32_t limb = 8, p2 = 6;
    const qmVector3d A = r.at(p2);
    const qmVector3d T = A + qmVector3d(0.0f, 55.0f, 0.0f);
    r.solve(limb, T);
    EXPECT_LE(dist(r.at(limb), T), 0.8f + 1e-3f);
  }
  {
    // Within 0.8 of the hand, off the limb's line: one iteration moves the hand onto it.
    Rig r;
    const uint32_t limb = 8;
    const qmVector3d C = r.at(limb);
    const qmVector3d T = C + qmVector3d(0.0f, 0.0f, 0.5f);
    r.solve(limb, T);
    EXPECT_GT(dist(r.at(limb), C), 0.1f);
    EXPECT_LT(dist(r.at(limb), T), 0.5f);
  }
}

TEST(RiderIK, TargetAtTheHandChangesNothing) {
  Rig r;
  const std::vector<float> before = r.pose;
  _matrix4 palette[27];
  for (int b = 0; b < 27; ++b) palette[b] = r.palette[b];
  r.solve(20, r.at(20));
  // Every bone stays where it was, the foot turned as it was.
  for (int b = 0; b < 27; ++b)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(r.palette[b].M[3][j], palette[b].M[3][j], 1e-3f) << b;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(r.palette[20].M[i][j], palette[20].M[i][j], 1e-3f) << i << j;
}

TEST(RiderIK, OppositeTargetTurnsHalfRoundWithoutNaN) {
  Rig r;
  const uint32_t limb = 25, p1 = 24, p2 = 23;
  const qmVector3d B = r.at(p1), C = r.at(limb), A = r.at(p2);
  // Straight back through the knee, within reach of the hip.
  const qmVector3d T = B - (C - B) * 0.4f;
  ASSERT_LT(dist(A, T), 55.0f);
  r.solve(limb, T);
  for (float v : r.pose) EXPECT_FALSE(std::isnan(v));
  for (int b = 0; b < 27; ++b)
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) EXPECT_FALSE(std::isnan(r.palette[b].M[i][j]));
  EXPECT_NEAR(dist(r.at(p2), r.at(p1)), 30.0f, 1e-3f);
  EXPECT_NEAR(dist(r.at(p1), r.at(limb)), 25.0f, 1e-3f);
}

TEST(RiderIK, BadInputDoesNothing) {
  Rig r;
  const std::vector<float> before = r.pose;
  _ikProcess p;
  IK_SetupRightFoot(&p, IK_TYPE_LIMB_TO_TARGETPOS);
  p.target = qmVector3d(0, 0, 0);
  p.limb = 27;  // past the skeleton
  IK_ServiceProcess(&r.view, &p);
  EXPECT_EQ(r.pose, before);
  p.limb = 2;  // no two-bone chain under a parent
  IK_ServiceProcess(&r.view, &p);
  EXPECT_EQ(r.pose, before);
  IKRiderPose empty;
  p.limb = 25;
  IK_ServiceProcess(&empty, &p);
  IK_ServiceProcess(nullptr, &p);
  EXPECT_EQ(r.pose, before);
}

TEST(RiderIK, SetupsNameTheLimbsAndTheTargetReader) {
  _ikProcess p[4];
  IK::DogNPony = qmVector3d(1, 2, 3);
  EXPECT_EQ(IK_SetupLeftHand(&p[0], 0), 1);
  EXPECT_EQ(IK_SetupRightHand(&p[1], 0), 1);
  EXPECT_EQ(IK_SetupLeftFoot(&p[2], 1), 1);
  EXPECT_EQ(IK_SetupRightFoot(&p[3], 0), 1);
  EXPECT_EQ(p[0].limb, 8u);
  EXPECT_EQ(p[1].limb, 13u);
  EXPECT_EQ(p[2].limb, 20u);
  EXPECT_EQ(p[3].limb, 25u);
  EXPECT_EQ(IK::DogNPony.y, 100.0f);
  EXPECT_EQ(p[1].percent, 1.0f);
  EXPECT_EQ(p[2].getTargetFunc, nullptr);  // type 1 has no target reader
  IK_SetFlag(&p[0], 4);
  IK_SetFlag(&p[0], 1);
  EXPECT_EQ(p[0].flags, 5u);
  Rig r;
  qmVector3d out(0, 0, 0);
  p[0].getTargetFunc(&r.view, &p[0], &out);
  EXPECT_EQ(dist(out, r.at(8)), 0.0f);
}

}  // namespace
