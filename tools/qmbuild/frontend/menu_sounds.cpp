#include "tools/qmbuild/frontend/menu_sounds.h"

#include <cmath>

#include "tools/qmbuild/sample_encoder.h"
#include "tools/qmbuild/sample_file.h"
#include "tools/qmbuild/sound/synth.h"

namespace fedata {

namespace {

// A short blip: a tone at `hz` decaying fast.
Signal blip(double hz, double seconds, double level) {
  Signal s = sineTone(hz, seconds, level);
  fadeInOut(s, 0.002, 0.01);
  decay(s, seconds / 3);
  return s;
}

Signal pairSound(int pair) {
  switch (pair) {
    case 0:  // move: a light, high tick
      return blip(1760.0, 0.05, 0.6);
    case 1: {  // select: two quick rising ticks
      Signal a = blip(1175.0, 0.04, 0.6);
      Signal b = blip(1568.0, 0.04, 0.6);
      Signal s(a.size() + b.size(), 0.0f);
      for (size_t i = 0; i < a.size(); ++i) s[i] = a[i];
      for (size_t i = 0; i < b.size(); ++i) s[a.size() + i] = b[i];
      return s;
    }
    case 2: {  // start: a bright upward sweep over a half second, with a little engine-like buzz
      Signal s = sineSweep([](double t) { return 220.0 * std::pow(4.0, t / 0.5); }, 0.5, 0.5);
      Signal buzz = engineTone([](double t) { return 60.0 + 120.0 * t; }, 0.5, 6, 0.1, 45);
      Signal m = mix(s, 1.0, buzz, 0.35);
      fadeInOut(m, 0.01, 0.08);
      normalise(m, 0.7);
      return m;
    }
    case 3: {  // accept: a major chord, short and ringing
      Signal a = sineTone(523.25, 0.25, 0.4), b = sineTone(659.25, 0.25, 0.35), c = sineTone(783.99, 0.25, 0.3);
      Signal m = mix(mix(a, 1.0, b, 1.0), 1.0, c, 1.0);
      fadeInOut(m, 0.003, 0.05);
      decay(m, 0.12);
      normalise(m, 0.7);
      return m;
    }
    case 4: {  // back: a falling sweep
      Signal s = sineSweep([](double t) { return 880.0 * std::pow(0.35, t / 0.18); }, 0.18, 0.6);
      fadeInOut(s, 0.003, 0.03);
      return s;
    }
    default: {  // error: a low square-ish buzz, twice
      Signal s = engineTone([](double) { return 110.0; }, 0.3, 9, 0.05, 77);
      shape(s, [](double t) { return (t < 0.12 || (t > 0.17 && t < 0.29)) ? 1.0 : 0.0; });
      fadeInOut(s, 0.003, 0.01);
      normalise(s, 0.6);
      return s;
    }
  }
}

bool encode(const Signal& signal, float pan, std::vector<uint8_t>& out, std::string* error) {
  const std::vector<int16_t> pcm = toPcm(signal);
  const std::vector<uint8_t> blocks = encodeSpuSample(pcm.data(), pcm.size(), -1);
  SampleFileSpec spec;
  spec.sampleRate = kSynthRate;
  spec.envelope = 0;
  spec.pan = {pan, 0.0f, 1.0f, 0.0f, 0.0f};
  return writeSampleFile(spec, blocks, out, error);
}

}  // namespace

bool menuSoundFiles(std::vector<MenuSoundFile>& out, std::string* error) {
  static const char* const kNames[6] = {"move", "select", "start", "accept", "back", "error"};
  out.clear();
  for (int pair = 0; pair < 6; ++pair) {
    const Signal left = pairSound(pair);
    // The right half a millisecond later: the same sound, a touch wider.
    Signal right(left.size(), 0.0f);
    const size_t delay = size_t(kSynthRate / 1000);
    for (size_t i = delay; i < left.size(); ++i) right[i] = left[i - delay];
    for (int side = 0; side < 2; ++side) {
      MenuSoundFile f;
      f.discName = std::string("FRONTEND\\SOUND\\") + kNames[pair] + (side == 0 ? "_l.snd" : "_r.snd");
      std::string why;
      if (!encode(side == 0 ? left : right, side == 0 ? -1.0f : 1.0f, f.bytes, &why)) {
        if (error) *error = f.discName + ": " + why;
        return false;
      }
      out.push_back(std::move(f));
    }
  }
  return true;
}

}  // namespace fedata
