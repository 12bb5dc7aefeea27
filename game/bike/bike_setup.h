// PhysBike's state that its constructor and setAttributes (phys_bike.cpp) set up.
#pragma once

#include <cstdint>

namespace Phys {
class CBikeAerodynamics;
class CBikeBrake;
class CBikeDriverInput;
class CBikeEngine;
class CBikeSteering;
class CBikeSuspension;
class CBikeTransmission;
class DefaultChassis;
class DefaultWheels;
}  // namespace Phys

// Whom the bike carries: the stunt under way (0 none) and the rider's name.
struct BikeIdentity {
  uint8_t inStunt = 0;
  char playerName[20] = {};
};

// The raycast vehicle's drivetrain components: the vehicle owns them, the bike keeps their addresses.
struct BikeComponents {
  Phys::DefaultWheels* m_wheels = nullptr;
  Phys::DefaultChassis* m_chassis = nullptr;
  Phys::CBikeSteering* m_steering = nullptr;
  Phys::CBikeEngine* m_engine = nullptr;
  Phys::CBikeTransmission* m_transmission = nullptr;
  Phys::CBikeBrake* m_brakes = nullptr;
  Phys::CBikeSuspension* m_suspension = nullptr;
  Phys::CBikeAerodynamics* m_aerodynamics = nullptr;
  Phys::CBikeDriverInput* m_input = nullptr;
};
