// Phys segment queries (see segment_test.h): the query's records, then each
// shape's segment test (mesh, plane, sphere and height field), declared with
// the shapes; they live here, not with the shapes, because they are the one
// place that implements the query's contract.
//
// Each shape's test takes the test's current segment, reports every hit it
// finds through the test's `newHitFound` with the parent body's friction (a
// height field may give its own), and answers whether it found one. A mesh re-derives its local
// copy of the segment after every accepted hit, so later triangles only see
// what is left of it. A segment lying in a face's plane (both ends at signed
// distance 0) does not cross it: dividing there would make a NaN hit.
//
// HeightField::intersectSegment, under the height field primitive's test: a
// segment against the surface y = height(x, z), in the field's frame.
//
// A near-vertical segment (|direction.y| > 0.99) is measured straight along y
// from its start to the height under the start. Any other segment compares
// its two ends with the heights under them: it hits only when one end is
// above the surface and the other is not, at the crossing of the straight
// line between the two ends' heights (a bump between two ends on the same
// side is missed). A point exactly on the surface is not above it.
#include "physics/collide/queries/segment_test.h"

#include <cmath>
#include <vector>

#include "physics/collide/shapes/geometric_primitive.h"
#include "physics/collide/shapes/height_field.h"
#include "physics/collide/shapes/height_field_primitive.h"
#include "physics/collide/shapes/planar_primitive.h"
#include "physics/collide/shapes/spherical_primitive.h"
#include "physics/collide/shapes/triangle_util.h"
#include "physics/dynamics/rigid_body.h"

