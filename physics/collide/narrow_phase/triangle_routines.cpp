// Triangle-level pair routines (see triangle_routines.h).
#include "physics/collide/narrow_phase/triangle_routines.h"

#include "physics/collide/narrow_phase/bv_tree_detect.h"
#include "physics/collide/narrow_phase/gjk.h"
#include "physics/collide/narrow_phase/gjk_support.h"
#include "physics/collide/narrow_phase/pair_routines.h"
#include "physics/collide/narrow_phase/tri_tri.h"
#include "physics/collide/narrow_phase/validate_points.h"
#include "physics/collide/shapes/geometric_primitive.h"
#include "physics/collide/shapes/geometry_util.h"
#include "physics/collide/shapes/height_field_primitive.h"
#include "physics/collide/shapes/spherical_primitive.h"
#include "physics/dynamics/entity.h"

namespace Phys {

namespace {

// Measures a shape against a mesh or height field triangle by triangle, while two non-convex
// meshes go straight to the tree-against-tree detectors. The other routines gather candidate
// triangles, carry their corners into the world and measure them one at a time; the first overlap
// lists the pair and ends the routine. A convex mesh shares one loop for soups and height fields,
// which keeps contact points between passes in the pair's manifold line. The sphere routine keeps
// nothing between passes and instead checks each contact against the neighbouring candidates.
// Transforms must be brought up to date before any corner is carried across.
constexpr float kTouching = 1e-5f;
// Compared with a unit normal's dot product against an unnormalised offset, so it is a height
// above the contact plane, not an angle.
constexpr float kFoldEpsilon = 1e-5f;
constexpr float kSameNormal = 0.8f;

bool isPhantom(const Collidable* c) { return c->m_isPhantom != 0; }

// A primitive without an entity counts as not fixed, which keeps the sphere routine off the 14-DOP
// branch for it.
bool bodyIsFixed(const Entity* entity) { return entity != nullptr && entity->isFixed(); }

bool contains(const TriangleIndices& t, uint16_t v) {
  return t.m_verts[0] == v || t.m_verts[1] == v || t.m_verts[2] == v;
}

Vector3 point(const Vector3& v) { return Vector3(v.x, v.y, v.z); }

// The convex mesh against one triangle of three world points: GJK with the
// mesh's hill-climbing wrapper, built once per routine call so each query
// starts its climb where the last one ended.
class TriangleDistance {
 public:
  explicit TriangleDistance(const GeometricPrimitive* A) : m_mesh(GJK_HillConvex::of(A)) {}
  // The wrapper only borrows the three corners, so they must outlive the call. Zeroing the count
  // keeps a simplex from another triangle out of this query; on return the cache holds the simplex
  // that the stability test reads.
  float operator()(const Vector3* triangle, ContactPoint& contact, GJKCache& cache) {
    GJK_Triangle wrapper;
    wrapper.m_vertices = triangle;
    cache.m_count = 0;
    return GJK(m_mesh, wrapper, contact, &cache);
  }

