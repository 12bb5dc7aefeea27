// The bike engine's tables: power bands (torque in N m by engine rpm) and speed
// bands (a boost factor by display speed, shaped by turbo bands). Lookups are
// steps: a query between two keys reads the lower key's value. Keys are added
// in rising order from 0. Owned by the bike engine.
#pragma once

#include <cstdint>
#include <vector>

namespace Phys {

// Truncates towards zero into an unsigned value; negatives and NaN give 0 and
// values beyond the range the largest value, so no query is ever undefined.
uint32_t truncateToUnsigned(float value);

struct PowerBand {
  uint32_t rpm;
  uint32_t torque;  // N m
};

class CPowerBands {
 public:
  // Replaces the torque at exactly `rpm`, else appends a band.
  void setTorque(uint32_t rpm, uint32_t torque);
  float getTorque(uint32_t rpm) const;
  // True when the rpm keys rise strictly in insertion order.
  bool isRising() const;

  std::vector<PowerBand> powerBands;
};

struct SpeedBand {
  uint32_t velocity;  // display speed
  float boost;
};

// A triangle of extra boost: 1 at minVel, 1 + scale at optVel, 1 at maxVel.
struct TurboBand {
  uint32_t minVel;
  uint32_t maxVel;
  uint32_t optVel;
  uint32_t scale;  // whole number
};

class CSpeedBands {
 public:
  // Replaces the boost at exactly `velocity`, else appends a band.
  void setBoost(uint32_t velocity, float boost);
  // Appends a turbo band; the scale is truncated to a whole number.
  void setTurbo(uint32_t minVel, uint32_t maxVel, float scale);
  float getBoost(uint32_t velocity) const;

  std::vector<SpeedBand> speedBands;
  std::vector<TurboBand> turboBands;
};

}  // namespace Phys
