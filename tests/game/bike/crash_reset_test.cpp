// Where a crashed bike goes back: the spline search on the loop world (level
// ground, a bank, other racers in the way, a crash-ramp stretch), the safe
// points of Baja tracks, and the world's edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/world/world_model.h"
#include "physics/dynamics/rigid_body.h"
#include "tests/game/bike/loop_world.h"

namespace {

using bike_test::RacerSetup;
using loop_world::LoopWorld;

// All bits but the sign bit, so an option held in any of the low 31 bits reads as on. Tests assign
// it after building their LoopWorld.
constexpr int32_t kAllOptions = 0x7FFFFFFF;

// Between two vectors, * is the dot product, so d * d is the squared length; the checks on
// directions below use it as a cosine.
float dist(const qmVector3d& a, const qmVector3d& b) {
  const qmVector3d d = a - b;
  return std::sqrt(d * d);
}

struct SplinePoint {
  qmVector3d at, dir;
};
// Asks the shared spline manager, so a LoopWorld has to be built first. A failed lookup marks the
// test failed but does not stop it.
SplinePoint splineAt(float t) {
  SplinePoint p{qmVector3d(0, 0, 0), qmVector3d(0, 0, 1)};
  EXPECT_TRUE(CSplineManager::getSplineManager()->getPoint(t, WayPoint, p.at, p.dir));
  qmMath::qmMathVectorNormalize(&p.dir);
  return p;
}

// A way time on the back straight, well clear of the ramps.
constexpr float kWayTime = 32000.0f;

TEST(CrashReset, LevelTrackResetsAtTheWayTimesPointFacingItsTangent) {
  LoopWorld w;
  gameOptions.gameOptions = kAllOptions;
  PhysBike* bike = w.addBike();
  w.startAt(bike, 1000);
  bike->curWayTime = kWayTime;
  bike->findSplineCrashResetPos();
  const SplinePoint p = splineAt(kWayTime);
  EXPECT_LT(dist(bike->crashResetPos, p.at), 1e-3f);
  // For unit vectors the dot product is the cosine of the angle between them, so 1 means the same
  // heading.
  EXPECT_NEAR(bike->crashResetDir * p.dir, 1.0f, 1e-5f);
}

TEST(CrashReset, OtherRacersPushTheResetSideways) {
  LoopWorld w;
  gameOptions.gameOptions = kAllOptions;
  PhysBike* bike = w.addBike();
  std::vector<PhysBike*> others;
  for (int i = 0; i < 5; ++i) others.push_back(w.addBike({.cpu = true}));
  w.startAt(bike, 1000);
  const SplinePoint p = splineAt(kWayTime);
  // The tangent turned a quarter turn in the ground plane: facing (0, 0, 1) gives (-1, 0, 0), so
  // positive offsets lie toward -x there.
  const qmVector3d s(-p.dir.z, 0.0f, p.dir.x);
  // Moves all five racers on every call. Those without an offset go to the world's origin, so none
  // stays on the track from an earlier row.
  const auto park = [&](std::vector<float> offsets) {
    for (size_t i = 0; i < others.size(); ++i)
      others[i]->position = i < offsets.size() ? p.at + s * offsets[i] : qmVector3d(0, 0, 0);
  };
  const struct {
    std::vector<float> racers;
    float resetAt;
  } rows[] = {{{0}, 200}, {{0, 200}, -200}, {{-700, -300, 100, 500, 800}, -800}, {{}, 0}};
  for (const auto& row : rows) {
    park(row.racers);
    // Set again for each row, so that every search starts from the same time whatever the last one
    // left.
    bike->curWayTime = kWayTime;
    bike->findSplineCrashResetPos();
    EXPECT_LT(dist(bike->crashResetPos, p.at + s * row.resetAt), 1e-2f) << row.resetAt;
  }
}

// The loop world with its ground banked 25 degrees across the line between s0 and s1.
WorldBuilder bankedBuilder(double s0, double s1) {
  const auto banked = [s0, s1](double x, double z) {
    double s = 0.0, offset = 0.0;
    loop_world::line().project(x, z, s, offset);
    const double base = loop_world::height(x, z);
    // Across the track and its border only, rising from its right edge.
    const double across = std::clamp(offset, -1250.0, 1250.0) + 1250.0;
    // With offset 0 the bank adds tan(25°) * 1250, about 583; from 1250 outward it adds about
    // 1166, and from -1250 outward the other way nothing. The ends are not blended: the ground
    // steps at s0 and s1.
    return s >= s0 && s <= s1 ? base + std::tan(25.0 * 3.14159265358979 / 180.0) * across : base;
  };
  WorldBuilder b(2, 64, 20.0f, 0);
  b.ground(banked);
  const TrackPaint p = loop_world::paint();
  b.fill(hardpack).codes([p](double x, double z) { return trackCode(loop_world::line(), p, x, z); });
  std::vector<uint8_t> block;
  std::string error;
  // Takes the same height function as the ground above, so the spline and the terrain are made
  // from one surface.
  EXPECT_TRUE(trackSplineBlock(loop_world::line(), banked, 2, true, 100.0f, 70.0f, 64.0f, 4, block, &error)) << error;
  b.splines(block);
  return b;
}

// The bank begins at way time 29500 and runs past the crash at 32000, so any point between the two
// is on sloping ground. The expected reset, at 29000, lies before it.
TEST(CrashReset, ABankSendsTheSearchBackToLevelGround) {
  // Where the way times lie along the line, from the plain world.
  double sAt = 0.0, sBankStart = 0.0, offset = 0.0;
  {
    // Turning way times into distances along the line needs a loaded spline, but the bank needs
    // those distances before its own world can be built. The inner scope ends this world first.
    LoopWorld plain;
    const SplinePoint at = splineAt(kWayTime), start = splineAt(kWayTime - 2500.0f);
    loop_world::line().project(at.at.x, at.at.z, sAt, offset);
    loop_world::line().project(start.at.x, start.at.z, sBankStart, offset);
  }
  // The loop's distance could wrap between the two points; s0 above s1 would leave no ground
  // banked, and the test would prove nothing.
  ASSERT_GT(sAt, sBankStart);
  LoopWorld w(bankedBuilder(sBankStart, sAt + 500.0));
  gameOptions.gameOptions = kAllOptions;
  PhysBike* bike = w.addBike();
  w.startAt(bike, 1000);
  bike->curWayTime = kWayTime;
  bike->findSplineCrashResetPos();
  const SplinePoint back = splineAt(kWayTime - 3000.0f);
  EXPECT_LT(dist(bike->crashResetPos, back.at), 1e-2f);
  EXPECT_NEAR(bike->crashResetDir * back.dir, 1.0f, 1e-5f);
}

TEST(CrashReset, ACrashOnACrashRampStretchResetsAtItsLanding) {
  LoopWorld w;
  gameOptions.gameOptions = kAllOptions;
  PhysBike* bike = w.addBike();
  w.startAt(bike, 1000);
  ASSERT_FALSE(w.ramps->crashRampPairSets.empty());
  // A reference, not a copy, because the checks below compare the bike's pointer with this
  // element's address.
  const RampPair& pair = w.ramps->crashRampPairSets[0];
  bike->bikePos = pair.takeoff;
  bike->curWayTime = pair.wayTime;
  bike->crashTerrainType = 110;
  bike->crashResetPoints();
  ASSERT_EQ(bike->crashRampPair, &pair);
  bike->crashTerrainType = 0;
  bike->crashResetPoints();  // between the cells it stays
  ASSERT_EQ(bike->crashRampPair, &pair);
  bike->findSplineCrashResetPos();
  EXPECT_LT(dist(bike->crashResetPos, pair.landing), 1e-3f);
  EXPECT_NEAR(bike->crashResetDir * pair.dir, 1.0f, 1e-5f);
  // The search uses the pair up, so a later crash elsewhere is not sent to this landing.
  EXPECT_EQ(bike->crashRampPair, nullptr);
  // A pair whose way time is over 4000 from the bike's is not taken.
  bike->curWayTime = pair.wayTime + 4100.0f;
  bike->crashTerrainType = 110;
  bike->crashResetPoints();
  // The pair was already cleared and the test leaves bikePos at the takeoff, so the way time is
  // what rules it out.
  EXPECT_EQ(bike->crashRampPair, nullptr);
}

TEST(CrashReset, BajaUsesTheCrashSpotOrTheSafePoints) {
  LoopWorld w(loop_world::builder(), TRACKTYPE_BAJA);
  PhysBike* bike = w.addBike();
  w.startAt(bike, 1000);
  for (int i = 0; i < 30; ++i) {
    // Points 500 apart from x = 1000 to 15500, so the x of a reset tells which one was chosen.
    bike->safePos[i] = qmVector3d(1000.0f + 500.0f * static_cast<float>(i), -500, 7000);
    bike->safeDir[i] = qmVector3d(0, 0, i % 2 == 0 ? 1.0f : -1.0f);
  }
  bike->bikePos = qmVector3d(5000, -500, 5000);
  bike->crashPos = qmVector3d(1000, -500, 7000);
  // Type 0 on level ground stays at bikePos, not crashPos. The other rows expect safePos[1] and
  // safePos[5], 500 and 2500 from crashPos; safePos[0], exactly at crashPos, is not the answer.
  const struct {
    uint32_t type;
    uint8_t level;
    qmVector3d at;
  } rows[] = {{0, 1, {5000, -500, 5000}}, {1, 0, {1500, -500, 7000}}, {2, 1, {3500, -500, 7000}}};
  for (const auto& row : rows) {
    bike->crashType = row.type;
    bike->levelGround = row.level;
    bike->findNonSplineCrashResetPos();
    EXPECT_LT(dist(bike->crashResetPos, row.at), 1e-3f) << row.type;
  }
  // No way-point search on Baja tracks.
  bike->crashResetPos = qmVector3d(1, 2, 3);
  bike->findSplineCrashResetPos();
  // No safe point has x = 1, so finding it still there shows that the search wrote nothing.
  EXPECT_EQ(bike->crashResetPos.x, 1.0f);
}

TEST(CrashWorldEdge, OutdoorBikeIsSetBackOnTheTrackWithoutACrash) {
  LoopWorld w;
  gameOptions.gameOptions = kAllOptions;
  PhysBike* bike = w.addBike();
  w.startAt(bike, 1000);
  bike->curWayTime = kWayTime;
  bike->setStartPos(qmVector3d(300.0f, 0.0f, 9000.0f), qmVector3d(0, 0, 1));
  bike->startRace = 1;
  // Repeated after setStartPos, so the update starts from this way time whatever placing the bike
  // did to it.
  bike->curWayTime = kWayTime;
  w.rig.ride(1);
  EXPECT_EQ(bike->crashState, 0u);
  EXPECT_EQ(bike->flags & bikeFlagBit(BIKE_CRASH), 0u);
  EXPECT_EQ(bike->bikeStats.crashCount, 0);
  EXPECT_LT(dist(bike->position, splineAt(bike->curWayTime).at), 200.0f);
}

TEST(CrashWorldEdge, BajaBikeIsThrownTowardTheCentre) {
  LoopWorld w(loop_world::builder(), TRACKTYPE_BAJA);
  gameOptions.gameOptions = kAllOptions;
  PhysBike* bike = w.addBike();
  CRiderModel* rider = w.rig.addRider(bike);
  w.startAt(bike, 1000);
  bike->setStartPos(qmVector3d(450.0f, 0.0f, 9000.0f), qmVector3d(0, 0, 1));
  bike->startRace = 1;
  w.rig.ride(1);
  ASSERT_EQ(bike->crashState, 1u);
  EXPECT_EQ(rider->riderState, 1u);
  CWorldModel* world = w.rig.world.world;
  qmVector3d centre = world->getWorldCenter();
  // Copied before the next update moves the bike, since the throw is worked out from this spot.
  qmVector3d from = bike->bikePos;
  w.rig.ride(1);  // the throw
  const float d = dist(centre, from);
  const Phys::Vector3 v = bike->crashBike->m_linearVelocity;
  const float speed = std::sqrt(v.dot(v));
  // The range formula for a throw, v = sqrt(g * range / sin(2 * angle)): 0.8660254 is sin 60°, for
  // the 30° climb checked below, and the range is 0.0065 of the distance. A distance of 10000
  // gives a range of 65 and a speed of about 33.7.
  EXPECT_NEAR(speed, std::sqrt(15.1074f * 0.0065f * d / 0.8660254f), 1e-2f);
  const float horizontal = std::sqrt(v.x * v.x + v.z * v.z);
  // Y grows downward, so -v.y is the upward part of the speed.
  EXPECT_NEAR(std::atan2(-v.y, horizontal) * 57.29578f, 30.0f, 0.1f);
  qmVector3d toCentre(centre.x - from.x, 0, centre.z - from.z);
  qmMath::qmMathVectorNormalize(&toCentre);
  EXPECT_NEAR((v.x * toCentre.x + v.z * toCentre.z) / horizontal, 1.0f, 1e-4f);
  const Phys::Vector3 spin = bike->crashBike->m_angularVelocity;
  // Each axis spins at 0.926 to 2.315 in size, in either direction, so only the magnitude is
  // checked.
  for (float part : {spin.x, spin.y, spin.z}) {
    EXPECT_GE(std::fabs(part), 2.0f / 2.16f - 1e-4f);
    EXPECT_LE(std::fabs(part), 5.0f / 2.16f + 1e-3f);
  }
  EXPECT_EQ(bike->crashType, 4u);
  // It lands no sooner than the throw's 61st update.
  int updates = 1;
  // The throw's own update counts as the first. The cap of 600 ends the loop if the bike never
  // lands, and the state check after it then fails.
  while (bike->crashState == 1 && updates < 600) {
    w.rig.ride(1);
    ++updates;
  }
  EXPECT_GE(updates, 61);
  ASSERT_EQ(bike->crashState, 3u);
  EXPECT_EQ(bike->crashCounter, 11u);  // entered at 10, and that update counted
  EXPECT_TRUE(bike->crashing);
  EXPECT_EQ(bike->bikeStats.crashCount, 1);  // the throw and its landing are one crash
}

// The throw's speed grows with the distance from the centre: 0.0065 of it on
// Baja tracks, 0.01 on freestyle ones.
TEST(CrashWorldEdge, TheThrowSpeedScalesWithTheDistanceByTrackKind) {
  const struct {
    TrackType track;
    float scale;
  } rows[] = {{TRACKTYPE_BAJA, 0.0065f}, {TRACKTYPE_FREESTYLE, 0.01f}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.track);
    // The track kind is given when the world is built, so each row needs its own.
    LoopWorld w(loop_world::builder(), row.track);
    gameOptions.gameOptions = kAllOptions;
    PhysBike* bike = w.addBike();
    w.startAt(bike, 1000);
    bike->setStartPos(qmVector3d(450.0f, 0.0f, 9000.0f), qmVector3d(0, 0, 1));
    bike->startRace = 1;
    w.rig.ride(1);
    ASSERT_EQ(bike->crashState, 1u);
    const qmVector3d centre = w.rig.world.world->getWorldCenter();
    const float d = dist(centre, bike->bikePos);
    w.rig.ride(1);  // the throw
    const Phys::Vector3 v = bike->crashBike->m_linearVelocity;
    // From the same distance, freestyle throws sqrt(0.01 / 0.0065), about 1.24 times, as fast as
    // Baja.
    EXPECT_NEAR(std::sqrt(v.dot(v)), std::sqrt(15.1074f * row.scale * d / 0.8660254f), 1e-2f);
  }
}

}  // namespace
