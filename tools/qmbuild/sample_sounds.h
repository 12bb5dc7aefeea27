// Sample sounds: the sample file format exercised on the data folder.
//
// "SAMPLES\TONE440.SND": a one-shot half-scale 440 Hz sine, one second at
// 22,050 Hz. "SAMPLES\NOISE.SND": a quarter second of quarter-scale white
// noise (a fixed seed) at 22,050 Hz, looped from its first block, envelope 1.
// Each is encoded by the sample encoder and validated by the sample-file
// validator before it is written.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/qmbuild/data_folder.h"

// 16-bit PCM of a sine: `seconds` at `rate` Hz, amplitude `level` of full scale.
std::vector<int16_t> sinePcm(double frequency, int rate, double seconds, double level);
// 16-bit white noise from a fixed seed, amplitude `level` of full scale.
std::vector<int16_t> noisePcm(size_t count, uint32_t seed, double level);

bool writeSampleSounds(DataFolder& folder);
