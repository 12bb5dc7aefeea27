/*
 * Builds bodies out of primitives and checks what each addition does to mass, centre of mass,
 * inertia and pose. Blueprints give positions from the display origin, while the body keeps its
 * own origin at the centre of mass; adding a primitive may therefore shift m_position and the
 * primitives' local offsets, but not the display pose. A plane or a sphere of mass zero fixes the
 * body as a whole. The body owns its primitives and carries their bounding boxes along when it
 * moves.
 */
#include <gtest/gtest.h>

#include <vector>

#include "rigs/heap_guard.h"
#include "phys_expect.h"
#include "physics/collide/shapes/planar_primitive.h"
#include "physics/collide/shapes/spherical_primitive.h"
#include "physics/dynamics/primitive_blueprint.h"
#include "physics/dynamics/rigid_body.h"

namespace {

using Phys::Quaternion;
using Phys::RigidBody;
using Phys::Vector3;
using phys_test::expectMat;
using phys_test::expectVec;

Phys::SphericalPrimitiveBlueprint sphere(float radius, float mass, const Vector3& at) {
  Phys::SphericalPrimitiveBlueprint bp;
  bp.m_radius = radius;
  bp.m_mass = mass;
  bp.m_offsetTransform.setTranslation(at);
  return bp;
}

// A refused blueprint returns null and leaves the body as it was: no primitive, the mass of 1 an
// empty body has, and an unchanged serial number.
TEST(PhysRigidBodyPrimitives, UnknownOrMismatchedBlueprintsBuildNothing) {
  RigidBody body;
  Phys::SphericalPrimitiveBlueprint seven = sphere(1, 1, Vector3());
  seven.m_type = static_cast<Phys::PrimitiveType>(7);
  EXPECT_EQ(body.addPrimitive(seven), nullptr);
  Phys::SphericalPrimitiveBlueprint relabelled = sphere(1, 1, Vector3());
  relabelled.m_type = Phys::PLANAR_PRIMITIVE;  // not a plane's blueprint: refused, never misread
  EXPECT_EQ(body.addPrimitive(relabelled), nullptr);
  EXPECT_TRUE(body.m_primitives.empty());
  EXPECT_EQ(body.m_mass, 1.0f);
  EXPECT_EQ(body.m_serialNumber, 0);
}

TEST(PhysRigidBodyPrimitives, MeshAndHeightFieldBlueprintsWaitForTheirShapes) {
  RigidBody body;
  Phys::GeometricPrimitiveBlueprint mesh;
  mesh.m_mass = 5.0f;
  EXPECT_EQ(body.addPrimitive(mesh), nullptr);
  Phys::HeightFieldPrimitiveBlueprint field;
  EXPECT_EQ(body.addPrimitive(field), nullptr);
  EXPECT_TRUE(body.m_primitives.empty());
  EXPECT_FALSE(body.isFixed());
}

// The first primitive replaces the empty body's mass of 1, giving 2 and not 3. The origin moves to
// the sphere's centre at x = 1, so the primitive's own offset becomes zero, and
// m_local_to_display_translation makes up the difference. The inertia is 2/5 * 2 * 1^2 = 0.8, or
// 0.4 per unit of mass.
TEST(PhysRigidBodyPrimitives, OneSphereMovesTheCentreOfMassButNotTheDisplayPose) {
  RigidBody body;
  Phys::Primitive* p = body.addPrimitive(sphere(1.0f, 2.0f, Vector3(1, 0, 0)));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->m_type, Phys::CD_CXIMPLICIT);
  EXPECT_EQ(p->m_entity, &body);
  EXPECT_EQ(body.m_mass, 2.0f);
  EXPECT_EQ(body.m_massInv, 0.5f);
  PHYS_EXPECT_REL(body.m_volume, 4.1887903f, 1e-6f);
  expectVec(p->m_centreOfMass, 0, 0, 0);
  expectVec(p->m_bodyToLocalTransform.getTranslation(), 0, 0, 0);
  expectVec(body.m_local_to_display_translation, 1, 0, 0);
  expectVec(body.m_position, 1, 0, 0);
  Vector3 display;
  Quaternion q;
  body.getDisplayToWorldTransform(display, q);
  expectVec(display, 0, 0, 0);
  expectMat(body.m_inertia, {0.8f, 0, 0, 0, 0.8f, 0, 0, 0, 0.8f});
  expectMat(body.m_unitInertia, {0.4f, 0, 0, 0, 0.4f, 0, 0, 0, 0.4f});
}

