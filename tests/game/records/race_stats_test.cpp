/*
 * Drives a racer's CStats through the events of a race by hand: stunts recorded and scored, jumps
 * opened and closed, laps set, racers ordered, the hole shot given. Each racer is a RacerDouble
 * held by the fixture's model, and its statistics find the bike through bikeId. Part of CStats is
 * static and shared by all racers (leader times, race order, hole shot), so a test that runs
 * several cases calls newRace, which deletes the bikes and with them clears that state. Inputs
 * such as _currentLapTime must be set before the call that reads them.
 */
#include "game/records/race_stats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/world/subtile_model.h"
#include "game/world/terrain_type.h"
#include "game/world/world_file.h"
#include "racer_double.h"

namespace {

using RaceStatsTest = RaceTest;

// One stunt of the jump in progress, as the rider view records it.
void addStunt(CStats& s, int32_t stunt, int32_t points, float hold, bool landed, const char* name) {
  // The arrays run in parallel, and the count is both the next free slot and the number of stunts.
  // Nothing here checks the slot against the arrays' size, so a test sets numStuntsThisJump back
  // to 0 before it records a new jump.
  const int32_t i = s.numStuntsThisJump++;
  s.stuntsPerformedThisJump[i] = stunt;
  s.stuntPointValue[i] = points;
  s.stuntsHeldThisJump[i] = hold;
  s.stuntLanded[i] = landed ? 1 : 0;
  std::strncpy(s.stuntName[i], name, sizeof s.stuntName[i]);
}

TEST_F(RaceStatsTest, RepeatsLoseAHundredDownToAHundredAndTheLastLandedStuntRaisesTheMultiplier) {
  RacerDouble& bike = addBike();
  CStats& s = bike.bikeStats;
  // Five repeats take 5 x 100 from the 500 points and leave 0, which is raised to the minimum of
  // 100. One stunt that is not landed gives a multiplier of 1.
  s.stuntsPerformed[3] = 5;  // scored five times before
  addStunt(s, 3, 500, 0.0f, false, "Whip It Good");
  EXPECT_EQ(s.calculateStuntScore(), 100) << "a sixth 500 is worth the minimum, once";
  EXPECT_EQ(s.stuntsPerformed[3], 6);
  EXPECT_EQ(s._stuntsToHudStuntRepeatScores[0], 500);

  s.numStuntsThisJump = 0;
  addStunt(s, 21, 500, 0.0f, false, "Backflip");
  addStunt(s, 22, 800, 0.0f, true, "Barrel Roll");
  EXPECT_EQ(s.calculateStuntScore(), 3900) << "(500 + 800) x (2 stunts + 1 landed)";
  EXPECT_EQ(s._stuntsToHudStuntMultiplier, 3);
  EXPECT_EQ(s._stuntsToHudTotalScoreThisJump, 3900);
  // The race total runs over both jumps: 100 + 3900 points, and 1 + 2 stunts.
  EXPECT_EQ(s.stuntScore, 4000);
  EXPECT_EQ(s.numStuntsPerformed, 3);
  EXPECT_STREQ(s._stuntsToHudStuntStrings[1], "Barrel Roll");
  EXPECT_EQ(s._stuntsToHudStuntScores[1], 800);
  EXPECT_EQ(s._isStuntsToHudActive, 1) << "a human's jump shows on the HUD";
}

TEST_F(RaceStatsTest, HoldsAddPointsAndNamesAreCutToTheHudLine) {
  RacerDouble& bike = addBike();
  bike.isCPU = true;
  CStats& s = bike.bikeStats;
  addStunt(s, 4, 600, 60.0f, false, "Superman Fender Grab and a name far longer than the HUD line");
  EXPECT_EQ(s.calculateStuntScore(), 700) << "600 + 1.6667 x 60, once";
  EXPECT_EQ(std::strlen(s._stuntsToHudStuntStrings[0]), 29u);
  EXPECT_EQ(s._isStuntsToHudActive, 0) << "a computer rider's jump does not show";

  // With an empty jump both the sum and the multiplier must come out as 0, and not keep the values
  // of the jump before.
  s.numStuntsThisJump = 0;
  EXPECT_EQ(s.calculateStuntScore(), 0) << "no stunts, no multiplier";
  EXPECT_EQ(s._stuntsToHudStuntMultiplier, 0);
}

// A stunt code outside the 26 stunts (the rider view's to keep right) scores without a count to read or raise.
TEST_F(RaceStatsTest, AStuntOutsideTheTableIsScoredWithoutACount) {
  // Codes 26 and -1 lie just past either end of the table, so using them as an index would touch
  // memory next to it. The points still count: (500 + 500) x 2 stunts = 2000.
  CStats& s = addBike().bikeStats;
  addStunt(s, 26, 500, 0.0f, false, "?");
  addStunt(s, -1, 500, 0.0f, false, "?");
  EXPECT_EQ(s.calculateStuntScore(), 2000);
  for (int8_t count : s.stuntsPerformed) EXPECT_EQ(count, 0);
}

// One score at one difficulty, with the level, nitros and percent expected after a single
// updateStuntAdvantage on a fresh bike.
struct AdvantageCase {
  int32_t difficulty;
  int32_t score;
  int32_t level;
  int32_t nitros;  // from 4 available
  int32_t percent;
};

TEST_F(RaceStatsTest, StuntScoreEarnsAdvantageLevelsAndNitrosByDifficulty) {
  // Difficulty 0 doubles the score, 1 takes it one and a half times, and others leave it as it is.
  // For 3900 at difficulty 0 that is 7800: past 3000 and 6000, so level 2, and (7800 - 6000) x 100
  // / 3000 = 60 percent. The two levels would bring 4 nitros to 6, which the limit cuts to 5. The
  // percent is cut and not rounded: 2999 of 3000 gives 99.
  const AdvantageCase cases[] = {
      {0, 3900, 2, 5, 60},                       // 7800 passes 3000 and 6000; 1800 of the 3000 to 9000
      {0, 1500, 1, 5, 0},                        // 3000 just reaches the first level
      {1, 3900, 1, 5, 95},                       // 5850: (5850 - 3000) x 100 / 3000
      {2, 3900, 1, 5, 30}, {7, 2999, 0, 4, 99},  // any other difficulty counts once
  };
  for (const AdvantageCase& c : cases) {
    SCOPED_TRACE("difficulty " + std::to_string(c.difficulty) + ", score " + std::to_string(c.score));
    // Deletes the bike of the case before together with its model, so each case starts with a
    // level of 0.
    newRace();
    gameOptions.difficulty = c.difficulty;
    RacerDouble& bike = addBike();
    bike.nitrosAvailable = 4;
    bike.bikeStats.stuntScore = c.score;
    bike.bikeStats.updateStuntAdvantage();
    EXPECT_EQ(bike.bikeStats.stuntAdvantageLevel, c.level);
    EXPECT_EQ(bike.nitrosAvailable, c.nitros) << "one per level, at most 5";
    EXPECT_EQ((bike.flags & bikeFlagBit(BIKE_NITRO_EARNED)) != 0, c.level > 0);
    EXPECT_EQ(bike.bikeStats.getPercentOfNextStuntAdvantage(), c.percent);
  }
}

TEST_F(RaceStatsTest, TheAdvantageEndsAtLevelTwentyAndAZeroSpanGivesNoPercent) {
  gameOptions.difficulty = 2;
  RacerDouble& bike = addBike();
  // A score far above the last threshold: the level must stop at 20, the nitros at 5 although 20
  // levels were gained, and the percent is 0 because there is no next level to measure towards.
  bike.bikeStats.stuntScore = 600000;
  bike.bikeStats.updateStuntAdvantage();
  EXPECT_EQ(bike.bikeStats.stuntAdvantageLevel, 20);
  EXPECT_EQ(bike.nitrosAvailable, 5);
  EXPECT_EQ(bike.bikeStats.getPercentOfNextStuntAdvantage(), 0);

  RacerDouble& flat = addBike();
  flat.stuntAdvantageScale = 0.0f;  // every threshold 0
  flat.bikeStats.stuntScore = 10;
  // The level is set by hand so that a span between two levels is asked for. Both ends are 0,
  // which leaves nothing to divide by, and the answer must be 0.
  flat.bikeStats.stuntAdvantageLevel = 3;
  EXPECT_EQ(flat.bikeStats.getPercentOfNextStuntAdvantage(), 0);

  // The statistics of a bike the model does not hold earn nothing and measure nothing.
  CStats& orphan = addBike().bikeStats;
  // The id is replaced after addBike stored the right one, so the lookup finds no bike. Without
  // that lookup's result there is no scale and no nitro count to use, and the 9000 points must
  // earn no level.
  orphan.bikeId = 99;
  orphan.stuntScore = 9000;
  orphan.updateStuntAdvantage();
  EXPECT_EQ(orphan.stuntAdvantageLevel, 0);
  EXPECT_EQ(orphan.getPercentOfNextStuntAdvantage(), 0);
}

TEST_F(RaceStatsTest, AHopUnderHalfASecondChangesNothingAndALandingClosesTheJump) {
  RacerDouble& bike = addBike();
  CStats& s = bike.bikeStats;
  qmVector3d from(0.0f, 0.0f, 0.0f), to(300.0f, 0.0f, 400.0f);
  // The take-off lies in the target's jump area and the second landing in its landing area, which
  // together complete the target jump.
  s.inTargetJumpArea = 1;
  s.jumpStart(from, 10.0f);
  addStunt(s, 3, 400, 0.0f, false, "Whip It Good");
  // Only 0.4 s after the take-off, so the jump stays open with its stunt and its start. The
  // landing at 12.0 therefore still measures from 10.0 and gives 2.0 s of air.
  s.jumpLandSuccessful(to, 10.4f);
  EXPECT_EQ(s.jumpInProgress, 1);
  EXPECT_EQ(s.stuntScore, 0);
  EXPECT_EQ(s.numStuntsThisJump, 1);
  EXPECT_EQ(s.jumpDistance, 0.0f);

  s.inTargetLandArea = 1;
  s.jumpLandSuccessful(to, 12.0f);
  EXPECT_EQ(s.jumpInProgress, 0);
  EXPECT_EQ(s.stuntScore, 400);
  EXPECT_EQ(s.biggestStuntCombo, 1);
  EXPECT_FLOAT_EQ(s.jumpAirTime, 2.0f);
  EXPECT_FLOAT_EQ(s.biggestAirTime, 2.0f);
  // The distance comes from the two points: the square root of 300² + 400² is 500.
  EXPECT_FLOAT_EQ(s.jumpDistance, 500.0f);
  EXPECT_FLOAT_EQ(s.longestJump, 500.0f);
  EXPECT_EQ(s.targetJumpInProgress, 0);
  EXPECT_EQ(s.targetJumpCompleted, 1);

  s.jumpStart(from, 20.0f);
  addStunt(s, 3, 400, 0.0f, false, "Whip It Good");
  // A failed landing passes a time but no position, so there is no distance to measure, and the
  // records of the good jump must stand.
  s.jumpLandFailed(21.5f);
  EXPECT_EQ(s.jumpInProgress, 0);
  EXPECT_EQ(s.numStuntsThisJump, 0) << "a crash scores nothing";
  EXPECT_EQ(s.stuntScore, 400);
  EXPECT_FLOAT_EQ(s.longestJump, 500.0f);
  EXPECT_FLOAT_EQ(s.biggestAirTime, 2.0f);

  // The bike put back after that crash comes down and lands: no jump is open,
  // so nothing is measured (the air would be the race clock since 0).
  s.jumpLandSuccessful(to, 124.0f);
  EXPECT_FLOAT_EQ(s.biggestAirTime, 2.0f);
  EXPECT_FLOAT_EQ(s.jumpAirTime, 0.0f);
  EXPECT_FLOAT_EQ(s.longestJump, 500.0f);
  EXPECT_EQ(s.stuntScore, 400);
}

TEST_F(RaceStatsTest, TheFirstRacerToCloseALapSetsTheLeaderTimeAndTheOthersTheirGap) {
  gameOptions.duration = 3;
  CStats& a = addBike().bikeStats;
  CStats& b = addBike().bikeStats;
  // With the start at 5 s, a lap closed at 65 lasted 60 s and one closed at 67.5 lasted 62.5 s, so
  // the second racer is 2.5 s behind. The order of the two setLapTime calls decides who leads,
  // since the first to close a lap writes its leader time.
  CStats::startTime = 5.0f;
  a._currentLapTime = 60.0f;
  a.setLapTime(65.0f);
  b._currentLapTime = 62.5f;
  b.setLapTime(67.5f);
  EXPECT_FLOAT_EQ(CStats::leaderTimes[0], 60.0f);
  EXPECT_EQ(CStats::leaderIndex[0], a.index);
  EXPECT_EQ(CStats::leaderLapCount, 1);
  EXPECT_FLOAT_EQ(a.timeOffLeader, 0.0f);
  EXPECT_FLOAT_EQ(b.timeOffLeader, 2.5f);

  // Past the race's laps no leader time is kept.
  gameOptions.duration = 1;
  // This is the second lap of b in a race of one lap.
  b.setLapTime(130.0f);
  EXPECT_EQ(CStats::leaderLapCount, 1);
}

TEST_F(RaceStatsTest, LapSplitsFastestLapAndTheLapLimit) {
  // The long duration keeps the race length from limiting the leader times, so the loop below
  // reaches the end of the table itself. The race is completed through numLaps, which is set apart
  // from it.
  gameOptions.duration = 100;
  CStats& s = addBike().bikeStats;
  CStats::numLaps = 2;
  s._currentLapTime = 61.0f;
  s.setLapTime(70.0f);
  EXPECT_FLOAT_EQ(s._elapseTime, 61.0f) << "the first lap's split is its time";
  EXPECT_EQ(s.raceCompleted, 0);
  s._currentLapTime = 59.5f;
  s.setLapTime(130.0f);
  // The split is the lap before minus this lap, 61.0 - 59.5, so a faster lap gives a positive
  // number.
  EXPECT_FLOAT_EQ(s._elapseTime, 1.5f) << "faster than the lap before";
  EXPECT_FLOAT_EQ(s.fastestLapTime, 59.5f);
  EXPECT_EQ(s.raceCompleted, 1);
  // Two laps are closed already and these 48 make it 50. The lap time is an input of setLapTime
  // and is set again before each call.
  for (int lap = 3; lap <= 50; ++lap) {
    s._currentLapTime = 60.0f;
    s.setLapTime(70.0f + 60.0f * static_cast<float>(lap));
  }
  EXPECT_EQ(s.currentLapCount, 49) << "the 50th lap closed is not counted";
  EXPECT_EQ(CStats::leaderLapCount, 50) << "the last lap time slot is written once, never past it";
}

// The keys of two racers, index 0 for the first bike made and 1 for the second; `tie` names the
// key that decides the row.
struct OrderCase {
  const char* tie;
  float finish[2];
  int32_t laps[2];
  uint32_t checkpoint[2];
  float wayTime[2];
};

TEST_F(RaceStatsTest, TheRaceOrderTiesOnFinishThenLapsThenCheckpointThenWayTime) {
  // Racer 0 should come second in every case.
  const OrderCase cases[] = {
      {"finish", {70.0f, 65.0f}, {1, 1}, {0, 0}, {0.0f, 0.0f}},
      {"laps", {1.0e8f, 1.0e8f}, {1, 2}, {9, 0}, {9.0f, 0.0f}},
      {"checkpoint, unsigned", {1.0e8f, 1.0e8f}, {2, 2}, {5, 0x80000000u}, {9.0f, 0.0f}},
      {"way time", {60.0f, 60.0f}, {3, 3}, {4, 4}, {0.25f, 0.5f}},
  };
  // In the laps and checkpoint rows the keys further down favour racer 0, so a comparison in the
  // wrong order would put it first. The checkpoint 0x80000000 would be negative as a signed number
  // and lose to 5; unsigned it is far ahead.
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.tie);
    RacerDouble& first = addBike();
    RacerDouble& second = addBike();
    RacerDouble* bikes[] = {&first, &second};
    for (int i = 0; i < 2; ++i) {
      bikes[i]->bikeStats.finishTime = c.finish[i];
      bikes[i]->bikeStats.currentLapCount = c.laps[i];
      bikes[i]->currentCheckPoint = c.checkpoint[i];
      bikes[i]->curWayTime = c.wayTime[i];
    }
    // Sorts the shared table from the values just set; getRacePosition reads a racer's place from
    // it, counted from 1.
    CStats::updateRacePosition();
    EXPECT_EQ(first.bikeStats.getRacePosition(), 2);
    EXPECT_EQ(second.bikeStats.getRacePosition(), 1);
    // The comparison takes pointers to table entries, which are themselves pointers, hence the
    // address of a pointer. A racer compared with itself must give 0.
    const CStats* pa = &first.bikeStats;
    EXPECT_EQ(compareRacePosition(&pa, &pa), 0);
    // Both bikes are deleted here, so `first`, `second` and `pa` must not be used after it, and
    // the next row's bikes start again from index 0.
    newRace();
  }
}

