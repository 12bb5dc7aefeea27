#include "physics/dynamics/rigid_collection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "phys_expect.h"
#include "physics/dynamics/fast_subspace.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/dynamics/subspace.h"
#include "rigs/physics/world_fixture.h"

namespace {

using Phys::Vector3;

enum class Path { FastNoDetector, PlainEuler, PlainRK4, GameSetUp };

// One body of mass 1 and unit inertia, at rest at the origin at t = 0, in a
// simulation of the given kind, stepped 60 times by 1/60 s.
class FreeFall {
 public:
  explicit FreeFall(Path path) {
    body.setInertia(phys_test::diag(1, 1, 1));
    if (path == Path::GameSetUp) {
      game = std::make_unique<phys_test::GameWorld>();
      game->collection().addEntity(&body);
      return;
    }
    subspace =
        path == Path::FastNoDetector ? std::make_unique<Phys::FastSubspace>() : std::make_unique<Phys::Subspace>();
    subspace->addEntityCollection(&collection, false);
    collection.setODESolver(path == Path::PlainRK4 ? Phys::RK45 : Phys::EULER);
    collection.addEntity(&body);
  }
  void run(int steps) {
    for (int k = 1; k <= steps; ++k) {
      const float t = static_cast<float>(k) / 60.0f;
      if (game)
        game->world().stepTo(t, 1);
      else
        subspace->stepTo(t, 1);
    }
  }

