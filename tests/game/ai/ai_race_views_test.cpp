// The AI race rig with its racers' views (ai_race_views.h): the stunts the
// computer riders decide on are played by the rider views and scored by the
// racers' statistics when the jump is landed, as in a race of the game;
// without the views no stunt is scored at all.
#include <gtest/gtest.h>

#include <memory>

#include "game/model/random.h"
#include "game/records/race_stats.h"
#include "rigs/game/ai_race_rig.h"
#include "rigs/game/ai_race_views.h"
#include "tests/game/model/console_capture.h"

namespace {

using ai_test::AiRaceRig;
using ai_test::AiRaceViews;

struct Scored {
  int stunts = 0, points = 0;
};

// 40 s of a race on i04 at the AI's top level: every rider over its big jump at least once.
Scored raceOnI04(bool views) {
  Scored out;
  ConsoleCapture console;
  ResetRandom();
  AiRaceRig race("i04", 3);
  CQmGame::performance = PERFORMANCE_VERY_FAST;
  std::unique_ptr<AiRaceViews> shown = views ? std::make_unique<AiRaceViews>(race) : nullptr;
  while (race.raceTime() < 40.0f) {
    race.decide();
    race.stepModel();
    if (shown) shown->update();
    race.advance();
  }
  for (const PhysBike* b : race.rig.bikes) {
    EXPECT_GE(b->bikeStats.stuntScore, 0);
    out.stunts += b->bikeStats.numStuntsPerformed;
    out.points += b->bikeStats.stuntScore;
  }
  return out;
}

TEST(AiRaceViews, TheRiderViewsPlayTheStuntsAndTheStatisticsScoreThoseLanded) {
  AiRaceViews::prepare();  // before the rig's heap guard
  const Scored with = raceOnI04(true), without = raceOnI04(false);
  EXPECT_GT(with.stunts, 0);
  EXPECT_GT(with.points, 0);
  EXPECT_EQ(without.stunts, 0);
  EXPECT_EQ(without.points, 0);
}

// f01's big kicker keeps a rider up 3-4 s: off it the computer riders chain
// stunts, each played by the rider view before the next is asked for, and the
// statistics score them together when the jump is landed. 36 s of race at the
// AI's top level: every rider over the kicker once.
TEST(AiRaceViews, OffTheBigKickerTheRidersChainStuntsAndLandThem) {
  AiRaceViews::prepare();
  ConsoleCapture console;
  ResetRandom();
  AiRaceRig race("f01", 3);
  CQmGame::performance = PERFORMANCE_VERY_FAST;
  AiRaceViews shown(race);
  while (race.raceTime() < 36.0f) {
    race.decide();
    race.stepModel();
    shown.update();
    race.advance();
  }
  int scored = 0, chained = 0;
  for (const PhysBike* b : race.rig.bikes) {
    if (b->bikeStats.numStuntsPerformed > 0) ++scored;
    if (b->bikeStats.biggestStuntCombo >= 2) ++chained;
  }
  EXPECT_GE(scored, 6);
  EXPECT_GE(chained, 3);
}

}  // namespace
