/*
 * Tests how a track's bonus awards are stored, compared with a racer's statistics and reported.
 * The awards sit in one static table, filled from a world file's block or one at a time; each
 * bike's own CTrackBonus reads that table in update, sets a bit in its mask and raises flags on
 * the bike. The tests set statistics by hand, call update and read the flags, clearing them in
 * between so that each update shows alone. Deleting the bikes empties the table, so awards are
 * added after newRace.
 */
#include "game/records/track_bonus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "racer_double.h"
#include "tests/game/model/console_capture.h"

namespace {

using TrackBonusTest = RaceTest;

// The BIKE_ names are bit positions and not masks, so they are shifted before being compared with
// a bike's flags.
constexpr uint32_t kReceived = 1u << BIKE_TRACK_BONUS_RECIEVED;
constexpr uint32_t kHoleShot = 1u << BIKE_HOLESHOT;
constexpr uint32_t kAll = 1u << BIKE_ALL_TRACK_BONUS_RECIEVED;

// A world file's bonus block: slots of (type, value, text, received text).
struct Slot {
  // Kept as a plain integer so that a test can write -1 for an empty slot, as the block stores it.
  int32_t type;
  float value;
  std::string text, recText;
};
// The block keeps one array per field and not one record per slot: all types, then values, texts
// and received texts at their offsets. Five slots of 4 + 4 + 100 + 100 bytes make the 1040 bytes.
// A text of 100 characters or more fills its slot and leaves no terminator.
std::vector<uint8_t> block(const std::vector<Slot>& slots) {
  std::vector<uint8_t> b(kTrackBonusBlockBytes, 0);
  std::memset(b.data(), 0xFF, 4 * kTrackBonusSlots);  // slots not given are empty (-1)
  for (size_t i = 0; i < slots.size(); ++i) {
    std::memcpy(&b[4 * i], &slots[i].type, 4);
    std::memcpy(&b[kTrackBonusValueOffset + 4 * i], &slots[i].value, 4);
    std::memcpy(&b[kTrackBonusTextOffset + 100 * i], slots[i].text.data(), std::min<size_t>(100, slots[i].text.size()));
    std::memcpy(&b[kTrackBonusRecTextOffset + 100 * i], slots[i].recText.data(),
                std::min<size_t>(100, slots[i].recText.size()));
  }
  return b;
}

TEST_F(TrackBonusTest, EmptySlotsLeaveTheTableShorterAndPickupsCountTheTrack) {
  const std::vector<uint8_t> b =
      block({{0, 0.0f, "a", "A"}, {1, 60.0f, "b", "B"}, {-1, 0.0f, "", ""}, {8, 5.0f, "d", "D"}, {3, 2.0f, "e", "E"}});
  // Five slots are given and the third is empty, so four awards are added and the fourth slot
  // becomes award 2.
  EXPECT_EQ(CTrackBonus::addTrackBonusBlock(b.data(), static_cast<int32_t>(b.size())), 4);
  EXPECT_EQ(CTrackBonus::getNumTrackBonusAwards(), 4);
  const TRACK_BONUS_TYPE types[] = {STAT_HOLE_SHOT, STAT_FASTEST_LAP, PICKUP_ICON, STAT_BIGGEST_AIR};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(CTrackBonus::getTrackBonusType(i), types[i]);
  EXPECT_STREQ(CTrackBonus::trackBonusAwards[2].bonusFlavorText, "d") << "later slots move up";
  EXPECT_EQ(CTrackBonus::getTrackBonusType(4), TRACK_BONUS_NONE);
  EXPECT_EQ(CTrackBonus::getTrackBonusType(-1), TRACK_BONUS_NONE);
  // The pickup award's value, 5.0, becomes the shared number of pickups on the track.
  EXPECT_EQ(CStats::pickupsCount, 5);
  // The result is the new award's index: 4 is the fifth and last place, and the next one is turned
  // away with -1.
  EXPECT_EQ(CTrackBonus::addTrackBonusAward(JUMP_OVER, 0.0f, "f", "F"), 4);
  EXPECT_EQ(CTrackBonus::addTrackBonusAward(JUMP_OVER, 0.0f, "g", "G"), -1) << "five at most";
}

// An award, a change to a fresh racer's statistics, and whether one update then receives it. A
// lambda without captures converts to the plain function pointer.
struct ThresholdCase {
  TRACK_BONUS_TYPE type;
  float value;
  void (*set)(CStats&);
  bool received;
};

TEST_F(TrackBonusTest, EachKindOfAwardIsTestedAgainstTheRacersStatistics) {
  CStats::pickupsCount = 5;
  // The rows sit on the edges of each comparison. A lap time must be below the value, so 60.0
  // fails against 60.0, while air time may equal it. A race time counts only once the race is
  // completed. A count's value is cut to an integer, so 10.9 asks for 10 stunts.
  const ThresholdCase cases[] = {
      {STAT_FASTEST_LAP, 60.0f, [](CStats& s) { s.fastestLapTime = 59.9f; }, true},
      {STAT_FASTEST_LAP, 60.0f, [](CStats& s) { s.fastestLapTime = 60.0f; }, false},
      {STAT_BIGGEST_AIR, 2.0f, [](CStats& s) { s.biggestAirTime = 2.0f; }, true},
      {STAT_BIGGEST_AIR, 2.0f, [](CStats& s) { s.biggestAirTime = 1.99f; }, false},
      {STAT_FASTEST_RACE, 300.0f, [](CStats& s) { s.raceTime = 250.0f; }, false},
      {STAT_FASTEST_RACE, 300.0f, [](CStats& s) { s.raceTime = 250.0f, s.raceCompleted = 1; }, true},
      {STUNT_SPECIFIC, 21.0f, [](CStats& s) { s.stuntsPerformed[21] = 1; }, true},
      {STUNT_SPECIFIC, 21.0f, [](CStats& s) { s.stuntsPerformed[22] = 1; }, false},
      {STUNT_NUMBER, 10.9f, [](CStats& s) { s.numStuntsPerformed = 10; }, true},
      {STUNT_COMBO, 3.0f, [](CStats& s) { s.biggestStuntCombo = 2; }, false},
      {STUNT_SCORE, 20000.0f, [](CStats& s) { s.stuntScore = 20000; }, true},
      {PICKUP_ICON, 5.0f, [](CStats& s) { s.pickupsFound = 4; }, false},
      {PICKUP_ICON, 5.0f, [](CStats& s) { s.pickupsFound = 5; }, true},
      {JUMP_OVER, 0.0f, [](CStats& s) { s.targetJumpCompleted = 1; }, true},
      {STAT_HOLE_SHOT, 0.0f, [](CStats& s) { s.holeShot = -1; }, false},
  };
  for (const ThresholdCase& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + " value " + std::to_string(c.value));
    newRace();
    // Added after newRace, because deleting the bikes of the case before also clears the awards.
    CTrackBonus::addTrackBonusAward(c.type, c.value, "", "");
    RacerDouble& bike = addBike();
    c.set(bike.bikeStats);
    bike.trackBonus.update(&bike);
    EXPECT_EQ(bike.trackBonus.awardRecieved, c.received ? 1u << c.type : 0u);
    EXPECT_EQ(bike.flags, c.received ? kReceived : 0u);
    // Holds the index of the award just received, here 0 for the only one, or -1 when there was
    // none.
    EXPECT_EQ(bike.trackBonus.currentBonusAwarded, c.received ? 0 : -1);
  }
}

