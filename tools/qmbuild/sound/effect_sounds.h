// The game's effect and menu samples, sub-files 56-89 of the audio master
// file, in sub-file order: brake (a skid), powerslide (gravel spray),
// checkpoint L/R (a chime), collide (an impact thump), count L/R (880 Hz,
// 0.25 s), go L/R (1,760 Hz, 0.6 s), grunts 1-8 (a rider's voice on
// 100-200 Hz), holeshot L/R (a rising chime), landing and riderfall
// (thumps), bonus (a chime), nitro (a hiss), getNitro (blips up), tbonus L/R
// and trophy L/R (chimes), pause, move and select L/R (menu blips). L halves
// pan full left, R halves full right; none loops.
#pragma once

#include <vector>

#include "tools/qmbuild/sound/synth.h"

std::vector<SynthSample> effectSounds();

// The shared recipes (the track banks use them too).
Signal thumpSound(double pitchHz, double seconds, double tau, uint32_t seed);
Signal chimeSound(const std::vector<double>& notes, double noteSeconds, double level);
