// CBikeSuspension: each wheel's spring and damper. The force per unit chassis
// mass is k x / c plus the damping of the hardpoint's motion towards the ground
// (compression coefficient while closing, relaxation while opening), cut to
// +-250 and times the chassis mass (N); the vehicle applies it along the contact
// normal at the hardpoint while the wheel touches. Keeps the last rest and
// current lengths (m) for the bike.
#pragma once

#include <cstdint>
#include <vector>

#include "physics/vehicle/vehicle_components.h"

namespace Phys {

class CBikeSuspension : public SuspensionComponent {
 public:
  explicit CBikeSuspension(const phDefaultSuspensionBP& bp);
  void updateComponent() override;
  float getSuspensionRestLength(uint32_t wheel) const { return suspensionRestLength[wheel]; }

  std::vector<float> m_wheelsStrength;            // 1/s^2
  std::vector<float> m_wheelsDampingRelaxation;   // 1/s
  std::vector<float> m_wheelsDampingCompression;  // 1/s
  bool suspensionOn = true;
  std::vector<float> suspensionRestLength;     // m
  std::vector<float> suspensionCurrentLength;  // m
};

}  // namespace Phys
