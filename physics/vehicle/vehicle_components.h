// The vehicle kit's generic components: the base every component derives from
// and the nine kinds a vehicle holds one of each (wheels, chassis, driver input,
// steering, engine, transmission, brake, suspension, aerodynamics). Each is
// built from its blueprint, copying every value, and belongs to the vehicle that
// takes it (`m_vehicle`, set by the vehicle). The step action updates them once
// per physics step in that fixed order; a component reads only what earlier
// components of the step, or earlier steps, wrote. Per-wheel arrays hold one
// entry per wheel.
#pragma once

#include <cstdint>
#include <vector>

#include "physics/vehicle/vehicle_blueprints.h"
#include "physics/vehicle/vehicle_types.h"

namespace Phys {

class PhysVehicle;

class VehicleComponent {
 public:
  VehicleComponent() = default;
  VehicleComponent(const VehicleComponent&) = delete;
  VehicleComponent& operator=(const VehicleComponent&) = delete;
  virtual ~VehicleComponent() = default;
  virtual void updateComponent() {}

  PhysVehicle* m_vehicle = nullptr;  // the owner; null until a vehicle takes the component
};

class WheelsComponent : public VehicleComponent {
 public:
  explicit WheelsComponent(const phWheelsComponentBP& bp);
  // Copies the blueprint's per-wheel values and recounts the axles.
  void reinitializeInternal(const phWheelsComponentBP& bp);
  // After the vehicle's step (the kit's wheels do nothing here).
  virtual void postUpdateWheels() {}

  uint32_t m_numWheels;
  std::vector<float> m_wheelsRadius;  // m
  std::vector<float> m_wheelsWidth;   // m
  std::vector<float> m_wheelsFriction;
  std::vector<float> m_wheelsViscosityFriction;
  std::vector<uint32_t> m_wheelsAxle;
  uint32_t m_numAxles = 0;
  std::vector<uint32_t> m_numWheelsPerAxle;  // one per axle
  std::vector<WheelInfo> m_wheelsInfo;
};

class ChassisComponent : public VehicleComponent {
 public:
  explicit ChassisComponent(const phChassisComponentBP& bp);

  ChassisCoordinateSystem m_coordinateSystem;
  Vector3 m_forwardDirCS;  // chassis space
  Vector3 m_upDirCS;
  Vector3 m_rightDirCS;
  BodyInfo m_chassisInfo;  // the chassis body as the step began
};

class DriverInputComponent : public VehicleComponent {
 public:
  DriverInputComponent() = default;
  explicit DriverInputComponent(const phDriverInputComponentBP&) {}

  float m_acceleratorPedalInput = 0.0f;  // 0..1
  float m_brakePedalInput = 0.0f;        // 0..1
  float m_steeringWheelInput = 0.0f;     // -1..1
  bool m_handbrakeOn = false;
  bool m_tryingToReverse = false;
};

class SteeringComponent : public VehicleComponent {
 public:
  explicit SteeringComponent(const phSteeringComponentBP& bp);

  float m_mainSteeringAngle = 0.0f;          // rad
  std::vector<float> m_wheelsSteeringAngle;  // rad, written by each update
  uint32_t m_numWheels;
};

class EngineComponent : public VehicleComponent {
 public:
  EngineComponent() = default;

  float m_engineTorque = 0.0f;  // N m
  float m_engineRPM = 0.0f;
};

class TransmissionComponent : public VehicleComponent {
 public:
  explicit TransmissionComponent(const phTransmissionComponentBP& bp);

  uint32_t m_currentGear = 0;  // 0-based
  bool m_isReversing = false;
  float m_transmissionRPM = 0.0f;
  float m_mainTransmittedTorque = 0.0f;          // N m
  std::vector<float> m_wheelsTransmittedTorque;  // N m
  uint32_t m_numWheels;
};

class BrakeComponent : public VehicleComponent {
 public:
  explicit BrakeComponent(const phBrakeComponentBP& bp);

  std::vector<float> m_wheelsBrakingTorque;  // N m
  std::vector<bool> m_wheelsIsFixed;         // wheel blocked
  uint32_t m_numWheels;
};

class SuspensionComponent : public VehicleComponent {
 public:
  explicit SuspensionComponent(const phSuspensionComponentBP& bp);

  std::vector<float> m_wheelsSuspensionForce;  // N
  uint32_t m_numWheels;
  std::vector<Vector3> m_wheelsHardpointCS;  // m, chassis space
  std::vector<Vector3> m_wheelsDirectionCS;  // chassis space, hardpoint towards the ground
  std::vector<float> m_wheelsLength;         // m, rest length
};

class AerodynamicsComponent : public VehicleComponent {
 public:
  AerodynamicsComponent() = default;

  Vector3 m_totalForceWS;   // N, world
  Vector3 m_totalTorqueWS;  // N m, world
};

}  // namespace Phys
