// The ramp tables: pairing over detected records, and the nearest-pair
// getters over hand-filled tables.
#include "game/world/ramps.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Only x varies between records, so a test can tell which landing was chosen by reading the pair's
// landing x.
Ramp record(uint32_t type, int32_t subType, float x, float wayTime = 1.0f) {
  Ramp r;
  r.rampType = type;
  r.rampSubType = subType;
  r.pos = qmVector3d(x, 0.0f, 0.0f);
  r.wayTime = wayTime;
  return r;
}

// A take-off looks forward through the records for its first matching landing, and using a landing
// does not remove it. With take-offs at x 1 and 2 and one landing at x 3, both pairs land at 3.
TEST(Ramps, PairingTakesTheFirstLaterLandingOfTheMatchingKind) {
  struct Case {
    const char* what;
    std::vector<Ramp> records;
    std::vector<float> pairs;  // landing x of each pair, in order
  };
  const Case cases[] = {
      {"jumpLand with the next landingStrip",
       {record(0, 4, 1), record(1, 9, 2), record(1, 8, 3), record(1, 8, 4)},
       {3}},
      {"aiPreLoad likewise", {record(0, 0, 1), record(1, 8, 5)}, {5}},
      {"a landing before its take-off is not used", {record(1, 9, 1), record(0, 5, 2)}, {}},
      {"one landing serves two take-offs", {record(0, 5, 1), record(0, 1, 2), record(1, 9, 3)}, {3, 3}},
      {"skill 4 lands on landing4 only", {record(0, 7, 1), record(1, 10, 2), record(1, 11, 3)}, {3}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<RampPair> pairs = pairJumpRamps(c.records);
    ASSERT_EQ(pairs.size(), c.pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) EXPECT_FLOAT_EQ(pairs[i].landing.x, c.pairs[i]);
  }

  // The way time is set on the begin and the direction on the end, so the checks below show which
  // record each field of the pair comes from.
  Ramp begin = record(0, 0, 1, 4001.0f), end = record(1, 0, 2);
  end.dir = qmVector3d(0, 0, -1);
  const std::vector<RampPair> crash = pairCrashRamps({end, begin, end, record(0, 0, 7)});
  ASSERT_EQ(crash.size(), 1u) << "an end before the begin and a begin without an end are dropped";
  EXPECT_FLOAT_EQ(crash[0].takeoff.x, 1.0f);
  EXPECT_FLOAT_EQ(crash[0].wayTime, 4001.0f);
  EXPECT_FLOAT_EQ(crash[0].dir.z, -1.0f);
}

// The corners form a rectangle 20 wide in x and 10 deep in z, centred on the take-off.
RampPair pairAt(float x, float z) {
  RampPair p;
  p.takeoff = qmVector3d(x, 0.0f, z);
  const float cx[4] = {x + 10, x - 10, x + 10, x - 10}, cz[4] = {z + 5, z + 5, z - 5, z - 5};
  for (int c = 0; c < 4; ++c) p.cornerX[c] = cx[c], p.cornerZ[c] = cz[c];
  return p;
}

TEST(Ramps, NearestPairAndTheWidenedRectangle) {
  CRamps ramps;
  EXPECT_EQ(ramps.getJumpRampPair(qmVector3d(0, 0, 0)), nullptr) << "empty";
  EXPECT_EQ(ramps.getCrashRampPair(qmVector3d(0, 0, 0)), nullptr);
  ramps.jumpRampPairSets = {pairAt(0, 0), pairAt(100, 0), pairAt(5000, 0)};
  ramps.crashRampPairSets = ramps.jumpRampPairSets;
  struct Case {
    const char* what;
    float x, z;
    int pair;  // -1 for none
  };
  // The nearest pair is picked first, then its rectangle widened by 1500 must hold the point
  // strictly inside. For the first pair the z bound is 5 + 1500 = 1505 and the x bound is -10 -
  // 1500 = -1510, so points exactly on those values find nothing.
  const Case cases[] = {
      {"at the first", 1, 0, 0},
      {"equal distance: the earlier", 50, 0, 0},
      {"nearer the second", 51, 300, 1},
      {"inside the widened bounds", 0, 1504.9f, 0},
      {"on the widened edge", 0, 1505, -1},
      {"beyond the widened x bound", -1510, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RampPair* got = ramps.getJumpRampPair(qmVector3d(c.x, 7.0f, c.z));
    EXPECT_EQ(got, c.pair < 0 ? nullptr : &ramps.jumpRampPairSets[c.pair]);
  }
  EXPECT_EQ(ramps.getCrashRampPair(qmVector3d(-9000, 0, 0)), &ramps.crashRampPairSets[0]) << "no bounds for crashes";
}

}  // namespace
