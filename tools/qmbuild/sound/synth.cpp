/*
 * Generates signals from oscillators, seeded noise and a formant voice, then filters, shapes,
 * mixes and levels them as plain float buffers. Generators return a new signal, while filters and
 * envelopes change theirs in place, so the order of calls is part of the sound. Oscillators add up
 * their phase frame by frame, which keeps a moving pitch continuous. Filter state lives only for
 * one call, or for one syllable in the voice. Levels may pass 1 between steps; normalise brings
 * them back and toPcm clips what is left.
 */
#include "tools/qmbuild/sound/synth.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kTwoPi = 6.283185307179586;
constexpr double kDt = 1.0 / kSynthRate;

// One biquad section (direct form 1).
struct Biquad {
  // The coefficients are already divided by a0. The history below carries from frame to frame, so
  // each signal needs a section of its own, fed in order.
  double b0, b1, b2, a1, a2;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  float run(float in) {
    const double y = b0 * in + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = in;
    y2 = y1;
    y1 = y;
    return static_cast<float>(y);
  }
};

// With b1 zero and b2 the negative of b0, the section blocks both 0 Hz and half the sample rate
// and passes the centre at gain 1. A higher q narrows the band; q must not be zero.
Biquad bandPassSection(double centre, double q) {
  const double w = kTwoPi * centre / kSynthRate;
  const double alpha = std::sin(w) / (2.0 * q);
  const double a0 = 1.0 + alpha;
  return {alpha / a0, 0.0, -alpha / a0, -2.0 * std::cos(w) / a0, (1.0 - alpha) / a0};
}

// Formants (Hz) of a few vowels.
struct Formants {
  double f1, f2, f3;
};
// Vowels are read one character at a time, so "uh" is two syllables: 'u', then 'h' through the
// default.
Formants vowel(char v) {
  switch (v) {
    case 'a':
      return {800, 1200, 2500};
    case 'e':
      return {500, 1800, 2500};
    case 'i':
      return {300, 2200, 2900};
    case 'o':
      return {500, 900, 2400};
    case 'u':
      return {350, 700, 2300};
    default:
      return {600, 1100, 2500};  // a neutral "uh"
  }
}
}  // namespace

size_t synthFrames(double seconds) { return static_cast<size_t>(std::lround(seconds * kSynthRate)); }

float SynthNoise::next() {
  // A xorshift step: a nonzero state never becomes zero, and the order of the three shifts fixes
  // the sequence, so changing it changes every noise-based sample.
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return static_cast<float>(static_cast<double>(state_) / 2147483648.0 - 1.0);
}

Signal sineSweep(const std::function<double(double)>& frequency, double seconds, double level) {
  Signal s(synthFrames(seconds));
  double phase = 0.0;
  for (size_t i = 0; i < s.size(); ++i) {
    s[i] = static_cast<float>(level * std::sin(kTwoPi * phase));
    // Adding up the frequency keeps the wave continuous as the pitch moves; sin(2 pi f(t) t) would
    // give the wrong pitch during a sweep. Phase counts cycles and is wrapped to 0..1 to keep its
    // precision.
    phase += frequency(static_cast<double>(i) * kDt) * kDt;
    phase -= std::floor(phase);
  }
  return s;
}

Signal sineTone(double frequency, double seconds, double level) {
  return sineSweep([frequency](double) { return frequency; }, seconds, level);
}

Signal engineTone(const std::function<double(double)>& frequency, double seconds, int harmonics, double noiseLevel,
                  uint32_t seed) {
  Signal s(synthFrames(seconds));
  SynthNoise noise(seed);
  double phase = 0.0;
  float smoothNoise = 0.0f;
  for (size_t i = 0; i < s.size(); ++i) {
    double v = 0.0;
    // Each harmonic is a whole multiple of the phase, so wrapping the phase causes no jump in any
    // of them.
    for (int k = 1; k <= harmonics; ++k) v += std::sin(kTwoPi * k * phase) / k;
    // Exhaust: a burst of noise at each firing, dying within the cycle.
    smoothNoise = 0.6f * smoothNoise + 0.4f * noise.next();
    // The burst falls from full at phase 0 to exp(-6), about 0.0025, at the cycle's end, so the
    // noise pulses at the engine's own frequency.
    v += noiseLevel * std::exp(-6.0 * phase) * smoothNoise;
    s[i] = static_cast<float>(v * 0.5);
    phase += frequency(static_cast<double>(i) * kDt) * kDt;
    phase -= std::floor(phase);
  }
  return s;
}

Signal whiteNoise(double seconds, double level, uint32_t seed) {
  Signal s(synthFrames(seconds));
  SynthNoise noise(seed);
  for (float& v : s) v = static_cast<float>(level) * noise.next();
  return s;
}

void lowPass(Signal& s, double cutoff) {
  // The share of the remaining distance that y covers per frame: a cutoff of 4,000 Hz gives about
  // 0.68.
  const double a = 1.0 - std::exp(-kTwoPi * cutoff / kSynthRate);
  double y = 0.0;
  for (float& v : s) v = static_cast<float>(y += a * (v - y));
}

void highPass(Signal& s, double cutoff) {
  const double a = 1.0 - std::exp(-kTwoPi * cutoff / kSynthRate);
  double low = 0.0;
  for (float& v : s) {
    // Tracks the low part as lowPass does; what is left after subtracting it is the high part.
    low += a * (v - low);
    v = static_cast<float>(v - low);
  }
}

void bandPass(Signal& s, double centre, double q) {
  Biquad f = bandPassSection(centre, q);
  for (float& v : s) v = f.run(v);
}

