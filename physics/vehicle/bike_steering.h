// CBikeSteering: the bars' angle (input x maximum, rad) and each of the two
// wheels' share of it, set by the riding model as a percentage per wheel. Wheel
// 0 always steers by its share; wheel 1 only when its steer flag is set.
#pragma once

#include <vector>

#include "physics/vehicle/vehicle_components.h"

namespace Phys {

class CBikeSteering : public SteeringComponent {
 public:
  explicit CBikeSteering(const phDefaultSteeringBP& bp);
  void updateComponent() override;
  // Wheel 0 or 1; other wheels are ignored.
  void setSteeringAnglePercent(int wheel, float percent);

  float m_maxSteeringAngle;  // rad
  float m_maxSpeedFullSteeringAngle;
  std::vector<bool> m_wheelsDoesSteer;
  float steeringPercent[2] = {0.0f, 0.0f};
};

}  // namespace Phys
