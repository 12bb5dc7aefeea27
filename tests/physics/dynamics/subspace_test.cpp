#include "physics/dynamics/subspace.h"

#include <gtest/gtest.h>

#include "phys_expect.h"
#include "physics/dynamics/entity.h"
#include "physics/dynamics/rigid_body_sensor_event.h"

namespace {

using Phys::Vector3;

TEST(PhysSubspace, StartsActiveAtTimeZeroWithDefaultGravity) {
  Phys::Subspace s;
  EXPECT_TRUE(s.m_active);
  EXPECT_EQ(s.m_lastTime, 0.0f);
  EXPECT_EQ(s.m_collisionDetector, nullptr);
  phys_test::expectVec(s.getGravity(), 0, -9.8f, 0);
  EXPECT_EQ(s.getGravity().w, 1.0f);
  Vector3 g(0, 15.1074f, 0);
  g.w = 3.0f;
  s.setGravity(g);
  EXPECT_EQ(s.getGravity().y, 15.1074f);
  EXPECT_EQ(s.getGravity().w, 3.0f);  // all four floats are kept
}

TEST(PhysSubspace, WakeAndSleepRequestsWithoutADetectorChangeNothing) {
  Phys::Subspace s;
  Phys::Entity e;
  s.setEntityActive(&e, false);
  s.setEntityActive(nullptr, true);
  EXPECT_TRUE(e.isActive());
}

TEST(PhysEvent, DefaultIds) {
  EXPECT_EQ(Phys::Event::defaultID, 1);
  EXPECT_EQ(Phys::Event().m_eventID, 1);
  const Phys::RigidBodySensorEvent sensor(6);
  EXPECT_EQ(sensor.m_eventID, 6);
  EXPECT_EQ(sensor.body, nullptr);
}

}  // namespace
