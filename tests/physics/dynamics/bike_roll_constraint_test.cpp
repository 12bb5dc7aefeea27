#include "physics/dynamics/bike_roll_constraint.h"

#include <gtest/gtest.h>

#include <cmath>

#include "contact_fixture.h"
#include "rigs/heap_guard.h"
#include "phys_expect.h"

namespace {

using Phys::ph_Bike_Roll_BP;
using Phys::ph_Bike_Roll_Constraint;
using Phys::ph_Local_Constraint_System;
using Phys::ph_PSI_Info;
using Phys::Vector3;

ph_PSI_Info stepOf(float dt) {
  ph_PSI_Info info;
  info.m_delta_time = dt;
  info.m_inv_delta_time = 1.0f / dt;
  info.m_time_end = dt;
  return info;
}

// tau 1, strength 1; impulse axis z, measured direction rising 0.1 along the
// up vector y: with target 0 the position error is 0.1.
ph_Bike_Roll_BP unitBlueprint() {
  ph_Bike_Roll_BP bp;
  bp.m_tau = 1.0f;
  bp.m_strength = 1.0f;
  bp.m_impulse_axis = Vector3(0, 0, 1);
  bp.m_measured_dir = Vector3(0.99498744f, 0.1f, 0);
  bp.m_up = Vector3(0, 1, 0);
  return bp;
}

TEST(PhysBikeRoll, OneSolveSetsTheAxisVelocityFromThePositionErrorAlone) {
  HeapGuard guard;
  for (const Vector3& w : {Vector3(0, 0, 0), Vector3(3, -2, 7), Vector3(0, 0, -40)}) {
    phys_test::ContactBody t(1.0f, phys_test::diag(2, 3, 0.5f), Vector3(0, 0, 0));
    t->m_angularVelocity = w;
    ph_Local_Constraint_System system(nullptr, nullptr);
    ph_Bike_Roll_Constraint roll(&system, unitBlueprint(), t.body.get());
    roll.apply_effector_PSI(stepOf(0.5f), nullptr);  // e tau / dt = 0.1 / 0.5
    EXPECT_NEAR(t->m_angularVelocity.z, 0.2f, 1e-6f);
    EXPECT_EQ(t->m_angularVelocity.x, w.x) << "only the impulse axis turns (diagonal inertia)";
    EXPECT_EQ(t->m_angularVelocity.y, w.y);
  }
}

TEST(PhysBikeRoll, InitConstraintResetsTheTargetAngle) {
  phys_test::ContactBody t(1.0f, phys_test::diag(1, 1, 1), Vector3(0, 0, 0));
  ph_Local_Constraint_System system(nullptr, nullptr);
  const ph_Bike_Roll_BP bp = unitBlueprint();
  ph_Bike_Roll_Constraint roll(&system, bp, t.body.get());
  roll.set_roll_angle(0.1001674f);  // sin = 0.1: no error left
  roll.apply_effector_PSI(stepOf(0.5f), nullptr);
  EXPECT_NEAR(t->m_angularVelocity.z, 0.0f, 1e-6f);
  roll.init_constraint(&bp);
  EXPECT_EQ(roll.m_target_angle, 0.0f);
  roll.apply_effector_PSI(stepOf(0.5f), nullptr);
  EXPECT_NEAR(t->m_angularVelocity.z, 0.2f, 1e-6f);
}

TEST(PhysBikeRoll, HeldBodiesAreNotCorrectedAndStorageStays224) {
  for (const bool pinned : {false, true}) {
    SCOPED_TRACE(pinned ? "pinned" : "fixed");
    phys_test::ContactBody t(1.0f, phys_test::diag(1, 1, 1), Vector3(0, 0, 0));
    if (pinned) {
      t->setPinned(true);
    } else {
      t->setFixed();
    }
    t->m_angularVelocity = Vector3(0, 0, 5);
    ph_Local_Constraint_System system(nullptr, nullptr);
    ph_Bike_Roll_Constraint roll(&system, unitBlueprint(), t.body.get());
    EXPECT_EQ(system.m_storage_size, 224);
    alignas(16) uint8_t storage[224] = {};
    EXPECT_EQ(roll.setup_and_step_constraint(stepOf(0.5f), storage, 1.0f, 1.0f), 224);
    system.apply_effector_PSI(stepOf(0.5f), nullptr);
    phys_test::expectVec(t->m_angularVelocity, 0, 0, 5);
  }
}

TEST(PhysBikeRoll, SystemPassesConvergeAndTheLastIsSoftened) {
  // Through the system: five solves, the last with factors 0.8. With strength
  // 1 the first four end at e tau / dt; the fifth leaves 0.2 v + 0.8 e tau / dt,
  // the same value. A strength of 0.5 shows the passes: v halves towards it.
  phys_test::ContactBody t(1.0f, phys_test::diag(1, 1, 1), Vector3(0, 0, 0));
  t->m_angularVelocity = Vector3(0, 0, 10);
  ph_Local_Constraint_System system(nullptr, nullptr);
  ph_Bike_Roll_BP bp = unitBlueprint();
  bp.m_strength = 0.5f;
  new ph_Bike_Roll_Constraint(&system, bp, t.body.get());
  system.apply_effector_PSI(stepOf(0.5f), nullptr);
  // v -> 0.5 v + 0.2 four times, then 0.6 v + 0.16.
  float v = 10.0f;
  for (int i = 0; i < 4; ++i) v = 0.5f * v + 0.2f;
  v = (1.0f - 0.5f * 0.8f) * v + 0.1f * 0.8f / 0.5f;
  EXPECT_NEAR(t->m_angularVelocity.z, v, 1e-5f);
}

}  // namespace
