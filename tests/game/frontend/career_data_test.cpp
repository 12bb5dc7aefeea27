// The career rules without screens: defaults, points, the two sorts, booking
// a race's places and the end of a series.
#include "game/frontend/career_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/base/device_table.h"
#include "game/frontend/frontend_globals.h"
#include "game/records/game_options.h"

namespace {

// Checks the career rules straight on CareerData values, with no screen, pad or disc involved. A
// test makes a record with started(), changes some fields, calls one rule and compares the outcome
// with tables written out by hand. Tests on the CareerRules fixture also check console text: SetUp
// points the device table's print function at this list and TearDown puts the old function back.
// The list is a function static because the print function is a plain pointer, so the lambda
// stored there cannot capture the fixture.
std::vector<std::string>& lines() {
  static std::vector<std::string> l;
  return l;
}

// Console lines are kept while a test runs.
class CareerRules : public testing::Test {
 protected:
  void SetUp() override {
    // The list outlives each test, so lines kept by an earlier one would otherwise be counted
    // again.
    lines().clear();
    saved_ = x_DeviceTable()->FnPrint;
    x_DeviceTable()->FnPrint = [](const char* text) { lines().emplace_back(text); };
  }
  // Without this the device table would keep the test's lambda, and later tests in the same
  // program would print into the list.
  void TearDown() override { x_DeviceTable()->FnPrint = saved_; }
  static int printed(const std::string& text) {
    // Counts lines that contain the text, not occurrences: a line holding it twice counts once.
    return int(std::count_if(lines().begin(), lines().end(),
                             [&](const std::string& l) { return l.find(text) != std::string::npos; }));
  }

