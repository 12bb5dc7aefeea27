// Track progress through CAIInterface: the grid placement along the waypoint
// spline and the way time, lap and wrong-way bookkeeping of advanceWayPos, on
// the generated stadium world and on worlds without a usable spline; the
// computer riders' step and the AI's bike list.
#include "game/ai/ai_interface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/base/heap.h"
#include "game/ai/ai_avoid_dm.h"
#include "game/ai/ai_block_dm.h"
#include "game/ai/ai_preload_dm.h"
#include "game/ai/ai_spline_dm.h"
#include "game/ai/ai_stunt_dm.h"
#include "game/world/spline_manager.h"
#include "rigs/game/bike_rig.h"
#include "tests/game/model/console_capture.h"
#include "tools/qmbuild/tracks/centre_line.h"
#include "tools/qmbuild/tracks/track_kinds.h"
#include "tools/qmbuild/tracks/world_writer.h"

namespace {

using bike_test::BikeRig;

const tracks::TrackKind& indoorKind() { return *tracks::trackKindOf("i04"); }

WorldBuilder generatedWorld(const tracks::TrackKind& kind) {
  WorldBuilder b(2, 64, 1.0f);
  std::string error;
  EXPECT_TRUE(tracks::trackWorldBuilder(tracks::trackPlan(kind), b, &error)) << error;
  return b;
}

// The generated stadium world with its splines loaded as the race loads them.
class IndoorTrack : public ::testing::Test {
 protected:
  IndoorTrack() : rig(generatedWorld(indoorKind()), TRACKTYPE_INDOOR) {
    splines = CSplineManager::getSplineManager();
    const tracks::TrackKind& kind = indoorKind();
    EXPECT_EQ(splines->loadSplines(rig.world.terrain.splines, rig.world.terrain.splineLength, 64.0f,
                                   kind.tilesASide * kind.tilesASide),
              nullptr);
  }

  // A racer's bike with its interface bound to it, as the racer construction does.
  PhysBike* racer(CAIInterface& ai) {
    PhysBike* bike = rig.addBike();
    ai.setActiveObject(rig.ids.back());
    return bike;
  }

  // Moves the bike to way time t of the waypoint line (checkpoints crossed on
  // the way, as the bike's own update records them), then one advanceWayPos.
  void rideTo(PhysBike& bike, CAIInterface& ai, float t) {
    qmVector3d p, d;
    ASSERT_TRUE(splines->getPoint(t, WayPoint, p, d));
    bike.bikePos = p;
    bike.checkTerrainPoint();
    bike.lastPos = p;
    bike.position = p;
    ai.advanceWayPos(bike);
  }

  float pointTime(int i) const { return splines->arraySpline[WayPoint].GetPointTime(i); }
  int pointCount() const { return splines->arraySpline[WayPoint].m_curNumPoints; }

