// Blueprints of the vehicle kit: plain construction records with defaults,
// filled by the builder (the bike) and read once by the component and vehicle
// constructors, which copy what they need. Per-wheel arrays are sized by the
// wheel count given to the constructor. Nothing here changes while driving.
#pragma once

#include <cstdint>
#include <vector>

#include "physics/math/vector3.h"
#include "physics/vehicle/vehicle_types.h"

namespace Phys {

class RigidBody;
class BaseIntersectionSolver;
class ExternalVehicleController;
class ChassisComponent;
class WheelsComponent;
class DriverInputComponent;
class SteeringComponent;
class EngineComponent;
class TransmissionComponent;
class BrakeComponent;
class AerodynamicsComponent;
class SuspensionComponent;

class phWheelsComponentBP {
 public:
  explicit phWheelsComponentBP(uint32_t numWheels);
  virtual ~phWheelsComponentBP() = default;

  uint32_t m_numWheels;
  std::vector<uint32_t> m_wheelsAxle;
  std::vector<float> m_wheelsRadius;             // m
  std::vector<float> m_wheelsWidth;              // m
  std::vector<float> m_wheelsFriction;           // tyre grip, times the surface's
  std::vector<float> m_wheelsViscosityFriction;  // extra grip per m/s of slip
  std::vector<float> m_wheelsMass;               // kg, used as rotation inertia
};

class phDefaultWheelsBP : public phWheelsComponentBP {
 public:
  explicit phDefaultWheelsBP(uint32_t numWheels);

  std::vector<RigidBody*> m_wheelsRigidBody;  // optional display bodies, not owned
};

class phSuspensionComponentBP {
 public:
  explicit phSuspensionComponentBP(uint32_t numWheels);
  virtual ~phSuspensionComponentBP() = default;

  uint32_t m_numWheels;
  std::vector<Vector3> m_wheelsHardpointCS;  // m, chassis space
  std::vector<Vector3> m_wheelsDirectionCS;  // unit, chassis space, towards the ground
  std::vector<float> m_wheelsLength;         // m, rest length
};

class phDefaultSuspensionBP : public phSuspensionComponentBP {
 public:
  explicit phDefaultSuspensionBP(uint32_t numWheels);

  std::vector<float> m_wheelsStrength;            // 1/s^2: force per unit chassis mass per m
  std::vector<float> m_wheelsDampingCompression;  // 1/s
  std::vector<float> m_wheelsDampingRelaxation;   // 1/s
};

class phSteeringComponentBP {
 public:
  explicit phSteeringComponentBP(uint32_t numWheels) : m_numWheels(numWheels) {}
  virtual ~phSteeringComponentBP() = default;

  uint32_t m_numWheels;
};

class phDefaultSteeringBP : public phSteeringComponentBP {
 public:
  explicit phDefaultSteeringBP(uint32_t numWheels);

  float m_maxSteeringAngle;  // rad
  float m_maxSpeedFullSteeringAngle;
  std::vector<bool> m_wheelsDoesSteer;
};

class phTransmissionComponentBP {
 public:
  explicit phTransmissionComponentBP(uint32_t numWheels) : m_numWheels(numWheels) {}
  virtual ~phTransmissionComponentBP() = default;

  uint32_t m_numWheels;
};

// The five scalars are left for the builder to fill.
class phDefaultTransmissionBP : public phTransmissionComponentBP {
 public:
  phDefaultTransmissionBP(uint32_t numWheels, uint32_t numGears);

  uint32_t m_numGears;
  float m_downshiftRPM = 0.0f;
  float m_upshiftRPM = 0.0f;
  float m_primaryTransmissionRatio = 0.0f;
  float m_clutchDelayTime = 0.0f;  // s
  float m_reverseGearRatio = 0.0f;
  std::vector<float> m_gearsRatio;
  std::vector<float> m_wheelsTorqueRatio;
};

class phBrakeComponentBP {
 public:
  explicit phBrakeComponentBP(uint32_t numWheels) : m_numWheels(numWheels) {}
  virtual ~phBrakeComponentBP() = default;

