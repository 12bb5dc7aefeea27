/*
 * Tests the roll constraint on a bare local constraint system, with no solver or subspace around
 * it. The constraint builds a core constraint inside the system when initialised; each
 * apply_effector_PSI call then changes the body's angular velocity, and eulerIntegrate turns that
 * into a new pose. The later tests follow ownership: the constraint, its body and the system may
 * each go away first, and the remaining ones must hold no pointer to what is gone.
 */
#include "physics/dynamics/constraint.h"

#include <gtest/gtest.h>

#include <cmath>

#include "contact_fixture.h"
#include "rigs/heap_guard.h"
#include "phys_expect.h"
#include "physics/dynamics/bike_roll_constraint.h"
#include "watched_object.h"

namespace {

using Phys::AngularConstraint1D;
using Phys::ph_Local_Constraint_System;
using Phys::ph_PSI_Info;
using Phys::Quaternion;
using Phys::RigidBody;
using Phys::Vector3;

constexpr float kStep = 1.0f / 60.0f;

ph_PSI_Info stepInfo() {
  ph_PSI_Info info;
  info.m_delta_time = kStep;
  // The step and its inverse are separate fields and must be set together, or the solver would
  // work with two different step lengths.
  info.m_inv_delta_time = 1.0f / kStep;
  info.m_time_end = kStep;
  return info;
}

Quaternion aboutAxis(const Vector3& axis, float angle) {
  // A quaternion holds the half angle, so 0.3 rad is stored as cos(0.15) and sin(0.15). The axis
  // has to be of unit length.
  return Quaternion(std::cos(0.5f * angle), axis * std::sin(0.5f * angle));
}

// A unit body with identity inertia at the origin in pose q.
void makeBikeBody(RigidBody& body, const Quaternion& q) {
  body.setInertia(phys_test::diag(1, 1, 1));
  body.m_rotation = q;
  // The rotation was written straight into its field, so the transform, which rollError reads, has
  // to be brought up to date by hand.
  body.recomputeTransform();
}

// The bike's set-up: stiffness 0.075 when the core is built, up (0, -1, 0),
// impulse axis y, measured direction x (body axes); then the writes that
// follow it in the game and the target angle.
void buildAsTheGameDoes(AngularConstraint1D& c, ph_Local_Constraint_System& system, float target) {
  c.m_tau = 0.075f;
  c.setAxis(Vector3(0, -1, 0), Vector3(0, 1, 0), Vector3(1, 0, 0));
  // Everything the core is built from must be written above this line. The stiffness written below
  // it waits for a rebuild, whereas the angle has to come after it, since setAngle is ignored
  // without a core.
  c.internalInit(&system);
  c.m_tau = 0.5f;
  c.m_strength = 1.0f;
  c.setAngle(target);
}

// The roll error the constraint works on: height of the body's x axis along
// the up vector, less the sine of the target.
float rollError(const RigidBody& body, float target) {
  return Vector3(0, -1, 0).dot(body.m_transformation.getRotatedDir(Vector3(1, 0, 0))) - std::sin(target);
}

TEST(PhysAngularConstraint1D, HoldsTheBikeAtItsTargetRollInClosedLoop) {
  HeapGuard guard;
  const Vector3 x(1, 0, 0), z(0, 0, 1);
  struct Case {
    const char* name;
    Quaternion start;
    float target;
    float e0, e1, e60;
  };
  const Case cases[] = {
      {"rolled 0.3 rad, held upright", aboutAxis(z, 0.3f) * aboutAxis(x, 1.5707964f), 0.0f, -0.29552f, -0.274276f,
       -0.0028139f},
      {"upright, leaned to 0.3 rad", aboutAxis(x, 1.5707964f), 0.3f, -0.29552f, -0.273359f, -0.0031822f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RigidBody body;
    makeBikeBody(body, k.start);
    // Being declared before the constraint, the system outlives it, so the constraint can still
    // take its core out of a live system.
    ph_Local_Constraint_System system(nullptr, nullptr);
    AngularConstraint1D roll(&body);
    buildAsTheGameDoes(roll, system, k.target);
    EXPECT_NEAR(rollError(body, k.target), k.e0, 1e-5f);
    for (int step = 1; step <= 60; ++step) {
      // The system only alters velocity; the pose moves in eulerIntegrate. Each pass therefore
      // sees the error left by the one before, which closes the loop.
      system.apply_effector_PSI(stepInfo(), nullptr);
      body.eulerIntegrate(kStep);
      if (step == 1) {
        // One step turns the body by 0.075 x 0.29552 = 0.02216 rad. From 0.3 rad that leaves
        // sin(0.27784) = 0.27428; from upright it leaves 0.02216 - 0.29552 = -0.27336.
        EXPECT_NEAR(rollError(body, k.target), k.e1, 1e-5f);
      }
    }
    EXPECT_NEAR(rollError(body, k.target), k.e60, 1e-5f);
  }
}

TEST(PhysAngularConstraint1D, StiffnessIsTheOneTheCoreWasBuiltWith) {
  HeapGuard guard;
  RigidBody body;
  makeBikeBody(body, aboutAxis(Vector3(0, 0, 1), 0.3f) * aboutAxis(Vector3(1, 0, 0), 1.5707964f));
  ph_Local_Constraint_System system(nullptr, nullptr);
  AngularConstraint1D roll(&body);
  buildAsTheGameDoes(roll, system, 0.0f);
  // The impulse axis in world axes and the error are both taken before solving. The pose is never
  // integrated in this test, so they stay valid for the second solve too.
  const Vector3 a = body.m_transformation.getRotatedDir(Vector3(0, 1, 0));
  const float e = rollError(body, 0.0f);

  system.apply_effector_PSI(stepInfo(), nullptr);
  EXPECT_NEAR(a.dot(body.m_angularVelocity), 4.5f * e, 1e-5f) << "tau 0.075 x 60, not 0.5 x 60";

  // applyChanges rebuilds from the fields written since, and resets the target.
  roll.setAngle(0.2f);
  roll.applyChanges();
  // The second solve must start from rest, or the velocity left by the first would be mixed into
  // the measurement. The expected speed is now 0.5 x 60 = 30 times the error.
  body.m_angularVelocity = Vector3(0, 0, 0);
  system.apply_effector_PSI(stepInfo(), nullptr);
  EXPECT_NEAR(a.dot(body.m_angularVelocity), 30.0f * e, 1e-4f);
}

TEST(PhysAngularConstraint1D, SetAngleBeforeInitialisationDoesNothing) {
  RigidBody body;
  AngularConstraint1D roll(&body);
  roll.setAngle(0.5f);
  roll.applyChanges();
  EXPECT_EQ(roll.m_internal_constraint, nullptr);
}

TEST(PhysAngularConstraint1D, DeInitRemovesItsCoreConstraintFromTheSystem) {
  HeapGuard guard;
  // Bodies in C-library memory so that a touch after deletion is reported.
  RigidBody* first = phys_test::newWatched<RigidBody>();
  RigidBody* second = phys_test::newWatched<RigidBody>();
  // Both bodies lean, so each has an error to correct; an unchanged velocity then means that no
  // constraint acted on it.
  const Quaternion leaned = aboutAxis(Vector3(0, 0, 1), 0.3f) * aboutAxis(Vector3(1, 0, 0), 1.5707964f);
  makeBikeBody(*first, leaned);
  makeBikeBody(*second, leaned);
  {
    ph_Local_Constraint_System system(nullptr, nullptr);
    AngularConstraint1D rollFirst(first);
    AngularConstraint1D rollSecond(second);
    buildAsTheGameDoes(rollFirst, system, 0.0f);
    buildAsTheGameDoes(rollSecond, system, 0.0f);
    ASSERT_EQ(system.m_constraints.length(), 2);

    rollFirst.internalDeInit();
    EXPECT_EQ(rollFirst.m_internal_constraint, nullptr);
    ASSERT_EQ(system.m_constraints.length(), 1);
    EXPECT_EQ(system.m_constraints[0], rollSecond.m_internal_constraint);
    // One core constraint of this kind takes 224 bytes, so the total drops to 224 here and returns
    // to 448 once the first is initialised again.
    EXPECT_EQ(system.m_storage_size, 224);
    system.apply_effector_PSI(stepInfo(), nullptr);
    phys_test::expectVec(first->m_angularVelocity, 0, 0, 0);
    // The impulse axis is the body's y, which the quarter turn about x carries onto world z, so
    // the correction appears there.
    EXPECT_NE(second->m_angularVelocity.z, 0.0f);

    rollFirst.internalInit(&system);  // a solver taking it in again
    EXPECT_EQ(system.m_constraints.length(), 2);
    EXPECT_EQ(system.m_storage_size, 448);

    rollFirst.internalDeInit();
    delete first;  // the constraint hears of it and lets go of the body
    EXPECT_EQ(rollFirst.m_bodies[0], nullptr);
    system.apply_effector_PSI(stepInfo(), nullptr);
    EXPECT_EQ(system.m_constraints.length(), 1);
  }
  // The body is deleted after the inner scope, when the constraints and the system that point to
  // it are already gone.
  delete second;
}

TEST(PhysAngularConstraint1D, ABodyGoingAwayTakesTheCoreConstraintWithIt) {
  HeapGuard guard;
  RigidBody* body = phys_test::newWatched<RigidBody>();
  makeBikeBody(*body, Quaternion());
  ph_Local_Constraint_System system(nullptr, nullptr);
  AngularConstraint1D roll(body);
  buildAsTheGameDoes(roll, system, 0.0f);
  EXPECT_EQ(roll.getNumReferences(), 1);
  EXPECT_EQ(roll.getReference(0), body);

  // Unlike in the previous test, the core constraint is still in the system when its body goes.
  // The constraint hears of the deletion and must remove the core, or the next solve would read
  // freed memory.
  delete body;
  EXPECT_EQ(roll.getNumReferences(), 0);
  EXPECT_EQ(roll.m_internal_constraint, nullptr);
  EXPECT_EQ(system.m_constraints.length(), 0);
  system.apply_effector_PSI(stepInfo(), nullptr);  // nothing left to read the body
  roll.internalInit(&system);                      // no body: nothing is built
  EXPECT_EQ(system.m_constraints.length(), 0);
}

TEST(PhysAngularConstraint1D, ASystemDeletedFirstLeavesNoDanglingCoreConstraint) {
  HeapGuard guard;
  RigidBody body;
  makeBikeBody(body, Quaternion());
  AngularConstraint1D roll(&body);
  {
    // The scopes are the other way round here: the system ends first and deletes the core it
    // holds, so the constraint's pointer to it must be cleared.
    ph_Local_Constraint_System system(nullptr, nullptr);
    buildAsTheGameDoes(roll, system, 0.0f);
    ASSERT_NE(roll.m_internal_constraint, nullptr);
  }
  EXPECT_EQ(roll.m_internal_constraint, nullptr);
  roll.setAngle(0.3f);  // ignored, not a write to freed memory
  roll.applyChanges();
}

TEST(PhysConstraint, ReferencesAreTheNonNullBodiesInOrder) {
  RigidBody a, b;
  struct Probe : Phys::Constraint {
    Probe(RigidBody* x, RigidBody* y) : Constraint(x, y, Phys::PH_CONSTRAINT_HINGE) {}
    void internalInit(ph_Local_Constraint_System*) override {}
  };
  Probe both(&a, &b), firstOnly(&a, nullptr), secondOnly(nullptr, &b);
  EXPECT_EQ(both.getNumReferences(), 2);
  EXPECT_EQ(both.getReference(0), &a);
  EXPECT_EQ(both.getReference(1), &b);
  EXPECT_EQ(firstOnly.getNumReferences(), 1);
  EXPECT_EQ(firstOnly.getReference(0), &a);
  EXPECT_EQ(secondOnly.getNumReferences(), 1);
  // The index counts the bodies that exist, not the slots, so with the first slot null the second
  // body answers to 0.
  EXPECT_EQ(secondOnly.getReference(0), &b);

  // One body going away detaches the constraint from the other as well.
  {
    RigidBody* gone = new RigidBody;
    Probe tied(gone, &b);
    // Other probes in this test also name b, so the check compares against a count taken
    // beforehand instead of expecting an empty list.
    const size_t withTied = b.m_dependants.size();
    delete gone;
    EXPECT_EQ(tied.m_bodies[0], nullptr);
    EXPECT_EQ(tied.m_bodies[1], nullptr);
    EXPECT_EQ(b.m_dependants.size(), withTied - 1);
  }
}

}  // namespace