TEST_F(RaceStatsTest, TheHoleShotGoesToTheFirstRacerOnItsTerrainOnce) {
  // A terrain-type map of hole-shot ground: every row of every cell reads one run of 112 samples.
  std::vector<uint8_t> map(world_file::kTypeLookBytes + 2, 0);
  // A run is two bytes, its length and its terrain, placed right after the look-up part, whose
  // zeros send each row to this first run.
  map[world_file::kTypeLookBytes] = 112;
  map[world_file::kTypeLookBytes + 1] = holeShot;
  // The grid size is shared and the fixture does not restore it, so it is kept here and put back
  // at the end; later tests would otherwise run with 64.
  const int32_t grid = CSubtileModel::gridSize;
  CSubtileModel::gridSize = 64;
  CTerrainType* terrain = CTerrainType::getInstance();
  terrain->setPointer(map.data(), static_cast<int64_t>(map.size()));

  RacerDouble& outside = addBike();
  RacerDouble& first = addBike();
  RacerDouble& second = addBike();
  outside.position = qmVector3d(-100.0f, 0.0f, -100.0f);  // off the map: out of bounds
  first.position = second.position = qmVector3d(1000.0f, 0.0f, 2000.0f);
  // A racer off the map asks first, to show that a failed try does not use up the race's one
  // award.
  outside.bikeStats.calculateHoleShot();
  EXPECT_EQ(outside.bikeStats.holeShot, -1);
  EXPECT_EQ(CStats::holeShotAwarded, 0);
  first.bikeStats.calculateHoleShot();
  second.bikeStats.calculateHoleShot();
  // Asking again after the award is given must not take it away from the racer who holds it.
  first.bikeStats.calculateHoleShot();
  EXPECT_EQ(first.bikeStats.holeShot, 1);
  EXPECT_EQ(second.bikeStats.holeShot, -1) << "one hole shot a race";
  EXPECT_EQ(CStats::holeShotAwarded, 1);

  delete terrain;
  CSubtileModel::gridSize = grid;
}

