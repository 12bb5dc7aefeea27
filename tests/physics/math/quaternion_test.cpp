/*
 * Checks quaternions, stored as a real part and an imaginary vector, against two independent
 * references: the rotation matrix and the written-out Hamilton product. Fixed cases cover each way
 * a matrix is turned into a quaternion, and the random tests use fixed seeds so that a failing
 * sample can be repeated. The spare w of the imaginary part is checked too, since conversion,
 * product and rotation each treat it differently.
 */
#include "physics/math/quaternion.h"

#include <gtest/gtest.h>

#include <random>

#include "phys_expect.h"

namespace {

using Phys::Matrix3;
using Phys::Quaternion;
using Phys::Transform;
using Phys::Vector3;
using phys_test::expectQuat;
using phys_test::expectVec;
using phys_test::fromRows;

// Draws from a cube and rejects lengths below 0.1, where dividing by the length would magnify
// rounding error.
Quaternion randomUnit(std::mt19937& rng) {
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (;;) {
    Quaternion q(u(rng), u(rng), u(rng), u(rng));
    const float len = std::sqrt(q.m_real * q.m_real + q.m_imag.dot(q.m_imag));
    if (len < 0.1f) continue;
    return Quaternion(q.m_real / len, q.m_imag.x / len, q.m_imag.y / len, q.m_imag.z / len);
  }
}

// Reference product written out term by term, real part first, to compare with the operator's
// result.
Quaternion hamilton(const Quaternion& a, const Quaternion& b) {
  const float w1 = a.m_real, x1 = a.m_imag.x, y1 = a.m_imag.y, z1 = a.m_imag.z;
  const float w2 = b.m_real, x2 = b.m_imag.x, y2 = b.m_imag.y, z2 = b.m_imag.z;
  return Quaternion(w1 * w2 - x1 * x2 - y1 * y2 - z1 * z2, w1 * x2 + x1 * w2 + y1 * z2 - z1 * y2,
                    w1 * y2 - x1 * z2 + y1 * w2 + z1 * x2, w1 * z2 + x1 * y2 - y1 * x2 + z1 * w2);
}

TEST(PhysQuaternion, LayoutAndZeroRotation) {
  expectQuat(Phys::Quaternion_Zero, 1, 0, 0, 0);
  EXPECT_EQ(Phys::Quaternion_Zero.m_imag.w, 1.0f);
}

struct FromMatrixCase {
  const char* name;
  float rows[9];
  float w, x, y, z;
};

TEST(PhysQuaternion, SetTakesTheBranchOfTheTraceOrTheLargestDiagonal) {
  const FromMatrixCase cases[] = {
      {"identity (trace branch)", {1, 0, 0, 0, 1, 0, 0, 0, 1}, 1, 0, 0, 0},
      {"half turn about x (i = 0)", {1, 0, 0, 0, -1, 0, 0, 0, -1}, 0, 1, 0, 0},
      {"half turn about y (i = 1)", {-1, 0, 0, 0, 1, 0, 0, 0, -1}, 0, 0, 1, 0},
      {"half turn about z (i = 2)", {-1, 0, 0, 0, -1, 0, 0, 0, 1}, 0, 0, 0, 1},
      {"quarter turn about z (trace branch)", {0, -1, 0, 1, 0, 0, 0, 0, 1}, 0.70710677f, 0, 0, 0.70710677f},
  };
  // A half turn has trace 1 - 1 - 1 = -1, so its real part is 0 and cannot serve as a divisor; the
  // largest diagonal element picks the component to start from. The quarter turn has trace 1,
  // giving a real part of sqrt(1 + 1) / 2 = 0.7071.
  for (const FromMatrixCase& c : cases) {
    SCOPED_TRACE(c.name);
    Quaternion q(0, 0, 0, 0);
    q.m_imag.w = 3.0f;
    q.set(fromRows(c.rows));
    expectQuat(q, c.w, c.x, c.y, c.z);
    EXPECT_EQ(q.m_imag.w, 3.0f);  // untouched
    Quaternion fromTransform;
    // The translation is nonzero to show that it has no influence on the rotation read back.
    fromTransform.set(Transform(fromRows(c.rows), Vector3(5, 6, 7)));
    expectQuat(fromTransform, c.w, c.x, c.y, c.z);
  }
}

TEST(PhysQuaternion, RoundTripsThroughTheRotationMatrix) {
  std::mt19937 rng(20240611u);
  std::uniform_real_distribution<float> u(-10.0f, 10.0f);
  for (int i = 0; i < 1000; ++i) {
    const Quaternion q = randomUnit(rng);
    Transform t;
    t.setRotation(q);
    Quaternion back;
    back.set(t);
    // q and -q describe the same rotation, so the matrix cannot tell which one it came from. A
    // negative dot product means the opposite sign came back, and the expected values are flipped
    // to match.
    const float sign = back.m_real * q.m_real + back.m_imag.dot(q.m_imag) < 0.0f ? -1.0f : 1.0f;
    expectQuat(back, sign * q.m_real, sign * q.m_imag.x, sign * q.m_imag.y, sign * q.m_imag.z, 1e-6f);

    // Relative to the vector's length: components near 0 carry the error of the large ones.
    const Vector3 v(u(rng), u(rng), u(rng));
    const Vector3 byQuaternion = q.getRotatedPos(v), byMatrix = t.getRotatedPos(v);
    const float tol = 1e-6f * v.length();
    EXPECT_NEAR(byQuaternion.x, byMatrix.x, tol);
    EXPECT_NEAR(byQuaternion.y, byMatrix.y, tol);
    EXPECT_NEAR(byQuaternion.z, byMatrix.z, tol);
    // Stops at the first bad sample and names it, instead of repeating similar failures up to 1000
    // times.
    if (HasFailure()) {
      ADD_FAILURE() << "at sample " << i;
      return;
    }
  }
}

TEST(PhysQuaternion, EightProductFormIsTheHamiltonProduct) {
  // Units: i j = k, j i = -k, i i = -1.
  const Quaternion i(0, 1, 0, 0), j(0, 0, 1, 0);
  expectQuat(i * j, 0, 0, 0, 1);
  expectQuat(j * i, 0, 0, 0, -1);
  expectQuat(i * i, -1, 0, 0, 0);

  std::mt19937 rng(7u);
  for (int n = 0; n < 1000; ++n) {
    const Quaternion a = randomUnit(rng), b = randomUnit(rng);
    const Quaternion p = a * b;
    const Quaternion h = hamilton(a, b);
    // Unlike the round trip, no sign is adjusted here: the product must match in sign as well.
    expectQuat(p, h.m_real, h.m_imag.x, h.m_imag.y, h.m_imag.z, 1e-6f);
    EXPECT_EQ(p.m_imag.w, 1.0f);
    if (HasFailure()) {
      ADD_FAILURE() << "at sample " << n;
      return;
    }
  }
}

TEST(PhysQuaternion, ProductRotatesByTheRightFactorFirst) {
  const float s = 0.70710677f;
  const Quaternion aboutZ(s, 0, 0, s), aboutX(s, s, 0, 0);
  const Vector3 v(0, 1, 0);
  // aboutX takes (0, 1, 0) to (0, 0, 1), which aboutZ leaves alone. The other order would give
  // (-1, 0, 0).
  expectVec((aboutZ * aboutX).getRotatedPos(v), aboutZ.getRotatedPos(aboutX.getRotatedPos(v)));
  Vector3 withW(1, 0, 0);
  withW.w = 8.0f;
  EXPECT_EQ(aboutZ.getRotatedPos(withW).w, 8.0f);
}

}  // namespace
