// Scenes through the world with the real collision detector, stepped as the
// game steps: a sphere landing on a plane, stacks of convex cubes settling on
// a plane and on a height field and going to sleep, and a round mesh rolling
// down a ramp of the height field.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "rigs/physics/collide_shapes.h"
#include "rigs/physics/mesh_builders.h"
#include "physics/collide/detector/collision_detector.h"
#include "physics/collide/detector/internal_collide.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/math/quaternion.h"
#include "rigs/physics/world_fixture.h"

namespace {

using Phys::Quaternion;
using Phys::Vector3;

Quaternion about(float angle, const Vector3& axis) { return Quaternion(std::cos(angle / 2), axis * std::sin(angle / 2)); }

Phys::RigidBody* newMeshBody(Phys::Geometry* g, float mass) {
  auto* body = new Phys::RigidBody();
  Phys::GeometricPrimitiveBlueprint bp;
  bp.m_geometry = g;
  bp.m_mass = mass;
  bp.m_isConvex = 1;
  body->addPrimitive(bp);
  return body;
}

Phys::RigidBody* newFieldBody(Phys::HeightField& f) {
  auto* body = new Phys::RigidBody();
  Phys::HeightFieldPrimitiveBlueprint bp;
  bp.m_heightField = &f;
  bp.m_optimisedCD = 1;
  body->addPrimitive(bp);
  return body;
}

TEST(PhysCollisionScenes, ASphereDroppedOnAPlaneLandsAndSleeps) {
  struct RestCase {
    const char* name;
    float gravity;
    float normalY;
  };
  for (const RestCase& c : {RestCase{"down", -9.8f, 1.0f}, RestCase{"the game's mirrored axes", 15.1074f, -1.0f}}) {
    SCOPED_TRACE(c.name);
    phys_test::GameWorld game;
    game.subspace().setGravity(Vector3(0.0f, c.gravity, 0.0f));
    Phys::RigidBody* plane = phys_test::newPlaneBody(Vector3(0.0f, c.normalY, 0.0f), 0.0f);
    game.toolkit.addRigidBody(plane, Vector3(), Quaternion());
    Phys::RigidBody* sphere = phys_test::newSphereBody(0.5f, 1.0f);
    game.toolkit.addRigidBody(sphere, Vector3(0.0f, 1.5f * c.normalY, 0.0f), Quaternion());
    const auto gap = [&] { return sphere->m_position.y * c.normalY - 0.5f; };
    int asleepAt = 0;
    for (int k = 1; k <= 120 && asleepAt == 0; ++k) {
      game.stepFrames(k, k);
      EXPECT_GE(gap(), 0.1f) << "step " << k;
      if (!sphere->isActive()) asleepAt = k;
    }
    ASSERT_NE(asleepAt, 0) << "still awake after 2 s";
    EXPECT_GE(gap(), 0.1f);
    EXPECT_LT(gap(), 0.2f);
    const Vector3 rest = sphere->m_position;
    game.stepFrames(asleepAt + 1, asleepAt + 60);
    EXPECT_FALSE(sphere->isActive());
    EXPECT_EQ(sphere->m_position.y, rest.y);
  }
}

// Three unit cubes 0.3 apart above the ground in the game's set-up (y down):
// on a plane, and on a flat field turned over so that its up is world -y.
TEST(PhysCollisionScenes, AStackOfCubesSettlesSleepsAndWakes) {
  for (const bool onField : {false, true}) {
    SCOPED_TRACE(onField ? "height field" : "plane");
    auto cube = phys_test::makeCentredBox(1.0f, 1.0f, 1.0f);
    phys_test::GridHeightField flat(8, 1.0f, [](float, float) { return 0.0f; });
    phys_test::GameWorld game;
    if (onField) {
      game.toolkit.addRigidBody(newFieldBody(flat), Vector3(-4.0f, 0.0f, 4.0f), about(3.14159265f, Vector3(1, 0, 0)));
    } else {
      game.toolkit.addRigidBody(phys_test::newPlaneBody(Vector3(0.0f, -1.0f, 0.0f), 0.0f), Vector3(), Quaternion());
    }
    std::vector<Phys::RigidBody*> stack;
    std::vector<Vector3> start;
    for (int i = 0; i < 3; ++i) {
      stack.push_back(newMeshBody(cube.get(), 1.0f));
      start.emplace_back(0.0f, -(0.8f + 1.3f * static_cast<float>(i)), 0.0f);
      game.toolkit.addRigidBody(stack.back(), start.back(), Quaternion());
    }
    // The gap under each cube: to the ground, then to the cube below (y down).
    auto gaps = [&] {
      std::vector<float> g;
      float floor = 0.0f;
      for (Phys::RigidBody* b : stack) {
        g.push_back(floor - (b->m_position.y + 0.5f));
        floor = b->m_position.y - 0.5f;
      }
      return g;
    };
    int frame = 0;
    bool allAsleep = false;
    while (frame < 600 && !allAsleep) {
      game.stepFrames(frame + 1, frame + 1);
      ++frame;
      allAsleep = true;
      for (Phys::RigidBody* b : stack) allAsleep = allAsleep && !b->isActive();
    }
    ASSERT_TRUE(allAsleep) << "awake after 10 s";
    for (std::size_t i = 0; i < stack.size(); ++i) {
      SCOPED_TRACE(i);
      const float g = gaps()[i];
      EXPECT_GE(g, 0.1f);
      EXPECT_LT(g, 0.2f);
      // Against the plane a level face gives one deepest corner a step. The
      // first impulse tips the cube about the other diagonal; from then on
      // only the two corners of the first diagonal are ever the deepest (the
      // other two stay level with each other), so the manifold holds two
      // points on a line: each cube see-saws on that diagonal and walks
      // along it (x = -z), the top one about 0.055. On the field all four
      // bottom vertices touch at once, but the resolver stops them one corner
      // at a time, which leaves a twist about the vertical and moves the
      // lower cubes up to 0.053 (0.048 before Johnson's step took its bound
      // relative to the shapes: the cube-on-cube simplices, and so the
      // manifolds, came out a little different). The lower cubes hold 0.06.
      const float creep = i + 1 == stack.size() ? 0.08f : 0.06f;
      EXPECT_NEAR(stack[i]->m_position.x, start[i].x, creep);
      EXPECT_NEAR(stack[i]->m_position.z, start[i].z, creep);
      const Vector3 up = stack[i]->m_rotation.getRotatedPos(Vector3(0, 1, 0));
      EXPECT_GT(up.y, std::cos(2.0f * 3.14159265f / 180.0f));
    }
    EXPECT_TRUE(game.detector().getBadList().empty());
    std::vector<Vector3> rest;
    for (Phys::RigidBody* b : stack) rest.push_back(b->m_position);
    game.stepFrames(frame + 1, frame + 120);
    frame += 120;
    for (std::size_t i = 0; i < stack.size(); ++i) {
      EXPECT_FALSE(stack[i]->isActive());
      EXPECT_EQ(stack[i]->m_position.y, rest[i].y);
    }
    // A fourth cube dropped from 1.0 above wakes all three in the pass of its first contact.
    Phys::RigidBody* fourth = newMeshBody(cube.get(), 1.0f);
    game.toolkit.addRigidBody(fourth, Vector3(0.0f, stack.back()->m_position.y - 2.0f, 0.0f), Quaternion());
    int contactFrame = 0;
    for (int k = 0; k < 120 && contactFrame == 0; ++k) {
      game.stepFrames(frame + 1, frame + 1);
      ++frame;
      for (const Phys::CollisionDetails& c : game.detector().getRRCollisionList())
        if (c.m_objectA->m_entity == fourth || c.m_objectB->m_entity == fourth) contactFrame = frame;
    }
    ASSERT_NE(contactFrame, 0);
    for (Phys::RigidBody* b : stack) EXPECT_TRUE(b->isActive());
  }
}

// The icosphere rolls down a ramp falling 0.2 per unit of x (gravity -9.8).
TEST(PhysCollisionScenes, ARoundMeshRollsDownARamp) {
  auto ball = phys_test::makeIcosphere(0.5f);
  ASSERT_EQ(ball->m_vertex_count, 642);
  ASSERT_EQ(ball->m_triangle_count, 1280);
  phys_test::GridHeightField ramp(32, 1.0f, [](float x, float) { return 8.0f - 0.2f * x; });
  phys_test::GameWorld game;
  game.subspace().setGravity(Vector3(0.0f, -9.8f, 0.0f));
  game.toolkit.addRigidBody(newFieldBody(ramp), Vector3(), Quaternion());
  Phys::RigidBody* body = newMeshBody(ball.get(), 1.0f);
  const float slope = std::atan(0.2f);
  // Released at rest 0.15 above the ramp at x = 4, z = 16.
  const Vector3 start(4.0f, 8.0f - 0.8f + (0.5f + 0.15f) / std::cos(slope), 16.0f);
  game.toolkit.addRigidBody(body, start, Quaternion());
  auto* detector = static_cast<Phys::CollisionDetector*>(&game.detector());
  for (int k = 1; k <= 120; ++k) {
    game.stepFrames(k, k);
    EXPECT_TRUE(detector->getInterpenetrations().empty()) << "step " << k;
  }
  const Vector3 moved = body->m_position - start;
  const float along = (moved.x - 0.2f * moved.y) / std::sqrt(1.04f);  // down the slope
  const Phys::Matrix3 inertia = body->m_inertia;
  const float dSlide = 3.843875f;
  const float dRoll = dSlide / (1.0f + inertia(0, 0) / (1.0f * 0.25f));
  EXPECT_GT(along, 0.8f * dRoll);
  EXPECT_LT(along, 0.95f * dSlide);
  // Sideways: while the ball starts within the tolerance, 20 to 34 vertices
  // of its cap are contacts, and each step the resolver stops after the
  // first two to five approaching ones in list (vertex) order, so mirror
  // images across the ball's line never get alike impulses. That turns its
  // heading by about 4 degrees in the first half second; rolling on it the
  // ball ends about 0.135 off its line after 2 s (0.23 the other way with
  // the contacts listed in reverse).
  EXPECT_LT(std::fabs(moved.z), 0.2f);
  // Rolling: the spin matches the speed at the contacts' radius.
  float rc = 0.0f;
  const auto& contacts = detector->getRRCollisionList();
  ASSERT_FALSE(contacts.empty());
  for (const auto& c : contacts) rc += (c.m_contact.m_position - body->m_position).length();
  rc /= static_cast<float>(contacts.size());
  const float speed = body->m_linearVelocity.length();
  EXPECT_NEAR(body->m_angularVelocity.length() * rc, speed, 0.15f * speed);
}

}  // namespace
