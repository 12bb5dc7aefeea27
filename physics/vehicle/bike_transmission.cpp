// The bike's gearbox (see bike_transmission.h).
#include "physics/vehicle/bike_transmission.h"

#include "physics/vehicle/phys_vehicle.h"

namespace Phys {

// Couples engine and wheels in both directions: torque goes out to the wheels, and road speed
// comes back as the rpm that the engine reads on its next step. updateComponent works out torque
// and rpm in the current gear and only then lets updateCurrentGear shift, so a shift takes effect
// one step later. The gear table keeps the size set here.
CBikeTransmission::CBikeTransmission(const phDefaultTransmissionBP& bp)
    : TransmissionComponent(bp), m_gearsRatio(bp.m_numGears, 0.0f), m_numGears(bp.m_numGears) {
  reinitializeInternal(bp);
}

void CBikeTransmission::reinitializeInternal(const phDefaultTransmissionBP& bp) {
  m_primaryTransmissionRatio = bp.m_primaryTransmissionRatio;
  // Copies no more than both sides hold; gears without a given ratio keep the value they had.
  for (uint32_t g = 0; g < m_numGears && g < bp.m_gearsRatio.size(); ++g) m_gearsRatio[g] = bp.m_gearsRatio[g];
  m_reverseGearRatio = bp.m_reverseGearRatio;
  m_downshiftRPM = bp.m_downshiftRPM;
  m_upshiftRPM = bp.m_upshiftRPM;
  m_clutchDelayTime = bp.m_clutchDelayTime;
  // Wheels the blueprint gives no ratio end at 0 and get no drive.
  m_wheelsTorqueRatio.assign(m_numWheels, 0.0f);
  for (uint32_t i = 0; i < m_numWheels && i < bp.m_wheelsTorqueRatio.size(); ++i) {
    m_wheelsTorqueRatio[i] = bp.m_wheelsTorqueRatio[i];
  }
}

void CBikeTransmission::updateComponent() {
  const DriverInputComponent& input = *m_vehicle->m_driverInput;
  m_isReversing = input.m_tryingToReverse && m_currentGear == 0;
  const float gearRatio = m_currentGear < m_numGears ? m_gearsRatio[m_currentGear] : 0.0f;
  // The negative ratio turns the wheel torque backwards, and also makes the rpm positive when the
  // chassis rolls backwards.
  const float ratio = m_isReversing ? -m_reverseGearRatio : gearRatio;
  const float p = m_primaryTransmissionRatio;
  m_mainTransmittedTorque = m_delayed ? 0.0f : m_vehicle->m_engine->m_engineTorque * ratio * p;

  if (input.m_acceleratorPedalInput != 0.0f) {
    const BodyInfo& chassis = m_vehicle->m_chassis->m_chassisInfo;
    const float s = chassis.m_linVelWS.dot(chassis.m_transform.getRotatedDir(m_vehicle->m_chassis->m_forwardDirCS));
    // Wheel 1 is the driven (rear) wheel; a one-wheel vehicle reads its only wheel.
    const uint32_t driven = m_numWheels > 1 ? 1 : 0;
    const float torqueRatio = m_numWheels > 0 ? m_wheelsTorqueRatio[driven] : 0.0f;
    // 0.15915494 is 1 / (2 pi), so the bracket turns speed into turns per minute for a radius of 1
    // m: 10 m/s gives about 95.5 before the ratios and the scale.
    m_transmissionRPM = wheelRPMScale * (s * 60.0f * 0.15915494f * torqueRatio) * (ratio * p);
  } else {
    m_transmissionRPM -= 50.0f;
  }
  if (m_transmissionRPM < minRPM) m_transmissionRPM = minRPM;
  if (m_transmissionRPM > maxRPM) m_transmissionRPM = maxRPM;

  for (uint32_t i = 0; i < m_numWheels; ++i)
    m_wheelsTransmittedTorque[i] = m_mainTransmittedTorque * m_wheelsTorqueRatio[i];
  updateCurrentGear();
}

void CBikeTransmission::updateCurrentGear() {
  const float now = m_vehicle->m_timeInfo.m_currentTime;
  // Tested before the reverse check so that a running clutch delay can also end while reversing.
  if (m_delayed && now - m_lastTimeGearChanged > m_clutchDelayTime) m_delayed = false;
  if (m_isReversing) return;
  if (m_transmissionRPM < m_downshiftRPM && m_currentGear > 0) {
    --m_currentGear;
    m_lastTimeGearChanged = now;
    m_delayed = true;
  }
  // Adding 1 to the gear, rather than taking 1 from the unsigned gear count, keeps the test right
  // when there are no gears.
  if (m_transmissionRPM > m_upshiftRPM && m_currentGear + 1 < m_numGears) {
    ++m_currentGear;
    m_lastTimeGearChanged = now;
    m_delayed = true;
  }
}

}  // namespace Phys
