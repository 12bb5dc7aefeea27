// PhysBike's state that its constructor and setAttributes (phys_bike.cpp) set up.
#pragma once

#include <cstdint>

#include "game/records/attributes.h"
#include "game/records/race_stats.h"

namespace Phys {
class AngularConstraint1D;
class CBikeAerodynamics;
class CBikeBrake;
class CBikeDriverInput;
class CBikeEngine;
class CBikeSteering;
class CBikeSuspension;
class CBikeTransmission;
class CPowerBands;
class CSpeedBands;
class DefaultChassis;
class DefaultWheels;
class FastConstraintSolver;
class Geometry;
class RigidBody;
class RigidCollection;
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

// The bike's four rigid bodies, its roll constraint with the solver that runs it, and the rigid collection the solver
// goes into.
struct BikeBodies {
  Phys::RigidBody* frontWheel = nullptr;
  Phys::RigidBody* backWheel = nullptr;
  Phys::RigidBody* chassis = nullptr;
  Phys::RigidBody* crashBike = nullptr;
  Phys::AngularConstraint1D* constraint = nullptr;
  Phys::FastConstraintSolver* csolver = nullptr;
  Phys::RigidCollection* rc = nullptr;
  Phys::Geometry* g = nullptr;  // never set
};

// The bike's index (0-7) and the collision groups it picks for the bike and its rider.
struct BikeCollisionGroups {
  uint32_t bikeCollisionGroup = 0, riderCollisionGroup = 0, bikeIndex = 0;
};

// The engine's power and speed bands (the engine owns them).
struct BikeEngineTables {
  Phys::CPowerBands* bikePowerBand = nullptr;
  Phys::CSpeedBands* bikeSpeedBand = nullptr;
};

struct Attributes {
  float maximumSpeed = 0.0f;  // display speed
  float cpuMaximumSpeed = 0.0f;
  float cpuMaximumSpeedInAir = 0.0f;
  float nitroMaximumSpeed = 0.0f;
  float corneringPercent = 0.0f;
  float landingSpeedRecoveryJumps = 0.0f;
  float landingSpeedRecoveryWhoops = 0.0f;
  float jumpSpeedTolerance = 0.0f;
  int32_t jumpSpeedPercent = 0;
  int32_t traction = 0;
  float stability = 0.0f;
  float stabilityChangeInVel = 0.0f;
  float objectDeltaSpeedTolerance = 0.0f;
  float otherBikeDeltaSpeedTolerance = 0.0f;
  float stuntAdvantageScale = 0.0f;
  // The career rider's skills (careerSkillScale of each, CareerSkills); 1.0 for every other racer.
  float preLoadLiftScale = 1.0f;  // Jumping: the pre-load's lift after a take-off
  float landingTolerance = 1.0f;  // Stability: the landing impact that makes a crash factor of 1
  float stuntPlaySpeed = 1.0f;    // Stunt: a stunt motion's frames a frame step
};

// The racer's statistics, the bike's and the rider's attribute records, and the figures setAttributes works out from
// them.
struct BikeRecords {
  CStats bikeStats;
  CBikeAttributes bikeAttributes;
  CRiderAttributes riderAttributes;
  Attributes attributes;
};
