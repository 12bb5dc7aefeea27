/*
 * Pins the random generator to an exact sequence, since code that draws from it depends on both
 * the values and the number of draws. Each test begins from the reset state, and expected values
 * are either constants or come from a 32-bit recurrence run alongside.
 */
#include "engine/base/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace {

class RandTest : public testing::Test {
 protected:
  void SetUp() override { x_srand_reset(); }
};

// From state 1 the first step gives 214013 + 2531011 = 2745024, and shifting that right by 16 bits
// leaves 41.
TEST_F(RandTest, FirstValuesFromStartState) {
  EXPECT_EQ(x_rand(), 41);
  EXPECT_EQ(x_rand(), 18467);
  EXPECT_EQ(x_rand(), 6334);
}

// The 64-bit state must give exactly the numbers of the 32-bit generator,
// long after the state has wrapped.
TEST_F(RandTest, MatchesThirtyTwoBitGenerator) {
  uint32_t state = 1;
  for (int i = 0; i < 100000; ++i) {
    state = state * 214013u + 2531011u;
    const int expected = static_cast<int>((state >> 16) & 0x7FFF);
    ASSERT_EQ(x_rand(), expected) << "draw " << i;
  }
}

TEST_F(RandTest, ResetRestartsTheSequence) {
  for (int i = 0; i < 10; ++i) x_rand();
  x_srand_reset();
  EXPECT_EQ(x_rand(), 41);
}

TEST_F(RandTest, RandIntSingleValueRangeIsAlwaysThatValue) {
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(x_rand_int(5, 5), 5);
  // Each call still draws, so the sequence stays where the program expects it.
  x_srand_reset();
  x_rand_int(5, 5);
  EXPECT_EQ(x_rand(), 18467);
}

TEST_F(RandTest, RandIntIsLoPlusDrawModSpan) {
  struct Case {
    int lo, hi;
  };
  const Case cases[] = {{0, 1},     {-3, 3},           {10, 20},          {0, 32767},
                        {1, 40000}, {-100000, 100000}, {INT_MIN, INT_MAX}, {INT_MAX, INT_MAX}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "lo " << c.lo << " hi " << c.hi);
    x_srand_reset();
    uint32_t state = 1;
    // Needs 64 bits, as INT_MIN to INT_MAX spans 2^32 values. For -3 to 3 the span is 7, so the
    // first draw gives -3 + 41 % 7 = 3.
    const int64_t span = static_cast<int64_t>(c.hi) - c.lo + 1;
    for (int i = 0; i < 1000; ++i) {
      state = state * 214013u + 2531011u;
      const int64_t draw = (state >> 16) & 0x7FFF;
      const int got = x_rand_int(c.lo, c.hi);
      ASSERT_EQ(got, c.lo + draw % span) << "draw " << i;
      ASSERT_GE(got, c.lo);
      ASSERT_LE(got, c.hi);
    }
  }
}

TEST_F(RandTest, RandIntReversedRangeGivesLoWithoutDrawing) {
  EXPECT_EQ(x_rand_int(7, 3), 7);
  EXPECT_EQ(x_rand_int(0, -1), 0);
  EXPECT_EQ(x_rand_int(INT_MAX, INT_MIN), INT_MAX);
  // Still the first value, so none of the three calls advanced the state.
  EXPECT_EQ(x_rand(), 41);
}

}  // namespace
