// Sphere against triangle meshes (folds and floors), the mesh-mesh routine
// through the trees, and the manifold merge.
#include "physics/collide/narrow_phase/triangle_routines.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "rigs/physics/mesh_builders.h"
#include "phys_expect.h"
#include "physics/collide/narrow_phase/bv_tree_detect.h"
#include "physics/collide/shapes/geometric_primitive.h"
#include "physics/collide/shapes/spherical_primitive.h"
#include "physics/dynamics/primitive_blueprint.h"
#include "physics/dynamics/rigid_body.h"
#include "triangle_fixtures.h"

namespace {

using Phys::CollidablePair;
using Phys::CollisionDetails;
using Phys::ContactPoint;
using Phys::GeometricPrimitive;
using Phys::Geometry;
using Phys::Quaternion;
using Phys::RigidBody;
using Phys::SphericalPrimitive;
using Phys::Vector3;
using phys_test::expectVec;

constexpr float kTolerance = 0.2f;

// Position and rotation are written directly, so the transform derived from them has to be
// recomputed before anything reads it.
void place(RigidBody& body, const Vector3& position) {
  body.m_position = position;
  body.m_rotation = Quaternion();
  body.recomputeTransform();
}

// A mesh on a body at position; mass 0 makes it fixed. With precompute, the
// boxes and trees a detector would give it.
GeometricPrimitive* addMesh(RigidBody& body, Geometry* g, float mass, const Vector3& position, bool precompute = true) {
  Phys::GeometricPrimitiveBlueprint bp;
  // The trees built from a mesh point at the triangles of g itself, so g must outlive the body.
  bp.m_geometry = g;
  bp.m_mass = mass;
  auto* p = static_cast<GeometricPrimitive*>(body.addPrimitive(bp));
  place(body, position);
  // Comes after the placing, so that the collision data belong to the final pose.
  if (precompute) p->precomputeCDinfo(kTolerance);
  return p;
}

SphericalPrimitive* addSphere(RigidBody& body, float radius, const Vector3& centre) {
  Phys::SphericalPrimitiveBlueprint bp;
  bp.m_radius = radius;
  bp.m_mass = 1.0f;
  auto* p = static_cast<SphericalPrimitive*>(body.addPrimitive(bp));
  place(body, centre);
  p->precomputeCDinfo(kTolerance);
  return p;
}

struct Outcome {
  std::vector<CollidablePair> interpenetrations;
  std::vector<CollidablePair> phantoms;
  std::vector<CollisionDetails> contacts;
};

// Runs the sphere routine once on bodies that end with this function. The primitive pointers in
// the returned lists are dead by then, which is why the objects are compared in here; callers may
// use only the sizes and the contact points.
Outcome sphereAgainst(Geometry* mesh, const Vector3& centre, bool meshHasTree = true) {
  RigidBody meshBody;
  GeometricPrimitive* B = addMesh(meshBody, mesh, 0.0f, Vector3(), meshHasTree);
  RigidBody sphereBody;
  SphericalPrimitive* A = addSphere(sphereBody, 0.5f, centre);
  Outcome out;
  Phys::CXImplicitGeometric(A, B, out.interpenetrations, out.phantoms, out.contacts, kTolerance);
  for (const CollisionDetails& c : out.contacts) {
    EXPECT_EQ(c.m_objectA, A);
    EXPECT_EQ(c.m_objectB, B);
  }
  return out;
}

TEST(PhysSphereMesh, SphereOverTheFoldKeepsFacesAndDropsRisingFolds) {
  // The vector (-1, 8, 1) divided by its length, sqrt(66) = 8.12404, gives 0.123091 and 0.984732:
  // the normals of the two faces when the fold is raised by 0.25.
  const float n1 = 0.123091f;
  const float n2 = 0.984732f;
  struct Case {
    float y;
    Vector3 centre;
    std::vector<Vector3> normals;
    float distance;
  };
  // Over a flat or falling fold the crease is nearest for both triangles, giving two equal
  // contacts at 0.6 - 0.5 = 0.1. Over a rising fold each face has its own foot: 0.6 * 0.984732 -
  // 0.5 = 0.090839. In the last row the sphere is off the crease. The face on its side gives 4.5 /
  // 8.12404 - 0.5 = 0.053912, while the other triangle is nearest at the crease, about 0.136 away.
  // That is within the tolerance, yet the contact is dropped.
  const Case cases[] = {
      {0.0f, Vector3(0, 0.6f, 0), {Vector3(0, 1, 0), Vector3(0, 1, 0)}, 0.1f},
      {-0.25f, Vector3(0, 0.6f, 0), {Vector3(0, 1, 0), Vector3(0, 1, 0)}, 0.1f},
      {0.25f, Vector3(0, 0.6f, 0), {Vector3(-n1, n2, n1), Vector3(n1, n2, -n1)}, 0.090839f},
      {0.25f, Vector3(0.15f, 0.6f, -0.15f), {Vector3(-n1, n2, n1)}, 0.053912f},
  };
  for (const Case& c : cases) {
    auto fold = phys_test::makeFold(c.y);
    const Outcome out = sphereAgainst(fold.get(), c.centre);
    EXPECT_TRUE(out.interpenetrations.empty());
    ASSERT_EQ(out.contacts.size(), c.normals.size()) << c.y << " " << c.centre.x;
    for (const CollisionDetails& d : out.contacts) {
      EXPECT_NEAR(d.m_contact.m_distance, c.distance, 1e-5f);
      bool matched = false;
      // The order of the contacts is left open: a normal may match either entry, and the size
      // check above fixes how many there are.
      for (const Vector3& n : c.normals) matched = matched || (d.m_contact.m_normal - n).length() < 1e-5f;
      EXPECT_TRUE(matched) << d.m_contact.m_normal.x << "," << d.m_contact.m_normal.y << "," << d.m_contact.m_normal.z;
      // Halfway between the crease at 0 and the sphere's lowest point at 0.1.
      if (c.y <= 0.0f) expectVec(d.m_contact.m_position, 0, 0.05f, 0, 1e-5f);  // on the crease
    }
  }
}

TEST(PhysSphereMesh, SixEdgeContactsOverAnInnerVertexOfTheFloor) {
  auto floor = phys_test::makeFloor8();
  for (bool tree : {true, false}) {  // from the 14-DOP tree, or every triangle shuffled
    const Outcome out = sphereAgainst(floor.get(), Vector3(4, 0.6f, 4), tree);
    // Six triangles meet at the inner vertex (4, 0, 4) and each reports its own contact there.
    // This routine does not merge coincident points, and the count must be the same with and
    // without a tree.
    ASSERT_EQ(out.contacts.size(), 6u) << tree;
    for (const CollisionDetails& d : out.contacts) {
      EXPECT_NEAR(d.m_contact.m_distance, 0.1f, 1e-5f);
      expectVec(d.m_contact.m_normal, 0, 1, 0, 1e-6f);
      expectVec(d.m_contact.m_pointB, 4, 0, 4, 1e-6f);
      expectVec(d.m_contact.m_pointA, 4, 0.1f, 4, 1e-6f);
    }
  }
}

TEST(PhysSphereMesh, PenetrationPhantomsAndOtherImplicitShapes) {
  auto floor = phys_test::makeFloor8();
  // The lowest point of the sphere is at 0.3 - 0.5 = -0.2, below the floor.
  const Outcome sunk = sphereAgainst(floor.get(), Vector3(2.5f, 0.3f, 2.5f));
  EXPECT_EQ(sunk.interpenetrations.size(), 1u);
  EXPECT_TRUE(sunk.contacts.empty());

  RigidBody meshBody;
  GeometricPrimitive* B = addMesh(meshBody, floor.get(), 0.0f, Vector3());
  RigidBody sphereBody;
  SphericalPrimitive* A = addSphere(sphereBody, 0.5f, Vector3(4, 0.6f, 4));
  A->m_isPhantom = 1;
  Outcome out;
  Phys::CXImplicitGeometric(A, B, out.interpenetrations, out.phantoms, out.contacts, kTolerance);
  EXPECT_TRUE(out.contacts.empty());  // a phantom within tolerance: nothing at all
  place(sphereBody, Vector3(4, 0.3f, 4));
  // The sphere has moved, so its collision data must be computed again before the next query.
  A->precomputeCDinfo(kTolerance);
  Phys::CXImplicitGeometric(A, B, out.interpenetrations, out.phantoms, out.contacts, kTolerance);
  // The lists still hold whatever the first call put there, so a size of 1 also shows that the
  // phantom merely near the floor was not listed.
  EXPECT_EQ(out.phantoms.size(), 1u);
  EXPECT_TRUE(out.interpenetrations.empty());
}

TEST(PhysSphereMesh, TriSphereAtTheThresholds) {
  // The sphere's centre projects to (0.5, 0, -0.2), inside this triangle, so the distance is
  // measured to the face.
  const Vector3 tri[3] = {Vector3(-1, 0, -1), Vector3(1, 0, 1), Vector3(1, 0, -1)};
  struct Case {
    float height;  // of the sphere's lowest point above the triangle
    float result;
    bool written;
  };
  // A gap of 5e-6 is already treated as penetration and returns -1. A gap of 0.3 is returned as
  // measured, but as it exceeds the tolerance of 0.2 the contact is left alone.
  const Case cases[] = {{5e-6f, -1.0f, false}, {0.1f, 0.1f, true}, {0.3f, 0.3f, false}};
  for (const Case& c : cases) {
    ContactPoint contact;
    int feature = -1;
    const float d =
        Phys::InternalCollideUtil::triSphere(tri, Vector3(0.5f, 0.5f + c.height, -0.2f), 0.5f, contact, feature, 0.2f);
    EXPECT_NEAR(d, c.result, 1e-5f) << c.height;
    // A new ContactPoint is expected to start with distance 0, so a nonzero value means that the
    // routine has filled it in.
    EXPECT_EQ(contact.m_distance != 0.0f, c.written) << c.height;
  }
}

TEST(PhysManifold, StableContactReplacesANearPointWithASimilarNormal) {
  const float cos30 = 0.8660254f;
  const float sin30 = 0.5f;
  const float cos45 = 0.70710677f;
  struct Case {
    Vector3 normal;
    std::size_t points;
  };
  // The new normals lean 30 and 45 degrees from the stored one. The first is similar enough to
  // replace the stored point, the second is kept beside it, so the limit lies between the cosines
  // 0.866 and 0.707.
  const Case cases[] = {{Vector3(sin30, cos30, 0), 1u}, {Vector3(cos45, cos45, 0), 2u}};
  for (const Case& c : cases) {
    Phys::ManifoldCache line;
    // The threshold is held squared, 0.04. The points below are 0.1 apart, 0.01 squared, so both
    // cases count as near and the normal decides.
    line.m_thresholdSqrd = kTolerance * kTolerance;
    ContactPoint stored;
    stored.m_normal = Vector3(0, 1, 0);
    stored.m_position = Vector3(1, 0, 1);
    line.m_points.push_back(stored);
    ContactPoint fresh;
    fresh.m_normal = c.normal;
    fresh.m_position = Vector3(1.1f, 0, 1);
    fresh.m_distance = 0.05f;
    Phys::InternalCollideUtil::mergeIntoManifold(line, fresh);
    ASSERT_EQ(line.m_points.size(), c.points);
    // Whether it replaced a point or was added, the new contact is the last one in the line.
    expectVec(line.m_points.back().m_position, 1.1f, 0, 1);
    EXPECT_EQ(line.m_points.back().m_distance, 0.05f);
  }
  // Too far from every stored point: appended.
  Phys::ManifoldCache line;
  line.m_thresholdSqrd = kTolerance * kTolerance;
  ContactPoint a;
  a.m_normal = Vector3(0, 1, 0);
  line.m_points.push_back(a);
  ContactPoint far = a;
  // The normal is the same but 0.3 squared is 0.09, above 0.04, so distance alone keeps the two
  // points apart.
  far.m_position = Vector3(0.3f, 0, 0);
  Phys::InternalCollideUtil::mergeIntoManifold(line, far);
  EXPECT_EQ(line.m_points.size(), 2u);
}

// One triangle per mesh, the first `height` above the second; both moving, so
// both hold OBB trees. Tolerance 0.25 so that "exactly t apart" is exact.
TEST(PhysMeshMesh, ContactStrictlyBelowTheTolerance) {
  const float t = 0.25f;
  Geometry tri;
  phys_test::addMesh(tri, {Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 0)}, {{{0, 1, 2}}});
  struct Case {
    float height;
    std::size_t contacts;
  };
  // A gap equal to the tolerance gives no contact; one thousandth less gives one.
  for (const Case& c : {Case{0.25f, 0u}, Case{0.249f, 1u}}) {
    RigidBody bodyA;
    RigidBody bodyB;
    Phys::GeometricPrimitiveBlueprint bp;
    bp.m_geometry = &tri;
    bp.m_mass = 1.0f;
    auto* A = static_cast<GeometricPrimitive*>(bodyA.addPrimitive(bp));
    // Both primitives come from the same blueprint and share one geometry; only the poses of their
    // bodies tell them apart.
    auto* B = static_cast<GeometricPrimitive*>(bodyB.addPrimitive(bp));
    place(bodyA, Vector3(0, c.height, 0));
    place(bodyB, Vector3());
    A->precomputeCDinfo(t);
    B->precomputeCDinfo(t);
    ASSERT_NE(A->m_OBBTree, nullptr);
    Outcome out;
    Phys::GeometricGeometric(A, B, out.interpenetrations, out.phantoms, out.contacts, t);
    ASSERT_EQ(out.contacts.size(), c.contacts) << c.height;
    if (c.contacts == 1) {
      EXPECT_NEAR(out.contacts[0].m_contact.m_distance, c.height, 1e-6f);
      expectVec(out.contacts[0].m_contact.m_normal, 0, 1, 0);  // from B up to A
    }
  }
}

