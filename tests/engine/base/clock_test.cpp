/*
 * Checks the engine clock by pumping vertical blanks by hand, with ovClockMaintenance hooked to
 * each one, and comparing seconds and cycle counts with exact values.
 */
#include "engine/base/clock.h"

#include <gtest/gtest.h>

#include "platform/kernel/vblank.h"

namespace {

void tick(void*) { ovClockMaintenance(); }

// The clock is global, so it is reset on both sides of a test, and the hook is removed before the
// last reset.
class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ovClockReset();
    ASSERT_TRUE(kernelVblankAddHook(tick, nullptr));
  }
  void TearDown() override {
    kernelVblankRemoveHook(tick, nullptr);
    ovClockReset();
  }
};

TEST_F(ClockTest, SecondsCountFromTheFirstBlank) {
  EXPECT_EQ(ovClockGetSeconds(), 0.0f);
  for (int n = 1; n <= 130; ++n) {
    kernelVblankPump();
    // The first blank is time zero, so n blanks span n - 1 intervals; 130 blanks give 129.
    const float expected = static_cast<float>(uint64_t(n - 1) * kCyclesPerVblank) / 294912000.0f;
    ASSERT_EQ(ovClockGetSeconds(), expected) << "after " << n << " blanks";
    ASSERT_NEAR(ovClockGetSeconds(), (n - 1) / 60.0, 1e-5);
    ASSERT_EQ(x_GetTime(), ovClockGetSeconds());
  }
  EXPECT_EQ(ovClockGetFrameCycles(), 0u);
  EXPECT_EQ(ovClockGetCycles(), uint64_t{129} * kCyclesPerVblank);
}

TEST_F(ClockTest, ChargedCyclesShowWithinTheFrame) {
  kernelVblankPump();
  kernelVblankPump();
  kernelChargeCycles(123456);
  EXPECT_EQ(ovClockGetFrameCycles(), 123456u);
  EXPECT_EQ(ovClockGetCycles(), uint64_t{kCyclesPerVblank} + 123456u);
  kernelVblankPump();
  // The next blank starts a new frame, so the 123456 charged cycles vanish from the frame count
  // and are not added to the total.
  EXPECT_EQ(ovClockGetFrameCycles(), 0u);
  // The charged work ran inside that blank's interval: blanks stay on the 60 Hz grid.
  EXPECT_EQ(ovClockGetCycles(), uint64_t{2} * kCyclesPerVblank);
  EXPECT_EQ(ovClockGetCPUClockSpeed(), 294912000.0f);
}

}  // namespace
