// What a listener would hear in qmbuild's sound files, checked on the decoded samples:
// engine pitches, loops, the crowd's two takes, impacts, the start tones, the budgets.
#include "tools/qmbuild/sound/audio_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/sound/sound.h"
#include "platform/spu/adpcm.h"
#include "tools/qmbuild/sound/crowd_announcer.h"
#include "tools/qmbuild/sound/engine_sounds.h"

namespace audio_files_test {
namespace {

// One decoded sample: the header as it is stored in the file, and the 16-bit samples unpacked from
// the sound data behind it.
struct Decoded {
  _SampleHeaderDisc header;
  std::vector<int16_t> pcm;
};

// Copies four bytes in the machine's own byte order, so the offset needs no alignment. Nothing is
// range-checked: at + 4 must not pass the end of the vector.
uint32_t word(const std::vector<uint8_t>& b, size_t at) {
  uint32_t w;
  std::memcpy(&w, &b[at], 4);
  return w;
}

// Every sample sub-file of a container, decoded once through.
std::vector<Decoded> decodeAll(const std::vector<uint8_t>& file) {
  std::vector<Decoded> out;
  // The first word counts the sub-files and n + 1 table words follow it. The extra word marks the
  // end of the last sub-file, which is why reading entry i + 1 is valid for the last i too.
  const uint32_t n = word(file, 0);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t entry = word(file, 4 + 4 * i), next = word(file, 8 + 4 * i);
    // An entry's low four bits give the padding at the sub-file's end and the rest its
    // 16-byte-aligned start. With entry 0x1003 and next 0x1100, the start is 0x1000 and the length
    // 0x100 - 3 = 253.
    const uint32_t at = entry & ~15u, length = (next & ~15u) - at - (entry & 15u);
    // Sub-files too short for a header are left out, so a position in the result equals the
    // sub-file number only up to the first one skipped.
    if (length < sizeof(_SampleHeaderDisc)) continue;
    Decoded d;
    std::memcpy(&d.header, &file[at], sizeof d.header);
    // Each 16-byte ADPCM block unpacks to 28 samples, so a length of 1600 makes room for 2800.
    // This is the upper limit; the next line cuts the vector to the count the decoder returns.
    d.pcm.resize(static_cast<size_t>(d.header.length) / 16 * 28);
    d.pcm.resize(spuDecodeSample(&file[at + 64], static_cast<size_t>(d.header.length), d.pcm.data(), d.pcm.size()));
    out.push_back(std::move(d));
  }
  return out;
}

// Built on the first call and shared by the tests after it. A failed build is therefore reported
// in whichever test asks first.
const std::vector<uint8_t>& masterBytes() {
  static const std::vector<uint8_t> b = [] {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(audioMasterFile(out, &error)) << error;
    return out;
  }();
  return b;
}
const std::vector<Decoded>& master() {
  static const std::vector<Decoded> d = [] {
    std::vector<Decoded> all = decodeAll(masterBytes());
    // Taking the smaller size keeps resize from filling up a short list with empty samples, which
    // would hide the shortage from the count check in the engine test.
    all.resize(std::min<size_t>(all.size(), 90));  // sub-file 90 is the envelope map
    return all;
  }();
  return d;
}

// The strongest frequency between lo and hi Hz in samples [from, from + count) (Goertzel
// over a Hann window).
double strongest(const std::vector<int16_t>& pcm, size_t from, size_t count, double lo, double hi, double step) {
  // The window is cut at the end of the sound. from must not exceed pcm.size(), or the unsigned
  // subtraction wraps.
  count = std::min(count, pcm.size() - from);
  std::vector<double> x(count);
  for (size_t i = 0; i < count; ++i)
    x[i] = pcm[from + i] *
           (0.5 - 0.5 * std::cos(2.0 * 3.141592653589793 * static_cast<double>(i) / static_cast<double>(count)));
  // Starting below zero lets the first frequency win even on silence, so a silent sound gives lo.
  double best = lo, bestPower = -1.0;
  // The answer falls on the grid lo, lo + step and so on, which limits its precision to the step;
  // of equal powers the lowest frequency is kept.
  for (double f = lo; f <= hi; f += step) {
    const double c = 2.0 * std::cos(2.0 * 3.141592653589793 * f / 22050.0);
    double s1 = 0, s2 = 0;
    for (double v : x) {
      const double s0 = v + c * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    if (power > bestPower) {
      bestPower = power;
      best = f;
    }
  }
  return best;
}

// Measures the pitch at the start or near the end of an engine sound, in 1 Hz steps up to 400 Hz.
// With atEnd the sound must hold at least 3300 + 441 = 3741 samples, or the start position wraps.
double engineHz(const std::vector<int16_t>& pcm, bool atEnd) {
  const size_t window = 3300;                                 // 0.15 s
  const size_t from = atEnd ? pcm.size() - window - 441 : 0;  // the end's last 20 ms fade out
  return strongest(pcm, from, window, 25.0, 400.0, 1.0);
}

double energy(const std::vector<int16_t>& pcm, size_t from, size_t count) {
  double e = 0;
  for (size_t i = from; i < from + count && i < pcm.size(); ++i) e += static_cast<double>(pcm[i]) * pcm[i];
  return e;
}

// An impact must strike at once and die away: its last 50 ms may hold less than 5% of the energy
// of its first 50 ms. The length check keeps the two windows from overlapping; when it fails, this
// helper returns but the calling test goes on.
void expectImpact(const std::vector<int16_t>& pcm, const std::string& what) {
  SCOPED_TRACE(what);
  const size_t window = 1103;  // 50 ms
  ASSERT_GT(pcm.size(), 2 * window);
  size_t peak = 0;
  for (size_t i = 0; i < pcm.size(); ++i)
    if (std::abs(pcm[i]) > std::abs(pcm[peak])) peak = i;
  EXPECT_LE(peak, 221u) << "the peak within 10 ms";
  EXPECT_LT(energy(pcm, pcm.size() - window, window), 0.05 * energy(pcm, 0, window));
}

// Playing a loop steps from the last sample to the first, so that step is held to the largest one
// between neighbours. If the largest is 900, a loop ending on 500 and starting on -300 passes with
// 800. The sound must not be empty.
void expectSeamless(const std::vector<int16_t>& pcm, const std::string& what) {
  int maxStep = 0;
  for (size_t i = 1; i < pcm.size(); ++i) maxStep = std::max(maxStep, std::abs(pcm[i] - pcm[i - 1]));
  EXPECT_LE(std::abs(pcm.front() - pcm.back()), maxStep)
      << what << ": the loop's seam is no larger than a step inside it";
}

TEST(AudioFiles, EnginesRunFromIdleToFullRevs) {
  const std::vector<Decoded>& d = master();
  ASSERT_EQ(d.size(), 90u);
  int base = 0;
  for (const EngineClass& c : kEngineClasses) {
    SCOPED_TRACE(c.name);
    // A class owns 12 + sustains samples in a row from base: 0-3 accelerate, 4-7 decelerate, 8 and
    // 9 idle, and the sustains start at 12. Samples 10 and 11 are checked just for not looping.
    auto at = [&](int k) -> const std::vector<int16_t>& { return d[size_t(base + k)].pcm; };
    for (int idle : {8, 9}) {
      EXPECT_NEAR(engineHz(at(idle), false), c.idleHz, 0.05 * c.idleHz);
      EXPECT_EQ(d[size_t(base + idle)].header.looped, 1);
      expectSeamless(at(idle), "idle");
    }
    for (int k = 0; k < c.sustains; ++k)
      EXPECT_NEAR(engineHz(at(12 + k), false), c.fullHz, 0.05 * c.fullHz) << "sust " << k + 1;
    // Louder at full revs: each sustain's mean power at least 4 dB over the idles'.
    auto power = [&](int k) { return energy(at(k), 0, at(k).size()) / double(at(k).size()); };
    // A ratio of 2.5 is 10 log10(2.5) = 3.98 dB. The louder idle sets the bar, and power is taken
    // per sample so that sounds of different lengths compare fairly.
    for (int k = 0; k < c.sustains; ++k)
      EXPECT_GE(power(12 + k), 2.5 * std::max(power(8), power(9))) << "sust " << k + 1;
    // The search stops at 400 Hz, so a threefold rise can be measured only when the start is at or
    // below 133 Hz.
    EXPECT_GE(engineHz(at(0), true), 3.0 * engineHz(at(0), false)) << "accel 1";
    EXPECT_GE(engineHz(at(2), true), 3.0 * engineHz(at(2), false)) << "accel 2";
    EXPECT_GE(engineHz(at(1), true), 1.5 * engineHz(at(1), false)) << "accel 1s";
    EXPECT_GE(engineHz(at(3), true), 1.5 * engineHz(at(3), false)) << "accel 2s";
    for (int k = 4; k < 8; ++k) EXPECT_GE(engineHz(at(k), false), 3.0 * engineHz(at(k), true)) << "decel " << k - 3;
    for (int k = 0; k < 8 + 4 + c.sustains; ++k) {
      const int looped = k == 8 || k == 9 ? 1 : 0;
      EXPECT_EQ(d[size_t(base + k)].header.looped, looped) << k;
    }
    base += 12 + c.sustains;
  }
  // The classes together must fill samples 0-55 exactly; the budget test adds up that same range
  // as the engines' share.
  EXPECT_EQ(base, 56);
}

TEST(AudioFiles, EffectsSoundAsTheyShould) {
  const std::vector<Decoded>& d = master();
  // 880 Hz within 1%, searched in quarter-hertz steps, and a quarter of a second long: about 5512
  // samples at 22050 Hz. The next pair sounds an octave higher, at 1760 Hz, for 0.6 s.
  for (int k : {61, 62}) {
    EXPECT_NEAR(strongest(d[size_t(k)].pcm, 0, d[size_t(k)].pcm.size(), 800, 960, 0.25), 880.0, 8.8);
    EXPECT_NEAR(static_cast<double>(d[size_t(k)].pcm.size()) / 22050.0, 0.25, 0.0025);
  }
  for (int k : {63, 64}) {
    EXPECT_NEAR(strongest(d[size_t(k)].pcm, 0, d[size_t(k)].pcm.size(), 1600, 1920, 0.25), 1760.0, 17.6);
    EXPECT_NEAR(static_cast<double>(d[size_t(k)].pcm.size()) / 22050.0, 0.6, 0.006);
  }
  for (int k : {60, 75, 76}) expectImpact(d[size_t(k)].pcm, "impact " + std::to_string(k));
  // The grunts are a voice pitched between 100 and 200 Hz (the period that repeats best
  // over 60 ms in the middle of the syllable).
  for (int k = 65; k <= 72; ++k) {
    const std::vector<int16_t>& pcm = d[size_t(k)].pcm;
    // The comparison starts a third of the way in, and 1323 samples are 60 ms. The sound must
    // reach 367 samples beyond that window, because the longest lag reads that far ahead.
    const size_t from = pcm.size() / 3, n = 1323;
    size_t bestLag = 0;
    double best = -1.0;
    // Integer division gives lags 73 to 367, or about 302 down to 60 Hz. That is wider than the
    // accepted 95-205 Hz, so a wrong pitch shows up as such. A best lag of 147 means 150 Hz.
    for (size_t lag = 22050 / 300; lag <= 22050 / 60; ++lag) {
      double c = 0, e1 = 0, e2 = 0;
      for (size_t i = from; i < from + n; ++i) {
        c += static_cast<double>(pcm[i]) * pcm[i + lag];
        e1 += static_cast<double>(pcm[i]) * pcm[i];
        e2 += static_cast<double>(pcm[i + lag]) * pcm[i + lag];
      }
      // Dividing by both energies keeps loudness changes from favouring a lag, and the added 1.0
      // avoids dividing zero by zero on silence.
      const double r = c / std::sqrt(e1 * e2 + 1.0);
      if (r > best) {
        best = r;
        bestLag = lag;
      }
    }
    const double pitch = 22050.0 / static_cast<double>(bestLag);
    EXPECT_GE(pitch, 95.0) << "grunt " << k - 64;
    EXPECT_LE(pitch, 205.0) << "grunt " << k - 64;
  }
  // L halves pan left, R halves right, both to the front; everything else centred; envelope 1, full level.
  for (int k = 0; k < 90; ++k) {
    const _SampleHeaderDisc& h = d[size_t(k)].header;
    // From 80 on the halves alternate, left on even numbers and right on odd; the earlier pairs
    // are listed one by one.
    const bool left = k == 58 || k == 61 || k == 63 || k == 73 || (k >= 80 && k % 2 == 0);
    const bool right = k == 59 || k == 62 || k == 64 || k == 74 || (k >= 80 && k % 2 == 1);
    EXPECT_EQ(h.pan.panLR, left ? -1.0f : right ? 1.0f : 0.0f) << k;
    EXPECT_EQ(h.pan.panFB, left || right ? -1.0f : 0.0f) << k;
    EXPECT_EQ(h.pan.panVolume, 1.0f);
    EXPECT_EQ(h.envelope, 1u);
    EXPECT_EQ(h.sampleRate, 22050);
  }
}

TEST(AudioFiles, TheCrowdsHalvesAreTwoTakes) {
  std::vector<uint8_t> file;
  std::string error;
  ASSERT_TRUE(stadiumFile(file, &error)) << error;
  const std::vector<Decoded> d = decodeAll(file);
  ASSERT_EQ(d.size(), 22u);
  // Samples 8-21 form seven left and right pairs, each left half directly before its right.
  for (size_t k = 8; k < 22; k += 2) {
    const std::vector<int16_t>& l = d[k].pcm;
    const std::vector<int16_t>& r = d[k + 1].pcm;
    const size_t n = std::min(l.size(), r.size());
    double sl = 0, sr = 0, sll = 0, srr = 0, slr = 0;
    for (size_t i = 0; i < n; ++i) {
      sl += l[i], sr += r[i], sll += static_cast<double>(l[i]) * l[i], srr += static_cast<double>(r[i]) * r[i],
          slr += static_cast<double>(l[i]) * r[i];
    }
    const double cov = slr - sl * sr / double(n);
    // Covariance and variances are all left undivided by n, so the factor cancels. The same take
    // at another volume gives 1 and an inverted one -1; taking the absolute value rejects both.
    const double corr = cov / std::sqrt((sll - sl * sl / double(n)) * (srr - sr * sr / double(n)));
    EXPECT_LT(std::fabs(corr), 0.3) << "cheer pair at " << k;
    EXPECT_EQ(d[k].header.pan.panLR, -1.0f);
    EXPECT_EQ(d[k + 1].header.pan.panLR, 1.0f);
  }
  for (size_t k = 0; k < 22; ++k) EXPECT_LE(d[k].header.length, int32_t(kOtherSampleBudget));
}

TEST(AudioFiles, TrackBanksHoldFiveSlotsAndAnEmptyLastSubFile) {
  for (char kind : {'d', 'b', 'i', 'o', 'f'}) {
    SCOPED_TRACE(kind);
    std::vector<uint8_t> file, again;
    std::string error;
    ASSERT_TRUE(trackBankFile(kind, file, &error)) << error;
    ASSERT_TRUE(trackBankFile(kind, again, &error)) << error;
    EXPECT_EQ(file, again) << "two builds write the same bytes";
    // The container counts six sub-files while decodeAll returns five, because it passes over the
    // empty last one.
    EXPECT_EQ(word(file, 0), 6u);
    const std::vector<Decoded> d = decodeAll(file);
    ASSERT_EQ(d.size(), 5u);
    for (int slot = 0; slot < 4; ++slot) {
      expectImpact(d[size_t(slot)].pcm, "slot " + std::to_string(slot));
      EXPECT_EQ(d[size_t(slot)].header.looped, 0);
    }
    EXPECT_EQ(d[4].header.looped, 1);
    expectSeamless(d[4].pcm, "ambience");
  }
}

TEST(AudioFiles, BudgetsAndCodes) {
  const std::vector<Decoded>& d = master();
  uint64_t soundRam = 0;
  // The engine samples share one budget, so their encoded lengths are summed; from 56 on each
  // sample is held to its own limit.
  for (int k = 0; k < 56; ++k) soundRam += static_cast<uint32_t>(d[size_t(k)].header.length);
  EXPECT_LE(soundRam, kSoundRamBudget);
  for (int k = 56; k < 90; ++k) EXPECT_LE(d[size_t(k)].header.length, int32_t(kOtherSampleBudget));
  EXPECT_EQ(word(masterBytes(), 0), 91u) << "90 samples and the envelope map";
  EXPECT_EQ(audioWorldCodes().size(), 27u);
  EXPECT_EQ(audioWorldCodes().front(), "b01");
  EXPECT_EQ(audioWorldCodes().back(), "f04");
}

}  // namespace

}  // namespace audio_files_test
