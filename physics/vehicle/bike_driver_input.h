// CBikeDriverInput: the bike's pedals, bars and flags, written directly by the
// bike between steps; the update has nothing to do.
#pragma once

#include "physics/vehicle/vehicle_components.h"

namespace Phys {

class CBikeDriverInput : public DriverInputComponent {
 public:
  explicit CBikeDriverInput(const phDriverInputComponentBP& bp) : DriverInputComponent(bp) {}
  void updateComponent() override {}
};

}  // namespace Phys