namespace Phys {

// --- The query's records ---

Segment::Segment() : m_start(), m_end(), m_length(0.0f), m_direction(0.0f, 0.0f, 0.0f) { updateAABB(); }

Segment::Segment(const Vector3& start, const Vector3& end)
    : m_start(start), m_end(end), m_length(0.0f), m_direction(0.0f, 0.0f, 0.0f) {
  const Vector3 d = end - start;
  m_length = d.length();
  if (m_length > 0.0f) m_direction = Vector3(d.x / m_length, d.y / m_length, d.z / m_length);
  updateAABB();
}

void Segment::updateAABB() {
  m_AABB.m_min = m_start;
  m_AABB.m_max = m_start;
  m_AABB.m_min.minimizeWith(m_end);
  m_AABB.m_max.maximizeWith(m_end);
}

SegmentTest::SegmentTest(const Segment& segment)
    : m_originalSegment(segment), m_currentSegment(segment), m_isFinished(0), m_isTestValid(0) {}

SegmentTest::~SegmentTest() = default;

ClosestHitSegmentTest::ClosestHitSegmentTest(const Segment& segment) : SegmentTest(segment) {}

bool ClosestHitSegmentTest::newHitFound(const SimpleHit& hit) {
  Segment& s = m_currentSegment;
  // Written so that a NaN distance fails too.
  if (!(std::isfinite(hit.m_distance) && hit.m_distance >= 0.0f && hit.m_distance <= s.m_length)) return false;
  m_hit = hit;
  s.m_length = hit.m_distance;
  s.m_end = s.m_start + s.m_direction * hit.m_distance;
  s.m_end.w = s.m_start.w;
  s.updateAABB();
  m_isTestValid = 1;
  return true;
}

GroupSegmentTest::GroupSegmentTest() : m_is_finished(0) {}

GroupSegmentTest::~GroupSegmentTest() {
  for (SegmentTest* t : m_tests) delete t;
}

void GroupSegmentTest::addTest(SegmentTest* test) {
  m_tests.push_back(test);
  if (test->m_isFinished == 0) m_active_tests.push_back(test);
  updateAABB();
}

void GroupSegmentTest::updateAABB() {
  bool first = true;
  for (auto it = m_active_tests.begin(); it != m_active_tests.end();) {
    if ((*it)->m_isFinished != 0) {
      it = m_active_tests.erase(it);
      continue;
    }
    const AABB& box = (*it)->m_currentSegment.m_AABB;
    if (first) {
      m_AABB = box;
      first = false;
    } else {
      m_AABB.m_min.minimizeWith(box.m_min);
      m_AABB.m_max.maximizeWith(box.m_max);
    }
    ++it;
  }
}

// --- Each shape's segment test ---

namespace {

// A convex mesh with fewer triangles than this scans all of them even when a
// tree is held.
constexpr int kConvexTreeMinimum = 50;

float frictionOf(const Primitive& p) {
  const RigidBody* body = p.parentBody();
  return body != nullptr ? body->m_friction : 0.0f;
}

bool bodyIsFixed(const Entity* entity) { return entity != nullptr && entity->isFixed(); }

// The segment carried by a rigid transform (same length).
Segment transformed(const Segment& s, const Transform& t) {
  Segment out;
  out.m_start = t.getTransformedPos(s.m_start);
  out.m_end = t.getTransformedPos(s.m_end);
  out.m_length = s.m_length;
  out.m_direction = t.getRotatedDir(s.m_direction);
  out.updateAABB();
  return out;
}

bool boxesOverlap(const AABB& a, const AABB& b) {
  return a.m_min.x <= b.m_max.x && !(a.m_max.x < b.m_min.x) && a.m_min.y <= b.m_max.y && !(a.m_max.y < b.m_min.y) &&
         a.m_min.z <= b.m_max.z && !(a.m_max.z < b.m_min.z);
}

// Both ends strictly on one side of a plane.
bool sameSide(float ds, float de) { return (ds > 0.0f && de > 0.0f) || (ds < 0.0f && de < 0.0f); }

// Both ends in the plane: the segment runs along it and crosses nothing.
bool inPlane(float ds, float de) { return ds == 0.0f && de == 0.0f; }

Vector3 faceNormal(const Vector3& a, const Vector3& b, const Vector3& c) {
  Vector3 n = (c - b).cross(a - b);
  n.normalize();
  return n;
}

bool isZero(const Vector3& n) { return n.x == 0.0f && n.y == 0.0f && n.z == 0.0f; }

}  // namespace

bool GeometricPrimitive::intersectionTest(SegmentTest& test) const {
  const float friction = frictionOf(*this);
  recomputeWorldTransforms();
  const Transform worldToMesh = m_bodyToWorldTransform.getInverse();
  Segment local = transformed(test.m_currentSegment, worldToMesh);
  const Vector3* v = m_geometry->m_vertices;
  const int count = m_geometry->m_triangle_count;
  const bool fixed = bodyIsFixed(m_entity);
  bool hit = false;

  // Reports a hit on a face of (mesh-frame) normal n; true when the test is finished.
  const auto report = [&](const Vector3& n, float t) {
    SimpleHit h;
    h.m_distance = t;
    h.m_normal = m_bodyToWorldTransform.getRotatedDir(n);
    h.m_primitive = const_cast<GeometricPrimitive*>(this);
    h.m_friction = friction;
    if (test.newHitFound(h)) local = transformed(test.m_currentSegment, worldToMesh);
    hit = true;
    return test.m_isFinished != 0;
  };

  const bool convexScan = m_type == CD_CXGEOMETRIC && (count < kConvexTreeMinimum || !fixed || m_KDOPTree == nullptr);
  if (convexScan) {
    for (int i = 0; i < count; ++i) {
      const TriangleIndices& tri = m_geometry->m_triangles[i];
      const Vector3& a = v[tri.m_verts[0]];
      const Vector3& b = v[tri.m_verts[1]];
      const Vector3& c = v[tri.m_verts[2]];
      const Vector3 n = faceNormal(a, b, c);
      if (isZero(n)) continue;
      const float d = n.dot(a);
      const float ds = n.dot(local.m_start) - d;
      const float de = n.dot(local.m_end) - d;
      if (inPlane(ds, de)) continue;
      if (sameSide(ds, de)) {
        // In front of one face of a convex solid: it cannot be reached.
        if (ds > 0.0f) return hit;
        continue;
      }
      const float t = ds / (ds - de) * local.m_length;
      const Vector3 p = local.m_start + local.m_direction * t;
      if ((a - p).cross(b - p).dot(n) < 0.0f || (b - p).cross(c - p).dot(n) < 0.0f ||
          (c - p).cross(a - p).dot(n) < 0.0f)
        continue;
      if (report(n, t)) return true;
    }
    return hit;
  }

  std::vector<const TriangleIndices*> candidates;
  if (fixed && m_KDOPTree != nullptr) {
    if (!KDOPTree::intersect(local, candidates, m_KDOPTree->m_root)) return false;
  } else if (m_OBBTree != nullptr) {
    if (!m_OBBTree->intersect(local, candidates)) return false;
  } else {
    candidates.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) candidates.push_back(&m_geometry->m_triangles[i]);
  }

