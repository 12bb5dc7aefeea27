// Exact answers for the accuracy tests, in double precision: the distance
// between convex shapes when they are apart and their penetration depth when
// they overlap. Shapes enter as the engine places them (its float vertices
// and transforms, widened to double), so only the query is compared.
//
// - Sphere and box: analytic, in the box's frame.
// - Polytopes: a separating-axis test over both shapes' face normals and the
//   cross products of their edges decides overlap, and the smallest overlap
//   over those axes is the depth; apart, the distance is the smallest of the
//   vertex-face and edge-edge distances.
// - Sphere and polytope: the centre's distance to the faces, minus the radius.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <set>
#include <utility>
#include <vector>

namespace accuracy {

struct D3 {
  double x = 0.0, y = 0.0, z = 0.0;
  D3 operator+(const D3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  D3 operator-(const D3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  D3 operator*(double s) const { return {x * s, y * s, z * s}; }
  double dot(const D3& o) const { return x * o.x + y * o.y + z * o.z; }
  D3 cross(const D3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
  double length() const { return std::sqrt(dot(*this)); }
};

// A convex polytope in world space: vertices and triangles wound
// counter-clockwise seen from outside.
struct Polytope {
  std::vector<D3> vertices;
  std::vector<std::array<int, 3>> faces;

  std::vector<std::pair<int, int>> edges() const {
    std::set<std::pair<int, int>> unique;
    for (const auto& f : faces)
      for (int k = 0; k < 3; ++k) unique.insert(std::minmax(f[k], f[(k + 1) % 3]));
    return {unique.begin(), unique.end()};
  }
  D3 normal(const std::array<int, 3>& f) const {
    const D3 n = (vertices[f[1]] - vertices[f[0]]).cross(vertices[f[2]] - vertices[f[0]]);
    return n * (1.0 / n.length());
  }
};

// The signed answer: the gap when apart (> 0), minus the depth when overlapping.
struct Exact {
  double distance = 0.0;
  bool overlapping() const { return distance < 0.0; }
};

inline D3 closestOnSegment(const D3& p, const D3& a, const D3& b) {
  const D3 ab = b - a;
  const double len2 = ab.dot(ab);
  const double t = len2 > 0.0 ? std::clamp((p - a).dot(ab) / len2, 0.0, 1.0) : 0.0;
  return a + ab * t;
}

// Distance from p to the triangle abc (face, edges and corners).
inline double pointTriangleDistance(const D3& p, const D3& a, const D3& b, const D3& c) {
  const D3 n = (b - a).cross(c - a);
  const double n2 = n.dot(n);
  if (n2 > 0.0) {
    const bool inside =
        (b - a).cross(p - a).dot(n) >= 0.0 && (c - b).cross(p - b).dot(n) >= 0.0 && (a - c).cross(p - c).dot(n) >= 0.0;
    if (inside) return std::fabs((p - a).dot(n)) / std::sqrt(n2);
  }
  double best = (p - closestOnSegment(p, a, b)).length();
  best = std::min(best, (p - closestOnSegment(p, b, c)).length());
  return std::min(best, (p - closestOnSegment(p, c, a)).length());
}

// Distance between the segments p1q1 and p2q2 (the closest pair of points,
// clamped to both segments).
inline double segmentDistance(const D3& p1, const D3& q1, const D3& p2, const D3& q2) {
  const D3 d1 = q1 - p1;
  const D3 d2 = q2 - p2;
  const D3 r = p1 - p2;
  const double a = d1.dot(d1);
  const double e = d2.dot(d2);
  const double f = d2.dot(r);
  double s = 0.0;
  double t = 0.0;
  if (a <= 0.0 && e <= 0.0) return r.length();
  if (a <= 0.0) {
    t = std::clamp(f / e, 0.0, 1.0);
  } else {
    const double c = d1.dot(r);
    if (e <= 0.0) {
      s = std::clamp(-c / a, 0.0, 1.0);
    } else {
      const double b = d1.dot(d2);
      const double denom = a * e - b * b;
      s = denom > 0.0 ? std::clamp((b * f - c * e) / denom, 0.0, 1.0) : 0.0;
      t = (b * s + f) / e;
      if (t < 0.0) {
        t = 0.0;
        s = std::clamp(-c / a, 0.0, 1.0);
      } else if (t > 1.0) {
        t = 1.0;
        s = std::clamp((b - c) / a, 0.0, 1.0);
      }
    }
  }
  return ((p1 + d1 * s) - (p2 + d2 * t)).length();
}

// Overlap of the two polytopes' projections on axis n (any length): the
// gap (> 0) or minus the overlap, in units of |n|.
inline double axisGap(const Polytope& p, const Polytope& q, const D3& n) {
  double pMin = std::numeric_limits<double>::max(), pMax = -pMin, qMin = pMin, qMax = -pMin;
  for (const D3& v : p.vertices) {
    pMin = std::min(pMin, v.dot(n));
    pMax = std::max(pMax, v.dot(n));
  }
  for (const D3& v : q.vertices) {
    qMin = std::min(qMin, v.dot(n));
    qMax = std::max(qMax, v.dot(n));
  }
  return std::max(qMin - pMax, pMin - qMax) / n.length();
}

inline Exact polytopes(const Polytope& p, const Polytope& q) {
  std::vector<D3> axes;
  for (const auto& f : p.faces) axes.push_back(p.normal(f));
  for (const auto& f : q.faces) axes.push_back(q.normal(f));
  const auto pe = p.edges();
  const auto qe = q.edges();
  for (const auto& [a0, a1] : pe) {
    const D3 da = p.vertices[a1] - p.vertices[a0];
    for (const auto& [b0, b1] : qe) {
      const D3 n = da.cross(q.vertices[b1] - q.vertices[b0]);
      if (n.length() > 1e-9 * da.length()) axes.push_back(n);
    }
  }
  double depth = std::numeric_limits<double>::max();
  for (const D3& n : axes) {
    const double gap = axisGap(p, q, n);
    if (gap > 0.0) {
      depth = -1.0;
      break;
    }
    depth = std::min(depth, -gap);
  }
  if (depth >= 0.0) return {-depth};
  double best = std::numeric_limits<double>::max();
  for (const auto& f : q.faces)
    for (const D3& v : p.vertices)
      best = std::min(best, pointTriangleDistance(v, q.vertices[f[0]], q.vertices[f[1]], q.vertices[f[2]]));
  for (const auto& f : p.faces)
    for (const D3& v : q.vertices)
      best = std::min(best, pointTriangleDistance(v, p.vertices[f[0]], p.vertices[f[1]], p.vertices[f[2]]));
  for (const auto& [a0, a1] : pe)
    for (const auto& [b0, b1] : qe)
      best = std::min(best, segmentDistance(p.vertices[a0], p.vertices[a1], q.vertices[b0], q.vertices[b1]));
  return {best};
}

inline Exact spherePolytope(const D3& centre, double radius, const Polytope& p) {
  double inside = std::numeric_limits<double>::max();  // distance to the nearest face plane, when inside
  for (const auto& f : p.faces) {
    const double h = (centre - p.vertices[f[0]]).dot(p.normal(f));
    if (h > 0.0) {
      inside = -1.0;
      break;
    }
    inside = std::min(inside, -h);
  }
  if (inside >= 0.0) return {-(radius + inside)};
  double best = std::numeric_limits<double>::max();
  for (const auto& f : p.faces)
    best = std::min(best, pointTriangleDistance(centre, p.vertices[f[0]], p.vertices[f[1]], p.vertices[f[2]]));
  return {best - radius};
}

// A sphere and a box of half extents h, the centre given in the box's frame.
inline Exact sphereBox(const D3& centre, double radius, const D3& h) {
  const D3 q{std::clamp(centre.x, -h.x, h.x), std::clamp(centre.y, -h.y, h.y), std::clamp(centre.z, -h.z, h.z)};
  const double outside = (centre - q).length();
  if (outside > 0.0) return {outside - radius};
  const double face = std::min({h.x - std::fabs(centre.x), h.y - std::fabs(centre.y), h.z - std::fabs(centre.z)});
  return {-(radius + face)};
}

inline Exact spheres(const D3& a, double ra, const D3& b, double rb) { return {(a - b).length() - ra - rb}; }

// A polytope against the plane n.x = d (n unit, solid behind it).
inline Exact polytopePlane(const Polytope& p, const D3& n, double d) {
  double lowest = std::numeric_limits<double>::max();
  for (const D3& v : p.vertices) lowest = std::min(lowest, v.dot(n) - d);
  return {lowest};
}

}  // namespace accuracy
