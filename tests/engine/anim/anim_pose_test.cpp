/*
 * Checks pose allocation, blending, mirroring and the conversion of a pose into bone matrices.
 * Most tests build a Skeleton chain and a GuardedPose, call one engine function and compare the
 * result with literals or with the same maths done step by step. Bit comparisons are used where
 * the arithmetic must match exactly, and tolerances where an angle is only approximate. The
 * palette tests fill the matrices first and then read bone positions back out of them.
 */
#include "engine/anim/anim_pose.h"

#include <gtest/gtest.h>

#include <cstring>

#include "anim_fixture.h"
#include "rigs/heap_guard.h"

namespace anim_pose_test {
namespace {

using namespace animtest;

const _quaternion kIdentity = {1.0f, {0.0f, 0.0f, 0.0f}};

TEST(AnimPose, AllocatesIdentityPosesAndPalettesOnTheEngineHeap) {
  HeapGuard guard;
  Skeleton s(5);
  _angle_array* pose = ovAnimAllocAngleArray(s.get());
  _matrix4* palette = ovAnimAllocBonePalette(s.get());
  ASSERT_NE(pose, nullptr);
  ASSERT_NE(palette, nullptr);
  EXPECT_TRUE(heapContains(x_HeapState(), pose));
  EXPECT_TRUE(heapContains(x_HeapState(), palette));
  EXPECT_EQ(pose->rootPosition.x, 0.0f);
  EXPECT_EQ(pose->rootPosition.y, 0.0f);
  EXPECT_EQ(pose->rootPosition.z, 0.0f);
  // sameBits compares bytes, so a component of -0.0 would fail here although it equals 0.0f.
  for (int b = 0; b < 5; ++b) EXPECT_TRUE(sameBits(pose->angles[b], kIdentity));
  ovAnimFreeAngleArray(pose);
  ovAnimFreeBonePalette(palette);
}

TEST(AnimPose, ImpossibleSizesGiveNull) {
  Console console;
  HeapGuard guard;
  // At 16 bytes a quaternion, 0x40000000 bones need 2^34 bytes, which wraps to 0 in 32 bits. The
  // refusal has to come from the count, since the bone pointer is null.
  _skeleton huge = {0x40000000u, nullptr};
  EXPECT_EQ(ovAnimAllocAngleArray(&huge), nullptr);
  EXPECT_EQ(ovAnimAllocBonePalette(&huge), nullptr);
  EXPECT_EQ(ovAnimAllocAngleArray(nullptr), nullptr);
  EXPECT_EQ(Console::lines(), 3);
}

TEST(AnimPose, BlendPutsRootHalfwayAndBonesOnTheShortArc) {
  Skeleton s(2);
  GuardedPose a(2), b(2);
  a.pose()->rootPosition = {0.0f, 2.0f, -4.0f};
  b.pose()->rootPosition = {10.0f, 4.0f, 4.0f};
  a.pose()->rootOrientation = 1.25f;
  b.pose()->rootOrientation = 3.0f;
  a.pose()->angles[0] = kIdentity;
  b.pose()->angles[0] = angles(1.0f, 0, 0);
  a.pose()->angles[1] = angles(0, 0.5f, 0);
  b.pose()->angles[1] = {-0.9f, {0.1f, 0.3f, 0.2f}};  // a negative S: the short way flips it
  // The copy is taken before the blend because the blend below writes over A.
  GuardedPose expect = a;
  for (int i = 0; i < 2; ++i)
    Q_BlendSpherical(&expect.pose()->angles[i], &a.pose()->angles[i], &b.pose()->angles[i], 0.5f);

  ovAnimBlendMotion(a.pose(), a.pose(), b.pose(), s.get(), 0.5f);  // out is A, as the views call it
  // Halfway between the two roots: (0 + 10) / 2 = 5, (2 + 4) / 2 = 3 and (-4 + 4) / 2 = 0.
  EXPECT_EQ(a.pose()->rootPosition.x, 5.0f);
  EXPECT_EQ(a.pose()->rootPosition.y, 3.0f);
  EXPECT_EQ(a.pose()->rootPosition.z, 0.0f);
  EXPECT_EQ(a.pose()->rootOrientation, 1.25f) << "the heading is out's own";
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(sameBits(a.pose()->angles[i], expect.pose()->angles[i])) << i;
  EXPECT_TRUE(a.guardIntact());
}

TEST(AnimPose, MirrorSwapsPairsAndTwiceGivesThePoseBack) {
  Skeleton s(11);
  // A pair is swapped when both bones name each other.
  s.bones[5].mirrorID = 10;
  s.bones[10].mirrorID = 5;
  s.bones[3].mirrorID = 40;  // no such bone: ignored
  GuardedPose p(11);
  for (int b = 0; b < 11; ++b) p.pose()->angles[b] = kIdentity;
  p.pose()->angles[5] = {0.9f, {0.1f, 0.3f, 0.2f}};
  p.pose()->angles[3] = {0.8f, {0.6f, 0.0f, 0.0f}};
  p.pose()->rootPosition = {1.5f, 2.0f, 3.0f};
  // The copy holds the head, the bones and the guard bytes, so the final memcmp covers the whole
  // block.
  const GuardedPose original = p;

  ovAnimMirrorAnglesFast(p.pose(), s.get());
  // Bone 5's rotation arrives on bone 10 with S and Axis.x negated and y and z kept.
  EXPECT_TRUE(sameBits(p.pose()->angles[10], {-0.9f, {-0.1f, 0.3f, 0.2f}}));
  // Bone 10 held the identity, so bone 5 receives its mirrored form, including the negative zero
  // that a bit comparison can see.
  EXPECT_TRUE(sameBits(p.pose()->angles[5], {-1.0f, {-0.0f, 0.0f, 0.0f}}));
  EXPECT_TRUE(sameBits(p.pose()->angles[3], {-0.8f, {-0.6f, 0.0f, 0.0f}})) << "mirrored in place, not swapped";
  EXPECT_EQ(p.pose()->rootPosition.x, -1.5f);
  EXPECT_EQ(p.pose()->rootPosition.y, 2.0f);
  EXPECT_EQ(p.pose()->rootOrientation, 0.625f);
  EXPECT_TRUE(p.guardIntact());

  // Negating twice restores each sign, also on zeros: 0.0 becomes -0.0 and then 0.0 again.
  ovAnimMirrorAnglesFast(p.pose(), s.get());
  EXPECT_EQ(std::memcmp(p.storage.data(), original.storage.data(), p.storage.size() * sizeof(_quaternion)), 0);
}

// Shared setup for the palette tests. GoogleTest builds a new object for each test, so a test may
// change the pose freely.
class AnimPalette : public ::testing::Test {
 protected:
  Skeleton s{3};  // a chain 0 <- 1 <- 2, each (0, 1, 0) from its parent
  GuardedPose pose{3};
  _matrix4 palette[4];

