// The bikes' engine samples: a two-stroke pulse train with harmonics and
// exhaust noise, per class from idle to full revs: 125cc 60 -> 250 Hz,
// 250cc 50 -> 210 Hz, 400cc 40 -> 170 Hz, and louder with the revs: at idle
// 0.4 of the level at full revs (8 dB down).
//
// Per class, in the audio master file's sub-file order: accel 1, 1s, 2, 2s
// (1 and 2 idle to full revs; 1s and 2s idle to twice idle), decel 1-4 (full
// revs back to idle), idle 1-2 (looped), rev 1-2 (a blip up and back), sust
// (steady at full revs: 7 for the 125cc, 5 for the 250cc, 8 for the 400cc).
#pragma once

#include <vector>

#include "tools/qmbuild/sound/synth.h"

struct EngineClass {
  const char* name;  // "125", "250", "400"
  double idleHz;
  double fullHz;
  int sustains;
};
extern const EngineClass kEngineClasses[3];

// The class's samples in sub-file order (accel, decel, idle, rev, sust).
std::vector<SynthSample> engineSounds(const EngineClass& c, uint32_t seed);