// Holds the bodies so that A and B stay valid as long as the pair does. The geometries are not
// held: a test has to declare them before the pair so that they are destroyed after it.
struct MeshPair {
  RigidBody bodyA;
  RigidBody bodyB;
  GeometricPrimitive* A = nullptr;
  GeometricPrimitive* B = nullptr;
};

// A moving mesh a (position pa) over a mesh b (fixed when massB is 0).
void makePair(MeshPair& pair, Geometry* a, const Vector3& pa, Geometry* b, float massB) {
  pair.A = addMesh(pair.bodyA, a, 1.0f, pa);
  pair.B = addMesh(pair.bodyB, b, massB, Vector3());
}

TEST(PhysMeshMesh, CrossingTrianglesStopTheSearch) {
  // A: a vertical triangle through B's sheet (first in storage), and a flat one
  // 0.1 above B's sheet elsewhere.
  Geometry a;
  phys_test::addMesh(a,
                     {Vector3(0, -0.5f, 0), Vector3(0, 0.5f, 0.3f), Vector3(0, 0.5f, -0.3f), Vector3(0.5f, 0.1f, 0.5f),
                      Vector3(0.5f, 0.1f, 0.8f), Vector3(0.8f, 0.1f, 0.5f)},
                     {{{0, 1, 2}}, {{3, 4, 5}}});
  auto sheet = phys_test::makeFold(0.0f);
  MeshPair pair;
  makePair(pair, &a, Vector3(), sheet.get(), 1.0f);
  std::vector<const Phys::TriangleIndices*> la;
  std::vector<const Phys::TriangleIndices*> lb;
  // The tree search is run by itself first to establish the order of the candidates. The empty
  // contact list further down proves an early stop only if the crossing triangle comes before the
  // flat one. Both meshes sit at the origin, hence the identity transform.
  Phys::BVTreeIntersect<Phys::OBB>::FAST_find_intersections(*pair.A->m_OBBTree, *pair.B->m_OBBTree, Phys::Transform(),
                                                            la, lb, 0.1f);
  ASSERT_FALSE(la.empty());
  ASSERT_EQ(la[0], &a.m_triangles[0]);  // the crossing pair is measured first
  Outcome out;
  Phys::GeometricGeometric(pair.A, pair.B, out.interpenetrations, out.phantoms, out.contacts, kTolerance);
  // The flat triangle lies 0.1 above the sheet, within the tolerance of 0.2, so it would have
  // given a contact if the search had gone on.
  ASSERT_EQ(out.interpenetrations.size(), 1u);
  EXPECT_EQ(out.interpenetrations[0].objectA, pair.A);
  EXPECT_TRUE(out.contacts.empty());  // the near flat triangle was never measured
  // A phantom still reports the interpenetration, and its contacts are dropped.
  pair.A->m_isPhantom = 1;
  Outcome phantom;
  Phys::GeometricGeometric(pair.A, pair.B, phantom.interpenetrations, phantom.phantoms, phantom.contacts, kTolerance);
  // Here the phantom flag does not move the pair to the phantom list, unlike in the sphere routine
  // above.
  EXPECT_EQ(phantom.interpenetrations.size(), 1u);
  EXPECT_TRUE(phantom.phantoms.empty());
}

