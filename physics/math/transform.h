// Phys::Transform: a rigid transform p -> R p + t, the pose of a rigid body
// (its frame to world) and the placement of a collision shape in its body.
//
// Four 16-byte columns in `m_element`: columns 0 to 2 are the rotation R laid
// out like a Phys::Matrix3 (element (r, c) at 4c + r, fourth float spare),
// column 3 holds the translation t and a spare fourth float. A composition
// A * B applies B first. Spare floats: 1.0 in the constants, in `makeIdentity`
// and in `getInverse`; a composition takes each column's from the right
// operand; `setTranslation` copies all four floats of its vector. Which frames
// a transform connects is said by the name of the variable that holds it.
// R is expected to be a rotation (orthonormal); nothing here checks it.
#pragma once

#include "physics/math/matrix3.h"
#include "physics/math/vector3.h"

namespace Phys {

struct Quaternion;

struct alignas(16) Transform {
  float m_element[16];

  // The identity.
  constexpr Transform()
      : m_element{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f,
                  0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f} {}
  constexpr Transform(const Transform&) = default;
  constexpr Transform& operator=(const Transform&) = default;
  // Rotation columns from m (spare floats included), translation column = v (all four floats).
  Transform(const Matrix3& m, const Vector3& v) {
    for (int i = 0; i < 12; ++i) m_element[i] = m.m_elt[i];
    setTranslation(v);
  }

  void makeIdentity() { *this = Transform(); }
  void setTranslation(const Vector3& v) {
    m_element[12] = v.x;
    m_element[13] = v.y;
    m_element[14] = v.z;
    m_element[15] = v.w;
  }
  Vector3 getTranslation() const { return Vector3(&m_element[12], true); }
  // Column i: 0 to 2 a rotation column, 3 the translation. Another index gives (0, 0, 0).
  Vector3 getCol(int i) const {
    if (i < 0 || i > 3) return Vector3();
    return Vector3(&m_element[4 * i], true);
  }

  // R from a unit quaternion; the translation and the spare floats are untouched.
  void setRotation(const Quaternion& q);

  // R p + t; the result's w is p's.
  Vector3 getTransformedPos(const Vector3& p) const {
    Vector3 r = getRotatedPos(p);
    r.x = r.x + m_element[12];
    r.y = r.y + m_element[13];
    r.z = r.z + m_element[14];
    return r;
  }
  // R p; the result's w is p's.
  Vector3 getRotatedPos(const Vector3& p) const {
    Vector3 r(m_element[0] * p.x, m_element[1] * p.x, m_element[2] * p.x);
    r.x = r.x + m_element[4] * p.y;
    r.y = r.y + m_element[5] * p.y;
    r.z = r.z + m_element[6] * p.y;
    r.x = r.x + m_element[8] * p.z;
    r.y = r.y + m_element[9] * p.z;
    r.z = r.z + m_element[10] * p.z;
    r.w = p.w;
    return r;
  }
  // R d for a direction: the same computation as getRotatedPos.
  Vector3 getRotatedDir(const Vector3& d) const { return getRotatedPos(d); }
  // v = R v in place; v's w unchanged.
  void rotatePos(Vector3& v) const { v = getRotatedPos(v); }

  // this * b: rotation R R_b, translation R t_b + t; each column's spare float is b's.
  Transform operator*(const Transform& b) const;
  // Rotation R^T, translation -(R^T t); all four spare floats 1.0.
  Transform getInverse() const;
  // R M R^T: a tensor (such as an inverse inertia) carried into this frame;
  // the result's spare floats are M's.
  Matrix3 getTransformedMatrix(const Matrix3& m) const;
};
static_assert(sizeof(Transform) == 64 && alignof(Transform) == 16, "a Transform is four quadword columns");

// Rotation identity, translation (0, 0, 0), every spare float 1.0.
inline constexpr Transform Transform_Identity{};

}  // namespace Phys
