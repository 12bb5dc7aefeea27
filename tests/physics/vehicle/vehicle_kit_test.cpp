// The kit's framework: blueprint defaults, components built from blueprints,
// the vehicle's ownership of its components and the step action's order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "physics/dynamics/subspace.h"
#include "physics/vehicle/phys_vehicle.h"
#include "physics/vehicle/vehicle_blueprints.h"
#include "rigs/physics/bike_parts.h"

namespace {

using namespace Phys;

// Pins what a blueprint holds straight after construction. The constructor argument sizes the
// per-wheel arrays, so each wheel default is checked at both indices.
TEST(VehicleBlueprints, DefaultsOfEveryBlueprint) {
  phDefaultWheelsBP wheels(2);
  for (uint32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(wheels.m_wheelsAxle[i], 0u);
    EXPECT_FLOAT_EQ(wheels.m_wheelsRadius[i], 0.5f);
    EXPECT_FLOAT_EQ(wheels.m_wheelsWidth[i], 0.3f);
    EXPECT_FLOAT_EQ(wheels.m_wheelsFriction[i], 1.0f);
    EXPECT_FLOAT_EQ(wheels.m_wheelsViscosityFriction[i], 0.1f);
    EXPECT_FLOAT_EQ(wheels.m_wheelsMass[i], 3.0f);
    EXPECT_EQ(wheels.m_wheelsRigidBody[i], nullptr);
  }
  EXPECT_TRUE(phWheelsComponentBP(0).m_wheelsRadius.empty());

  phDefaultEngineBP engine;
  // Both arrays list the fields in the same order and are compared by index, so a new field needs
  // an entry at the same place in each and a larger loop bound below. A failure prints only the
  // index: 9 means m_clutchSlipRPM, expected 2000.
  const float expected[] = {1000, 4000, 6000, 800, 1, 1, 0, 0, 0, 2000};
  const float actual[] = {engine.m_minRPM,
                          engine.m_optRPM,
                          engine.m_maxRPM,
                          engine.m_torque,
                          engine.m_torqueFactorAtMinRPM,
                          engine.m_torqueFactorAtMaxRPM,
                          engine.m_resistanceFactorAtMinRPM,
                          engine.m_resistanceFactorAtOptRPM,
                          engine.m_resistanceFactorAtMaxRPM,
                          engine.m_clutchSlipRPM};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(actual[i], expected[i]) << "engine value " << i;

  phRaycastVehicleBP raycast(2);
  EXPECT_EQ(raycast.m_externalVehicleControllers.size(), 2u);
  EXPECT_EQ(raycast.m_frictionEqualizer, 0.0f);
  EXPECT_EQ(raycast.m_torqueRollFactor, 0.0f);
  EXPECT_EQ(raycast.m_torquePitchFactor, 0.0f);
  EXPECT_EQ(raycast.m_torqueYawFactor, 0.0f);
  EXPECT_EQ(raycast.m_extraTorqueFactor, 0.0f);
  EXPECT_EQ(raycast.m_chassisUnitInertiaYaw, 1.0f);
  EXPECT_EQ(raycast.m_chassisUnitInertiaRoll, 1.0f);
  EXPECT_EQ(raycast.m_chassisUnitInertiaPitch, 1.0f);

  // The first argument counts wheels and the second gears: (2, 4) gives four gear ratios of 1 and
  // two wheel ratios of 0.5 that add up to 1.
  phDefaultTransmissionBP transmission(2, 4);
  EXPECT_EQ(transmission.m_gearsRatio, (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(transmission.m_wheelsTorqueRatio, (std::vector<float>{0.5f, 0.5f}));

  phDefaultBrakeBP brake(1);
  EXPECT_EQ(brake.m_wheelsMaxBrakingTorque[0], 0.0f);
  EXPECT_FLOAT_EQ(brake.m_wheelsMinPedalInputToBlock[0], 1.1f);
  EXPECT_EQ(brake.m_wheelsMinTimeToBlock[0], 0.0f);
  EXPECT_FALSE(brake.m_wheelsIsConnectedToHandbrake[0]);

  phChassisComponentBP chassis;
  EXPECT_EQ(chassis.m_coordinateSystem, CCS_Z_UP_X_RIGHT);
  EXPECT_EQ(chassis.m_mass, 1000.0f);
}

// Axle counts come from the wheels' axle indices, and m_numWheelsPerAxle is indexed by axle, not
// by the order in which wheels are listed: {1, 1, 0, 2} has one wheel on axle 0, two on axle 1 and
// one on axle 2, giving {1, 2, 1}. No wheels means no axles.
TEST(VehicleComponents, WheelsCountTheirAxles) {
  struct Case {
    std::vector<uint32_t> axles;
    uint32_t numAxles;
    std::vector<uint32_t> perAxle;
  };
  const Case cases[] = {
      {{0, 1}, 2, {1, 1}},
      {{0, 0, 0}, 1, {3}},
      {{1, 1, 0, 2}, 3, {1, 2, 1}},
      {{}, 0, {}},
  };
  for (const Case& c : cases) {
    phWheelsComponentBP bp(static_cast<uint32_t>(c.axles.size()));
    bp.m_wheelsAxle = c.axles;
    bp.m_wheelsMass.assign(c.axles.size(), 7.0f);
    WheelsComponent wheels(bp);
    EXPECT_EQ(wheels.m_numAxles, c.numAxles);
    EXPECT_EQ(wheels.m_numWheelsPerAxle, c.perAxle);
    for (const WheelInfo& info : wheels.m_wheelsInfo) EXPECT_EQ(info.m_mass, 7.0f);
    EXPECT_EQ(wheels.m_vehicle, nullptr);
  }
}

TEST(VehicleComponents, ChassisAxesByCoordinateSystem) {
  struct Case {
    // Held as an int so that the table can include 7, which matches none of the systems above it
    // and must leave all three axes zero.
    int system;
    Vector3 up, forward, right;
  };
  const Case cases[] = {
      {CCS_Z_UP_X_RIGHT, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}},
      {CCS_X_UP_Y_RIGHT, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {CCS_Y_UP_Z_RIGHT, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
      {7, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    phChassisComponentBP bp;
    bp.m_coordinateSystem = static_cast<ChassisCoordinateSystem>(c.system);
    bp.m_mass = 250.0f;
    ChassisComponent chassis(bp);
    for (int k = 0; k < 3; ++k) {
      // Reads the vector as three consecutive floats, which needs y and z to follow x in Vector3
      // without padding.
      const float* up = &chassis.m_upDirCS.x;
      const float* forward = &chassis.m_forwardDirCS.x;
      const float* right = &chassis.m_rightDirCS.x;
      EXPECT_EQ(up[k], (&c.up.x)[k]) << "system " << c.system;
      EXPECT_EQ(forward[k], (&c.forward.x)[k]) << "system " << c.system;
      EXPECT_EQ(right[k], (&c.right.x)[k]) << "system " << c.system;
    }
    EXPECT_EQ(chassis.m_chassisInfo.m_mass, 250.0f);
  }
}

// Components that log their updates and destruction under a name.
struct Log {
  std::vector<std::string> entries;
};

// Wraps a component so that an update only writes its name to the log; Base's own update is not
// called, so a vehicle can be stepped here without running the component's physics. The log is
// held by reference and must outlive the component, whose destructor still writes to it.
template <typename Base>
class Logged : public Base {
 public:
  template <typename... Args>
  Logged(Log& log, std::string name, Args&&... args) : Base(args...), m_log(log), m_name(std::move(name)) {}
  ~Logged() override { m_log.entries.push_back("~" + m_name); }
  void updateComponent() override { m_log.entries.push_back(m_name); }

  Log& m_log;
  std::string m_name;
};

class LoggedWheels : public Logged<WheelsComponent> {
 public:
  LoggedWheels(Log& log, const phWheelsComponentBP& bp) : Logged<WheelsComponent>(log, "wheels", bp) {}
  void postUpdateWheels() override { m_log.entries.push_back("postUpdateWheels"); }
};

class LoggedVehicle : public PhysVehicle {
 public:
  LoggedVehicle(Log& log, const phPhysVehicleBP& bp) : PhysVehicle(bp), m_log(log) {}
  void updateBodiesInfo() override { m_log.entries.push_back("updateBodiesInfo"); }
  void doSimulationStep() override { m_log.entries.push_back("doSimulationStep"); }
  Log& m_log;
};

// Creates the nine components in the reverse of the update order, so a log that starts with
// chassis cannot come from the order of creation. The blueprint only carries the pointers; the
// vehicle made from it deletes them, so each returned blueprint may feed one vehicle only.
phPhysVehicleBP loggedBlueprint(Log& log) {
  phPhysVehicleBP bp;
  bp.m_aerodynamics = new Logged<AerodynamicsComponent>(log, "aerodynamics");
  bp.m_suspension = new Logged<SuspensionComponent>(log, "suspension", phSuspensionComponentBP(1));
  bp.m_brake = new Logged<BrakeComponent>(log, "brake", phBrakeComponentBP(1));
  bp.m_transmission = new Logged<TransmissionComponent>(log, "transmission", phTransmissionComponentBP(1));
  bp.m_engine = new Logged<EngineComponent>(log, "engine");
  bp.m_steering = new Logged<SteeringComponent>(log, "steering", phSteeringComponentBP(1));
  bp.m_driverInput = new Logged<DriverInputComponent>(log, "driverInput");
  bp.m_wheels = new LoggedWheels(log, phWheelsComponentBP(1));
  bp.m_chassis = new Logged<ChassisComponent>(log, "chassis", phChassisComponentBP());
  return bp;
}

TEST(PhysVehicle, OwnsItsNineComponentsAndDeletesEachOnce) {
  Log log;
  {
    // Declared before the vehicle, the blueprint outlives it and is left with pointers to deleted
    // components; exactly nine log entries show that it does not delete them again.
    const phPhysVehicleBP bp = loggedBlueprint(log);
    LoggedVehicle vehicle(log, bp);
    VehicleComponent* all[] = {vehicle.m_chassis,  vehicle.m_wheels,     vehicle.m_driverInput,
                               vehicle.m_steering, vehicle.m_engine,     vehicle.m_transmission,
                               vehicle.m_brake,    vehicle.m_suspension, vehicle.m_aerodynamics};
    for (VehicleComponent* c : all) EXPECT_EQ(c->m_vehicle, &vehicle);
    EXPECT_EQ(vehicle.m_timeInfo.m_currentTime, 0.0f);
    // Before a first step the delta is 1, not 0, so its inverse is finite.
    EXPECT_EQ(vehicle.m_timeInfo.m_deltaTime, 1.0f);
    EXPECT_EQ(vehicle.m_timeInfo.m_deltaTimeInv, 1.0f);
  }
  // Components are deleted in the order in which they are updated, not in reverse.
  EXPECT_EQ(log.entries, (std::vector<std::string>{"~chassis", "~wheels", "~driverInput", "~steering", "~engine",
                                                   "~transmission", "~brake", "~suspension", "~aerodynamics"}));
}

TEST(PhysVehicleAction, StepsTheVehicleInTheKitsOrderOverTheSubspacesStep) {
  Log log;
  LoggedVehicle vehicle(log, loggedBlueprint(log));
  PhysVehicleAction action(&vehicle);
  EXPECT_EQ(action.m_lastRefresh, -1.0f);
  Subspace subspace;
  // The step runs from the subspace's last time to the time passed in: 0.75 - 0.5 = 0.25, with
  // inverse 4. These values are exact in binary, so plain equality holds.
  subspace.m_lastTime = 0.5f;
  action.apply(subspace, 0.75f);
  EXPECT_EQ(log.entries, (std::vector<std::string>{"updateBodiesInfo", "chassis", "wheels", "driverInput", "steering",
                                                   "engine", "transmission", "brake", "suspension", "aerodynamics",
                                                   "doSimulationStep", "postUpdateWheels"}));
  EXPECT_EQ(vehicle.m_timeInfo.m_currentTime, 0.75f);
  EXPECT_EQ(vehicle.m_timeInfo.m_deltaTime, 0.25f);
  EXPECT_EQ(vehicle.m_timeInfo.m_deltaTimeInv, 4.0f);
}

TEST(PhysVehicleAction, AVehicleMissingAComponentIsReportedAndNeverStepped) {
  Log log;
  phPhysVehicleBP bp = loggedBlueprint(log);
  // Deleting the engine logs "~engine", hence the clear below. The pointer must also be nulled,
  // since a null is how the vehicle sees that a component is missing.
  delete bp.m_engine;
  bp.m_engine = nullptr;
  log.entries.clear();
  LoggedVehicle vehicle(log, bp);
  EXPECT_FALSE(vehicle.m_isValid);
  PhysVehicleAction action(&vehicle);
  Subspace subspace;
  action.apply(subspace, 1.0f);
  // Not even updateBodiesInfo may run: validity is checked before the first stage.
  EXPECT_TRUE(log.entries.empty());
}

// Only wheel 1 gets a body; wheel 0 keeps the default null, which postUpdateWheels has to skip.
// The body lives on the stack, so the wheels refer to it without owning it.
TEST(DefaultWheels, MoveTheirDisplayBodiesOntoTheWheels) {
  phDefaultWheelsBP bp(2);
  RigidBody body;
  bp.m_wheelsRigidBody[1] = &body;
  DefaultWheels wheels(bp);
  wheels.m_wheelsInfo[1].m_transform.setTranslation(Vector3(1.0f, 2.0f, 3.0f));
  wheels.postUpdateWheels();
  EXPECT_FLOAT_EQ(body.m_position.x, 1.0f);
  EXPECT_FLOAT_EQ(body.m_position.y, 2.0f);
  EXPECT_FLOAT_EQ(body.m_position.z, 3.0f);
}

}  // namespace
