// The game's vector and quaternion types: qmVector3d, qmQuaternion and the
// static helpers of qmMath, over the engine's _vector3d and _quaternion.
//
// A qmVector3d is padded to 16 bytes and kept 16-byte aligned, as the vector
// unit loads it; `pad` carries no meaning (operators keep the left operand's).
// Game units throughout (world units, y growing downward). The qmMath helpers
// return through their first pointer. Nothing here reports failures: a zero
// vector normalises to zero, and a rotation between opposite directions is
// the zero quaternion.
#pragma once

#include "engine/base/quaternion.h"
#include "engine/base/vector_matrix.h"

struct alignas(16) qmVector3d : _vector3d {
  float pad;

  qmVector3d() {}  // nothing initialised, as the vector unit's registers
  // pad is zeroed so that copies never read an indeterminate float.
  qmVector3d(float px, float py, float pz) : pad(0.0f) {
    x = px;
    y = py;
    z = pz;
  }
  qmVector3d(const qmVector3d&) = default;
  qmVector3d& operator=(const qmVector3d&) = default;
  qmVector3d& operator=(const _vector3d& v) {
    x = v.x;
    y = v.y;
    z = v.z;
    return *this;
  }

  qmVector3d operator+(const _vector3d& v) const { return with(x + v.x, y + v.y, z + v.z); }
  qmVector3d operator-(const _vector3d& v) const { return with(x - v.x, y - v.y, z - v.z); }
  qmVector3d operator*(float s) const { return with(x * s, y * s, z * s); }
  qmVector3d operator/(float s) const {
    const float r = 1.0f / s;
    return with(x * r, y * r, z * r);
  }
  qmVector3d& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  float operator*(const _vector3d& v) const { return x * v.x + y * v.y + z * v.z; }

 private:
  qmVector3d with(float nx, float ny, float nz) const {
    qmVector3d r(*this);
    r.x = nx;
    r.y = ny;
    r.z = nz;
    return r;
  }
};
static_assert(sizeof(qmVector3d) == 16 && alignof(qmVector3d) == 16, "a qmVector3d is one aligned quadword");

struct qmQuaternion : _quaternion {
  qmQuaternion() {}  // nothing initialised
  // Writes into q the rotation that turns direction a into direction b.
  static void setupFromVectors(qmQuaternion* q, qmVector3d a, qmVector3d b);
};

namespace qmMath {
void qmMathVectorLength(float* out, _vector3d* v);
void qmMathVectorDistance(float* out, _vector3d* a, _vector3d* b);
void qmMathVectorDistanceSquared(float* out, const _vector3d* a, const _vector3d* b);
// Scales x, y, z by 1 / length; a zero vector stays zero.
void qmMathVectorNormalize(_vector3d* v);
// out = -in (x, y, z).
void qmMathVectorNegate(_vector3d* out, const _vector3d* in);
}  // namespace qmMath
