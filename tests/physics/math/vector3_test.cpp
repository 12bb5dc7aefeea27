/*
 * Checks the arithmetic of the three-component vector together with its fourth float w, which is
 * not part of the geometry but is still carried, copied or reset by each operation. One table runs
 * the operations on operands with different w values, so the result's w reveals where it came
 * from. The remaining tests cover normalisation at and near zero length, the scalar products and
 * the zero constant.
 */
#include "physics/math/vector3.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "phys_expect.h"

namespace {

using Phys::Vector3;
using phys_test::expectVec;

Vector3 withW(float x, float y, float z, float w) {
  Vector3 v(x, y, z);
  v.w = w;
  return v;
}

// a carries w 7 and b w 9, so each result's w shows which rule produced it.
struct WCase {
  std::string name;
  // Takes both operands even where a case ignores them, so that one loop can run the whole table.
  std::function<Vector3(const Vector3&, const Vector3&)> op;
  Vector3 expected;  // x, y, z and w
};

TEST(PhysVector3, EveryOperationFollowsItsWRule) {
  const Vector3 a = withW(1, 2, 3, 7);
  const Vector3 b = withW(4, 5, 6, 9);
  const float four[4] = {1, 2, 3, 5};
  // Sum and cross product are listed in both orders because w comes from the left operand: 7 for a
  // + b, 9 for b + a. Dividing into a new vector and getNormalized give w = 1, while their
  // in-place forms /= and normalize keep the vector's own w.
  const WCase cases[] = {
      {"default constructor", [](auto&, auto&) { return Vector3(); }, withW(0, 0, 0, 1)},
      {"components", [](auto&, auto&) { return Vector3(1, 2, 3); }, withW(1, 2, 3, 1)},
      {"from four floats", [&](auto&, auto&) { return Vector3(four, false); }, withW(1, 2, 3, 5)},
      {"copy", [](auto& x, auto&) { return Vector3(x); }, withW(1, 2, 3, 7)},
      {"a + b", [](auto& x, auto& y) { return x + y; }, withW(5, 7, 9, 7)},
      {"b + a", [](auto& x, auto& y) { return y + x; }, withW(5, 7, 9, 9)},
      {"a - b", [](auto& x, auto& y) { return x - y; }, withW(-3, -3, -3, 7)},
      {"-a", [](auto& x, auto&) { return -x; }, withW(-1, -2, -3, 7)},
      {"a * 2", [](auto& x, auto&) { return x * 2.0f; }, withW(2, 4, 6, 7)},
      {"2 * a", [](auto& x, auto&) { return 2.0f * x; }, withW(2, 4, 6, 7)},
      {"a * b", [](auto& x, auto& y) { return x * y; }, withW(4, 10, 18, 7)},
      {"a / 2", [](auto& x, auto&) { return x / 2.0f; }, withW(0.5f, 1, 1.5f, 1)},
      {"a x b", [](auto& x, auto& y) { return x.cross(y); }, withW(-3, 6, -3, 7)},
      {"b x a", [](auto& x, auto& y) { return y.cross(x); }, withW(3, -6, 3, 9)},
      {"getNormalized", [](auto&, auto&) { return withW(3, 0, 4, 7).getNormalized(); }, withW(0.6f, 0, 0.8f, 1)},
      {"+=", [](auto& x, auto& y) { Vector3 v = x; v += y; return v; }, withW(5, 7, 9, 7)},
      {"-=", [](auto& x, auto& y) { Vector3 v = x; v -= y; return v; }, withW(-3, -3, -3, 7)},
      {"*=", [](auto& x, auto&) { Vector3 v = x; v *= 2.0f; return v; }, withW(2, 4, 6, 7)},
      {"/=", [](auto& x, auto&) { Vector3 v = x; v /= 2.0f; return v; }, withW(0.5f, 1, 1.5f, 7)},
      {"normalize", [](auto&, auto&) { Vector3 v = withW(3, 0, 4, 7); v.normalize(); return v; }, withW(0.6f, 0, 0.8f, 7)},
      {"maximizeWith", [](auto& x, auto&) { Vector3 v = x; v.maximizeWith(withW(0, 5, 3, 99)); return v; },
       withW(1, 5, 3, 7)},
      {"minimizeWith", [](auto& x, auto&) { Vector3 v = x; v.minimizeWith(withW(0, 5, -3, -99)); return v; },
       withW(0, 2, -3, 7)},
  };
  for (const WCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Vector3 r = c.op(a, b);
    expectVec(r, c.expected);
    // expectVec looks at x, y and z only, so w needs its own check.
    EXPECT_EQ(r.w, c.expected.w);
  }
}

TEST(PhysVector3, ZeroVectorIsLeftAloneByNormalisation) {
  Vector3 v = withW(0, 0, 0, 3);
  // A zero length is returned without dividing by it, which would turn the components into NaN.
  EXPECT_EQ(v.normalize(), 0.0f);
  expectVec(v, 0, 0, 0);
  EXPECT_EQ(v.w, 3.0f);

  const Vector3 n = withW(0, 0, 0, 3).getNormalized();
  expectVec(n, 0, 0, 0);
  // The copying form resets w to 1 even for a zero vector, where normalize kept the 3.
  EXPECT_EQ(n.w, 1.0f);
}

TEST(PhysVector3, NormalizeReturnsTheOldLengthAndHasNoEpsilon) {
  Vector3 v(0, 3, 4);
  EXPECT_EQ(v.normalize(), 5.0f);
  expectVec(v, 0, 0.6f, 0.8f);

  // Squared length 1e-40 (a denormal) is still divided by its tiny length.
  Vector3 tiny(1e-20f, 0, 0);
  // With denormals flushed to zero, the squared length would be 0 and the vector would stay as it
  // was. A denormal also holds fewer significant bits, hence the loose tolerance on the next line.
  EXPECT_GT(tiny.normalize(), 0.0f);
  EXPECT_NEAR(tiny.x, 1.0f, 1e-3f);
}

TEST(PhysVector3, ProductsAndAssignSubDot) {
  const Vector3 a(1, 2, 3), b(4, 5, 6);
  EXPECT_EQ(a.dot(b), 32.0f);
  EXPECT_EQ(a.lengthSqrd(), 14.0f);
  PHYS_EXPECT_REL(Vector3(2, 3, 6).length(), 7.0f, 1e-6f);
  float out = 0;
  // Computes (b - a) dot (1, 10, 100). Each difference is 3, and the powers of ten keep the axes
  // apart in the sum; swapping the operands would give -333.
  Vector3::assignSubDot(out, b, a, Vector3(1, 10, 100));
  EXPECT_EQ(out, 3.0f + 30.0f + 300.0f);
}

TEST(PhysVector3, ZeroConstantHasWOne) {
  expectVec(Phys::Vector3_Zero, 0, 0, 0);
  EXPECT_EQ(Phys::Vector3_Zero.w, 1.0f);
}

}  // namespace
