/*
 * Checks a triangle mesh as a collision primitive: growth of its arrays, choice of bounding data,
 * boxes, containment and cloning. Most tests attach a mesh to a body with addMesh and call
 * precomputeCDinfo with a tolerance; a later pose change goes through place, and the boxes follow
 * only once recomputeBoundingVolumes runs. Bounding data sits in the shared BVDataRegistry, found
 * by geometry and counted by reference, so a clone shares the entry of its source. The primitives
 * point at the test's geometry without owning it, so the mesh is declared before the bodies and
 * outlives them.
 */
#include "physics/collide/shapes/geometric_primitive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "rigs/heap_guard.h"
#include "rigs/physics/mesh_builders.h"
#include "phys_expect.h"
#include "physics/collide/shapes/geometry_util.h"
#include "physics/dynamics/primitive_blueprint.h"
#include "physics/dynamics/rigid_body.h"

namespace {

using Phys::GeometricPrimitive;
using Phys::Geometry;
using Phys::Quaternion;
using Phys::RigidBody;
using Phys::Transform;
using Phys::Vector3;
using phys_test::expectVec;

// Goes through the blueprint path, so a mass of 0 makes the body fixed. A refused blueprint yields
// null, and the cast keeps it null, which is why some callers assert on the result.
GeometricPrimitive* addMesh(RigidBody& body, Geometry* g, float mass, bool convex, const Vector3& offset = Vector3()) {
  Phys::GeometricPrimitiveBlueprint bp;
  bp.m_geometry = g;
  bp.m_mass = mass;
  bp.m_isConvex = convex ? 1 : 0;
  bp.m_offsetTransform.setTranslation(offset);
  return static_cast<GeometricPrimitive*>(body.addPrimitive(bp));
}

// Writes the pose fields directly, so the transform has to be recomputed afterwards or world
// queries would use the old pose. The bounding boxes are left to the caller.
void place(RigidBody& body, const Vector3& position, const Quaternion& rotation) {
  body.m_position = position;
  body.m_rotation = rotation;
  body.recomputeTransform();
}

TEST(PhysGeometry, AddingVerticesAndTriangles) {
  Geometry g;
  const Vector3 three[] = {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)};
  const Vector3 two[] = {Vector3(5, 0, 0), Vector3(6, 0, 0)};
  EXPECT_EQ(g.addVertices(three, 3), 0);
  // The return value is the index of the first element added: three vertices are already there, so
  // the second batch starts at 3.
  EXPECT_EQ(g.addVertices(two, 2), 3);
  ASSERT_EQ(g.m_vertex_count, 5);
  expectVec(g.m_vertices[1], 1, 0, 0);
  expectVec(g.m_vertices[4], 6, 0, 0);

  const Phys::TriangleIndices tris[] = {{{0, 1, 2}}, {{2, 3, 4}}};
  EXPECT_EQ(g.addTriangles(tris, 2), 0);
  EXPECT_EQ(g.addTriangles(tris, 1), 2);
  EXPECT_EQ(g.m_triangle_count, 3);

  // A triangle naming a vertex that is not there is refused with its batch.
  const Phys::TriangleIndices bad[] = {{{0, 1, 2}}, {{0, 1, 5}}};
  // With five vertices the highest valid index is 4, so the second triangle spoils the batch. The
  // valid first one is dropped too, and the count stays at 3.
  EXPECT_EQ(g.addTriangles(bad, 2), -1);
  EXPECT_EQ(g.m_triangle_count, 3);

  // Arrays the geometry does not own cannot grow.
  Geometry borrowed;
  // Clearing these flags marks the arrays as belonging to someone else. Both add calls must then
  // return -1 and leave the counts alone.
  borrowed.m_internal_vertex_array = 0;
  borrowed.m_internal_triangle_array = 0;
  EXPECT_EQ(borrowed.addVertices(three, 3), -1);
  EXPECT_EQ(borrowed.addTriangles(tris, 1), -1);
  EXPECT_EQ(borrowed.m_vertex_count, 0);
}

