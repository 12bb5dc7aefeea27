// The bike's suspension, brakes, steering and aerodynamics with the game's
// tuning values, on a held vehicle whose chassis sits at the origin unturned
// (x right, y forward, z up; the suspension points along -z).
#include <gtest/gtest.h>

#include <cmath>

#include "rigs/physics/bike_parts.h"

namespace {

using namespace Phys;
using vehicle_test::HeldVehicle;

// Each test plants a component's inputs in the structs it reads (wheel transforms, contact
// normals, chassis velocity, driver input, time), runs updateComponent() by hand and checks the
// outputs. No rays are cast and no body moves, so whatever one case leaves in those structs is
// still there for the next.
class BikeChassisParts : public ::testing::Test {
 protected:
  BikeChassisParts() : vehicle(vehicle_test::bikeBlueprint()) {
    // No ray finds the ground here, so the normal is planted. Straight up is directly against the
    // suspension, which makes the spring's divisor 1 wherever a test leaves it alone.
    for (WheelInfo& w : vehicle.m_wheels->m_wheelsInfo) w.m_contactNormalWS = Vector3(0.0f, 0.0f, 1.0f);
    vehicle.m_timeInfo.m_deltaTime = 1.0f / 60.0f;
    // The step and its inverse are separate fields and are set separately, so change both
    // together; the stopping torque expected of the brake is built on this 60.
    vehicle.m_timeInfo.m_deltaTimeInv = 60.0f;
    chassis().m_mass = 1500.0f;
  }

  BodyInfo& chassis() { return vehicle.m_chassis->m_chassisInfo; }
  // Puts wheel i's centre at suspension length d below its hardpoint.
  void setWheelLength(uint32_t i, float d) {
    // Chassis and world axes coincide here, so a chassis-space point serves as a world position. A
    // negative d puts the wheel above its hardpoint.
    Vector3 centre = vehicle.m_suspension->m_wheelsHardpointCS[i] + Vector3(0.0f, 0.0f, -d);
    vehicle.m_wheels->m_wheelsInfo[i].m_transform.setTranslation(centre);
  }

