// The four colour channels' lane steps, made and moved in vector lanes,
// against each channel's own LaneSteps (the steps the span loops used one
// channel at a time): the same table entries, and the same quotient and
// remainder after any skip, on seeded attributes.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "platform/gs/draw/span/row_walk.h"

namespace {

using gs_detail::ColourLaneSteps;
using gs_detail::LaneSteps;
using gs_detail::Step32;
using gs_detail::Step32x4;

// A channel as the set-up makes one: a denominator below 2^31 (small ones
// carry often), remainders in [0, den), any quotient and quotient steps.
Step32 seededChannel(std::mt19937& rng) {
  const int32_t den = rng() % 4 == 0 ? static_cast<int32_t>(1 + rng() % 7)
                                     : static_cast<int32_t>(1 + rng() % 0x7FFFFFFFu);
  const auto below = [&](int32_t d) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(d)); };
  return {static_cast<uint32_t>(rng()), static_cast<uint32_t>(rng()), static_cast<uint32_t>(rng()),
          below(den), below(den), below(den), den};
}

TEST(GsRowWalk, ColourLaneStepsEqualEachChannelsOwnOnASeededTable) {
  std::mt19937 rng(41);
  for (int round = 0; round < 2000; ++round) {
    const Step32 one[4] = {seededChannel(rng), seededChannel(rng), seededChannel(rng), seededChannel(rng)};
    const Step32x4 colour = Step32x4::of(one[0], one[1], one[2], one[3]);
    ColourLaneSteps lanes;
    lanes.of(colour);
    LaneSteps own[4];
    for (int k = 0; k < 4; ++k) own[k].of(one[k]);
    for (int k = 0; k < 4; ++k) {
      for (int i = 0; i <= 8; ++i) {
        ASSERT_EQ(lanes.channel[k].dq1[i], own[k].dq1[i]) << "round " << round << " channel " << k << " step " << i;
        ASSERT_EQ(lanes.channel[k].drd[i], own[k].drd[i]) << "round " << round << " channel " << k << " step " << i;
      }
    }
    // Skips of every length a row starts with (the long ones divide), then a run's advance.
    const int64_t n = round % 3 == 0 ? static_cast<int64_t>(rng() % 2048) : static_cast<int64_t>(rng() % 25);
    const uint32_t run = rng() % 9;
    Step32x4 moved = colour;
    lanes.skip(moved, n);
    lanes.advance(moved, run);
    for (int k = 0; k < 4; ++k) {
      Step32 alone = one[k];
      own[k].skip(alone, n);
      own[k].advance(alone, run);
      ASSERT_EQ(moved.q[k], alone.q) << "round " << round << " channel " << k << " skip " << n << " run " << run;
      ASSERT_EQ(moved.r[k], alone.r) << "round " << round << " channel " << k << " skip " << n << " run " << run;
    }
  }
}

}  // namespace
