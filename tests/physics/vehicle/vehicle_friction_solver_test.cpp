// The tyre friction solve on a free chassis (1500 kg, inertia 750 kg m^2 about
// every axis, at the origin unturned: x right, y forward, z up) with its two
// axles' contacts 0.84 m ahead and behind and 0.557 m below the centre of mass.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "rigs/physics/world_fixture.h"
#include "physics/vehicle/raycast_friction_solver.h"

namespace {

using namespace Phys;

Matrix3 diagonal(float d) {
  Matrix3 m;
  m(0, 0) = d;
  m(1, 1) = d;
  m(2, 2) = d;
  return m;
}

// Tests write the axle parameters, call solve() and read the chassis and the status. The status is
// carried from one solve to the next: it holds the slip, the forward impulse still to be applied
// and the wheel base, so the number and order of solves matter. The solver keeps a raw pointer to
// the chassis.
class FrictionSolver : public ::testing::Test {
 protected:
  FrictionSolver() : chassis(phys_test::newSphereBody(0.5f, 1500.0f)), solver(2u) {
    chassis->setInertia(diagonal(750.0f));
    RaycastFrictionSolverParams& p = solver.m_params;
    p.m_chassis = chassis.get();
    p.m_torquePitchFactor = 1.0f;
    p.m_torqueRollFactor = 1.0f;
    p.m_torqueYawFactor = 1.0f;
    // At 0 each axle's grip comes from its own down force; the equalizer test sets it to 1.
    p.m_frictionEqualizer = 0.0f;
    for (uint32_t i = 0; i < 2; ++i) {
      RaycastFrictionSolverAxleParams& a = p.m_axleParams[i];
      a.m_contactPointWS = Vector3(0.0f, i == 0 ? 0.84f : -0.84f, -0.557f);
      a.m_constraintNormalWS = Vector3(1.0f, 0.0f, 0.0f);
      a.m_forwardDirWS = Vector3(0.0f, 1.0f, 0.0f);
      a.m_rotationInertia = 3.0f;
    }
  }

  RaycastFrictionSolverAxleParams& axle(int i) { return solver.m_params.m_axleParams[static_cast<size_t>(i)]; }
  ph_Axis_Friction_Status& status(int i) { return solver.m_implementation->m_status.m_axis[i]; }
  // Chassis velocity at axle i's contact point along v.
  float contactVelocity(int i, const Vector3& along) {
    return chassis->getPointVelocity(axle(i).m_contactPointWS).dot(along);
  }
  void solve(float dt = 1.0f / 60.0f) { solver.solveRaycastFriction(dt); }
  // Status values feed the following solve, so a single NaN here would spread to later steps.
  bool statusFinite() {
    const ph_Vehicle_Friction_Status& s = solver.m_implementation->m_status;
    bool finite = std::isfinite(s.m_extra_angular_impulse) && std::isfinite(s.m_wheel_base);
    for (const ph_Axis_Friction_Status& a : s.m_axis) {
      finite = finite && std::isfinite(a.m_forward_impulse) && std::isfinite(a.m_forward_slip_velocity) &&
               std::isfinite(a.m_skid_energy_density) && std::isfinite(a.m_side_force);
    }
    return finite;
  }

