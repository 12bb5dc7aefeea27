// Comparisons for the physics tests: floats to a relative tolerance (1e-6
// unless a test says otherwise; values near 0 are compared absolutely), and
// vectors, quaternions and matrices component by component.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "physics/math/matrix3.h"
#include "physics/math/quaternion.h"
#include "physics/math/vector3.h"

namespace phys_test {

// A matrix from its nine elements given row by row.
inline Phys::Matrix3 fromRows(const float (&e)[9]) {
  Phys::Matrix3 m;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m(r, c) = e[3 * r + c];
  return m;
}

inline float tolerance(float expected, float rel) { return rel * std::fmax(1.0f, std::fabs(expected)); }

#define PHYS_EXPECT_REL(actual, expected, rel) \
  EXPECT_NEAR((actual), (expected), ::phys_test::tolerance((expected), (rel)))

inline void expectVec(const Phys::Vector3& v, float x, float y, float z, float rel = 1e-6f) {
  PHYS_EXPECT_REL(v.x, x, rel);
  PHYS_EXPECT_REL(v.y, y, rel);
  PHYS_EXPECT_REL(v.z, z, rel);
}

inline void expectVec(const Phys::Vector3& v, const Phys::Vector3& e, float rel = 1e-6f) {
  expectVec(v, e.x, e.y, e.z, rel);
}

inline void expectQuat(const Phys::Quaternion& q, float w, float x, float y, float z, float rel = 1e-6f) {
  PHYS_EXPECT_REL(q.m_real, w, rel);
  expectVec(q.m_imag, x, y, z, rel);
}

// Row-major list of the nine elements.
inline void expectMat(const Phys::Matrix3& m, const float (&e)[9], float rel = 1e-6f) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) PHYS_EXPECT_REL(m(r, c), e[3 * r + c], rel) << "element (" << r << ", " << c << ")";
}

inline Phys::Matrix3 diag(float a, float b, float c) {
  Phys::Matrix3 m;
  m(0, 0) = a;
  m(1, 1) = b;
  m(2, 2) = c;
  return m;
}

inline bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace phys_test