void loudspeaker(Signal& s) {
  // Each filter runs twice for a steeper slope. Normalising before the tanh makes the overdrive
  // independent of the input level: full scale stays at 1, while 0.5 rises to about 0.76.
  highPass(s, 300.0);
  highPass(s, 300.0);
  lowPass(s, 3400.0);
  lowPass(s, 3400.0);
  normalise(s, 1.0);
  for (float& v : s) v = static_cast<float>(std::tanh(1.8 * v) / std::tanh(1.8));
}

void fadeInOut(Signal& s, double attack, double release) {
  // Ramps are cut to the signal's length, and a ramp of no frames skips its loop, so nothing
  // divides by zero. Otherwise the first or last frame becomes exactly 0.
  const size_t a = std::min(s.size(), synthFrames(attack));
  const size_t r = std::min(s.size(), synthFrames(release));
  for (size_t i = 0; i < a; ++i) s[i] *= static_cast<float>(i) / static_cast<float>(a);
  for (size_t i = 0; i < r; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(r);
}

void decay(Signal& s, double tau) {
  for (size_t i = 0; i < s.size(); ++i) s[i] *= static_cast<float>(std::exp(-static_cast<double>(i) * kDt / tau));
}

void shape(Signal& s, const std::function<double(double)>& gain) {
  for (size_t i = 0; i < s.size(); ++i) s[i] *= static_cast<float>(gain(static_cast<double>(i) * kDt));
}

Signal formantVoice(const std::string& vowels, const std::function<double(double)>& pitch, double syllable,
                    double level, uint32_t seed) {
  // A gap follows every syllable, the last included: two vowels of 0.2 s make 0.5 s, ending in
  // 0.05 s of silence.
  const double gap = syllable * 0.25;
  Signal out(synthFrames((syllable + gap) * static_cast<double>(vowels.size())));
  SynthNoise breath(seed);
  double phase = 0.0;
  for (size_t n = 0; n < vowels.size(); ++n) {
    const Formants f = vowel(vowels[n]);
    // Fresh filters for each syllable, so the ringing of one vowel does not carry into the next.
    Biquad f1 = bandPassSection(f.f1, 6.0), f2 = bandPassSection(f.f2, 8.0), f3 = bandPassSection(f.f3, 10.0);
    const size_t start = synthFrames((syllable + gap) * static_cast<double>(n));
    const size_t frames = synthFrames(syllable);
    for (size_t i = 0; i < frames && start + i < out.size(); ++i) {
      const double t = static_cast<double>(start + i) * kDt;
      // A glottal pulse: a sharp rise once a cycle, a little breath noise.
      const double glottal = (phase < 0.1 ? std::sin(kTwoPi * 5.0 * phase) : 0.0) + 0.05 * breath.next();
      phase += pitch(t) * kDt;
      phase -= std::floor(phase);
      const double u = static_cast<double>(i) / static_cast<double>(frames);
      // Half a sine over the syllable brings it up from silence and back, so it meets the gaps
      // without a click.
      const double syllableGain = std::sin(3.141592653589793 * u);
      const float g = static_cast<float>(glottal);
      const double v = f1.run(g) * 1.0 + f2.run(g) * 0.6 + f3.run(g) * 0.3;
      out[start + i] = static_cast<float>(level * syllableGain * v);
    }
  }
  normalise(out, level);
  return out;
}

Signal mix(const Signal& a, double ga, const Signal& b, double gb) {
  // Either input may be empty, so a sum can start from an empty signal, and mixing with silence
  // pads the shorter one.
  Signal s(std::max(a.size(), b.size()), 0.0f);
  for (size_t i = 0; i < a.size(); ++i) s[i] += static_cast<float>(ga) * a[i];
  for (size_t i = 0; i < b.size(); ++i) s[i] += static_cast<float>(gb) * b[i];
  return s;
}

void normalise(Signal& s, double peak) {
  float m = 0.0f;
  for (float v : s) m = std::max(m, std::fabs(v));
  // A silent or empty signal stays as it is, since dividing by its peak would fail.
  if (m <= 0.0f) return;
  const float k = static_cast<float>(peak) / m;
  for (float& v : s) v *= k;
}

void makeLoop(Signal& s, double fade) {
  size_t fadeFrames = synthFrames(fade);
  // From two blocks up, with the fade held to half the signal, at least one whole block is left,
  // so the length never rounds down to zero. Anything shorter is left uncut.
  if (s.size() < 2 * kSpuBlockFrames) return;
  if (fadeFrames > s.size() / 2) fadeFrames = s.size() / 2;
  size_t length = (s.size() - fadeFrames) / kSpuBlockFrames * kSpuBlockFrames;
  // The frames past `length` continue the sound; they are blended into its start, so the
  // step from the last frame back to the first is an ordinary step of the sound.
  for (size_t i = 0; i < fadeFrames && length + i < s.size(); ++i) {
    // At i = 0 the weight is 0, so the first frame becomes the one that followed the last kept
    // frame; by the end of the fade the original start has taken over.
    const float w = static_cast<float>(i) / static_cast<float>(fadeFrames);
    s[i] = s[i] * w + s[length + i] * (1.0f - w);
  }
  s.resize(length);
}

std::vector<int16_t> toPcm(const Signal& s) {
  std::vector<int16_t> pcm(s.size());
  for (size_t i = 0; i < s.size(); ++i)
    pcm[i] = static_cast<int16_t>(std::lround(32767.0 * std::clamp(static_cast<double>(s[i]), -1.0, 1.0)));
  return pcm;
}
