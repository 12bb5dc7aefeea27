/*
 * Tests how resting bodies are put to sleep, one at a time by the subspace's deactivator and
 * together by a group deactivator. The first check of a body only measures it and stores a
 * reference pose; a later check compares the current pose with that reference and either reports
 * rest or stores a new reference. A group sleeps only when all its bodies rest, and waking one of
 * them wakes the others and restarts the group's actions. The tests step the subspace by absolute
 * times and read the stored samples directly.
 */
#include "physics/dynamics/deactivation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "phys_expect.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/dynamics/rigid_collection.h"
#include "physics/dynamics/subspace.h"
#include "rigs/physics/world_fixture.h"

namespace {

using Phys::Quaternion;
using Phys::Vector3;

// A sphere of radius 1 at rest in a plain subspace without gravity or detector.
struct RestingSphere {
  RestingSphere() : body(phys_test::newSphereBody(1.0f, 1.0f)) {
    subspace.setGravity(Vector3(0, 0, 0));
    subspace.addEntityCollection(&collection, false);
    collection.addEntity(body.get());
  }
  // The body is declared first so that it is destroyed last, after the collection and subspace
  // that refer to it.
  std::unique_ptr<Phys::RigidBody> body;
  Phys::RigidCollection collection;
  Phys::Subspace subspace;
};

struct SleepCase {
  float step;      // s
  int measuredAt;  // step whose check measures the body
  int asleepAt;    // step whose check puts it to sleep
};

TEST(PhysDeactivation, ASphereAtRestFallsAsleepOnItsSecondShortCheck) {
  // The step numbers fit a check every 0.2 s: 7 x 0.03 = 0.21 and 12 x 0.01667 = 0.20004 are the
  // first times past it. Sleep takes twice as many steps, because the first check has nothing to
  // compare with.
  const SleepCase cases[] = {{0.03f, 7, 14}, {0.01667f, 12, 24}};
  for (const SleepCase& c : cases) {
    RestingSphere s;
    for (int k = 1; k <= c.asleepAt; ++k) {
      // The time is multiplied out afresh for each step, so rounding errors do not add up and
      // shift a check to a neighbouring step.
      s.subspace.stepTo(static_cast<float>(k) * c.step, 1);
      if (k == c.measuredAt - 1) {
        // A value of -1 marks a body whose radius has not been measured yet.
        EXPECT_EQ(s.body->m_radiusSqrd, -1.0f) << "step " << k;
      }
      if (k == c.measuredAt) {
        // The measured value is 3, not 1, so it is not simply the square of the sphere's own
        // radius.
        EXPECT_NEAR(s.body->m_radiusSqrd, 3.0f, 1e-6f) << "step " << k;
      }
      if (k < c.asleepAt) {
        EXPECT_TRUE(s.body->isActive()) << "step " << k << " of " << c.step;
      }
    }
    EXPECT_FALSE(s.body->isActive()) << "steps of " << c.step;
    // Asleep, it is not integrated.
    s.body->m_linearVelocity = Vector3(1, 0, 0);
    // At 1 m/s an integrated body would have moved by a whole step's length, so an x of exactly 0
    // shows that it was skipped.
    s.subspace.stepTo(static_cast<float>(c.asleepAt + 1) * c.step, 1);
    EXPECT_EQ(s.body->m_position.x, 0.0f);
  }
}

TEST(PhysDeactivation, KeptAwakeBodiesAndADisabledDeactivatorNeverSleep) {
  RestingSphere kept;
  kept.body->setNeverDeactivate(true);
  RestingSphere disabled;
  disabled.subspace.m_deactivator->m_enabled = 0;
  // Thirty steps cover 0.9 s, well past step 14, where an ordinary sphere falls asleep at this
  // step length.
  for (int k = 1; k <= 30; ++k) {
    kept.subspace.stepTo(0.03f * static_cast<float>(k), 1);
    disabled.subspace.stepTo(0.03f * static_cast<float>(k), 1);
  }
  EXPECT_TRUE(kept.body->isActive());
  EXPECT_TRUE(disabled.body->isActive());
  // Explicit parameters do not consult the keep-awake count.
  EXPECT_FALSE(kept.body->shouldDeactivate(0.0f, true, false, Phys::default_params));  // measures
  EXPECT_TRUE(kept.body->shouldDeactivate(0.0f, true, false, Phys::default_params));
}

TEST(PhysDeactivation, ShortPositionTestPassesBelowTheToleranceAndReArmsAbove) {
  struct Case {
    float move;  // m between checks
    bool rests;
  };
  // The two moves lie on either side of the short position tolerance of 0.01.
  const Case cases[] = {{0.005f, true}, {0.02f, false}};
  for (const Case& c : cases) {
    std::unique_ptr<Phys::RigidBody> body(phys_test::newSphereBody(1.0f, 1.0f));
    EXPECT_FALSE(body->shouldDeactivate(0.0f, true, false, nullptr));  // measures only
    body->m_position = Vector3(c.move, 0, 0);
    EXPECT_EQ(body->shouldDeactivate(0.0f, true, false, nullptr), c.rests) << c.move;
    // A body found at rest keeps its old reference, so slow drift still adds up against it; one
    // that moved too far is measured from its new place.
    EXPECT_EQ(body->m_shortFreq.refPosition.x, c.rests ? 0.0f : c.move);  // kept, or re-armed here
  }
}

TEST(PhysDeactivation, OrientationTestScalesByTheSquaredRadius) {
  Phys::RigidBody body;
  EXPECT_FALSE(body.shouldDeactivate(0.0f, true, false, nullptr));
  EXPECT_EQ(body.m_radiusSqrd, 0.0f);  // no primitives: a point, not an infinite radius
  // With a radius of 0 no rotation would count, so one is written in by hand. The limit of 0.005^2
  // = 2.5e-5 then falls between the two rotations tried below.
  body.m_radiusSqrd = 4.0f;
  // A 4-vector distance of 0.002: 4 x 0.002^2 = 1.6e-5 < 0.005^2.
  body.m_rotation = Quaternion(1.0f - 0.002f, Vector3(0, 0, 0));
  EXPECT_TRUE(body.shouldDeactivate(0.0f, true, false, nullptr));
  body.m_rotation = Quaternion(1.0f - 0.003f, Vector3(0, 0, 0));  // 3.6e-5: too much
  EXPECT_FALSE(body.shouldDeactivate(0.0f, true, false, nullptr));
}

// A group of two spheres in a plain subspace without gravity; the group
// deactivator runs as the subspace's step action.
struct Group {
  Group() : a(phys_test::newSphereBody(1.0f, 1.0f)), b(phys_test::newSphereBody(1.0f, 1.0f)) {
    subspace.setGravity(Vector3(0, 0, 0));
    subspace.addEntityCollection(&collection, false);
    collection.addEntity(a.get());
    collection.addEntity(b.get());
    group.addRigidBody(a.get());
    group.addRigidBody(b.get());
    subspace.addStepAction(&group);
    // The subspace's own deactivator is switched off, so if a body sleeps it is the group that put
    // it to sleep.
    subspace.m_deactivator->m_enabled = 0;
  }
  void stepTo(float t) { subspace.stepTo(t, 1); }

