// Phys::Transform operations that are not small enough to inline (see transform.h).
#include "physics/math/transform.h"

#include "physics/math/quaternion.h"

namespace Phys {

// Copies only the nine rotation elements; the spare floats stay as the default constructor left
// them, and the translation is dropped.
Matrix3::Matrix3(const Transform& t) : Matrix3() {
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) m_elt[4 * c + r] = t.m_element[4 * c + r];
}

void Transform::setRotation(const Quaternion& q) {
  const float w = q.m_real;
  const float x = q.m_imag.x, y = q.m_imag.y, z = q.m_imag.z;
  // Doubling the components first gives the 2xy and 2wz style products without trigonometry. The 1
  // - (...) diagonal relies on unit length. For a quarter turn about z, w = z = 0.707, so wz and
  // zz are 1: element 0 becomes 0, element 1 becomes 1 and element 4 becomes -1.
  const float x2 = x + x, y2 = y + y, z2 = z + z;
  const float xx = x * x2, yy = y * y2, zz = z * z2;
  const float xy = x * y2, xz = x * z2, yz = y * z2;
  const float wx = w * x2, wy = w * y2, wz = w * z2;
  m_element[0] = 1.0f - (yy + zz);
  m_element[1] = xy + wz;
  m_element[2] = xz - wy;
  m_element[4] = xy - wz;
  m_element[5] = 1.0f - (xx + zz);
  m_element[6] = yz + wx;
  m_element[8] = xz + wy;
  m_element[9] = yz - wx;
  m_element[10] = 1.0f - (xx + yy);
}

Transform Transform::operator*(const Transform& b) const {
  // The result is built in its own object, so either operand may also be the target of the
  // assignment.
  Transform out;
  for (int c = 0; c < 3; ++c) {
    const Vector3 col = getRotatedPos(b.getCol(c));
    out.m_element[4 * c + 0] = col.x;
    out.m_element[4 * c + 1] = col.y;
    out.m_element[4 * c + 2] = col.z;
    out.m_element[4 * c + 3] = b.m_element[4 * c + 3];
  }
  const Vector3 t = getTransformedPos(b.getTranslation());
  out.setTranslation(t);  // w is b's translation w
  return out;
}

Transform Transform::getInverse() const {
  Transform out;  // spare floats 1.0
  // The transpose is the inverse only while R is orthonormal; a scaled or sheared R gives a wrong
  // result here.
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) out.m_element[4 * c + r] = m_element[4 * r + c];
  const float tx = m_element[12], ty = m_element[13], tz = m_element[14];
  // -(R^T t): row i of R^T is column i of R.
  out.m_element[12] = -(m_element[0] * tx + m_element[1] * ty + m_element[2] * tz);
  // With R a quarter turn about z and t = (1, 0, 0), column 1 of R is (-1, 0, 0), so this element
  // is 1. The inverse translation (0, 1, 0) is the point that R p + t sends to the origin.
  out.m_element[13] = -(m_element[4] * tx + m_element[5] * ty + m_element[6] * tz);
  out.m_element[14] = -(m_element[8] * tx + m_element[9] * ty + m_element[10] * tz);
  return out;
}

Matrix3 Transform::getTransformedMatrix(const Matrix3& m) const {
  const Matrix3 r(*this);
  Matrix3 rt;
  for (int c = 0; c < 3; ++c)
    for (int row = 0; row < 3; ++row) rt(row, c) = r(c, row);
  // Read from the right: rt takes a vector into the local frame, m acts on it there, and r brings
  // the result back. The translation plays no part.
  Matrix3 out = r * m * rt;
  out.m_elt[3] = m.m_elt[3];
  out.m_elt[7] = m.m_elt[7];
  out.m_elt[11] = m.m_elt[11];
  return out;
}

}  // namespace Phys
