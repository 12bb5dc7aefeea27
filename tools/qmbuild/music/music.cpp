/*
 * Synthesises the music and ambience from arithmetic alone and writes each stream as an STM file.
 * Instrument functions return mono buffers, which place mixes into a Stereo; renderSong sequences
 * them into songs, the ambience functions and menuTune fill a requested number of frames for
 * loopOf to join end to start, and fanfare has a fixed length. Each render ends in level, which
 * sets loudness and interleaves 16-bit samples. Random choices come from seeded Rng objects, so
 * the order of draws is part of the result: one draw more or less changes what follows from that
 * generator.
 */
#include "tools/qmbuild/music/music.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/qmbuild/music/stm_file.h"

namespace qmbuild {

namespace {

constexpr double kRate = kMusicRate;
constexpr double kTwoPi = 6.283185307179586;

// A deterministic generator (uniform -1..1 and 0..1).
class Rng {
 public:
  // A xorshift state of zero would stay zero for good; the added constant keeps seed 0 from
  // producing it.
  explicit Rng(uint32_t seed) : s_(seed * 2654435761u + 0x9E3779B9u) {}
  uint32_t next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
  }
  // Keeps the top 24 bits and divides by 2^24, so the result can be 0 but never reaches 1.
  double unit() { return (next() >> 8) / 16777216.0; }
  double bipolar() { return unit() * 2.0 - 1.0; }

 private:
  uint32_t s_;
};

// Both sides must keep the same length, since size() looks at l alone and the mixing loops index r
// by it.
struct Stereo {
  std::vector<double> l, r;
  explicit Stereo(size_t n = 0) : l(n, 0.0), r(n, 0.0) {}
  size_t size() const { return l.size(); }
};

// Note 69 is 440 Hz and 12 notes double the pitch, so 57 gives 220 Hz and 81 gives 880 Hz.
double midiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// One-pole filters over a buffer, in place.
void lowPass(std::vector<double>& s, double cutoff) {
  // a is the share of the remaining distance to the input covered in one frame; a higher cutoff
  // brings it nearer to 1. The state y starts at zero on each call, so a signal has to be filtered
  // in one piece.
  const double a = 1.0 - std::exp(-kTwoPi * cutoff / kRate);
  double y = 0.0;
  for (double& v : s) v = y += a * (v - y);
}
// Subtracts the low-passed signal from the input. The copy is needed because lowPass overwrites
// its buffer.
void highPass(std::vector<double>& s, double cutoff) {
  std::vector<double> low = s;
  lowPass(low, cutoff);
  for (size_t i = 0; i < s.size(); ++i) s[i] -= low[i];
}

// Adds `v` (mono) at frame `at`, panned (-1 left .. 1 right).
void place(Stereo& out, const std::vector<double>& v, size_t at, double gain, double pan) {
  // The squares of the two gains add up to gain squared, so loudness holds across the pan: the
  // centre gives about 0.707 to each side. A pan outside -1..1 would take the root of a negative
  // number.
  const double gl = gain * std::sqrt(0.5 * (1.0 - pan)), gr = gain * std::sqrt(0.5 * (1.0 + pan));
  // Frames past the end of out are dropped, so callers may start a sound near the end, or beyond
  // it, without trimming.
  for (size_t i = 0; i < v.size() && at + i < out.size(); ++i) {
    out.l[at + i] += gl * v[i];
    out.r[at + i] += gr * v[i];
  }
}

// --- instruments (mono, about -1..1) ---

std::vector<double> kick() {
  const size_t n = static_cast<size_t>(0.35 * kRate);
  std::vector<double> v(n);
  double phase = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double t = i / kRate;
    // The pitch falls from 130 Hz towards 45 Hz. Summing the phase frame by frame keeps the wave
    // continuous while the frequency moves.
    phase += kTwoPi * (45.0 + 85.0 * std::exp(-t / 0.03)) / kRate;
    // The second term is a click over the first 40 frames, falling from 0.5 to 0.
    v[i] = std::sin(phase) * std::exp(-t / 0.12) + (i < 40 ? 0.5 * (1.0 - i / 40.0) : 0.0);
  }
  return v;
}

