/*
 * Drives the rigid-body core with two hand-written constraint rows: it collects the body's share
 * of a small inverse mass matrix and of the row velocities, then turns impulses into velocity
 * changes. The matrix call also fills the weighted rows that apply_impulses works from, so it has
 * to come first. The outputs start at zero, so what is read back is this one body's share.
 */
#include "physics/dynamics/rigid_body_core.h"

#include <gtest/gtest.h>

#include "contact_fixture.h"
#include "phys_expect.h"

namespace {

using Phys::ph_Core_VMQ_Input;
using Phys::ph_Core_VMQ_Row;
using Phys::ph_Dense_Matrix;
using Phys::ph_Rigid_Body_Core;
using Phys::Vector3;
using phys_test::expectVec;

// A body of mass 2 with inverse inertia diag(1, 2, 4) in its own axes,
// turned 90 degrees about z so that world and body axes differ.
struct CoreScene {
  phys_test::ContactBody t{2.0f, phys_test::diag(1.0f, 0.5f, 0.25f), Vector3(0, 0, 0)};
  float m[16] = {};
  ph_Dense_Matrix M{m, 2, 2, 4};
  float velocities[4] = {};
  ph_Core_VMQ_Row rows[2];
  Vector3 weighted[2];
  ph_Core_VMQ_Input input{2, rows, weighted};

  CoreScene() {
    t->m_rotation = Phys::Quaternion(0.70710677f, 0, 0, 0.70710677f);
    // The rotation was written straight into its field, so the transform that depends on it is
    // brought up to date here.
    t->recomputeTransform();
    t->m_linearVelocity = Vector3(1, 2, 3);
    t->m_angularVelocity = Vector3(0.5f, -1, 2);
    rows[0].m_linear = Vector3(0, 0, 0);
    rows[0].m_angular = Vector3(0, 1, 0);
    rows[0].m_index = 0;
    rows[1].m_linear = Vector3(1, 0, 1);
    rows[1].m_angular = Vector3(1, 0, 0);
    rows[1].m_index = 1;
  }
};

// Row 0 picks out y: the stored inverse gives 2, while one turned into world axes would give 1.
// Row 1 adds an angular part of 1 to a linear part of (1 + 1) / 2, so 2 in all.
TEST(PhysRigidBodyCore, MassMatrixUsesTheBodyAxesInverseInertia) {
  CoreScene s;
  ph_Rigid_Body_Core(s.t.body.get()).add_to_mass_matrix_inv(s.input, s.M, s.velocities);
  EXPECT_FLOAT_EQ(s.M(0, 0), 2.0f);  // (0, 1, 0) I^-1 (0, 1, 0)
  EXPECT_FLOAT_EQ(s.M(1, 1), 1.0f + 0.5f * 2.0f);
  EXPECT_FLOAT_EQ(s.M(0, 1), 0.0f);
  EXPECT_FLOAT_EQ(s.M(1, 0), 0.0f);
  EXPECT_FLOAT_EQ(s.velocities[0], -1.0f);
  EXPECT_FLOAT_EQ(s.velocities[1], 0.5f + 4.0f);
  expectVec(s.weighted[0], 0, 2, 0);

  // Impulses move the body along the weighted rows.
  const float impulses[2] = {0.5f, 2.0f};
  ph_Rigid_Body_Core(s.t.body.get()).apply_impulses(s.input, impulses);
  // The angular change is 0.5 * (0, 2, 0) + 2 * (1, 0, 0) = (2, 1, 0); the linear one is 2 * (1,
  // 0, 1) / mass 2 = (1, 0, 1).
  expectVec(s.t->m_angularVelocity, 0.5f + 2.0f, -1 + 1.0f, 2);
  expectVec(s.t->m_linearVelocity, 1 + 1.0f, 2, 3 + 1.0f);

  float again[4] = {};
  ph_Rigid_Body_Core(s.t.body.get()).add_to_velocities(s.input, again);
  EXPECT_FLOAT_EQ(again[0], 0.0f);
  EXPECT_FLOAT_EQ(again[1], 2.5f + 2.0f + 4.0f);
}

TEST(PhysRigidBodyCore, FixedOrPinnedBodiesAreLeftAlone) {
  for (const bool pinned : {false, true}) {
    SCOPED_TRACE(pinned ? "pinned" : "fixed");
    CoreScene s;
    if (pinned) {
      s.t->setPinned(true);
    } else {
      s.t->setFixed();
    }
    // Pinning clears the velocities, so the value to be checked is set again afterwards.
    s.t->m_angularVelocity = Vector3(0.5f, -1, 2);
    const ph_Rigid_Body_Core core(s.t.body.get());
    core.add_to_mass_matrix_inv(s.input, s.M, s.velocities);
    core.add_to_velocities(s.input, s.velocities);
    // Non-zero weighted rows make a wrong move visible: an impulse of 1 would add 9 to each
    // angular component.
    s.weighted[0] = Vector3(9, 9, 9);
    const float impulses[2] = {1, 1};
    core.apply_impulses(s.input, impulses);
    for (const float v : s.m) EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(s.velocities[0], 0.0f);
    EXPECT_EQ(s.velocities[1], 0.0f);
    expectVec(s.t->m_angularVelocity, 0.5f, -1, 2);
  }
}

}  // namespace
