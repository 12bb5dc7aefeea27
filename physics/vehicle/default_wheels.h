// The kit's wheels: the generic wheels plus an optional display body per wheel,
// which is moved onto the wheel's transform after every vehicle step.
#pragma once

#include <vector>

#include "physics/vehicle/vehicle_components.h"

namespace Phys {

class RigidBody;

class DefaultWheels : public WheelsComponent {
 public:
  explicit DefaultWheels(const phDefaultWheelsBP& bp);
  void postUpdateWheels() override;

  std::vector<RigidBody*> m_wheelsRigidBody;  // not owned; null entries are skipped
};

}  // namespace Phys