 private:
  GJK_HillConvex m_mesh;
};

// The triangle loop shared by the general height-field and the
// convex-against-soup routines. Candidate i has its corners at world[3 i ..];
// meshB is the soup (null for a height field, whose stored m_pointB stays in
// the world).
void triangleLoop(GeometricPrimitive* A, Primitive* B, const GeometricPrimitive* meshB,
                  const std::vector<Vector3>& world, std::vector<CollidablePair>& interpenetrations,
                  std::vector<CollidablePair>& phantoms, std::vector<CollisionDetails>& contacts, float tolerance,
                  ManifoldCaches& manifolds) {
  // Three consecutive corners make one triangle, so six entries in world give a count of 2.
  const std::size_t count = world.size() / 3;
  if (count == 0) return;
  A->recomputeWorldTransforms();
  B->recomputeWorldTransforms();
  TriangleDistance distance(A);
  ManifoldCache& line = *fetchManifoldLine(manifolds, A, B, tolerance);
  // The refresh comes before the triangle queries because merging compares world positions, and
  // stored ones date from an earlier pass. Walking from the back makes removal by swapping simple:
  // the point moved into slot i has already been checked, so none is skipped.
  for (std::size_t i = line.m_points.size(); i-- > 0;) {
    ContactPoint& p = line.m_points[i];
    const Vector3 a = A->m_bodyToWorldTransform.getTransformedPos(p.m_pointA);
    // Both anchors are carried into the present world, so a stored point follows the bodies. A
    // height field's anchor is already a world point and is used as it stands.
    const Vector3 b = meshB != nullptr ? B->m_bodyToWorldTransform.getTransformedPos(p.m_pointB) : p.m_pointB;
    Vector3 v = a - b;
    const float sq = v.lengthSqrd();
    // With a tolerance of 0.1 a new line's threshold is 0.01: anchors 0.06 apart give 0.0036 and
    // stay with distance 0.06, while anchors 0.12 apart give 0.0144 and are dropped.
    if (sq < line.m_thresholdSqrd) {
      p.m_position = point((a + b) * 0.5f);
      p.m_distance = v.normalize();
      p.m_normal = point(v);
    } else {
      p = line.m_points.back();
      line.m_points.pop_back();
    }
  }
  const bool phantom = isPhantom(A) || isPhantom(B);
  for (std::size_t i = 0; i < count; ++i) {
    GJKCache cache;
    ContactPoint c;
    const float d = distance(&world[3 * i], c, cache);
    // The query answers in world space. A soup's point goes into B's own frame here, so that the
    // next pass's refresh can carry it back out with B's new transform.
    if (meshB != nullptr) c.m_pointB = B->m_worldToBodyTransform.getTransformedPos(c.m_pointB);
    // Returning here skips the final report, so the manifold's points are not listed in this pass;
    // contacts already appended by earlier triangles stay in the list.
    if (d < 0.0f) {
      listOverlap(A, B, interpenetrations, phantoms);
      return;
    }
    // Phantoms are skipped only after the overlap test, so they still list overlaps but never
    // reach the manifold or the contacts. The negated comparison also rejects a distance that is
    // not a number.
    if (!(d < tolerance) || phantom) continue;
    // Only stable contacts are remembered. The others go out at once and have to be found again in
    // the next pass.
    if (InternalCollideUtil::isStableSimplex(cache)) {
      InternalCollideUtil::mergeIntoManifold(line, c);
    } else {
      contacts.push_back({A, B, c, 0});
    }
  }
  if (phantom) return;
  for (const ContactPoint& p : line.m_points) contacts.push_back({A, B, p, 0});
}

}  // namespace

// One rule for both manifolds: the one ValidatePoints keeps (validate_points.h).
bool InternalCollideUtil::isStableSimplex(const GJKCache& cache) { return stableSimplex(cache); }

// The field is cut in its own frame, so A's box is carried there first. The triangles index into
// worldVertices, which holds field coordinates until the last loop turns them into world points in
// place. A's box is read as it stands; only B's transforms are refreshed.
void InternalCollideUtil::heightFieldCandidates(const GeometricPrimitive* A, const HeightFieldPrimitive* B,
                                                std::vector<TriangleIndices>& triangles,
                                                std::vector<Vector3>& worldVertices) {
  B->recomputeWorldTransforms();
  AABB box = A->m_AABB;
  box.transformBy(B->m_worldToBodyTransform);
  B->m_heightfield.polygonizeRegion(box, triangles, worldVertices);
  for (Vector3& v : worldVertices) v = B->m_bodyToWorldTransform.getTransformedPos(v);
}

void InternalCollideUtil::meshCandidates(const GeometricPrimitive* A, const GeometricPrimitive* B, float tolerance,
                                         std::vector<const TriangleIndices*>& candidates) {
  A->recomputeWorldTransforms();
  B->recomputeWorldTransforms();
  if (B->m_KDOPTree != nullptr) {
    if (A->m_OBB == nullptr) return;  // a convex mesh holds its box once it joined the detector
    // Read right to left: A's frame to the world, then the world to B's frame, where the 14-DOP
    // tree is tested.
    const Transform aToB = B->m_worldToBodyTransform * A->m_bodyToWorldTransform;
    KDOPTree::intersect(KDop14(*A->m_OBB, aToB, tolerance), candidates, B->m_KDOPTree->m_root);
    return;
  }
  if (B->m_OBBTree == nullptr) return;
  const Transform bToA = A->m_worldToBodyTransform * B->m_bodyToWorldTransform;
  if (A->m_OBB != nullptr) {
    // The box has its own frame inside A's body, so B's coordinates go through A's body frame and
    // then through the inverse of the box's placement.
    BVTreeIntersect<OBB>::SINGLE_find_intersections(
        *A->m_OBB, *B->m_OBBTree, A->m_OBB->m_BVToBodyTransform.getInverse() * bToA, candidates, tolerance);
  } else {
    BVTreeIntersect<OBB>::SINGLE_find_intersections(A->m_AABB, *B->m_OBBTree, bToA, candidates, tolerance);
  }
}

void CXGeometricHeightField(GeometricPrimitive* A, HeightFieldPrimitive* B,
                            std::vector<CollidablePair>& interpenetrations, std::vector<CollidablePair>& phantoms,
                            std::vector<CollisionDetails>& contacts, float tolerance, ManifoldCaches& manifolds) {
  if (!hasMeshShape(A)) return;
  std::vector<TriangleIndices> triangles;
  std::vector<Vector3> vertices;
  InternalCollideUtil::heightFieldCandidates(A, B, triangles, vertices);
  std::vector<Vector3> world;
  world.reserve(3 * triangles.size());
  // Shared vertices are written out once per triangle, because the loop finds triangle i's corners
  // at 3 i without any indices.
  for (const TriangleIndices& t : triangles)
    for (uint16_t k : t.m_verts) world.push_back(vertices[k]);
  triangleLoop(A, B, nullptr, world, interpenetrations, phantoms, contacts, tolerance, manifolds);
}

void CXGeometricGeometric(GeometricPrimitive* A, GeometricPrimitive* B, std::vector<CollidablePair>& interpenetrations,
                          std::vector<CollidablePair>& phantoms, std::vector<CollisionDetails>& contacts,
                          float tolerance, ManifoldCaches& manifolds) {
  // Checked before gathering candidates, since the corners below are read through B's geometry.
  if (!hasMeshShape(A) || B->m_geometry == nullptr) return;
  std::vector<const TriangleIndices*> candidates;
  InternalCollideUtil::meshCandidates(A, B, tolerance, candidates);
  std::vector<Vector3> world;
  world.reserve(3 * candidates.size());
  for (const TriangleIndices* t : candidates)
    for (uint16_t k : t->m_verts)
      world.push_back(B->m_bodyToWorldTransform.getTransformedPos(B->m_geometry->m_vertices[k]));
  triangleLoop(A, B, B, world, interpenetrations, phantoms, contacts, tolerance, manifolds);
}

// With radius 1 and the centre 1.05 from the triangle, d is 0.05; at tolerance 0.1 the sphere's
// point lies 0.05 from the triangle and the position 0.025 from it. A distance query that answers
// 0 gives d = -radius and so ends as an overlap.
float InternalCollideUtil::triSphere(const Vector3* triangle, const Vector3& centre, float radius,
                                     ContactPoint& contact, int& feature, float tolerance) {
  Vector3 q;
  const float dist = TTintersection::closestPointTri(centre, triangle, q, feature);
  const float d = dist - radius;
  // Leaving here also protects the normal: past this line the centre is at least 1e-5 from q for
  // any radius of 0 or more, so the difference has a length to normalise.
  if (d < kTouching) return -1.0f;
  // A d exactly equal to the tolerance passes and writes the contact, but the sphere routine then
  // drops it with its strict comparison.
  if (d > tolerance) return d;
  const Vector3 n = (centre - q).getNormalized();
  const Vector3 s = point(centre - n * radius);
  contact.m_normal = n;
  contact.m_position = point((s + q) * 0.5f);
  contact.m_distance = d;
  contact.m_pointA = s;
  contact.m_pointB = point(q);
  return d;
}

// The feature code is unpacked with its three base-3 digits: 22 gives kind 1, first 1 and second
// 2, the edge 1-2; 7 gives kind 1, first 2 and second 0, the edge 2-0. Neighbours are recognised
// by shared vertex indices and only among the candidates, so a triangle the tree culled cannot
// veto a contact.
bool InternalCollideUtil::isValidTriContact(const CollisionDetails& record, const TriangleIndices* triangle,
                                            const Vector3* vertices, int feature,
                                            const std::vector<const TriangleIndices*>& candidates,
                                            const Transform& bodyToWorld) {
  const Vector3& N = record.m_contact.m_normal;
  const int kind = feature % 3;
  const int first = (feature / 3) % 3;
  const int second = (feature / 9) % 3;
  if (kind == 0) {
    const uint16_t v = triangle->m_verts[first];
    for (const TriangleIndices* c : candidates) {
      if (c == nullptr || !contains(*c, v)) continue;
      for (uint16_t other : c->m_verts) {
        if (other == v) continue;
        // Only the direction from the shared vertex matters, so rotation is enough. With an upward
        // normal, an edge climbing 0.1 gives 0.1 and drops the contact; a level one gives 0 and
        // keeps it.
        const Vector3 e = bodyToWorld.getRotatedDir(vertices[other] - vertices[v]);
        if (N.dot(e) > kFoldEpsilon) return false;
      }
    }
    return true;
  }
  if (kind == 1) {
    const uint16_t a = triangle->m_verts[first];
    const uint16_t b = triangle->m_verts[second];
    for (const TriangleIndices* c : candidates) {
      // The contact's own triangle is skipped by address; any other candidate holding both edge
      // vertices is a neighbour across the edge.
      if (c == nullptr || c == triangle || !contains(*c, a) || !contains(*c, b)) continue;
      // The first vertex stands in only when no vertex differs from a and b, as in a triangle with
      // repeated indices.
      uint16_t w = c->m_verts[0];
      for (uint16_t x : c->m_verts)
        if (x != a && x != b) {
          w = x;
          break;
        }
      const Vector3 p = bodyToWorld.getTransformedPos(vertices[w]);
      // The stored point must still be in world space here, as triSphere leaves it, because p is a
      // world point.
      if (N.dot(p - record.m_contact.m_pointB) > kFoldEpsilon) return false;
    }
    return true;
  }
  // A contact inside the face has no neighbour to consult and is kept.
  return true;
}

// Points merged earlier in the same pass are targets too, so neighbouring triangles touching at
// one spot collapse into one point. The newer contact replaces the whole record, anchors included,
// and the next refresh measures from those.
void InternalCollideUtil::mergeIntoManifold(ManifoldCache& line, const ContactPoint& contact) {
  for (ContactPoint& stored : line.m_points) {
    if ((stored.m_position - contact.m_position).lengthSqrd() < line.m_thresholdSqrd &&
        stored.m_normal.dot(contact.m_normal) > kSameNormal) {
      stored = contact;
      return;
    }
  }
  line.m_points.push_back(contact);
}

void GeometricGeometric(GeometricPrimitive* A, GeometricPrimitive* B, std::vector<CollidablePair>& interpenetrations,
                        std::vector<CollidablePair>&, std::vector<CollisionDetails>& contacts, float tolerance) {
  if (A->m_OBBTree != nullptr && B->m_OBBTree != nullptr) {
    BVTreeDetect::FindAllCollisionsUsingBVTree(A, B, interpenetrations, contacts, tolerance);
    return;
  }
  // At most one of the two tests below can succeed: both together would need an OBB tree on each
  // mesh, and that case has returned above. If neither does, nothing is reported.
  GeometricPrimitive* first = nullptr;
  GeometricPrimitive* second = nullptr;
  if (A->m_KDOPTree != nullptr && B->m_OBBTree != nullptr) {
    first = A;
    second = B;
  }
  if (B->m_KDOPTree != nullptr && A->m_OBBTree != nullptr) {
    first = B;
    second = A;
  }
  if (first != nullptr) BVTreeDetect::FindAllKDOPtoOBBCollisions(first, second, interpenetrations, contacts, tolerance);
}

void CXImplicitGeometric(CXImplicitPrimitive* A, GeometricPrimitive* B, std::vector<CollidablePair>& interpenetrations,
                         std::vector<CollidablePair>& phantoms, std::vector<CollisionDetails>& contacts,
                         float tolerance) {
  // The cast below is unchecked, so subtype 0 must belong to spheres alone.
  if (A->getSubType() != 0) return;
  CXImplicitSphereGeometric(static_cast<SphericalPrimitive*>(A), B, interpenetrations, phantoms, contacts, tolerance);
}

void CXImplicitSphereGeometric(SphericalPrimitive* A, GeometricPrimitive* B,
                               std::vector<CollidablePair>& interpenetrations, std::vector<CollidablePair>& phantoms,
                               std::vector<CollisionDetails>& contacts, float tolerance) {
  A->recomputeWorldTransforms();
  B->recomputeWorldTransforms();
  const Geometry& g = *B->m_geometry;
  std::vector<const TriangleIndices*> candidates;
  if (bodyIsFixed(B->m_entity) && B->m_KDOPTree != nullptr) {
    const Vector3 boxCentre = (A->m_AABB.m_min + A->m_AABB.m_max) * 0.5f;
    // The tree is in the mesh's own frame, so the sphere is brought to it; the radius carries over
    // unchanged.
    const Vector3 c = B->m_worldToBodyTransform.getTransformedPos(point(boxCentre));
    KDOPTree::intersect(KDop14(c, A->m_radius, tolerance), candidates, B->m_KDOPTree->m_root);
  } else if (B->m_OBBTree != nullptr) {
    BVTreeIntersect<OBB>::SINGLE_find_intersections(A->m_AABB, *B->m_OBBTree,
                                                    A->m_bodyToWorldTransform.getInverse() * B->m_bodyToWorldTransform,
                                                    candidates, tolerance);
  } else {
    // Without a usable tree every triangle is a candidate. Their order decides the order of
    // contacts and, when an overlap ends the loop, which contacts were appended before it.
    for (int i = 0; i < g.m_triangle_count; ++i) candidates.push_back(&g.m_triangles[i]);
    // A fixed-seed order: runs repeat exactly.
    GeometryUtil::shuffle(candidates.data(), static_cast<int>(candidates.size()));
  }
  if (candidates.empty()) return;

  const Vector3 centre = A->m_bodyToWorldTransform.getTranslation();
  for (const TriangleIndices* tri : candidates) {
    Vector3 world[3];
    for (int k = 0; k < 3; ++k) world[k] = B->m_bodyToWorldTransform.getTransformedPos(g.m_vertices[tri->m_verts[k]]);
    CollisionDetails record;
    record.m_objectA = A;
    record.m_objectB = B;
    int feature = 0;
    const float d = InternalCollideUtil::triSphere(world, centre, A->m_radius, record.m_contact, feature, tolerance);
    if (d < 0.0f) {
      listOverlap(A, B, interpenetrations, phantoms);
      return;
    }
    if (isPhantom(A) || isPhantom(B) || !(d < tolerance)) continue;
    // This must follow triSphere, which fills the normal, the point and the feature code it reads.
    // The whole candidate list is passed because the neighbours are looked up in it, and the
    // vertices stay in the mesh's frame because the check transforms them itself.
    if (InternalCollideUtil::isValidTriContact(record, tri, g.m_vertices, feature, candidates,
                                               B->m_bodyToWorldTransform))
      contacts.push_back(record);
  }
}

}  // namespace Phys
