// CBikeTransmission: the bike's automatic gearbox. With throttle it derives the
// rpm from the chassis forward speed, the gear and the primary ratio (without,
// the rpm falls by 50 a step), hands the engine torque times the ratios to the
// wheels by their torque ratios and shifts at most one gear down and one up per
// step. A shift cuts the transmitted torque until the clutch delay has passed
// (at least the next step).
#pragma once

#include <cstdint>
#include <vector>

#include "physics/vehicle/vehicle_components.h"

namespace Phys {

class CBikeTransmission : public TransmissionComponent {
 public:
  explicit CBikeTransmission(const phDefaultTransmissionBP& bp);
  void reinitializeInternal(const phDefaultTransmissionBP& bp);
  void updateComponent() override;
  void updateCurrentGear();

  void setMinRPM(float rpm) { minRPM = rpm; }
  void setMaxRPM(float rpm) { maxRPM = rpm; }
  void setWheelRPMScale(float scale) { wheelRPMScale = scale; }

  std::vector<float> m_wheelsTorqueRatio;
  std::vector<float> m_gearsRatio;
  float m_primaryTransmissionRatio = 0.0f;
  float m_reverseGearRatio = 0.0f;
  float m_downshiftRPM = 0.0f;
  float m_upshiftRPM = 0.0f;
  float m_clutchDelayTime = 0.0f;  // s
  bool m_delayed = false;
  float m_lastTimeGearChanged = -1.0f;  // s, physics time
  float wheelRPMScale = 45.0f;
  float maxRPM = 8000.0f;
  float minRPM = 2000.0f;
  uint32_t m_numGears;
};

}  // namespace Phys
