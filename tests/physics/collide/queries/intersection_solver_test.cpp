// The intersection solver: walking bodies and primitives for single and group
// segment tests, filling from a subspace, and forgetting bodies that go away.
#include "physics/collide/queries/intersection_solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "rigs/physics/world_fixture.h"
#include "rigs/physics/mesh_builders.h"
#include "phys_expect.h"
#include "physics/collide/shapes/geometric_primitive.h"
#include "physics/collide/shapes/primitive.h"
#include "physics/dynamics/primitive_blueprint.h"
#include "physics/dynamics/rigid_body.h"
#include "triangle_fixtures.h"

namespace {

using Phys::ClosestHitSegmentTest;
using Phys::GroupSegmentTest;
using Phys::IntersectionSolver;
using Phys::Quaternion;
using Phys::RigidBody;
using Phys::Segment;
using Phys::Vector3;
using phys_test::expectVec;

// What the detector does for a body that joins it: boxes and trees.
void joinDetector(RigidBody* body) {
  for (Phys::Primitive* p : body->m_primitives) p->precomputeCDinfo(0.2f);
}

// The offset of -10 in x and z centres Scene's 20 by 20 field on the origin, so rays near x = z =
// 0 and those at x = 1 to 4, z = 5 all fall over it.
RigidBody* fieldBody(Phys::HeightField& field) {
  auto* body = new RigidBody();
  Phys::HeightFieldPrimitiveBlueprint bp;
  bp.m_heightField = &field;
  bp.m_offsetTransform.setTranslation(Vector3(-10, 0, -10));
  body->addPrimitive(bp);
  return body;
}

RigidBody* meshBody(Phys::Geometry* g, bool convex, float mass) {
  auto* body = new RigidBody();
  Phys::GeometricPrimitiveBlueprint bp;
  bp.m_geometry = g;
  bp.m_isConvex = convex ? 1 : 0;
  bp.m_mass = mass;
  body->addPrimitive(bp);
  return body;
}

// A world of fixed bodies: a flat field at y = 0, a unit cube with its top at
// y = 1 and a sheet at y = 2, added in the given order, plus a moving sphere.
struct Scene {
  // Each entry of order picks a body: 0 is the field, 1 the cube, 2 the sheet. An entry may be
  // left out, but bodies[i] is the body for order[i], so tests must index by position in order and
  // not by kind.
  explicit Scene(const std::vector<int>& order) {
    cube = phys_test::makeCentredBox(1, 1, 1);
    sheet = phys_test::makeFold(0.0f);
    for (int k : order) {
      RigidBody* body = k == 0   ? fieldBody(field)
                        : k == 1 ? meshBody(cube.get(), true, 0)
                                 : meshBody(sheet.get(), false, 0);
      // The cube reaches 0.5 either side of its centre, so raising it to y = 0.5 rests it on the
      // field and puts its top at 1.
      const Vector3 at = k == 0 ? Vector3() : k == 1 ? Vector3(0, 0.5f, 0) : Vector3(0, 2, 0);
      world.toolkit.addRigidBody(body, at, Quaternion());
      joinDetector(body);
      bodies.push_back(body);
    }
    // The sphere is added last and is not in bodies. A ray down x = 0.2, z = 0.3 passes about 0.36
    // from its vertical axis, so a solver that took the sphere in would meet it before the sheet.
    sphere = phys_test::newSphereBody(0.5f, 1.0f);
    world.toolkit.addRigidBody(sphere, Vector3(0, 4, 0), Quaternion());
    joinDetector(sphere);
  }