  for (const TriangleIndices* tri : candidates) {
    const Vector3& a = v[tri->m_verts[0]];
    const Vector3& b = v[tri->m_verts[1]];
    const Vector3& c = v[tri->m_verts[2]];
    const Vector3 n = faceNormal(a, b, c);
    if (isZero(n)) continue;
    const float d = TriangleUtil::calcPlaneConstant(a, b, c);
    const float ds = n.dot(local.m_start) - d;
    const float de = n.dot(local.m_end) - d;
    if (inPlane(ds, de) || sameSide(ds, de)) continue;
    const float t = ds / (ds - de) * local.m_length;
    const Vector3 p = local.m_start + local.m_direction * t;
    if (!pointInsideTriangle(p, v, *tri)) continue;
    if (report(n, t)) return true;
  }
  return hit;
}

bool PlanarPrimitive::intersectionTest(SegmentTest& test) const {
  recomputeWorldTransforms();
  const Segment& s = test.m_currentSegment;
  const float ds = m_normal.dot(m_worldToBodyTransform.getTransformedPos(s.m_start)) - m_distance;
  const float de = m_normal.dot(m_worldToBodyTransform.getTransformedPos(s.m_end)) - m_distance;
  if (inPlane(ds, de) || sameSide(ds, de)) return false;
  SimpleHit h;
  h.m_distance = ds / (ds - de) * s.m_length;
  h.m_normal = m_normal;  // as stored: the plane's bodies never rotate in practice
  h.m_primitive = const_cast<PlanarPrimitive*>(this);
  h.m_friction = frictionOf(*this);
  test.newHitFound(h);
  return true;
}

bool SphericalPrimitive::intersectionTest(SegmentTest& test) const {
  const Segment& seg = test.m_currentSegment;
  if (!boxesOverlap(m_AABB, seg.m_AABB)) return false;
  recomputeWorldTransforms();
  const Vector3 s = m_worldToBodyTransform.getTransformedPos(seg.m_start);
  const Vector3 d = m_worldToBodyTransform.getRotatedDir(seg.m_direction);
  const float b = s.dot(d);
  const float disc = m_radius * m_radius - (s.dot(s) - b * b);
  if (disc < 0.0f) return false;
  const float t = -b - std::sqrt(disc);
  if (t < 0.0f || t > seg.m_length) return false;
  const Vector3 p = seg.m_start + seg.m_direction * t;
  SimpleHit h;
  h.m_distance = t;
  h.m_normal = (p - m_bodyToWorldTransform.getTranslation()).getNormalized();
  h.m_primitive = const_cast<SphericalPrimitive*>(this);
  h.m_friction = frictionOf(*this);
  test.newHitFound(h);
  return true;
}

bool HeightFieldPrimitive::intersectionTest(SegmentTest& test) const {
  const Segment& seg = test.m_currentSegment;
  if (!boxesOverlap(m_AABB, seg.m_AABB)) return false;
  recomputeWorldTransforms();
  const Segment local = transformed(seg, m_bodyToWorldTransform.getInverse());
  SimpleHit h;
  if (!m_heightfield.intersectSegment(local, h)) return false;
  if (h.m_friction == -1.0f) h.m_friction = frictionOf(*this);
  h.m_normal = m_bodyToWorldTransform.getRotatedDir(h.m_normal);
  h.m_primitive = const_cast<HeightFieldPrimitive*>(this);
  test.newHitFound(h);
  return true;
}

// The height field's own cast, in the field's frame.

bool HeightField::intersectSegment(const Segment& segment, SimpleHit& hit) const {
  const Vector3& start = segment.m_start;
  const Vector3& end = segment.m_end;
  if (segment.m_direction.y > 0.99f || segment.m_direction.y < -0.99f) {
    float h = 0.0f;
    Vector3 n(0.0f, 0.0f, 0.0f);
    getHeightAndNormalAt(start.x, start.z, h, n);
    const float distance = segment.m_direction.y <= 0.0f ? start.y - h : h - start.y;
    if (distance < 0.0f || distance > segment.m_length) return false;
    hit.m_distance = distance;
    hit.m_normal = n;
    return true;
  }
  const float h0 = getHeightAt(start.x, start.z);
  const float h1 = getHeightAt(end.x, end.z);
  const bool startAbove = h0 < start.y;
  const bool endAbove = h1 < end.y;
  if (startAbove == endAbove) return false;
  const float t = (start.y - h0) / ((h1 - h0) - (end.y - start.y));
  const Vector3 p = start + segment.m_direction * (t * segment.m_length);
  float h = 0.0f;
  Vector3 n(0.0f, 0.0f, 0.0f);
  getHeightAndNormalAt(p.x, p.z, h, n);
  hit.m_distance = t * segment.m_length;
  hit.m_normal = n;
  return true;
}

}  // namespace Phys