TEST_F(TrackBonusTest, TheHoleShotHasItsOwnFlagAndOneSuccessReceivesEveryAwardOfItsType) {
  CTrackBonus::addTrackBonusAward(STAT_HOLE_SHOT, 0.0f, "", "");
  RacerDouble& bike = addBike();
  bike.bikeStats.holeShot = 1;
  bike.trackBonus.update(&bike);
  EXPECT_EQ(bike.flags, kHoleShot);

  // Empties the table without deleting the first bike, which stays in the model.
  CTrackBonus::numTrackBonuses = 0;
  CTrackBonus::addTrackBonusAward(STUNT_SCORE, 1000.0f, "", "");
  CTrackBonus::addTrackBonusAward(STUNT_SCORE, 5000.0f, "", "");
  RacerDouble& other = addBike();
  // Reaches the first award but not the 5000 of the second. Both share the one bit of their type,
  // so the next update finds the bit set for each of them and reports all as received.
  other.bikeStats.stuntScore = 1000;
  other.trackBonus.update(&other);
  EXPECT_EQ(other.trackBonus.awardRecieved, 1u << STUNT_SCORE);
  EXPECT_EQ(other.trackBonus.currentBonusAwarded, 0) << "the mask records types, not awards";
  other.flags = 0;
  other.trackBonus.update(&other);
  EXPECT_EQ(other.flags, kAll) << "both count as received";
}