TEST(PhysMeshMesh, CoincidentClosestPointsGiveOneContactAndAFixedMeshGoesFirst) {
  // A vertical triangle whose lowest vertex hangs 0.1 over the sheet's crease,
  // the edge both sheet triangles share.
  Geometry a;
  phys_test::addMesh(a, {Vector3(0, 0.1f, 0), Vector3(-0.5f, 1, 0.5f), Vector3(0.5f, 1, -0.5f)}, {{{0, 1, 2}}});
  auto sheet = phys_test::makeFold(0.0f);
  MeshPair pair;
  makePair(pair, &a, Vector3(), sheet.get(), 0.0f);  // the sheet fixed: a 14-DOP tree
  ASSERT_NE(pair.B->m_KDOPTree, nullptr);
  Outcome out;
  Phys::GeometricGeometric(pair.A, pair.B, out.interpenetrations, out.phantoms, out.contacts, kTolerance);
  // Both sheet triangles have the same closest point, the origin on their shared crease, and the
  // two answers collapse into one contact.
  ASSERT_EQ(out.contacts.size(), 1u);
  const CollisionDetails& c = out.contacts[0];
  EXPECT_EQ(c.m_objectA, pair.B);  // the fixed mesh is measured as the first
  EXPECT_EQ(c.m_objectB, pair.A);
  EXPECT_NEAR(c.m_contact.m_distance, 0.1f, 1e-6f);
  // The normal points from the second object to the first. With the sheet as the first, that is
  // down from the hanging vertex, although the caller passed the moving mesh as A.
  expectVec(c.m_contact.m_normal, 0, -1, 0, 1e-6f);
  // The position lies on the sheet itself, not halfway across the gap as with the sphere.
  expectVec(c.m_contact.m_position, 0, 0, 0, 1e-6f);

  // Two fixed meshes are not tested.
  RigidBody fixedBody;
  GeometricPrimitive* fixedA = addMesh(fixedBody, &a, 0.0f, Vector3());
  Outcome none;
  // The meshes stand where they stood before, 0.1 apart, so the empty result comes from both being
  // fixed and not from distance.
  Phys::GeometricGeometric(fixedA, pair.B, none.interpenetrations, none.phantoms, none.contacts, kTolerance);
  EXPECT_TRUE(none.contacts.empty());
}

