#include "platform/kernel/timing_zones.h"

#include <gtest/gtest.h>

namespace {

uint64_t g_now = 0;
uint64_t fakeClock() { return g_now; }

class TimingZones : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now = 1000;
    timingZonesSetClock(fakeClock);
  }
  void TearDown() override {
    timingZonesEnable(false);
    timingZonesSetClock(nullptr);
  }
  static uint64_t ns(TimingZone z) { return timingZoneTotals().nanoseconds[static_cast<int>(z)]; }
  static uint64_t entries(TimingZone z) { return timingZoneTotals().entries[static_cast<int>(z)]; }
};

TEST_F(TimingZones, OffTheyCountNothing) {
  {
    const TimingZoneScope zone(TimingZone::Gs);
    g_now += 500;
  }
  for (int z = 0; z < kTimingZoneCount; ++z) {
    EXPECT_EQ(timingZoneTotals().nanoseconds[z], 0u);
    EXPECT_EQ(timingZoneTotals().entries[z], 0u);
  }
}

// Render 10 + 5, its GS 20 of which its mix 7 (a zone opened inside another counts as its
// own), then outside every zone 100, then the GS again 3: each zone holds only its own time.
TEST_F(TimingZones, ANestedZoneTakesItsTimeOutOfTheZoneAroundIt) {
  timingZonesEnable(true);
  {
    const TimingZoneScope render(TimingZone::Render);
    g_now += 10;
    {
      const TimingZoneScope gs(TimingZone::Gs);
      g_now += 8;
      {
        const TimingZoneScope mix(TimingZone::SoundMix);
        g_now += 7;
      }
      g_now += 12;
    }
    g_now += 5;
  }
  g_now += 100;
  {
    const TimingZoneScope gs(TimingZone::Gs);
    g_now += 3;
  }
  EXPECT_EQ(ns(TimingZone::Render), 15u);
  EXPECT_EQ(ns(TimingZone::Gs), 23u);
  EXPECT_EQ(ns(TimingZone::SoundMix), 7u);
  EXPECT_EQ(ns(TimingZone::Physics), 0u);
  EXPECT_EQ(entries(TimingZone::Gs), 2u);
  EXPECT_EQ(entries(TimingZone::Render), 1u);
}

// Switching on again clears the totals; a scope opened before the switch charges nothing
// when it closes, and the zones opened after it count as usual.
TEST_F(TimingZones, ASwitchClearsTheTotalsAndForgetsTheOpenScopes) {
  timingZonesEnable(true);
  {
    const TimingZoneScope before(TimingZone::Physics);
    g_now += 40;
    timingZonesEnable(true);
    {
      const TimingZoneScope after(TimingZone::Ai);
      g_now += 6;
    }
    g_now += 9;
  }
  EXPECT_EQ(ns(TimingZone::Physics), 0u);
  EXPECT_EQ(ns(TimingZone::Ai), 6u);
  EXPECT_EQ(entries(TimingZone::Physics), 0u);
}

}  // namespace
