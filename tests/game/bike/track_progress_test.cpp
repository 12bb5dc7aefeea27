// Track progress on the loop world: lap close-outs and their console lines,
// checkpoints in order along the bike's whole path, off-track codes, the
// crash-ramp markers and the wrong-way warning.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "physics/dynamics/rigid_body.h"
#include "tests/game/bike/loop_world.h"
#include "tests/game/model/console_capture.h"

namespace {

using loop_world::LoopWorld;

// Copies the captured text by pointer and length into a string of its own, so a whole-output
// comparison does not depend on a terminating zero.
std::string printed() { return std::string(ConsoleCapture::text().data(), ConsoleCapture::text().size()); }

// Walks the bike's checkpoint test from lastPos to `to` in one call.
void moveTo(PhysBike* bike, const qmVector3d& from, const qmVector3d& to) {
  // The walk runs from lastPos to bikePos, so both are set here and the result does not depend on
  // where an earlier walk ended.
  bike->lastPos = from;
  bike->bikePos = to;
  bike->checkTerrainPoint();
}

TEST(TrackProgress, LapsPrintTheirTimesAndTheLastStampsTheFinish) {
  LoopWorld w;
  PhysBike* bike = w.addBike();
  ConsoleCapture console;
  bike->currentCheckPoint = 2;
  // Setting lap 0 closes no lap: nothing is printed, and the checkpoint count set to 2 just before
  // survives. The change to lap 1 below does both, printing the time and putting the count back to
  // 0.
  bike->setCurLap(0);
  EXPECT_EQ(printed(), "");
  EXPECT_EQ(bike->curLap, 0);
  EXPECT_EQ(bike->currentCheckPoint, 2u);

  globalTime = 80.0f;
  // 75.5 seconds is printed as 1.15.50: one minute, 15 seconds and 50 hundredths. globalTime is
  // given a different value, 80, so the time stamp can be told from the lap time.
  bike->bikeStats._currentLapTime = 75.5f;
  bike->setCurLap(1);
  EXPECT_EQ(printed(), "********LAP Time 75.500000\n********Time 1.15.50\n");
  EXPECT_EQ(bike->curLap, 1);
  EXPECT_EQ(bike->currentCheckPoint, 0u);
  EXPECT_EQ(bike->bikeStats._currentLapTimeStamp, 80.0f);
  EXPECT_EQ(bike->bikeStats.currentLapCount, 1);

  bike->bikeStats.raceTime = 200.0f;
  // Keeps the value from before the finish, since lap 2 of 3 must leave it alone; only the change
  // to lap 3 copies raceTime into it.
  const float unfinished = bike->bikeStats.finishTime;
  bike->setCurLap(2);
  EXPECT_EQ(bike->bikeStats.finishTime, unfinished);
  bike->setCurLap(3);  // the race's duration is 3 laps
  EXPECT_EQ(bike->bikeStats.finishTime, 200.0f);
}

TEST(TrackProgress, CheckpointsCountInOrderAndAMissedOneIsReported) {
  LoopWorld w;
  PhysBike* human = w.addBike();
  PhysBike* cpu = w.addBike({.cpu = true});
  ConsoleCapture console;
  using loop_world::kStrips;
  using loop_world::pointAt;

  // The move ends 20 units inside the strip. currentCheckPoint holds the number expected next, so
  // counting strip 0 makes it 1.
  moveTo(human, pointAt(kStrips[0] - 20), pointAt(kStrips[0] + 20));
  EXPECT_EQ(human->currentCheckPoint, 1u);
  EXPECT_EQ(human->trackToHudMissedCheckPoint, 12u);
  EXPECT_EQ(human->trackToHudOffTrack, 8u);

  // Band 2 while expecting 1.
  for (PhysBike* bike : {human, cpu}) {
    // Both bikes start from the same state, expecting strip 1 with the display value at 12, so any
    // difference afterwards comes from one being a cpu rider. The missed strip must not advance
    // either count.
    bike->currentCheckPoint = 1;
    bike->trackToHudMissedCheckPoint = 12;
    moveTo(bike, pointAt(kStrips[2] - 20), pointAt(kStrips[2] + 20));
    EXPECT_EQ(bike->currentCheckPoint, 1u);
  }
  EXPECT_EQ(printed(), "Missed checkpoint: 1, at 2\n") << "human only, once for the whole band";
  EXPECT_EQ(human->trackToHudMissedCheckPoint, 10u);
  EXPECT_EQ(cpu->trackToHudMissedCheckPoint, 12u);

  // Reaching the expected strip counts it and also takes the missed-checkpoint display value from
  // 10 back to 12.
  moveTo(human, pointAt(kStrips[1] - 20), pointAt(kStrips[1] + 20));
  EXPECT_EQ(human->currentCheckPoint, 2u);
  EXPECT_EQ(human->trackToHudMissedCheckPoint, 12u);
  // An earlier band is ignored.
  moveTo(human, pointAt(kStrips[0] - 20), pointAt(kStrips[0] + 20));
  EXPECT_EQ(human->currentCheckPoint, 2u);
  EXPECT_EQ(human->trackToHudMissedCheckPoint, 12u);
  EXPECT_EQ(ConsoleCapture::count("Missed"), 1);
}

// A band two cells thick at cells 5-6 of an eight-cell move in one update:
// the walk samples every half cell up to the end of the move.
TEST(TrackProgress, AMoveOfEightCellsInOneUpdateCountsTheBandItCrosses) {
  WorldBuilder b = loop_world::builder();
  // The band covers x from 12320 to 12448 and has to be painted before the builder is moved into
  // the world.
  b.rectangle(12000 + 5 * 64, 9000, 12000 + 7 * 64, 10000, checkpoint0);
  LoopWorld w(std::move(b));
  PhysBike* bike = w.addBike();
  // Neither end of the move, 12016 or 12528, lies in the band, so only samples in between can
  // count it. In steps of 32 the tenth lands on 12336, the first inside.
  bike->lastPos = qmVector3d(12016, loop_world::kGroundY, 9500);
  bike->bikePos = qmVector3d(12016 + 8 * 64, loop_world::kGroundY, 9500);
  bike->checkPoint();
  EXPECT_EQ(bike->currentCheckPoint, 1u);
  EXPECT_EQ(bike->lastPos.x, bike->bikePos.x) << "the next walk starts where this one ended";

  // Standing still samples the one point.
  bike->currentCheckPoint = 0;
  // x is 12352, within the band, and both ends are the same point. The count was put back to 0
  // first so that the band is expected again.
  moveTo(bike, qmVector3d(12000 + 5.5f * 64, 0, 9500), qmVector3d(12000 + 5.5f * 64, 0, 9500));
  EXPECT_EQ(bike->currentCheckPoint, 1u);
  // A broken position walks a bounded path and counts nothing.
  bike->currentCheckPoint = 0;
  moveTo(bike, qmVector3d(100, 0, 100), qmVector3d(NAN, 0, 100));
  EXPECT_EQ(bike->currentCheckPoint, 0u);
}

TEST(TrackProgress, OffTrackCodesAndCrashMarkers) {
  struct Case {
    uint8_t code;
    bool off;
  } cases[] = {{offtrack, false}, {special, false}, {offHardpack, true}, {107, true}, {sand, false}};
  // Lays out one patch of 100 units per code, 200 apart, so that the loop below can stand the bike
  // at the centre of patch k, at x = 12050 + 200 * k.
  WorldBuilder b = loop_world::builder();
  for (size_t k = 0; k < std::size(cases); ++k)
    b.rectangle(12000 + 200.0 * k, 9000, 12100 + 200.0 * k, 9100, cases[k].code);
  LoopWorld w(std::move(b));
  PhysBike* bike = w.addBike();
  for (size_t k = 0; k < std::size(cases); ++k) {
    const qmVector3d at(12050 + 200.0f * k, 0, 9050);
    bike->lastPos = bike->bikePos = at;
    // The flag starts set, so a row expecting false shows that checkPoint() clears it and does not
    // merely leave it alone.
    bike->isOffTrack = 1;
    bike->crashState = 0;
    bike->checkPoint();
    EXPECT_EQ(bike->isOffTrack != 0, cases[k].off) << int(cases[k].code);
    // Same place and same code, now in crash state 3: for the patches that have just set the flag,
    // the crash alone has to clear it.
    bike->crashState = 3;
    bike->checkPoint();
    EXPECT_EQ(bike->isOffTrack, 0) << "never off track while crashing";
  }

  // The loop above leaves the bike in crash state 3, so this is undone before the crash markers
  // are read.
  bike->crashState = 0;
  bike->terrainType = hardpack;
  const qmVector3d begin = loop_world::pointAt(loop_world::kCrash0 + 100);
  const qmVector3d end = loop_world::pointAt(loop_world::kCrash1 - 100);
  moveTo(bike, begin, begin);
  EXPECT_EQ(bike->crashTerrainType, uint32_t(crash_begin));
  moveTo(bike, end, end);
  EXPECT_EQ(bike->crashTerrainType, uint32_t(crash_end));
  // Sand is the bike's own terrainType, set to differ from the marker. The walk starts on
  // crash_end and ends beyond it, so the result shows that a marker passed earlier in the same
  // move does not stick.
  bike->terrainType = sand;
  moveTo(bike, end, loop_world::pointAt(loop_world::kCrash1 + 200));
  EXPECT_EQ(bike->crashTerrainType, uint32_t(sand)) << "the last sample's, past the marker";
}

TEST(TrackProgress, WrongWay) {
  LoopWorld w;
  PhysBike* human = w.addBike();
  PhysBike* cpu = w.addBike({.cpu = true});
  // Names the one condition a row varies. Apart from kHuman, which is the plain case, and kCpu,
  // which picks the other bike, a value switches on a single global setting or bike flag.
  enum Who { kHuman, kCpu, kBaja, kFreestyle, kAloft, kCrashing, kRecovering, kDemo };
  // a is the cosine between the bike's heading and the track, and distance is how far the bike is
  // from the line's point. Heading -0.71, about 135 degrees, raises the warning and -0.69 does
  // not. By distance 3600 raises it, 3200 keeps one already shown and 2000 clears it. The hud
  // value is 1 for a warning and 4 for a cleared one.
  struct Case {
    float a, distance;
    Who who;
    bool before, after;
    uint32_t hud;  // after; 0: unchanged
  } cases[] = {
      {0.5f, 2000, kHuman, true, false, 4},     {-0.71f, 0, kHuman, false, true, 1},
      {-0.69f, 0, kHuman, false, false, 0},     {0.5f, 3600, kHuman, false, true, 1},
      {0.5f, 3200, kHuman, true, true, 1},      {-0.8f, 0, kCpu, false, false, 0},
      {-0.8f, 0, kBaja, false, false, 0},       {-0.8f, 0, kFreestyle, false, false, 0},
      {-0.8f, 0, kAloft, false, false, 0},      {-0.8f, 0, kCrashing, false, false, 0},
      {-0.8f, 0, kRecovering, false, false, 0}, {-0.8f, 0, kDemo, false, false, 0},
      {0.5f, 2000, kCrashing, true, false, 4},  // clearing still happens
  };
  const qmVector3d trackDir(0, 0, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.distance << " " << int(c.who));
    PhysBike* bike = c.who == kCpu ? cpu : human;
    // The track type and demo state are global, and the flags below stay on the bike, so they are
    // written anew for every row; otherwise one row's condition would leak into the next.
    gameOptions.trackType = c.who == kBaja        ? TRACKTYPE_BAJA
                            : c.who == kFreestyle ? TRACKTYPE_FREESTYLE
                                                  : TRACKTYPE_OUTDOOR;
    CDemoLoopManager::setDemoLoopState(c.who == kDemo ? DL_IN_GAME : DL_DISABLED);
    bike->inAir = c.who == kAloft;
    bike->crashing = c.who == kCrashing;
    bike->recovering = c.who == kRecovering;
    bike->flashWrong = c.before;
    bike->trackToHudWrongWay = 0;
    // A unit vector whose z is a, so its dot product with trackDir is a; for a = 0.5 its x is
    // about 0.866.
    bike->forwardDir = qmVector3d(std::sqrt(1.0f - c.a * c.a), 0, c.a);
    bike->position = qmVector3d(12000, loop_world::kGroundY, 12000);
    // The offset is along x only, at right angles to the track direction, so distance is purely
    // sideways.
    const qmVector3d point = bike->position + qmVector3d(c.distance, 0, 0);
    bike->maybeFlashWrongWay(trackDir, point);
    EXPECT_EQ(bike->flashWrong != 0, c.after);
    EXPECT_EQ(bike->trackToHudWrongWay, c.hud);
  }
  // The demo state outlives this test, so it is switched off again for those that follow.
  CDemoLoopManager::setDemoLoopState(DL_DISABLED);
}

}  // namespace