struct MassCase {
  const char* name;
  std::vector<std::pair<Vector3, float>> spheres;  // centre from the display origin, mass; radius 0.5
  Vector3 centre;                                  // centre of mass from the display origin
  float inertia[9];
  float inverse[9];  // all zero: not checked
};

// Each sphere has 2/5 * m * 0.25 = 0.1 m of its own, plus m times its squared distance from the
// axis. For masses 1 and 3 the centre is 6 / 4 = 1.5, so about y the sum is 0.4 + 1 * 1.5^2 + 3 *
// 0.5^2 = 3.4. The order of adding must not matter. The diagonal pair checks the products of
// inertia: -(1 * 1 + 1 * 1) = -2.
TEST(PhysRigidBodyPrimitives, SpheresCombineByTheParallelAxisRule) {
  const MassCase cases[] = {
      {"equal spheres at x = -1 and +1",
       {{Vector3(-1, 0, 0), 1.0f}, {Vector3(1, 0, 0), 1.0f}},
       Vector3(0, 0, 0),
       {0.2f, 0, 0, 0, 2.2f, 0, 0, 0, 2.2f},
       {5.0f, 0, 0, 0, 0.454545f, 0, 0, 0, 0.454545f}},
      {"mass 1 at the origin, then mass 3 at x = 2",
       {{Vector3(0, 0, 0), 1.0f}, {Vector3(2, 0, 0), 3.0f}},
       Vector3(1.5f, 0, 0),
       {0.4f, 0, 0, 0, 3.4f, 0, 0, 0, 3.4f},
       {}},
      {"mass 3 at x = 2, then mass 1 at the origin",
       {{Vector3(2, 0, 0), 3.0f}, {Vector3(0, 0, 0), 1.0f}},
       Vector3(1.5f, 0, 0),
       {0.4f, 0, 0, 0, 3.4f, 0, 0, 0, 3.4f},
       {}},
      {"a diagonal pair in the xy plane",
       {{Vector3(1, 1, 0), 1.0f}, {Vector3(-1, -1, 0), 1.0f}},
       Vector3(0, 0, 0),
       {2.2f, -2.0f, 0, -2.0f, 2.2f, 0, 0, 0, 4.2f},
       {}},
  };
  for (const MassCase& c : cases) {
    SCOPED_TRACE(c.name);
    RigidBody body;
    float total = 0.0f;
    for (const auto& [at, mass] : c.spheres) {
      ASSERT_NE(body.addPrimitive(sphere(0.5f, mass, at)), nullptr);
      total += mass;
    }
    EXPECT_EQ(body.m_mass, total);
    expectVec(body.m_local_to_display_translation, c.centre);
    expectVec(body.m_position, c.centre);  // display origin at the world origin, unrotated
    expectMat(body.m_inertia, c.inertia, 2e-6f);
    bool checkInverse = false;
    for (float v : c.inverse) checkInverse = checkInverse || v != 0.0f;
    if (checkInverse) expectMat(body.m_inertiaInv, c.inverse, 2e-6f);
    // The primitives now sit around the new centre; their masses are unchanged.
    Vector3 weighted;
    // With masses 1 and 3 the offsets are -1.5 and 0.5, and -1.5 * 1 + 0.5 * 3 = 0. Earlier
    // primitives must be shifted too when a later one moves the centre.
    for (const Phys::Primitive* p : body.m_primitives) weighted += p->m_centreOfMass * p->m_mass;
    expectVec(weighted, 0, 0, 0);
  }
}

