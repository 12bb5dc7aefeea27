// The avoidance, blocking and pre-load modules on hand-built
// pre-computations: the rider at the origin heading +z.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/ai/ai_avoid_dm.h"
#include "game/ai/ai_block_dm.h"
#include "game/ai/ai_precalc.h"
#include "game/ai/ai_preload_dm.h"
#include "game/model/random.h"

namespace {

CAIPreCalc riderAt(float speed, int difficulty = 2) {
  CAIPreCalc pre;
  pre.bikeInfo.bikeFor = qmVector3d(0.0f, 0.0f, 1.0f);
  pre.bikeInfo.bikeVel = qmVector3d(0.0f, 0.0f, speed);
  pre.difficulty = difficulty;
  return pre;
}

void addRival(CAIPreCalc& pre, qmVector3d pos, qmVector3d vel) {
  CAIPreCalc::basicBikeInfo& b = pre.otherBikes[pre.otherBikeCount++];
  b.bikePos = pos;
  b.bikeVel = vel;
  b.bikeFor = qmVector3d(0.0f, 0.0f, 1.0f);
}

// A packet a module must leave alone when it does not act.
CAIControlPacket marked() {
  CAIControlPacket p;
  p.moveVec = qmVector3d(0.25f, 0.0f, 0.75f);
  p.speed = 77;
  p.tolerance = 0.3f;
  p.aiFlags = 0x400;
  return p;
}

void expectUntouched(const CAIControlPacket& p) {
  const CAIControlPacket m = marked();
  EXPECT_EQ(p.speed, m.speed);
  EXPECT_EQ(p.aiFlags, m.aiFlags);
  EXPECT_EQ(p.tolerance, m.tolerance);
  EXPECT_EQ(p.moveVec.x, m.moveVec.x);
}

// A jump's throw under the world's gravity (15.1074 m/s^2): where a bike leaving a lip comes down to a
// given drop below it and how fast it falls there; nothing where it never falls that far.
TEST(JumpThrow, WhereAndHowHardABikeOffALipComesDown) {
  struct Case {
    const char* name;
    float speed, grade, drop, reach, fall;
  } const cases[] = {
      {"a Baja face's 26.6 degree lip, 2.5 m down", 25.0f, 0.5f, 2.5f, 37.51f, 14.16f},
      {"off a level edge, 5 m down", 20.0f, 0.0f, 5.0f, 16.27f, 12.29f},
      {"off a level edge onto its own height", 20.0f, 0.0f, 0.0f, 0.0f, 0.0f},
      {"a step up higher than the throw rises", 5.0f, 0.5f, -3.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    const JumpThrow t = jumpThrow(c.speed, c.grade, c.drop);
    EXPECT_NEAR(t.reach, c.reach, 0.01f) << c.name;
    EXPECT_NEAR(t.fall, c.fall, 0.01f) << c.name;
  }
}

TEST(AvoidModule, ARivalAbeamIsAvoidedAwayFromItOnTheAlternativeLine) {
  CAIPreCalc pre = riderAt(1000.0f);
  addRival(pre, {100.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1000.0f});
  CAIAvoidDM m;
  CAIControlPacket p = marked();
  EXPECT_FLOAT_EQ(m.createOrders(p, pre), 6.0f);
  EXPECT_EQ(p.speed, 16);
  EXPECT_EQ(p.aiFlags & kAiAltLine, kAiAltLine);
  EXPECT_LT(p.moveVec.x, 0.0f);  // away from the rival on +x
}

TEST(AvoidModule, StrongThreatsOnBothSidesHoldTheHeadingAtHalfSpeed) {
  CAIPreCalc pre = riderAt(1000.0f);
  addRival(pre, {100.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1000.0f});
  addRival(pre, {-100.0f, 0.0f, 50.0f}, {0.0f, 0.0f, 1000.0f});
  CAIAvoidDM m;
  CAIControlPacket p = marked();
  EXPECT_FLOAT_EQ(m.createOrders(p, pre), 6.0f);
  EXPECT_EQ(p.speed, 50);
  EXPECT_EQ(p.moveVec.z, 1.0f);
  EXPECT_EQ(p.aiFlags, 0x400u);  // nothing else changed
}

TEST(AvoidModule, IgnoredRivalsAndRidersThatCannotAvoidLeaveThePacket) {
  struct Case {
    const char* what;
    float speed;
    bool rival;
    qmVector3d pos;
    float aboveGround;
    float priority;
  };
  const std::vector<Case> cases = {
      {"250 behind", 1000.0f, true, {0.0f, 0.0f, -250.0f}, 0.0f, -1.0f},
      {"300 aside", 1000.0f, true, {300.0f, 0.0f, 0.0f}, 0.0f, -1.0f},
      {"lone", 1000.0f, false, {}, 0.0f, -1.0f},
      {"still", 0.0f, true, {100.0f, 0.0f, 0.0f}, 0.0f, -1.0f},
      // Below the bike's least turning speed (5 km/h) there is no steering round a rival.
      {"creeping", 200.0f, true, {100.0f, 0.0f, 0.0f}, 0.0f, -1.0f},
      {"settling backwards", -3.0f, true, {100.0f, 0.0f, 0.0f}, 0.0f, -1.0f},
      {"aloft", 1000.0f, true, {100.0f, 0.0f, 0.0f}, 400.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CAIPreCalc pre = riderAt(c.speed);
    pre.aboveGround = c.aboveGround;
    if (c.rival) addRival(pre, c.pos, {0.0f, 0.0f, 1000.0f});
    CAIAvoidDM m;
    CAIControlPacket p = marked();
    EXPECT_LE(m.createOrders(p, pre), c.priority);
    expectUntouched(p);
  }
}

TEST(AvoidModule, WhoReachesTheCrossingFirstSetsTheSpeed) {
  struct Case {
    const char* what;
    std::vector<std::pair<qmVector3d, qmVector3d>> rivals;
    int32_t speed;
  };
  // The rider at 1000 along +z; rivals cutting across its line at z = 300.
  const std::vector<Case> cases = {
      {"rider first", {{{-250.0f, 0.0f, 200.0f}, {700.0f, 0.0f, 200.0f}}}, 100},
      {"rival first", {{{-120.0f, 0.0f, 250.0f}, {1000.0f, 0.0f, 200.0f}}}, 0},
      {"rival first, from the right", {{{120.0f, 0.0f, 250.0f}, {-1000.0f, 0.0f, 200.0f}}}, 0},
      // From opposite sides, so both push the same way and the squeeze does not apply.
      {"both in one decision",
       {{{-250.0f, 0.0f, 200.0f}, {700.0f, 0.0f, 200.0f}}, {{120.0f, 0.0f, 250.0f}, {-1000.0f, 0.0f, 200.0f}}},
       100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CAIPreCalc pre = riderAt(1000.0f);
    for (const auto& [pos, vel] : c.rivals) addRival(pre, pos, vel);
    CAIAvoidDM m;
    CAIControlPacket p = marked();
    EXPECT_GT(m.createOrders(p, pre), 0.0f);
    EXPECT_EQ(p.speed, c.speed);
  }
}

TEST(BlockModule, AFastRivalFromBehindOnOneSideIsBlocked) {
  CAIPreCalc pre = riderAt(1700.0f);
  addRival(pre, {200.0f, 0.0f, -400.0f}, {0.0f, 0.0f, 1600.0f});
  CAIBlockDM m;
  CAIControlPacket p = marked();
  EXPECT_NEAR(m.createOrders(p, pre), 1.6f, 1e-5f);
  EXPECT_EQ(p.speed, 100);
  EXPECT_FLOAT_EQ(p.tolerance, 0.001f);
  EXPECT_FLOAT_EQ(p.moveVec.x, 200.0f);
  EXPECT_FLOAT_EQ(p.moveVec.z, -400.0f + 800.0f + 1000.0f);
}

TEST(BlockModule, SlowFarOutpacedFasterOrCrossingRivalsAreNotBlocked) {
  struct Case {
    const char* what;
    float riderSpeed;
    qmVector3d vel;
  };
  const std::vector<Case> cases = {
      {"w 1500", 1700.0f, {0.0f, 0.0f, 1500.0f}},
      {"rider 500 faster", 2100.0f, {0.0f, 0.0f, 1600.0f}},
      {"rival faster", 1700.0f, {0.0f, 0.0f, 1800.0f}},
      {"rival as fast", 1700.0f, {0.0f, 0.0f, 1700.0f}},
      {"crossing over", 1700.0f, {-1000.0f, 0.0f, 1600.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CAIPreCalc pre = riderAt(c.riderSpeed);
    addRival(pre, {200.0f, 0.0f, -400.0f}, c.vel);
    CAIBlockDM m;
    CAIControlPacket p = marked();
    EXPECT_EQ(m.createOrders(p, pre), 0.0f);
    expectUntouched(p);
  }
}

// A rider on ground marked for the pre-load, fast enough for the take-off help to carry the lift.
CAIPreCalc onPreLoadGround(float speed, int difficulty) {
  CAIPreCalc pre = riderAt(speed, difficulty);
  pre.terrTypeStorage = 122;
  pre.preFlags |= CAIPreCalc::kLiftGuided;
  return pre;
}

TEST(PreLoadModule, TheHardestRiderBidsThreeForFourDecisionsThenNothing) {
  CAIPreCalc pre = onPreLoadGround(1500.0f, 3);
  CAIPreLoadDM m;
  std::vector<float> bids;
  for (int k = 0; k < 6; ++k) {
    CAIControlPacket p = marked();
    bids.push_back(m.createOrders(p, pre));
    EXPECT_EQ(p.aiFlags & kAiPreLoad, kAiPreLoad);
    EXPECT_EQ(p.speed, 100);
  }
  EXPECT_EQ(bids, (std::vector<float>{3.0f, 3.0f, 3.0f, 3.0f, 0.0f, 0.0f}));
}

TEST(PreLoadModule, SlowRidersGiveNoOrdersAndLeavingTheGroundDrawsAgain) {
  ResetRandom();
  CAIPreCalc pre = onPreLoadGround(1500.0f, 1);
  CAIPreLoadDM m;
  CAIControlPacket p = marked();
  const float first = m.createOrders(p, pre);
  EXPECT_GE(first, 0.0f);
  EXPECT_LE(first, 3.0f);
  // Too slow: no orders, bid 0, the draw kept.
  CAIPreCalc slow = onPreLoadGround(900.0f, 1);
  CAIControlPacket q = marked();
  EXPECT_EQ(m.createOrders(q, slow), 0.0f);
  expectUntouched(q);
  EXPECT_EQ(m.assignedPriority, 1);
  // Off the marked ground for one decision: the next stretch draws anew.
  CAIPreCalc off = riderAt(1500.0f, 1);
  EXPECT_EQ(m.createOrders(q, off), 0.0f);
  EXPECT_EQ(m.assignedPriority, 0);
  m.createOrders(q, pre);
  EXPECT_EQ(m.assignedPriority, 1);
  EXPECT_EQ(m.aiCallCount, 0);
}

// Under the take-off help's threshold nothing carries the pre-load's lift onto the landing: the bike would fly
// higher and farther than the jump was built for and sink a wheel into the landing. No level pre-loads it.
TEST(PreLoadModule, ALiftTheTakeOffHelpWouldNotGuideIsNeverAskedFor) {
  for (int level = 1; level <= 3; ++level) {
    CAIPreCalc pre = onPreLoadGround(2500.0f, level);
    pre.preFlags &= ~CAIPreCalc::kLiftGuided;
    CAIPreLoadDM m;
    for (int k = 0; k < 4; ++k) {
      CAIControlPacket p = marked();
      EXPECT_EQ(m.createOrders(p, pre), 0.0f) << "level " << level;
      expectUntouched(p);
    }
  }
}

}  // namespace