TEST(PhysMeshMesh, EqualVolumesSplitBFirst) {
  auto sheet = phys_test::makeFold(0.0f);
  const Phys::BVTree<Phys::OBB> tree(sheet->m_vertices, sheet->m_triangles, sheet->m_triangle_count);
  // Two triangles make a root with one leaf on each side, which gives the four leaf pairs listed
  // below.
  ASSERT_NE(tree.getRoot()->m_left, nullptr);
  const Phys::TriangleIndices* left = tree.getRoot()->m_left->m_triangle;
  const Phys::TriangleIndices* right = tree.getRoot()->m_right->m_triangle;
  std::vector<const Phys::TriangleIndices*> la;
  std::vector<const Phys::TriangleIndices*> lb;
  // The tree is tested against itself, so the two roots have equal volumes and the tie has to be
  // settled by the rule under test.
  Phys::BVTreeIntersect<Phys::OBB>::FAST_find_intersections(tree, tree, Phys::Transform(), la, lb, 0.1f);
  // The lists run in parallel: la[i] was paired with lb[i]. B changes slowest, so its root is
  // split first and A is split within each half: (left, left), (right, left), (left, right),
  // (right, right).
  const std::vector<const Phys::TriangleIndices*> expectA = {left, right, left, right};
  const std::vector<const Phys::TriangleIndices*> expectB = {left, left, right, right};
  EXPECT_EQ(la, expectA);
  EXPECT_EQ(lb, expectB);
}

