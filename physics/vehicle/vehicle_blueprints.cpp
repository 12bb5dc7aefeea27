// Blueprint defaults (see vehicle_blueprints.h).
#include "physics/vehicle/vehicle_blueprints.h"

namespace Phys {

// Gives the construction records their sizes and starting values, one entry per wheel, gear or
// controller. Wheel size, grip and mass start at non-zero values, while suspension strength,
// damping, steering limits and braking torque start at zero and stay without effect until the
// builder fills them.
phWheelsComponentBP::phWheelsComponentBP(uint32_t numWheels)
    : m_numWheels(numWheels),
      m_wheelsAxle(numWheels, 0u),
      m_wheelsRadius(numWheels, 0.5f),
      m_wheelsWidth(numWheels, 0.3f),
      m_wheelsFriction(numWheels, 1.0f),
      m_wheelsViscosityFriction(numWheels, 0.1f),
      m_wheelsMass(numWheels, 3.0f) {}

phDefaultWheelsBP::phDefaultWheelsBP(uint32_t numWheels)
    : phWheelsComponentBP(numWheels), m_wheelsRigidBody(numWheels, nullptr) {}

phSuspensionComponentBP::phSuspensionComponentBP(uint32_t numWheels)
    : m_numWheels(numWheels),
      m_wheelsHardpointCS(numWheels),
      m_wheelsDirectionCS(numWheels),
      m_wheelsLength(numWheels, 0.0f) {}

phDefaultSuspensionBP::phDefaultSuspensionBP(uint32_t numWheels)
    : phSuspensionComponentBP(numWheels),
      m_wheelsStrength(numWheels, 0.0f),
      m_wheelsDampingCompression(numWheels, 0.0f),
      m_wheelsDampingRelaxation(numWheels, 0.0f) {}

phDefaultSteeringBP::phDefaultSteeringBP(uint32_t numWheels)
    : phSteeringComponentBP(numWheels),
      m_maxSteeringAngle(0.0f),
      m_maxSpeedFullSteeringAngle(0.0f),
      m_wheelsDoesSteer(numWheels, false) {}

// The wheels share the torque equally, so their ratios add up to 1: two wheels get 0.5 each, four
// get 0.25. The test for zero wheels avoids dividing by zero.
phDefaultTransmissionBP::phDefaultTransmissionBP(uint32_t numWheels, uint32_t numGears)
    : phTransmissionComponentBP(numWheels),
      m_numGears(numGears),
      m_gearsRatio(numGears, 1.0f),
      m_wheelsTorqueRatio(numWheels, numWheels == 0 ? 0.0f : 1.0f / static_cast<float>(numWheels)) {}

// The pedal threshold of 1.1 lies above the 0..1 pedal range, so even a full press stays below it
// until the builder sets a lower one.
phDefaultBrakeBP::phDefaultBrakeBP(uint32_t numWheels)
    : phBrakeComponentBP(numWheels),
      m_wheelsMaxBrakingTorque(numWheels, 0.0f),
      m_wheelsMinPedalInputToBlock(numWheels, 1.1f),
      m_wheelsMinTimeToBlock(numWheels, 0.0f),
      m_wheelsIsConnectedToHandbrake(numWheels, false) {}

phRaycastVehicleBP::phRaycastVehicleBP(uint32_t numExternalVehicleControllers)
    : m_numExternalVehicleControllers(numExternalVehicleControllers),
      m_externalVehicleControllers(numExternalVehicleControllers, nullptr) {}

}  // namespace Phys
