// The narrow phase of convex shapes. pair_routines.cpp defines the pair
// routines that Phys::InternalCollide runs itself (declared with the class in
// internal_collide.h: plane or convex shape against mesh, plane or convex
// shape; the fast height field) and their outcome rule, and the steps below,
// which every pair routine takes. They are declared here so that the
// triangle-level routines (triangle_routines.cpp) take them from the same
// place rather than repeating them.
#pragma once

#include <cstdint>
#include <vector>

#include "physics/collide/detector/contact.h"
#include "physics/collide/narrow_phase/cache_manager.h"

namespace Phys {

class GeometricPrimitive;

// Whether a mesh primitive has a shape to collide: a geometry with vertices
// and triangles. A mesh without them yields nothing.
bool hasMeshShape(const GeometricPrimitive* p);

// The pair's manifold line (key from the two ids, A first); a line new to the
// pair starts empty, marked new, with the squared tolerance as its threshold.
ManifoldCache* fetchManifoldLine(CacheManager<int64_t, ManifoldCache>& manager, Collidable* a, Collidable* b,
                                 float tolerance);

// Lists an overlapping pair: with the phantom overlaps when either side is a
// phantom, else with the interpenetrations.
void listOverlap(Collidable* a, Collidable* b, std::vector<CollidablePair>& interpenetrations,
                 std::vector<CollidablePair>& phantoms);

}  // namespace Phys
