// The oval fixture ("DEBUG\OVAL.BIN") loaded the game's way: its nine lines,
// laps, a rider followed without skipping checkpoints, and its ramp tables.
#include <gtest/gtest.h>

#include <cmath>

#include "game/world/ramps.h"
#include "game/world/spline_manager.h"
#include "tools/qmbuild/world/oval_track.h"
#include "rigs/game/world_rig.h"

namespace {

// Checks a loaded track from three sides: the spline lines themselves, the way time that follows a
// moving rider, and the ramp pairs. Each test first builds this fixture, because the spline
// manager and the ramp tables are reached through globals. Rider then translates between distance
// along the centre line and way time, so that results can be compared as plain distances. The
// destructor clears both globals while the rig member still exists, so that no test inherits
// another's track.
struct Oval {
  Oval() : rig(ovalBuilder()) {
    manager = CSplineManager::getSplineManager();
    // Success is a null return. EXPECT is used because gtest's ASSERT returns from the function,
    // which a constructor does not allow.
    EXPECT_EQ(manager->loadSplines(rig.terrain.splines, rig.terrain.splineLength, 64.0f, 4), nullptr);
  }
  ~Oval() {
    delete CRamps::instance;
    CSplineManager::cleanUp();
  }
  WorldRig rig;
  CSplineManager* manager;
};

// Height is left out, so lines are compared in plan only.
float dist2d(float ax, float az, float bx, float bz) { return std::hypot(ax - bx, az - bz); }

TEST(Oval, LinesLapsAndBinding) {
  Oval oval;
  CSplineManager* m = oval.manager;
  const CQMSpline& way = m->arraySpline[WayPoint];
  ASSERT_EQ(way.m_bSplineValid, 1);
  EXPECT_EQ(way.m_curNumPoints, 51);
  EXPECT_EQ(way.m_LoopConnect, 1);
  EXPECT_EQ(m->lapWayPoint, 2u);
  EXPECT_EQ(m->bStartLapped, 1);
  EXPECT_NEAR(way.m_bind_interval, 1.0f, 1e-3f);
  EXPECT_NEAR(way.m_pPointArray[0].v[0], 10336.0f, 0.01f);
  EXPECT_NEAR(way.m_pPointArray[0].v[2], 10336.0f, 0.01f);
  // The lap boundary itself already counts as past: 1999.9 is short of it, 2000 is not.
  EXPECT_FALSE(m->isPastLap(1999.9f));
  EXPECT_TRUE(m->isPastLap(2000.0f));
  // The 51 points are numbered 0 to 50, so point 50 is the last one and its time gives the full
  // fraction, 1.0.
  EXPECT_FLOAT_EQ(m->wayTimeToPercent(way.GetPointTime(50)), 1.0f);

  for (int s = 1; s <= 8; ++s) ASSERT_EQ(m->arraySpline[s].m_bSplineValid, 1) << s;
  for (int i = 1; i <= 48; ++i) {
    SCOPED_TRACE(i);
    const float* p = way.m_pPointArray[i].v;
    for (int s = 1; s <= 6; ++s) {
      const CQMSpline& line = m->arraySpline[s];
      float x, y, z;
      // Each line is sampled in its own time, so the way point's time is converted first.
      ASSERT_TRUE(line.GetRawPointOnSpline(line.GetMyTimeFromControl(way.GetPointTime(i)), x, y, z, nullptr)) << s;
      // The levels' lines (1, 3, 5) on line 0, the others 1.5 m beside it.
      EXPECT_NEAR(dist2d(x, z, p[0], p[2]), s % 2 == 1 ? 0.0f : 150.0f, 2.0f) << s;
    }
  }
  qmVector3d p0, d0, p7, d7;
  for (float t : {500.0f, 12345.0f, 40000.0f}) {
    ASSERT_TRUE(m->getControlledPoint(t, 0.0f, WayPoint, p0, d0));
    for (SplineType s : {ExtOne, ExtTwo}) {
      ASSERT_TRUE(m->getControlledPoint(t, 0.0f, s, p7, d7));
      EXPECT_FLOAT_EQ(p7.x, p0.x);
      EXPECT_FLOAT_EQ(p7.z, p0.z);
    }
  }
  const float beyond = way.GetPointTime(50) + 500.0f;
  // At 500 past the last point the lines differ: BegOne still answers, with its point 1, while
  // ExtOne returns false.
  ASSERT_TRUE(m->getControlledPoint(beyond, 0.0f, BegOne, p0, d0)) << "falls back to its loop-connect point";
  const float* loop = m->arraySpline[BegOne].m_pPointArray[1].v;
  EXPECT_NEAR(p0.x, loop[0], 0.5f);
  EXPECT_NEAR(p0.z, loop[2], 0.5f);
  EXPECT_FALSE(m->getControlledPoint(beyond, 0.0f, ExtOne, p7, d7));
}

// The way time of the rider at s along the centre line, stepped 100 at a time.
struct Rider {
  CSplineManager* m;
  TrackLine line = ovalLine();
  float t = 1.0f;
  qmVector3d at(double s) const {
    double x, z;
    line.at(s, 0.0, x, z);
    return qmVector3d(float(x), 0.0f, float(z));
  }
  // The s of way time t (the way-point line's point projected onto the centre line).
  double sOf(float time) const {
    qmVector3d p, d;
    // EXPECT rather than ASSERT, which gtest allows only in functions returning void.
    EXPECT_TRUE(m->getPoint(time, WayPoint, p, d)) << time;
    double s, off;
    line.project(p.x, p.z, s, off);
    return s;
  }
};

TEST(Oval, AdvancingFollowsTheRiderWithoutSkippingACheckpoint) {
  Oval oval;
  Rider rider{oval.manager};
  int next = 0;
  for (double s = 100; s <= 48000; s += 100) {
    for (int n = 0; n < 3; ++n)
      if (s >= oval::kStrips[n] && next == n) next = n + 1;
    const float before = rider.t;
    // The returned time is the next call's starting point, so an error in one step carries into
    // the later ones.
    rider.t = oval.manager->advanceControlTime(rider.t, rider.at(s), uint8_t(next));
    const double ws = rider.sOf(rider.t);
    SCOPED_TRACE(s);
    ASSERT_GE(rider.t, before);
    // At s = 5000, for example, the time's place on the centre line must be above 4900 and at most
    // 5001.
    ASSERT_GT(ws, s - 100.0) << "within 100 behind";
    ASSERT_LE(ws, s + 1.0);
    for (int n = next; n < 3; ++n) ASSERT_LT(ws, oval::kStrips[n]) << "past strip " << n;
  }

  Rider held{oval.manager};
  for (double s = 100; s <= 20000; s += 100) {
    // The checkpoint argument stays 0 while the rider rides on, so the time has to wait at the
    // first strip: it may enter the strip's thickness but not leave it.
    held.t = oval.manager->advanceControlTime(held.t, held.at(s), 0);
    ASSERT_LT(held.sOf(held.t), oval::kStrips[0] + oval::kStripThickness) << s;
  }
}

TEST(Oval, ASecondLapWrapsToPointOne) {
  Oval oval;
  Rider rider{oval.manager};
  const double lap = rider.line.length();
  bool wrapped = false;
  for (double s = 100; s <= lap + 5000; s += 100) {
    const float before = rider.t;
    // With 3 passed, all three strips count as reached, so none holds the time back.
    rider.t = oval.manager->advanceControlTime(rider.t, rider.at(s), 3);
    // Way time falls only where the lap wraps, and it must resume within 200 after point 1's time.
    if (rider.t < before) {
      wrapped = true;
      EXPECT_GT(rider.t, oval.manager->arraySpline[WayPoint].GetPointTime(1));
      EXPECT_LT(rider.t, oval.manager->arraySpline[WayPoint].GetPointTime(1) + 200);
    }
    SCOPED_TRACE(s);
    // Adding lap keeps the dividend positive, as fmod keeps its sign. With a lap of 50000, s =
    // 50100 and a projected 20 give 80 behind. A time slightly ahead, s = 100 against 100.5, gives
    // 49999.5, which the half-lap test turns into -0.5.
    double behind = std::fmod(s - rider.sOf(rider.t) + lap, lap);
    if (behind > lap / 2) behind -= lap;
    ASSERT_LT(behind, 120.0);
    ASSERT_GT(behind, -1.0);
  }
  EXPECT_TRUE(wrapped);
  float fx = 100, fz = 100;
  EXPECT_TRUE(CSplineManager::checkPointCheck(fx, fz, 100, 132, 0)) << "a move of half a cell is not tested";
}

TEST(Oval, RampTables) {
  Oval oval;
  CRamps* ramps = getRamps();
  ramps->preProcessJumpRamps();
  ramps->preProcessCrashRamps();
  const std::vector<Ramp> jumps = detectJumpRamps();
  // The two detected ramps, of sub types 5 and 9, make up a single pair in the table.
  ASSERT_EQ(jumps.size(), 2u);
  EXPECT_EQ(jumps[0].rampSubType, 5);
  EXPECT_EQ(jumps[1].rampSubType, 9);
  ASSERT_EQ(ramps->jumpRampPairSets.size(), 1u);
  const RampPair& jump = ramps->jumpRampPairSets[0];
  EXPECT_FLOAT_EQ(jump.wayTime, 26001.0f);
  Rider probe{oval.manager};
  double s, off;
  // Projecting the take-off back onto the centre line gives its distance along it and its sideways
  // offset.
  probe.line.project(jump.takeoff.x, jump.takeoff.z, s, off);
  EXPECT_GE(s, oval::kTakeOff1);
  EXPECT_LE(s, oval::kTakeOff1 + 32);
  EXPECT_NEAR(off, 0.0, 1.0);
  EXPECT_FLOAT_EQ(jump.takeoff.y, oval.rig.world->getHeightAt(jump.takeoff.x, jump.takeoff.z));
  // The back straight runs along -z at x 18336: the corners enclose the painted take-off.
  float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
  // No order of the corners is assumed; only their bounding box is checked.
  for (int c = 0; c < 4; ++c) {
    minX = std::fmin(minX, jump.cornerX[c]), maxX = std::fmax(maxX, jump.cornerX[c]);
    minZ = std::fmin(minZ, jump.cornerZ[c]), maxZ = std::fmax(maxZ, jump.cornerZ[c]);
  }
  double x0, z0, x1, z1;
  probe.line.at(oval::kTakeOff0, 0, x0, z0);
  probe.line.at(oval::kTakeOff1, 0, x1, z1);
  // Riding towards -z, the later take-off has the smaller z. So kTakeOff1 bounds the box at minZ
  // and kTakeOff0 at maxZ, each with up to 48 to spare.
  EXPECT_LE(minZ, z1);
  EXPECT_GE(minZ, z1 - 48);
  EXPECT_GE(maxZ, z0);
  EXPECT_LE(maxZ, z0 + 48);
  // Half the width is 750, with up to 20 more on each side: minX lies in 17566 to 17586, maxX in
  // 19086 to 19106.
  EXPECT_LE(minX, 18336 - 750);
  EXPECT_GE(minX, 18336 - 750 - 20);
  EXPECT_GE(maxX, 18336 + 750);
  EXPECT_LE(maxX, 18336 + 750 + 20);

  // The lookup returns a pointer into jumpRampPairSets, so addresses are compared. The set must
  // not grow while jump refers into it.
  EXPECT_EQ(ramps->getJumpRampPair(jump.takeoff), &jump);
  // The reach is measured outwards from the corners: 1499 beyond maxX still finds the pair, 1501
  // does not.
  EXPECT_EQ(ramps->getJumpRampPair(qmVector3d(maxX + 1499, 0, jump.takeoff.z)), &jump);
  EXPECT_EQ(ramps->getJumpRampPair(qmVector3d(maxX + 1501, 0, jump.takeoff.z)), nullptr);

  ASSERT_EQ(ramps->crashRampPairSets.size(), 1u);
  const RampPair& crash = ramps->crashRampPairSets[0];
  EXPECT_FLOAT_EQ(crash.wayTime, 30001.0f);
  EXPECT_NEAR(crash.dir.x, 0.0f, 1e-3f);
  EXPECT_NEAR(crash.dir.z, -1.0f, 1e-3f);
}

}  // namespace
