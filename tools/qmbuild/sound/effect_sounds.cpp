#include "tools/qmbuild/sound/effect_sounds.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

SynthSample mono(const std::string& name, Signal s) { return {name, std::move(s), false, 0.0f}; }

// A left and right pair is played together, the two halves panned hard left and right and to the
// front. In the race's surround configuration a voice with any back share also feeds a rear copy
// that adds in phase on the left and phase-inverted on the right: with the pair's halves centred
// front to back, their rear copies of one signal summed to 1.75 times its peak on the left and a
// quarter of it on the right (a count-down at full scale on one side). Placed at the front the
// halves have no rear share, each side plays its own half, and the pair is heard centred. The
// peak is held to kPairPeak so that a pair over the race's engines and music stays below full
// scale.
constexpr double kPairPeak = 0.55;

Signal withPairHeadroom(Signal s) {
  float peak = 0.0f;
  for (float v : s) peak = std::max(peak, std::fabs(v));
  if (peak > kPairPeak) normalise(s, kPairPeak);
  return s;
}

void pair(std::vector<SynthSample>& out, const std::string& name, const Signal& left, const Signal& right) {
  out.push_back({name + "L", withPairHeadroom(left), false, -1.0f, -1.0f});
  out.push_back({name + "R", withPairHeadroom(right), false, 1.0f, -1.0f});
}

Signal skid(uint32_t seed) {
  Signal s = whiteNoise(0.7, 1.0, seed);
  bandPass(s, 1400.0, 3.0);
  Signal squeal = sineSweep([](double t) { return 1100.0 + 60.0 * std::sin(31.0 * t); }, 0.7, 0.3);
  s = mix(s, 1.0, squeal, 1.0);
  fadeInOut(s, 0.03, 0.15);
  normalise(s, 0.7);
  return s;
}

Signal spray(uint32_t seed) {
  Signal s = whiteNoise(0.8, 1.0, seed);
  highPass(s, 800.0);
  SynthNoise crackle(seed + 1);
  shape(s, [&crackle](double t) { return (0.5 + 0.5 * std::fabs(crackle.next())) * std::min(1.0, t / 0.05); });
  fadeInOut(s, 0.0, 0.3);
  normalise(s, 0.6);
  return s;
}

Signal hiss(uint32_t seed) {
  Signal s = whiteNoise(1.0, 1.0, seed);
  highPass(s, 3000.0);
  fadeInOut(s, 0.1, 0.4);
  normalise(s, 0.6);
  return s;
}

Signal beep(double frequency, double seconds) {
  Signal s = sineTone(frequency, seconds, 0.7);
  fadeInOut(s, 0.004, 0.01);
  return s;
}

Signal blip(double from, double to, double seconds) {
  Signal s = sineSweep([=](double t) { return from + (to - from) * t / seconds; }, seconds, 0.6);
  fadeInOut(s, 0.003, 0.02);
  return s;
}

Signal grunt(int k) {
  static const char* kVowels[8] = {"u", "a", "o", "uh", "e", "a", "ou", "u"};
  const double top = 200.0 - 10.0 * k, bottom = 100.0 + 5.0 * k;
  Signal s = formantVoice(
      kVowels[k - 1], [=](double t) { return top + (bottom - top) * std::min(1.0, t / 0.35); }, 0.35 - 0.01 * k, 0.8,
      static_cast<uint32_t>(700 + k));
  return s;
}

}  // namespace

Signal thumpSound(double pitchHz, double seconds, double tau, uint32_t seed) {
  Signal body = sineSweep([=](double t) { return pitchHz * (1.0 + 1.5 * std::exp(-t / 0.02)); }, seconds, 1.0);
  Signal click = whiteNoise(seconds, 0.5, seed);
  lowPass(click, 2500.0);
  decay(click, tau * 0.3);
  Signal s = mix(body, 1.0, click, 1.0);
  decay(s, tau);
  fadeInOut(s, 0.001, 0.01);
  normalise(s, 0.9);
  return s;
}

Signal chimeSound(const std::vector<double>& notes, double noteSeconds, double level) {
  Signal out;
  for (size_t n = 0; n < notes.size(); ++n) {
    Signal note =
        mix(sineTone(notes[n], noteSeconds * 2.0, 1.0), 1.0, sineTone(notes[n] * 2.76, noteSeconds * 2.0, 1.0), 0.3);
    decay(note, noteSeconds * 0.6);
    fadeInOut(note, 0.003, 0.02);
    const size_t at = synthFrames(noteSeconds * static_cast<double>(n));
    if (out.size() < at + note.size()) out.resize(at + note.size(), 0.0f);
    for (size_t i = 0; i < note.size(); ++i) out[at + i] += note[i];
  }
  normalise(out, level);
  return out;
}

std::vector<SynthSample> effectSounds() {
  std::vector<SynthSample> out;
  out.push_back(mono("brake", skid(561)));
  out.push_back(mono("powerslide", spray(571)));
  const Signal checkpoint = chimeSound({1046.5, 1568.0}, 0.15, 0.7);
  pair(out, "checkpoint", checkpoint, checkpoint);
  out.push_back(mono("collide", thumpSound(70.0, 0.4, 0.05, 601)));
  pair(out, "count", beep(880.0, 0.25), beep(880.0, 0.25));
  pair(out, "go", beep(1760.0, 0.6), beep(1760.0, 0.6));
  for (int k = 1; k <= 8; ++k) out.push_back(mono("grunt_" + std::to_string(k), grunt(k)));
  const Signal holeshot = chimeSound({784.0, 988.0, 1175.0, 1568.0}, 0.1, 0.7);
  pair(out, "holeshot", holeshot, holeshot);
  out.push_back(mono("landing", thumpSound(55.0, 0.35, 0.045, 751)));
  out.push_back(mono("riderfall", thumpSound(90.0, 0.3, 0.04, 761)));
  out.push_back(mono("bonus", chimeSound({1318.5, 1760.0}, 0.12, 0.7)));
  out.push_back(mono("nitro", hiss(781)));
  out.push_back(mono("getNitro", mix(blip(600.0, 1200.0, 0.12), 1.0, Signal(synthFrames(0.3), 0.0f), 0.0)));
  const Signal tbonus = chimeSound({1046.5, 1318.5, 1568.0}, 0.12, 0.7);
  pair(out, "tbonus", tbonus, tbonus);
  const Signal trophy = chimeSound({523.3, 659.3, 784.0, 1046.5}, 0.18, 0.7);
  pair(out, "trophy", trophy, trophy);
  pair(out, "pause", blip(900.0, 500.0, 0.12), blip(900.0, 500.0, 0.12));
  pair(out, "move", blip(1200.0, 1200.0, 0.05), blip(1200.0, 1200.0, 0.05));
  pair(out, "select", blip(700.0, 1400.0, 0.1), blip(700.0, 1400.0, 0.1));
  return out;
}