  std::unique_ptr<Phys::RigidBody> a;
  std::unique_ptr<Phys::RigidBody> b;
  Phys::RigidCollection collection;
  Phys::GroupDeactivator group;
  Phys::Subspace subspace;
};

class CountingAction : public Phys::Action {
 public:
  void apply(Phys::Subspace&, float) override { ++calls; }
  int calls = 0;
};

TEST(PhysGroupDeactivator, SleepsOnlyWhenEveryBodyRests) {
  Group g;
  // At 1 m/s this body covers about 0.2 m between checks, far above the tolerance, and so keeps
  // its resting partner awake as well.
  g.b->m_linearVelocity = Vector3(1, 0, 0);
  for (int k = 1; k <= 20; ++k) g.stepTo(0.03f * static_cast<float>(k));
  EXPECT_TRUE(g.group.isActive());
  EXPECT_TRUE(g.a->isActive());
  // The moving body's short sample was re-armed at the last due check (0.42 s).
  EXPECT_NEAR(g.b->m_shortFreq.refPosition.x, 0.42f, 1e-5f);

  // The next check still sees the distance covered since 0.42 s and stores a new reference, so
  // sleep has to wait for a later one. Twenty more steps leave room for both.
  g.b->m_linearVelocity = Vector3(0, 0, 0);
  for (int k = 21; k <= 40; ++k) g.stepTo(0.03f * static_cast<float>(k));
  EXPECT_FALSE(g.group.isActive());
  EXPECT_FALSE(g.a->isActive());
  EXPECT_FALSE(g.b->isActive());
}

TEST(PhysGroupDeactivator, WakingOneBodyWakesTheGroupAndItsActionsRunAgain) {
  Group g;
  CountingAction action;
  g.group.m_actions.push_back(&action);
  int k = 1;
  // The bound on k ends the loop if the group never falls asleep; the assertion after it then
  // reports the failure.
  for (; g.group.isActive() && k < 100; ++k) g.stepTo(0.03f * static_cast<float>(k));
  ASSERT_FALSE(g.group.isActive());
  const int callsAsleep = action.calls;
  g.stepTo(0.03f * static_cast<float>(k++));
  EXPECT_EQ(action.calls, callsAsleep);  // asleep: the actions rest too

  // Only one body is woken. The next step has to notice it, wake the group and the other body, and
  // run the action once within that same step.
  g.a->setActive(true, true);
  g.stepTo(0.03f * static_cast<float>(k++));
  EXPECT_TRUE(g.group.isActive());
  EXPECT_TRUE(g.b->isActive());
  EXPECT_EQ(action.calls, callsAsleep + 1);
}

TEST(PhysGroupDeactivator, ThresholdScalesTheDefaultsAndZeroNeverSleeps) {
  Phys::GroupDeactivator d;
  d.setDeactivationThreshold(2.0f);
  // Halving these gives the defaults at a threshold of 1: 0.01, 0.005, 0.1 and 0.2.
  const float expected[4] = {0.02f, 0.01f, 0.2f, 0.4f};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(d.m_params[i], expected[i]);

  Group g;
  // With tolerances of 0 even a motionless body fails, since a distance of 0 is not below 0.
  g.group.setDeactivationThreshold(0.0f);
  for (int k = 1; k <= 400; ++k) g.stepTo(0.03f * static_cast<float>(k));  // 12 s, perfectly still
  EXPECT_TRUE(g.group.isActive());
  EXPECT_TRUE(g.a->isActive());
}

}  // namespace
