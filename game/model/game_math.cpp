#include "game/model/game_math.h"

#include <algorithm>

#include "engine/base/scalar_math.h"

namespace {
float squaredLength(float x, float y, float z) { return x * x + y * y + z * z; }
}  // namespace

namespace qmMath {

void qmMathVectorLength(float* out, _vector3d* v) { *out = x_sqrt(squaredLength(v->x, v->y, v->z)); }

void qmMathVectorDistance(float* out, _vector3d* a, _vector3d* b) {
  *out = x_sqrt(squaredLength(a->x - b->x, a->y - b->y, a->z - b->z));
}

void qmMathVectorDistanceSquared(float* out, const _vector3d* a, const _vector3d* b) {
  *out = squaredLength(a->x - b->x, a->y - b->y, a->z - b->z);
}

void qmMathVectorNormalize(_vector3d* v) {
  const float lengthSquared = squaredLength(v->x, v->y, v->z);
  // The vector unit's reciprocal square root of 0 is the largest float, which
  // leaves a zero vector zero; an infinite reciprocal would make it NaN.
  if (lengthSquared == 0.0f) return;
  const float r = 1.0f / x_sqrt(lengthSquared);
  v->x *= r;
  v->y *= r;
  v->z *= r;
}

void qmMathVectorNegate(_vector3d* out, const _vector3d* in) {
  out->x = -in->x;
  out->y = -in->y;
  out->z = -in->z;
}

}  // namespace qmMath

void qmQuaternion::setupFromVectors(qmQuaternion* q, qmVector3d a, qmVector3d b) {
  qmMath::qmMathVectorNormalize(&a);
  qmMath::qmMathVectorNormalize(&b);
  // Rounding can push the cosine of two unit vectors just past 1 in size;
  // clamped, the half-angle roots stay real.
  const float d = std::clamp(a * b, -1.0f, 1.0f);
  const float c = x_sqrt(0.5f * (1.0f + d));
  const float s = x_sqrt(0.5f * (1.0f - d));
  _vector3d n{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  qmMath::qmMathVectorNormalize(&n);
  q->S = c;
  q->Axis.x = n.x * s;
  q->Axis.y = n.y * s;
  q->Axis.z = n.z * s;
}
