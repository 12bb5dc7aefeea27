// Segment slab tests and tree descents (see segment_slabs.h).
#include "physics/collide/queries/segment_slabs.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

#include "physics/collide/volumes/kdop14.h"
#include "physics/collide/volumes/obb.h"
#include "physics/collide/volumes/tree_walk.h"

namespace Phys {

namespace {

constexpr float kParallel = 1e-4f;

// Narrows [tmin, tmax] by the slab lo..hi along one axis, where the segment
// starts at p and moves by d per unit of length; scale shrinks the parameters
// (0.5 measures half distances). A direction all but parallel to the slab
// (|d| < 1e-4) leaves the interval alone when the start lies in the slab,
// boundaries included, and misses otherwise: multiplying an infinite inverse
// by a zero offset would instead cut the interval to 0 and lose a segment
// running along the slab's face. False when the segment misses the slab.
bool clipSlab(float lo, float hi, float p, float d, float scale, float length, float& tmin, float& tmax) {
  if (std::fabs(d) < kParallel) return p >= lo && p <= hi;
  const float inv = 1.0f / d;
  float nearT = inv * scale * (lo - p);
  float farT = inv * scale * (hi - p);
  if (d < 0.0f) std::swap(nearT, farT);
  if (nearT > length || farT < 0.0f) return false;
  tmin = std::max(tmin, nearT);
  tmax = std::min(tmax, farT);
  return true;
}

bool boxesOverlap(const AABB& a, const AABB& b) {
  return a.m_min.x <= b.m_max.x && b.m_min.x <= a.m_max.x && a.m_min.y <= b.m_max.y && b.m_min.y <= a.m_max.y &&
         a.m_min.z <= b.m_max.z && b.m_min.z <= a.m_max.z;
}

// The segment in the box's own frame, as the box test wants it.
bool segmentMeetsBox(const Segment& segment, const OBB& box) {
  const Transform toBox = box.m_BVToBodyTransform.getInverse();
  Segment local;
  local.m_start = toBox.getTransformedPos(segment.m_start);
  local.m_end = toBox.getTransformedPos(segment.m_end);
  local.m_direction = toBox.getRotatedDir(segment.m_direction);
  local.m_length = segment.m_length;
  local.updateAABB();
  const AABB extent(Vector3(-box.m_extent.x, -box.m_extent.y, -box.m_extent.z),
                    Vector3(box.m_extent.x, box.m_extent.y, box.m_extent.z));
  return AABBSegmentIntersectionTest(local, extent);
}

}  // namespace

bool AABBSegmentIntersectionTest(const Segment& segment, const AABB& box) {
  if (!boxesOverlap(segment.m_AABB, box)) return false;
  float tmin = -FLT_MAX;
  float tmax = FLT_MAX;
  const float s[3] = {segment.m_start.x, segment.m_start.y, segment.m_start.z};
  const float d[3] = {segment.m_direction.x, segment.m_direction.y, segment.m_direction.z};
  const float lo[3] = {box.m_min.x, box.m_min.y, box.m_min.z};
  const float hi[3] = {box.m_max.x, box.m_max.y, box.m_max.z};
  for (int a = 0; a < 3; ++a)
    // Half distances: a conservative filter; the exact triangle tests follow.
    if (!clipSlab(lo[a], hi[a], s[a], d[a], 0.5f, segment.m_length, tmin, tmax)) return false;
  return tmin <= tmax;
}

bool KDop14::intersects(const Segment& segment) const {
  float tmin = -FLT_MAX;
  float tmax = FLT_MAX;
  for (int a = 0; a < numAxes; ++a) {
    const float p = axes[a].dot(segment.m_start);
    const float d = axes[a].dot(segment.m_direction);
    if (!clipSlab(m_min[a], m_max[a], p, d, 1.0f, segment.m_length, tmin, tmax)) return false;
  }
  return tmin <= tmax;
}

bool KDOPTree::intersect(const Segment& segment, std::vector<const TriangleIndices*>& out, const KDOPNode* node) {
  return collectLeafTriangles(
      node, [&](const KDOPNode& n) { return n.m_kdop.intersects(segment); }, out);
}

bool BVTree<OBB>::intersect(const Segment& segment, std::vector<const TriangleIndices*>& out) const {
  return intersect(segment, out, getRoot());
}

bool BVTree<OBB>::intersect(const Segment& segment, std::vector<const TriangleIndices*>& out, const Node* node) const {
  return collectLeafTriangles(
      node, [&](const Node& n) { return segmentMeetsBox(segment, n.m_bv); }, out);
}

}  // namespace Phys
