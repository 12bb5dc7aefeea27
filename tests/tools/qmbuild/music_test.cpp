// The sound streams qmbuild writes: levels, lengths, the songs' beat, loops
// that wrap without a seam, streams unlike one another, the same bytes on
// every build, and the ".STM" header.
#include "tools/qmbuild/music/music.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "tools/qmbuild/music/stm_file.h"

namespace {

using qmbuild::MusicStream;

// The streams are made on first use and shared by the tests, which only read them.
const std::vector<MusicStream>& streams() {
  static const std::vector<MusicStream> s = qmbuild::makeMusicStreams();
  return s;
}

// Samples alternate left and right, so side 0 takes the even places and side 1 the odd ones: {1,
// -2, 3, -4} gives -2, -4 for side 1.
std::vector<double> channel(const MusicStream& m, int side) {
  std::vector<double> out;
  for (size_t i = static_cast<size_t>(side); i < m.samples.size(); i += 2) out.push_back(m.samples[i]);
  return out;
}

double seconds(const MusicStream& m) { return m.samples.size() / 2.0 / qmbuild::kMusicRate; }

TEST(MusicStreams, FifteenStreamsAtTheirLevelsAndLengths) {
  // The order is part of the check: here and in the beat test, places 0 to 8 are taken to be the
  // songs.
  const char* names[] = {"QUARLEN", "FERNOLD", "PAVRINE", "TROMVEL", "ZEK",     "KESTRAVO", "GORVAN",  "DUSTBOWL",
                         "PLINDOR", "NIGHT",   "DESERT",  "STADIUM", "DAYTIME1", "MENUTUNE", "TITLE"};
  ASSERT_EQ(streams().size(), 15u);
  for (size_t k = 0; k < 15; ++k) {
    const MusicStream& m = streams()[k];
    SCOPED_TRACE(m.name);
    EXPECT_EQ(m.name, names[k]);
    double sum = 0.0;
    int peak = 0;
    for (int16_t s : m.samples) {
      sum += double(s) * s;
      peak = std::max(peak, std::abs(int(s)));
    }
    // The level is the root mean square against full scale, 32768. The limits of -24 and -12 allow
    // a mean of about 2068 to 8231.
    const double dbfs = 20.0 * std::log10(std::sqrt(sum / m.samples.size()) / 32768.0);
    EXPECT_GE(dbfs, -24.0);
    EXPECT_LE(dbfs, -12.0);
    EXPECT_LE(peak, 30000);
    if (k < 9) {
      EXPECT_GE(seconds(m), 20.0);
      EXPECT_LE(seconds(m), 30.0);
      EXPECT_GE(m.bpm, 110.0);
      EXPECT_LE(m.bpm, 160.0);
    } else if (m.loop && m.name != "MENUTUNE") {
      EXPECT_GE(seconds(m), 12.0);
      EXPECT_LE(seconds(m), 20.0);
    }
  }
  std::vector<double> tempi;
  for (size_t k = 0; k < 9; ++k) tempi.push_back(streams()[k].bpm);
  // unique only finds equal neighbours, so the tempi are sorted first; it returns the end when
  // none repeat.
  std::sort(tempi.begin(), tempi.end());
  EXPECT_EQ(std::unique(tempi.begin(), tempi.end()), tempi.end()) << "each song its own tempo";
}

// The onset strength (rises of short-window energy, 64-frame hops); its autocorrelation over lags
// of 0.3-0.7 s, which holds one beat of every tempo from 110 to 160 and no half or double beat.
TEST(MusicStreams, EverySongsOnsetsRepeatAtItsBeat) {
  constexpr int kHop = 64, kWindow = 256;
  for (size_t k = 0; k < 9; ++k) {
    const MusicStream& m = streams()[k];
    SCOPED_TRACE(m.name);
    const std::vector<double> l = channel(m, 0), r = channel(m, 1);
    std::vector<double> energy;
    for (size_t at = 0; at + kWindow <= l.size(); at += kHop) {
      double e = 0.0;
      for (size_t i = at; i < at + kWindow; ++i) e += (l[i] + r[i]) * (l[i] + r[i]);
      // The logarithm keeps loud passages from outweighing quiet ones, and adding one first makes
      // silence 0 and not minus infinity.
      energy.push_back(std::log1p(e));
    }
    std::vector<double> onset(energy.size(), 0.0);
    // Only rises count, so a note dying away leaves no mark.
    for (size_t i = 1; i < energy.size(); ++i) onset[i] = std::max(0.0, energy[i] - energy[i - 1]);
    const double hop = double(kHop) / qmbuild::kMusicRate;
    // A beat lasts 0.545 s at 110 and 0.375 s at 160. Half beats end at 0.273 s and double beats
    // start at 0.75 s, both outside the range.
    const size_t lo = size_t(0.3 / hop), hi = size_t(0.7 / hop);
    size_t best = lo;
    double bestValue = -1.0;
    for (size_t lag = lo; lag <= hi; ++lag) {
      double c = 0.0;
      for (size_t i = 0; i + lag < onset.size(); ++i) c += onset[i] * onset[i + lag];
      // The sums are never negative, so the first lag always replaces the starting -1; on a tie
      // the shorter lag stays.
      if (c > bestValue) {
        bestValue = c;
        best = lag;
      }
    }
    const double beat = 60.0 / m.bpm;
    // At 120 beats a minute the beat is 0.5 s, and the lag found may be 0.01 s off.
    EXPECT_NEAR(best * hop, beat, 0.02 * beat);
  }
}

TEST(MusicStreams, LoopsWrapWithNoStepAboveFourTimesTheMedian) {
  int loops = 0;
  for (const MusicStream& m : streams()) {
    if (!m.loop) continue;
    ++loops;
    SCOPED_TRACE(m.name);
    for (int side = 0; side < 2; ++side) {
      const std::vector<double> c = channel(m, side);
      std::vector<double> steps;
      for (size_t i = 1; i < c.size(); ++i) steps.push_back(std::abs(c[i] - c[i - 1]));
      std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
      const double median = steps[steps.size() / 2];
      // The step from the last sample back to the first is the one heard at the wrap. A median of
      // 30 allows 120; the floor of 1 still allows 4 where the median is 0.
      EXPECT_LE(std::abs(c.front() - c.back()), 4.0 * std::max(median, 1.0));
    }
  }
  // Without this count, streams that lost their loop flag would be skipped and the test would
  // still pass.
  EXPECT_EQ(loops, 5);
}

TEST(MusicStreams, NoTwoStreamsBeginAlike) {
  const size_t n = 5 * qmbuild::kMusicRate;
  std::vector<std::vector<double>> heads;
  for (const MusicStream& m : streams()) {
    std::vector<double> c = channel(m, 0);
    // A channel shorter than five seconds keeps its own length and is not padded with zeros.
    c.resize(std::min(c.size(), n));
    heads.push_back(std::move(c));
  }
  for (size_t a = 0; a < heads.size(); ++a)
    for (size_t b = a + 1; b < heads.size(); ++b) {
      const size_t len = std::min(heads[a].size(), heads[b].size());
      double ab = 0, aa = 0, bb = 0;
      for (size_t i = 0; i < len; ++i) {
        ab += heads[a][i] * heads[b][i];
        aa += heads[a][i] * heads[a][i];
        bb += heads[b][i] * heads[b][i];
      }
      // Dividing by both energies takes volume out, so a quieter copy still scores 1. The absolute
      // value catches an inverted copy as well.
      EXPECT_LE(std::abs(ab) / std::sqrt(aa * bb), 0.5) << streams()[a].name << " and " << streams()[b].name;
    }
}

TEST(MusicStreams, TwoBuildsGiveTheSameStreams) {
  // Made afresh, since streams() would return the set it is to be compared with.
  const std::vector<MusicStream> again = qmbuild::makeMusicStreams();
  ASSERT_EQ(again.size(), streams().size());
  for (size_t k = 0; k < again.size(); ++k) EXPECT_EQ(again[k].samples, streams()[k].samples) << again[k].name;
}

TEST(StmFile, TheHeaderAndItsRefusals) {
  std::vector<uint8_t> out;
  std::string error;
  ASSERT_TRUE(qmbuild::writeStmFile(2, 22050, {1, -2, 3, -4}, out, &error)) << error;
  // Four 16-bit samples, 8 bytes, follow a 2048-byte header. They make two stereo frames, which is
  // the count the header holds.
  ASSERT_EQ(out.size(), 2048u + 8u);
  EXPECT_EQ(std::memcmp(out.data(), "STM1", 4), 0);
  uint16_t channels, bits;
  uint32_t rate, frames, offset;
  std::memcpy(&channels, &out[4], 2);
  std::memcpy(&bits, &out[6], 2);
  std::memcpy(&rate, &out[8], 4);
  std::memcpy(&frames, &out[12], 4);
  std::memcpy(&offset, &out[16], 4);
  EXPECT_EQ(channels, 2);
  EXPECT_EQ(bits, 16);
  EXPECT_EQ(rate, 22050u);
  EXPECT_EQ(frames, 2u);
  EXPECT_EQ(offset, 2048u);
  EXPECT_TRUE(std::all_of(out.begin() + 20, out.begin() + 2048, [](uint8_t b) { return b == 0; }));
  int16_t last;
  // The fourth sample lies 6 bytes into the data, at 2048 + 6.
  std::memcpy(&last, &out[2054], 2);
  EXPECT_EQ(last, -4);
  struct Bad {
    int channels;
    uint32_t rate;
    std::vector<int16_t> samples;
  };
  // Each row breaks one rule: three channels, a rate too low, a rate too high, no samples, and
  // three samples that do not fill whole stereo frames.
  for (const Bad& b : {Bad{3, 22050, {1, 2, 3}}, Bad{2, 7999, {1, 2}}, Bad{2, 48001, {1, 2}}, Bad{2, 22050, {}},
                       Bad{2, 22050, {1, 2, 3}}}) {
    EXPECT_FALSE(qmbuild::writeStmFile(b.channels, b.rate, b.samples, out, &error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