// Fixing works backwards as well: the first sphere came in with mass 2, and its mass is set to
// zero along with the body's.
TEST(PhysRigidBodyPrimitives, ASphereOfMassZeroFixesTheWholeBody) {
  RigidBody body;
  body.addPrimitive(sphere(0.5f, 2.0f, Vector3(1, 0, 0)));
  ASSERT_NE(body.addPrimitive(sphere(0.5f, 0.0f, Vector3())), nullptr);
  EXPECT_TRUE(body.isFixed());
  EXPECT_FALSE(body.isActive());
  EXPECT_EQ(body.m_mass, 0.0f);
  for (const Phys::Primitive* p : body.m_primitives) EXPECT_EQ(p->m_mass, 0.0f);
}

TEST(PhysRigidBodyPrimitives, APlaneFixesTheBodyAndLaterMassChangesNothing) {
  RigidBody body;
  Phys::PlanarPrimitiveBlueprint plane;
  // The length of 2 is deliberate: the primitive has to store the normal scaled to length 1.
  plane.m_normal = Vector3(0, 2, 0);
  plane.m_distance = 1.0f;
  Phys::Primitive* p = body.addPrimitive(plane);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->m_type, Phys::CD_IMPLICIT);
  expectVec(static_cast<Phys::PlanarPrimitive*>(p)->m_normal, 0, 1, 0);
  EXPECT_TRUE(body.isFixed());
  EXPECT_EQ(body.m_mass, 0.0f);
  // The sphere is still built and attached to a fixed body; only its mass of 5 has no effect.
  ASSERT_NE(body.addPrimitive(sphere(0.5f, 5.0f, Vector3())), nullptr);
  EXPECT_EQ(body.m_mass, 0.0f);
  EXPECT_TRUE(body.isFixed());
}

TEST(PhysRigidBodyPrimitives, CollidableListAppendsInOrder) {
  RigidBody body;
  Phys::Primitive* a = body.addPrimitive(sphere(0.5f, 1.0f, Vector3()));
  Phys::Primitive* b = body.addPrimitive(sphere(0.5f, 1.0f, Vector3(1, 0, 0)));
  RigidBody other;
  Phys::Primitive* c = other.addPrimitive(sphere(0.5f, 1.0f, Vector3()));
  // Two entries are there beforehand, to show that the call adds to the list and does not clear
  // it.
  std::vector<Phys::Collidable*> list = {c, c};
  body.getCollidableList(list);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[2], a);
  EXPECT_EQ(list[3], b);
}

// The body is the owner, so a single delete has to release both kinds of primitive, with no
// separate clean-up by the caller.
TEST(PhysRigidBodyPrimitives, DeletingABodyDeletesItsPrimitives) {
  HeapGuard guard;
  auto* body = new RigidBody;
  body->addPrimitive(sphere(0.5f, 1.0f, Vector3()));
  Phys::PlanarPrimitiveBlueprint plane;
  plane.m_normal = Vector3(0, 1, 0);
  body->addPrimitive(plane);
  delete body;
}

TEST(PhysRigidBodyPrimitives, BoundingVolumesFollowTheBody) {
  RigidBody body;
  Phys::Primitive* p = body.addPrimitive(sphere(0.5f, 1.0f, Vector3()));
  p->precomputeCDinfo(0.0f);
  // Moving the body refreshes the primitive's box by itself: radius 0.5 around x = 10 gives 9.5 to
  // 10.5.
  body.setDisplayToWorldTransform(Vector3(10, 0, 0), Quaternion());
  expectVec(p->m_AABB.m_min, 9.5f, -0.5f, -0.5f);
  expectVec(p->m_AABB.m_max, 10.5f, 0.5f, 0.5f);
}

}  // namespace