  phys_test::GameWorld world;
  phys_test::TestHeightField field{Vector3(20, 10, 20)};
  std::unique_ptr<Phys::Geometry> cube;
  std::unique_ptr<Phys::Geometry> sheet;
  std::vector<RigidBody*> bodies;  // in order added
  RigidBody* sphere = nullptr;
};

// The ray starts at y = 5, so the sheet is 3 away, the cube's top 4 and the field 5. The answer
// must be 3 whichever body the solver walks first, because a closest-hit test never finishes
// early.
TEST(PhysIntersectionSolver, NearestOfThreeFixedBodiesInEveryOrder) {
  // This must start sorted: next_permutation stops once it wraps round, so only an ascending start
  // visits all six orders.
  std::vector<int> order = {0, 1, 2};
  do {
    Scene scene(order);
    IntersectionSolver solver;
    solver.addBodiesFromSubspace(&scene.world.subspace(), true);
    ASSERT_EQ(solver.m_rigid_bodies, scene.bodies);  // the moving sphere is left out
    ClosestHitSegmentTest test(Segment(Vector3(0.2f, 5, 0.3f), Vector3(0.2f, -5, 0.3f)));
    EXPECT_TRUE(solver.solveSingleTest(test));
    EXPECT_NEAR(test.m_hit.m_distance, 3.0f, 1e-5f) << order[0] << order[1] << order[2];
    // The sheet's place in order is also its place in scene.bodies, for example index 0 for the
    // order {2, 0, 1}.
    EXPECT_EQ(test.m_hit.m_primitive,
              scene.bodies[static_cast<std::size_t>(std::find(order.begin(), order.end(), 2) - order.begin())]
                  ->m_primitives[0]);
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST(PhysIntersectionSolver, FillingWithEveryBodyAndRegistering) {
  Scene scene({0, 1, 2});
  IntersectionSolver solver;
  solver.addBodiesFromSubspace(&scene.world.subspace(), false);
  ASSERT_EQ(solver.m_rigid_bodies.size(), 4u);
  EXPECT_EQ(solver.m_rigid_bodies.back(), scene.sphere);
  // The solver exposes its body list as references, in the order of filling. Index 3 is the last
  // of four, and index 4, one past the end, gives null instead of reading outside the list.
  EXPECT_EQ(solver.getNumReferences(), 4);
  EXPECT_EQ(solver.getReference(3), scene.sphere);
  EXPECT_EQ(solver.getReference(4), nullptr);
  const auto& deps = scene.sphere->m_dependants;
  // The link runs both ways: the body lists the solver among its dependants, once for this one
  // filling.
  EXPECT_EQ(std::count_if(deps.begin(), deps.end(), [&](const auto& r) { return r.dependant == &solver; }), 1);
  // A null subspace adds nothing and leaves the existing entries alone.
  solver.addBodiesFromSubspace(nullptr, false);
  EXPECT_EQ(solver.m_rigid_bodies.size(), 4u);
}

TEST(PhysIntersectionSolver, SingleTestStopsAtThePrimitiveThatFinishesIt) {
  Scene scene({0, 2, 1});  // the field first in the list, though farther
  IntersectionSolver solver;
  solver.addBodiesFromSubspace(&scene.world.subspace(), true);
  // FirstHitTest is finished by the first hit it is offered. The field comes first in the list, so
  // its hit at distance 5 stands and the sheet at 3 is not offered, which is why offers stays 1.
  phys_test::FirstHitTest test(Segment(Vector3(0.2f, 5, 0.3f), Vector3(0.2f, -5, 0.3f)));
  EXPECT_TRUE(solver.solveSingleTest(test));
  EXPECT_EQ(test.offers, 1);
  EXPECT_NEAR(test.m_hit.m_distance, 5.0f, 1e-5f);
  EXPECT_EQ(test.m_hit.m_primitive, scene.bodies[0]->m_primitives[0]);

  // This ray stops at y = 4, two above the sheet. It does run into the sphere's space, but the
  // solver was filled with fixed bodies only.
  ClosestHitSegmentTest miss(Segment(Vector3(0.2f, 5, 0.3f), Vector3(0.2f, 4, 0.3f)));
  EXPECT_FALSE(solver.solveSingleTest(miss));
}

TEST(PhysIntersectionSolver, GroupOfWheelRaysOverAFlatField) {
  Scene scene({0});
  IntersectionSolver solver;
  solver.addBodiesFromSubspace(&scene.world.subspace(), true);
  GroupSegmentTest group;
  // All four rays start 1 above the field, so the two of length 1.5 reach it at distance 1 and the
  // two of length 0.5 end in the air at y = 0.5.
  const float lengths[4] = {1.5f, 0.5f, 1.5f, 0.5f};
  std::vector<ClosestHitSegmentTest*> tests;
  for (int i = 0; i < 4; ++i) {
    const Vector3 start(static_cast<float>(i + 1), 1, 5);
    tests.push_back(new ClosestHitSegmentTest(Segment(start, start - Vector3(0, lengths[i], 0))));
    group.addTest(tests.back());
  }
  // Before solving, the longest rays set the bottom of the group's box: 1 - 1.5 = -0.5.
  expectVec(group.m_AABB.m_min, 1, -0.5f, 5);
  EXPECT_TRUE(solver.solveGroupTest(group));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(tests[static_cast<std::size_t>(i)]->m_isTestValid != 0, lengths[i] > 1) << i;
    if (lengths[i] > 1) {
      EXPECT_NEAR(tests[static_cast<std::size_t>(i)]->m_hit.m_distance, 1.0f, 1e-5f);
    }
  }
  EXPECT_EQ(group.m_active_tests.size(), 4u);  // closest-hit tests never finish
  // The hits cut the long rays back to y = 0 and the group's box shrinks with them, from -0.5 to
  // 0. The short rays end at 0.5 and do not matter here.
  expectVec(group.m_AABB.m_min, 1, 0, 5);
  expectVec(group.m_AABB.m_max, 4, 1, 5);
  EXPECT_EQ(group.m_is_finished, 0u);
}

TEST(PhysIntersectionSolver, GroupStopsWhenEveryTestIsFinished) {
  Scene scene({0, 2});  // the field, then the nearer sheet
  IntersectionSolver solver;
  solver.addBodiesFromSubspace(&scene.world.subspace(), true);
  GroupSegmentTest group;
  std::vector<phys_test::FirstHitTest*> tests;
  for (int i = 0; i < 2; ++i) {
    const Vector3 start(0.2f * static_cast<float>(i), 5, 0.3f);
    tests.push_back(new phys_test::FirstHitTest(Segment(start, start - Vector3(0, 10, 0))));
    group.addTest(tests.back());
  }
  // Taken as a copy, since solving may change the group's own box.
  const Phys::AABB before = group.m_AABB;
  EXPECT_TRUE(solver.solveGroupTest(group));
  for (const auto* t : tests) {
    EXPECT_EQ(t->offers, 1);  // the sheet's primitive was never asked
    EXPECT_NEAR(t->m_hit.m_distance, 5.0f, 1e-5f);
  }
  EXPECT_TRUE(group.m_active_tests.empty());
  expectVec(group.m_AABB.m_min, before.m_min);  // no test left: the box stays
  expectVec(group.m_AABB.m_max, before.m_max);
}

TEST(PhysIntersectionSolver, GroupSkipsPrimitivesOutsideItsBox) {
  Scene scene({2});
  IntersectionSolver solver;
  solver.addBodiesFromSubspace(&scene.world.subspace(), true);
  GroupSegmentTest group;
  // The sheet lies around x = z = 0 while this ray stands at x = z = 5, so the group's box misses
  // it and no hit is offered.
  auto* far = new phys_test::RecordingTest(Segment(Vector3(5, 5, 5), Vector3(5, -5, 5)));
  group.addTest(far);
  EXPECT_FALSE(solver.solveGroupTest(group));
  EXPECT_TRUE(far->offered.empty());
}

// A solver filled twice lists each body twice; a body that goes away must
// leave no entry behind (AddressSanitizer would catch a later use).
TEST(PhysIntersectionSolver, ForgetsEveryEntryOfABodyThatGoesAway) {
  Scene scene({0, 1, 2});
  auto solver = std::make_unique<IntersectionSolver>();
  solver->addBodiesFromSubspace(&scene.world.subspace(), true);
  solver->addBodiesFromSubspace(&scene.world.subspace(), true);
  // Three fixed bodies, each listed twice, make six entries. Losing the sheet must take out both
  // of its entries and leave four.
  ASSERT_EQ(solver->m_rigid_bodies.size(), 6u);
  RigidBody* sheet = scene.bodies[2];
  // The body leaves the world before it is deleted, so the world is not left holding a freed
  // pointer.
  scene.world.toolkit.removeRigidBody(sheet);
  delete sheet;
  EXPECT_EQ(solver->m_rigid_bodies.size(), 4u);
  // From here sheet is only compared as an address and must not be dereferenced.
  EXPECT_EQ(std::count(solver->m_rigid_bodies.begin(), solver->m_rigid_bodies.end(), sheet), 0);
  ClosestHitSegmentTest test(Segment(Vector3(0.2f, 5, 0.3f), Vector3(0.2f, -5, 0.3f)));
  EXPECT_TRUE(solver->solveSingleTest(test));
  EXPECT_NEAR(test.m_hit.m_distance, 4.0f, 1e-5f);  // the cube's top
  // Destroying the solver withdraws it from the remaining bodies.
  solver.reset();
  for (RigidBody* b : {scene.bodies[0], scene.bodies[1]})
    for (const auto& r : b->m_dependants) EXPECT_NE(r.dependant, nullptr);
  // The cast reads the dependant's type through the pointer, so each entry still listed has to be
  // a live object.
  EXPECT_TRUE(std::none_of(scene.bodies[0]->m_dependants.begin(), scene.bodies[0]->m_dependants.end(),
                           [](const auto& r) { return dynamic_cast<IntersectionSolver*>(r.dependant) != nullptr; }));
}

}  // namespace
