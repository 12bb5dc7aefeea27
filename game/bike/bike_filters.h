// The bike's low-pass filter and PhysBike's filters, which the update and the riding control step.
#pragma once

// First-order low-pass filter: one step with input x does lo0 += loCoefficient
// x lo1, then lo1 = x - lo0, and gives lo0 (the input, one step late).
class CFilter {
 public:
  float step(float x) {
    lo0 += loCoefficient * lo1;
    lo1 = x - lo0;
    return lo0;
  }
  void reset(float output, float error) {
    lo0 = output;
    lo1 = error;
  }

  float loCoefficient = 0.15581250f;  // the engine's table sine of pi/20
  float fs = 0.0f;                    // not used
  float lo0 = 0.0f;                   // the output
  float lo1 = 0.0f;                   // the last error
};

// The engine's table sines the filters use.
constexpr float kSinPiOver10 = 0.30784377f;
constexpr float kSinPiOver20 = 0.15581250f;
constexpr float kSinPiOver16 = 0.19506250f;
constexpr float kSinPiOver30 = 0.10409375f;

// The low-pass filters the bike steps: the slide's yaw rate, lean, each wheel's grip, the speedometer, the jump help's
// extra gravity, the maximum speed and the dirt's colour; setFilterCoefficients sets their coefficients.
struct BikeFilters {
  CFilter filterSAV, leanFilter, frictionFilter[2], speedometerFilter, jumpConsistencyExtraGravityFilter,
      maxSpeedFilter, particalFilterR, particalFilterG, particalFilterB;
};
