// CBikeEngine: the bike's engine. Each step it turns the transmission's rpm of
// the previous step into engine rpm (with clutch slip at low rpm), reads the
// power bands at that rpm and the speed bands at the bike's display speed, and
// gives the engine torque (N m) = (band torque x accelerator - resistance),
// capped at 3000, times the boost (speed boost x engine boost, capped at 6).
// The bike sets `velocity` and the engine boost between steps.
#pragma once

#include "physics/vehicle/bike_bands.h"
#include "physics/vehicle/vehicle_components.h"

namespace Phys {

class CBikeEngine : public EngineComponent {
 public:
  // Takes over both tables.
  CBikeEngine(const phDefaultEngineBP& bp, CPowerBands* powerBands, CSpeedBands* speedBands);
  ~CBikeEngine() override;
  void updateComponent() override;

  void setVelocity(float v) { velocity = v; }
  void setEngineBoost(float boost) { engineBoost = boost; }
  void scaleEngineBoost(float s) {
    if (engineBoostEnabled) engineBoost *= s;
  }
  void enableEngineBoost() { engineBoostEnabled = true; }
  void disableEngineBoost() { engineBoostEnabled = false; }
  float getThrottle() const { return m_engineRPM < m_optRPM ? m_engineRPM / m_optRPM : 1.0f; }
  // Band torque times accelerator, less the rpm-dependent resistance (N m).
  float calcTorque() const;

  float m_clutchSlipRPM;
  float m_minRPM;
  float m_optRPM;
  float m_maxRPM;
  float m_torque;  // N m, scale of the resistance
  float m_torqueFactorAtMinRPM;
  float m_torqueFactorAtMaxRPM;
  float m_resistanceFactorAtMinRPM;
  float m_resistanceFactorAtOptRPM;
  float m_resistanceFactorAtMaxRPM;
  float engineBoost = 1.0f;
  bool engineBoostEnabled = true;
  CPowerBands* powerBand;        // owned
  CSpeedBands* speedBand;        // owned
  float velocity = 0.0f;         // m/s, the bike's speed
  float powerBandTorque = 0.0f;  // N m
  float speedBandBoost = 1.0f;
};

}  // namespace Phys
