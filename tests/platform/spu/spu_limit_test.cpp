// The limiter between the wide mix and the 16-bit output: quiet sums pass as
// they are, a loud stretch is turned down smoothly below full scale and the
// gain comes back to whole afterwards, from one call to the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/spu/spu.h"

namespace {

constexpr int kBlank = kSpuFramesPerBlank;

// A stereo tone of `amplitude` (the right side at 3/4 of it), from frame `from` on.
std::vector<int32_t> tone(int frames, double amplitude, int from = 0) {
  std::vector<int32_t> wide(2 * static_cast<size_t>(frames));
  for (int i = from; i < frames; ++i) {
    const double v = amplitude * std::sin(i * 0.05);
    wide[2 * static_cast<size_t>(i)] = static_cast<int32_t>(v);
    wide[2 * static_cast<size_t>(i) + 1] = static_cast<int32_t>(v * 0.75);
  }
  return wide;
}

std::vector<int16_t> limit(SpuLimiter& limiter, const std::vector<int32_t>& wide) {
  std::vector<int16_t> out(wide.size());
  spuLimit(&limiter, wide.data(), out.data(), static_cast<int>(wide.size() / 2));
  return out;
}

// Runs of two or more samples of one side at full scale.
int fullScaleRuns(const std::vector<int16_t>& out) {
  int runs = 0;
  for (int side = 0; side < 2; ++side) {
    int run = 0;
    for (size_t i = static_cast<size_t>(side); i < out.size(); i += 2) {
      run = std::abs(int{out[i]}) >= 32767 ? run + 1 : 0;
      if (run == 2) ++runs;
    }
  }
  return runs;
}

TEST(SpuLimit, SumsInsideFullScalePassUnchanged) {
  SpuLimiter limiter{};
  std::vector<int32_t> wide = tone(kBlank, 32766.0);
  wide[0] = -32766;
  wide[1] = 32766;
  const std::vector<int16_t> out = limit(limiter, wide);
  for (size_t i = 0; i < wide.size(); ++i) ASSERT_EQ(out[i], wide[i]) << "sample " << i;
  EXPECT_EQ(limiter.cut, 0) << "the limiter stays at rest";
}

TEST(SpuLimit, LoudStretchesAreTurnedDownSmoothlyAndTheGainComesBack) {
  // Quiet, then a tone at two, four and six times full scale from frame 400 of the first call.
  const struct {
    double amplitude;
  } cases[] = {{65534.0}, {131068.0}, {196602.0}};
  for (const auto& c : cases) {
    SpuLimiter limiter{};
    const std::vector<int32_t> loud = tone(kBlank, c.amplitude, 400);
    const std::vector<int16_t> out = limit(limiter, loud);
    EXPECT_EQ(fullScaleRuns(out), 0) << c.amplitude;
    int peak = 0;
    for (const int16_t v : out) peak = std::max(peak, std::abs(int{v}));
    EXPECT_LE(peak, kSpuLimitCeiling) << c.amplitude;
    EXPECT_GT(peak, kSpuLimitCeiling * 9 / 10) << c.amplitude << ": as loud as the ceiling allows";
    // The gain never jumps: between neighbouring frames it changes by at most 1/96 of whole, so a
    // sample never moves against its input by more than that share of the input.
    for (int i = 1; i < kBlank; ++i) {
      const double g0 = loud[2 * i - 2] != 0 ? double(out[2 * i - 2]) / loud[2 * i - 2] : 1.0;
      const double g1 = loud[2 * i] != 0 ? double(out[2 * i]) / loud[2 * i] : 1.0;
      if (std::abs(loud[2 * i - 2]) > 1000 && std::abs(loud[2 * i]) > 1000) {
        ASSERT_LT(std::abs(g1 - g0), 1.0 / 96 + 0.002) << c.amplitude << " frame " << i;
      }
    }
    EXPECT_GT(limiter.cut, 0) << "the next call starts turned down";
    // The gain climbs back through quiet calls and rests again within a second.
    const std::vector<int32_t> quiet = tone(kBlank, 20000.0);
    std::vector<int16_t> after = limit(limiter, quiet);
    EXPECT_LT(std::abs(int{after[2 * 31]}), std::abs(quiet[2 * 31])) << "still turned down just after";
    for (int blank = 1; blank < 60 && limiter.cut != 0; ++blank) after = limit(limiter, quiet);
    EXPECT_EQ(limiter.cut, 0) << c.amplitude;
    after = limit(limiter, quiet);
    for (size_t i = 0; i < quiet.size(); ++i) ASSERT_EQ(after[i], quiet[i]) << c.amplitude << " sample " << i;
  }
}

TEST(SpuLimit, ResetPutsTheProcessorsLimiterAtRest) {
  auto p = std::make_unique<SpuProcessor>();
  spuPowerOn(p.get());
  const std::vector<int32_t> loud = tone(kBlank, 80000.0);
  std::vector<int16_t> out(loud.size());
  spuLimit(&p->limiter, loud.data(), out.data(), kBlank);
  ASSERT_GT(p->limiter.cut, 0);
  spuResetVoices(p.get());
  EXPECT_EQ(p->limiter.cut, 0);
}

}  // namespace
