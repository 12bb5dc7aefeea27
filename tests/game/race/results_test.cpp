// The results file on bikes built as the race builds them (bike_rig.h): its
// layout, the racer times and gaps in race order, the state CRC that tells
// one physical outcome from another, and failing to write.
#include "game/race/results.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/records/race_state.h"
#include "game/records/race_stats.h"
#include "physics/dynamics/rigid_body.h"
#include "rigs/game/bike_rig.h"

namespace {

using bike_test::BikeRig;

// Splits at newlines. getline gives no empty string after a final newline, so a text that ends in
// one yields exactly its lines, which the line count of a block relies on.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Splits at tabs. An empty last field would be lost, so checking the column count also shows that
// the last column holds something.
std::vector<std::string> columns(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string c; std::getline(in, c, '\t');) out.push_back(c);
  return out;
}

// The tab in the prefix keeps the "racers" count line out of the result.
std::vector<std::string> racerLines(const std::string& text) {
  std::vector<std::string> out;
  for (const std::string& l : lines(text))
    if (l.rfind("racer\t", 0) == 0) out.push_back(l);
  return out;
}

// Gives the whole state line, or an empty string if there is none; two texts without a state line
// compare equal, so the EXPECT_NE checks on it fail rather than pass.
std::string stateOf(const std::string& text) {
  for (const std::string& l : lines(text))
    if (l.rfind("state\t", 0) == 0) return l;
  return "";
}

// Three racers on flat ground, a row apart, named, ridden for `halfSteps`
// with bike 0 on full throttle; then the results text.
class ResultsRace {
 public:
  // Sets the global options to a three lap race and adds the bikes in index order, so names[i]
  // belongs to CQmGame::bike[i]. Framecounter is global too and starts from 0 here, otherwise the
  // frame count in the text would depend on the tests run before.
  ResultsRace() : rig(bike_test::flatGround()) {
    gameOptions.timeOrLap = 1;
    gameOptions.duration = 3;
    std::strcpy(gameOptions.WorldFile, "o01.bin");
    gameOptions.gameEndState = GAME_END_RACE_FINISHED;
    const char* names[] = {"Ash Verrow", "Brin Tallo", "Cade Musk"};
    for (int i = 0; i < 3; ++i) {
      PhysBike* bike = rig.addBike();
      std::strcpy(bike->playerName, names[i]);
      bike->setStartPos({2000.0f + 400.0f * float(i), 0.0f, 2000.0f}, {0.0f, 0.0f, 1.0f});
    }
    Framecounter = 0;
  }
  ~ResultsRace() { Framecounter = 0; }

  // A frame is counted on every even k, so two half steps make one frame: 60 half steps give 30. k
  // starts again at 0 on each call, so ride(10) twice counts 5 + 5.
  void ride(int halfSteps) {
    for (int k = 0; k < halfSteps; ++k) {
      if (k % 2 == 0) ++Framecounter;
      rig.ride(1, bike_test::bit(BIKEACTION_ACCEL), bike_test::parms(255));
    }
  }

  BikeRig rig;
};

// The text of a race ridden for `halfSteps`, kept in room made before the race
// (the rig checks that the engine heap is back where it was when it goes).
std::string ridden(int halfSteps) {
  std::string text;
  text.reserve(4096);
  {
    // The race lives in this inner block so that it is gone, its rig included, before the text is
    // returned.
    ResultsRace race;
    race.ride(halfSteps);
    text.assign(raceResultsText(gameOptions, 0));
  }
  return text;
}

