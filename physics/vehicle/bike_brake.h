// CBikeBrake: per wheel, the braking torque (N m) that stops the wheel's spin
// within the step, limited to pedal x maximum torque; the handbrake blocks the
// wheels connected to it. The time the pedal first passed a wheel's block
// threshold is kept, though only the handbrake blocks.
#pragma once

#include <vector>

#include "physics/vehicle/vehicle_components.h"

namespace Phys {

class CBikeBrake : public BrakeComponent {
 public:
  explicit CBikeBrake(const phDefaultBrakeBP& bp);
  void updateComponent() override;

  std::vector<float> m_wheelsMaxBrakingTorque;  // N m
  std::vector<float> m_wheelsMinPedalInputToBlock;
  std::vector<float> m_wheelsMinTimeToBlock;  // s
  std::vector<bool> m_wheelsIsConnectedToHandbrake;
  std::vector<float> m_wheelsLastTimeMaxPedalInput;  // s, physics time; -1.0 while below the threshold
};

}  // namespace Phys