std::vector<double> snare(uint32_t seed) {
  const size_t n = static_cast<size_t>(0.2 * kRate);
  Rng rng(seed);
  std::vector<double> noise(n), v(n);
  for (double& x : noise) x = rng.bipolar();
  highPass(noise, 900.0);
  for (size_t i = 0; i < n; ++i) {
    const double t = i / kRate;
    // Noise and a 185 Hz tone share one decay. At the end of the 0.2 s buffer it has fallen to
    // e^-4, about 0.02, so the cut is quiet.
    v[i] = (0.8 * noise[i] + 0.5 * std::sin(kTwoPi * 185.0 * t)) * std::exp(-t / 0.05);
  }
  return v;
}

std::vector<double> hat(uint32_t seed) {
  const size_t n = static_cast<size_t>(0.05 * kRate);
  Rng rng(seed);
  std::vector<double> v(n);
  for (double& x : v) x = rng.bipolar();
  highPass(v, 6000.0);
  for (size_t i = 0; i < n; ++i) v[i] *= std::exp(-(i / kRate) / 0.012);
  return v;
}

// One cycle of harmonics 1..h at levels 1/k, 2,048 points.
const std::vector<double>& sawTable(int harmonics) {
  // One slot per harmonic count, filled on first use; slot 0 stays unused. The outer vector is
  // never resized, so the returned references remain valid.
  static std::vector<std::vector<double>> tables(41);
  std::vector<double>& t = tables[static_cast<size_t>(std::clamp(harmonics, 1, 40))];
  if (t.empty()) {
    // The 2,049th point repeats the first, so interpolation from point 2,047 can read its
    // neighbour without wrapping.
    t.assign(2049, 0.0);
    for (int j = 0; j <= 2048; ++j)
      for (int k = 1; k <= harmonics; ++k) t[static_cast<size_t>(j)] += std::sin(kTwoPi * k * j / 2048.0) / k;
  }
  return t;
}

// A few harmonics with levels 1/k (a soft saw, none above 9 kHz), its own attack and decay.
std::vector<double> saw(double hz, double seconds, int harmonics, double attack, double tau, double detune = 0.0) {
  const size_t n = static_cast<size_t>(seconds * kRate);
  // At 1,000 Hz a request for 10 harmonics is cut to 9. The lower bound of 1 keeps the fundamental
  // for notes above 9 kHz.
  const int usable = std::max(1, std::min(harmonics, static_cast<int>(9000.0 / hz)));
  const std::vector<double>& table = sawTable(usable);
  std::vector<double> v(n, 0.0);
  // Table points to advance per frame. detune is a fraction of the pitch: 0.003 raises it by 0.3
  // percent.
  const double step = 2048.0 * hz * (1.0 + detune) / kRate;
  double phase = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const auto j = static_cast<size_t>(phase);
    const double f = phase - static_cast<double>(j);
    const double t = i / kRate;
    // Attack ramp, decay counted from the start of the note, and a 0.02 s release that brings the
    // end down to zero without a click. attack must be above zero, or the first frame divides zero
    // by zero.
    const double env = std::min(1.0, t / attack) * std::exp(-t / tau) * std::min(1.0, (seconds - t) / 0.02);
    v[i] = (table[j] + (table[j + 1] - table[j]) * f) * env;
    phase += step;
    // One subtraction is enough as long as step stays below 2,048, that is, while the pitch is
    // below the sample rate. It keeps j inside the table.
    if (phase >= 2048.0) phase -= 2048.0;
  }
  return v;
}