  BikeRig rig;
  CSplineManager* splines = nullptr;
};

// The way the bike points once placed, from its chassis body as its own update reads it.
qmVector3d facing(PhysBike& bike) {
  bike.getBaseVectors();
  return bike.forwardDir;
}

TEST(GridWithoutSpline, AWayTimeTheSplineCannotPlaceGoesToTheFixedPointFacingPlusZ) {
  struct Case {
    const char* what;
    bool loadLines;
    float wayTime;
  };
  const std::vector<Case> cases = {
      {"no lines loaded", false, 0.1f},
      {"before the line", true, -500.0f},
      {"past the line's end", true, 1.0e7f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BikeRig rig(generatedWorld(indoorKind()), TRACKTYPE_INDOOR);
    if (c.loadLines) {
      const tracks::TrackKind& kind = indoorKind();
      ASSERT_EQ(
          CSplineManager::getSplineManager()->loadSplines(rig.world.terrain.splines, rig.world.terrain.splineLength,
                                                          64.0f, kind.tilesASide * kind.tilesASide),
          nullptr);
    }
    for (float offset : {0.0f, 300.0f, -1200.0f}) {
      CAIInterface ai;
      PhysBike* bike = rig.addBike();
      ai.setActiveObject(rig.ids.back());
      ai.startPos(c.wayTime, offset);
      EXPECT_EQ(bike->curWayTime, c.wayTime);
      EXPECT_FLOAT_EQ(bike->position.x, 4000.0f - offset);
      EXPECT_FLOAT_EQ(bike->position.z, 4000.0f);
      const qmVector3d ahead = facing(*bike);
      EXPECT_NEAR(ahead.x, 0.0f, 1e-5f);
      EXPECT_NEAR(ahead.z, 1.0f, 1e-5f);
    }
  }
}

TEST_F(IndoorTrack, TheGridOffsetsPutTheRacersInOneRowAcrossTheSpline) {
  qmVector3d p, d;
  ASSERT_TRUE(splines->getPoint(0.1f, WayPoint, p, d));
  qmMath::qmMathVectorNormalize(&d);
  const float offsets[] = {0.0f, 300.0f, -300.0f, -600.0f, 600.0f, 900.0f, -900.0f, -1200.0f};
  std::vector<CAIInterface> ais(8);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    PhysBike* bike = racer(ais[size_t(i)]);
    ais[size_t(i)].startPos(0.1f, offsets[i]);
    EXPECT_EQ(bike->curWayTime, 0.1f);
    // Across the line: the side vector (-d.z, d.y, d.x) times the offset.
    EXPECT_NEAR(bike->position.x, p.x - d.z * offsets[i], 0.01f);
    EXPECT_NEAR(bike->position.z, p.z + d.x * offsets[i], 0.01f);
    const float along = (bike->position.x - p.x) * d.x + (bike->position.z - p.z) * d.z;
    EXPECT_NEAR(along, 0.0f, 0.05f);
    // On the ground of the generated track, facing along the line like setStartPos's own placement.
    EXPECT_LT(bike->position.y, rig.groundY(bike->position.x, bike->position.z));
    const qmVector3d ahead = facing(*bike);
    const float horizontal = std::sqrt(d.x * d.x + d.z * d.z);
    EXPECT_NEAR(ahead.x * d.x / horizontal + ahead.z * d.z / horizontal, 1.0f, 1e-4f);
  }
}

TEST_F(IndoorTrack, StartLappedCountsNoLapUntilTheWayTimeHasWrapped) {
  ASSERT_EQ(splines->bStartLapped, 1);
  CAIInterface ai;
  PhysBike* bike = racer(ai);
  ai.startPos(0.1f, 0.0f);
  EXPECT_EQ(ai.bLapped, 1);
  const float lapTime = pointTime(int(splines->lapWayPoint));
  const float end = pointTime(pointCount() - 1);
  ASSERT_GT(lapTime, 0.1f);
  // Past the lap point on the way out of the grid: not counted.
  for (float t = 32.0f; t < end - 40.0f; t += 32.0f) rideTo(*bike, ai, t);
  EXPECT_EQ(bike->curLap, 0);
  EXPECT_GT(bike->curWayTime, lapTime);
  // Over the end the way time wraps to the loop-connect point; the next crossing counts.
  const float loop = pointTime(splines->arraySpline[WayPoint].m_LoopConnect);
  rideTo(*bike, ai, loop + 5.0f);
  EXPECT_LT(bike->curWayTime, lapTime);
  EXPECT_EQ(ai.bLapped, 0);
  EXPECT_EQ(bike->curLap, 0);
  for (float t = loop + 32.0f; t < lapTime + 100.0f; t += 32.0f) rideTo(*bike, ai, t);
  EXPECT_EQ(bike->curLap, 1);
}

TEST_F(IndoorTrack, OneLapPerCrossingAndBackAndForthAddsNoneUntilTheWayTimeWraps) {
  splines->bStartLapped = 0;  // a track whose grid lies before its lap point
  CAIInterface ai;
  PhysBike* bike = racer(ai);
  ai.startPos(0.1f, 0.0f);
  EXPECT_EQ(ai.bLapped, 0);
  const float lapTime = pointTime(int(splines->lapWayPoint));
  const float end = pointTime(pointCount() - 1);
  const float loop = pointTime(splines->arraySpline[WayPoint].m_LoopConnect);
  ConsoleCapture console;

  for (float t = 32.0f; t < lapTime - 20.0f; t += 32.0f) rideTo(*bike, ai, t);
  EXPECT_EQ(bike->curLap, 0);
  rideTo(*bike, ai, lapTime + 10.0f);
  EXPECT_EQ(bike->curLap, 1);
  EXPECT_EQ(bike->bikeStats.currentLapCount, 1);
  EXPECT_EQ(ConsoleCapture::count("********LAP Time"), 1);

  // Back over the lap point and forward again, several times: the way time
  // never runs back, and the lap is not counted again.
  for (int k = 0; k < 3; ++k) {
    rideTo(*bike, ai, lapTime - 30.0f);
    rideTo(*bike, ai, lapTime + 30.0f);
  }
  EXPECT_EQ(bike->curLap, 1);

  // Round the lap: the wrap re-arms it, and the next crossing counts once more.
  for (float t = lapTime + 64.0f; t < end - 40.0f; t += 32.0f) rideTo(*bike, ai, t);
  EXPECT_EQ(bike->curLap, 1);
  for (float t = loop + 5.0f; t < lapTime + 100.0f; t += 32.0f) rideTo(*bike, ai, t);
  EXPECT_EQ(bike->curLap, 2);
  EXPECT_EQ(ConsoleCapture::count("********LAP Time"), 2);
}

TEST(TrackWithoutSpline, AdvancingCountsNoLap) {
  BikeRig rig(bike_test::flatGround(), TRACKTYPE_INDOOR);
  CAIInterface ai;
  PhysBike* bike = rig.addBike();
  ai.setActiveObject(rig.ids.back());
  ai.startPos(0.1f, 0.0f);
  for (int k = 0; k < 4; ++k) ai.advanceWayPos(*bike);
  EXPECT_EQ(bike->curLap, 0);
  EXPECT_EQ(bike->bikeStats.currentLapCount, 0);
}

TEST_F(IndoorTrack, TheWrongWayCheckUsesTheBikeItselfNearTheStartAndTheSplineBeyond) {
  // A human bike 4000 units beside the line, facing along it: far from the
  // line's point, but near the start only the direction test counts.
  CAIInterface ai;
  PhysBike* bike = racer(ai);
  ai.startPos(0.1f, 0.0f);
  const float loop = pointTime(splines->arraySpline[WayPoint].m_LoopConnect);
  struct Case {
    float wayTime;
    uint8_t flash;
  };
  for (const Case& c : {Case{loop + 1000.0f, 0}, Case{loop + 6000.0f, 1}}) {
    SCOPED_TRACE(c.wayTime);
    qmVector3d p, d;
    ASSERT_TRUE(splines->getPoint(c.wayTime, WayPoint, p, d));
    qmMath::qmMathVectorNormalize(&d);
    bike->flashWrong = 0;
    bike->forwardDir = d;
    bike->curWayTime = c.wayTime;
    bike->currentCheckPoint = 255;  // no checkpoint holds the way time back
    bike->position = p + qmVector3d{-d.z, 0.0f, d.x} * 4000.0f;
    ai.advanceWayPos(*bike);
    EXPECT_EQ(bike->flashWrong, c.flash);
  }
}

TEST_F(IndoorTrack, FacingBackAlongTheLineRaisesTheWarningAndFacingOnClearsIt) {
  CAIInterface ai;
  PhysBike* bike = racer(ai);
  ai.startPos(0.1f, 0.0f);
  qmVector3d p, d;
  ASSERT_TRUE(splines->getPoint(0.1f, WayPoint, p, d));
  qmMath::qmMathVectorNormalize(&d);
  bike->forwardDir = d * -1.0f;
  ai.advanceWayPos(*bike);
  EXPECT_EQ(bike->flashWrong, 1);
  EXPECT_EQ(bike->trackToHudWrongWay, 1u);
  bike->forwardDir = d;
  ai.advanceWayPos(*bike);
  EXPECT_EQ(bike->flashWrong, 0);
  EXPECT_EQ(bike->trackToHudWrongWay, 4u);
}

TEST(AIStep, ProcessAIWithoutABikeCountsItsCallsKeepsTheStrideAndSendsNothing) {
  ConsoleCapture console;
  CAIInterface ai;
  std::vector<CPacket> packets;
  ai.processAI(packets, 1);
  ai.processAI(packets, 4);
  ai.processAI(packets, 2);
  EXPECT_EQ(ai.processCalls, 3u);
  EXPECT_EQ(ai.lastFrames, 2);
  EXPECT_TRUE(packets.empty());
}

TEST(AISetters, TheyStoreInTheDecisionMaker) {
  CAIInterface ai;
  EXPECT_EQ(ai.decisionMaker.bikeID, -1);
  EXPECT_EQ(ai.decisionMaker.chaseID, -1);
  ai.setActiveObject(7);
  ai.setChaseTarget(3);
  ai.setDifficulty(3);
  EXPECT_EQ(ai.decisionMaker.bikeID, 7);
  EXPECT_EQ(ai.decisionMaker.chaseID, 3);
  EXPECT_EQ(ai.decisionMaker.difficulty, 3);
  EXPECT_EQ(ai.decisionMaker.useDifficulty, 3);
  // Bound to no bike (no model, or not a bike there): placing it does nothing.
  ai.startPos(0.1f, 300.0f);
}

TEST(AISetters, BindingAgainLoadsTheFiveModulesInTieBreakOrderAndFreesTheFirstSet) {
  CAIInterface ai;
  ai.setActiveObject(7);
  const int blocks = heapUsedBlockCount(x_HeapState());
  ai.setActiveObject(8);
  EXPECT_EQ(heapUsedBlockCount(x_HeapState()), blocks) << "the first set freed, one new set made";
  EXPECT_EQ(ai.decisionMaker.bikeID, 8);
  EXPECT_EQ(ai.bikeControl.pBikeController->bikeID, 8);
  ASSERT_EQ(ai.decisionMaker.numModules, 5);
  CAIDecisionModule* const* m = ai.decisionMaker.decisionModules;
  EXPECT_NE(dynamic_cast<CAISplineDM*>(m[0]), nullptr);
  EXPECT_NE(dynamic_cast<CAIAvoidDM*>(m[1]), nullptr);
  EXPECT_NE(dynamic_cast<CAIStuntDM*>(m[2]), nullptr);
  EXPECT_NE(dynamic_cast<CAIBlockDM*>(m[3]), nullptr);
  EXPECT_NE(dynamic_cast<CAIPreLoadDM*>(m[4]), nullptr);
}

TEST(AIBikeList, MadeOnFirstUseAndEmptyAgainAfterDestroy) {
  CAIBikeIter* list = CAIBikeIter::getInstance();
  EXPECT_EQ(CAIBikeIter::getInstance(), list);
  EXPECT_TRUE(list->bikeVector.empty());
  auto* a = reinterpret_cast<PhysBike*>(0x10);
  auto* b = reinterpret_cast<PhysBike*>(0x20);
  list->addBike(a);
  list->addBike(b);
  ASSERT_EQ(CAIBikeIter::getInstance()->bikeVector.size(), 2u);
  EXPECT_EQ(CAIBikeIter::getInstance()->bikeVector[0], a);
  EXPECT_EQ(CAIBikeIter::getInstance()->bikeVector[1], b);
  CAIBikeIter::destroy();
  EXPECT_TRUE(CAIBikeIter::getInstance()->bikeVector.empty());
  CAIBikeIter::destroy();
  CAIBikeIter::destroy();  // twice is harmless
}

}  // namespace
