// A bike's own checkpoint walk on the generated stadium and outdoor worlds:
// stepping along the way-point line half a cell at a time, it meets every
// checkpoint of the lap in order and reports none as missed.
#include <gtest/gtest.h>

#include <string>

#include "game/world/spline_manager.h"
#include "rigs/game/bike_rig.h"
#include "tests/game/model/console_capture.h"
#include "tools/qmbuild/tracks/centre_line.h"
#include "tools/qmbuild/tracks/track_kinds.h"
#include "tools/qmbuild/tracks/world_writer.h"

namespace {

WorldBuilder generatedWorld(const tracks::TrackKind& kind) {
  WorldBuilder b(2, 64, 1.0f);
  std::string error;
  EXPECT_TRUE(tracks::trackWorldBuilder(tracks::trackPlan(kind), b, &error)) << error;
  return b;
}

class GeneratedWorldProgress : public ::testing::TestWithParam<const char*> {};

TEST_P(GeneratedWorldProgress, AWalkAlongTheLineMeetsEveryCheckpointInOrder) {
  const tracks::TrackKind* kind = tracks::trackKindOf(GetParam());
  ASSERT_NE(kind, nullptr);
  bike_test::BikeRig rig(generatedWorld(*kind), kind->type);
  CSplineManager* splines = CSplineManager::getSplineManager();
  ASSERT_EQ(splines->loadSplines(rig.world.terrain.splines, rig.world.terrain.splineLength, 64.0f,
                                 kind->tilesASide * kind->tilesASide),
            nullptr);
  PhysBike* bike = rig.addBike();
  ConsoleCapture console;

  qmVector3d p, d;
  ASSERT_TRUE(splines->getPoint(0.1f, WayPoint, p, d));
  bike->lastPos = p;
  const float halfCell = 32.0f;
  const CQMSpline& line0 = splines->arraySpline[WayPoint];
  const float lapEnd = line0.GetPointTime(line0.m_curNumPoints - 2);  // the last point lies on point 1
  for (float t = 0.1f + halfCell; t < lapEnd && splines->getPoint(t, WayPoint, p, d); t += halfCell) {
    bike->bikePos = p;
    bike->checkTerrainPoint();
    bike->lastPos = p;
  }
  EXPECT_EQ(bike->currentCheckPoint, static_cast<uint32_t>(kind->checkpoints));
  EXPECT_EQ(std::string(ConsoleCapture::text().data(), ConsoleCapture::text().size()).find("Missed checkpoint"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Worlds, GeneratedWorldProgress, ::testing::Values("i04", "o01"));

}  // namespace
