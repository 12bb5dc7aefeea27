/*
 * Checks the rigid transform, held as four columns of four floats: three for the rotation and one
 * for the translation. Most tests build a pose from an axis, an angle and an offset, then compare
 * composed transforms with the same steps applied one by one. The fourth float of each column
 * takes no part in the geometry, so its rules are tested separately.
 */
#include "physics/math/transform.h"

#include <gtest/gtest.h>

#include <cmath>

#include "phys_expect.h"
#include "physics/math/quaternion.h"

namespace {

using Phys::Matrix3;
using Phys::Quaternion;
using Phys::Transform;
using Phys::Vector3;
using phys_test::expectMat;
using phys_test::expectVec;

// The axis may have any nonzero length. Half the angle goes into the sine and cosine, as a unit
// quaternion requires.
Quaternion axisAngle(const Vector3& axis, float angle) {
  const Vector3 n = axis.getNormalized();
  const float s = std::sin(angle / 2.0f);
  return Quaternion(std::cos(angle / 2.0f), n.x * s, n.y * s, n.z * s);
}

Transform pose(const Quaternion& q, const Vector3& t) {
  Transform out;
  out.setRotation(q);
  out.setTranslation(t);
  return out;
}

// Skips the fourth float of each column, which is 1 throughout in an inverse and so would not
// match a homogeneous bottom row.
void expectIdentity(const Transform& t, float eps) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(t.m_element[4 * c + r], (r == c) ? 1.0f : 0.0f, eps) << r << "," << c;
}

TEST(PhysTransform, IdentityConstantAndZeroRotation) {
  // All four spares are 1, so this is not the usual bottom row of 0, 0, 0, 1.
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      EXPECT_EQ(Phys::Transform_Identity.m_element[4 * c + r], (r == c || r == 3) ? 1.0f : 0.0f);
  Transform t;
  t.setTranslation(Vector3(1, 2, 3));
  t.setRotation(Phys::Quaternion_Zero);
  expectMat(Matrix3(t), {1, 0, 0, 0, 1, 0, 0, 0, 1});
  expectVec(t.getTranslation(), 1, 2, 3);  // untouched by setRotation
}

TEST(PhysTransform, ComposedWithItsInverseIsTheIdentity) {
  const Transform t = pose(axisAngle(Vector3(1, -2, 0.5f), 1.1f), Vector3(3, -4, 5));
  expectIdentity(t * t.getInverse(), 1e-6f);
  expectIdentity(t.getInverse() * t, 1e-6f);
}

TEST(PhysTransform, SpareFloats) {
  Transform t = pose(axisAngle(Vector3(0, 0, 1), 0.3f), Vector3(1, 2, 3));
  t.m_element[15] = 5.0f;
  const Transform inv = t.getInverse();
  // The inverse writes fresh ones; the 5 set above does not carry over.
  for (int c = 0; c < 4; ++c) EXPECT_EQ(inv.m_element[4 * c + 3], 1.0f);

  Transform b;
  for (int c = 0; c < 4; ++c) b.m_element[4 * c + 3] = 10.0f + static_cast<float>(c);
  const Transform ab = t * b;
  // A product takes its spares from the right operand, here 10 to 13.
  for (int c = 0; c < 4; ++c) EXPECT_EQ(ab.m_element[4 * c + 3], 10.0f + static_cast<float>(c));
}

TEST(PhysTransform, CompositionAppliesTheRightOperandFirst) {
  const Transform a = pose(axisAngle(Vector3(0, 0, 1), 1.5707964f), Vector3(1, 0, 0));
  const Transform b = pose(Quaternion(), Vector3(0, 2, 0));
  const Vector3 p(1, 0, 0);
  expectVec((a * b).getTransformedPos(p), a.getTransformedPos(b.getTransformedPos(p)));
  // b moves p to (1, 2, 0), a turns that to (-2, 1, 0) and then adds 1 to x.
  expectVec((a * b).getTransformedPos(p), -1, 1, 0);
}

TEST(PhysTransform, PositionsDifferFromRotationsByTheTranslation) {
  const Transform t = pose(axisAngle(Vector3(1, 1, 0), 0.7f), Vector3(0.5f, -1.5f, 2));
  Vector3 p(3, -2, 1);
  p.w = 4.0f;
  const Vector3 rotated = t.getRotatedPos(p);
  const Vector3 moved = t.getTransformedPos(p);
  // Compared exactly: the translation has to be added to the very floats that the rotation alone
  // yields.
  EXPECT_EQ(moved.x, rotated.x + 0.5f);
  EXPECT_EQ(moved.y, rotated.y + -1.5f);
  EXPECT_EQ(moved.z, rotated.z + 2.0f);
  EXPECT_EQ(moved.w, 4.0f);
  EXPECT_EQ(rotated.w, 4.0f);
  expectVec(t.getRotatedDir(p), rotated);
  Vector3 inPlace = p;
  t.rotatePos(inPlace);
  expectVec(inPlace, rotated);
  expectVec(t.getCol(3), 0.5f, -1.5f, 2);
}

TEST(PhysTransform, TransformedMatrixCarriesATensorIntoTheFrame) {
  const Transform t = pose(axisAngle(Vector3(0, 0, 1), 1.5707964f), Vector3(9, 9, 9));
  Matrix3 inertia = phys_test::diag(1, 2, 4);
  inertia.m_elt[3] = 6.0f;
  const Matrix3 world = t.getTransformedMatrix(inertia);
  // The tensor is multiplied by the rotation on one side and its transpose on the other, so a
  // quarter turn about z swaps the x and y moments, 1 and 2. The translation of 9 has no effect.
  expectMat(world, {2, 0, 0, 0, 1, 0, 0, 0, 4});
  EXPECT_EQ(world.m_elt[3], 6.0f);
}

}  // namespace