// A square-ish lead with vibrato.
std::vector<double> lead(double hz, double seconds) {
  const size_t n = static_cast<size_t>(seconds * kRate);
  std::vector<double> v(n);
  double phase = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double t = i / kRate;
    // The vibrato moves the pitch by 0.6 percent either way, 5.5 times a second; it goes into the
    // phase sum so that the wave does not jump.
    phase += kTwoPi * hz * (1.0 + 0.006 * std::sin(kTwoPi * 5.5 * t)) / kRate;
    const double s = std::sin(phase) + std::sin(3.0 * phase) / 3.0 + std::sin(5.0 * phase) / 6.0;
    v[i] = s * std::min(1.0, t / 0.01) * std::exp(-t / 0.6) * std::min(1.0, (seconds - t) / 0.02);
  }
  return v;
}

// --- the song sequencer ---

struct Song {
  const char* name;
  int root;      // MIDI note of the key (bass octave)
  bool minor;
  double bpm;
  int progression[4];  // scale degrees, one chord a bar
  uint32_t seed;
};

constexpr int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};

int scaleNote(const Song& s, int degree) {
  const int* scale = s.minor ? kMinor : kMajor;
  // C++ division truncates towards zero, so negative degrees are shifted to round down. Degree -1
  // gives octave -1 and scale[6], in major one semitone below the root; degree 8 gives octave 1
  // and scale[1].
  const int octave = degree >= 0 ? degree / 7 : (degree - 6) / 7;
  return s.root + 12 * octave + scale[degree - 7 * octave];
}

// Builds a song bar by bar from drums, bass, pad and a random lead. The lead alone draws from rng,
// so changes to the other parts leave the melody as it is.
Stereo renderSong(const Song& s) {
  const double beat = 60.0 / s.bpm;
  // Rounds to whole bars near 25 seconds: at 128 bpm a bar lasts 1.875 s, 25 / 1.875 is 13.3, and
  // 13 bars make 24.4 s. The extra half second below leaves room for the last notes to ring out.
  const int bars = static_cast<int>(std::lround(25.0 / (4.0 * beat)));
  const size_t frames = static_cast<size_t>(bars * 4 * beat * kRate) + static_cast<size_t>(0.5 * kRate);
  Stereo out(frames);
  Rng rng(s.seed);
  // The drums are the same at each hit, so they are rendered once; pitched notes are rendered as
  // they are placed.
  const std::vector<double> kickV = kick(), snareV = snare(s.seed), hatV = hat(s.seed + 7);
  auto at = [&](double beats) { return static_cast<size_t>(beats * beat * kRate); };
  for (int bar = 0; bar < bars; ++bar) {
    const int chord = s.progression[bar % 4];
    for (int b = 0; b < 4; ++b) {
      const double t = bar * 4 + b;
      place(out, kickV, at(t), 1.0, 0.0);
      // b counts from 0, so the snare falls on the second and fourth beats.
      if (b % 2 == 1) place(out, snareV, at(t), 0.45, 0.05);
      for (int e = 0; e < 2; ++e) place(out, hatV, at(t + 0.5 * e), e == 0 ? 0.10 : 0.16, 0.3);
      // Bass: the chord's root on eighths.
      for (int e = 0; e < 2; ++e)
        place(out, saw(midiHz(scaleNote(s, chord)), 0.5 * beat * 0.9, 6, 0.004, 0.15), at(t + 0.5 * e), 0.45,
              0.0);
    }
    // Pad: the triad for the whole bar, two detuned voices spread left and right.
    for (int k = 0; k < 3; ++k) {
      // Steps of two scale degrees stack thirds within the key: chord 0 in minor gives 0, 3 and 7
      // semitones above the root. The 12 lifts the pad an octave above the bass.
      const double hz = midiHz(scaleNote(s, chord + 2 * k) + 12);
      std::vector<double> left = saw(hz, 4 * beat, 5, 0.25, 8.0, -0.003);
      std::vector<double> right = saw(hz, 4 * beat, 5, 0.25, 8.0, 0.003);
      lowPass(left, 1800.0);
      lowPass(right, 1800.0);
      place(out, left, at(bar * 4), 0.10, -0.7);
      place(out, right, at(bar * 4), 0.10, 0.7);
    }
    // Lead: notes of the scale near the chord, on quarters and eighths, with rests.
    double pos = 0.0;
    // A step of 1.0 drawn at beat 3.5 carries the note into the next bar, whose own lead still
    // starts on its first beat, so the two may overlap.
    while (pos < 4.0) {
      const double length = rng.unit() < 0.4 ? 0.5 : 1.0;
      if (rng.unit() < 0.8) {
        // Picks one of five neighbouring degrees, from an octave above the chord's root upwards;
        // the 12 in the next line adds another octave.
        const int degree = chord + 7 + static_cast<int>(rng.next() % 5);
        place(out, lead(midiHz(scaleNote(s, degree) + 12), length * beat * 0.95), at(bar * 4 + pos), 0.16,
              0.25);
      }
      pos += length;
    }
  }
  return out;
}

