// The kit's chassis: the generic chassis, nothing added.
#pragma once

#include "physics/vehicle/vehicle_components.h"

namespace Phys {

class DefaultChassis : public ChassisComponent {
 public:
  explicit DefaultChassis(const phChassisComponentBP& bp) : ChassisComponent(bp) {}
};

}  // namespace Phys
