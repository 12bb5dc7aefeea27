// The bike's tuning for its wheels, chassis, steering, brakes, suspension,
// aerodynamics and ray-cast vehicle: the blueprints the game's bike builds its components from,
// and the vehicle test rigs theirs, so that a change here reaches both (the
// engine and gearbox are in bike_drivetrain.h). Wheel 0 is the front, on
// axle 0; wheel 1 the rear, on axle 1; chassis axes x right, y forward, z up.
// The blueprints come one at a time so that a builder makes each where it
// builds its part and adds what only it knows (the wheels' display bodies).
#pragma once

#include "physics/vehicle/vehicle_blueprints.h"

namespace Phys {

inline phDefaultWheelsBP bikeWheelsBlueprint() {
  phDefaultWheelsBP w(2);
  w.m_wheelsAxle = {0, 1};
  w.m_wheelsRadius = {0.36f, 0.36f};
  w.m_wheelsWidth = {0.2f, 0.2f};
  w.m_wheelsFriction = {8.1f, 8.1f};
  w.m_wheelsViscosityFriction = {0.0f, 0.0f};
  return w;
}

inline phChassisComponentBP bikeChassisBlueprint() {
  phChassisComponentBP c;
  c.m_coordinateSystem = CCS_Z_UP_X_RIGHT;
  c.m_mass = 1500.0f;  // kg
  return c;
}

inline phDefaultSteeringBP bikeSteeringBlueprint() {
  phDefaultSteeringBP s(2);
  s.m_maxSteeringAngle = 0.5235988f;  // radians, 30 degrees
  s.m_maxSpeedFullSteeringAngle = 20000.0f;
  s.m_wheelsDoesSteer = {true, false};
  return s;
}

inline phDefaultBrakeBP bikeBrakeBlueprint() {
  phDefaultBrakeBP b(2);
  b.m_wheelsMaxBrakingTorque = {8000.0f, 8000.0f};  // N m
  b.m_wheelsMinPedalInputToBlock = {0.9f, 0.9f};
  b.m_wheelsMinTimeToBlock = {10.5f, 10.5f};
  b.m_wheelsIsConnectedToHandbrake = {true, false};
  return b;
}

inline phDefaultSuspensionBP bikeSuspensionBlueprint() {
  phDefaultSuspensionBP s(2);
  s.m_wheelsHardpointCS = {Vector3(0.0f, 0.84f, 0.14f), Vector3(0.0f, -0.84f, 0.14f)};
  s.m_wheelsDirectionCS = {Vector3(0.0f, 0.0f, -1.0f), Vector3(0.0f, 0.0f, -1.0f)};
  s.m_wheelsLength = {0.4f, 0.4f};
  s.m_wheelsStrength = {120.0f, 120.0f};
  s.m_wheelsDampingCompression = {30.0f, 30.0f};
  s.m_wheelsDampingRelaxation = {25.0f, 25.0f};
  return s;
}

inline phDefaultAerodynamicsBP bikeAerodynamicsBlueprint() {
  phDefaultAerodynamicsBP a;
  a.m_airDensity = 0.15f;
  a.m_frontalArea = 4.0f;  // m^2
  a.m_dragCoefficient = 0.55f;
  a.m_liftCoefficient = 0.0f;
  return a;
}

// The ray-cast vehicle's own tuning for the bike, on a blueprint whose
// components, chassis body and ray caster the builder has set.
inline void setBikeVehicleTuning(phRaycastVehicleBP& bp) {
  bp.m_frictionEqualizer = 0.5f;
  bp.m_torqueRollFactor = 1.0f;
  bp.m_torquePitchFactor = 1.0f;
  bp.m_torqueYawFactor = 1.0f;
  bp.m_extraTorqueFactor = 0.0f;
  bp.m_extraAngularImpulseFactor = 0.0f;
  bp.m_chassisUnitInertiaYaw = 0.5f;
  bp.m_chassisUnitInertiaRoll = 0.5f;
  bp.m_chassisUnitInertiaPitch = 0.5f;
}

// Where the chassis' centre of mass moves (m, chassis space) before the
// suspension is built: down and a little forward of the body's centre.
inline Vector3 bikeCentreOfMassShift() { return Vector3(0.0f, 0.05f, -0.5f); }

}  // namespace Phys
