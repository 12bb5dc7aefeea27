// The loop-and-ramp world (loop_world.h): its codes, ramps, strips and colours
// as the game reads them.
#include "tests/game/bike/loop_world.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using loop_world::LoopWorld;

TEST(LoopWorld, CodesAlongAndBesideTheLine) {
  LoopWorld w;
  CTerrainType* types = CTerrainType::getInstance();
  // Offset is the sideways distance from the line. Only x and z of the point are passed on,
  // because a code is looked up in plan and height plays no part.
  auto codeAt = [&](double s, double offset) {
    const qmVector3d p = loop_world::pointAt(s, offset);
    return types->getTypeAtPoint(p.x, p.z);
  };
  // The rows at s = 1000 step outwards: hardpack on the line, the off-track code at 900 to either
  // side, hardpack again at 1400. The strip rows probe 8, 56 and 32 units in, two of them 1000 off
  // the line, so a strip must reach well past the track's edge.
  struct Case {
    double s, offset;
    int code;
  } cases[] = {
      {1000, 0, hardpack},
      {1000, 900, offHardpack},
      {1000, -900, offHardpack},
      {1000, 1400, hardpack},
      {loop_world::kTakeOff0 + 200, 0, preload2},
      {loop_world::kLanding0 + 500, 0, landing2},
      {26000, 0, hardpack},  // the gap
      {loop_world::kCrash0 + 100, 0, crash_begin},
      {loop_world::kCrash1 - 100, 0, crash_end},
      {loop_world::kStrips[0] + 8, 0, checkpoint0},
      {loop_world::kStrips[1] + 56, 1000, checkpoint0 + 1},
      {loop_world::kStrips[2] + 32, -1000, checkpoint0 + 2},
      {loop_world::kStrips[0] + 72, 0, hardpack},  // one cell thick
  };
  for (const Case& c : cases) EXPECT_EQ(codeAt(c.s, c.offset), c.code) << c.s << " " << c.offset;
  EXPECT_EQ(types->getTypeAtPoint(float(loop_world::kSand.cx()), float(loop_world::kSand.cz())), sand);
  EXPECT_EQ(types->getTypeAtPoint(float(loop_world::kOffHardpack.cx()), float(loop_world::kOffHardpack.cz())),
            offHardpack);
}

TEST(LoopWorld, TheFaceRisesTwentyDegreesAndPairsWithTheLanding) {
  LoopWorld w;
  const qmVector3d a = loop_world::pointAt(loop_world::kTakeOff0 + 100);
  const qmVector3d b = loop_world::pointAt(loop_world::kTakeOff0 + 300);
  const float ya = w.rig.groundY(a.x, a.z), yb = w.rig.groundY(b.x, b.z);
  // World up is negative y, so the higher point b has the smaller y and ya - yb is the rise. Over
  // 200 units, 20 degrees is a rise of about 72.8.
  EXPECT_NEAR(std::atan2(ya - yb, 200.0f) / bike_test::kRadPerDeg, 20.0f, 0.5f);
  EXPECT_NEAR(ya, a.y, 1.0f);

  ASSERT_EQ(w.ramps->jumpRampPairSets.size(), 1u);
  const RampPair& jump = w.ramps->jumpRampPairSets[0];
  double s, off;
  loop_world::line().project(jump.takeoff.x, jump.takeoff.z, s, off);
  EXPECT_NEAR(s, loop_world::kTakeOff1, 40.0);
  loop_world::line().project(jump.landing.x, jump.landing.z, s, off);
  EXPECT_NEAR(s, loop_world::kLanding1, 40.0);
  // Compares addresses: the lookup must return the element of jumpRampPairSets itself, not an
  // equal copy.
  EXPECT_EQ(w.ramps->getJumpRampPair(loop_world::pointAt(loop_world::kTakeOff0 + 100)), &jump);
  ASSERT_EQ(w.ramps->crashRampPairSets.size(), 1u);
  loop_world::line().project(w.ramps->crashRampPairSets[0].takeoff.x, w.ramps->crashRampPairSets[0].takeoff.z, s, off);
  EXPECT_NEAR(s, loop_world::kCrashMid, 40.0);
}

TEST(LoopWorld, TheWayLineMeetsTheStripsInOrder) {
  LoopWorld w;
  CTerrainType* types = CTerrainType::getInstance();
  int next = 0;
  qmVector3d p, d;
  for (float t = 1.0f; w.splines->getPoint(t, WayPoint, p, d); t += 16.0f) {
    const int cp = types->getCheckPoint(p.x, p.z);
    // 255 means no checkpoint here, and next - 1 is the strip just counted, still under the walk.
    // With next = 1, a 0 is skipped while a 2 fails the assertion below.
    if (cp == 255 || cp == next - 1) continue;
    ASSERT_EQ(cp, next) << t;
    ++next;
  }
  EXPECT_EQ(next, 3);
}

TEST(LoopWorld, GroundColoursAndTheBlackPatch) {
  LoopWorld w;
  const qmVector3d c = w.rig.world.world->getLocationPixelColor(loop_world::pointAt(1000));
  // (200, 100, 50) through the reader's own nine-sample filter.
  EXPECT_NEAR(c.x, 164.7526f, 1e-3f);
  // The filter scales the channels alike, by about 0.8238: 200 becomes 164.75, 100 becomes 82.38
  // and 50 becomes 41.19.
  EXPECT_NEAR(c.y, 82.3763f, 1e-3f);
  EXPECT_NEAR(c.z, 41.1881f, 1e-3f);
  const qmVector3d black = w.rig.world.world->getLocationPixelColor(
      qmVector3d(float(loop_world::kBlackPatch.cx()), 0.0f, float(loop_world::kBlackPatch.cz())));
  EXPECT_EQ(black.x, 0.0f);
  EXPECT_EQ(black.y, 0.0f);
  EXPECT_EQ(black.z, 0.0f);
}

}  // namespace
