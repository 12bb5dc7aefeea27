// Phys::GeometryUtil and the sphere functions (see geometry_util.h).
#include "physics/collide/shapes/geometry_util.h"

#include <cfloat>
#include <cmath>
#include <vector>

#include "physics/collide/shapes/triangle_util.h"

namespace Phys {

int useRandomized = 1;

namespace {

// Boundary counts as inside.
bool holds(const Vector3& centre, float radius, const Vector3& p) {
  // Squared lengths avoid a square root. For a radius of FLT_MAX the square overflows to infinity,
  // so the collinear result of PlanarCircumscribe3 holds every finite point and loses only on
  // size.
  return (p - centre).lengthSqrd() <= radius * radius;
}

Vector3 asPoint(const Vector3& v) { return Vector3(v.x, v.y, v.z); }

float component(const Vector3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

// The face normal (C - B) x (A - B), normalised when not zero.
Vector3 faceNormal(const Vector3& a, const Vector3& b, const Vector3& c) {
  Vector3 n = (c - b).cross(a - b);
  n.normalize();
  return n;
}

}  // namespace

void PlanarCircumscribe3(const Vector3& a, const Vector3& b, const Vector3& c, Vector3& centre, float& radius) {
  const Vector3 u = a - c;
  const Vector3 v = b - c;
  const float uu = u.dot(u);
  const float uv = u.dot(v);
  const float vv = v.dot(v);
  // This is four times the squared area of the triangle, so it vanishes for collinear points. The
  // limit below is absolute and does not scale with the triangle.
  const float det = uu * vv - uv * uv;
  if (std::fabs(det) <= 0.0001f) {
    centre = Vector3(FLT_MAX, FLT_MAX, FLT_MAX);
    radius = FLT_MAX;
    return;
  }
  const float k = 0.5f / det;
  // s and t weight a and b, and c takes the rest. For a = (2,0,0), b = (0,2,0), c = 0: det = 16, k
  // = 1/32, s = t = 0.5, giving centre (1,1,0) and radius 1.414.
  const float s = k * vv * (uu - uv);
  const float t = k * uu * (vv - uv);
  centre = asPoint(s * a + t * b + (1.0f - s - t) * c);
  radius = (s * u + t * v).length();
}

void MinimalSphere3(const Vector3& a, const Vector3& b, const Vector3& c, Vector3& centre, float& radius) {
  PlanarCircumscribe3(a, b, c, centre, radius);
  const Vector3* pairs[3][3] = {{&a, &b, &c}, {&a, &c, &b}, {&b, &c, &a}};
  // In an obtuse triangle the sphere on the longest side beats the circumscribed one. For (0,0,0),
  // (4,0,0), (2,1,0) the circumradius is 2.5, but the first pair gives radius 2 around (2,0,0),
  // which holds the third point.
  for (const auto& pair : pairs) {
    const Vector3 mid = asPoint((*pair[0] + *pair[1]) * 0.5f);
    const float r = (*pair[1] - *pair[0]).length() * 0.5f;
    if (holds(mid, r, *pair[2]) && r < radius) {
      centre = mid;
      radius = r;
    }
  }
}

void Circumscribe4(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, Vector3& centre,
                   float& radius) {
  const Vector3 e1 = b - a;
  const Vector3 e2 = c - a;
  const Vector3 dir1 = e1.getNormalized();
  Vector3 dir2 = e2.getNormalized();
  if (dir1.dot(dir2) < 0.01f) dir2 = (d - a).getNormalized();
  const Vector3 n = dir1.cross(dir2).getNormalized();

  Vector3 dd = d;
  // Four coplanar points make the determinant below zero, so a point within 0.001 of the plane is
  // replaced by one half a unit away along the normal.
  if (std::fabs(n.dot(d) - n.dot(a)) < 0.001f) dd = d + n * 0.5f;
  const Vector3 e3 = dd - a;

  const Vector3 c1 = e2.cross(e3);
  const Vector3 c2 = e3.cross(e1);
  const Vector3 c3 = e1.cross(e2);
  const float det = e1.dot(c1);
  if (std::fabs(det) <= 0.0001f) {
    centre = asPoint((a + b + c + d) / 4.0f);
    radius = 0.0f;
    for (const Vector3* p : {&a, &b, &c, &d}) radius = std::fmax(radius, (*p - centre).length());
    return;
  }
  // Cramer's rule for the offset x from a, with x.e = e.e / 2 for each edge e. Edges (2,0,0),
  // (2,2,0), (0,0,2) give det = 8 and x = (1,1,1), so the radius is 1.732.
  const Vector3 x = (c1 * (e1.dot(e1) * 0.5f) + c2 * (e2.dot(e2) * 0.5f) + c3 * (e3.dot(e3) * 0.5f)) / det;
  centre = asPoint(a + x);
  radius = x.length();
}

void MinimalSphere4(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, Vector3& centre,
                    float& radius) {
  Circumscribe4(a, b, c, d, centre, radius);
  const Vector3* triples[4][4] = {{&a, &b, &c, &d}, {&a, &b, &d, &c}, {&a, &c, &d, &b}, {&b, &c, &d, &a}};
  // The fourth entry of each row is the point left out. A triple's sphere is taken only if it
  // holds that point and is smaller than the best so far.
  for (const auto& triple : triples) {
    Vector3 cc;
    float r = 0.0f;
    MinimalSphere3(*triple[0], *triple[1], *triple[2], cc, r);
    if (holds(cc, r, *triple[3]) && r < radius) {
      centre = cc;
      radius = r;
    }
  }
}

// Needs k of at least 2, since the first two entries are read unconditionally. When entry r falls
// outside, the sphere is rebuilt with r, p and q, and the entries before r are checked again.
// Entry 0 is skipped there because it is part of the rebuild.
void MinFix2(int k, const Vector3* const* entries, const Vector3& p, const Vector3& q, Vector3& centre, float& radius) {
  MinimalSphere4(*entries[0], *entries[1], p, q, centre, radius);
  for (int m = 2; m < k; ++m) {
    const Vector3& r = *entries[m];
    if (holds(centre, radius, r)) continue;
    MinimalSphere4(*entries[0], r, p, q, centre, radius);
    for (int l = 1; l < m; ++l)
      if (!holds(centre, radius, *entries[l])) MinimalSphere4(*entries[l], r, p, q, centre, radius);
  }
}

bool GeometryUtil::minSphere(const Vector3* points, int count, Vector3& centre, float& radius) {
  if (count <= 0 || points == nullptr) {
    centre = Vector3();
    radius = 0.0f;
    return true;
  }
  if (count == 1) {
    centre = points[0];
    radius = 0.0f;
  } else if (count == 2) {
    centre = asPoint((points[0] + points[1]) * 0.5f);
    radius = (points[1] - points[0]).length() * 0.5f;
  } else if (count == 3) {
    MinimalSphere3(points[0], points[1], points[2], centre, radius);
  } else {
    // Shuffling pointers leaves the caller's array in its order. A random order makes costly
    // rebuilds rare on average, and the fixed seed keeps the result repeatable.
    std::vector<const Vector3*> entries(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) entries[i] = &points[i];
    if (useRandomized != 0) shuffle(entries.data(), count);

    MinimalSphere4(*entries[0], *entries[1], *entries[2], *entries[3], centre, radius);
    for (int i = 4; i < count; ++i) {
      const Vector3& q = *entries[i];
      if (holds(centre, radius, q)) continue;
      // Restarts from the first three entries and q, so the recheck begins at entry 3 and stops
      // before i. MinFix2 then brings in each earlier point p still outside, together with q.
      MinimalSphere4(*entries[0], *entries[1], *entries[2], q, centre, radius);
      for (int j = 3; j < i; ++j) {
        const Vector3& p = *entries[j];
        if (!holds(centre, radius, p)) MinFix2(j, entries.data(), p, q, centre, radius);
      }
    }
  }
  // The incremental pass can end with a point slightly outside (by up to a
  // tenth of the radius in random clouds): a box built on this sphere would
  // then miss part of the mesh. Raise the radius to the farthest point.
  for (int i = 0; i < count; ++i) radius = std::fmax(radius, (points[i] - centre).length());
  return true;
}

void GeometryUtil::getMeanAndCovariance(const Vector3* vertices, const TriangleIndices* triangles,
                                        unsigned int triangleCount, Matrix3& covariance, Vector3& mean, bool jitter) {
  QuickRandom random(kJitterSeed);
  float sum[3][3] = {};
  Vector3 weightedMean(0.0f, 0.0f, 0.0f);
  float area = 0.0f;
  for (unsigned int t = 0; t < triangleCount; ++t) {
    const Vector3& a = vertices[triangles[t].m_verts[0]];
    const Vector3& b = vertices[triangles[t].m_verts[1]];
    const Vector3& c = vertices[triangles[t].m_verts[2]];
    Vector3 e1 = a - b;
    const Vector3 e2 = a - c;
    if (jitter) {
      // Three separate statements fix the order of the draws; as constructor arguments they could
      // be evaluated in any order. The jitter alters only the edge used for the area weight, not
      // the vertices.
      const float r1 = random.nextUnit();
      const float r2 = random.nextUnit();
      const float r3 = random.nextUnit();
      e1 += Vector3(r3, r2, r1) * 0.01f;
    }
    const float s = 0.5f * e1.cross(e2).length();
    const Vector3 m = (a + b + c) / 3.0f;
    if (s > 0.0f) {
      area += s;
      weightedMean += m * s;
      // The integral of x_i * x_j over a triangle is s/12 times this bracket; the division by 12
      // waits until the end.
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
          sum[i][j] += s * (9.0f * component(m, i) * component(m, j) + component(a, i) * component(a, j) +
                            component(b, i) * component(b, j) + component(c, i) * component(c, j));
    } else {
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
          sum[i][j] +=
              component(a, i) * component(a, j) + component(b, i) * component(b, j) + component(c, i) * component(c, j);
    }
  }

  // Without any area there is no mean to divide out, so callers get the identity, which favours no
  // direction.
  if (area <= 0.0f) {
    mean = Vector3(0.0f, 0.0f, 0.0f);
    covariance = Matrix3_Identity;
    return;
  }
  mean = weightedMean / area;
  covariance = Matrix3_Zero;
  // Subtracting the mean's share moves the moments to the mean. The single triangle (0,0,0),
  // (3,0,0), (0,3,0) has area 4.5 and mean (1,1,0), so its xx entry is 81/12 - 4.5 = 2.25.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) covariance(i, j) = sum[i][j] / 12.0f - area * component(mean, i) * component(mean, j);
}

bool GeometryUtil::isPointInside(const Geometry* geometry, const Vector3& point, const Vector3& direction,
                                 bool ambiguousResult) {
  if (geometry == nullptr) return false;
  const Vector3* v = geometry->m_vertices;
  int ahead = -1;
  int behind = -1;
  float tAhead = 0.0f;
  float tBehind = 0.0f;
  for (int i = 0; i < geometry->m_triangle_count; ++i) {
    const TriangleIndices& tri = geometry->m_triangles[i];
    float t = 0.0f;
    float u = 0.0f;
    float w = 0.0f;
    if (!TriangleUtil::rayIntersect(t, u, w, point, direction, v[tri.m_verts[0]], v[tri.m_verts[1]], v[tri.m_verts[2]],
                                    false))
      continue;
    // A hit at exactly t = 0, with the point on the triangle, goes to the behind side, where the
    // largest t is the nearest.
    if (t > 0.0f) {
      if (ahead < 0 || t < tAhead) {
        ahead = i;
        tAhead = t;
      }
    } else if (behind < 0 || t > tBehind) {
      behind = i;
      tBehind = t;
    }
  }

  const auto isBehindFace = [&](int index) {
    const TriangleIndices& tri = geometry->m_triangles[index];
    const Vector3& a = v[tri.m_verts[0]];
    const Vector3 n = faceNormal(a, v[tri.m_verts[1]], v[tri.m_verts[2]]);
    // A point in the face's plane counts as behind it, and so as inside.
    return (point - a).dot(n) <= 0.0f;
  };

  // From inside a closed mesh the line meets a triangle both ways, so a side without a hit means
  // outside.
  if (!ambiguousResult && (ahead < 0 || behind < 0)) return false;
  if (ahead < 0 && behind < 0) return false;
  if (ahead < 0) return isBehindFace(behind);
  if (behind < 0) return isBehindFace(ahead);
  const bool aheadBehind = isBehindFace(ahead);
  const bool behindBehind = isBehindFace(behind);
  if (aheadBehind && behindBehind) return true;
  if (!aheadBehind && !behindBehind) return false;
  // The nearest faces of a closed, consistently wound mesh agree, so this is reached through open
  // or mixed winding, or rounding near an edge.
  return ambiguousResult;
}

}  // namespace Phys
