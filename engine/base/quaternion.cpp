/*
 * Does the rotation arithmetic on plain scalar-plus-axis records passed by pointer, keeping no
 * state between calls. Angles, matrices and 16-bit data are turned into quaternions, which are
 * then combined, blended or applied to vectors, and can be read back as a matrix or as an axis and
 * angle. Lengths drift under rounding and few operations correct them, so callers run Q_Normalize
 * where unit length matters.
 */
#include "engine/base/quaternion.h"

#include <cmath>
#include <limits>

#include "engine/base/scalar_math.h"

namespace {

// Below this sine of the angle between two quaternions a blend would divide by almost
// nothing; the first one is close enough.
constexpr float kBlendMinSin = 0.001f;

// The vector unit's multiply saturates instead of overflowing to infinity.
float saturatingProduct(float a, float b) {
  constexpr float kMax = std::numeric_limits<float>::max();
  const float p = a * b;
  if (std::isinf(p)) return std::signbit(p) ? -kMax : kMax;
  return p;
}

}  // namespace

void Q_Copy(_quaternion* dst, const _quaternion* q) { *dst = *q; }

void Q_Set(_quaternion* q, float x, float y, float z, float s) {
  q->S = s;
  q->Axis = {x, y, z};
}

void Q_Identity(_quaternion* q) { Q_Set(q, 0.0f, 0.0f, 0.0f, 1.0f); }

void Q_Add(_quaternion* dst, const _quaternion* a, const _quaternion* b) {
  dst->S = a->S + b->S;
  V3_Add(&dst->Axis, &a->Axis, &b->Axis);
}

void Q_Scale(_quaternion* dst, const _quaternion* q, float s) {
  dst->S = q->S * s;
  V3_Scale(&dst->Axis, &q->Axis, s);
}

void Q_Negate(_quaternion* dst, const _quaternion* q) { Q_Scale(dst, q, -1.0f); }

void Q_NegateX(_quaternion* dst, const _quaternion* q) {
  // y and z are copied too, so a separate destination gets the whole mirrored rotation.
  dst->S = -q->S;
  dst->Axis.x = -q->Axis.x;
  dst->Axis.y = q->Axis.y;
  dst->Axis.z = q->Axis.z;
}

void Q_Mult(_quaternion* dst, const _quaternion* a, const _quaternion* b) {
  // Both operands are copied before dst is written, because Q_PostMultOn passes the same record as
  // dst and a.
  const _quaternion p = *a;
  const _quaternion r = *b;
  const float s1 = p.S, x1 = p.Axis.x, y1 = p.Axis.y, z1 = p.Axis.z;
  const float s2 = r.S, x2 = r.Axis.x, y2 = r.Axis.y, z2 = r.Axis.z;
  dst->S = s1 * s2 - x1 * x2 - y1 * y2 - z1 * z2;
  dst->Axis.x = s1 * x2 + x1 * s2 + y1 * z2 - z1 * y2;
  dst->Axis.y = s1 * y2 + y1 * s2 + z1 * x2 - x1 * z2;
  dst->Axis.z = s1 * z2 + z1 * s2 + x1 * y2 - y1 * x2;
}

void Q_PostMultOn(_quaternion* q, const _quaternion* r) { Q_Mult(q, q, r); }

void Q_TransformVect(const _quaternion* q, _vector3d* dst, const _vector3d* v) {
  // Expands q v q^-1 to p + 2S(Axis x p) + 2 Axis x (Axis x p), which holds for unit q and avoids
  // two full products. The copy lets dst be v.
  const _vector3d p = *v;
  const float s2 = 2.0f * q->S;
  _vector3d uv, uuv;
  V3_Cross(&uv, &q->Axis, &p);
  V3_Cross(&uuv, &q->Axis, &uv);
  dst->x = p.x + s2 * uv.x + 2.0f * uuv.x;
  dst->y = p.y + s2 * uv.y + 2.0f * uuv.y;
  dst->z = p.z + s2 * uv.z + 2.0f * uuv.z;
}

