// The bike's drivetrain tuning: the engine's and the gearbox's blueprints and
// the gearbox's working range. The bike builds its engine and gearbox from
// these numbers, and the vehicle test rigs build theirs from the same ones.
// The blueprints come one at a time so that a builder makes each where it
// builds its part (the gearbox's blueprint holds heap memory).
#pragma once

#include "physics/vehicle/vehicle_blueprints.h"

namespace Phys {

inline phDefaultEngineBP bikeEngineBlueprint() {
  phDefaultEngineBP e;
  e.m_minRPM = 1000.0f;
  e.m_optRPM = 6500.0f;
  e.m_maxRPM = 8000.0f;
  e.m_torque = 1500.0f;
  e.m_torqueFactorAtMinRPM = 1.0f;
  e.m_torqueFactorAtMaxRPM = 1.0f;
  e.m_resistanceFactorAtMinRPM = 0.2f;
  e.m_resistanceFactorAtOptRPM = 0.45f;
  e.m_resistanceFactorAtMaxRPM = 0.65f;
  return e;
}

// Wheel 0 front, wheel 1 rear; four gears.
inline phDefaultTransmissionBP bikeTransmissionBlueprint() {
  phDefaultTransmissionBP t(2, 4);
  t.m_downshiftRPM = 3500.0f;
  t.m_upshiftRPM = 6550.0f;
  t.m_primaryTransmissionRatio = 2.4f;
  t.m_clutchDelayTime = 0.0f;
  t.m_reverseGearRatio = 3.5f;
  t.m_gearsRatio = {2.0f, 1.5f, 1.0f, 0.75f};
  t.m_wheelsTorqueRatio = {0.0f, 0.5f};
  return t;
}

// The gearbox's working range, set on CBikeTransmission once it is built.
struct BikeGearboxRange {
  float minRPM;
  float maxRPM;
  float wheelRPMScale;  // CBikeTransmission::setWheelRPMScale
};
inline constexpr BikeGearboxRange kBikeGearboxRange{2000.0f, 8000.0f, 40.0f};

// The speed bands' boosts, one every 10 of display speed from 0: strong off
// the line, none from 90 up.
inline constexpr float kBikeSpeedBoosts[14] = {3.0f, 1.8f, 1.6f, 1.4f, 1.2f, 1.0f, 0.8f,
                                               0.5f, 0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};

}  // namespace Phys