TEST(PhysMeshMesh, SingleBoxQueries) {
  auto floor = phys_test::makeFloor8();
  const Phys::BVTree<Phys::OBB> tree(floor->m_vertices, floor->m_triangles, floor->m_triangle_count);
  // A box of half size 0.25 centred on (0.5, 0.1, 0.5) in the floor's frame:
  // the query frame is the box's, so the floor moves by -centre.
  Phys::Transform toQuery;
  toQuery.setTranslation(Vector3(-0.5f, -0.1f, -0.5f));
  // The arguments are the centre and the full edge lengths. Seen from the floor, the box covers
  // 0.25 to 0.75 in x and z and -0.15 to 0.35 in y, so it cuts the first cell.
  const Phys::AABB box(Vector3(0, 0, 0), Vector3(0.5f, 0.5f, 0.5f));
  std::vector<const Phys::TriangleIndices*> hits;
  Phys::BVTreeIntersect<Phys::OBB>::SINGLE_find_intersections(box, tree, toQuery, hits, 0.0f);
  ASSERT_FALSE(hits.empty());
  // Subtracting the array start turns the pointer into a triangle index. A row has 8 cells of two
  // triangles, 16 in all. The bound is a whole row because the search compares boxes and may
  // return neighbours of the cell that is hit.
  for (const Phys::TriangleIndices* t : hits) EXPECT_LT(t - floor->m_triangles, 16);  // near the first row only
  bool firstCell = false;
  for (const Phys::TriangleIndices* t : hits) firstCell = firstCell || t - floor->m_triangles < 2;
  EXPECT_TRUE(firstCell);
  // Outside the root box: nothing.
  toQuery.setTranslation(Vector3(-20, -0.1f, -0.5f));
  // Emptied first, so that the check below speaks of the second query alone.
  hits.clear();
  Phys::BVTreeIntersect<Phys::OBB>::SINGLE_find_intersections(box, tree, toQuery, hits, 0.0f);
  EXPECT_TRUE(hits.empty());
}

}  // namespace