float Q_Length(const _quaternion* q) {
  const _vector3d& u = q->Axis;
  return x_sqrt(u.x * u.x + u.y * u.y + u.z * u.z + q->S * q->S);
}

void Q_Normalize(_quaternion* q) {
  const float len = Q_Length(q);
  if (len == 0.0f) return;
  q->S /= len;
  q->Axis.x /= len;
  q->Axis.y /= len;
  q->Axis.z /= len;
}

void Q_SetupFromAxisAngle(_quaternion* q, const _vector3d* axis, float a) {
  float s, c;
  x_accurateSincos(a * 0.5f, &s, &c);
  const _vector3d u = *axis;
  q->S = c;
  V3_Scale(&q->Axis, &u, s);
}

void Q_SetupFromAngles(_quaternion* q, float ax, float ay, float az) {
  float s1, c1, s2, c2, s3, c3;
  x_accurateSincos(ax * 0.5f, &s1, &c1);
  x_accurateSincos(ay * 0.5f, &s2, &c2);
  x_accurateSincos(az * 0.5f, &s3, &c3);
  // The expanded product qz qy qx of the three half-angle rotations; with ay = az = 0 it reduces
  // to (s1, 0, 0) and scalar c1.
  q->Axis.x = s1 * c2 * c3 - c1 * s2 * s3;
  q->Axis.y = c1 * s2 * c3 + s1 * c2 * s3;
  q->Axis.z = c1 * c2 * s3 - s1 * s2 * c3;
  q->S = c1 * c2 * c3 + s1 * s2 * s3;
}

void Q_SetupFromMatrix(_quaternion* q, const _matrix4* m) {
  const float* e = &m->M[0][0];
  // The squares of the four components, read off the diagonal; the largest one is the
  // safest to divide by (it is at least 1/4, as the four add up to 1).
  const float s2 = 0.25f * (1.0f + e[0] + e[5] + e[10]);
  // Each square follows from S squared: x x = s2 - (e[5] + e[10]) / 2. For a half turn about z the
  // diagonal is -1, -1, 1, so the candidates are 0, 0, 0, 1 and z is chosen.
  const float cand[4] = {s2, s2 - 0.5f * (e[5] + e[10]), s2 - 0.5f * (e[10] + e[0]), s2 - 0.5f * (e[0] + e[5])};
  int best = 0;
  for (int i = 1; i < 4; ++i) {
    if (cand[i] >= cand[best]) best = i;
  }
  const float big = x_sqrt(cand[best]);
  // Off-diagonal sums and differences are four times a product of two components, such as e[6] -
  // e[9] = 4 S x, so multiplying by 1 / (4 big) leaves the other factor.
  const float k = 0.25f / big;
  float s, x, y, z;
  switch (best) {
    case 0:
      s = big;
      x = k * (e[6] - e[9]);
      y = k * (e[8] - e[2]);
      z = k * (e[1] - e[4]);
      break;
    case 1:
      x = big;
      s = k * (e[6] - e[9]);
      y = k * (e[1] + e[4]);
      z = k * (e[8] + e[2]);
      break;
    case 2:
      y = big;
      s = k * (e[8] - e[2]);
      x = k * (e[1] + e[4]);
      z = k * (e[6] + e[9]);
      break;
    default:
      z = big;
      s = k * (e[1] - e[4]);
      x = k * (e[8] + e[2]);
      y = k * (e[6] + e[9]);
      break;
  }
  Q_Set(q, x, y, z, s);
  if (q->S < 0.0f) Q_Negate(q, q);
  Q_Normalize(q);
}

