// Inverse and eigenvectors of Phys::Matrix3 (see matrix3.h).
#include "physics/math/matrix3.h"

#include <cmath>

namespace Phys {

// Inverts a 3x3 matrix through its cofactors and finds the eigenvectors of a symmetric one by
// iteration. The inverse leaves its source untouched, while makeEigenvectors overwrites the
// matrix: it copies the input into local diagonal and off-diagonal arrays, then uses the matrix to
// collect rotations. Callers of the inverse must check for non-finite results, and callers of
// makeEigenvectors its return value.
Matrix3 Matrix3::getInverse() const {
  const Matrix3& m = *this;
  // Cofactors C(i, j) of element (i, j).
  const float c00 = m(1, 1) * m(2, 2) - m(2, 1) * m(1, 2);
  const float c01 = -(m(1, 0) * m(2, 2) - m(2, 0) * m(1, 2));
  const float c02 = m(1, 0) * m(2, 1) - m(2, 0) * m(1, 1);
  const float c10 = -(m(0, 1) * m(2, 2) - m(2, 1) * m(0, 2));
  const float c11 = m(0, 0) * m(2, 2) - m(2, 0) * m(0, 2);
  const float c12 = -(m(0, 0) * m(2, 1) - m(2, 0) * m(0, 1));
  const float c20 = m(0, 1) * m(1, 2) - m(1, 1) * m(0, 2);
  const float c21 = -(m(0, 0) * m(1, 2) - m(1, 0) * m(0, 2));
  const float c22 = m(0, 0) * m(1, 1) - m(1, 0) * m(0, 1);
  const float det = m(0, 0) * (m(1, 1) * m(2, 2) - m(2, 1) * m(1, 2)) -
                    m(0, 1) * (m(1, 0) * m(2, 2) - m(2, 0) * m(1, 2)) +
                    m(0, 2) * (m(1, 0) * m(2, 1) - m(2, 0) * m(1, 1));
  const float inv = 1.0f / det;  // no singularity test: a singular matrix gives inf/NaN

  Matrix3 out;  // spare floats 1.0
  // Cofactors go in transposed, as the adjugate requires: c10 lands at (0, 1) and c01 at (1, 0).
  out(0, 0) = c00 * inv;
  out(0, 1) = c10 * inv;
  out(0, 2) = c20 * inv;
  out(1, 0) = c01 * inv;
  out(1, 1) = c11 * inv;
  out(1, 2) = c21 * inv;
  out(2, 0) = c02 * inv;
  out(2, 1) = c12 * inv;
  out(2, 2) = c22 * inv;
  return out;
}

namespace {

// The convergence test of the QL iteration: |e| + (|d0| + |d1|) against
// (|d0| + |d1|), both sums formed in double and rounded to single.
bool offDiagonalNegligible(float e, float d0, float d1) {
  const double diag = static_cast<double>(std::fabs(d0)) + static_cast<double>(std::fabs(d1));
  const float withE = static_cast<float>(static_cast<double>(std::fabs(e)) + diag);
  // With d0 = d1 = 1, an e of 1e-8 vanishes when the sum is rounded to single, so it counts as
  // zero.
  return withE == static_cast<float>(diag);
}

float hypotOneDouble(float g) {
  const double gd = g;
  return static_cast<float>(std::sqrt(gd * gd + 1.0));
}

}  // namespace

bool Matrix3::makeEigenvectors() {
  Matrix3& a = *this;
  float d[3];
  float e[3];

  // 1. Tridiagonal form by one plane rotation Q (symmetric, Q Q = I); the
  //    matrix becomes Q and collects the QL rotations below.
  const float m00 = a(0, 0), m01 = a(0, 1), m02 = a(0, 2);
  const float m11 = a(1, 1), m12 = a(1, 2), m22 = a(2, 2);
  float q[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
  // The matrix is already tridiagonal here, and the other branch could divide by a zero len.
  if (m02 == 0.0f) {
    d[0] = m00;
    d[1] = m11;
    d[2] = m22;
    e[0] = m01;
    e[1] = m12;
    e[2] = 0.0f;
  } else {
    // For m01 = 3 and m02 = 4, len is 5, s1 is 0.6 and c1 is 0.8; the new off-diagonal e[0] is 5
    // and the corner element becomes zero.
    const float len = static_cast<float>(
        std::sqrt(static_cast<double>(m01) * m01 + static_cast<double>(m02) * m02));
    const float s1 = m01 / len;
    const float c1 = m02 / len;
    const float qq = 2.0f * s1 * m12 + c1 * (m22 - m11);
    d[0] = m00;
    d[1] = m11 + c1 * qq;
    d[2] = m22 - c1 * qq;
    e[0] = len;
    e[1] = m12 - s1 * qq;
    e[2] = 0.0f;
    q[1][1] = s1;
    q[1][2] = c1;
    q[2][1] = c1;
    q[2][2] = -s1;
  }
  // From here on the matrix holds vectors, not the input; the iteration works on d and e alone.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) a(r, c) = q[r][c];

  // 2. QL with implicit shifts.
  for (int l = 0; l < 3; ++l) {
    int sweeps = 0;
    for (;;) {
      int m = l;
      while (m <= 1 && !offDiagonalNegligible(e[m], d[m], d[m + 1])) ++m;
      if (m > 1) m = 2;
      // A negligible e[l] means d[l] has separated from the rest, so this eigenvalue is done.
      if (m == l) break;
      if (sweeps == 30) return false;
      ++sweeps;

      float g = (d[l + 1] - d[l]) / (2.0f * e[l]);
      float r = hypotOneDouble(g);
      // r takes the sign of g, so the two magnitudes add and the divisor cannot cancel to near
      // zero: g = -2 gives about -4.24.
      g = g < 0.0f ? d[m] - d[l] + e[l] / (g - r) : d[m] - d[l] + e[l] / (g + r);
      float s = 1.0f, c = 1.0f, p = 0.0f;
      for (int i = m - 1; i >= l; --i) {
        const float f = s * e[i];
        const float b = c * e[i];
        // Dividing the smaller magnitude by the larger keeps the quotient within -1 to 1, so its
        // square cannot overflow.
        if (std::fabs(f) >= std::fabs(g)) {
          c = g / f;
          r = std::sqrt(c * c + 1.0f);
          e[i + 1] = f * r;
          s = 1.0f / r;
          c = c * s;
        } else {
          s = f / g;
          r = std::sqrt(s * s + 1.0f);
          e[i + 1] = g * r;
          c = 1.0f / r;
          s = s * c;
        }
        g = d[i + 1] - p;
        r = (d[i] - g) * s + 2.0f * c * b;
        p = s * r;
        d[i + 1] = g + p;
        g = c * r - b;
        // Applies the same rotation to columns i and i + 1, which keeps the columns in step with
        // d.
        for (int k = 0; k < 3; ++k) {
          const float t = a(k, i + 1);
          a(k, i + 1) = s * a(k, i) + c * t;
          a(k, i) = c * a(k, i) - s * t;
        }
      }
      d[l] = d[l] - p;
      e[l] = g;
      e[m] = 0.0f;
    }
  }
  return true;
}

}  // namespace Phys
