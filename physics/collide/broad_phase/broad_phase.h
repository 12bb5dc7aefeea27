// The broad phase of the collision detector: sweep and prune along one axis.
// Every collidable's world box becomes an extent on the axis; extent lists are
// kept sorted by their minimum, so a forward walk meets only the boxes that
// may overlap. The detector's broad-phase members (isPossibleCollision,
// possible, appendNormalOrder, initAABB, aabbSweep, the two sweeps; declared
// with Phys::InternalCollide in internal_collide.h) are defined in
// broad_phase.cpp on top of the pieces declared here. They stand apart from
// the detector because they need nothing of it: the sweep's record, its order
// and its box test.
#pragma once

#include <vector>

#include "physics/collide/shapes/collidable.h"
#include "physics/math/aabb.h"
#include "physics/math/vector3.h"

namespace Phys {

// One collidable's box projected on the sweep axis, with a copy of the box as
// it was when the extent was built (the awake walk rejects on it without
// reaching into the collidable).
struct SweepExtent {
  float m_min = 0.0f;
  float m_max = 0.0f;
  Collidable* m_collidable = nullptr;
  AABB m_box;
  bool operator<(const SweepExtent& other) const { return m_min < other.m_min; }
};

// Whether two boxes overlap, faces touching included.
inline bool boxesOverlap(const AABB& a, const AABB& b) {
  return a.m_min.x <= b.m_max.x && b.m_min.x <= a.m_max.x && a.m_min.y <= b.m_max.y && b.m_min.y <= a.m_max.y &&
         a.m_min.z <= b.m_max.z && b.m_min.z <= a.m_max.z;
}

// One extent per collidable, in the list's order, from its current box.
void buildExtents(std::vector<SweepExtent>& extents, const std::vector<Collidable*>& collidables, const Vector3& axis);

// Sorts by minimum; equal minima go by id, so the candidate order is the same
// on every run.
void sortExtents(std::vector<SweepExtent>& extents);

}  // namespace Phys