// --- ambience ---

std::vector<double> noise(size_t n, uint32_t seed) {
  Rng rng(seed);
  std::vector<double> v(n);
  for (double& x : v) x = rng.bipolar();
  return v;
}

// A slow random curve from `lo` to `hi` (new target every `step` s), smoothed.
std::vector<double> drift(size_t n, uint32_t seed, double step, double lo, double hi) {
  Rng rng(seed);
  std::vector<double> v(n);
  // step in frames. It must come to at least 1, as it is the divisor of the remainders below.
  const size_t every = static_cast<size_t>(step * kRate);
  double from = lo + (hi - lo) * rng.unit(), to = lo + (hi - lo) * rng.unit();
  for (size_t i = 0; i < n; ++i) {
    if (i % every == 0 && i > 0) {
      from = to;
      to = lo + (hi - lo) * rng.unit();
    }
    const double x = static_cast<double>(i % every) / every;
    // The cosine ease has zero slope at both ends, so the curve passes from one target to the next
    // without a corner.
    v[i] = from + (to - from) * (0.5 - 0.5 * std::cos(x * 3.141592653589793));
  }
  return v;
}

// Each side gets its own noise, which makes the sound wide, but both follow the same gust curve,
// so they swell together.
Stereo wind(size_t n, uint32_t seed, double cutoff, double gustStep, double lo, double hi) {
  Stereo out(n);
  const std::vector<double> gust = drift(n, seed + 3, gustStep, lo, hi);
  for (int side = 0; side < 2; ++side) {
    std::vector<double> v = noise(n, seed + side * 101);
    lowPass(v, cutoff);
    lowPass(v, cutoff * 1.5);
    highPass(v, 60.0);
    std::vector<double>& dst = side == 0 ? out.l : out.r;
    for (size_t i = 0; i < n; ++i) dst[i] = v[i] * gust[i];
  }
  return out;
}

// Mixes over the shorter of the two lengths; a keeps its size.
void add(Stereo& a, const Stereo& b, double gain) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    a.l[i] += gain * b.l[i];
    a.r[i] += gain * b.r[i];
  }
}

Stereo night(size_t n) {
  Stereo out = wind(n, 11, 500.0, 3.0, 0.4, 1.0);
  Rng rng(12);
  // Crickets: trains of short 4.4-4.9 kHz chirps.
  for (double t = 0.1; t < n / kRate; t += 0.35 + 0.5 * rng.unit()) {
    const double hz = 4400.0 + 500.0 * rng.unit();
    const int chirps = 3 + static_cast<int>(rng.next() % 4);
    const double pan = rng.bipolar() * 0.8;
    // Chirps last 18 ms and start 45 ms apart, leaving 27 ms of silence between them. The
    // half-sine window below starts and ends them near zero, which avoids clicks.
    for (int c = 0; c < chirps; ++c) {
      const size_t len = static_cast<size_t>(0.018 * kRate);
      std::vector<double> v(len);
      for (size_t i = 0; i < len; ++i)
        v[i] = std::sin(kTwoPi * hz * i / kRate) * std::sin(3.14159265 * static_cast<double>(i) / len);
      place(out, v, static_cast<size_t>((t + c * 0.045) * kRate), 0.5, pan);
    }
  }
  return out;
}

