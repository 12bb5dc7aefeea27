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
#include "physics/vehicle/bike_part_blueprints.h"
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
  for (unsigned i = 0; i < 14; ++i) speed->setBoost(10 * i, Phys::kBikeSpeedBoosts[i]);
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
  bp.m_wheels = new Phys::DefaultWheels(Phys::bikeWheelsBlueprint());
  bp.m_chassis = new Phys::DefaultChassis(Phys::bikeChassisBlueprint());
  bp.m_steering = new Phys::CBikeSteering(Phys::bikeSteeringBlueprint());

  bp.m_engine = new Phys::CBikeEngine(Phys::bikeEngineBlueprint(), newBikePowerBands(), newBikeSpeedBands());

  auto* gearbox = new Phys::CBikeTransmission(Phys::bikeTransmissionBlueprint());
  gearbox->setMinRPM(Phys::kBikeGearboxRange.minRPM);
  gearbox->setMaxRPM(Phys::kBikeGearboxRange.maxRPM);
  gearbox->setWheelRPMScale(Phys::kBikeGearboxRange.wheelRPMScale);
  bp.m_transmission = gearbox;

  bp.m_brake = new Phys::CBikeBrake(Phys::bikeBrakeBlueprint());
  bp.m_suspension = new Phys::CBikeSuspension(Phys::bikeSuspensionBlueprint());
  bp.m_aerodynamics = new Phys::CBikeAerodynamics(Phys::bikeAerodynamicsBlueprint());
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
