// The ramp walk over painted ground: a straight way-point line loaded from a
// world file, with marked patches beside it and on it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/world/ramps.h"
#include "game/world/spline_manager.h"
#include "tools/qmbuild/world/spline_block.h"
#include "rigs/game/world_rig.h"

namespace {

constexpr float kLineX = 10000.0f;

// A way-point line straight along +z at x 10000, from z 2000 to 22000, points 1000 apart.
std::vector<uint8_t> straightLine() {
  qmbuild::SplineRecord line;
  line.present = true;
  line.loopConnect = 1;
  for (int k = 0; k <= 20; ++k)
    line.points.push_back(qmbuild::toFileUnits(kLineX, 0.0f, 2000.0f + 1000.0f * k, 100.0f, 64.0f, 4));
  std::vector<uint8_t> block;
  std::string error;
  EXPECT_TRUE(qmbuild::writeSplineBlock({line}, 64.0f, 4, block, &error)) << error;
  return block;
}

struct Loaded {
  explicit Loaded(WorldBuilder builder) : rig(std::move(builder.splines(straightLine()))) {
    EXPECT_EQ(CSplineManager::getSplineManager()->loadSplines(rig.terrain.splines, rig.terrain.splineLength, 64.0f, 4),
              nullptr);
  }
  ~Loaded() { CSplineManager::cleanUp(); }
  WorldRig rig;
};

TEST(RampWalk, APatchBesideTheLineGivesOneStepRectanglesAroundTheLine) {
  WorldBuilder b = planeWorld();
  b.fill(loam).rectangle(kLineX + 200, 8000, kLineX + 400, 8600, jump_skill2);
  Loaded world(std::move(b));
  const std::vector<Ramp> records = detectJumpRamps();
  ASSERT_FALSE(records.empty());
  for (const Ramp& r : records) {
    SCOPED_TRACE(r.pos.z);
    EXPECT_EQ(r.rampType, 0u);
    EXPECT_EQ(r.rampSubType, 5);
    EXPECT_NEAR(r.pos.x, kLineX, 0.01f);
    EXPECT_GT(r.pos.z, 8000.0f - 64);
    EXPECT_LT(r.pos.z, 8600.0f + 64);
    // The last segment runs back to the line's start, so records come both ways.
    EXPECT_NEAR(std::fabs(r.cornerZ[0] - r.cornerZ[2]), 32.0f, 0.01f) << "one step long";
    EXPECT_NEAR(std::fabs(r.cornerX[1] - r.cornerX[0]), 20.0f, 0.01f) << "20 across";
    EXPECT_NEAR((r.cornerX[0] + r.cornerX[1]) / 2, kLineX, 0.01f);
    EXPECT_EQ(std::fmod(r.wayTime - 1.0f, 2000.0f), 0.0f);
  }
  EXPECT_TRUE(pairJumpRamps(records).empty());
}

TEST(RampWalk, ATakeOffEndingIntoOffTrackIsNotReported) {
  WorldBuilder b = planeWorld();
  // Off-track at both ends: the walk crosses it forwards and, on its way back to the start, backwards.
  b.fill(loam).rectangle(9000, 7900, 11000, 8700, offLoam).rectangle(9000, 8000, 11000, 8600, jump_skill2);
  Loaded world(std::move(b));
  EXPECT_TRUE(detectJumpRamps().empty());
}

TEST(RampWalk, CrashStretchesPairWithTheWalksDirection) {
  WorldBuilder b = planeWorld();
  b.fill(loam).rectangle(9000, 8000, 11000, 8500, crash_begin).rectangle(9000, 8500, 11000, 9000, crash_end);
  Loaded world(std::move(b));
  CRamps* ramps = getRamps();
  ramps->preProcessCrashRamps();
  ASSERT_EQ(ramps->crashRampPairSets.size(), 1u);
  const RampPair& pair = ramps->crashRampPairSets[0];
  EXPECT_NEAR(pair.takeoff.z, 8500.0f, 33.0f);
  EXPECT_NEAR(pair.landing.z, 9000.0f, 33.0f);
  EXPECT_NEAR(pair.landing.y, world.rig.world->getHeightAt(pair.landing.x, pair.landing.z), 1e-3f);
  EXPECT_NEAR(pair.dir.z, 1.0f, 1e-3f);
  EXPECT_EQ(ramps->getCrashRampPair(qmVector3d(kLineX, 0, 8000)), &pair);
  delete ramps;
  EXPECT_EQ(CRamps::instance, nullptr);
}

}  // namespace
