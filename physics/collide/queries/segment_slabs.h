// Slab tests of a segment against boxes, and the segment descents of the
// 14-DOP and OBB trees (declared with their trees: KDop14::intersects,
// KDOPTree::intersect, BVTree<OBB>::intersect).
//
// `AABBSegmentIntersectionTest` is a conservative filter for the OBB-tree
// descent: after an inclusive box-against-segment-box test it clips the line
// against the three slabs with parameters measured in half distances, so it
// may admit a box somewhat beyond the segment's end but never rejects a box
// the segment crosses. A direction component below 1e-4 in size counts as
// parallel to that slab: the segment then meets the slab when its start lies
// in it, boundaries included (a ray along a box face meets the box), and no
// division by zero happens. The 14-DOP test is the exact slab test over its
// seven axes. All in one frame, chosen by the caller.
#pragma once

#include "physics/collide/queries/segment_test.h"
#include "physics/math/aabb.h"

namespace Phys {

bool AABBSegmentIntersectionTest(const Segment& segment, const AABB& box);

}  // namespace Phys
