// Phys::Quaternion from a rotation matrix, and the product (see quaternion.h).
#include "physics/math/quaternion.h"

#include <cmath>

namespace Phys {

namespace {

// Element (r, c) of a rotation stored column by column (Matrix3 or Transform).
template <typename Elements>
void quaternionFromRotation(const Elements& m, Quaternion& q) {
  auto at = [&m](int r, int c) { return m[4 * c + r]; };
  const float trace = at(0, 0) + at(1, 1) + at(2, 2);
  // A rotation's trace is 4w^2 - 1, so here s is 2w and at least 1, which keeps the division well
  // conditioned. A quarter turn about z has trace 1: s is 1.414, f is 0.354, and m_real and z both
  // come out at 0.707.
  if (!(trace < 0.0f)) {
    const float s = std::sqrt(trace + 1.0f);
    const float f = 0.5f / s;
    q.m_real = 0.5f * s;
    q.m_imag.x = (at(2, 1) - at(1, 2)) * f;
    q.m_imag.y = (at(0, 2) - at(2, 0)) * f;
    q.m_imag.z = (at(1, 0) - at(0, 1)) * f;
    return;
  }
  static constexpr int kNext[3] = {1, 2, 0};
  int i = 0;
  if (at(1, 1) > at(0, 0)) i = 1;
  if (at(2, 2) > at(i, i)) i = 2;
  const int j = kNext[i];
  const int k = kNext[j];
  // For a rotation the root's argument is 4 v[i]^2. With a negative trace the largest diagonal
  // element keeps it above 1, so f stays small. A half turn about x has diagonal (1, -1, -1),
  // which gives s = 2 and v = (1, 0, 0).
  const float s = std::sqrt((at(i, i) - (at(j, j) + at(k, k))) + 1.0f);
  const float f = 0.5f / s;
  float v[3];
  v[i] = 0.5f * s;
  v[j] = (at(j, i) + at(i, j)) * f;
  v[k] = (at(k, i) + at(i, k)) * f;
  // v[i] is the positive root, so m_real takes whatever sign the rotation needs and may be
  // negative.
  q.m_real = (at(k, j) - at(j, k)) * f;
  q.m_imag.x = v[0];
  q.m_imag.y = v[1];
  q.m_imag.z = v[2];
}

}  // namespace

void Quaternion::set(const Matrix3& m) { quaternionFromRotation(m.m_elt, *this); }

void Quaternion::set(const Transform& t) { quaternionFromRotation(t.m_element, *this); }

Quaternion Quaternion::operator*(const Quaternion& q) const {
  const float w1 = m_real, x1 = m_imag.x, y1 = m_imag.y, z1 = m_imag.z;
  const float w2 = q.m_real, x2 = q.m_imag.x, y2 = q.m_imag.y, z2 = q.m_imag.z;
  // e to h each feed all four components, and their unwanted cross terms cancel against a, b, c or
  // d in the sums below. A changed sign in one of them spoils the whole product.
  const float a = (w1 + x1) * (w2 + x2);
  const float b = (z1 - y1) * (y2 - z2);
  const float c = (w1 - x1) * (y2 + z2);
  const float d = (y1 + z1) * (w2 - x2);
  const float e = (x1 + z1) * (x2 + y2);
  const float f = (x1 - z1) * (x2 - y2);
  const float g = (w1 + y1) * (w2 - z2);
  const float h = (w1 - y1) * (w2 + z2);
  return Quaternion(b + (-e - f + g + h) / 2.0f, a - (e + f + g + h) / 2.0f, c + (e - f + g - h) / 2.0f,
                    d + (e - f - g + h) / 2.0f);
}

}  // namespace Phys
