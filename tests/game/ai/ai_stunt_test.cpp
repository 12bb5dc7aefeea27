// The stunt module on hand-built pre-computations (no bike: the in-air
// height is 5 units and the time to landing is the fixture's own), and its
// stunts carried end to end through the AI bike control and the real bike
// controller on an airborne bike double.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/ai/ai_bike_control.h"
#include "game/ai/ai_precalc.h"
#include "game/ai/ai_stunt_dm.h"
#include "game/model/random.h"
#include "game/records/racer_bike.h"
#include "tests/game/records/racer_double.h"
#include "tools/qmbuild/records/stunt_tree_writer.h"

namespace {

constexpr int32_t kJumpFace = 123;
constexpr int32_t kPreLoadGround = 122;

CAIPreCalc riderOn(int32_t ground, bool aloft, int difficulty = 2, int frames = 1) {
  CAIPreCalc pre;
  pre.bikeInfo.bikeFor = qmVector3d(0.0f, 0.0f, 1.0f);
  pre.bikeInfo.bikeVel = qmVector3d(0.0f, 300.0f, 400.0f);
  pre.terrTypeStorage = ground;
  pre.aboveGround = aloft ? 400.0f : 0.0f;
  pre.difficulty = difficulty;
  pre.numFrames = frames;
  return pre;
}

// Puts the shared generator just before a draw that picks `stunt` and whose
// next draw (the stunt tree's path seed) has the lowest bit `seed`.
void positionRandomFor(stuntName stunt, unsigned seed) {
  ResetRandom();
  uint32_t prev = GetRandom32Bits();
  int n = 0;
  for (;; ++n) {
    const uint32_t next = GetRandom32Bits();
    if (prev % STUNT_NUM_STUNTS == static_cast<uint32_t>(stunt) && (next & 1u) == seed) break;
    prev = next;
    ASSERT_LT(n, 1000000);
  }
  ResetRandom();
  for (int k = 0; k < n; ++k) GetRandom32Bits();
}

// The stunt tree of the common master file, for a race of the given bikes.
class StuntTree {
 public:
  explicit StuntTree(int bikeId) {
    const std::vector<uint8_t> tree = qmbuild::stuntTreeLayout(qmbuild::authoredStuntTree());
    const int bikes[] = {bikeId};
    CStuntMgr::initialize(tree.data(), static_cast<uint32_t>(tree.size()), 1, bikes);
  }
  ~StuntTree() {
    delete CStuntMgr::theStuntMgr;
    CStuntMgr::theStuntMgr = nullptr;
  }
};

// A module that took off from a jump face on the previous decision, then its first decision aloft.
float takeOffWith(CAIStuntDM& m, stuntName stunt, int32_t ticks, int difficulty, CAIControlPacket& p) {
  CAIPreCalc ground = riderOn(kJumpFace, false, difficulty);
  m.createOrders(p, ground);
  positionRandomFor(stunt, 0);
  CAIPreCalc air = riderOn(0, true, difficulty);
  air.ticksToLand = static_cast<uint32_t>(ticks);
  p = CAIControlPacket{};
  return m.createOrders(p, air);
}

TEST(StuntModule, AStuntIsPerformedOnlyWhenTheTimeToLandingExceedsItsNeed) {
  StuntTree tree(0);
  struct Case {
    const char* what;
    stuntName stunt;
    int difficulty;
    int32_t ticks;
    bool performed;
    bool hold;
    int32_t topAirTime;
  };
  const std::vector<Case> cases = {
      {"backflip 140 at level 1", STUNT_BACKFLIP, 1, 140, false, false, 0},
      {"backflip 141 at level 1", STUNT_BACKFLIP, 1, 141, true, false, 10},
      {"backflip 128 at level 3", STUNT_BACKFLIP, 3, 128, false, false, 0},
      {"backflip 129 at level 3", STUNT_BACKFLIP, 3, 129, true, false, 10},
      {"whip 100 at level 2", STUNT_WHIP, 2, 100, true, true, 40},
      {"whip 96 at level 2", STUNT_WHIP, 2, 96, false, false, 0},
      {"cracknac 201", STUNT_CRACKNAC, 2, 201, true, true, 176},
      {"cracknac 200", STUNT_CRACKNAC, 1, 200, false, false, 0},
      {"barhop 63 at level 2", STUNT_BARHOP, 2, 63, true, true, 75},
      {"kelvask 1000 at level 3", STUNT_KELVASK, 3, 1000, true, true, 1000 - 71},
      {"one-handed superman never", STUNT_1H_SUPERMAN, 3, 100000, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CAIStuntDM m;
    CAIControlPacket p;
    const float bid = takeOffWith(m, c.stunt, c.ticks, c.difficulty, p);
    EXPECT_EQ(m.airType, c.stunt);
    EXPECT_EQ(m.picks, 1u);
    if (c.performed) {
      EXPECT_FLOAT_EQ(bid, 0.1f);
      EXPECT_EQ(m.topAirTime, c.topAirTime);
      EXPECT_EQ(m.airTime, c.topAirTime - 2);
      EXPECT_EQ((m.stuntFlags & CAIStuntDM::kHoldLast) != 0, c.hold);
      EXPECT_EQ(p.aiFlags & kAiStunt, kAiStunt);
      EXPECT_EQ(p.stuntInfo, DIR_NEUTRAL);
    } else {
      EXPECT_EQ(bid, 0.0f);
      EXPECT_EQ(m.airTime, 0);
      EXPECT_EQ(p.aiFlags & kAiStunt, 0u);
      // No second pick in the same jump.
      CAIPreCalc air = riderOn(0, true, c.difficulty);
      air.ticksToLand = 100000;
      EXPECT_EQ(m.createOrders(p, air), 0.0f);
      EXPECT_EQ(m.picks, 1u);
    }
  }
}

TEST(StuntModule, TheNeedTableAsAWhole) {
  // Every stunt at the margin of level 2 (24): the least ticks that perform it.
  for (int s = 0; s < STUNT_NUM_STUNTS; ++s) {
    SCOPED_TRACE(s);
    int32_t least = -1;
    for (int32_t ticks = 0; ticks <= 400 && least < 0; ++ticks)
      if (stuntNeed(static_cast<stuntName>(s), 24, ticks).performed) least = ticks;
    if (s == STUNT_1H_SUPERMAN) {
      EXPECT_EQ(least, -1);
      continue;
    }
    ASSERT_GT(least, 0);
    const StuntNeed n = stuntNeed(static_cast<stuntName>(s), 24, least);
    // Every performed stunt has at least the time to be entered.
    EXPECT_GE(n.stuntTime, 10);
  }
  EXPECT_EQ(stuntMargin(1), 30);
  EXPECT_EQ(stuntMargin(2), 24);
  EXPECT_EQ(stuntMargin(3), 18);
  EXPECT_FALSE(stuntNeed(STUNT_INVALID, 24, 1000).performed);
}

TEST(StuntModule, TwoEqualDirectionsReachTheControlWithANeutralBetween) {
  StuntTree tree(0);
  CAIStuntDM m;
  CAIControlPacket p;
  ASSERT_FLOAT_EQ(takeOffWith(m, STUNT_360, 250, 2, p), 0.1f);
  std::vector<stuntDir> fed = {p.stuntInfo};
  for (int k = 0; k < 4; ++k) {
    CAIPreCalc air = riderOn(0, true);
    p = CAIControlPacket{};
    EXPECT_FLOAT_EQ(m.createOrders(p, air), 0.1f);
    EXPECT_EQ(p.aiFlags & kAiStunt, kAiStunt);
    EXPECT_EQ(p.stuntI2, STUNT_TYPE_A);
    fed.push_back(p.stuntInfo);
  }
  EXPECT_EQ(fed, (std::vector<stuntDir>{DIR_NEUTRAL, DIR_UP, DIR_NEUTRAL, DIR_UP, DIR_NUM_DIRS}));
  // Done: no more stunt orders in this jump.
  CAIPreCalc air = riderOn(0, true);
  p = CAIControlPacket{};
  EXPECT_EQ(m.createOrders(p, air), 0.0f);
  EXPECT_EQ(p.aiFlags & kAiStunt, 0u);
}

TEST(StuntModule, AJumpGetsOnePickEvenWhenAnOddStuntTimeRunsOutAtALargeStride) {
  StuntTree tree(0);
  CAIStuntDM m;
  CAIPreCalc ground = riderOn(kJumpFace, false, 2, 4);
  CAIControlPacket p;
  m.createOrders(p, ground);
  positionRandomFor(STUNT_BARHOP, 0);
  std::vector<float> bids;
  for (int k = 0; k < 25; ++k) {  // all within 30 decisions of the jump face
    CAIPreCalc air = riderOn(0, true, 2, 4);
    air.ticksToLand = 1000;
    p = CAIControlPacket{};
    bids.push_back(m.createOrders(p, air));
    EXPECT_GE(m.airTime, 0);
  }
  EXPECT_EQ(m.picks, 1u);
  EXPECT_EQ(m.airType, STUNT_BARHOP);
  // 75 ticks at 8 a decision: ten decisions of stunt orders, then none.
  EXPECT_FLOAT_EQ(bids[9], 0.1f);
  EXPECT_EQ(bids[10], 0.0f);
  EXPECT_EQ(bids.back(), 0.0f);
}

TEST(StuntModule, AStuntMissingFromTheTreeEndsAtOnceAndAHoldStuntHoldsNothing) {
  // No stunt tree: every list is only the end marker.
  ASSERT_EQ(CStuntMgr::theStuntMgr, nullptr);
  {
    CAIStuntDM m;
    CAIControlPacket p;
    EXPECT_FLOAT_EQ(takeOffWith(m, STUNT_BACKFLIP, 250, 2, p), 0.1f);
    EXPECT_EQ(p.stuntInfo, DIR_NUM_DIRS);
    EXPECT_EQ(m.airTime, 0);
  }
  {
    CAIStuntDM m;
    CAIControlPacket p;
    EXPECT_FLOAT_EQ(takeOffWith(m, STUNT_WHIP, 250, 2, p), 0.1f);
    EXPECT_EQ(p.stuntInfo, DIR_NEUTRAL);
    EXPECT_GT(m.airTime, 0);
  }
}

TEST(StuntModule, OnTheGroundItBidsNothingButLeavesHeadingAndFullSpeed) {
  CAIStuntDM m;
  CAIPreCalc ground = riderOn(0, false);
  CAIControlPacket p;
  p.speed = 37;
  EXPECT_EQ(m.createOrders(p, ground), 0.0f);
  EXPECT_EQ(p.speed, 100);
  EXPECT_FLOAT_EQ(p.moveVec.y, 0.6f);
  EXPECT_FLOAT_EQ(p.moveVec.z, 0.8f);
  EXPECT_EQ(m.airTime, -1);
  // A still rider's heading is its velocity as it stands.
  CAIPreCalc still = riderOn(0, false);
  still.bikeInfo.bikeVel = qmVector3d(0.0f, 0.0f, 0.05f);
  EXPECT_EQ(m.createOrders(p, still), 0.0f);
  EXPECT_FLOAT_EQ(p.moveVec.z, 0.05f);
}

TEST(StuntModule, AJumpFarFromMarkedGroundGetsNoStunt) {
  struct Case {
    const char* what;
    int32_t ground;
    uint32_t preFlags;
    int between;  // ground decisions on unmarked ground before take-off
    uint32_t picks;
  };
  const std::vector<Case> cases = {
      {"face, 28 decisions on", kJumpFace, 0, 27, 1},
      {"face, 29 decisions on", kJumpFace, 0, 28, 0},
      {"pre-load ground in the window", kPreLoadGround, CAIPreCalc::kPreLoadWindow, 0, 1},
      {"pre-load ground without the window", kPreLoadGround, 0, 0, 0},
      {"unmarked ground", 0, CAIPreCalc::kPreLoadWindow, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CAIStuntDM m;
    CAIControlPacket p;
    CAIPreCalc marked = riderOn(c.ground, false);
    m.createOrders(p, marked);
    for (int k = 0; k < c.between; ++k) {
      CAIPreCalc plain = riderOn(0, false);
      m.createOrders(p, plain);
    }
    CAIPreCalc air = riderOn(0, true);
    air.preFlags = c.preFlags;
    air.ticksToLand = 1000;
    m.createOrders(p, air);
    EXPECT_EQ(m.picks, c.picks);
  }
}

TEST(StuntModule, WheeliesComeInRunsOf60To179DecisionsStartingAtAnHourlyCheck) {
  ResetRandom();
  CAIStuntDM m;
  constexpr int kDecisions = 3600 * 12;
  std::vector<int> runStarts, runLengths;
  int run = 0;
  for (int k = 0; k < kDecisions; ++k) {
    CAIPreCalc ground = riderOn(0, false);
    CAIControlPacket p;
    EXPECT_EQ(m.createOrders(p, ground), 0.0f);
    if (p.aiFlags & kAiWheelie) {
      if (run == 0) runStarts.push_back(k);
      ++run;
    } else if (run > 0) {
      runLengths.push_back(run);
      run = 0;
    }
  }
  ASSERT_FALSE(runLengths.empty());
  ASSERT_LT(runLengths.size(), 12u);
  for (size_t i = 0; i < runLengths.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(runStarts[i] % 3600, 0);
    EXPECT_GE(runLengths[i], 60);
    EXPECT_LT(runLengths[i], 180);
  }
}

// The stunt carried end to end: the module's orders through the AI bike
// control into the bike controller of an airborne bike, one call per decision.
class StuntEndToEnd : public RaceTest {};

TEST_F(StuntEndToEnd, EveryStuntButTheOneHandedSupermanReachesTheBikeAsThatStunt) {
  RacerDouble& bike = addBike();
  bike.distToGround = 200.0f;
  const int id = bike.bikeStats.bikeId;
  StuntTree tree(id);
  const uint32_t stuntBit = bikeActionBit(BIKEACTION_STUNT);
  for (int s = 0; s < STUNT_NUM_STUNTS; ++s) {
    if (s == STUNT_1H_SUPERMAN) continue;
    for (unsigned seed : {0u, 1u}) {
      for (int stride : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "stunt " << s << " seed " << seed << " stride " << stride);
        CStuntMgr::theStuntMgr->reset(id);
        CAIStuntDM m;
        CAIBikeControl control;
        control.initWithBikeID(id);
        CAIControlPacket p;
        CAIPreCalc ground = riderOn(kJumpFace, false, 2, stride);
        m.createOrders(p, ground);
        positionRandomFor(static_cast<stuntName>(s), seed);
        int sent = -1;
        for (int decision = 0; decision < 20 && sent < 0; ++decision) {
          CAIPreCalc air = riderOn(0, true, 2, stride);
          air.ticksToLand = 260u - 2u * static_cast<uint32_t>(decision * stride);
          CAIControlPacket orders;
          const float bid = m.createOrders(orders, air);
          if (!(bid > 0.05f)) orders = CAIControlPacket{};  // the spline module wins aloft
          orders.aiFlags |= kAiInAir;
          std::vector<CPacket> packets;
          control.TranslateAndAppend(orders, packets, false, stride);
          for (const CPacket& pk : packets)
            if (static_cast<uint32_t>(pk._action) & stuntBit) sent = pk._parms[PARM_STUNT];
        }
        EXPECT_EQ(m.airType, s);
        EXPECT_EQ(sent, s);
      }
    }
  }
}

}  // namespace