TEST_F(TrackBonusTest, AllReceivedComesTheUpdateAfterTheLastAwardAndAtOnceWithoutAwards) {
  CTrackBonus::addTrackBonusAward(STAT_BIGGEST_AIR, 2.0f, "", "");
  CTrackBonus::addTrackBonusAward(JUMP_OVER, 0.0f, "", "");
  RacerDouble& bike = addBike();
  bike.bikeStats.biggestAirTime = 3.0f;
  bike.trackBonus.update(&bike);
  EXPECT_EQ(bike.flags, kReceived);
  bike.flags = 0;
  bike.bikeStats.targetJumpCompleted = 1;
  bike.trackBonus.update(&bike);
  EXPECT_EQ(bike.flags, kReceived) << "the last award, on update n";
  // The flag for all awards is not raised by the update that receives the last one; the next
  // update finds nothing left to receive and raises it.
  EXPECT_EQ(bike.trackBonus.allAwardsRecieved, 0u);
  bike.flags = 0;
  bike.trackBonus.update(&bike);
  EXPECT_EQ(bike.flags, kAll) << "all received on update n + 1";
  bike.flags = 0;
  bike.trackBonus.update(&bike);
  EXPECT_EQ(bike.flags, 0u) << "then no more tests";

  CTrackBonus::numTrackBonuses = 0;
  RacerDouble& plain = addBike();
  // With no awards there is none still open, so the test for all received succeeds at once.
  plain.trackBonus.update(&plain);
  EXPECT_EQ(plain.flags, kAll) << "a track without awards: on the first update";
  EXPECT_EQ(plain.trackBonus.allAwardsRecieved, 1u);
}

