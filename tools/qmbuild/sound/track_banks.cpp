/*
 * Builds a track's bank of four one-shot hits and one looped ambience, in slot order. The hits use
 * the same recipes for every kind, and the kind changes only their seeds; it also selects the
 * ambience. Each ambience is made 2.1 s long so that trackBank can spend the last 0.1 s on the
 * loop's cross-fade.
 */
#include "tools/qmbuild/sound/track_banks.h"

#include <cmath>

#include "tools/qmbuild/sound/crowd_announcer.h"
#include "tools/qmbuild/sound/effect_sounds.h"

namespace {

constexpr double kPi = 3.141592653589793;

Signal clang(uint32_t seed) {
  Signal s;
  // The ratios are not whole numbers, so the partials do not fuse into one musical note and the
  // ring sounds metallic; higher ones start quieter.
  for (double ratio : {1.0, 2.41, 3.87, 5.3}) s = mix(s, 1.0, sineTone(420.0 * ratio, 0.5, 1.0 / ratio), 1.0);
  Signal hit = whiteNoise(0.5, 0.6, seed);
  decay(hit, 0.004);
  s = mix(s, 1.0, hit, 1.0);
  decay(s, 0.06);
  fadeInOut(s, 0.0005, 0.01);
  normalise(s, 0.8);
  return s;
}

Signal tock(uint32_t seed) {
  Signal s = mix(sineTone(1500.0, 0.15, 1.0), 1.0, whiteNoise(0.15, 0.4, seed), 1.0);
  bandPass(s, 1500.0, 2.0);
  decay(s, 0.012);
  fadeInOut(s, 0.0005, 0.005);
  normalise(s, 0.7);
  return s;
}

Signal hum(uint32_t seed) {
  Signal s;
  // Every partial is a multiple of 50 Hz and completes whole cycles in the 2.0 s loop, so the
  // cross-fade blends waves that are in step.
  for (int k = 1; k <= 6; ++k) s = mix(s, 1.0, sineTone(50.0 * k, 2.1, 1.0 / k), 1.0);
  Signal rattle = whiteNoise(2.1, 0.15, seed);
  lowPass(rattle, 600.0);
  return mix(s, 1.0, rattle, 1.0);
}

Signal murmur(uint32_t seed) {
  Signal s = crowdTake(2.1, false, seed);
  loudspeaker(s);
  return s;
}

Signal birdsong(uint32_t seed) {
  Signal s = whiteNoise(2.1, 0.05, seed);
  lowPass(s, 1500.0);
  SynthNoise pick(seed + 3);
  for (int chirp = 0; chirp < 7; ++chirp) {
    // The last chirp starts by 1.83 s and ends by 1.95 s, so the tail blended into the loop's
    // start holds no chirp.
    const double start = 0.1 + 0.28 * chirp + 0.05 * pick.next();
    const double f0 = 2600.0 + 600.0 * pick.next();
    Signal c = sineSweep([f0](double t) { return f0 + 1800.0 * std::sin(kPi * t / 0.12); }, 0.12, 0.5);
    fadeInOut(c, 0.02, 0.04);
    const size_t at = synthFrames(start);
    for (size_t i = 0; i < c.size() && at + i < s.size(); ++i) s[at + i] += c[i];
  }
  return s;
}

Signal beat(uint32_t seed) {
  // 120 beats a minute: a kick every half second, a hi-hat between.
  Signal s(synthFrames(2.1), 0.0f);
  // The fifth kick starts at 2.0 s, exactly where the loop is cut, so its opening is blended onto
  // the first kick and the beat stays even. Its hat would fall at 2.25 s, and the bounds check
  // drops it.
  for (int b = 0; b < 5; ++b) {
    Signal kick = thumpSound(60.0, 0.3, 0.06, seed + static_cast<uint32_t>(b));
    Signal hat = whiteNoise(0.05, 0.3, seed + 10u + static_cast<uint32_t>(b));
    highPass(hat, 5000.0);
    decay(hat, 0.01);
    const size_t at = synthFrames(0.5 * b), half = synthFrames(0.5 * b + 0.25);
    for (size_t i = 0; i < kick.size() && at + i < s.size(); ++i) s[at + i] += 0.8f * kick[i];
    for (size_t i = 0; i < hat.size() && half + i < s.size(); ++i) s[half + i] += hat[i];
  }
  loudspeaker(s);
  return s;
}

}  // namespace

std::vector<SynthSample> trackBank(char kind) {
  const uint32_t seed = 3000u + static_cast<uint32_t>(kind);
  std::vector<SynthSample> out;
  out.push_back({"thud", thumpSound(45.0, 0.4, 0.05, seed + 1), false, 0.0f});
  out.push_back({"tyre", thumpSound(80.0, 0.3, 0.035, seed + 2), false, 0.0f});
  out.push_back({"clang", clang(seed + 3), false, 0.0f});
  out.push_back({"tock", tock(seed + 4), false, 0.0f});
  Signal ambience;
  switch (kind) {
    case 'i':
      ambience = murmur(seed + 5);
      break;
    case 'o':
      ambience = birdsong(seed + 5);
      break;
    case 'f':
      ambience = beat(seed + 5);
      break;
    default:
      ambience = hum(seed + 5);
      break;
  }
  // Seamless from its end back to its start, in whole blocks.
  makeLoop(ambience, 0.1);
  // Levelled after the loop is made, because the cross-fade can change the peak. The 2.1 s less
  // 0.1 s leaves 44,100 frames, exactly 1,575 blocks.
  normalise(ambience, 0.6);
  out.push_back({"ambience", std::move(ambience), true, 0.0f});
  return out;
}
