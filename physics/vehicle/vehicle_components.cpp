// Generic vehicle components (see vehicle_components.h).
#include "physics/vehicle/vehicle_components.h"

#include <algorithm>

namespace Phys {

// Builds the shared part of the components from their blueprints. Settings are copied, so nothing
// here points back into a blueprint, and results such as steering angles, torques and suspension
// forces start at zero. The wheels constructor only sizes its arrays and leaves the filling to
// `reinitializeInternal`, which can run again later with new values.
WheelsComponent::WheelsComponent(const phWheelsComponentBP& bp)
    : m_numWheels(bp.m_numWheels),
      m_wheelsRadius(bp.m_numWheels, 0.0f),
      m_wheelsWidth(bp.m_numWheels, 0.0f),
      m_wheelsFriction(bp.m_numWheels, 0.0f),
      m_wheelsViscosityFriction(bp.m_numWheels, 0.0f),
      m_wheelsAxle(bp.m_numWheels, 0u),
      m_wheelsInfo(bp.m_numWheels) {
  reinitializeInternal(bp);
}

// The wheel count stays as constructed, so the blueprint must hold at least that many entries in
// each array.
void WheelsComponent::reinitializeInternal(const phWheelsComponentBP& bp) {
  uint32_t largestAxle = 0;
  for (uint32_t i = 0; i < m_numWheels; ++i) {
    m_wheelsAxle[i] = bp.m_wheelsAxle[i];
    m_wheelsRadius[i] = bp.m_wheelsRadius[i];
    m_wheelsWidth[i] = bp.m_wheelsWidth[i];
    m_wheelsFriction[i] = bp.m_wheelsFriction[i];
    m_wheelsViscosityFriction[i] = bp.m_wheelsViscosityFriction[i];
    m_wheelsInfo[i].m_mass = bp.m_wheelsMass[i];
    largestAxle = std::max(largestAxle, m_wheelsAxle[i]);
  }
  // Axles count from 0, so wheels on axles 0, 0 and 2 give three axles holding 2, 0 and 1 wheels.
  // `assign` also clears the old counts, which a second call would otherwise add to.
  m_numAxles = m_numWheels == 0 ? 0 : largestAxle + 1;
  m_numWheelsPerAxle.assign(m_numAxles, 0u);
  for (uint32_t i = 0; i < m_numWheels; ++i) ++m_numWheelsPerAxle[m_wheelsAxle[i]];
}

ChassisComponent::ChassisComponent(const phChassisComponentBP& bp) : m_coordinateSystem(bp.m_coordinateSystem) {
  ChassisAxes axes;
  getChassisAxes(m_coordinateSystem, axes);
  m_forwardDirCS = axes.m_forward;
  m_upDirCS = axes.m_up;
  m_rightDirCS = axes.m_right;
  m_chassisInfo.m_mass = bp.m_mass;
}

SteeringComponent::SteeringComponent(const phSteeringComponentBP& bp)
    : m_wheelsSteeringAngle(bp.m_numWheels, 0.0f), m_numWheels(bp.m_numWheels) {}

TransmissionComponent::TransmissionComponent(const phTransmissionComponentBP& bp)
    : m_wheelsTransmittedTorque(bp.m_numWheels, 0.0f), m_numWheels(bp.m_numWheels) {}

BrakeComponent::BrakeComponent(const phBrakeComponentBP& bp)
    : m_wheelsBrakingTorque(bp.m_numWheels, 0.0f),
      m_wheelsIsFixed(bp.m_numWheels, false),
      m_numWheels(bp.m_numWheels) {}

SuspensionComponent::SuspensionComponent(const phSuspensionComponentBP& bp)
    : m_wheelsSuspensionForce(bp.m_numWheels, 0.0f),
      m_numWheels(bp.m_numWheels),
      m_wheelsHardpointCS(bp.m_wheelsHardpointCS),
      m_wheelsDirectionCS(bp.m_wheelsDirectionCS),
      m_wheelsLength(bp.m_wheelsLength) {}

}  // namespace Phys
