// Power, speed and turbo bands (see bike_bands.h).
#include "physics/vehicle/bike_bands.h"

#include <cstddef>

namespace Phys {

uint32_t truncateToUnsigned(float value) {
  // Written as a negated test so that NaN, which fails any comparison, also lands here.
  if (!(value > 0.0f)) return 0;
  // 4294967296 is 2^32, the first value that does not fit; casting it or anything larger would be
  // undefined.
  if (value >= 4294967296.0f) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(value);
}

namespace {

// The shared lookup over bands of key K and value V (see the header). `Diff`
// gives the difference of two values as the table interpolates it.
template <typename Band, typename Key, typename Value, typename Diff>
float lookup(const std::vector<Band>& bands, uint32_t q, Key key, Value value, Diff diff) {
  if (bands.empty()) return 0.0f;
  const Band* lower = &bands.front();
  const Band* upper = &bands.back();
  // lower climbs to the greatest key below q and upper drops to the least key above it, while an
  // exact key returns at once. Past the last key, lower reaches the same key as upper, and the
  // test after the loop returns that last value instead of dividing by zero.
  for (const Band& b : bands) {
    if (key(b) < q && key(*lower) < key(b)) lower = &b;
    if (q < key(b) && key(b) < key(*upper)) upper = &b;
    if (key(b) == q) return value(b);
  }
  if (key(*lower) == key(*upper)) return value(*upper);
  // The division is done on integers before the cast, so w is 0 between two keys. With keys 10 and
  // 20 a query of 15 gives 5 / 10 = 0, and the lower value is returned unblended.
  const float w = static_cast<float>((q - key(*lower)) / (key(*upper) - key(*lower)));
  return value(*lower) + w * diff(*upper, *lower);
}

}  // namespace

void CPowerBands::setTorque(uint32_t rpm, uint32_t torque) {
  for (PowerBand& b : powerBands) {
    if (b.rpm == rpm) {
      b.torque = torque;
      return;
    }
  }
  // New bands go at the end without sorting, so callers must add keys in rising order.
  powerBands.push_back(PowerBand{rpm, torque});
}

float CPowerBands::getTorque(uint32_t rpm) const {
  return lookup(
      powerBands, rpm, [](const PowerBand& b) { return b.rpm; },
      [](const PowerBand& b) { return static_cast<float>(b.torque); },
      [](const PowerBand& u, const PowerBand& l) { return static_cast<float>(u.torque - l.torque); });
}

bool CPowerBands::isRising() const {
  // Starting at 1 makes empty and single-band tables count as rising; a repeated key does not.
  for (std::size_t i = 1; i < powerBands.size(); ++i) {
    if (powerBands[i].rpm <= powerBands[i - 1].rpm) return false;
  }
  return true;
}

void CSpeedBands::setBoost(uint32_t velocity, float boost) {
  for (SpeedBand& b : speedBands) {
    if (b.velocity == velocity) {
      b.boost = boost;
      return;
    }
  }
  speedBands.push_back(SpeedBand{velocity, boost});
}

void CSpeedBands::setTurbo(uint32_t minVel, uint32_t maxVel, float scale) {
  // The peak is the midpoint rounded down, so 35 and 60 peak at 47. A scale of 1.5 is stored as 1,
  // and one below 1 as 0, which leaves the boost unchanged.
  turboBands.push_back(TurboBand{minVel, maxVel, (minVel + maxVel) / 2, truncateToUnsigned(scale)});
}

float CSpeedBands::getBoost(uint32_t velocity) const {
  float turbo = 1.0f;
  for (const TurboBand& t : turboBands) {
    // Both bounds are strict, which also keeps the divisors below above zero. For a band from 20
    // to 60 with scale 2, speeds 30 and 50 both give 2 and the peak at 40 gives 3. The first band
    // that contains the speed wins, even if a later one overlaps it.
    if (t.minVel < velocity && velocity < t.maxVel) {
      const float scale = static_cast<float>(t.scale);
      if (velocity < t.optVel) {
        turbo = 1.0f + (static_cast<float>(velocity - t.minVel) / static_cast<float>(t.optVel - t.minVel)) * scale;
      } else if (velocity > t.optVel) {
        turbo =
            1.0f + (1.0f - static_cast<float>(velocity - t.optVel) / static_cast<float>(t.maxVel - t.optVel)) * scale;
      } else {
        turbo = 1.0f + scale;
      }
      break;
    }
  }
  const float band = lookup(
      speedBands, velocity, [](const SpeedBand& b) { return b.velocity; }, [](const SpeedBand& b) { return b.boost; },
      [](const SpeedBand& u, const SpeedBand& l) { return u.boost - l.boost; });
  // Turbo multiplies the band's boost, so where that boost is 0 turbo adds nothing.
  return turbo * band;
}

}  // namespace Phys
