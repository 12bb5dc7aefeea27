/*
 * Checks the vector operators, the qmMath helpers and the quaternion that turns one direction into
 * another. Vectors carry a fourth value, pad, that takes no part in the arithmetic but must
 * survive it, so vec() gives it a nonzero default and the tests look for it in the results.
 */
#include "game/model/game_math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

qmVector3d vec(float x, float y, float z, float pad = 7.0f) {
  qmVector3d v(x, y, z);
  v.pad = pad;
  return v;
}

void expectVec(const _vector3d& v, float x, float y, float z) {
  EXPECT_FLOAT_EQ(v.x, x);
  EXPECT_FLOAT_EQ(v.y, y);
  EXPECT_FLOAT_EQ(v.z, z);
}

TEST(GameMath, OperatorsKeepTheLeftPad) {
  // The pads differ, 9 against 5, so the result shows which operand its pad came from.
  const qmVector3d a = vec(1, 2, 3, 9), b = vec(4, 6, 3, 5);
  const qmVector3d sum = a + b, diff = a - b, scaled = a * 2.0f, divided = a / 4.0f, quarter = a * 0.25f;
  expectVec(sum, 5, 8, 6);
  expectVec(diff, -3, -4, 0);
  expectVec(scaled, 2, 4, 6);
  for (const qmVector3d* v : {&sum, &diff, &scaled, &divided}) EXPECT_EQ(v->pad, 9.0f);
  // Division multiplies by the reciprocal: exactly the product with 0.25.
  EXPECT_EQ(divided.x, quarter.x);
  EXPECT_EQ(divided.y, quarter.y);
  EXPECT_EQ(divided.z, quarter.z);
  // The product of two vectors is their dot product, 4 + 12 + 9 = 25, not a vector.
  EXPECT_FLOAT_EQ(a * b, 4 + 12 + 9);
  qmVector3d c = a;
  EXPECT_EQ(c.pad, 9.0f);
  c *= 3.0f;
  expectVec(c, 3, 6, 9);
  EXPECT_EQ(c.pad, 9.0f);
}

TEST(GameMath, LengthsDistancesNormalisationAndNegation) {
  qmVector3d a = vec(1, 2, 3), b = vec(4, 6, 3);
  float d = 0, d2 = 0, len = 0;
  qmMath::qmMathVectorDistance(&d, &a, &b);
  qmMath::qmMathVectorDistanceSquared(&d2, &a, &b);
  // The points differ by (3, 4, 0), which gives 25 squared and 5 as distance.
  EXPECT_FLOAT_EQ(d, 5.0f);
  EXPECT_FLOAT_EQ(d2, 25.0f);
  qmVector3d c = vec(3, 0, 4, 2);
  qmMath::qmMathVectorLength(&len, &c);
  EXPECT_FLOAT_EQ(len, 5.0f);
  qmMath::qmMathVectorNormalize(&c);
  expectVec(c, 0.6f, 0.0f, 0.8f);
  EXPECT_EQ(c.pad, 2.0f);
  qmVector3d zero = vec(0, 0, 0);
  // A zero vector has no direction. It must stay zero, where dividing by its length would give
  // NaN.
  qmMath::qmMathVectorNormalize(&zero);
  EXPECT_EQ(zero.x, 0.0f);
  EXPECT_EQ(zero.y, 0.0f);
  EXPECT_EQ(zero.z, 0.0f);
  qmVector3d n;
  qmMath::qmMathVectorNegate(&n, &a);
  expectVec(n, -1, -2, -3);
}

TEST(GameMath, RotationBetweenDirections) {
  const float h = std::sqrt(0.5f);
  // A quarter turn from x to y is about z, and the quaternion holds the half angle: cosine and
  // sine of 45 degrees are both the square root of 0.5. Opposite directions have no unique axis,
  // and the result is all zeros.
  struct Case {
    const char* name;
    qmVector3d a, b;
    float s, x, y, z;
  } const cases[] = {
      {"x to y", vec(1, 0, 0), vec(0, 1, 0), h, 0, 0, h},
      {"x to y, unnormalised", vec(5, 0, 0), vec(0, 0.5f, 0), h, 0, 0, h},
      {"equal directions", vec(0, 2, 0), vec(0, 3, 0), 1, 0, 0, 0},
      {"opposite directions: not a rotation", vec(0, 0, 1), vec(0, 0, -1), 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qmQuaternion q;
    const qmVector3d a = c.a, b = c.b;
    qmQuaternion::setupFromVectors(&q, a, b);
    EXPECT_NEAR(q.S, c.s, 1e-6f);
    EXPECT_NEAR(q.Axis.x, c.x, 1e-6f);
    EXPECT_NEAR(q.Axis.y, c.y, 1e-6f);
    EXPECT_NEAR(q.Axis.z, c.z, 1e-6f);
    EXPECT_EQ(a.x, c.a.x) << "the caller's vectors are not changed";
  }
}

TEST(GameMath, NearlyEqualDirectionsStayReal) {
  // Normalised, these two give a dot product a rounding step above 1.
  qmQuaternion q;
  qmQuaternion::setupFromVectors(&q, vec(0.1f, 0.7f, 0.3f), vec(0.1f, 0.7f, 0.30000001f));
  // Without a limit at 1, an inverse cosine of such a dot product would be NaN.
  EXPECT_FALSE(std::isnan(q.S));
  EXPECT_NEAR(q.S, 1.0f, 1e-6f);
}

}  // namespace
