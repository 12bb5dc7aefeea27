// The sound synthesiser behind qmbuild's samples: oscillators, noise,
// filters, envelopes and a formant voice, all at 22,050 Hz in floats of
// about -1..1, deterministic (fixed-seed noise, no clocks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr int kSynthRate = 22050;
constexpr int kSpuBlockFrames = 28;  // a looped sample's length is a whole number of blocks

using Signal = std::vector<float>;

// Frames in `seconds`.
size_t synthFrames(double seconds);

// A fixed-seed noise source (uniform -1..1).
class SynthNoise {
 public:
  explicit SynthNoise(uint32_t seed) : state_(seed * 2654435761u + 1u) {}
  float next();

 private:
  uint32_t state_;
};

// A sine whose frequency (Hz) follows `frequency(t)`, t in seconds.
Signal sineSweep(const std::function<double(double)>& frequency, double seconds, double level);
Signal sineTone(double frequency, double seconds, double level);

// The two-stroke engine: a pulse train of harmonics 1..n (levels 1/k) at
// `frequency(t)`, with exhaust noise in a burst at the start of every cycle.
Signal engineTone(const std::function<double(double)>& frequency, double seconds, int harmonics, double noiseLevel,
                  uint32_t seed);

Signal whiteNoise(double seconds, double level, uint32_t seed);

// Filters, in place.
void lowPass(Signal& s, double cutoff);
void highPass(Signal& s, double cutoff);
// A resonant band-pass (constant peak gain 1) at `centre` with quality q.
void bandPass(Signal& s, double centre, double q);
// The formant voice through a loudspeaker: 300-3,400 Hz, lightly overdriven.
void loudspeaker(Signal& s);

// Envelopes, in place: attack and release ramps; an exponential decay to 1/e in `tau` s.
void fadeInOut(Signal& s, double attack, double release);
void decay(Signal& s, double tau);
// Multiplies by `gain(t)`.
void shape(Signal& s, const std::function<double(double)>& gain);

// A voice: glottal pulses at `pitch(t)` (100-200 Hz) through the formants of
// the vowels in `vowels` (one syllable each, `syllable` seconds, with gaps).
Signal formantVoice(const std::string& vowels, const std::function<double(double)>& pitch, double syllable,
                    double level, uint32_t seed);

// a + b (the longer length), a scaled by ga and b by gb.
Signal mix(const Signal& a, double ga, const Signal& b, double gb);
// Scales the peak to `peak`.
void normalise(Signal& s, double peak);
// Makes `s` loop without a seam: its length becomes a whole number of blocks at most
// its own, and its end is cross-faded into its start over `fade` seconds.
void makeLoop(Signal& s, double fade);

// 16-bit PCM, clipped.
std::vector<int16_t> toPcm(const Signal& s);

// One sample of the game's sound files, before encoding: mono at 22,050 Hz;
// looped from its first block when `looped`; panLR -1 for a left half, +1 for
// a right half, else 0.
struct SynthSample {
  std::string name;
  Signal signal;
  bool looped = false;
  float panLR = 0.0f;
  float panFB = 0.0f;  // -1 front .. +1 back; 0 shares the sound between the front voice and its rear copy
};
