// A voice's volume envelope: the project's reading of the ADSR1 and ADSR2 registers.
//
// The level runs from 0 to 0x7FFF and is stepped once per 48 kHz sample.
//   ADSR1: bit 15 attack exponential, bits 8-14 attack rate (0-127),
//          bits 4-7 decay rate (x4), bits 0-3 sustain level ((n + 1) x 0x800).
//   ADSR2: bit 15 sustain exponential, bit 14 sustain decreases, bits 6-12
//          sustain rate (0-127), bit 5 release exponential, bits 0-4 release rate (x4).
// A rate r moves the level by a step of 7 - (r & 3) (rising) or -8 + (r & 3)
// (falling): every sample, scaled by 2^(11 - r/4), while r/4 is below 11,
// else unscaled every 2^(r/4 - 11) samples. Exponential falls scale the step
// by level / 0x8000; exponential rises go four times slower above 0x6000.
// Phases: key-on -> attack (to 0x7FFF) -> decay (exponential, down to the
// sustain level) -> sustain (until key-off) -> release (to 0) -> off.
// Integer arithmetic only.
#pragma once

#include <cstdint>

enum class SpuEnvelopePhase : uint8_t { Off, Attack, Decay, Sustain, Release };

struct SpuEnvelope {
  SpuEnvelopePhase phase = SpuEnvelopePhase::Off;
  int32_t level = 0;     // 0 to 0x7FFF
  uint32_t counter = 0;  // samples since the last step of a slow rate
};

constexpr int32_t kSpuEnvelopeMax = 0x7FFF;

void spuEnvelopeKeyOn(SpuEnvelope& e);
void spuEnvelopeKeyOff(SpuEnvelope& e);
// One sample's step; returns the new level. Release reaching 0 turns the envelope off.
int32_t spuEnvelopeStep(SpuEnvelope& e, uint16_t adsr1, uint16_t adsr2);
// Up to `count` samples' steps at once, each level into `levels`, as that many spuEnvelopeStep
// calls would leave the envelope and give the levels; stops after the sample whose step turns
// the envelope off (its level, 0, is written). Returns the samples stepped.
int spuEnvelopeRun(SpuEnvelope& e, uint16_t adsr1, uint16_t adsr2, int32_t* levels, int count);