// World-file data is not trusted: a stunt award must name a stunt, counts must be counts, texts must end.
TEST_F(TrackBonusTest, DamagedAwardsAreKeptButNeverReceived) {
  ConsoleCapture console;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // One past the last stunt, one before the first, far outside, not a number, and a fraction that
  // would pass as stunt 3 if it were cut. An index of 0 or more shows that the award keeps its
  // place in the table.
  for (float value : {26.0f, -1.0f, 1.0e9f, nan, 3.5f})
    EXPECT_GE(CTrackBonus::addTrackBonusAward(STUNT_SPECIFIC, value, "", ""), 0);
  EXPECT_EQ(ConsoleCapture::count("is never received"), 5) << "one line per award";
  EXPECT_EQ(ConsoleCapture::count("CTrackBonus: award 2 names stunt 1e+09, not one of 0-25"), 1);
  RacerDouble& bike = addBike();
  // Each stunt counts as done, so any of the five values that was turned into a valid index would
  // be received and show in the mask.
  for (int8_t& count : bike.bikeStats.stuntsPerformed) count = 1;
  bike.trackBonus.update(&bike);
  EXPECT_EQ(bike.trackBonus.awardRecieved, 0u);
  EXPECT_EQ(bike.flags, 0u);

  // Counts that are no integers, and types outside 0-9 (no bit is shifted for them).
  CTrackBonus::numTrackBonuses = 0;
  // Neither value fits a 32-bit integer: one is not a number and 3.0e9 is above 2147483647.
  // Converting them is undefined in C++, so they must be caught before the conversion.
  CTrackBonus::addTrackBonusAward(STUNT_NUMBER, nan, "", "");
  CTrackBonus::addTrackBonusAward(STUNT_SCORE, 3.0e9f, "", "");
  // A shift of a 32-bit one by 40 or by -7 is undefined too, so the type is checked before its bit
  // is made.
  CTrackBonus::addTrackBonusAward(static_cast<TRACK_BONUS_TYPE>(40), 0.0f, "", "");
  CTrackBonus::addTrackBonusAward(static_cast<TRACK_BONUS_TYPE>(-7), 0.0f, "", "");
  CTrackBonus::addTrackBonusAward(PICKUP_ICON, -3.0e9f, "", "");
  EXPECT_EQ(CStats::pickupsCount, -1) << "no count a racer can match";
  RacerDouble& other = addBike();
  // High statistics, so that a limit wrongly converted to a small or negative number would be
  // reached and show.
  other.bikeStats.numStuntsPerformed = 1000;
  other.bikeStats.stuntScore = 2000000000;
  // More than one update, because the flag for all awards comes an update late; awards that cannot
  // be received must keep it from ever being raised here.
  for (int i = 0; i < 3; ++i) other.trackBonus.update(&other);
  EXPECT_EQ(other.trackBonus.awardRecieved, 0u);
  EXPECT_EQ(other.flags, 0u);
}

TEST_F(TrackBonusTest, TextsAreCutTo99CharactersAndShortBlocksAddNothing) {
  ConsoleCapture console;
  std::vector<uint8_t> b = block({{JUMP_OVER, 0.0f, "", ""}});
  // Both texts fill their slots completely, so the copy has to stop by length and put its own
  // terminator after 99 characters.
  std::memset(&b[kTrackBonusTextOffset], 'x', 100);  // no terminator in the slot
  std::memset(&b[kTrackBonusRecTextOffset], 'y', 100);
  EXPECT_EQ(CTrackBonus::addTrackBonusBlock(b.data(), static_cast<int32_t>(b.size())), 1);
  EXPECT_EQ(std::strlen(CTrackBonus::trackBonusAwards[0].bonusFlavorText), 99u);
  EXPECT_EQ(std::strlen(CTrackBonus::trackBonusAwards[0].bonusFlavorRecText), 99u);

  // Exactly 100 bytes with no end, so a copy that first searched for the terminator would read
  // past the array. The other text does end, but only after 119 characters.
  char unterminated[100];
  std::memset(unterminated, 'z', sizeof unterminated);
  char text[120];
  std::memset(text, 'w', sizeof text);
  text[119] = '\0';
  CTrackBonus::addTrackBonusAward(STAT_HOLE_SHOT, 0.0f, text, unterminated);
  EXPECT_EQ(std::strlen(CTrackBonus::trackBonusAwards[1].bonusFlavorText), 99u);
  EXPECT_EQ(std::strlen(CTrackBonus::trackBonusAwards[1].bonusFlavorRecText), 99u);

  CTrackBonus::numTrackBonuses = 0;
  // One byte short of a full block, then a null pointer with the right size. Both are refused with
  // the same message, hence the count of 2 at the end, and the table stays empty.
  EXPECT_EQ(CTrackBonus::addTrackBonusBlock(b.data(), 1039), 0);
  EXPECT_EQ(CTrackBonus::addTrackBonusBlock(nullptr, 1040), 0);
  EXPECT_EQ(CTrackBonus::getNumTrackBonusAwards(), 0);
  EXPECT_EQ(
      ConsoleCapture::count("CTrackBonus: a 1039-byte bonus block is shorter than 1040 bytes; the track has no awards"),
      1);
  EXPECT_EQ(ConsoleCapture::count("shorter than 1040 bytes"), 2);
}

}  // namespace
