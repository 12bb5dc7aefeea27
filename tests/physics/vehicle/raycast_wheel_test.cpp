// The raycast vehicle's wheel rays against a ground that answers every ray
// with one chosen hit, on a chassis body outside any world (unturned: x
// right, y forward, z up; the rays point along -z).
#include <gtest/gtest.h>

#include <cmath>

#include "physics/collide/queries/intersection_solver.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/vehicle/raycast_vehicle.h"
#include "rigs/physics/bike_parts.h"

namespace {

using namespace Phys;

// Reports `hit` to every test of a group.
class OneHitGround : public BaseIntersectionSolver {
 public:
  bool solveSingleTest(SegmentTest& test) override { return test.newHitFound(hit); }
  bool solveGroupTest(GroupSegmentTest& group) override {
    bool any = false;
    // The call stands before || so that it runs for every ray. With the operands swapped, the
    // first hit would keep the remaining wheels from getting theirs.
    for (SegmentTest* t : group.m_tests) any = t->newHitFound(hit) || any;
    return any;
  }
  SimpleHit hit;
};

// The vehicle is driven by hand: updateBodiesInfo() reads the chassis body, casts the rays and
// fills in the wheels, and doSimulationStep() follows where a test needs it. Chassis and ground
// are declared before the vehicle, which refers to them, so they outlive it.
class RaycastWheels : public ::testing::Test {
 protected:
  RaycastWheels() {
    ground.hit.m_distance = 0.6f;
    ground.hit.m_normal = Vector3(0.0f, 0.0f, 1.0f);
    ground.hit.m_friction = 0.5f;
    phRaycastVehicleBP bp(0);
    vehicle_test::fillBikeComponents(bp);
    bp.m_chassisRigidBody = &chassis;
    bp.m_intersectionSolver = &ground;
    vehicle = std::make_unique<RaycastVehicle>(bp);
    vehicle->m_timeInfo.m_deltaTime = 1.0f / 60.0f;
    vehicle->m_timeInfo.m_deltaTimeInv = 60.0f;
  }
  WheelInfo& wheel(int i) { return vehicle->m_wheels->m_wheelsInfo[static_cast<size_t>(i)]; }

  RigidBody chassis;
  OneHitGround ground;
  std::unique_ptr<RaycastVehicle> vehicle;
};

TEST_F(RaycastWheels, ContactNormalAlwaysFacesBackAlongTheRay) {
  // The rays start at the hardpoint, 0.14 above the origin, and the hit distance includes the
  // radius. The contact is at 0.14 - 0.6 = -0.46 and the centre at 0.14 - 0.24 = -0.10, whichever
  // way the ground's normal pointed.
  for (float nz : {1.0f, -1.0f}) {
    ground.hit.m_normal = Vector3(0.0f, 0.0f, nz);
    vehicle->updateBodiesInfo();
    EXPECT_TRUE(wheel(0).m_isInContact);
    EXPECT_EQ(wheel(0).m_contactNormalWS.z, 1.0f) << nz;
    EXPECT_EQ(wheel(0).m_contactFriction, 0.5f);
    EXPECT_NEAR(wheel(0).m_transform.getTranslation().z, 0.14f - (0.6f - 0.36f), 1e-6f);
    EXPECT_NEAR(wheel(0).m_contactPointWS.z, 0.14f - 0.6f, 1e-6f);
  }
}

TEST_F(RaycastWheels, WheelsFollowTheGroundNotTheChassis) {
  // The suspension takes up the fall of 2 m/s, so the wheel keeps just the motion along the
  // ground.
  chassis.m_linearVelocity = Vector3(1.0f, 0.0f, -2.0f);
  vehicle->updateBodiesInfo();
  EXPECT_NEAR(wheel(0).m_linVelWS.x, 1.0f, 1e-5f);
  EXPECT_NEAR(wheel(0).m_linVelWS.y, 0.0f, 1e-5f);
  EXPECT_NEAR(wheel(0).m_linVelWS.z, 0.0f, 1e-5f);

  // A ground almost along the suspension: no velocity rather than a huge one.
  ground.hit.m_normal = Vector3(1.0f, 0.0f, 0.05f).getNormalized();
  // Staying on this ground would take 0.9 / 0.05 = 18 m/s along the suspension, and more as it
  // gets steeper, so the wheel velocity is set to zero instead.
  vehicle->updateBodiesInfo();
  EXPECT_EQ(wheel(0).m_linVelWS.lengthSqrd(), 0.0f);
}

TEST_F(RaycastWheels, ABlockedWheelStopsAndKeepsItsAngle) {
  chassis.m_linearVelocity = Vector3(0.0f, 3.6f, 0.0f);
  vehicle->updateBodiesInfo();
  EXPECT_NEAR(wheel(0).m_spinVelocity, 10.0f, 1e-5f);
  const float angle = wheel(0).m_spinAngle;
  EXPECT_NEAR(angle, 10.0f / 60.0f, 1e-6f);
  // Set by hand, as the brake component is not updated here. Wheel 1 stays free and reaches twice
  // the angle, which shows that the second update did advance the wheels.
  vehicle->m_brake->m_wheelsIsFixed[0] = true;
  vehicle->updateBodiesInfo();
  EXPECT_EQ(wheel(0).m_spinVelocity, 0.0f);
  EXPECT_EQ(wheel(0).m_spinAngle, angle);
  EXPECT_NEAR(wheel(1).m_spinAngle, 2.0f * angle, 1e-6f);
}

TEST_F(RaycastWheels, WithoutTyreFrictionTheWheelsReportTheSolversLastStatus) {
  // With the solve switched off, nothing overwrites the status values planted below, so what the
  // wheels show was copied from there.
  vehicle->m_frictionSolverEnabled = false;
  ph_Vehicle_Friction_Status& status = vehicle->m_frictionSolver.m_implementation->m_status;
  status.m_axis[1].m_forward_slip_velocity = 2.5f;
  status.m_axis[1].m_skid_energy_density = 7.0f;
  status.m_axis[1].m_side_force = -3.0f;
  vehicle->updateBodiesInfo();
  vehicle->doSimulationStep();
  EXPECT_EQ(wheel(1).m_forwardSlipVelocity, 2.5f);
  EXPECT_EQ(wheel(1).m_skidEnergyDensity, 7.0f);
  EXPECT_EQ(wheel(1).m_sideForce, -3.0f);

  ground.hit.m_distance = 100.0f;  // beyond the rays: both wheels hang
  // This has to run before the step, as it decides the contact. A hanging wheel still takes over
  // the slip, so it can go on spinning, but its skid energy and side force read 0.
  vehicle->updateBodiesInfo();
  vehicle->doSimulationStep();
  EXPECT_FALSE(wheel(1).m_isInContact);
  EXPECT_EQ(wheel(1).m_forwardSlipVelocity, 2.5f);
  EXPECT_EQ(wheel(1).m_skidEnergyDensity, 0.0f);
  EXPECT_EQ(wheel(1).m_sideForce, 0.0f);
}

}  // namespace