TEST(ResultsFile, TheBlockNamesTheRaceThenEachRacerThenAwardsThenState) {
  ResultsRace race;
  race.ride(60);
  PhysBike* const* bikes = CQmGame::bike;
  // Set by hand after the ride so that the time column is exactly 1.000 and the gap 0.000.
  bikes[0]->bikeStats.raceTime = 1.0f;
  bikes[1]->bikeStats.raceTime = 1.0f;
  bikes[2]->bikeStats.raceTime = 1.0f;
  // Bits 0 and 2, which the awards line prints as 0x00000005.
  bikes[0]->trackBonus.awardRecieved = 0x5;
  bikes[0]->bikeStats.holeShot = 1;
  bikes[0]->nitrosAvailable = 2;
  // What the race end wrote: places for the racers that rode, 0 for the slots no racer took.
  const int32_t places[8] = {2, 3, 1, 0, 0, 0, 0, 0};
  for (int i = 0; i < 8; ++i) gameOptions.sInfo[i].riderPos = places[i];
  const int32_t won[5] = {1, 0, 1, 0, 0};
  for (int i = 0; i < 5; ++i) gameOptions.trackBonusAwardsFinished[i] = won[i];
  const std::vector<std::string> got = lines(raceResultsText(gameOptions, 2));
  // Eight lines up to globalTime, three racers, then awards, updateGame, places,
  // trackBonusAwardsFinished and state. The indexes below depend on this count, so a wrong one
  // ends the test here.
  ASSERT_EQ(got.size(), 16u);
  EXPECT_EQ(got[0], "race");
  EXPECT_EQ(got[1], "world\to01.bin");
  EXPECT_EQ(got[2], "type\toutdoor");
  EXPECT_EQ(got[3], "length\t3\tlaps");
  EXPECT_EQ(got[4], "racers\t3");
  EXPECT_EQ(got[5], "gameEndState\t0");
  EXPECT_EQ(got[6], "Framecounter\t30");
  ASSERT_EQ(got[7].substr(0, 11), "globalTime\t");
  // 60 half steps of 0.01667 s come to 1.0002 s; the tolerance allows for the sum and the printed
  // rounding.
  EXPECT_NEAR(std::stof(got[7].substr(11)), 60 * 0.01667f, 0.001f);
  const std::vector<std::string> first = columns(got[8]);
  ASSERT_EQ(first.size(), 14u);
  EXPECT_EQ(first[0], "racer");
  EXPECT_EQ(first[1], "1");
  EXPECT_EQ(first[2], "0");
  EXPECT_EQ(first[3], "Ash Verrow");
  EXPECT_EQ(first[4], "1.000");  // not finished: its race time
  EXPECT_EQ(first[5], "0.000");
  EXPECT_EQ(first[6], "0");   // laps
  EXPECT_EQ(first[7], "-");   // no lap times
  EXPECT_EQ(first[8], "-");   // no fastest lap
  EXPECT_EQ(first[11], "1");  // hole shot
  EXPECT_EQ(got[11],
            "awards\ttrackBonusBits\t0x00000005\tallTrackBonuses\t0\tlastTrackBonus\t-1\tholeShot\t1\tpickups\t0\t"
            "targetJump\t0\tstuntAdvantageLevel\t0\tnitros\t2");
  EXPECT_EQ(got[12], "updateGame\t2");
  EXPECT_EQ(got[13], "places\t2\t3\t1\t0\t0\t0\t0\t0");
  EXPECT_EQ(got[14], "trackBonusAwardsFinished\t1\t0\t1\t0\t0");
  // The tag with its tab is six characters, and the 32-bit CRC takes eight more.
  ASSERT_EQ(got[15].size(), 6u + 8u);
  EXPECT_EQ(got[15].substr(0, 6), "state\t");
  // ResultsRace does not set the places and awards, so they are zeroed here for the tests that
  // follow.
  for (_SeriesInfo& s : gameOptions.sInfo) s.riderPos = 0;
  for (int32_t& w : gameOptions.trackBonusAwardsFinished) w = 0;
}

TEST(ResultsFile, TimesGapsAndLapsFollowTheRaceOrder) {
  ResultsRace race;
  PhysBike* const* bikes = CQmGame::bike;
  // Racer 2 won in 61.25 s with three laps; racer 0 finished second; racer 1 is still riding.
  CStats& winner = bikes[2]->bikeStats;
  winner.currentLapCount = 3;
  winner.lapTimes[0] = 21.5f;
  winner.lapTimes[1] = 19.75f;
  winner.lapTimes[2] = 20.0f;
  winner.fastestLapTime = 19.75f;
  winner.finishTime = 61.25f;
  // Later than the finish time on purpose: once a racer has finished, the finish time is what the
  // row must show.
  winner.raceTime = 70.0f;
  winner.stuntScore = 1500;
  winner.numStuntsPerformed = 4;
  winner.crashCount = 2;
  bikes[2]->curLap = 3;
  bikes[2]->curWayTime = 123.456f;
  bikes[0]->bikeStats.finishTime = 64.0f;
  // The laps column follows curLap: this racer has no other lap value set here, yet its row must
  // show 3.
  bikes[0]->curLap = 3;
  bikes[1]->bikeStats.raceTime = 70.0f;  // finishTime still 1.0e8
  bikes[1]->curLap = 2;
  // The order is held as pointers to the bikes' own stats, from which the text has to find the
  // racer's index and name again.
  CStats::racePositions[0] = &winner;
  CStats::racePositions[1] = &bikes[0]->bikeStats;
  CStats::racePositions[2] = &bikes[1]->bikeStats;

  const std::vector<std::string> racers = racerLines(raceResultsText(gameOptions, 0));
  ASSERT_EQ(racers.size(), 3u);
  struct Row {
    const char *rank, *index, *name, *time, *gap, *laps;
  };
  const Row rows[] = {{"1", "2", "Cade Musk", "61.250", "0.000", "3"},
                      {"2", "0", "Ash Verrow", "64.000", "2.750", "3"},
                      {"3", "1", "Brin Tallo", "70.000", "8.750", "2"}};
  for (size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const std::vector<std::string> c = columns(racers[k]);
    ASSERT_EQ(c.size(), 14u);
    EXPECT_EQ(c[1], rows[k].rank);
    EXPECT_EQ(c[2], rows[k].index);
    EXPECT_EQ(c[3], rows[k].name);
    EXPECT_EQ(c[4], rows[k].time);
    EXPECT_EQ(c[5], rows[k].gap);
    EXPECT_EQ(c[6], rows[k].laps);
  }
  const std::vector<std::string> c = columns(racers[0]);
  EXPECT_EQ(c[7], "21.500,19.750,20.000");
  EXPECT_EQ(c[8], "19.750");
  EXPECT_EQ(c[9], "1500");
  EXPECT_EQ(c[10], "2");
  EXPECT_EQ(c[11], "0");
  EXPECT_EQ(c[12], "123.456");
  EXPECT_EQ(c[13], "4");
}

