// Scenes through the world where bodies meet the ground triangle by
// triangle: a convex cube, a sphere and a moving soup dropped onto a fixed
// soup floor, and a convex cube on a height field without the fast flag.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rigs/physics/collide_shapes.h"
#include "rigs/physics/mesh_builders.h"
#include "collide/triangle_fixtures.h"
#include "physics/collide/detector/collision_detector.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/math/quaternion.h"
#include "rigs/physics/world_fixture.h"

namespace {

using Phys::Quaternion;
using Phys::Vector3;

Phys::RigidBody* newMeshBody(Phys::Geometry* g, float mass, bool convex) {
  auto* body = new Phys::RigidBody();
  Phys::GeometricPrimitiveBlueprint bp;
  bp.m_geometry = g;
  bp.m_mass = mass;
  bp.m_isConvex = convex ? 1 : 0;
  body->addPrimitive(bp);
  return body;
}

Phys::RigidBody* newFieldBody(Phys::HeightField& f, bool fast) {
  auto* body = new Phys::RigidBody();
  Phys::HeightFieldPrimitiveBlueprint bp;
  bp.m_heightField = &f;
  bp.m_optimisedCD = fast ? 1 : 0;
  body->addPrimitive(bp);
  return body;
}

// Two unit cubes side by side along x, [-1, 1] x [-0.5, 0.5]^2, as one mesh.
std::unique_ptr<Phys::Geometry> makeTwoCubes() {
  auto left = phys_test::makeBox(Vector3(-1.0f, -0.5f, -0.5f), Vector3(0.0f, 0.5f, 0.5f));
  auto right = phys_test::makeBox(Vector3(0.0f, -0.5f, -0.5f), Vector3(1.0f, 0.5f, 0.5f));
  std::vector<Vector3> v(left->m_vertices, left->m_vertices + left->m_vertex_count);
  v.insert(v.end(), right->m_vertices, right->m_vertices + right->m_vertex_count);
  std::vector<Phys::TriangleIndices> t(left->m_triangles, left->m_triangles + left->m_triangle_count);
  for (int i = 0; i < right->m_triangle_count; ++i) {
    Phys::TriangleIndices tri = right->m_triangles[i];
    for (uint16_t& k : tri.m_verts) k = static_cast<uint16_t>(k + left->m_vertex_count);
    t.push_back(tri);
  }
  auto g = std::make_unique<Phys::Geometry>();
  phys_test::addMesh(*g, v, t);
  return g;
}

struct Drop {
  std::string name;
  std::function<Phys::RigidBody*()> ground;  // a fixed body whose surface is y = 0 over [0, 8]^2
  std::function<Phys::RigidBody*()> body;    // its lowest point 0.5 below its origin
};

// Each body, dropped with 0.5 under it, lands without interpenetrating, rests
// 0.1 to 0.2 above the ground and sleeps within 5 s.
TEST(PhysTriangleScenes, BodiesDroppedOnTrianglesLandRestAndSleep) {
  auto floor = phys_test::makeFloor8();
  auto cube = phys_test::makeCentredBox(1.0f, 1.0f, 1.0f);
  auto twoCubes = makeTwoCubes();
  phys_test::GridHeightField flat(8, 1.0f, [](float, float) { return 0.0f; });
  const auto soupFloor = [&] { return newMeshBody(floor.get(), 0.0f, false); };
  const Drop drops[] = {
      {"convex cube on the soup floor", soupFloor, [&] { return newMeshBody(cube.get(), 1.0f, true); }},
      {"sphere on the soup floor", soupFloor, [] { return phys_test::newSphereBody(0.5f, 1.0f); }},
      {"moving soup on the soup floor", soupFloor, [&] { return newMeshBody(twoCubes.get(), 1.0f, false); }},
      {"convex cube on a field without the fast flag", [&] { return newFieldBody(flat, false); },
       [&] { return newMeshBody(cube.get(), 1.0f, true); }},
  };
  for (const Drop& drop : drops) {
    SCOPED_TRACE(drop.name);
    phys_test::GameWorld game;
    game.subspace().setGravity(Vector3(0.0f, -9.8f, 0.0f));
    game.toolkit.addRigidBody(drop.ground(), Vector3(), Quaternion());
    Phys::RigidBody* body = drop.body();
    // Off the cells' corners, so the body rests across diagonals and edges.
    const Vector3 start(3.3f, 1.0f, 4.6f);
    game.toolkit.addRigidBody(body, start, Quaternion());
    auto* detector = static_cast<Phys::CollisionDetector*>(&game.detector());
    const auto gap = [&] { return body->m_position.y - 0.5f; };
    int asleepAt = 0;
    for (int k = 1; k <= 300 && asleepAt == 0; ++k) {
      game.stepFrames(k, k);
      ASSERT_TRUE(detector->getInterpenetrations().empty()) << "step " << k;
      ASSERT_GT(gap(), 0.0f) << "step " << k;
      if (!body->isActive()) asleepAt = k;
    }
    ASSERT_NE(asleepAt, 0) << "still awake after 5 s";
    // The resolver drives contacts closer than 0.9 of the tolerance apart, so
    // a body with many contacts comes to rest near the band's top (0.19 to
    // 0.2 here; the sphere, on one contact, at 0.15).
    EXPECT_GE(gap(), 0.1f);
    EXPECT_LT(gap(), 0.2f);
    // Contacts spread unevenly over a face (one GJK point per triangle, one
    // per triangle pair of the two soups) push it sideways while it settles:
    // up to 0.09 here.
    EXPECT_NEAR(body->m_position.x, start.x, 0.15f);
    EXPECT_NEAR(body->m_position.z, start.z, 0.15f);
    EXPECT_TRUE(game.detector().getBadList().empty());
  }
}

}  // namespace