  Phys::RigidBody body;
  Phys::RigidCollection collection;
  std::unique_ptr<Phys::Subspace> subspace;
  std::unique_ptr<phys_test::GameWorld> game;
};

struct FallCase {
  Path path;
  float velocity;  // m/s after 60 steps
  float height;    // m after 60 steps
};

TEST(PhysRigidCollection, FreeFallOverOneSecondOnEveryPath) {
  // The first step has no force yet (nothing has evaluated gravity before it).
  const FallCase cases[] = {{Path::FastNoDetector, -9.636667f, -4.657722f},
                            {Path::PlainEuler, -9.636667f, -4.657722f},
                            {Path::PlainRK4, -9.772778f, -4.872778f},
                            {Path::GameSetUp, 14.85561f, 7.180211f}};
  for (const FallCase& c : cases) {
    FreeFall fall(c.path);
    fall.run(60);
    PHYS_EXPECT_REL(fall.body.m_linearVelocity.y, c.velocity, 1e-5f) << "path " << static_cast<int>(c.path);
    PHYS_EXPECT_REL(fall.body.m_position.y, c.height, 1e-5f) << "path " << static_cast<int>(c.path);
    EXPECT_EQ(fall.body.m_linearVelocity.x, 0.0f);
  }
}

TEST(PhysRigidCollection, RungeKuttaFirstStepTakesFiveSixthsOfGravity) {
  FreeFall fall(Path::PlainRK4);
  fall.run(1);
  PHYS_EXPECT_REL(fall.body.m_linearVelocity.y, -9.8f / 60.0f * 5.0f / 6.0f, 1e-5f);
}

TEST(PhysRigidCollection, EulerSolverAndPerBodyPathAgree) {
  FreeFall solver(Path::PlainEuler);
  FreeFall perBody(Path::FastNoDetector);
  for (FreeFall* f : {&solver, &perBody}) {
    f->body.m_angularVelocity = Vector3(0.0f, 0.0f, 3.14159265f);
    f->run(60);
  }
  phys_test::expectVec(solver.body.m_position, perBody.body.m_position, 1e-6f);
  phys_test::expectVec(solver.body.m_linearVelocity, perBody.body.m_linearVelocity, 1e-6f);
  phys_test::expectVec(solver.body.m_angularVelocity, perBody.body.m_angularVelocity, 1e-6f);
  const Phys::Quaternion& q = perBody.body.m_rotation;
  phys_test::expectQuat(solver.body.m_rotation, q.m_real, q.m_imag.x, q.m_imag.y, q.m_imag.z, 1e-6f);
  // A half turn about z in one second, near enough for explicit Euler.
  EXPECT_NEAR(std::fabs(q.m_imag.z), 1.0f, 0.02f);
}

TEST(PhysRigidCollection, RollBackAfterAnEulerSolverStepRestoresTheStartThenTheEnd) {
  Phys::Subspace subspace;
  Phys::RigidCollection collection;
  subspace.addEntityCollection(&collection, false);
  Phys::RigidBody body;
  body.setMass(2.0f);
  body.setInertia(phys_test::diag(1, 2, 4));
  body.m_linearVelocity = Vector3(1.0f, 2.0f, 3.0f);
  body.m_angularVelocity = Vector3(0.5f, -0.25f, 1.0f);
  collection.addEntity(&body);
  subspace.stepTo(0.01f, 1);  // gravity evaluated at the end: the accumulators hold it now
  const Vector3 endPosition = body.m_position;
  const Phys::Quaternion endRotation = body.m_rotation;
  const Vector3 endVelocity = body.m_linearVelocity;
  const Vector3 endSpin = body.m_angularVelocity;

  collection.rollBack();
  EXPECT_EQ(collection.m_lastRefresh, 0.0f);
  phys_test::expectVec(body.m_position, 0, 0, 0, 0.0f);
  phys_test::expectQuat(body.m_rotation, 1, 0, 0, 0, 0.0f);
  phys_test::expectVec(body.m_linearVelocity, 1.0f, 2.0f, 3.0f, 0.0f);
  phys_test::expectVec(body.m_angularVelocity, 0.5f, -0.25f, 1.0f, 0.0f);
  // The forces the step started with (none: nothing had evaluated gravity).
  phys_test::expectVec(body.m_forceAccum, 0, 0, 0, 0.0f);

  collection.rollBack();
  EXPECT_EQ(collection.m_lastRefresh, 0.01f);
  phys_test::expectVec(body.m_position, endPosition, 0.0f);
  phys_test::expectQuat(body.m_rotation, endRotation.m_real, endRotation.m_imag.x, endRotation.m_imag.y,
                        endRotation.m_imag.z, 1e-7f);
  phys_test::expectVec(body.m_linearVelocity, endVelocity, 0.0f);
  phys_test::expectVec(body.m_angularVelocity, endSpin, 1e-6f);
}

TEST(PhysRigidCollection, FastPathKeepsTheSlotAndMovesOnlyItsClock) {
  Phys::FastSubspace subspace;
  Phys::RigidCollection collection;
  subspace.addEntityCollection(&collection, false);
  EXPECT_TRUE(collection.m_fastUpdate);  // its Euler solver is bypassed
  Phys::RigidBody body;
  collection.addEntity(&body);
  const int slot = collection.m_currentState;
  collection.update(0.5f);
  EXPECT_EQ(collection.m_currentState, slot);
  EXPECT_EQ(collection.m_previousTimestamps[slot], 0.5f);
  EXPECT_EQ(body.m_stepPosition, 1.0f);
  EXPECT_EQ(body.m_timestep, 0.5f);
}

TEST(PhysRigidCollection, SolverChoiceFollowsTheFastFlag) {
  Phys::RigidCollection c;
  EXPECT_EQ(c.m_ODESolver->getType(), Phys::EULER);
  c.setODESolver(Phys::RK45);  // outside a fast subspace the solver serves
  ASSERT_NE(c.m_ODESolver, nullptr);
  EXPECT_EQ(c.m_ODESolver->getType(), Phys::RK45);
  c.setUsingFastSubspace(true);  // joining one keeps an already chosen RK45 solver
  EXPECT_FALSE(c.m_fastUpdate);
  c.setODESolver(Phys::EULER);  // Euler in a fast subspace goes per body
  EXPECT_EQ(c.m_ODESolver, nullptr);
  EXPECT_TRUE(c.m_fastUpdate);
}

// Before, RK45 chosen on a fast subspace built a solver that never ran (the
// per-body Euler path stayed on); now the choice is refused and says so in
// the collection's state.
TEST(PhysRigidCollection, RK45IsRefusedOnAFastSubspace) {
  Phys::FastSubspace subspace;
  Phys::RigidCollection c;
  subspace.addEntityCollection(&c, false);
  c.setODESolver(Phys::EULER);
  c.setODESolver(Phys::RK45);
  EXPECT_EQ(c.getODESolverType(), Phys::EULER);
  EXPECT_EQ(c.m_ODESolver, nullptr);
  EXPECT_TRUE(c.m_fastUpdate);
}

TEST(PhysRigidCollection, WithoutActiveBodiesUpdateOnlyMovesTheClock) {
  Phys::RigidCollection c;
  Phys::RigidBody sleeper;
  sleeper.setActive(false, false);
  sleeper.m_linearVelocity = Vector3(1, 0, 0);
  c.addEntity(&sleeper);
  const int slot = c.m_currentState;
  c.update(0.25f);
  EXPECT_EQ(c.m_currentState, slot);
  EXPECT_EQ(c.m_previousTimestamps[slot], 0.25f);
  EXPECT_EQ(c.m_lastRefresh, 0.25f);
  EXPECT_EQ(sleeper.m_position.x, 0.0f);
}

}  // namespace
