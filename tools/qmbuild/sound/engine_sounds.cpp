/*
 * Renders each engine sample of a class from a curve of frequency over time: engineSounds picks
 * the curve, length, noise level and seed, and engine turns them into a filtered, faded or looped,
 * levelled sample. The order of the pushes is the order of the result. Each sample takes its own
 * offset from the caller's seed, so the noise differs between samples but repeats from run to run.
 */
#include "tools/qmbuild/sound/engine_sounds.h"

#include <algorithm>
#include <cmath>
#include <string>

const EngineClass kEngineClasses[3] = {{"125", 60.0, 250.0, 7}, {"250", 50.0, 210.0, 5}, {"400", 40.0, 170.0, 8}};

namespace {

// From `from` to `to` Hz over `seconds`, eased in and out (the revs leave and reach
// their marks smoothly).
std::function<double(double)> glide(double from, double to, double seconds) {
  // Past `seconds` the clamp holds the curve at `to`, so a sample may outlast its glide and end on
  // steady revs.
  return [=](double t) {
    const double u = std::min(1.0, t / seconds);
    return from + (to - from) * u * u * (3.0 - 2.0 * u);
  };
}

// An engine is louder the faster it turns: at idle it plays at this part of its full-revs level.
constexpr double kIdleLevel = 0.4;

SynthSample engine(const EngineClass& c, const std::string& name, const std::function<double(double)>& f,
                   double seconds, uint32_t seed, double noise, bool looped = false) {
  SynthSample s{name, engineTone(f, seconds, 10, noise, seed), looped, 0.0f};
  lowPass(s.signal, 4000.0);
  if (looped) {
    makeLoop(s.signal, 0.05);
  } else {
    fadeInOut(s.signal, 0.005, 0.02);
  }
  // Normalising has to come before the revs gain, or it would level out the difference between
  // idle and full: a sample held at idle ends with a peak of 0.8 x 0.4 = 0.32.
  normalise(s.signal, 0.8);
  for (size_t i = 0; i < s.signal.size(); ++i) {
    // The curve is read a second time here, so f must depend on t alone. For the 125 class, 155 Hz
    // is halfway from 60 to 250 and gives a gain of 0.4 + 0.6 x 0.5 = 0.7.
    const double revs = std::clamp((f(static_cast<double>(i) / kSynthRate) - c.idleHz) / (c.fullHz - c.idleHz), 0.0, 1.0);
    s.signal[i] = static_cast<float>(s.signal[i] * (kIdleLevel + (1.0 - kIdleLevel) * revs));
  }
  return s;
}

}  // namespace

std::vector<SynthSample> engineSounds(const EngineClass& c, uint32_t seed) {
  const std::string n = c.name;
  const double idle = c.idleHz, full = c.fullHz;
  std::vector<SynthSample> out;
  out.push_back(engine(c, "accel" + n + "_1", glide(idle, full, 1.1), 1.2, seed + 1, 0.5));
  out.push_back(engine(c, "accel" + n + "_1s", glide(idle, 2.0 * idle, 0.5), 0.6, seed + 2, 0.5));
  out.push_back(engine(c, "accel" + n + "_2", glide(idle, full, 0.9), 1.0, seed + 3, 0.7));
  out.push_back(engine(c, "accel" + n + "_2s", glide(idle, 2.0 * idle, 0.4), 0.5, seed + 4, 0.7));
  for (int k = 1; k <= 4; ++k)
    out.push_back(engine(c, "decel" + n + "_" + std::to_string(k), glide(full, idle, 0.6 + 0.1 * k), 0.7 + 0.1 * k,
                         seed + 10 + static_cast<uint32_t>(k), 0.3 + 0.1 * k));
  for (int k = 1; k <= 2; ++k)
    out.push_back(engine(
        c, "idle" + n + "_" + std::to_string(k), [idle](double) { return idle; }, 0.6,
        seed + 20 + static_cast<uint32_t>(k), 0.4 + 0.2 * k, true));
  for (int k = 1; k <= 2; ++k) {
    // The two blips peak at 0.7 and 0.9 of the way to full revs, 193 and 231 Hz for the 125 class.
    const double top = idle + (full - idle) * (0.5 + 0.2 * k);
    out.push_back(engine(
        c, "rev" + n + "_" + std::to_string(k),
        [=](double t) { return idle + (top - idle) * std::sin(3.141592653589793 * std::min(1.0, t / 0.7)); }, 0.7,
        seed + 30 + static_cast<uint32_t>(k), 0.5));
  }
  for (int k = 1; k <= c.sustains; ++k)
    out.push_back(engine(
        c, "sust" + n + "_" + std::to_string(k), [full](double) { return full; }, 0.5,
        seed + 40 + static_cast<uint32_t>(k), 0.3 + 0.05 * k));
  return out;
}