  std::unique_ptr<RigidBody> chassis;
  RaycastFrictionSolver solver;
};

TEST_F(FrictionSolver, AmpleGripStopsTheSideSlipOfBothAxlesTogether) {
  chassis->m_linearVelocity = Vector3(1.0f, 0.0f, 0.0f);
  chassis->m_angularVelocity = Vector3(0.0f, 0.0f, 0.2f);  // and yawing
  for (int i = 0; i < 2; ++i) {
    // Each axle may give 10 x 10000 / 60 = 1667 N s, more than the 1500 N s the whole chassis
    // carries at 1 m/s, so nothing is clipped. A push at one contact also moves the other, so both
    // must be solved together to bring both to zero.
    axle(i).m_frictionCoefficient = 10.0f;
    axle(i).m_wheelDownForce = 10000.0f;
  }
  solve();
  for (uint32_t i = 0; i < 2; ++i) {
    EXPECT_NEAR(contactVelocity(static_cast<int>(i), Vector3(1.0f, 0.0f, 0.0f)), 0.0f, 1e-5f) << "axle " << i;
    EXPECT_EQ(solver.getForwardSlipVelocity(i), 0.0f);
    EXPECT_EQ(solver.getSkidEnergyDensity(i), 0.0f);
    EXPECT_EQ(status(static_cast<int>(i)).m_forward_impulse, 0.0f);
  }
  // No clip: the side forces are the unclipped impulses over the step.
  EXPECT_GT(std::fabs(solver.getSideForce(0)), 0.0f);
}

TEST_F(FrictionSolver, DrivingBeyondTheLimitSpinsTheWheelAndPushesAStepLate) {
  axle(1).m_wheelDownForce = 10000.0f;
  axle(1).m_frictionCoefficient = 1.0f;
  // The drive asks for 20000 / 60 = 333.3 N s, but the grip allows 10000 / 60 = 166.7. The excess
  // of 166.7 spins up the wheel: divided by its inertia of 3 it gives a slip of 55.556.
  axle(1).m_forwardForce = 20000.0f;
  solve();
  EXPECT_NEAR(status(1).m_forward_impulse, 166.667f, 1e-3f);  // half of 20000/60: q = 0.5
  EXPECT_NEAR(solver.getForwardSlipVelocity(1), 55.556f, 1e-3f);
  EXPECT_EQ(solver.getSkidEnergyDensity(1), 0.0f);
  EXPECT_EQ(chassis->m_linearVelocity.y, 0.0f);  // the push lands at the next solve

  // Probe the decay: with no grip at all the slip is only decayed.
  const float slipBefore = solver.getForwardSlipVelocity(1);
  // With neither grip nor drive the slip just shrinks by 1 - 2 dt, here to 53.704. The same solve
  // applies the stored impulse to the chassis: 166.667 / 1500 = 0.111 m/s.
  axle(1).m_frictionCoefficient = 0.0f;
  axle(1).m_forwardForce = 0.0f;
  solve();
  EXPECT_NEAR(solver.getForwardSlipVelocity(1), slipBefore * (1.0f - 2.0f / 60.0f), 1e-3f);
  EXPECT_NEAR(solver.getForwardSlipVelocity(1), 53.704f, 1e-3f);
  EXPECT_NEAR(chassis->m_linearVelocity.y, 166.667f / 1500.0f, 1e-5f);
}

TEST_F(FrictionSolver, SpinningWheelSkidsAtTheNextSolve) {
  axle(1).m_wheelDownForce = 10000.0f;
  axle(1).m_frictionCoefficient = 1.0f;
  axle(1).m_forwardForce = 20000.0f;
  solve();
  // The first solve creates the slip and the second finds the wheel already slipping, which is
  // when skid energy appears.
  solve();
  EXPECT_GT(solver.getSkidEnergyDensity(1), 0.0f);
}

TEST_F(FrictionSolver, BlockedAxleSlidingSlowlyDoesNotSkidAndSlipDecaysByStepLength) {
  // The decay factor is 1 - 2 dt with a floor of 0.2: 0.4 s gives 0.2 exactly, and 0.5 s would
  // give 0 but stays at 0.2.
  const struct { float dt, decay; } cases[] = {{1.0f / 60.0f, 0.966667f}, {0.4f, 0.2f}, {0.5f, 0.2f}};
  for (const auto& c : cases) {
    chassis->m_linearVelocity = Vector3(0.0f, 0.005f, 0.0f);
    chassis->m_angularVelocity = Vector3(0.0f, 0.0f, 0.0f);
    // Slip and stored impulse would otherwise carry over from the previous step length.
    solver.m_implementation->m_status = ph_Vehicle_Friction_Status();
    axle(0).m_wheelFixed = true;
    axle(0).m_wheelDownForce = 10000.0f;
    axle(0).m_frictionCoefficient = 0.001f;  // too little to stop it: clipped
    axle(1).m_wheelDownForce = 0.0f;         // in the air: keeps only its decayed slip
    status(1).m_forward_slip_velocity = 1.0f;
    solve(c.dt);
    EXPECT_EQ(solver.getSkidEnergyDensity(0), 0.0f) << c.dt;
    EXPECT_NEAR(solver.getForwardSlipVelocity(1), c.decay, 1e-5f) << c.dt;
  }
}

TEST_F(FrictionSolver, EqualizerSplitsTheDownForceByTheAxlesLeverArms) {
  // The contacts lie 1.0 ahead and 0.5 behind, so of the 10000 N total the front gets 0.5 / 1.5,
  // or 3333, and the rear 6667, whatever the wheels reported themselves.
  axle(0).m_contactPointWS = Vector3(0.0f, 1.0f, -0.557f);
  axle(1).m_contactPointWS = Vector3(0.0f, -0.5f, -0.557f);
  solver.m_params.m_frictionEqualizer = 1.0f;
  axle(0).m_wheelDownForce = 9000.0f;
  axle(1).m_wheelDownForce = 1000.0f;
  for (int i = 0; i < 2; ++i) {
    axle(i).m_frictionCoefficient = 1.0f;
    // Far beyond the grip, so that the forward impulse equals the limit and shows each axle's
    // share of the down force.
    axle(i).m_forwardForce = 1.0e6f;
  }
  solve();
  EXPECT_NEAR(status(0).m_forward_impulse, 3333.333f / 60.0f, 1e-3f);
  EXPECT_NEAR(status(1).m_forward_impulse, 6666.667f / 60.0f, 1e-3f);
}

TEST_F(FrictionSolver, SteeringChangeTurnsTheChassisOnceByTheWheelBase) {
  chassis->m_linearVelocity = Vector3(0.0f, 10.0f, 0.0f);
  solver.m_params.m_extraAngularImpulseFactor = 1.0f;
  for (int i = 0; i < 2; ++i) axle(i).m_wheelDownForce = 10000.0f;  // friction coefficients 0

  const struct {
    float angle;
    // The first step, with no steering, lets the solver measure the wheel base. The change of 0.1
    // then turns the chassis by 0.1 x 10 / 1.68 = 0.595 rad/s; holding the angle adds nothing
    // more.
    float yawChange;
  } steps[] = {{0.0f, 0.0f}, {0.1f, 0.1f * 10.0f / 1.68f}, {0.1f, 0.0f}, {0.1f, 0.0f}};
  for (const auto& s : steps) {
    const float before = chassis->m_angularVelocity.z;
    solver.m_params.m_fastYawSteeringAngle = s.angle;
    solve();
    EXPECT_NEAR(chassis->m_angularVelocity.z - before, s.yawChange, 1e-4f) << s.angle;
  }
  EXPECT_NEAR(solver.m_implementation->m_status.m_wheel_base, 1.68f, 1e-6f);
}

TEST_F(FrictionSolver, FirstSolveDividesTheSteeringChangeByAMillion) {
  chassis->m_linearVelocity = Vector3(0.0f, 10.0f, 0.0f);
  solver.m_params.m_extraAngularImpulseFactor = 1.0f;
  solver.m_params.m_fastYawSteeringAngle = 0.1f;
  for (int i = 0; i < 2; ++i) axle(i).m_wheelDownForce = 10000.0f;
  // The wheel base is measured during a solve but used from the status, which starts at a million:
  // 0.1 x 10 / 1000000 = 1e-6. A steering angle already present at the start therefore gives
  // almost no kick.
  solve();
  EXPECT_NEAR(chassis->m_angularVelocity.z, 1.0e-6f, 1e-9f);
}

// A chassis the game holds in place (pinned through a crash, or fixed) and a
// side system whose two rows coincide have no side inverse: the solve must
// give no side impulse and keep every status value finite, step after step.
TEST_F(FrictionSolver, SingularSideSystemGivesNoSideImpulseAndFiniteStatus) {
  enum Hold { kPinned, kFixed, kSameRows };
  for (Hold hold : {kPinned, kFixed, kSameRows}) {
    chassis.reset(phys_test::newSphereBody(0.5f, 1500.0f));
    chassis->setInertia(diagonal(750.0f));
    // The reset above destroyed the old body, so the solver must be pointed at the new one before
    // it runs.
    solver.m_params.m_chassis = chassis.get();
    solver.m_implementation->m_status = ph_Vehicle_Friction_Status();
    chassis->m_linearVelocity = Vector3(1.0f, 10.0f, 0.0f);
    if (hold == kPinned) chassis->setPinned(true);
    if (hold == kFixed) chassis->setFixed();
    // Read after the hold is applied, so the final comparison covers the solves alone.
    const Vector3 heldVelocity = chassis->m_linearVelocity;
    for (int i = 0; i < 2; ++i) {
      axle(i).m_contactPointWS = Vector3(0.0f, i == 0 ? 0.84f : -0.84f, -0.557f);
      axle(i).m_wheelDownForce = 10000.0f;
      // With equal rows the chassis is free and slides at 1 m/s, so ample grip and no drive make a
      // zero side force the result of the singular system and not of a low limit. The held cases
      // ask for 30000 N against a grip of 10000, so that slip builds up.
      axle(i).m_frictionCoefficient = hold == kSameRows ? 100.0f : 1.0f;  // held: beyond the limit
      axle(i).m_forwardForce = hold == kSameRows ? 0.0f : 30000.0f;
    }
    if (hold == kSameRows) axle(1).m_contactPointWS = axle(0).m_contactPointWS;
    solver.m_params.m_extraAngularImpulseFactor = 1.0f;
    for (int step = 0; step < 5; ++step) {
      // The angle changes between steps so that the extra yaw impulse stays in play. In the held
      // cases the rear wheel first spins under drive and is blocked from step 3 on.
      solver.m_params.m_fastYawSteeringAngle = 0.05f * static_cast<float>(step);
      axle(1).m_wheelFixed = hold != kSameRows && step >= 3;
      solve();
      EXPECT_TRUE(statusFinite()) << "hold " << hold << " step " << step;
      EXPECT_EQ(solver.getSideForce(0), 0.0f) << "hold " << hold << " step " << step;
      EXPECT_EQ(solver.getSideForce(1), 0.0f) << "hold " << hold << " step " << step;
    }
    EXPECT_TRUE(std::isfinite(chassis->m_linearVelocity.lengthSqrd()));
    EXPECT_TRUE(std::isfinite(chassis->m_angularVelocity.lengthSqrd()));
    if (hold != kSameRows) {  // a held body keeps its velocity
      EXPECT_EQ(chassis->m_linearVelocity.x, heldVelocity.x);
      EXPECT_EQ(chassis->m_linearVelocity.y, heldVelocity.y);
    }
  }
}

}  // namespace