TEST(ResultsFile, ATimeRaceGivesItsLengthInSeconds) {
  ResultsRace race;
  // Changed after the constructor, which chose laps: with 0 here the same duration field counts
  // seconds.
  gameOptions.timeOrLap = 0;
  gameOptions.duration = 60;
  gameOptions.trackType = TRACKTYPE_BAJA;
  const std::vector<std::string> got = lines(raceResultsText(gameOptions, 0));
  EXPECT_EQ(got[2], "type\tbaja");
  EXPECT_EQ(got[3], "length\t60\tseconds");
}

TEST(ResultsFile, IdenticalRacesWriteIdenticalBytesAndAMovedBikeAnotherState) {
  const std::string a = ridden(90);
  const std::string b = ridden(90);
  const std::string longer = ridden(120);
  EXPECT_EQ(a, b);
  // A race ridden longer ends elsewhere.
  EXPECT_NE(stateOf(longer), stateOf(a));

  ResultsRace race;
  race.ride(90);
  const std::string same = raceResultsText(gameOptions, 0);
  // A race built directly in this test must match the ones built in ridden(), so the text may not
  // depend on how often a race was set up before.
  EXPECT_EQ(same, a);
  const uint32_t before = raceStateCrc();
  // One bike a centimetre further on, or turning a little faster: another state.
  PhysBike* bike = CQmGame::bike[1];
  bike->chassis->m_position.x += 0.01f;
  EXPECT_NE(raceStateCrc(), before);
  const std::string moved = raceResultsText(gameOptions, 0);
  EXPECT_NE(stateOf(moved), stateOf(a));
  // The racer rows hold times and counts but no positions, so the shift shows up in the state line
  // alone.
  EXPECT_EQ(racerLines(moved), racerLines(a));
  // Bike 1 started at x = 2400, and floats from 2048 to 4096 are 1/4096 apart. Adding 0.01 moves x
  // by 41 such steps and subtracting it takes the same 41 off, so the exact bits, and with them
  // the CRC, come back.
  bike->chassis->m_position.x -= 0.01f;
  EXPECT_EQ(raceStateCrc(), before);
  bike->chassis->m_angularVelocity.y += 0.001f;
  EXPECT_NE(raceStateCrc(), before);
}

TEST(ResultsFile, BlocksAreAppendedAndAnUnwritablePathIsAFailure) {
  const std::string path = ::testing::TempDir() + "qm_results_test.txt";
  // Blocks are appended, so a file left by an earlier run would raise the count below.
  std::remove(path.c_str());
  ResultsRace race;
  race.ride(10);
  ASSERT_TRUE(writeRaceResults(path.c_str(), gameOptions, 0));
  race.ride(10);
  ASSERT_TRUE(writeRaceResults(path.c_str(), gameOptions, 0));
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int blocks = 0;
  // Compares the whole line, since "racer" and "racers" lines begin with the same letters.
  for (const std::string& l : lines(text)) blocks += l == "race" ? 1 : 0;
  EXPECT_EQ(blocks, 2);
  EXPECT_EQ(text.back(), '\n');
  std::remove(path.c_str());

  // The cast gives the null the same type as the two strings, without which the list has no common
  // element type.
  for (const char* bad : {"/nonexistent-folder/results.txt", "", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(bad == nullptr ? "null" : bad);
    EXPECT_FALSE(writeRaceResults(bad, gameOptions, 0));
  }
  EXPECT_FALSE(writeRaceResults(::testing::TempDir().c_str(), gameOptions, 0));  // a folder
}

}  // namespace