  HeldVehicle vehicle;
};

// Compression 0.1 m on the rest length 0.4: the spring gives 12 per unit mass;
// the damper adds while the chassis closes on the ground and takes away while
// it rises, so that it works against every bounce.
TEST_F(BikeChassisParts, SuspensionDamperOpposesTheHardpointsMotion) {
  // Spring: 120 x 0.1 = 12. Damper, also scaled by the compression: 30 x 0.1 = 3 per m/s closing,
  // 25 x 0.1 = 2.5 per m/s rising. At -100 m/s the sum would be 12 + 300 = 312 and is held to 250;
  // at 100 m/s it is 12 - 250 = -238, which is not clamped to zero.
  const struct {
    float chassisVz;  // m/s; -z is towards the ground
    float perUnitMass;
  } cases[] = {{-1.0f, 15.0f}, {1.0f, 9.5f}, {0.0f, 12.0f}, {-100.0f, 250.0f}, {100.0f, -238.0f}};
  for (const auto& c : cases) {
    setWheelLength(0, 0.3f);
    chassis().m_linVelWS = Vector3(0.0f, 0.0f, c.chassisVz);
    vehicle.suspension().updateComponent();
    EXPECT_NEAR(vehicle.m_suspension->m_wheelsSuspensionForce[0], c.perUnitMass * 1500.0f,
                std::fabs(c.perUnitMass) * 1500.0f * 1e-5f)
        << "vz " << c.chassisVz;
  }
}

TEST_F(BikeChassisParts, SuspensionLengthLimitsAndSteepGround) {
  CBikeSuspension& s = vehicle.suspension();
  setWheelLength(0, -0.32f);  // pressed 1.8 L up
  s.updateComponent();
  // The length is limited before the compression is taken from it, so the spring sees 0.4 + 0.2 =
  // 0.6 and not 0.72.
  EXPECT_FLOAT_EQ(s.suspensionCurrentLength[0], -0.2f);
  EXPECT_FLOAT_EQ(s.m_wheelsSuspensionForce[0], 120.0f * 0.6f * 1500.0f);
  EXPECT_FLOAT_EQ(s.getSuspensionRestLength(0), 0.4f);

  // Turning this off does not remove the spring. It raises the shortest length from -0.2 to 0, so
  // the same wheel position now gives a compression of 0.4.
  s.suspensionOn = false;
  s.updateComponent();
  EXPECT_FLOAT_EQ(s.suspensionCurrentLength[0], 0.0f);
  EXPECT_FLOAT_EQ(s.m_wheelsSuspensionForce[0], 120.0f * 0.4f * 1500.0f);

  // The longest length is 0.5, slightly beyond the rest length of 0.4.
  setWheelLength(0, 0.7f);
  s.updateComponent();
  EXPECT_FLOAT_EQ(s.suspensionCurrentLength[0], 0.5f);

  // Ground normal across the suspension: the spring divides by 0.1, not by 0.
  setWheelLength(0, 0.39f);
  // The expected force is 120 x 0.01 / 0.1 = 12 per unit mass, or 18000 N, well under the limit of
  // 250 per unit mass.
  vehicle.m_wheels->m_wheelsInfo[0].m_contactNormalWS = Vector3(1.0f, 0.0f, 0.0f);
  s.updateComponent();
  EXPECT_NEAR(s.m_wheelsSuspensionForce[0], 120.0f * 0.01f / 0.1f * 1500.0f, 0.1f);
}

TEST_F(BikeChassisParts, BrakeStopsASlowWheelExactlyAndHoldsAFastOneAtFullTorque) {
  CBikeBrake& brake = vehicle.brake();
  vehicle.m_driverInput->m_brakePedalInput = 1.0f;
  // The stopping torque is spin x 3 / 0.36 x 60. At 10 rad/s that is 5000, below the full-pedal
  // limit of 8000; at 100 rad/s it would be 50000, so the limit applies, signed against the spin.
  const struct {
    float spin;  // rad/s
    float torque;
  } cases[] = {
      {10.0f, -(10.0f * 3.0f) / 0.36f * 60.0f},  // 5000 N m stops it within the step
      {100.0f, -8000.0f},
      {-100.0f, 8000.0f},
      {0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    vehicle.m_wheels->m_wheelsInfo[1].m_spinVelocity = c.spin;
    brake.updateComponent();
    EXPECT_NEAR(brake.m_wheelsBrakingTorque[1], c.torque, 0.01f) << c.spin;
  }
  vehicle.m_driverInput->m_brakePedalInput = 0.0f;
  brake.updateComponent();
  // Float comparison treats both zeros as equal, so either sign passes.
  EXPECT_EQ(brake.m_wheelsBrakingTorque[1], -0.0f);
}

TEST_F(BikeChassisParts, HandbrakeBlocksOnlyItsWheelsAndPedalTimingIsKept) {
  CBikeBrake& brake = vehicle.brake();
  vehicle.m_driverInput->m_handbrakeOn = true;
  vehicle.m_driverInput->m_brakePedalInput = 1.0f;
  vehicle.m_timeInfo.m_currentTime = 2.0f;
  brake.updateComponent();
  EXPECT_TRUE(brake.m_wheelsIsFixed[0]);
  EXPECT_FALSE(brake.m_wheelsIsFixed[1]);
  EXPECT_EQ(brake.m_wheelsLastTimeMaxPedalInput[1], 2.0f);
  // The field holds when the pedal reached full, not the latest step at full: a second later it
  // still reads 2.0.
  vehicle.m_timeInfo.m_currentTime = 3.0f;
  brake.updateComponent();
  EXPECT_EQ(brake.m_wheelsLastTimeMaxPedalInput[1], 2.0f);
  vehicle.m_driverInput->m_handbrakeOn = false;
  // Easing to 0.9 already counts as leaving full pedal and puts the time back to -1, so the next
  // full press starts a new timing.
  vehicle.m_driverInput->m_brakePedalInput = 0.9f;
  brake.updateComponent();
  EXPECT_FALSE(brake.m_wheelsIsFixed[0]);
  EXPECT_EQ(brake.m_wheelsLastTimeMaxPedalInput[1], -1.0f);
}

TEST_F(BikeChassisParts, SteeringSharesTheBarsAngleByWheel) {
  CBikeSteering& steering = vehicle.steering();
  EXPECT_EQ(steering.steeringPercent[0], 0.0f);
  EXPECT_EQ(steering.steeringPercent[1], 0.0f);
  // The bars turn by input x 0.5235988 rad (30 degrees): -0.28 gives -0.1466. A steering wheel
  // takes its share of that; a wheel that does not steer stays at 0 even with a share of 1, as in
  // the third case.
  const struct {
    float input, percent0, percent1;
    bool rearSteers;
    float wheel0, wheel1;
  } cases[] = {
      {-0.28f, 1.0f, 0.0f, false, -0.1466077f, 0.0f},
      {1.0f, 1.0f, 0.0f, false, 0.5235988f, 0.0f},
      {1.0f, 0.5f, 1.0f, false, 0.2617994f, 0.0f},
      {1.0f, 0.5f, 0.5f, true, 0.2617994f, 0.2617994f},
  };
  for (const auto& c : cases) {
    vehicle.m_driverInput->m_steeringWheelInput = c.input;
    steering.setSteeringAnglePercent(0, c.percent0);
    steering.setSteeringAnglePercent(1, c.percent1);
    // The bike has wheels 0 and 1, so index 2 must be ignored and leave both shares as just set.
    steering.setSteeringAnglePercent(2, 9.0f);
    steering.m_wheelsDoesSteer[1] = c.rearSteers;
    steering.updateComponent();
    EXPECT_NEAR(steering.m_wheelsSteeringAngle[0], c.wheel0, 1e-6f);
    EXPECT_NEAR(steering.m_wheelsSteeringAngle[1], c.wheel1, 1e-6f);
  }
}

TEST_F(BikeChassisParts, AerodynamicDragOpposesForwardMotionAndExtraGravityScalesWithMass) {
  CBikeAerodynamics& aero = vehicle.aerodynamics();
  // Drag is 0.5 x 0.6 x 0.55 x 30 x 30 = 148.5 N and takes its sign from the forward speed. The
  // last case has no forward speed, so sliding sideways or rising costs nothing.
  const struct {
    Vector3 velocity;
    float forwardForce;
  } cases[] = {
      {{0.0f, 30.0f, 0.0f}, -148.5f},
      {{0.0f, -30.0f, 0.0f}, 148.5f},
      {{20.0f, 0.0f, 5.0f}, 0.0f},
  };
  for (const auto& c : cases) {
    chassis().m_linVelWS = c.velocity;
    aero.updateComponent();
    EXPECT_NEAR(aero.m_totalForceWS.y, c.forwardForce, 1e-3f);
    EXPECT_EQ(aero.m_totalForceWS.x, 0.0f);
    EXPECT_EQ(aero.m_totalForceWS.z, 0.0f);
  }

  aero.m_liftCoefficient = 1.0f;
  // Lift goes with the square of the speed, so riding backwards lifts just as much: 0.5 x 0.6 x
  // 100 = 30 N.
  for (float s : {10.0f, -10.0f}) {
    chassis().m_linVelWS = Vector3(0.0f, s, 0.0f);
    aero.updateComponent();
    EXPECT_NEAR(aero.m_totalForceWS.z, 0.5f * 0.15f * 4.0f * 100.0f, 1e-4f);
  }

  // Lift and speed are zeroed so that the extra gravity is the one force left. It is an
  // acceleration: -4 x 1500 = -6000 N.
  aero.m_liftCoefficient = 0.0f;
  aero.m_extraGravity = Vector3(0.0f, 0.0f, -4.0f);
  chassis().m_linVelWS = Vector3(0.0f, 0.0f, 0.0f);
  aero.updateComponent();
  EXPECT_FLOAT_EQ(aero.m_totalForceWS.z, -4.0f * 1500.0f);
  EXPECT_EQ(aero.m_totalTorqueWS.lengthSqrd(), 0.0f);
}

TEST(BikeAerodynamics, ExtraGravityStartsAtZeroWhateverTheBlueprint) {
  phDefaultAerodynamicsBP bp;
  bp.m_extraGravity = Vector3(1.0f, 2.0f, 3.0f);
  // The constructor drops the blueprint's value, so extra gravity has to be set on the component
  // after it is built.
  CBikeAerodynamics aero(bp);
  EXPECT_EQ(aero.m_extraGravity.lengthSqrd(), 0.0f);
}

}  // namespace