// Two winds in one: a brighter layer with quick, deep gusts, and a low layer that changes slowly
// and never falls below 0.3 of its level.
Stereo desert(size_t n) {
  Stereo out = wind(n, 21, 900.0, 1.6, 0.1, 1.0);
  add(out, wind(n, 23, 220.0, 4.0, 0.3, 0.8), 0.8);
  return out;
}

Stereo stadium(size_t n) {
  Stereo out(n);
  // Murmur: noise in the band of voices, with many slow swells, each side its own.
  const std::vector<double> swell = drift(n, 31, 1.3, 0.6, 1.0);
  for (int side = 0; side < 2; ++side) {
    std::vector<double> v = noise(n, 32 + side);
    highPass(v, 250.0);
    lowPass(v, 1400.0);
    lowPass(v, 1800.0);
    const std::vector<double> local = drift(n, 40 + side, 0.27, 0.5, 1.0);
    std::vector<double>& dst = side == 0 ? out.l : out.r;
    // The shared swell moves both sides together and the local curve moves each alone; their
    // product stays between 0.3 and 1.0.
    for (size_t i = 0; i < n; ++i) dst[i] = v[i] * swell[i] * local[i];
  }
  add(out, wind(n, 35, 150.0, 2.0, 0.5, 0.8), 0.6);
  return out;
}

Stereo daytime(size_t n) {
  Stereo out = wind(n, 51, 700.0, 2.5, 0.3, 0.8);
  Rng rng(52);
  // Birds: short rising and falling whistles in phrases.
  for (double t = 0.3; t < n / kRate; t += 0.8 + 1.6 * rng.unit()) {
    const double base = 2200.0 + 1800.0 * rng.unit();
    const double pan = rng.bipolar() * 0.7;
    const int notes = 2 + static_cast<int>(rng.next() % 5);
    for (int c = 0; c < notes; ++c) {
      const double len = 0.06 + 0.08 * rng.unit();
      // The sweep is at most 900 Hz either way and the base is at least 2,200 Hz, so a falling
      // whistle stays above 1,300 Hz.
      const double sweep = rng.bipolar() * 900.0;
      const size_t count = static_cast<size_t>(len * kRate);
      std::vector<double> v(count);
      double phase = 0.0;
      for (size_t i = 0; i < count; ++i) {
        const double x = static_cast<double>(i) / count;
        phase += kTwoPi * (base + sweep * x) / kRate;
        v[i] = std::sin(phase) * std::sin(3.14159265 * x);
      }
      place(out, v, static_cast<size_t>((t + c * (len + 0.03)) * kRate), 0.35, pan);
    }
  }
  return out;
}

