/*
 * Generates two test signals and takes each through encoding, wrapping in a sample file and adding
 * to the data folder. The signals depend only on their arguments, with no state kept between
 * calls. A failure at any stage ends the run with false.
 */
#include "tools/qmbuild/sample_sounds.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "tools/qmbuild/sample_encoder.h"
#include "tools/qmbuild/sample_file.h"

std::vector<int16_t> sinePcm(double frequency, int rate, double seconds, double level) {
  // The fraction is dropped, so a partial last sample is not generated.
  const size_t n = static_cast<size_t>(seconds * rate);
  std::vector<int16_t> pcm(n);
  constexpr double kTwoPi = 6.283185307179586;
  for (size_t i = 0; i < n; ++i)
    pcm[i] = static_cast<int16_t>(std::lround(32767.0 * level * std::sin(kTwoPi * frequency * static_cast<double>(i) / rate)));
  return pcm;
}

std::vector<int16_t> noisePcm(size_t count, uint32_t seed, double level) {
  std::vector<int16_t> pcm(count);
  uint32_t x = seed;
  for (size_t i = 0; i < count; ++i) {
    x = x * 1664525u + 1013904223u;  // a fixed LCG, so every build writes the same bytes
    // Keeps the upper 24 bits, since the low bits of such a generator repeat quickly, and maps
    // them to -1 up to just under 1.
    const double u = static_cast<double>(x >> 8) / 16777216.0 * 2.0 - 1.0;
    pcm[i] = static_cast<int16_t>(std::lround(32767.0 * level * u));
  }
  return pcm;
}

namespace {

bool writeOne(DataFolder& folder, const char* discName, const std::vector<int16_t>& pcm, int loopStartBlock,
              const SampleFileSpec& spec) {
  // A refused loop start gives no blocks, which the file writer then rejects for its length.
  const std::vector<uint8_t> blocks = encodeSpuSample(pcm.data(), pcm.size(), loopStartBlock);
  std::vector<uint8_t> file;
  std::string error;
  if (!writeSampleFile(spec, blocks, file, &error)) {
    std::fprintf(stderr, "qmbuild: %s: %s\n", discName, error.c_str());
    return false;
  }
  return folder.addFile(discName, file);
}

}  // namespace

bool writeSampleSounds(DataFolder& folder) {
  SampleFileSpec tone;
  tone.sampleRate = 22050;
  SampleFileSpec noise;
  noise.sampleRate = 22050;
  noise.envelope = 1;
  return writeOne(folder, "SAMPLES\\TONE440.SND", sinePcm(440.0, 22050, 1.0, 0.5), -1, tone) &&
         writeOne(folder, "SAMPLES\\NOISE.SND", noisePcm(22050 / 4, 0x5EED, 0.25), 0, noise);
}
