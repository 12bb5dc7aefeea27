// Phys::TriangleUtil (see triangle_util.h).
#include "physics/collide/triangle_util.h"

namespace Phys {

namespace {
constexpr float kEpsilon = 1e-4f;
}  // namespace

// Solves origin + t * direction = p0 + u * e1 + v * e2 by Cramer's rule. With corners (0,0,0),
// (1,0,0), (0,1,0), origin (0.25,0.25,1) and direction (0,0,-1), det is 1, u and v are 0.25 and t
// is 1.
bool TriangleUtil::rayIntersect(float& t, float& u, float& v, const Vector3& origin, const Vector3& direction,
                                const Vector3& p0, const Vector3& p1, const Vector3& p2, bool cullBackFaces) {
  const Vector3 e1 = p1 - p0;
  const Vector3 e2 = p2 - p0;
  const Vector3 pvec = direction.cross(e2);
  const float det = e1.dot(pvec);
  const Vector3 tvec = origin - p0;

  if (cullBackFaces) {
    if (det < kEpsilon) return false;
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

  // Both facings pass here; only a line nearly parallel to the plane, or a degenerate triangle, is
  // refused before the divisions.
  if (det > -kEpsilon && det < kEpsilon) return false;
  u = tvec.dot(pvec) / det;
  if (u < 0.0f || u > 1.0f) return false;
  const Vector3 qvec = tvec.cross(e1);
  v = direction.dot(qvec) / det;
  if (v < 0.0f || u + v > 1.0f) return false;
  t = e2.dot(qvec) / det;
  return true;
}

}  // namespace Phys
