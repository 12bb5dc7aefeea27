// The bike's vehicle components with the game's tuning values, and a vehicle
// that only holds them (its own step does nothing), for testing components
// and the kit's ordering without bodies or rays.
#pragma once

#include "physics/vehicle/bike_aerodynamics.h"
#include "physics/vehicle/bike_bands.h"
#include "physics/vehicle/bike_brake.h"
#include "physics/vehicle/bike_driver_input.h"
#include "physics/vehicle/bike_drivetrain.h"
#include "physics/vehicle/bike_engine.h"
#include "physics/vehicle/bike_steering.h"
#include "physics/vehicle/bike_suspension.h"
#include "physics/vehicle/bike_transmission.h"
#include "physics/vehicle/default_chassis.h"
#include "physics/vehicle/default_wheels.h"
#include "physics/vehicle/phys_vehicle.h"

namespace vehicle_test {

// Turbo bands of an acceleration level (1 to 3) on a speed-band table.
inline void setTurboLevel(Phys::CSpeedBands& bands, int level) {
  if (level == 1) {
    bands.setTurbo(0, 40, 2.0f);
    bands.setTurbo(40, 55, 1.0f);
    bands.setTurbo(55, 75, 1.0f);
  } else if (level == 2) {
    bands.setTurbo(0, 20, 1.0f);
    bands.setTurbo(20, 60, 2.0f);
    bands.setTurbo(60, 75, 1.0f);
  } else {
    bands.setTurbo(0, 30, 1.0f);
    bands.setTurbo(30, 55, 0.9f);
    bands.setTurbo(55, 75, 1.5f);
  }
}

// The bike's speed bands (display speed -> boost) with the level-2 turbo.
inline Phys::CSpeedBands* newBikeSpeedBands() {
  auto* speed = new Phys::CSpeedBands();
  const float boosts[] = {3.0f, 1.8f, 1.6f, 1.4f, 1.2f, 1.0f, 0.8f, 0.5f, 0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  for (unsigned i = 0; i < 14; ++i) speed->setBoost(10 * i, boosts[i]);
  setTurboLevel(*speed, 2);
  return speed;
}

inline Phys::CPowerBands* newBikePowerBands() {
  auto* power = new Phys::CPowerBands();
  power->setTorque(0, 0);
  power->setTorque(1000, 3000);
  power->setTorque(9000, 3000);
  power->setTorque(10000, 0);
  return power;
}

// Fills `bp` with the bike's nine components (wheel 0 front on axle 0, wheel 1
// rear on axle 1; chassis axes x right, y forward, z up).
inline void fillBikeComponents(Phys::phPhysVehicleBP& bp) {
  Phys::phDefaultWheelsBP wheels(2);
  wheels.m_wheelsAxle = {0, 1};
  wheels.m_wheelsRadius = {0.36f, 0.36f};
  wheels.m_wheelsWidth = {0.2f, 0.2f};
  wheels.m_wheelsFriction = {8.1f, 8.1f};
  wheels.m_wheelsViscosityFriction = {0.0f, 0.0f};
  bp.m_wheels = new Phys::DefaultWheels(wheels);

  Phys::phChassisComponentBP chassis;
  chassis.m_coordinateSystem = Phys::CCS_Z_UP_X_RIGHT;
  chassis.m_mass = 1500.0f;
  bp.m_chassis = new Phys::DefaultChassis(chassis);

  Phys::phDefaultSteeringBP steering(2);
  steering.m_maxSteeringAngle = 0.5235988f;
  steering.m_maxSpeedFullSteeringAngle = 20000.0f;
  steering.m_wheelsDoesSteer = {true, false};
  bp.m_steering = new Phys::CBikeSteering(steering);

  bp.m_engine = new Phys::CBikeEngine(Phys::bikeEngineBlueprint(), newBikePowerBands(), newBikeSpeedBands());

  auto* gearbox = new Phys::CBikeTransmission(Phys::bikeTransmissionBlueprint());
  gearbox->setMinRPM(Phys::kBikeGearboxRange.minRPM);
  gearbox->setMaxRPM(Phys::kBikeGearboxRange.maxRPM);
  gearbox->setWheelRPMScale(Phys::kBikeGearboxRange.wheelRPMScale);
  bp.m_transmission = gearbox;

  Phys::phDefaultBrakeBP brake(2);
  brake.m_wheelsMaxBrakingTorque = {8000.0f, 8000.0f};
  brake.m_wheelsMinPedalInputToBlock = {0.9f, 0.9f};
  brake.m_wheelsMinTimeToBlock = {10.5f, 10.5f};
  brake.m_wheelsIsConnectedToHandbrake = {true, false};
  bp.m_brake = new Phys::CBikeBrake(brake);

  Phys::phDefaultSuspensionBP suspension(2);
  suspension.m_wheelsHardpointCS = {Phys::Vector3(0.0f, 0.84f, 0.14f), Phys::Vector3(0.0f, -0.84f, 0.14f)};
  suspension.m_wheelsDirectionCS = {Phys::Vector3(0.0f, 0.0f, -1.0f), Phys::Vector3(0.0f, 0.0f, -1.0f)};
  suspension.m_wheelsLength = {0.4f, 0.4f};
  suspension.m_wheelsStrength = {120.0f, 120.0f};
  suspension.m_wheelsDampingCompression = {30.0f, 30.0f};
  suspension.m_wheelsDampingRelaxation = {25.0f, 25.0f};
  bp.m_suspension = new Phys::CBikeSuspension(suspension);

  Phys::phDefaultAerodynamicsBP aero;
  aero.m_airDensity = 0.15f;
  aero.m_frontalArea = 4.0f;
  aero.m_dragCoefficient = 0.55f;
  bp.m_aerodynamics = new Phys::CBikeAerodynamics(aero);

  bp.m_driverInput = new Phys::CBikeDriverInput(Phys::phDriverInputComponentBP());
}

// A vehicle over the bike's components whose own step does nothing.
class HeldVehicle : public Phys::PhysVehicle {
 public:
  explicit HeldVehicle(const Phys::phPhysVehicleBP& bp) : PhysVehicle(bp) {}
  void updateBodiesInfo() override {}
  void doSimulationStep() override {}

  Phys::CBikeEngine& engine() { return *static_cast<Phys::CBikeEngine*>(m_engine); }
  Phys::CBikeTransmission& transmission() { return *static_cast<Phys::CBikeTransmission*>(m_transmission); }
  Phys::CBikeSuspension& suspension() { return *static_cast<Phys::CBikeSuspension*>(m_suspension); }
  Phys::CBikeBrake& brake() { return *static_cast<Phys::CBikeBrake*>(m_brake); }
  Phys::CBikeSteering& steering() { return *static_cast<Phys::CBikeSteering*>(m_steering); }
  Phys::CBikeAerodynamics& aerodynamics() { return *static_cast<Phys::CBikeAerodynamics*>(m_aerodynamics); }
};

inline Phys::phPhysVehicleBP bikeBlueprint() {
  Phys::phPhysVehicleBP bp;
  fillBikeComponents(bp);
  return bp;
}

}  // namespace vehicle_test
