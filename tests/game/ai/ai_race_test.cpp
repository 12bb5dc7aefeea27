// Computer riders racing on the generated worlds (ai_race_rig.h): they leave
// the grid one after another and ride their lines lap after lap.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "game/model/random.h"
#include "rigs/game/ai_race_rig.h"
#include "tests/game/model/console_capture.h"

namespace {

using ai_test::AiRaceRig;

TEST(AiRace, ComputerRidersLeaveTheGridAndGainWayTimeAndLapsOnTheIndoorWorld) {
  ConsoleCapture console;
  AiRaceRig race("i04", 2);
  CQmGame::performance = PERFORMANCE_SLOW;
  ASSERT_GT(race.lapLength(), 0.0f);
  constexpr int kPicturesPerSecond = 30;  // two half-steps of 1/60 s
  std::vector<float> windowStart(race.ai.size(), AiRaceRig::kGridWayTime);
  // The finish bound of the whole-race tests (ai_rig_race_test.cpp) on this world: 6 L / v_top + 10 s
  // from the gate, L 62630 and v_top 4169.
  constexpr int kLapsBy = 102;  // the gate at 2 s
  std::vector<int> lapsAtTheBound(race.ai.size(), 0);
  for (int second = 1; second <= 110; ++second) {
    for (int k = 0; k < kPicturesPerSecond; ++k) {
      race.picture();
      race.trackWraps();
    }
    if (second == kLapsBy)
      for (size_t i = 0; i < race.ai.size(); ++i) lapsAtTheBound[i] = race.rig.bikes[i]->curLap;
    if (second % 10 != 0) continue;
    // Every rider gains way time in every 10 s, the first one (gate at 2 s) included.
    for (size_t i = 0; i < race.ai.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "racer " << i << " at " << second << " s");
      const PhysBike& b = *race.rig.bikes[i];
      ASSERT_TRUE(std::isfinite(b.position.x) && std::isfinite(b.position.y) && std::isfinite(b.position.z));
      EXPECT_GE(race.progress(i) - windowStart[i], 1000.0f);
      windowStart[i] = race.progress(i);
    }
  }
  // Three laps (about 30 s each at level 2) within the bound.
  for (size_t i = 0; i < race.ai.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_GE(lapsAtTheBound[i], 3);
    EXPECT_GT(race.ai[i]->processCalls, 0u);
  }
}

// Every rider's position after 30 s of a level-2 race at stride 2.
std::vector<qmVector3d> positionsAfter30s() {
  // Made before the race: the rig counts the heap blocks it leaves behind.
  std::vector<qmVector3d> out(AiRaceRig::kRacers);
  ResetRandom();
  AiRaceRig race("i04", 2);
  CQmGame::performance = PERFORMANCE_SLOW;
  for (int k = 0; k < 30 * 30; ++k) race.picture();
  for (size_t i = 0; i < out.size(); ++i) out[i] = race.rig.bikes[i]->position;
  return out;
}

TEST(AiRace, TwoRunsEndInBitIdenticalPositions) {
  ConsoleCapture console;
  const std::vector<qmVector3d> first = positionsAfter30s();
  const std::vector<qmVector3d> second = positionsAfter30s();
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::memcmp(&first[i], &second[i], sizeof(qmVector3d)), 0);
    EXPECT_GT(first[i].x * first[i].x + first[i].z * first[i].z, 0.0f);
  }
}

}  // namespace
