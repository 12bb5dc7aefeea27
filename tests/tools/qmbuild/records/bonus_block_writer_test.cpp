/*
 * Checks the writer of a track's award block from both sides: the award sets of four track kinds
 * must be written and read back, and lists that break a rule must be refused with a message naming
 * it. Both tests go through bonusBlockBytes, which is also told how many pickups the track has. A
 * block that was written then goes to bonusBlockCheck with the awards it came from.
 */
#include "tools/qmbuild/records/bonus_block_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using qmbuild::TrackAward;

TEST(BonusBlockWriter, EveryTrackKindHasAwardsThatReadBack) {
  for (TrackType kind : {TRACKTYPE_BAJA, TRACKTYPE_INDOOR, TRACKTYPE_OUTDOOR, TRACKTYPE_FREESTYLE}) {
    SCOPED_TRACE(static_cast<int>(kind));
    const std::vector<TrackAward>& awards = qmbuild::trackAwardSet(kind);
    std::vector<uint8_t> block;
    std::string error;
    ASSERT_TRUE(qmbuild::bonusBlockBytes(awards, 0, block, &error)) << error;
    EXPECT_EQ(block.size(), 1040u);
    EXPECT_TRUE(qmbuild::bonusBlockCheck(block, awards, &error)) << error;
    int32_t unused = -1;
    // The block opens with five 4-byte slots, and one without an award holds -1. With three awards
    // the first free slot is at byte 12; with five there is none, so `unused` keeps its starting
    // -1.
    if (awards.size() < 5) std::memcpy(&unused, &block[4 * awards.size()], 4);
    EXPECT_EQ(unused, -1) << "an unused slot";
  }
  EXPECT_EQ(CTrackBonus::getNumTrackBonusAwards(), 0) << "the check leaves the game's table empty";
}

TEST(BonusBlockWriter, AwardsThatBreakTheRulesAreNotWritten) {
  const std::string long100(100, 'x');
  const struct {
    const char* why;
    std::vector<TrackAward> awards;
  } cases[] = {
      {"at least one award", {}},
      {"more than 5 awards", std::vector<TrackAward>(6, {STAT_HOLE_SHOT, 0.0f, "a", "b"})},
      {"type 10 is not 0-9", {{static_cast<TRACK_BONUS_TYPE>(10), 0.0f, "a", "b"}}},
      {"type -1 is not 0-9", {{TRACK_BONUS_NONE, 0.0f, "a", "b"}}},
      {"longer than 99 characters", {{STAT_HOLE_SHOT, 0.0f, long100, "b"}}},
      {"holds a '%'", {{STAT_HOLE_SHOT, 0.0f, "a", "100% done"}}},
      {"is not a stunt 0-25", {{STUNT_SPECIFIC, 26.0f, "a", "b"}}},
      {"is not a stunt 0-25", {{STUNT_SPECIFIC, 2.5f, "a", "b"}}},
      {"is not a stunt 0-25", {{STUNT_SPECIFIC, std::nanf(""), "a", "b"}}},
      {"but the track has 4 pickups", {{PICKUP_ICON, 5.0f, "a", "b"}}},
  };
  // All cases are written for a track with 4 pickups, so a PICKUP_ICON award that asks for 5 is
  // one too many. Matching the message shows that the refusal came from the rule meant and not
  // from another.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<uint8_t> block;
    std::string error;
    EXPECT_FALSE(qmbuild::bonusBlockBytes(c.awards, 4, block, &error));
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
  }
  std::vector<uint8_t> block;
  const std::vector<TrackAward> pickups = {{PICKUP_ICON, 4.0f, "Find all 4 icons", "All icons found!"},
                                           {STUNT_SPECIFIC, 25.0f, std::string(99, 'y'), "b"}};
  EXPECT_TRUE(qmbuild::bonusBlockBytes(pickups, 4, block, nullptr)) << "the track's real count, a 99-character text";
  EXPECT_TRUE(qmbuild::bonusBlockCheck(block, pickups, nullptr));
}

}  // namespace