  uint32_t m_numWheels;
};

class phDefaultBrakeBP : public phBrakeComponentBP {
 public:
  explicit phDefaultBrakeBP(uint32_t numWheels);

  std::vector<float> m_wheelsMaxBrakingTorque;  // N m
  std::vector<float> m_wheelsMinPedalInputToBlock;
  std::vector<float> m_wheelsMinTimeToBlock;  // s
  std::vector<bool> m_wheelsIsConnectedToHandbrake;
};

class phChassisComponentBP {
 public:
  phChassisComponentBP() = default;
  virtual ~phChassisComponentBP() = default;

  ChassisCoordinateSystem m_coordinateSystem = CCS_Z_UP_X_RIGHT;
  float m_mass = 1000.0f;  // kg
};

class phDefaultChassisBP : public phChassisComponentBP {};

class phEngineComponentBP {
 public:
  virtual ~phEngineComponentBP() = default;
};

class phDefaultEngineBP : public phEngineComponentBP {
 public:
  float m_minRPM = 1000.0f;
  float m_optRPM = 4000.0f;
  float m_maxRPM = 6000.0f;
  float m_torque = 800.0f;  // N m
  float m_torqueFactorAtMinRPM = 1.0f;
  float m_torqueFactorAtMaxRPM = 1.0f;
  float m_resistanceFactorAtMinRPM = 0.0f;
  float m_resistanceFactorAtOptRPM = 0.0f;
  float m_resistanceFactorAtMaxRPM = 0.0f;
  float m_clutchSlipRPM = 2000.0f;
};

class phAerodynamicsComponentBP {
 public:
  virtual ~phAerodynamicsComponentBP() = default;
};

class phDefaultAerodynamicsBP : public phAerodynamicsComponentBP {
 public:
  float m_airDensity = 0.0f;   // kg/m^3
  float m_frontalArea = 0.0f;  // m^2
  float m_dragCoefficient = 0.0f;
  float m_liftCoefficient = 0.0f;
  Vector3 m_extraGravity;  // m/s^2, world
};

class phDriverInputComponentBP {
 public:
  virtual ~phDriverInputComponentBP() = default;
};

// The nine components, built by the builder; the vehicle takes them over.
class phPhysVehicleBP {
 public:
  virtual ~phPhysVehicleBP() = default;

  ChassisComponent* m_chassis = nullptr;
  WheelsComponent* m_wheels = nullptr;
  DriverInputComponent* m_driverInput = nullptr;
  SteeringComponent* m_steering = nullptr;
  EngineComponent* m_engine = nullptr;
  TransmissionComponent* m_transmission = nullptr;
  BrakeComponent* m_brake = nullptr;
  AerodynamicsComponent* m_aerodynamics = nullptr;
  SuspensionComponent* m_suspension = nullptr;
};

// The chassis body, intersection solver, extra angular impulse factor and the
// controllers are the builder's to fill.
class phRaycastVehicleBP : public phPhysVehicleBP {
 public:
  explicit phRaycastVehicleBP(uint32_t numExternalVehicleControllers);

  uint32_t m_numExternalVehicleControllers;
  RigidBody* m_chassisRigidBody = nullptr;
  BaseIntersectionSolver* m_intersectionSolver = nullptr;
  std::vector<ExternalVehicleController*> m_externalVehicleControllers;  // handed over to the vehicle
  float m_frictionEqualizer = 0.0f;
  float m_torqueRollFactor = 0.0f;
  float m_torquePitchFactor = 0.0f;
  float m_torqueYawFactor = 0.0f;
  float m_extraTorqueFactor = 0.0f;
  float m_extraAngularImpulseFactor = 0.0f;
  float m_chassisUnitInertiaYaw = 1.0f;    // m^2, inertia per unit mass
  float m_chassisUnitInertiaRoll = 1.0f;   // m^2
  float m_chassisUnitInertiaPitch = 1.0f;  // m^2
};

}  // namespace Phys