TEST(PhysGeometricPrimitive, BoundingDataByMeshKindAndBody) {
  HeapGuard guard;
  auto box = phys_test::makeCentredBox(1, 1, 1);
  struct Case {
    const char* name;
    bool convex;
    float mass;  // 0: fixed body
    bool obb, connectivity, kdop, obbTree;
  };
  // Convexity is decided first: a convex mesh gets an oriented box and connectivity whether or not
  // its body moves. For a soup the body decides, with a k-DOP tree when fixed and an OBB tree when
  // moving.
  const Case cases[] = {
      {"convex, moving", true, 1.0f, true, true, false, false},
      {"convex, fixed", true, 0.0f, true, true, false, false},
      {"soup, fixed", false, 0.0f, false, false, true, false},
      {"soup, moving", false, 1.0f, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RigidBody body;
    GeometricPrimitive* mesh = addMesh(body, box.get(), c.mass, c.convex);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(body.isFixed(), c.mass == 0.0f);
    mesh->precomputeCDinfo(0.2f);
    EXPECT_EQ(mesh->m_OBB != nullptr, c.obb);
    EXPECT_EQ(mesh->m_connectivity != nullptr, c.connectivity);
    EXPECT_EQ(mesh->m_KDOPTree != nullptr, c.kdop);
    EXPECT_EQ(mesh->m_OBBTree != nullptr, c.obbTree);
    // A second precompute takes no second reference.
    mesh->precomputeCDinfo(0.2f);
    const Phys::BVDataRegistry::BVData* entry = Phys::BVDataRegistry::getInstance().find(box.get());
    ASSERT_NE(entry, nullptr);
    // A convex mesh holds one box reference and one connectivity reference, a soup holds a single
    // tree reference. The totals also show that the body of the previous case gave its references
    // back.
    EXPECT_EQ(entry->m_obbRefs + entry->m_connectivityRefs + entry->m_kdopRefs + entry->m_obbTreeRefs,
              c.convex ? 2u : 1u);
  }
  // Each body died at the end of its loop pass and took its primitive along, so the last reference
  // is gone and the entry must have been removed.
  EXPECT_EQ(Phys::BVDataRegistry::getInstance().find(box.get()), nullptr);
}

// On x the mesh spans 1 to 2 and the body adds 10, giving 11 to 12. Half of the 0.2 tolerance goes
// on each side, hence 10.9 to 12.1.
TEST(PhysGeometricPrimitive, FixedMeshBoxIsItsWorldVerticesGrown) {
  auto box = phys_test::makeBox(Vector3(1, 2, 3), Vector3(2, 4, 6));
  RigidBody body;
  GeometricPrimitive* mesh = addMesh(body, box.get(), 0.0f, false);
  place(body, Vector3(10, 0, 0), Quaternion(1, 0, 0, 0));
  mesh->precomputeCDinfo(0.2f);
  expectVec(mesh->m_AABB.m_min, 10.9f, 1.9f, 2.9f, 1e-6f);
  expectVec(mesh->m_AABB.m_max, 12.1f, 4.1f, 6.1f, 1e-6f);
  expectVec(mesh->m_centre, 1.5f, 3, 4.5f, 1e-6f);  // in the rigid body's frame
  // The per-step update keeps the box where it is for an unmoved body.
  body.recomputeBoundingVolumes();
  expectVec(mesh->m_AABB.m_min, 10.9f, 1.9f, 2.9f, 1e-5f);
}

TEST(PhysGeometricPrimitive, MovingMeshBoxHoldsTheMeshInEveryPose) {
  auto soup = phys_test::makeSoup(40, 99u, 2.0f);
  RigidBody body;
  GeometricPrimitive* mesh = addMesh(body, soup.get(), 1.0f, true, Vector3(0.5f, 0, 0));
  ASSERT_NE(mesh, nullptr);
  mesh->precomputeCDinfo(0.2f);
  Vector3 c;
  float r = 0.0f;
  Phys::GeometryUtil::minSphere(soup->m_vertices, soup->m_vertex_count, c, r);
  // The box is a cube around the mesh's minimum sphere, grown by half the tolerance on each side.
  // Its edge is therefore 2 * (r + 0.1) and does not depend on the rotation.
  const Vector3 size = mesh->m_AABB.m_max - mesh->m_AABB.m_min;
  expectVec(size, 2 * (r + 0.1f), 2 * (r + 0.1f), 2 * (r + 0.1f), 1e-5f);

  Phys::QuickRandom random(31u);
  for (int pose = 0; pose < 100; ++pose) {
    Quaternion q(random.nextUnit() - 0.5f, random.nextUnit() - 0.5f, random.nextUnit() - 0.5f,
                 random.nextUnit() - 0.5f);
    // Four random components do not form a rotation until they are scaled to unit length; without
    // this the world vertices would be stretched as well as turned.
    const float n = std::sqrt(q.m_real * q.m_real + q.m_imag.lengthSqrd());
    q = Quaternion(q.m_real / n, q.m_imag.x / n, q.m_imag.y / n, q.m_imag.z / n);
    place(body, Vector3(random.nextUnit() * 20 - 10, random.nextUnit() * 20, random.nextUnit() * 5), q);
    body.recomputeBoundingVolumes();
    for (int i = 0; i < soup->m_vertex_count; ++i) {
      const Vector3 w = mesh->getWorldVertex(i);
      ASSERT_GE(w.x, mesh->m_AABB.m_min.x) << "pose " << pose;
      ASSERT_GE(w.y, mesh->m_AABB.m_min.y) << "pose " << pose;
      ASSERT_GE(w.z, mesh->m_AABB.m_min.z) << "pose " << pose;
      ASSERT_LE(w.x, mesh->m_AABB.m_max.x) << "pose " << pose;
      ASSERT_LE(w.y, mesh->m_AABB.m_max.y) << "pose " << pose;
      ASSERT_LE(w.z, mesh->m_AABB.m_max.z) << "pose " << pose;
    }
  }
}

// The box is copied before the pose is spoiled, because the update must leave the last good values
// in place. One NaN coordinate is enough to make the world centre non-finite and put the body to
// sleep.
TEST(PhysGeometricPrimitive, ANonFiniteWorldCentreDeactivatesAndKeepsTheBox) {
  auto box = phys_test::makeCentredBox(1, 1, 1);
  RigidBody body;
  GeometricPrimitive* mesh = addMesh(body, box.get(), 1.0f, true);
  mesh->precomputeCDinfo(0.2f);
  const Phys::AABB before = mesh->m_AABB;
  ASSERT_TRUE(body.isActive());
  place(body, Vector3(0, std::numeric_limits<float>::quiet_NaN(), 0), Quaternion(1, 0, 0, 0));
  body.recomputeBoundingVolumes();
  EXPECT_FALSE(body.isActive());
  expectVec(mesh->m_AABB.m_min, before.m_min);
  expectVec(mesh->m_AABB.m_max, before.m_max);
}

TEST(PhysGeometricPrimitive, InsideLocalBoxAndWorldVertices) {
  auto box = phys_test::makeCentredBox(2, 2, 2);
  RigidBody body;
  GeometricPrimitive mesh(&body, box.get(), Transform(), 1.0f, Phys::CD_CXGEOMETRIC);
  Transform placement;
  placement.setTranslation(Vector3(0, 3, 0));
  mesh.m_bodyToLocalTransform = placement;
  // The offset was written straight into the field, so whatever is derived from it must be
  // refreshed before the queries below.
  mesh.recomputeLocalTransforms();
  EXPECT_TRUE(mesh.insideBody(Vector3(0, 3, 0)));  // the mesh centre, in the body's frame
  EXPECT_FALSE(mesh.insideBody(Vector3(0, 0, 0)));
  EXPECT_FALSE(mesh.insideBody(Vector3(5, 3, 0)));

  // The half extent is 1 and the offset is 3 on y, so y runs from 2 to 4. The body's own position
  // plays no part here.
  const Phys::AABB local = mesh.computeLocalAABB();
  expectVec(local.m_min, -1, 2, -1);
  expectVec(local.m_max, 1, 4, 1);

  place(body, Vector3(10, 0, 0), Quaternion(1, 0, 0, 0));
  // Vertex 7 is the corner (1, 1, 1). The mesh offset lifts it to (1, 4, 1) and the body moves it
  // to (11, 4, 1).
  expectVec(mesh.getWorldVertex(7), 11, 4, 1);
  expectVec(mesh.getWorldFaceVertex(0, 1), mesh.getWorldVertex(box->m_triangles[0].m_verts[1]));
}

TEST(PhysGeometricPrimitive, CloneCopiesShapeMassAndTags) {
  HeapGuard guard;
  auto box = phys_test::makeCentredBox(1, 2, 3);
  RigidBody body;
  GeometricPrimitive* mesh = addMesh(body, box.get(), 2.0f, true);
  mesh->precomputeCDinfo(0.1f);
  int tag = 0;
  mesh->m_userInfo = &tag;
  mesh->m_isPhantom = 1;
  mesh->m_collisionGroups = 0x5u;
  RigidBody other;
  // The caller owns the clone. Being declared last, it is destroyed before both bodies and the
  // mesh, and the heap guard, declared first, goes after them all.
  std::unique_ptr<Phys::Primitive> copy(mesh->clone(&other));
  auto* c = static_cast<GeometricPrimitive*>(copy.get());
  EXPECT_EQ(c->m_type, Phys::CD_CXGEOMETRIC);
  EXPECT_EQ(c->m_geometry, box.get());
  EXPECT_EQ(c->m_entity, &other);
  // The pointers are equal because the bounding data is shared, not rebuilt; the count of 2 at the
  // end shows that the clone took its own reference.
  EXPECT_EQ(c->m_OBB, mesh->m_OBB);
  EXPECT_EQ(c->m_connectivity, mesh->m_connectivity);
  EXPECT_EQ(c->m_massPropertiesCalculated, 1u);
  EXPECT_FLOAT_EQ(c->m_volume, 6.0f);
  EXPECT_EQ(c->m_userInfo, &tag);
  EXPECT_EQ(c->m_isPhantom, 1u);
  EXPECT_EQ(c->m_collisionGroups, 0x5u);
  EXPECT_EQ(Phys::BVDataRegistry::getInstance().find(box.get())->m_obbRefs, 2u);
}

}  // namespace
