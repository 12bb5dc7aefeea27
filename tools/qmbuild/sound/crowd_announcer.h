// The stadium samples of "AUDIO\indoor.bin", in sub-file order: announcer
// 1-8 (a formant voice on 100-200 Hz, syllables through a loudspeaker band),
// then the cheer pairs 3, 4, 1, 2, 5, 6, 7 (left, right). A cheer is a
// swelling crowd (band-passed noise under a slow swell and a murmur of
// voices); each half is its own take (its own seeds), so the halves hardly
// correlate. L halves pan full left, R full right; none loops.
#pragma once

#include <vector>

#include "tools/qmbuild/sound/synth.h"

std::vector<SynthSample> stadiumSounds();
// One take of crowd noise (`seconds`, swelling when `swell`); the track banks' murmur uses it.
Signal crowdTake(double seconds, bool swell, uint32_t seed);