Stereo menuTune(size_t n) {
  // Slow pad chords (I vi IV V in D major), four seconds each, with a soft bell line.
  Stereo out(n);
  const int chords[4][3] = {{62, 66, 69}, {59, 62, 66}, {55, 59, 62}, {57, 61, 64}};
  const double bar = 4.0;
  Rng rng(61);
  // Goes on until a bar would start past n, and place cuts the last one. For the 16 s loop plus a
  // 1 s fade, the fifth bar starts at 16 s with the first chord again, so the fade blends two
  // stretches on the same chord.
  for (int b = 0; b * bar * kRate < n; ++b) {
    for (int k = 0; k < 3; ++k) {
      // The pad runs one second past its bar, so each chord overlaps the slow attack of the next.
      std::vector<double> v = saw(midiHz(chords[b % 4][k]), bar + 1.0, 4, 0.8, 12.0, k * 0.001);
      lowPass(v, 1200.0);
      place(out, v, static_cast<size_t>(b * bar * kRate), 0.12, (k - 1) * 0.6);
    }
    std::vector<double> bass = saw(midiHz(chords[b % 4][0] - 24), bar, 3, 0.3, 6.0);
    place(out, bass, static_cast<size_t>(b * bar * kRate), 0.25, 0.0);
    for (int q = 0; q < 4; ++q) {
      const int note = chords[b % 4][rng.next() % 3] + 12;
      std::vector<double> bell(static_cast<size_t>(1.2 * kRate));
      for (size_t i = 0; i < bell.size(); ++i) {
        const double t = i / kRate;
        // The partial at 2.76 times the pitch is not a whole multiple, which gives the tone its
        // bell colour.
        bell[i] = (std::sin(kTwoPi * midiHz(note) * t) + 0.3 * std::sin(kTwoPi * midiHz(note) * 2.76 * t)) *
                  std::exp(-t / 0.35);
      }
      place(out, bell, static_cast<size_t>((b * bar + q) * kRate), 0.10, 0.4);
    }
  }
  return out;
}

Stereo fanfare() {
  // Brass arpeggios of C major rising to a held chord, over timpani rolls.
  const size_t n = static_cast<size_t>(8.0 * kRate);
  Stereo out(n);
  const int line[] = {60, 64, 67, 72, 67, 72, 76, 79};
  // Notes start 0.4 s apart and last 0.45 s, so they overlap slightly. The last one ends at 3.25
  // s, just after the held chord enters at 3.2 s.
  for (int k = 0; k < 8; ++k) {
    std::vector<double> v = saw(midiHz(line[k]), 0.45, 10, 0.02, 1.5);
    lowPass(v, 3000.0);
    place(out, v, static_cast<size_t>(k * 0.4 * kRate), 0.35, k % 2 ? 0.3 : -0.3);
  }
  for (int note : {60, 64, 67, 72}) {
    std::vector<double> v = saw(midiHz(note), 4.5, 10, 0.05, 3.0);
    lowPass(v, 2500.0);
    // The pan spreads the chord by pitch: note 60 lies at -0.5 and note 72 at 0.5. The chord ends
    // at 7.7 s, inside the 8 s buffer.
    place(out, v, static_cast<size_t>(3.2 * kRate), 0.2, (note - 66) / 12.0);
  }
  const std::vector<double> boom = kick();
  for (double t : {0.0, 0.8, 1.6, 2.4, 3.2, 3.3, 3.4, 3.5})
    place(out, boom, static_cast<size_t>(t * kRate), 0.7, 0.0);
  return out;
}

// Makes a loop of `n` frames from a render of n + fade frames: its tail fades into its head,
// so the last frame runs on into the first as the render ran on.
Stereo loopOf(const Stereo& s, size_t n, size_t fade) {
  // s must hold at least n + fade frames, and fade must not exceed n, or the loops below index
  // past the ends.
  Stereo out(n);
  for (size_t i = 0; i < n; ++i) {
    out.l[i] = s.l[i];
    out.r[i] = s.r[i];
  }
  for (size_t i = 0; i < fade; ++i) {
    // With a fade of 4 the head's weights are 0, 0.25, 0.5 and 0.75. Frame 0 is thus purely s[n],
    // the frame that followed s[n - 1], which is where the loop ends.
    const double w = static_cast<double>(i) / fade;
    out.l[i] = w * s.l[i] + (1.0 - w) * s.l[n + i];
    out.r[i] = w * s.r[i] + (1.0 - w) * s.r[n + i];
  }
  return out;
}

