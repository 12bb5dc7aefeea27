// Phys::TriangleUtil (see triangle_util.h).
#include "physics/collide/shapes/triangle_util.h"

namespace Phys {

namespace {
// Compared with a determinant that is not normalised: it scales with both edge lengths and with
// the length of direction, so the same slope can fall on either side of the limit.
constexpr float kEpsilon = 1e-4f;
}  // namespace

bool TriangleUtil::rayIntersect(float& t, float& u, float& v, const Vector3& origin, const Vector3& direction,
                                const Vector3& p0, const Vector3& p1, const Vector3& p2, bool cullBackFaces) {
  const Vector3 e1 = p1 - p0;
  const Vector3 e2 = p2 - p0;
  const Vector3 pvec = direction.cross(e2);
  const float det = e1.dot(pvec);
  const Vector3 tvec = origin - p0;

  if (cullBackFaces) {
    if (det < kEpsilon) return false;
    // u and v stay multiplied by det until a hit is certain, so a miss costs no division and
    // leaves unscaled values behind.
    u = tvec.dot(pvec);
    if (u < 0.0f || u > det) return false;
    const Vector3 qvec = tvec.cross(e1);
    v = direction.dot(qvec);
    if (v < 0.0f || u + v > det) return false;
    t = e2.dot(qvec);
    const float inv = 1.0f / det;
    t *= inv;
    u *= inv;
    v *= inv;
    return true;
  }

  if (det > -kEpsilon && det < kEpsilon) return false;
  // Here det may be negative, so the division comes before the range tests to cancel its sign.
  u = tvec.dot(pvec) / det;
  if (u < 0.0f || u > 1.0f) return false;
  const Vector3 qvec = tvec.cross(e1);
  v = direction.dot(qvec) / det;
  if (v < 0.0f || u + v > 1.0f) return false;
  t = e2.dot(qvec) / det;
  return true;
}

namespace {

// (C - B) x (A - B), normalised unless zero.
Vector3 faceNormal(const Vector3& a, const Vector3& b, const Vector3& c) {
  Vector3 n = (c - b).cross(a - b);
  n.normalize();
  return n;
}

}  // namespace

float TriangleUtil::calcPlaneConstant(const Vector3& a, const Vector3& b, const Vector3& c) {
  return faceNormal(a, b, c).dot(a);
}

bool pointInsideTriangle(const Vector3& p, const Vector3* vertices, const TriangleIndices& triangle) {
  const Vector3& a = vertices[triangle.m_verts[0]];
  const Vector3& b = vertices[triangle.m_verts[1]];
  const Vector3& c = vertices[triangle.m_verts[2]];
  const Vector3 n = faceNormal(a, b, c);
  // Each product is twice the signed area of p with one edge, measured along n, so p's height
  // above the plane has no effect. For (0,0,0), (1,0,0), (0,1,0), the point (1,1,0) gives -1 on
  // edge b-c and is outside.
  if ((a - p).cross(b - p).dot(n) < 0.0f) return false;
  if ((b - p).cross(c - p).dot(n) < 0.0f) return false;
  if ((c - p).cross(a - p).dot(n) < 0.0f) return false;
  return true;
}

}  // namespace Phys
