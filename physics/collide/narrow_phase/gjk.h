// GJK distance between two convex shapes given by support wrappers
// (gjk_support.h), and the one-query distance of a shape to a plane.
//
// Every simplex point is w = a - b (world space), so the closest point of the
// difference to the origin is v = a* - b* and the contact normal points from
// B towards A. A result of at least 0 is the separation and fills the
// ContactPoint: the unit normal, the distance, the closest points in the
// wrappers' own spaces (`m_pointA`, `m_pointB`) and the world midpoint
// between the two shapes (`m_position`). -1.0 means the shapes touch (closer
// than 1e-5) or overlap; the output is then not meaningful. The caller sets
// the cache's m_count to 0 first; on return the cache holds the final
// simplex, which the contact validation (validate_points.h) reads.
// GJKImplicit adds a test that stops when a new support point repeats one
// already in the simplex (a curved shape yields new points for ever).
// GJKSphere measures a sphere as its centre (a point, for which GJK ends in
// a few exact steps) and subtracts the radius.
//
// The loop ends when a new support point would bring the nearest point
// closer by no more than 1e-5 of the distance times the simplex's size: the
// distance is then right to that fraction of the shapes' size, whatever
// their size. A pair is called apart only when some support query showed a
// separating plane (the lower bound v.w / |v| came out above 0); otherwise
// the answer is -1.0, so rounding never turns an overlap into a gap.
#pragma once

#include <cmath>

#include "physics/collide/narrow_phase/cache_manager.h"
#include "physics/collide/narrow_phase/gjk_support.h"
#include "physics/collide/narrow_phase/jsd.h"
#include "physics/collide/shapes/planar_primitive.h"
#include "physics/collide/shapes/spherical_primitive.h"

namespace Phys {

namespace gjk_detail {

// Far above any loop a convex pair needs: the distance strictly decreases
// each turn, so this only guards against float pathologies.
constexpr int kMaxIterations = 256;

// The gain below which a new support point ends the loop, as a fraction of
// the distance times the simplex's size (as in Johnson's step, jsd.cpp).
constexpr float kRelativeGain = 1.0e-5f;

template <typename WA, typename WB>
float run(WA& a, WB& b, ContactPoint& out, GJKCache* cache, bool stopOnRepeat) {
  Vector3 w[4];
  float weights[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  const Vector3 d = a.referencePoint() - b.referencePoint();
  cache->m_count = 1;
  cache->m_supportA[0] = a.getSupportingVertex(-d, a.freeSlot(cache->m_supportA, 0));
  cache->m_supportB[0] = b.getSupportingVertex(d, b.freeSlot(cache->m_supportB, 0));
  w[0] = a.toWorld(*cache->m_supportA[0]) - b.toWorld(*cache->m_supportB[0]);
  float previous = 3.4028235e38f;
  float lowerBound = -3.4028235e38f;  // the best v.w / |v| seen: the distance is at least this
  Vector3 v;
  for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
    for (float& x : weights) x = 0.0f;
    if (!JSD(w, cache, weights)) return -1.0f;
    v = Vector3(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < cache->m_count; ++i) v += w[i] * weights[i];
    const float dist = v.length();
    if (!(dist < previous)) break;
    previous = dist;
    if (dist < 9.99999975e-06f) return -1.0f;
    const int n = cache->m_count;
    const Vector3* sa = a.getSupportingVertex(-v, a.freeSlot(cache->m_supportA, n));
    const Vector3* sb = b.getSupportingVertex(v, b.freeSlot(cache->m_supportB, n));
    const Vector3 wn = a.toWorld(*sa) - b.toWorld(*sb);
    const float reach = v.dot(wn);
    lowerBound = std::fmax(lowerBound, reach / dist);
    float size = wn.length();
    for (int i = 0; i < n; ++i) size = std::fmax(size, w[i].length());
    if (dist * dist - reach <= kRelativeGain * dist * size) break;  // converged
    if (stopOnRepeat) {
      bool repeat = false;
      for (int i = n - 1; i >= 0 && !repeat; --i) repeat = (wn - w[i]).lengthSqrd() < 9.99999997e-07f;
      if (repeat) break;
    }
    cache->m_supportA[n] = sa;
    cache->m_supportB[n] = sb;
    w[n] = wn;
    cache->m_count = n + 1;
  }
  const float length = v.length();
  if (!(length > 0.0f) || !(lowerBound > 0.0f)) return -1.0f;
  Vector3 pointA(0.0f, 0.0f, 0.0f);
  Vector3 pointB(0.0f, 0.0f, 0.0f);
  for (int i = 0; i < cache->m_count; ++i) {
    pointA += *cache->m_supportA[i] * weights[i];
    pointB += *cache->m_supportB[i] * weights[i];
  }
  pointA.w = 1.0f;
  pointB.w = 1.0f;
  out.m_distance = previous;
  out.m_normal = v / length;
  out.m_pointA = pointA;
  out.m_pointB = pointB;
  out.m_position = a.toWorld(pointA) - out.m_normal * (0.5f * previous);
  return previous;
}

}  // namespace gjk_detail

// Two meshes, or a mesh and a triangle.
template <typename WA, typename WB>
float GJK(WA& a, WB& b, ContactPoint& out, GJKCache* cache) {
  return gjk_detail::run(a, b, out, cache, false);
}

// A sphere against a mesh or another sphere.
template <typename WA, typename WB>
float GJKImplicit(WA& a, WB& b, ContactPoint& out, GJKCache* cache) {
  return gjk_detail::run(a, b, out, cache, true);
}

// A sphere against a mesh: GJK from the sphere's centre, less the radius.
// Touching (closer than 1e-5) or overlapping gives -1.0. The contact is the
// one GJKImplicit makes: m_pointA on the sphere (world), m_pointB on B in
// B's space, m_position halfway between the surfaces.
template <typename WB>
float GJKSphere(const SphericalPrimitive& sphere, WB& b, ContactPoint& out, GJKCache* cache) {
  sphere.recomputeWorldTransforms();
  GJK_Point centre;
  centre.m_point = sphere.m_bodyToWorldTransform.getTranslation();
  const float toCentre = gjk_detail::run(centre, b, out, cache, false);
  if (toCentre < 0.0f) return -1.0f;
  const float d = toCentre - sphere.m_radius;
  if (d < 9.99999975e-06f) return -1.0f;
  out.m_distance = d;
  out.m_pointA = centre.m_point - out.m_normal * sphere.m_radius;
  out.m_pointA.w = 1.0f;
  out.m_position = out.m_pointA - out.m_normal * (0.5f * d);
  out.m_position.w = 1.0f;
  return d;
}

// Distance of the shape's deepest point below the plane's normal; -1.0 (the
// output untouched) when it lies below the plane. m_pointA is the support
// point in the wrapper's space, m_pointB the plane's world normal.
template <typename W>
float GJK_Planar(W& a, const PlanarPrimitive& plane, ContactPoint& out) {
  plane.recomputeWorldTransforms();
  const Vector3 n = plane.m_bodyToWorldTransform.getRotatedDir(plane.m_normal);
  const Vector3* s = a.getSupportingVertex(-n, 0);
  const Vector3 world = a.toWorld(*s);
  const float dist = plane.m_normal.dot(plane.m_worldToBodyTransform.getTransformedPos(world)) - plane.m_distance;
  if (dist < 0.0f) return -1.0f;
  out.m_distance = dist;
  out.m_normal = n;
  out.m_position = world - n * (0.5f * dist);
  out.m_pointA = *s;
  out.m_pointB = n;
  return dist;
}

}  // namespace Phys
