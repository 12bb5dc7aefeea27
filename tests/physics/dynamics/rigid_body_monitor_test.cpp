/*
 * Tests a monitor that watches chosen quantities of registered bodies and reports them through an
 * event pipe. On each stepApply, whose second argument is the current time, an entry raises an
 * event if its value lies within its band and more than its period has passed since its last one.
 * Monitor and bodies know of each other, so either may be deleted first. The recording pipe keeps
 * the events for the checks.
 */
#include "physics/dynamics/rigid_body_monitor.h"

#include <gtest/gtest.h>

#include "rigs/heap_guard.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/dynamics/subspace.h"
#include "recording_event_pipe.h"

namespace {

using Phys::RigidBody;
using Phys::RigidBodyMonitor;
using Phys::RigidBodySensorEvent;
using Phys::Vector3;

struct NoOpAction : Phys::Action {
  void apply(Phys::Subspace&, float) override {}
};

// The start value of -1 lies before time zero, so it cannot be mistaken for a refresh at the start
// of the simulation.
TEST(PhysAction, AFreshActionWasNeverApplied) {
  NoOpAction action;
  EXPECT_EQ(action.m_lastRefresh, -1.0f);
  RigidBodyMonitor monitor;
  EXPECT_EQ(monitor.m_lastRefresh, -1.0f);
}

TEST(PhysRigidBodyMonitor, WithoutAPipeNothingIsRaised) {
  Phys::Subspace subspace;
  RigidBody body;
  body.m_linearVelocity = Vector3(1.5f, 0, 0);
  RigidBodyMonitor monitor;
  monitor.registerBody(&body, RigidBodySensorEvent::LINEAR_VELOCITY, 0.0f, 10.0f, 0.0f);
  monitor.stepApply(subspace, 1.0f);
  // The speed 1.5 is in the band and the period is 0, so only the absent pipe holds the event
  // back. The time of the last event must not advance to 1.0 either.
  EXPECT_EQ(monitor.m_registered[0].lastShout, 0.0f);
}

// Starting from a last event at 0, the step at 1.0 raises one. The gaps of 0.4 and 0.5 do not
// exceed the period of 0.5, but 0.6 does, so two events come out of four steps.
TEST(PhysRigidBodyMonitor, RaisesWithinTheBandAtMostOncePerPeriod) {
  Phys::Subspace subspace;
  RigidBody body;
  body.m_linearVelocity = Vector3(0, 1.5f, 0);
  phys_test::RecordingEventPipe pipe;
  RigidBodyMonitor monitor;
  monitor.setEventPipe(&pipe);
  monitor.registerBody(&body, RigidBodySensorEvent::LINEAR_VELOCITY, 1.0f, 2.0f, 0.5f, 9);
  monitor.stepApply(subspace, 1.0f);
  monitor.stepApply(subspace, 1.4f);
  monitor.stepApply(subspace, 1.5f);  // exactly one period later: still too soon
  monitor.stepApply(subspace, 1.6f);
  ASSERT_EQ(pipe.records.size(), 2u);
  for (const auto& r : pipe.records) {
    EXPECT_EQ(r.id, 9);
    EXPECT_TRUE(r.isSensorEvent);
    EXPECT_EQ(r.body, &body);
    EXPECT_EQ(r.current, 1.5f);
  }
  EXPECT_EQ(monitor.m_registered[0].lastShout, 1.6f);
}

struct BandCase {
  const char* name;
  RigidBodySensorEvent::Monitor what;
  float min, max;
  bool raised;
  float current;
};

// Vectors are measured by length, so the sign of a component does not matter: (0, -2, 0) reads as
// 2. Both bounds belong to the band, which is why a band from 13 to 13 still catches a torque of
// exactly 13.
TEST(PhysRigidBodyMonitor, EachQuantityAgainstItsBand) {
  // Linear speed 5, angular speed 1, torque 13, force 2.
  const BandCase cases[] = {
      {"speed at the lower bound", RigidBodySensorEvent::LINEAR_VELOCITY, 5, 6, true, 5},
      {"speed at the upper bound", RigidBodySensorEvent::LINEAR_VELOCITY, 4, 5, true, 5},
      {"speed above the band", RigidBodySensorEvent::LINEAR_VELOCITY, 1, 4.99f, false, 0},
      {"angular speed", RigidBodySensorEvent::ANGULAR_VELOCITY, 0.5f, 1.5f, true, 1},
      {"torque", RigidBodySensorEvent::TORQUE, 13, 13, true, 13},
      {"force below the band", RigidBodySensorEvent::FORCE, 2.01f, 3, false, 0},
      {"unknown quantity reads -1", static_cast<RigidBodySensorEvent::Monitor>(7), -1, -1, true, -1},
  };
  for (const BandCase& c : cases) {
    SCOPED_TRACE(c.name);
    Phys::Subspace subspace;
    RigidBody body;
    body.m_linearVelocity = Vector3(3, 4, 0);
    body.m_angularVelocity = Vector3(0, 0, -1);
    body.m_torqueAccum = Vector3(5, 0, 12);
    body.m_forceAccum = Vector3(0, -2, 0);
    phys_test::RecordingEventPipe pipe;
    RigidBodyMonitor monitor;
    monitor.setEventPipe(&pipe);
    monitor.registerBody(&body, c.what, c.min, c.max, 0.0f);
    monitor.stepApply(subspace, 1.0f);
    ASSERT_EQ(pipe.records.size(), c.raised ? 1u : 0u);
    if (c.raised) {
      EXPECT_EQ(pipe.records[0].current, c.current);
    }
  }
}

// The doomed body is registered twice, around the survivor, so its deletion has to remove two
// entries that are not neighbours.
TEST(PhysRigidBodyMonitor, ForgetsBodiesThatGoAwayAndWithdrawsWhenItGoes) {
  // Declared first, the guard is destroyed last, after the other locals have gone.
  HeapGuard guard;
  Phys::Subspace subspace;
  phys_test::RecordingEventPipe pipe;
  auto* monitor = new RigidBodyMonitor;
  monitor->setEventPipe(&pipe);
  auto* doomed = new RigidBody;
  RigidBody survivor;
  monitor->registerBody(doomed, RigidBodySensorEvent::FORCE, 0.0f, 1.0f, 0.0f);
  monitor->registerBody(&survivor, RigidBodySensorEvent::FORCE, 0.0f, 1.0f, 0.0f);
  monitor->registerBody(doomed, RigidBodySensorEvent::TORQUE, 0.0f, 1.0f, 0.0f);
  EXPECT_EQ(monitor->getNumReferences(), 3);
  delete doomed;
  ASSERT_EQ(monitor->m_registered.size(), 1u);
  EXPECT_EQ(monitor->m_registered[0].event.body, &survivor);
  monitor->stepApply(subspace, 1.0f);
  EXPECT_EQ(pipe.records.size(), 1u);

  // The survivor still lists the monitor as a dependant. Deleting the monitor must take that entry
  // out, or the body would keep a pointer to freed memory.
  ASSERT_EQ(survivor.m_dependants.size(), 1u);
  delete monitor;
  EXPECT_TRUE(survivor.m_dependants.empty());
}

}  // namespace
