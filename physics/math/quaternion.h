// Phys::Quaternion: the orientation of a rigid body, a unit quaternion with the
// scalar first.
//
// `m_real` is cos(a/2) and `m_imag` the axis times sin(a/2) for a rotation by
// a about that axis; `m_imag` starts on the next 16-byte boundary and its w is
// spare. Rotations follow the column-vector convention of Phys::Transform: the
// product p * q rotates by q first, then by p. Nothing here normalises; callers
// keep rotation quaternions at unit length (a non-unit one scales or shears).
#pragma once

#include <cstddef>

#include "physics/math/matrix3.h"
#include "physics/math/transform.h"
#include "physics/math/vector3.h"

namespace Phys {

struct alignas(16) Quaternion {
  float m_real;
  Vector3 m_imag;

  // The identity rotation (1; 0, 0, 0).
  constexpr Quaternion() : m_real(1.0f), m_imag() {}
  constexpr Quaternion(float real, const Vector3& imag) : m_real(real), m_imag(imag) {}
  constexpr Quaternion(float real, float x, float y, float z) : m_real(real), m_imag(x, y, z) {}
  constexpr Quaternion(const Quaternion&) = default;
  constexpr Quaternion& operator=(const Quaternion&) = default;

  // The quaternion of rotation m (or of the transform's rotation part): the
  // trace branch when the trace is not negative, otherwise the branch of the
  // largest diagonal element (ties keep the lower index). m_imag's w is kept.
  void set(const Matrix3& m);
  void set(const Transform& t);

  // The Hamilton product this * q, by eight multiplications; m_imag's w is 1.0.
  Quaternion operator*(const Quaternion& q) const;

  // v rotated by this unit quaternion: (2r^2 - 1) v + 2 ((u.v) u + r (u x v));
  // the result's w is v's.
  Vector3 getRotatedPos(const Vector3& v) const {
    const float r = m_real;
    const Vector3& u = m_imag;
    Vector3 out = v * (2.0f * r * r - 1.0f) + (u * u.dot(v) + u.cross(v) * r) * 2.0f;
    out.w = v.w;
    return out;
  }
};
static_assert(sizeof(Quaternion) == 32 && alignof(Quaternion) == 16, "a Quaternion is two quadwords");
static_assert(offsetof(Quaternion, m_imag) == 16, "the vector part starts on its own quadword");

// The rotation by angle 0: (1; 0, 0, 0), m_imag's w 1.0.
inline constexpr Quaternion Quaternion_Zero{};

}  // namespace Phys
