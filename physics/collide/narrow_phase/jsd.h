// Phys::JSD: Johnson's sub-distance step of GJK. Given the simplex points
// w[0..n-1] (n = cache->m_count, the newest last), it finds the face, edge or
// vertex of the simplex nearest the origin, writes that point's barycentric
// weights, moves its points (with their support pointers in the cache) to
// the front and sets m_count to their number. Subsets are tested in a fixed
// order (vertices, edges, faces; ascending indices) and the first that
// passes Johnson's test is taken; the whole tetrahedron never is. A point
// counts as outside a subset when adding it would bring the subset's nearest
// point closer by no more than 1e-5 of its distance times the simplex's
// size (a bound relative to the shapes, not an absolute one). When
// rounding lets no subset pass, a fallback applies: for a triangle the last
// edge with positive sub-determinants (else vertex 2); for a tetrahedron the
// nearest positive candidate, unless the tetrahedron encloses the origin.
// Returns false for n of 0 or above 4 and for an enclosing tetrahedron.
// The work area is local: the routine keeps no state between calls.
#pragma once

#include "physics/collide/narrow_phase/cache_manager.h"
#include "physics/math/vector3.h"

namespace Phys {

bool JSD(Vector3* w, GJKCache* cache, float* weights);

}  // namespace Phys
