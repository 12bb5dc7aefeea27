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
// `InternalCollideUtil::mergeIntoManifold` is the manifold merge of the
// triangle loop: a stable contact overwrites the first stored point within
// the line's squared threshold whose normal is within about 37 degrees (dot
// above 0.8), else joins the list; the list has no bound.
#pragma once

#include <vector>

#include "physics/collide/cache_manager.h"
#include "physics/collide/contact.h"
#include "physics/collide/geometry.h"
#include "physics/math/transform.h"
#include "physics/math/vector3.h"

namespace Phys {

class CXImplicitPrimitive;
class GeometricPrimitive;
class SphericalPrimitive;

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
};

void GeometricGeometric(GeometricPrimitive* A, GeometricPrimitive* B, std::vector<CollidablePair>& interpenetrations,
                        std::vector<CollidablePair>& phantoms, std::vector<CollisionDetails>& contacts,
                        float tolerance);
void CXImplicitGeometric(CXImplicitPrimitive* A, GeometricPrimitive* B, std::vector<CollidablePair>& interpenetrations,
                         std::vector<CollidablePair>& phantoms, std::vector<CollisionDetails>& contacts,
                         float tolerance);
void CXImplicitSphereGeometric(SphericalPrimitive* A, GeometricPrimitive* B,
                               std::vector<CollidablePair>& interpenetrations, std::vector<CollidablePair>& phantoms,
                               std::vector<CollisionDetails>& contacts, float tolerance);

}  // namespace Phys
