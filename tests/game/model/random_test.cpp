/*
 * Pins down the table-driven random generator to exact values. Its state is global: an accumulator
 * called randomizer and cursors such as ri0 and ri4 that walk a 256-byte table. GetRandom32Bits
 * steps that state, GetRandomNumber scales a step into a float range, and UpdateRandom stirs a
 * seed in. ResetRandom returns to a fixed start, so the fixture calls it around each test and
 * results don't depend on test order.
 */
#include "game/model/random.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

class RandomTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetRandom(); }
  void TearDown() override { ResetRandom(); }
};

TEST_F(RandomTest, TheTableIsAPermutationOfAllBytes) {
  std::set<int> seen;
  for (uint32_t i = 0; i < 256; ++i) seen.insert(RandomTableAt(i));
  EXPECT_EQ(seen.size(), 256u);
  EXPECT_EQ(RandomTableAt(0), 122);
  EXPECT_EQ(RandomTableAt(255), 182);
  EXPECT_EQ(RandomTableAt(256 + 1), 27);
}

TEST_F(RandomTest, TheFirstStepReadsTheCursorsItsStridesReach) {
  // Shifts bind tighter than |, so each table byte gets its own 8 bits, from entry 17 at the
  // bottom to entry 37 at the top.
  const uint32_t v = RandomTableAt(17) | RandomTableAt(23) << 8 | RandomTableAt(29) << 16 | RandomTableAt(37) << 24;
  const uint32_t acc =
      16605227u * RandomTableAt(42) + 59617u * RandomTableAt(48) + 257u * RandomTableAt(56) + RandomTableAt(19);
  EXPECT_EQ(GetRandom32Bits(), v ^ acc);
  const RandomState s = GetRandomState();
  EXPECT_EQ(s.randomizer, acc);
  EXPECT_EQ(s.ri0, 17);
  EXPECT_EQ(s.ri4, 19);
}

TEST_F(RandomTest, NumbersComeFromTheHalvesOfTheNewValue) {
  const uint32_t r = [] {
    ResetRandom();
    return GetRandom32Bits();
  }();
  // Resets again so that GetRandomNumber draws the same 32 bits as r.
  ResetRandom();
  const float expected = 10.0f + ((r & 0xFFFF) / 65535.0f + (r >> 16) / 65535.0f / 65535.0f) * 40.0f;
  EXPECT_FLOAT_EQ(GetRandomNumber(10.0f, 50.0f), expected);
}

TEST_F(RandomTest, AnEmptyRangeGivesItsMinimum) {
  // A maximum below the minimum returns early, so the cursor stays at 0; equal bounds still use up
  // a step.
  EXPECT_EQ(GetRandomNumber(3.0f, 1.0f), 3.0f);  // no step
  EXPECT_EQ(GetRandomState().ri0, 0);
  EXPECT_EQ(GetRandomNumber(2.0f, 2.0f), 2.0f);  // a step
  EXPECT_EQ(GetRandomState().ri0, 17);
}

TEST_F(RandomTest, DrawsStayWithinTheRangeAndItsSmallOverhang) {
  for (int i = 0; i < 5000; ++i) {
    const float x = GetRandomNumber(-1.0f, 1.0f);
    ASSERT_GE(x, -1.0f);
    // Both halves at 65535 give a fraction of 1 + 1 / 65535. Over a range of 2 that ends 2 / 65535
    // above the maximum.
    ASSERT_LE(x, 1.0f + 2.0f / 65535.0f);
  }
}

TEST_F(RandomTest, AStirNearTheTableEndWrapsToItsStart) {
  // Cursor 4 lands on 254: the stir reads bytes 254, 255, 0 and 1.
  UpdateRandom(254);
  uint32_t x = RandomTableAt(254) + RandomTableAt(255);
  // The remainder keeps the shift below 32, since shifting a 32-bit value by 32 or more is
  // undefined.
  x <<= (RandomTableAt(0) + 8) % 32;
  x <<= (RandomTableAt(1) + 16) % 32;
  x <<= 24;
  EXPECT_EQ(GetRandomState().ri4, 254);
  EXPECT_EQ(GetRandomState().randomizer, x);
  UpdateRandom(-254);  // a negative seed steps the cursor back
  EXPECT_EQ(GetRandomState().ri4, 0);
}

TEST_F(RandomTest, AStirAddsTheShiftedPairToTheAccumulator) {
  // At cursor 6 the pair 190 + 65 is shifted by 1, 2 and 24 bits: only its low bits survive, at the top.
  UpdateRandom(6);
  // 190 + 65 = 255, shifted by 27 bits in all, keeps only its five lowest bits: 0xF8000000.
  EXPECT_EQ(GetRandomState().randomizer, 0xF8000000u);
  UpdateRandom(0);  // the same cursor again: added twice, modulo 2^32
  EXPECT_EQ(GetRandomState().randomizer, 0xF0000000u);
}

TEST_F(RandomTest, TheSameStirsAndDrawsRepeatTheSequence) {
  auto run = [] {
    ResetRandom();
    std::vector<float> out;
    for (int i = 0; i < 50; ++i) {
      // Seeds run from -40 at i = 0 to 597 at i = 49, so both negative steps and steps longer than
      // the table are repeated.
      if (i % 7 == 0) UpdateRandom(i * 13 - 40);
      out.push_back(GetRandomNumber(0.0f, 100.0f));
    }
    return out;
  };
  EXPECT_EQ(run(), run());
}

}  // namespace
