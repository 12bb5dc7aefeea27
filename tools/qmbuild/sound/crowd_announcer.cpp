/*
 * Synthesises the stadium's announcer lines and crowd cheers from noise and a voice generator.
 * Each sound is built in the same order: generate, colour, shape over time, then normalise, so
 * that the peak is set last. The push order of the list decides the sub-file numbers.
 */
#include "tools/qmbuild/sound/crowd_announcer.h"

#include <cmath>
#include <string>

Signal crowdTake(double seconds, bool swell, uint32_t seed) {
  Signal roar = whiteNoise(seconds, 1.0, seed);
  bandPass(roar, 700.0, 0.8);
  Signal hiss = whiteNoise(seconds, 1.0, seed + 17);
  bandPass(hiss, 2500.0, 1.2);
  Signal s = mix(roar, 1.0, hiss, 0.4);
  SynthNoise wobble(seed + 29);
  double slow = 0.0;
  shape(s, [&](double t) {
    // A running average that moves a thousandth of the way to new noise on each call. It carries
    // over between calls, so the result depends on their order.
    slow = 0.999 * slow + 0.001 * wobble.next();
    // A swell starts at 0.25, reaches 1.0 halfway through and returns to 0.25; otherwise the level
    // stays at 0.7.
    const double base = swell ? 0.25 + 0.75 * std::sin(3.141592653589793 * std::min(1.0, t / seconds)) : 0.7;
    return base * (1.0 + 8.0 * slow);
  });
  fadeInOut(s, 0.05, 0.2);
  normalise(s, 0.7);
  return s;
}

namespace {

Signal announcer(int k) {
  static const char* kLines[8] = {"oaea", "aiou", "eaoa", "ouai", "aaeo", "ioau", "ueao", "aoie"};
  // k runs from 1 to 8, so the base pitch goes from 120 to 190.
  const double base = 110.0 + 10.0 * k;
  Signal s = formantVoice(
      kLines[k - 1], [base](double t) { return base + 40.0 * std::sin(5.0 * t); }, 0.22, 0.9,
      static_cast<uint32_t>(900 + k));
  loudspeaker(s);
  normalise(s, 0.8);
  return s;
}

}  // namespace

std::vector<SynthSample> stadiumSounds() {
  std::vector<SynthSample> out;
  for (int k = 1; k <= 8; ++k) out.push_back({"announcer_" + std::to_string(k), announcer(k), false, 0.0f});
  for (int cheer : {3, 4, 1, 2, 5, 6, 7}) {
    const double seconds = 1.4 + 0.1 * cheer;
    // Cheers lie 100 seeds apart and halves 50, which keeps the offsets 17 and 29 inside a take
    // from meeting another take's seeds.
    const uint32_t seed = 1000u + 100u * static_cast<uint32_t>(cheer);
    const std::string name = "cheer_" + std::to_string(cheer);
    out.push_back({name + "L", crowdTake(seconds, true, seed), false, -1.0f});
    out.push_back({name + "R", crowdTake(seconds, true, seed + 50), false, 1.0f});
  }
  return out;
}
