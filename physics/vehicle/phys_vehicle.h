// PhysVehicle: a vehicle of the kit, one chassis plus virtual wheels, made of
// nine components (one of each kind) that it owns and deletes. A concrete
// vehicle (RaycastVehicle) reads its bodies and applies the components' results.
// PhysVehicleAction is the physics step action that advances one vehicle per
// step in the kit's fixed order; it does not own the vehicle and must be removed
// from the physics engine no later than the vehicle goes.
// ExternalVehicleController: an owner-supplied hook the raycast vehicle calls
// once per step, before the tyre friction.
#pragma once

#include "physics/dynamics/action.h"
#include "physics/vehicle/vehicle_blueprints.h"
#include "physics/vehicle/vehicle_components.h"
#include "physics/vehicle/vehicle_types.h"

namespace Phys {

class Subspace;

class PhysVehicle {
 public:
  // Takes over the blueprint's nine components. A missing one is reported and
  // leaves the vehicle unusable (`m_isValid` false): its action then does nothing.
  explicit PhysVehicle(const phPhysVehicleBP& bp);
  PhysVehicle(const PhysVehicle&) = delete;
  PhysVehicle& operator=(const PhysVehicle&) = delete;
  virtual ~PhysVehicle();

  // Reads the chassis body and the ground under the wheels.
  virtual void updateBodiesInfo() = 0;
  // Applies what the components computed to the chassis.
  virtual void doSimulationStep() = 0;

  TimeInfo m_timeInfo;
  WheelsComponent* m_wheels;
  ChassisComponent* m_chassis;
  DriverInputComponent* m_driverInput;
  SteeringComponent* m_steering;
  EngineComponent* m_engine;
  TransmissionComponent* m_transmission;
  BrakeComponent* m_brake;
  SuspensionComponent* m_suspension;
  AerodynamicsComponent* m_aerodynamics;
  // False when the blueprint could not make a working vehicle (reported once).
  bool m_isValid = true;
};

class PhysVehicleAction : public Action {
 public:
  explicit PhysVehicleAction(PhysVehicle* vehicle) : m_physVehicle(vehicle) {}

  // One vehicle step ending at `time` (s): bodies, components in the kit's
  // order, the vehicle's impulses, then the wheels' follow-up.
  void apply(Subspace& subspace, float time) override;

  PhysVehicle* m_physVehicle;  // not owned
};

class ExternalVehicleController {
 public:
  virtual ~ExternalVehicleController() = default;
  virtual void apply(PhysVehicle* vehicle) = 0;
};

}  // namespace Phys
