/*
 * Checks the constraint solver at three depths: its bookkeeping with constraints that build
 * nothing, its solving in a small hand-made subspace, and a roll constraint run through the full
 * game world. Adding a constraint initialises it, makes the solver its dependant, and enters its
 * movable bodies in a group deactivator with their keep-awake count raised; removing it undoes
 * this. As an action of a collection the solver then corrects velocities on each step, provided
 * the group is awake and a step length is known. Several tests destroy the objects in different
 * orders to see that the links between them are cut.
 */
#include "physics/dynamics/constraint_solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "phys_expect.h"
#include "physics/dynamics/constraint.h"
#include "physics/dynamics/constraint_core.h"
#include "physics/dynamics/deactivation.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/dynamics/rigid_collection.h"
#include "physics/dynamics/subspace.h"
#include "rigs/physics/world_fixture.h"

namespace {

using Phys::Quaternion;
using Phys::Vector3;

// A constraint of two bodies that builds no core constraint.
class PairConstraint : public Phys::Constraint {
 public:
  PairConstraint(Phys::RigidBody* a, Phys::RigidBody* b) : Phys::Constraint(a, b, Phys::PH_CONSTRAINT_HINGE) {}
  // Counting the calls shows that the solver initialises a constraint on adding it, while the
  // bookkeeping can be tested without any solving.
  void internalInit(Phys::ph_Local_Constraint_System*) override { ++inits; }
  int inits = 0;
};

// Counts entries instead of looking for one, because the group lists a body once for each
// constraint that holds it.
int entriesOf(const Phys::FastConstraintSolver& solver, const Phys::RigidBody* body) {
  const auto& group = solver.m_impl->m_groupDeactivator->m_rigidBodies;
  return static_cast<int>(std::count(group.begin(), group.end(), body));
}

bool isDependantOf(const Phys::ReferenceObject& object, const Phys::ReferenceObject* dependant) {
  for (const auto& record : object.m_dependants)
    if (record.dependant == dependant) return true;
  return false;
}

TEST(PhysFastConstraintSolver, GroupsMovableBodiesAndCountsTheirKeepAwake) {
  Phys::RigidBody a;
  Phys::RigidBody ground;
  // A fixed body has no motion to keep awake, so the solver must leave it out of the group and
  // leave its count at 0.
  ground.setFixed();
  Phys::RigidBody c;
  PairConstraint withGround(&a, &ground);
  PairConstraint shared(&a, &c);
  Phys::FastConstraintSolver solver;
  solver.addConstraint(&withGround);
  EXPECT_EQ(withGround.inits, 1);
  EXPECT_EQ(a.m_neverDeactivate, 1);
  EXPECT_EQ(ground.m_neverDeactivate, 0);
  EXPECT_EQ(entriesOf(solver, &ground), 0);
  EXPECT_TRUE(isDependantOf(withGround, &solver));

  // Body a is now held by two constraints, so both its count and its entries reach 2. Removing one
  // constraint must take away just one of each, or the other would lose its hold on the body.
  solver.addConstraint(&shared);
  EXPECT_EQ(a.m_neverDeactivate, 2);
  EXPECT_EQ(entriesOf(solver, &a), 2);
  EXPECT_EQ(solver.getNumConstraints(), 2);

  solver.removeConstraint(&withGround);
  EXPECT_EQ(a.m_neverDeactivate, 1);
  EXPECT_EQ(entriesOf(solver, &a), 1);
  EXPECT_FALSE(isDependantOf(withGround, &solver));
  ASSERT_EQ(solver.getNumConstraints(), 1);
  EXPECT_EQ(solver.getConstraint(0), &shared);

  // Not held: nothing changes, not even the constraint's dependants.
  Phys::ReferenceObject watcher;
  // The record is planted by hand so that a removal which wrongly went ahead would be seen to
  // disturb the list.
  withGround.m_dependants.emplace_back(5, &watcher);
  solver.removeConstraint(&withGround);
  EXPECT_EQ(withGround.m_dependants.size(), 1u);
  EXPECT_EQ(a.m_neverDeactivate, 1);
  // The watcher is declared after withGround and so is destroyed before it; the planted record
  // must go first, or it would point at a dead object.
  withGround.m_dependants.clear();
}

// A body held by the roll constraint in a plain subspace without gravity.
struct RollRig {
  RollRig() : constraint(&body) {
    body.setInertia(phys_test::diag(1, 1, 1));
    // Tilted 0.3 rad about x: the measured direction (0, 1, 0) rises along (0, 0, 1).
    body.setDisplayToWorldTransform(Vector3(), Quaternion(std::cos(0.15f), std::sin(0.15f), 0.0f, 0.0f));
    // Without gravity the constraint is the only thing that can change the body's velocity, so the
    // tests can compare with exactly zero.
    subspace.setGravity(Vector3(0, 0, 0));
    subspace.addEntityCollection(&collection, false);
    collection.addEntity(&body);
    // The axes come before addConstraint, since that call builds the core constraint from them.
    constraint.setAxis(Vector3(0, 0, 1), Vector3(1, 0, 0), Vector3(0, 1, 0));
    solver.addConstraint(&constraint);
    collection.addAction(&solver, 0);
  }
  // Members are destroyed in reverse order, so the subspace goes first and the body, which the
  // constraint points to, goes last.
  Phys::RigidBody body;
  Phys::AngularConstraint1D constraint;
  Phys::FastConstraintSolver solver;
  Phys::RigidCollection collection;
  Phys::Subspace subspace;
};

TEST(PhysFastConstraintSolver, SolvesEachStepAndRegistersItsGroupOnce) {
  RollRig rig;
  rig.subspace.stepTo(0.01f, 1);
  const float corrected = rig.body.m_angularVelocity.x;
  // The tilt leaves the measured direction sin(0.3) = 0.2955 too high, and turning it back needs a
  // rotation about x.
  EXPECT_NE(corrected, 0.0f);
  rig.subspace.stepTo(0.02f, 1);
  const auto& actions = rig.subspace.m_stepActions;
  // Two steps have run by now, so a solver that registered its group on each would show a count of
  // 2.
  EXPECT_EQ(std::count(actions.begin(), actions.end(), rig.solver.m_impl->m_groupDeactivator), 1);
  EXPECT_TRUE(rig.solver.m_impl->m_addedToSubspace);
}

TEST(PhysFastConstraintSolver, ARemovedConstraintNoLongerCorrectsItsBody) {
  RollRig rig;
  rig.solver.removeConstraint(&rig.constraint);
  EXPECT_EQ(rig.constraint.m_internal_constraint, nullptr);  // the core constraint is gone
  EXPECT_EQ(rig.solver.m_impl->m_constraintSystem->m_constraints.length(), 0);
  rig.subspace.stepTo(0.01f, 1);
  rig.subspace.stepTo(0.02f, 1);
  EXPECT_EQ(rig.body.m_angularVelocity.x, 0.0f);
}

TEST(PhysFastConstraintSolver, NothingIsSolvedWhileTheGroupSleepsOrBeforeAnOuterStep) {
  RollRig rig;
  rig.solver.apply(rig.subspace, 0.0f);  // no outer step yet: no step length to solve over
  EXPECT_EQ(rig.body.m_angularVelocity.x, 0.0f);
  EXPECT_TRUE(std::isfinite(rig.body.m_angularVelocity.x));

  // Writing the step length directly stands for an outer step, so from here on the group's active
  // flag is the only thing that varies between the calls.
  rig.subspace.m_deltaT = 0.01f;
  rig.solver.m_impl->m_groupDeactivator->m_active = 0;
  rig.solver.apply(rig.subspace, 0.0f);
  EXPECT_EQ(rig.body.m_angularVelocity.x, 0.0f);
  rig.solver.m_impl->m_groupDeactivator->m_active = 1;
  rig.solver.apply(rig.subspace, 0.0f);
  EXPECT_NE(rig.body.m_angularVelocity.x, 0.0f);
}

TEST(PhysFastConstraintSolver, LosingItsLastConstraintTheSolverLeavesItsCollection) {
  Phys::RigidBody body;
  Phys::RigidCollection collection;
  Phys::FastConstraintSolver solver;
  auto constraint = std::make_unique<Phys::AngularConstraint1D>(&body);
  solver.addConstraint(constraint.get());
  collection.addAction(&solver, 0);
  ASSERT_EQ(collection.m_actionList.size(), 1u);
  // The constraint tells its dependants that it is going. The solver drops it, lowers the body's
  // keep-awake count and, now empty, takes itself off the collection's action list.
  constraint.reset();
  EXPECT_EQ(solver.getNumConstraints(), 0);
  EXPECT_TRUE(collection.m_actionList.empty());
  EXPECT_EQ(body.m_neverDeactivate, 0);
}

TEST(PhysFastConstraintSolver, ConstraintsOutlivingTheSolverLoseTheirCoreConstraint) {
  Phys::RigidBody body;
  Phys::AngularConstraint1D constraint(&body);
  {
    // The inner scope ends the solver first. It must also remove itself from the constraint's
    // dependants, or the constraint would later notify a solver that no longer exists.
    Phys::FastConstraintSolver solver;
    solver.addConstraint(&constraint);
    ASSERT_NE(constraint.m_internal_constraint, nullptr);
  }
  EXPECT_EQ(constraint.m_internal_constraint, nullptr);
  EXPECT_TRUE(constraint.m_dependants.empty());
}

// --- the roll constraint through the whole stack, as the game sets it up ---

struct RollCase {
  bool tiltedAboutZ;  // Rx(90 deg), then 0.3 rad about world z; else Rx(90 deg) alone
  float target;       // rad
  float errorAfter1;
  float errorAfter60;
};

TEST(PhysFastConstraintSolver, RollConstraintThroughTheGameStack) {
  // Both cases start with the same error. In the first the x axis has dropped by sin(0.3) and the
  // target is 0; in the second it is level and the target is sin(0.3) above it. After one frame
  // the error is still this starting value.
  const RollCase cases[] = {{true, 0.0f, -0.29552f, -0.0030421f}, {false, 0.3f, -0.29552f, -0.0034281f}};
  for (const RollCase& c : cases) {
    Phys::RigidBody body;
    Phys::AngularConstraint1D constraint(&body);
    Phys::FastConstraintSolver solver;
    phys_test::GameWorld game;

    body.setInertia(phys_test::diag(1, 1, 1));
    const float h = std::sqrt(0.5f);
    Quaternion q(h, h, 0.0f, 0.0f);  // Rx(90 deg)
    if (c.tiltedAboutZ) q = Quaternion(std::cos(0.15f), 0.0f, 0.0f, std::sin(0.15f)) * q;
    body.setDisplayToWorldTransform(Vector3(), q);
    game.collection().addEntity(&body);

    constraint.m_tau = 0.075f;
    constraint.setAxis(Vector3(0, -1, 0), Vector3(0, 1, 0), Vector3(1, 0, 0));
    solver.addConstraint(&constraint);
    game.collection().addAction(&solver, 0);
    constraint.m_tau = 0.5f;  // reaches the core only at its next rebuild
    // The angle is set after addConstraint because it acts on the core constraint, which does not
    // exist earlier.
    constraint.setAngle(c.target);

    const auto error = [&]() {
      const Vector3 measured = body.m_transformation.getRotatedDir(Vector3(1, 0, 0));
      return Vector3(0, -1, 0).dot(measured) - std::sin(c.target);
    };
    game.stepFrames(1, 1);
    EXPECT_NEAR(error(), c.errorAfter1, 1e-5f) << "target " << c.target;
    game.stepFrames(2, 60);
    EXPECT_NEAR(error(), c.errorAfter60, 1e-5f) << "target " << c.target;
    // Up is (0, -1, 0), so falling shows as a growing positive y. The value is the same in both
    // cases, as the constraint acts on rotation alone.
    phys_test::expectVec(body.m_linearVelocity, 0.0f, 14.85561f, 0.0f, 1e-5f);
    EXPECT_TRUE(body.isActive());
  }
}

}  // namespace
