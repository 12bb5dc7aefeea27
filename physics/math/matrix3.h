// Phys::Matrix3: the physics engine's 3x3 matrix (inertia tensors, rotations,
// contact response matrices).
//
// Column vectors, column-major storage: three 16-byte columns in `m_elt`,
// element (row r, column c) at index 4c + r, the fourth float of each column
// (indices 3, 7, 11) spare. A matrix times a vector is the sum of the columns
// weighted by the vector's components; a product A B applies B first. Every
// operation that makes a fresh matrix sets the spare floats to 1.0 (`operator+`
// keeps the left operand's); no geometric operation reads them. The default
// constructor's nine elements are meant to be written before use (they start
// at 0 here). The inverse has no singularity test: a singular matrix gives
// non-finite elements (IEEE 1/0), which the rigid body's callers test for.
// `makeEigenvectors` diagonalises a symmetric matrix for the collision
// system's box fitting. Single precision except where it says otherwise.
#pragma once

#include "physics/math/vector3.h"

namespace Phys {

struct Transform;

struct alignas(16) Matrix3 {
  float m_elt[12];

  constexpr Matrix3() : m_elt{0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f} {}
  constexpr Matrix3(const Matrix3&) = default;
  constexpr Matrix3& operator=(const Matrix3&) = default;
  // The rotation part of t; spare floats 1.0.
  explicit Matrix3(const Transform& t);

  // Element (row r, column c); r and c must be 0 to 2.
  float& operator()(int r, int c) { return m_elt[4 * c + r]; }
  float operator()(int r, int c) const { return m_elt[4 * c + r]; }

  // Column i (0 to 2) with its spare float as w. Another index gives (0, 0, 0).
  Vector3 getCol(int i) const {
    if (i < 0 || i > 2) return Vector3();
    return Vector3(&m_elt[4 * i], true);
  }

  // M v; the result's w is column 2's spare float.
  Vector3 operator*(const Vector3& v) const {
    Vector3 r(m_elt[0] * v.x, m_elt[1] * v.x, m_elt[2] * v.x);
    r.x = r.x + m_elt[4] * v.y;
    r.y = r.y + m_elt[5] * v.y;
    r.z = r.z + m_elt[6] * v.y;
    r.x = r.x + m_elt[8] * v.z;
    r.y = r.y + m_elt[9] * v.z;
    r.z = r.z + m_elt[10] * v.z;
    r.w = m_elt[11];
    return r;
  }
  // v = M v in place.
  void rotate(Vector3& v) const { v = *this * v; }
  static void assignMul(Vector3& out, const Matrix3& m, const Vector3& v) { out = m * v; }

  // this B: element (r, c) = sum over k of this(r, k) B(k, c).
  Matrix3 operator*(const Matrix3& b) const {
    Matrix3 out;
    for (int c = 0; c < 3; ++c) {
      const Vector3 col = *this * b.getCol(c);
      out.m_elt[4 * c + 0] = col.x;
      out.m_elt[4 * c + 1] = col.y;
      out.m_elt[4 * c + 2] = col.z;
    }
    return out;
  }
  // Element-wise sum; the spare floats are this matrix's.
  Matrix3 operator+(const Matrix3& b) const {
    Matrix3 out;
    for (int i = 0; i < 12; ++i) out.m_elt[i] = (i & 3) == 3 ? m_elt[i] : m_elt[i] + b.m_elt[i];
    return out;
  }
  Matrix3 operator*(float s) const {
    Matrix3 out;
    for (int i = 0; i < 12; ++i)
      if ((i & 3) != 3) out.m_elt[i] = m_elt[i] * s;
    return out;
  }
  // Every element times the one reciprocal of s.
  Matrix3 operator/(float s) const { return *this * (1.0f / s); }

  void makeIdentity();
  void makeZero() { *this = Matrix3(); }
  // The cross-product matrix of v: (this) u = v x u.
  void makeSkewSymetric(const Vector3& v) {
    makeZero();
    (*this)(0, 1) = -v.z;
    (*this)(0, 2) = v.y;
    (*this)(1, 0) = v.z;
    (*this)(1, 2) = -v.x;
    (*this)(2, 0) = -v.y;
    (*this)(2, 1) = v.x;
  }

  // The adjugate times one reciprocal of the determinant (first-row expansion).
  Matrix3 getInverse() const;
  // Inverts in place; works on a copy, so aliasing is safe.
  void makeInverse() { *this = getInverse(); }

  // Replaces a symmetric matrix (only its upper triangle is read) by its
  // eigenvectors as columns, unsorted; eigenvalues are discarded. Tridiagonal
  // reduction by one plane rotation, then QL with implicit shifts, at most 30
  // sweeps per eigenvalue; the square roots of the reduction and the shift and
  // the convergence sums are taken in double precision, the rest in single.
  // Returns false when an eigenvalue does not converge (the matrix then holds
  // the rotations accumulated so far). The spare floats are not touched.
  bool makeEigenvectors();

};
static_assert(sizeof(Matrix3) == 48 && alignof(Matrix3) == 16, "a Matrix3 is three quadword columns");

inline Matrix3 operator*(float s, const Matrix3& m) { return m * s; }

// All nine elements 0, spare floats 1.0.
inline constexpr Matrix3 Matrix3_Zero{};
// The identity, spare floats 1.0.
inline constexpr Matrix3 Matrix3_Identity = [] {
  Matrix3 m;
  m.m_elt[0] = 1.0f;
  m.m_elt[5] = 1.0f;
  m.m_elt[10] = 1.0f;
  return m;
}();

inline void Matrix3::makeIdentity() { *this = Matrix3_Identity; }

}  // namespace Phys