// Levels to about -18 dBFS RMS, peaks at most 30,000, and interleaves.
std::vector<int16_t> level(const Stereo& s) {
  double sum = 0.0, peak = 0.0;
  for (size_t i = 0; i < s.size(); ++i) {
    sum += s.l[i] * s.l[i] + s.r[i] * s.r[i];
    peak = std::max({peak, std::abs(s.l[i]), std::abs(s.r[i])});
  }
  // The lower bound of 1 avoids dividing by zero for an empty render, and silence gets gain 0
  // below instead of a division by zero.
  const double rms = std::sqrt(sum / (2.0 * static_cast<double>(std::max<size_t>(s.size(), 1))));
  const double target = 32768.0 * std::pow(10.0, -18.0 / 20.0);
  double gain = rms > 0.0 ? target / rms : 0.0;
  // The peak limit wins over the loudness target of about 4,125: an RMS of 0.1 with a peak of 1.0
  // asks for a gain near 41,250, gets 30,000, and ends at an RMS of 3,000.
  if (peak * gain > 30000.0) gain = 30000.0 / peak;
  std::vector<int16_t> out;
  out.reserve(2 * s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    out.push_back(static_cast<int16_t>(std::lround(std::clamp(s.l[i] * gain, -30000.0, 30000.0))));
    out.push_back(static_cast<int16_t>(std::lround(std::clamp(s.r[i] * gain, -30000.0, 30000.0))));
  }
  return out;
}

// Progressions count scale degrees from 0, so {0, 5, 3, 4} is the first, sixth, fourth and fifth
// chord. The name becomes the file name, and the seed shapes the snare and hat noise as well as
// the lead.
const Song kSongs[9] = {
    {"QUARLEN", 45, true, 128, {0, 5, 3, 4}, 101},   {"FERNOLD", 43, false, 140, {0, 4, 5, 3}, 102},
    {"PAVRINE", 40, true, 150, {0, 3, 5, 4}, 103},   {"TROMVEL", 38, false, 118, {0, 5, 3, 4}, 104},
    {"ZEK", 41, true, 160, {0, 6, 5, 6}, 105},       {"KESTRAVO", 46, false, 134, {0, 3, 4, 4}, 106},
    {"GORVAN", 42, true, 112, {0, 2, 3, 4}, 107},    {"DUSTBOWL", 44, true, 145, {0, 5, 6, 4}, 108},
    {"PLINDOR", 48, false, 124, {0, 4, 1, 5}, 109}};

}  // namespace

std::vector<MusicStream> makeMusicStreams() {
  std::vector<MusicStream> out;
  for (const Song& s : kSongs) out.push_back({s.name, false, s.bpm, level(renderSong(s))});
  const size_t fade = static_cast<size_t>(1.0 * kRate);
  struct Loop {
    const char* name;
    double seconds;
    Stereo (*make)(size_t);
  };
  const Loop loops[] = {{"NIGHT", 16.0, night},
                        {"DESERT", 18.0, desert},
                        {"STADIUM", 14.0, stadium},
                        {"DAYTIME1", 17.0, daytime},
                        {"MENUTUNE", 16.0, menuTune}};
  for (const Loop& l : loops) {
    const size_t n = static_cast<size_t>(l.seconds * kRate);
    // Renders one second more than the loop keeps, which is the tail loopOf needs. Levelling comes
    // last, so it measures the frames that are really played.
    out.push_back({l.name, true, 0.0, level(loopOf(l.make(n + fade), n, fade))});
  }
  out.push_back({"TITLE", false, 0.0, level(fanfare())});
  return out;
}

// Renders all the streams in memory before the first is written, then stops at the first refusal;
// files added before that stay in the folder.
bool writeMusicFiles(DataFolder& folder) {
  for (const MusicStream& m : makeMusicStreams()) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!writeStmFile(2, kMusicRate, m.samples, bytes, &error)) {
      std::fprintf(stderr, "qmbuild: AUDIO\\%s.STM: %s\n", m.name.c_str(), error.c_str());
      return false;
    }
    if (!folder.addFile("AUDIO\\" + m.name + ".STM", bytes)) return false;
  }
  return true;
}

}  // namespace qmbuild
