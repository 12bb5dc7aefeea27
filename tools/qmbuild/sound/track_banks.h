// The track sound banks: one per kind of track, five slots each.
//
// Slot 0 a heavy thud (arena walls), 1 a tyre thump, 2 a metal clang, 3 a
// plastic tock, 4 a looped ambience: a generator hum on Baja tracks and in
// the default bank, a PA murmur in the stadium, birdsong outdoors, a PA beat
// at freestyle. A bank file holds the five samples and an empty last
// sub-file. Bank 'd' is "AUDIO\defobsnd.bin".
#pragma once

#include <vector>

#include "tools/qmbuild/sound/synth.h"

// The bank of a kind: 'b' Baja, 'i' stadium, 'o' outdoor, 'f' freestyle, 'd' default.
std::vector<SynthSample> trackBank(char kind);
