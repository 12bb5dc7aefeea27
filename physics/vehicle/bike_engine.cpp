// The bike's engine (see bike_engine.h).
#include "physics/vehicle/bike_engine.h"

#include "physics/vehicle/phys_vehicle.h"

namespace Phys {

// Turns the gearbox speed and the pedal into this step's engine torque. updateComponent settles
// m_engineRPM first, then the band torque and the boost, and calls calcTorque last because that
// reads m_engineRPM and powerBandTorque from the members. The gearbox picks up m_engineTorque
// later in the same step. Either table may be null, and both are deleted with the engine.
CBikeEngine::CBikeEngine(const phDefaultEngineBP& bp, CPowerBands* powerBands, CSpeedBands* speedBands)
    : m_clutchSlipRPM(bp.m_clutchSlipRPM),
      m_minRPM(bp.m_minRPM),
      m_optRPM(bp.m_optRPM),
      m_maxRPM(bp.m_maxRPM),
      m_torque(bp.m_torque),
      m_torqueFactorAtMinRPM(bp.m_torqueFactorAtMinRPM),
      m_torqueFactorAtMaxRPM(bp.m_torqueFactorAtMaxRPM),
      m_resistanceFactorAtMinRPM(bp.m_resistanceFactorAtMinRPM),
      m_resistanceFactorAtOptRPM(bp.m_resistanceFactorAtOptRPM),
      m_resistanceFactorAtMaxRPM(bp.m_resistanceFactorAtMaxRPM),
      powerBand(powerBands),
      speedBand(speedBands) {}

CBikeEngine::~CBikeEngine() {
  delete powerBand;
  delete speedBand;
}

void CBikeEngine::updateComponent() {
  const float t = m_vehicle->m_transmission->m_transmissionRPM;
  const float a = m_vehicle->m_driverInput->m_acceleratorPedalInput;
  if (t < m_minRPM) {
    const float half = 0.5f * m_minRPM;
    m_engineRPM = t < half ? m_minRPM + m_clutchSlipRPM : m_minRPM + m_clutchSlipRPM * (t - half) / half;
  } else {
    m_engineRPM = t;
  }
  powerBandTorque = (a != 0.0f && powerBand != nullptr) ? powerBand->getTorque(truncateToUnsigned(m_engineRPM)) : 0.0f;
  if (a != 0.0f) {
    // The factors multiply to 2.16, so 10 m/s looks up 21 after truncation.
    speedBandBoost =
        speedBand != nullptr ? speedBand->getBoost(truncateToUnsigned(velocity * 100.0f * 3.6f * 0.6f * 0.01f)) : 0.0f;
  } else {
    // Off the throttle the band torque is 0, and a boost of 1 lets the resistance still act as
    // engine braking.
    speedBandBoost = 1.0f;
  }
  float boost = speedBandBoost * engineBoost;
  if (boost > 6.0f) boost = 6.0f;
  float torque = calcTorque();
  // Cut before the boost is applied, so the final torque can reach 3000 x 6 = 18000 N m.
  if (torque > 3000.0f) torque = 3000.0f;
  m_engineTorque = torque * boost;
}

float CBikeEngine::calcTorque() const {
  const float r = m_engineRPM;
  float resistance;
  if (r < m_optRPM) {
    // Straight line between the factors at m_minRPM and m_optRPM, which must differ. With 0.2 at
    // 1000 rpm and 0.1 at 5000, 3000 rpm gives 0.15.
    const float factor = m_resistanceFactorAtOptRPM + (r - m_optRPM) *
                                                          (m_resistanceFactorAtMinRPM - m_resistanceFactorAtOptRPM) /
                                                          (m_minRPM - m_optRPM);
    resistance = m_torque * factor;
    const float t = m_vehicle->m_transmission->m_transmissionRPM;
    if (t < m_minRPM) resistance = t / m_minRPM;
  } else if (r < m_maxRPM) {
    const float factor = m_resistanceFactorAtOptRPM + (r - m_optRPM) *
                                                          (m_resistanceFactorAtMaxRPM - m_resistanceFactorAtOptRPM) /
                                                          (m_maxRPM - m_optRPM);
    resistance = m_torque * factor;
  } else {
    resistance = m_resistanceFactorAtMaxRPM * m_torque;
  }
  return powerBandTorque * m_vehicle->m_driverInput->m_acceleratorPedalInput - resistance;
}

}  // namespace Phys