void Q_SetupMatrix(const _quaternion* q, _matrix4* m) {
  const float x = q->Axis.x, y = q->Axis.y, z = q->Axis.z, w = q->S;
  const float xx = 2.0f * x * x, xy = 2.0f * x * y, xz = 2.0f * x * z;
  const float yy = 2.0f * y * y, yz = 2.0f * y * z, zz = 2.0f * z * z;
  const float wx = 2.0f * w * x, wy = 2.0f * w * y, wz = 2.0f * w * z;
  // Must come first: it fills the fourth row and column, and the nine writes below then replace
  // the 3x3 part.
  ovMathSetIdentityMatrix(m);
  m->M[0][0] = 1.0f - yy - zz;
  m->M[0][1] = xy + wz;
  m->M[0][2] = xz - wy;
  m->M[1][0] = xy - wz;
  m->M[1][1] = 1.0f - xx - zz;
  m->M[1][2] = yz + wx;
  m->M[2][0] = xz + wy;
  m->M[2][1] = yz - wx;
  m->M[2][2] = 1.0f - xx - yy;
}

void Q_GetAxis(const _quaternion* q, _vector3d* v) {
  // Identity gives the largest float here, not infinity, so the zero axis stays zero instead of
  // becoming NaN.
  const float k = ovMathQuaternionOneOverSin(q);
  const _vector3d u = q->Axis;
  v->x = saturatingProduct(u.x, k);
  v->y = saturatingProduct(u.y, k);
  v->z = saturatingProduct(u.z, k);
}

float Q_GetAngle(const _quaternion* q) {
  float s = q->S;
  if (s > 1.0f) s = 1.0f;
  if (s < -1.0f) s = -1.0f;
  // Runs from 0 at S = 1, through about pi at S = 0, to about 2 pi at S = -1.
  return 2.0f * x_acos(s);
}

void Q_SetupFromFixed(_quaternion* q, const int16_t* values) {
  constexpr float kOne = 16384.0f;
  q->S = static_cast<float>(values[0]) / kOne;
  q->Axis.x = static_cast<float>(values[1]) / kOne;
  q->Axis.y = static_cast<float>(values[2]) / kOne;
  q->Axis.z = static_cast<float>(values[3]) / kOne;
}

void Q_BlendSpherical(_quaternion* dst, const _quaternion* a, const _quaternion* b, float t) {
  const _quaternion qa = *a;
  _quaternion qb = *b;
  auto dot4 = [](const _quaternion& p, const _quaternion& r) {
    return p.S * r.S + p.Axis.x * r.Axis.x + p.Axis.y * r.Axis.y + p.Axis.z * r.Axis.z;
  };
  float dot = dot4(qa, qb);
  // q and -q are the same rotation, so flipping the local copy of b picks the shorter arc: a dot
  // of -0.8 becomes 0.8, and theta drops from about 2.5 to 0.64.
  if (dot <= 0.0f) {
    Q_Negate(&qb, &qb);
    dot = dot4(qa, qb);
  }
  // Rounding can push dot slightly past 1; taking the magnitude keeps the root real.
  const float sinT = x_sqrt(x_fabs(1.0f - dot * dot));
  if (sinT < kBlendMinSin) {
    *dst = qa;
    return;
  }
  // Using both sine and cosine keeps theta accurate for small angles, where an arc cosine loses
  // precision. With theta = pi / 2 and t = 0.5, both weights are about 0.707.
  const float theta = x_atan2(sinT, dot);
  const float wa = x_accurateSin((1.0f - t) * theta) / sinT;
  const float wb = x_accurateSin(t * theta) / sinT;
  dst->S = wa * qa.S + wb * qb.S;
  dst->Axis.x = wa * qa.Axis.x + wb * qb.Axis.x;
  dst->Axis.y = wa * qa.Axis.y + wb * qb.Axis.y;
  dst->Axis.z = wa * qa.Axis.z + wb * qb.Axis.z;
}

void ovMathQuaternionCopy(_quaternion* dst, const _quaternion* q) { *dst = *q; }

// For unit q, 1 - S S is the squared sine of the half angle: S = 0.6 gives 1 / 0.8 = 1.25.
float ovMathQuaternionOneOverSin(const _quaternion* q) { return ovMathRecipSqrt(1.0f - q->S * q->S); }
