// Narrow-phase pair routines that meet a shape triangle by triangle, and
// their helpers.
//
// Pair routines follow the narrow phase's contract: A is the primitive of the
// higher shape code, contacts carry a unit normal from B towards A and a
// separation of at least 0, and the routines only append to the three lists.
// Outcome of a measured distance d against the tolerance t: d < 0 makes the
// pair interpenetrate (the phantom list when either primitive is a phantom)
// and ends the routine; 0 <= d < t is a contact unless a phantom is involved;
// d >= t is nothing.
//
// - `GeometricGeometric`: two non-convex meshes through their trees (both OBB
//   trees when both move; a fixed mesh's 14-DOP tree against a moving mesh's
//   OBB tree, the fixed one first); two fixed meshes are not tested.
// - `CXImplicitGeometric`: a convex implicit shape against a non-convex mesh;
//   only spheres are handled (`CXImplicitSphereGeometric`). The sphere takes
//   candidate triangles from the mesh's 14-DOP tree (fixed mesh), its OBB tree,
//   or all triangles in a fixed-seed shuffled order, and reports one contact
//   per triangle that `isValidTriContact` keeps: a vertex or edge contact is
//   dropped where a neighbouring candidate rises above the contact plane (a
//   fold towards the sphere), so a sphere in a valley rests on the faces and
//   not on the crease.
//
// - `CXGeometricHeightField` (a general height field, not the fast one) and
//   `CXGeometricGeometric` (a convex mesh against a non-convex one) share the
//   triangle loop: candidate triangles (the field's polygonisation of the
//   convex mesh's box; the soup's 14-DOP or OBB tree against the convex mesh's
//   OBB), the pair's manifold line refreshed (stored points still within the
//   tolerance re-measured, the others dropped), then one distance query per
//   triangle. A contact whose simplex is stable (vertex-face, face-vertex or
//   edge-edge) merges into the manifold; any other is reported at once. After
//   the last triangle the whole manifold is reported. No candidates: nothing,
//   and the line is not touched. The distance query is GJK between the convex
//   mesh (its hill-climbing wrapper) and one triangle of three world points
//   (`GJK_Triangle`): -1 when touching or overlapping, else the contact
//   (normal from the triangle towards the mesh, m_pointA in the convex mesh's
//   own frame, m_pointB in the world, or in the soup's frame once stored) and
//   the simplex that decides stability.
//
// `InternalCollideUtil::mergeIntoManifold` is the manifold merge of the
// triangle loop: a stable contact overwrites the first stored point within
// the line's squared threshold whose normal is within about 37 degrees (dot
// above 0.8), else joins the list; the list has no bound.
#pragma once

#include <cstdint>
#include <vector>

#include "physics/collide/detector/contact.h"
#include "physics/collide/narrow_phase/cache_manager.h"
#include "physics/collide/shapes/geometry.h"
#include "physics/math/transform.h"
#include "physics/math/vector3.h"

namespace Phys {

class CXImplicitPrimitive;
class GeometricPrimitive;
class HeightFieldPrimitive;
class SphericalPrimitive;

using ManifoldCaches = CacheManager<int64_t, ManifoldCache>;

class InternalCollideUtil {
 public:
  // Sphere (centre, radius) against a triangle of three world points. Returns
  // -1 when closer than 1e-5 (touching or overlapping; contact not written),
  // the separation d when above tolerance (not written), else d with the
  // contact written: normal from the triangle to the centre, position halfway
  // between the sphere's nearest point (m_pointA) and the triangle's
  // (m_pointB). feature is the triangle's closest feature (tri_tri.h codes).
  static float triSphere(const Vector3* triangle, const Vector3& centre, float radius, ContactPoint& contact,
                         int& feature, float tolerance);
  // Whether a contact on feature of triangle (vertex indices into the mesh's
  // own vertices) survives the neighbouring candidates (see above).
  static bool isValidTriContact(const CollisionDetails& record, const TriangleIndices* triangle,
                                const Vector3* vertices, int feature,
                                const std::vector<const TriangleIndices*>& candidates, const Transform& bodyToWorld);
  // Merges a stable contact into a manifold line (see above).
  static void mergeIntoManifold(ManifoldCache& line, const ContactPoint& contact);
  // Vertex-face, face-vertex or edge-edge, read from the simplex's support points.
  static bool isStableSimplex(const GJKCache& cache);
  // Candidates of the general height-field routine: the field's triangles
  // under A's world box, their vertices carried into the world.
  static void heightFieldCandidates(const GeometricPrimitive* A, const HeightFieldPrimitive* B,
                                    std::vector<TriangleIndices>& triangles, std::vector<Vector3>& worldVertices);
  // Candidates of the convex-mesh-against-soup routine (B's triangles); none
  // when B holds neither tree.
  static void meshCandidates(const GeometricPrimitive* A, const GeometricPrimitive* B, float tolerance,
                             std::vector<const TriangleIndices*>& candidates);
};

void GeometricGeometric(GeometricPrimitive* A, GeometricPrimitive* B, std::vector<CollidablePair>& interpenetrations,
                        std::vector<CollidablePair>& phantoms, std::vector<CollisionDetails>& contacts,
                        float tolerance);
void CXImplicitGeometric(CXImplicitPrimitive* A, GeometricPrimitive* B, std::vector<CollidablePair>& interpenetrations,
                         std::vector<CollidablePair>& phantoms, std::vector<CollisionDetails>& contacts,
                         float tolerance);
void CXGeometricHeightField(GeometricPrimitive* A, HeightFieldPrimitive* B,
                            std::vector<CollidablePair>& interpenetrations, std::vector<CollidablePair>& phantoms,
                            std::vector<CollisionDetails>& contacts, float tolerance, ManifoldCaches& manifolds);
void CXGeometricGeometric(GeometricPrimitive* A, GeometricPrimitive* B, std::vector<CollidablePair>& interpenetrations,
                          std::vector<CollidablePair>& phantoms, std::vector<CollisionDetails>& contacts,
                          float tolerance, ManifoldCaches& manifolds);
void CXImplicitSphereGeometric(SphericalPrimitive* A, GeometricPrimitive* B,
                               std::vector<CollidablePair>& interpenetrations, std::vector<CollidablePair>& phantoms,
                               std::vector<CollisionDetails>& contacts, float tolerance);

}  // namespace Phys
