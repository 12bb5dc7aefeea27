// Phys::TriangleUtil: small tests of one triangle, shared by the point-in-mesh
// test (geometry_util.h) and the segment queries.
//
// `rayIntersect` intersects the line origin + t * direction with triangle
// (P0, P1, P2) by the Moller-Trumbore method (EPSILON 1e-4 on the determinant)
// and gives t and the barycentric u (towards P1) and v (towards P2). t is not
// range-checked: it may be negative (the line behind the origin). With cull
// set, a triangle seen from behind is a miss: the line must run against
// (P1 - P0) x (P2 - P0) with a determinant of at least 1e-4. u and v may
// be written even on a miss. Points on an edge or vertex hit. Any frame, as
// long as all five vectors share it.
//
// `calcPlaneConstant` is d of the plane n . x = d through a triangle, with n
// the unit normal (C - B) x (A - B) (zero for a degenerate triangle, d then
// 0). `pointInsideTriangle` tests the point's projection onto the plane of
// the triangle named by three vertex indices: points on an edge or a corner
// are inside, and a degenerate triangle contains every point (callers that
// must not hit such a triangle skip it first).
#pragma once

#include "physics/collide/shapes/geometry.h"
#include "physics/math/vector3.h"

namespace Phys {

class TriangleUtil {
 public:
  static bool rayIntersect(float& t, float& u, float& v, const Vector3& origin, const Vector3& direction,
                           const Vector3& p0, const Vector3& p1, const Vector3& p2, bool cullBackFaces);
  static float calcPlaneConstant(const Vector3& a, const Vector3& b, const Vector3& c);
};

bool pointInsideTriangle(const Vector3& point, const Vector3* vertices, const TriangleIndices& triangle);

}  // namespace Phys