namespace {

// A world without a spline line, checkpoints or ramps, and positions off the map.
TEST(TrackProgress, NoLineNoCheckpointsAndOffTheMapCountNothing) {
  bike_test::BikeRig rig(bike_test::flatGround());
  PhysBike* bike = rig.addBike();
  bike->setStartPos(qmVector3d(3000, 0, 3000), qmVector3d(0, 0, 1));
  bike->startRace = 1;
  bike->terrainType = hardpack;
  // Both ends are off the map but the straight path between them crosses it, so lookups outside
  // and inside must alike find no checkpoint. crashTerrainType then takes the bike's own
  // terrainType.
  moveTo(bike, qmVector3d(-5000, 0, -5000), qmVector3d(40000, 0, 40000));
  EXPECT_EQ(bike->currentCheckPoint, 0u);
  EXPECT_EQ(bike->crashTerrainType, uint32_t(hardpack));
  bike->bikePos = qmVector3d(3000, 0, 3000);
  bike->linearVelocity = qmVector3d(0, 0, 20);
  bike->wheelInfo[0].m_isInContact = bike->wheelInfo[1].m_isInContact = 1;  // on the ground: no jump ahead
  EXPECT_EQ(bike->getTimeToLand(), 0.0f) << "no ramp pair";
  // A jump code under a bike with no line to read: no help.
  bike->bikePacket = bike_test::bit(BIKEACTION_ACCEL);
  bike->terrainType = preload2;
  bike->lastTerrainType = hardpack;
  // No physics step runs before jumpSpeed(), so the body's velocity and the bike's stored speed
  // are set by hand to the same 32. With no line to follow, that speed must come out unchanged.
  bike->chassis->m_linearVelocity = Phys::Vector3(0, 0, 32);
  bike->linearVelocityMag = 32.0f;
  bike->jumpSpeed();
  EXPECT_EQ(bike->jumpSpeedRightWay, 0.0f);
  EXPECT_NEAR(bike->chassis->m_linearVelocity.length(), 32.0f, 1e-4f);
}

}  // namespace