  void SetUp() override {
    // GuardedPose starts its bones at a non-identity rotation and its root at (7, 8, 9); both must
    // be replaced or the chain's offsets would come out turned and shifted.
    for (int b = 0; b < 3; ++b) pose.pose()->angles[b] = kIdentity;
    pose.pose()->rootPosition = {0.0f, 0.0f, 0.0f};
  }
  // Reads from palette, so ovAnimGetMatriciesFast must have filled it first.
  _vector3d position(int bone) {
    _vector3d v;
    ovAnimGetBonePositionFast(&v, palette, s.get(), bone);
    return v;
  }
};

TEST_F(AnimPalette, IdentityChainAccumulatesOffsets) {
  ovAnimGetMatriciesFast(palette, pose.pose(), s.get(), nullptr);
  _matrix4 identity;
  M4_Identity(&identity);
  EXPECT_EQ(std::memcmp(&palette[0], &identity, sizeof identity), 0);
  for (int b = 0; b < 3; ++b) {
    const _vector3d v = position(b);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, static_cast<float>(b)) << b;
    EXPECT_EQ(v.z, 0.0f);
  }
  EXPECT_EQ(position(0x10001).y, 1.0f) << "only the low 16 bits name the bone";
}

TEST_F(AnimPalette, RootPositionRotationAndRootMatrix) {
  pose.pose()->rootPosition = {3.0f, 4.0f, 5.0f};
  pose.pose()->angles[1] = angles(0, 0, 1.5707964f);  // a quarter turn about z at bone 1
  ovAnimGetMatriciesFast(palette, pose.pose(), s.get(), nullptr);
  const _vector3d root = position(0);
  EXPECT_EQ(root.x, 3.0f);
  EXPECT_EQ(root.y, 4.0f);
  EXPECT_EQ(root.z, 5.0f);
  // Bone 2 hangs (0, 1, 0) off bone 1, turned by bone 1's quarter turn onto -x.
  const _vector3d tip = position(2);
  // Bone 1 sits at (3, 5, 5) and the turned offset adds (-1, 0, 0), giving (2, 5, 5).
  EXPECT_NEAR(tip.x, 3.0f - 1.0f, 1e-6);
  EXPECT_NEAR(tip.y, 4.0f + 1.0f, 1e-6);

  _matrix4 T;
  M4_Identity(&T);
  M4_RotateYOn(&T, 0.5f);
  const _vector3d move = {10.0f, 0.0f, -2.0f};
  M4_SetTranslation(&T, &move);
  _matrix4 withRoot[4], working;
  ovAnimGetMatriciesFast(withRoot, pose.pose(), s.get(), &T);
  Q_SetupMatrix(&pose.pose()->angles[0], &working);
  M4_SetTranslation(&working, &pose.pose()->rootPosition);
  _matrix4 expect;
  M4_Mult(&expect, &T, &working);  // working first, then T
  EXPECT_EQ(std::memcmp(&withRoot[0], &expect, sizeof expect), 0);
  _matrix4 local1;
  Q_SetupMatrix(&pose.pose()->angles[1], &local1);
  M4_SetTranslation(&local1, &s.bones[1].parentToBone);
  // A child is its parent's finished matrix times its own local one, so T reaches bone 1 only
  // through bone 0.
  ovMathMatrixMultiply(&expect, &withRoot[0], &local1);
  EXPECT_EQ(std::memcmp(&withRoot[1], &expect, sizeof expect), 0);
}

TEST_F(AnimPalette, BadParentIsPlacedAsARootAndBadBonesReadZero) {
  Skeleton five(5);
  five.bones[3].parentID = 5;  // not below its own index
  GuardedPose p(5);
  for (int b = 0; b < 5; ++b) p.pose()->angles[b] = kIdentity;
  p.pose()->rootPosition = {0.0f, 0.0f, 0.0f};
  _matrix4 pal[5];
  ovAnimGetMatriciesFast(pal, p.pose(), five.get(), nullptr);
  _vector3d v;
  ovAnimGetBonePositionFast(&v, pal, five.get(), 3);
  EXPECT_EQ(v.y, 1.0f) << "bone 3 stands alone at its own offset";
  ovAnimGetBonePositionFast(&v, pal, five.get(), 4);
  // Bone 4 still follows bone 3, so it lands at 1 + 1 = 2 instead of the 4 an unbroken chain would
  // give.
  EXPECT_EQ(v.y, 2.0f);

  Console console;
  // The nines show that the refused call writes zeros instead of leaving v alone. Index 5 is the
  // first past the five bones.
  v = {9.0f, 9.0f, 9.0f};
  ovAnimGetBonePositionFast(&v, pal, five.get(), 5);
  EXPECT_EQ(v.x, 0.0f);
  EXPECT_EQ(v.y, 0.0f);
  EXPECT_EQ(Console::lines(), 1);
}

}  // namespace

}  // namespace anim_pose_test