 private:
  void (*saved_)(const char*) = nullptr;
};

// A career in `series` with the standings named.
CareerData started(int series) {
  // A default record has currentseries -1, with which booking and the points sort do nothing, so
  // tests of those rules start from here.
  CareerData c;
  careerStartSeries(c, series);
  return c;
}

TEST(CareerPoints, PlacesScoreFromTheScaleAndOthersNothing) {
  // Indexed by place, so entry 0 is only padding and the loop starts at 1. Places 6 to 8 are real
  // places that happen to score 0.
  const int scale[9] = {0, 14, 6, 3, 2, 1, 0, 0, 0};
  for (int p = 1; p <= 8; ++p) EXPECT_EQ(careerPlacePoints(p), scale[p]) << "place " << p;
  // Numbers just outside 1 to 8 and far outside on both sides must give 0 rather than index the
  // scale.
  for (int p : {0, -1, 9, 100, -2147483647}) EXPECT_EQ(careerPlacePoints(p), 0) << "place " << p;
}

TEST(CareerDefaults, AFreshRecordOpensTheFirstSeriesOfEachKind) {
  const CareerData c;
  // Races in series 0 to 11, three series to a kind: series 5, the third of the second kind, has
  // eight.
  const int races[12] = {3, 4, 5, 4, 6, 8, 5, 6, 7, 2, 3, 4};
  EXPECT_EQ(c.used, 0);
  EXPECT_EQ(c.currentseries, -1);
  for (char ch : c.savename) EXPECT_EQ(ch, 0);
  for (int s = 0; s < kCareerSeriesSlots; ++s) {
    // 0 is open and -1 locked. Series 3 opens because 3 % 3 is 0, while series 4 stays locked
    // until series 3 is won. Slots from 12 up follow the same pattern although they have no races.
    EXPECT_EQ(c.status[s], s % 3 == 0 ? 0 : -1) << "series " << s;
    // Races are numbered from 1, so a fresh series stands at race 1, not 0.
    EXPECT_EQ(c.currentrace[s], 1) << "series " << s;
    EXPECT_EQ(c.numraces[s], s < 12 ? races[s] : 0) << "series " << s;
  }
  for (uint8_t skill : {c.Jumping, c.Cornering, c.Stability, c.Stunt}) EXPECT_EQ(skill, 1);
  EXPECT_EQ(c.abilitypoints, 0);
  EXPECT_EQ(c.ridernum, 0);
  EXPECT_EQ(c.bikenum, 0);
  for (int i = 0; i < 8; ++i) {
    EXPECT_STREQ(c.player[i].name, "NotInitialized");
    EXPECT_STREQ(c.playersorted[i].name, "NotInitialized");
    for (int s = 0; s < kCareerSeriesSlots; ++s) EXPECT_EQ(c.player[i].points[s], 0);
  }
}

TEST(CareerSeries, EachSeriesRacesItsTracksAndItsField) {
  // The std::string on one side makes this compare the text; two char pointers would compare
  // addresses.
  EXPECT_EQ(careerTrackCode(0, 1), std::string("b01"));
  EXPECT_EQ(careerTrackCode(8, 7), std::string("o04"));
  EXPECT_EQ(careerTrackCode(11, 4), std::string("f04"));
  const char* const five[8] = {"i07", "i10", "i05", "i09", "i06", "i08", "i02", "i04"};
  for (int r = 1; r <= 8; ++r) {
    ASSERT_NE(careerTrackCode(5, r), nullptr) << "race " << r;
    EXPECT_STREQ(careerTrackCode(5, r), five[r - 1]) << "race " << r;
  }
  // Every race a series counts has a track; past its count there is none.
  const CareerData c;
  for (int s = 0; s < 12; ++s) {
    for (int r = 1; r <= c.numraces[s]; ++r) EXPECT_NE(careerTrackCode(s, r), nullptr) << s << " " << r;
    // Series 5 has eight races, so its next number would be 9, which is outside the race range
    // altogether and is covered by the bad values below.
    if (c.numraces[s] < 8) {
      EXPECT_EQ(careerTrackCode(s, c.numraces[s] + 1), nullptr) << s;
    }
  }
  struct Bad {
    int series, race;
  };
  // Series -1, 12 and 29 and races 0, 9 and -1 each break one bound, and the last pair breaks
  // both. The answer must be null, not a neighbouring table entry.
  for (const Bad& b : {Bad{-1, 1}, Bad{12, 1}, Bad{29, 1}, Bad{0, 0}, Bad{0, 9}, Bad{5, -1}, Bad{127, 127}})
    EXPECT_EQ(careerTrackCode(b.series, b.race), nullptr) << b.series << " " << b.race;
  // The number counts the computer racers beside the human, so it is also the index of the last
  // standings entry in the field: 7 means entries 0 to 7. Loops over a field therefore run with
  // <=. The freestyle series, 9 to 11, have the human alone.
  const int racers[12] = {5, 5, 5, 7, 7, 7, 7, 7, 7, 0, 0, 0};
  for (int s = 0; s < 12; ++s) EXPECT_EQ(careerSeriesRacers(s), racers[s]) << s;
  // An unknown series also gives 0, so 0 alone does not tell a freestyle series from a bad number.
  for (int s : {-1, 12, 30, 127}) EXPECT_EQ(careerSeriesRacers(s), 0) << s;
}

// The sort is not stable, and the winner of a tie depends on its order of swaps. In the second
// case entries 0 and 7 both have 14 and entry 0 ends last; a stable ascending sort would leave
// entry 7 there, so swapping the algorithm changes who wins.
TEST(CareerSort, TiesGoToWhomTheQuicksortLeavesLast) {
  struct Case {
    uint16_t points[8];
    const char* last;
    int lastFrom;  // the standings entry it came from
  };
  const Case cases[] = {
      {{14, 14, 6, 3, 2, 1, 0, 0}, "Corwin Malsted", 1},
      {{14, 0, 0, 0, 0, 0, 0, 14}, "Human Player", 0},
  };
  for (const Case& k : cases) {
    CareerData c = started(4);
    for (int i = 0; i < 8; ++i) c.player[i].points[4] = k.points[i];
    // Receives, for each sorted position, the index of the standings entry that ended up there.
    int8_t from[8];
    careerSortStandings(c, false, from);
    EXPECT_STREQ(c.playersorted[7].name, k.last);
    EXPECT_EQ(from[7], k.lastFrom);
    EXPECT_EQ(c.playersorted[7].points[4], 14);
  }
}

// Seeded tables: every sort comes out ascending, each name with its own points, the other series'
// columns where they were, and the list outside the field untouched.
TEST(CareerSort, AnyTableComesOutAscendingWithNamesAndPointsTogether) {
  // The fixed seed gives the same tables on each run, so a failing round number can be reproduced.
  std::mt19937 random(46);
  for (int round = 0; round < 300; ++round) {
    const int series = int(random() % 12);
    CareerData c = started(series);
    // Every third round draws points from 0 to 3 to force many ties. The others use the full 16
    // bits, where a signed comparison would put 40000 below 1.
    for (int i = 0; i < 8; ++i)
      for (int s = 0; s < kCareerSeriesSlots; ++s)
        c.player[i].points[s] = uint16_t(round % 3 == 0 ? random() % 4 : random() % 65536);
    const int last = careerSeriesRacers(series);
    int8_t from[8];
    careerSortStandings(c, false, from);
    // Multisets keep duplicates, so an entry lost, doubled or parted from its points makes the two
    // differ even when the order is right.
    std::multiset<std::pair<std::string, uint16_t>> before, after;
    for (int i = 0; i <= last; ++i) {
      before.insert({c.player[i].name, c.player[i].points[series]});
      after.insert({c.playersorted[i].name, c.playersorted[i].points[series]});
      if (i > 0) {
        EXPECT_LE(c.playersorted[i - 1].points[series], c.playersorted[i].points[series]) << round;
      }
      EXPECT_STREQ(c.playersorted[i].name, c.player[from[i]].name) << round;
      EXPECT_EQ(c.playersorted[i].points[series], c.player[from[i]].points[series]) << round;
    }
    EXPECT_EQ(before, after) << "round " << round;
    // Only the name and the sorted series' points move. Points of other series stay in their row,
    // so a row of playersorted must not be read as one racer's record for another series.
    for (int i = 0; i < 8; ++i) {
      for (int s = 0; s < kCareerSeriesSlots; ++s)
        if (s != series || i > last) {
          EXPECT_EQ(c.playersorted[i].points[s], c.player[i].points[s]) << round;
        }
      if (i > last) {
        EXPECT_STREQ(c.playersorted[i].name, c.player[i].name);
      }
    }
  }
}

TEST(CareerSort, ByNameGivesTheFieldInAlphabeticalOrderWithLongNamesWhole) {
  CareerData c = started(3);
  careerSortStandings(c, true);
  const char* const order[8] = {"Anselm Quarette", "Bram Tosk",          "Cole Vance", "Corwin Malsted",
                                "Human Player",    "Maximilen Brandoli", "Ned Halse",  "Wyatt Keelborn"};
  for (int i = 0; i < 8; ++i) EXPECT_STREQ(c.playersorted[i].name, order[i]) << i;
  // The member sorts take any range of a list; an empty or reversed one is left alone.
  CareerData d = started(3);
  // The member sorts work in place on the list they are given, so the standings are copied into it
  // first.
  std::memcpy(d.playersorted, d.player, sizeof d.playersorted);
  d.QuickSortPlayersByName(2, 1, d.playersorted);
  d.QuickSortPlayersByName(3, 3, d.playersorted);
  // An end index past the eight entries leaves the list alone as well, instead of running off the
  // array.
  d.QuickSortPlayersByName(0, 200, d.playersorted);
  for (int i = 0; i < 8; ++i) EXPECT_STREQ(d.playersorted[i].name, d.player[i].name);
  d.QuickSortPlayersByName(0, 7, d.playersorted);
  for (int i = 0; i < 8; ++i) EXPECT_STREQ(d.playersorted[i].name, order[i]) << i;
  // Entry 4 gets the only points in the current series, so it must come out last.
  d.player[4].points[3] = 9;
  std::memcpy(d.playersorted, d.player, sizeof d.playersorted);
  d.QuickSortPlayersByPoints(0, 7, d.playersorted);
  EXPECT_STREQ(d.playersorted[7].name, "Maximilen Brandoli");
  // The points sort takes its column from currentseries, and -1 names no column. The list then
  // stays in standings order, with entry 7, Cole Vance, last.
  d.currentseries = -1;
  std::memcpy(d.playersorted, d.player, sizeof d.playersorted);
  d.QuickSortPlayersByPoints(0, 7, d.playersorted);
  EXPECT_STREQ(d.playersorted[7].name, "Cole Vance") << "no series, no sort";
}

TEST_F(CareerRules, OnlyRacersWithAPlaceScore) {
  struct Case {
    const char* what;
    int32_t cpuRiders;
    uint32_t numCPURacers;
    int32_t places[8];
    // Points added to each standings entry, not its total.
    int gains[8];
    // A racer with a place from 1 to 8 gets a line even when the place scores 0: the full field
    // prints 8 lines though three of its racers gain nothing.
    int awardLines;
  };
  // Entry 0 is the human and is booked whether or not computer riders are on. The others count
  // only when riders are on and their index is within numCPURacers, so stale places left from an
  // earlier race score nothing. A count of 4000000000 must be held to the field; read as a signed
  // 32-bit number it would be negative.
  const Case cases[] = {
      {"riders off", 0, 7, {1, 0, 0, 0, 0, 0, 0, 0}, {14, 0, 0, 0, 0, 0, 0, 0}, 1},
      {"riders off, stale places", 0, 7, {1, 2, 3, 4, 5, 6, 7, 8}, {14, 0, 0, 0, 0, 0, 0, 0}, 1},
      {"power-on count", 1, 0, {1, 2, 3, 4, 5, 6, 7, 8}, {14, 0, 0, 0, 0, 0, 0, 0}, 1},
      {"no places", 1, 7, {1, 0, 0, 0, 0, 0, 0, 0}, {14, 0, 0, 0, 0, 0, 0, 0}, 1},
      {"places out of range", 1, 7, {3, -1, 9, 100, 2, 0, 1, -2147483647}, {3, 0, 0, 0, 6, 0, 14, 0}, 3},
      {"a full field", 1, 7, {8, 7, 6, 5, 4, 3, 2, 1}, {0, 0, 0, 1, 2, 3, 6, 14}, 8},
      {"a count past the field", 1, 4000000000u, {2, 1, 3, 4, 5, 6, 7, 8}, {6, 14, 3, 2, 1, 0, 0, 0}, 8},
  };
  for (const Case& k : cases) {
    lines().clear();
    CareerData c = started(3);
    // Each entry starts from a different total, so booking has to add to it: entry 4 begins at 40
    // and second place makes it 46.
    for (int i = 0; i < 8; ++i) c.player[i].points[3] = uint16_t(10 * i);
    c.player[2].points[4] = 77;
    CGameOptions o{};
    o.cpuRiders = k.cpuRiders;
    o.numCPURacers = k.numCPURacers;
    for (int i = 0; i < 8; ++i) o.sInfo[i].riderPos = k.places[i];
    ASSERT_TRUE(careerBookPlaces(c, o)) << k.what;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(c.player[i].points[3], 10 * i + k.gains[i]) << k.what << ", entry " << i;
    EXPECT_EQ(c.player[2].points[4], 77) << "another series' points stay";
    EXPECT_EQ(printed("Awarded -player"), k.awardLines) << k.what;
  }
  lines().clear();
  CareerData c = started(3);
  CGameOptions o{};
  o.cpuRiders = 1;
  o.numCPURacers = 7;
  for (_SeriesInfo& racer : o.sInfo) racer.riderPos = 0;  // the record's constructor leaves them
  o.sInfo[0].riderPos = 1;
  o.sInfo[3].riderPos = 4;
  careerBookPlaces(c, o);
  // The first number is the standings entry and the second the points, so "3-2" is entry 3
  // receiving 2 points for fourth place.
  EXPECT_EQ(lines(), (std::vector<std::string>{"Awarded -player 0-14 points for coming in place 1.\n",
                                               "Awarded -player 3-2 points for coming in place 4.\n"}));
  c.currentseries = 12;
  EXPECT_FALSE(careerBookPlaces(c, o)) << "no series: nothing booked";
}

TEST_F(CareerRules, WinningASeriesGivesAPointAndOpensTheNextOfItsKind) {
  struct Case {
    int series;
    int8_t nextBefore;  // status of series + 1 (ignored for the third of a kind)
    bool won;
    int8_t nextAfter;
    const char* line;  // the one line printed
  };
  std::vector<Case> cases;
  // The first and second series of each kind, which have a following series to open.
  for (int s : {0, 1, 3, 4, 6, 7, 9, 10}) {
    cases.push_back({s, -1, true, 0, "A new series has been unlocked!\n"});
    cases.push_back({s, 0, true, 0, nullptr});
    // A next series already won must stay won; setting it to open without looking would take the
    // win away.
    cases.push_back({s, 1, true, 1, nullptr});
    cases.push_back({s, -1, false, -1, "You have failed to win this series.\n"});
  }
  // The third of a kind opens nothing. Winning series 2 leaves series 3, the next kind's first, at
  // whatever status it had.
  for (int s : {2, 5, 8, 11}) {
    cases.push_back({s, -1, true, -1, "Unlock all Pro Series for even more bonusage!.\n"});
    cases.push_back({s, -1, false, -1, "You have failed to win this series.\n"});
  }
  for (const Case& k : cases) {
    lines().clear();
    CareerData c = started(k.series);
    c.abilitypoints = 2;
    c.status[k.series] = 0;
    if (k.series < 11) c.status[k.series + 1] = k.nextBefore;
    c.currentrace[k.series] = 3;
    for (int i = 0; i < 8; ++i) {
      c.player[i].points[k.series] = uint16_t(5 + i);
      // Marks another series' points so the reset below can be seen to stay in its own column. The
      // remainder wraps series 11 round to series 0.
      c.player[i].points[(k.series + 1) % 12] = 40;
    }
    const CareerData before = c;
    careerEndSeries(c, k.won);
    const std::string what =
        "series " + std::to_string(k.series) + (k.won ? " won" : " lost") + ", next " + std::to_string(k.nextBefore);
    EXPECT_EQ(c.abilitypoints, k.won ? 3 : 2) << what;
    EXPECT_EQ(c.status[k.series], k.won ? 1 : 0) << what;
    if (k.series < 11) {
      EXPECT_EQ(c.status[k.series + 1], k.nextAfter) << what;
    }
    for (int s = 0; s < 12; ++s)
      if (s != k.series && s != k.series + 1) {
        EXPECT_EQ(c.status[s], before.status[s]) << what << " series " << s;
      }
    EXPECT_EQ(lines().size(), k.line != nullptr ? 1u : 0u) << what;
    if (k.line != nullptr && !lines().empty()) {
      EXPECT_EQ(lines()[0], k.line) << what;
    }
    // Win or lose, the end of a series puts it back to race 1 and clears the field's points, so it
    // can be raced again from the start.
    EXPECT_EQ(c.currentrace[k.series], 1) << what;
    for (int i = 0; i <= careerSeriesRacers(k.series); ++i) EXPECT_EQ(c.player[i].points[k.series], 0) << what;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(c.player[i].points[(k.series + 1) % 12], 40) << what;
  }
}

TEST_F(CareerRules, RacesCountUpToTheSeriesEndAndAbilityPointsStopAt255) {
  CareerData c = started(9);  // two races
  EXPECT_FALSE(careerCountRace(c, true));
  EXPECT_EQ(c.currentrace[9], 2);
  // The second race is the last, so the count ends the series and goes back to 1. The single
  // ability point shows that the won flag of the first call, made mid-series, gave nothing.
  EXPECT_TRUE(careerCountRace(c, true));
  EXPECT_EQ(c.currentrace[9], 1);
  EXPECT_EQ(c.status[9], 1);
  EXPECT_EQ(c.status[10], 0);
  EXPECT_EQ(c.abilitypoints, 1);
  // Won again and again: the count saturates.
  c.abilitypoints = 254;
  // The first win takes 254 to 255 and the second leaves it there, where an 8-bit count would wrap
  // to 0.
  careerEndSeries(c, true);
  careerEndSeries(c, true);
  EXPECT_EQ(c.abilitypoints, 255);
  // A stored race count past the series' end still ends it at once.
  c.currentrace[9] = 100;
  EXPECT_TRUE(careerCountRace(c, false));
  EXPECT_EQ(c.currentrace[9], 1);
  // Without a current series nothing counts.
  c.currentseries = -1;
  EXPECT_FALSE(careerCountRace(c, true));
  EXPECT_EQ(c.abilitypoints, 255);
}

TEST(CareerHook, TheHookIsCalledOnlyOnceInstalled) {
  // A static can be used by the lambda without a capture, which a plain function pointer needs.
  static int calls = 0;
  // With no hook installed the call must do nothing. Only the two calls between installing and
  // removing the hook are counted.
  careerChanged();
  careerSetChangedHook([] { ++calls; });
  careerChanged();
  careerChanged();
  careerSetChangedHook(nullptr);
  careerChanged();
  EXPECT_EQ(calls, 2);
}

}  // namespace
