/*
 * Walks the rider and bike tables row by row and checks that levels, bike indices and names stay
 * within their limits, gathering values in sets for the checks that span rows.
 */
#include "game/records/attributes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

TEST(AttributeTables, RiderLevelsBikesAndNamesAreInRange) {
  std::set<std::string> names;
  for (int i = 0; i < kQmRiders; ++i) {
    SCOPED_TRACE("rider " + std::to_string(i));
    const _QmRiderAttributes& r = qmRiderAttributes[i];
    EXPECT_GE(r.stability, 1);
    EXPECT_LE(r.stability, 7);
    for (uint8_t level : {r.cornering, r.jumping, r.stunt}) {
      EXPECT_GE(level, 1);
      EXPECT_LE(level, 5);
    }
    EXPECT_EQ(r.stunts, 0u);
    EXPECT_LT(r.bike, static_cast<uint32_t>(kQmBikes));
    // The search stops at the array's end, so a name without a terminator is measured without
    // reading past it.
    const size_t length = strnlen(r.name, sizeof r.name);
    EXPECT_GT(length, 0u);
    EXPECT_LE(length, 19u) << "a terminated name";
    names.insert(r.name);
  }
  EXPECT_EQ(names.size(), static_cast<size_t>(kQmRiders)) << "no two riders share a name";
}

TEST(AttributeTables, BikeLevelsAreOneToThreeAndEveryEngineClassIsRidden) {
  std::set<int> classes;
  for (int i = 0; i < kQmBikes; ++i) {
    const _QmBikeAttributes& b = qmBikeAttributes[i];
    for (uint8_t level : {b.acceleration, b.topspeed, b.traction, b.suspension}) {
      EXPECT_GE(level, 1) << "bike " << i;
      EXPECT_LE(level, 3) << "bike " << i;
    }
    classes.insert(b.acceleration);
  }
  // Comparing whole sets checks both ways: no class outside 1 to 3, and none of the three missing.
  EXPECT_EQ(classes, (std::set<int>{1, 2, 3}));
}

}  // namespace
