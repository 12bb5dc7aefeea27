// A sphere dropped onto a fixed plane in the game's set-up, over exact
// sphere-plane contacts: the step, the repair, the resolver and the spatial
// deactivator together must land it, keep it out of the plane and put it to
// sleep.
#include <gtest/gtest.h>

#include <cmath>

#include "analytic_detector.h"
#include "physics/dynamics/subspace.h"
#include "rigs/physics/world_fixture.h"

namespace {

using Phys::Vector3;

struct RestCase {
  const char* name;
  float gravity;  // m/s^2 along y
  float normalY;  // the plane's normal (0, normalY, 0); the sphere starts on its side
};

TEST(PhysResting, ASphereDroppedOnAPlaneLandsAndSleeps) {
  const RestCase cases[] = {{"down", -9.8f, 1.0f}, {"the game's mirrored axes", 15.1074f, -1.0f}};
  for (const RestCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto* detector = new phys_test::AnalyticDetector(0.2f);
    phys_test::GameWorld game(detector);
    game.subspace().setGravity(Vector3(0.0f, c.gravity, 0.0f));
    Phys::RigidBody* plane = phys_test::newPlaneBody(Vector3(0.0f, c.normalY, 0.0f), 0.0f);
    game.toolkit.addRigidBody(plane, Vector3(), Phys::Quaternion());
    Phys::RigidBody* sphere = phys_test::newSphereBody(0.5f, 1.0f);
    // A gap of 1.0 m between the sphere's surface and the plane.
    game.toolkit.addRigidBody(sphere, Vector3(0.0f, 1.5f * c.normalY, 0.0f), Phys::Quaternion());

    const auto gap = [&]() {
      float distance = 0.0f;
      Vector3 normal;
      Vector3 point;
      EXPECT_TRUE(
          phys_test::AnalyticDetector::gap(sphere->m_primitives[0], plane->m_primitives[0], distance, normal, point));
      return distance;
    };

    int asleepAt = 0;
    for (int k = 1; k <= 120 && asleepAt == 0; ++k) {
      game.stepFrames(k, k);
      EXPECT_GE(gap(), 0.1f) << "step " << k;
      if (!sphere->isActive()) asleepAt = k;
    }
    ASSERT_NE(asleepAt, 0) << "still awake after 2 s";
    EXPECT_GE(gap(), 0.1f);
    EXPECT_LT(gap(), 0.2f);
    // A 1-D model of the step puts these at 0.65 s and 0.87 s.
    EXPECT_GE(asleepAt, 30);

    const Vector3 rest = sphere->m_position;
    game.stepFrames(asleepAt + 1, asleepAt + 60);
    EXPECT_FALSE(sphere->isActive());
    EXPECT_EQ(sphere->m_position.x, rest.x);
    EXPECT_EQ(sphere->m_position.y, rest.y);
    EXPECT_EQ(sphere->m_position.z, rest.z);
  }
}

}  // namespace