TEST_F(RaceStatsTest, RacersEnterTheOrderAsMadeAndTheLastOneGoneClearsTheRace) {
  CStats& a = addBike().bikeStats;
  CStats& b = addBike().bikeStats;
  EXPECT_EQ(a.index, 0);
  EXPECT_EQ(b.index, 1);
  EXPECT_EQ(CStats::racerCount, 2);
  EXPECT_EQ(b.getRacePosition(), 2);
  CStats::pickupsCount = 5;
  CStats::holeShotAwarded = 1;
  // Deletes both bikes, so `a` and `b` are dead from here on and only the static members may be
  // read. The last statistics to go reset the shared race state.
  newRace();
  EXPECT_EQ(CStats::racerCount, 0);
  EXPECT_EQ(CStats::holeShotAwarded, 0);
  EXPECT_EQ(CStats::racePositions[0], nullptr);
  EXPECT_EQ(CStats::pickupsCount, 5) << "the track's pickups outlive the racers";

  // A ninth racer stays out of the order; it still places first when asked.
  for (int i = 0; i < 8; ++i) addBike();
  // The order holds eight racers. A racer that is not in it has no place to find, and the answer
  // is then 1.
  CStats& ninth = addBike().bikeStats;
  EXPECT_EQ(CStats::racerCount, 8);
  EXPECT_EQ(ninth.getRacePosition(), 1);
  // No check follows: the sort has to return normally while a racer exists that is not in the
  // table.
  CStats::updateRacePosition();
}

}  // namespace
