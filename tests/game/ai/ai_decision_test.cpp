// One computer rider's decision on the generated indoor world: the bids of
// the decision maker and its catch-up, the pre-computation (rivals, crash
// scale, line choice, checkpoint ground), the bike control's held buttons
// and the spline-following module on hand-built pre-computations (g = 64).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/ai/ai_interface.h"
#include "game/ai/ai_precalc.h"
#include "game/ai/ai_spline_dm.h"
#include "game/world/terrain_type.h"
#include "rigs/game/ai_race_rig.h"
#include "tests/game/model/console_capture.h"

namespace {

using bike_test::BikeRig;

// The indoor world with its lines, and bikes built as the race builds them.
class AiWorld : public ::testing::Test {
 protected:
  AiWorld() : rig(ai_test::generatedWorld(*tracks::trackKindOf("i04")), TRACKTYPE_INDOOR) {
    const tracks::TrackKind& kind = *tracks::trackKindOf("i04");
    splines = CSplineManager::getSplineManager();
    EXPECT_EQ(splines->loadSplines(rig.world.terrain.splines, rig.world.terrain.splineLength, 64.0f,
                                   kind.tilesASide * kind.tilesASide),
              nullptr);
  }
  ~AiWorld() override { CAIBikeIter::destroy(); }

  PhysBike* bike(bool listed = true) {
    bike_test::RacerSetup cpu;
    cpu.cpu = true;
    PhysBike* b = rig.addBike(cpu);
    if (listed) CAIBikeIter::getInstance()->addBike(b);
    return b;
  }
  float lapEnd() const {
    const CQMSpline& way = splines->arraySpline[WayPoint];
    return way.GetPointTime(way.m_curNumPoints - 1);
  }

  ConsoleCapture console;
  BikeRig rig;
  CSplineManager* splines = nullptr;
};

// A module that wants a fixed speed and bids a fixed priority.
class FixedBid : public CAIDecisionModule {
 public:
  FixedBid(float bid, int32_t speed, uint32_t flags = 0) : bid_(bid), speed_(speed), flags_(flags) {}
  float createOrders(CAIControlPacket& packet, CAIPreCalc&) override {
    packet.speed = speed_;
    packet.aiFlags = flags_;
    return bid_;
  }

 private:
  float bid_;
  int32_t speed_;
  uint32_t flags_;
};

TEST_F(AiWorld, TheHighestBidWinsTheEarlierOnATieAndNoBidLeavesThePreparedPacket) {
  PhysBike* own = bike();
  own->curWayTime = 0.0f;
  struct Case {
    const char* what;
    std::vector<float> bids;
    int winner;
  };
  const std::vector<Case> cases = {
      {"equal bids", {0.5f, 0.5f}, 0},
      {"higher later", {0.5f, 0.7f, 0.6f}, 1},
      {"-1.0 never wins", {-1.0f}, -1},
      {"no module", {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CAIDecisionMaker maker;
    for (size_t k = 0; k < c.bids.size(); ++k)
      maker.loadModule(new FixedBid(c.bids[k], 100 + static_cast<int32_t>(k), 0));
    maker.bikeID = rig.ids[0];
    maker.difficulty = maker.useDifficulty = 2;
    CAIControlPacket out;
    out.speed = 7;
    maker.createOrders(out, 1);
    EXPECT_EQ(maker.lastWinner, c.winner);
    if (c.winner >= 0) {
      EXPECT_EQ(out.speed, 100 + c.winner);
    } else {
      EXPECT_EQ(out.speed, 0);
      EXPECT_FLOAT_EQ(out.tolerance, 0.2f);
      EXPECT_EQ(out.aiFlags & ~kAiInAir, 0u);
    }
  }
}

TEST_F(AiWorld, ABikeIndexNamingNoBikeGivesALineAndTheNoWinnerPacket) {
  CAIDecisionMaker maker;
  maker.loadModule(new FixedBid(1.0f, 100));
  maker.bikeID = 999;
  CAIControlPacket out;
  out.speed = 50;
  maker.createOrders(out, 1);
  EXPECT_EQ(out.speed, 0);
  EXPECT_EQ(out.aiFlags, 0u);
  EXPECT_FLOAT_EQ(out.tolerance, 0.2f);
  EXPECT_EQ(ConsoleCapture::count("no bike"), 1);
}

TEST_F(AiWorld, TheCatchUpBendsTheSpeedTowardsTheChaseTarget) {
  PhysBike* own = bike();
  PhysBike* chase = bike();
  struct Case {
    int difficulty;
    float lead;  // of a lap, rider at way time 0
    int32_t wanted, speed;
    int nextLevel;
  };
  const Case cases[] = {
      {2, 0.1f, 100, 115, 3}, {3, 0.1f, 100, 120, 3}, {2, 0.02f, 100, 106, 2},
      {2, 0.3f, 80, 80, 2},   {1, 0.0f, 100, 95, 1},  {3, 0.0f, 100, 105, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.difficulty << " / " << c.lead << " / " << c.wanted);
    own->curWayTime = 0.0f;
    chase->curWayTime = c.lead * lapEnd();
    CAIDecisionMaker maker;
    maker.loadModule(new FixedBid(0.5f, c.wanted));
    maker.bikeID = rig.ids[0];
    maker.chaseID = rig.ids[1];
    maker.difficulty = maker.useDifficulty = static_cast<int16_t>(c.difficulty);
    CAIControlPacket out;
    maker.createOrders(out, 1);
    EXPECT_EQ(out.speed, c.speed);
    EXPECT_EQ(maker.useDifficulty, c.nextLevel);
  }
}

// The level the modules see: the catch-up moves the riding level (difficulty) one up for a rider far behind its
// chase target and one down for one far ahead, from the next decision on; the rider's own level (what its stunts
// keep) stays.
TEST_F(AiWorld, TheCatchUpMovesTheRidingLevelButNotTheRidersOwn) {
  struct Seen : CAIDecisionModule {
    float createOrders(CAIControlPacket& packet, CAIPreCalc& pre) override {
      packet.speed = 100;
      difficulty = pre.difficulty;
      level = pre.level;
      return 0.5f;
    }
    int32_t difficulty = 0, level = 0;
  };
  PhysBike* own = bike();
  PhysBike* chase = bike();
  struct Case {
    int level;
    float lead;  // of a lap, rider at way time 0
    int riding;  // the riding level at the second decision
  };
  const Case cases[] = {{1, 0.1f, 2}, {2, 0.1f, 3}, {2, -0.1f, 1}, {3, -0.1f, 2}, {2, 0.0f, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << ", lead " << c.lead);
    own->curWayTime = 0.5f * lapEnd();
    chase->curWayTime = (0.5f + c.lead) * lapEnd();
    CAIDecisionMaker maker;
    auto* seen = new Seen;
    maker.loadModule(seen);
    maker.bikeID = rig.ids[0];
    maker.chaseID = rig.ids[1];
    maker.difficulty = maker.useDifficulty = static_cast<int16_t>(c.level);
    CAIControlPacket out;
    maker.createOrders(out, 1);
    EXPECT_EQ(seen->difficulty, c.level);
    EXPECT_EQ(seen->level, c.level);
    maker.createOrders(out, 1);
    EXPECT_EQ(seen->difficulty, c.riding);
    EXPECT_EQ(seen->level, c.level);
  }
}

TEST_F(AiWorld, TheCrashScaleFollowsTheLeadWithinEachLevelsLimits) {
  PhysBike* own = bike();
  struct Case {
    int difficulty;
    float rel, scale;
  };
  const Case cases[] = {{3, 0.3f, 4.0f}, {1, 0.3f, 2.0f}, {2, -0.5f, 0.6f}, {2, 0.1f, 1.5f}, {3, -0.1f, 0.9f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.difficulty << " / " << c.rel);
    CAIPreCalc pre;
    pre.difficulty = c.difficulty;
    pre.setBike(rig.ids[0]);
    pre.setBikeStability(c.rel);
    EXPECT_NEAR(own->cpuCrashScale, c.scale, 1e-5f);
  }
}

TEST_F(AiWorld, NineListedBikesGiveSevenRivalsInListOrderAndOneLine) {
  PhysBike* own = bike(false);
  PhysBike* a = bike(false);
  PhysBike* b = bike(false);
  a->curLap = 1;
  b->curLap = 2;
  CAIBikeIter* list = CAIBikeIter::getInstance();
  for (int k = 0; k < 4; ++k) {
    list->addBike(a);
    list->addBike(b);
  }
  list->addBike(own);
  ASSERT_EQ(list->bikeVector.size(), 9u);
  CAIPreCalc pre;
  pre.setBike(rig.ids[0]);
  EXPECT_EQ(pre.otherBikeCount, 7);
  CAIPreCalc::basicBikeInfo info;
  std::vector<int32_t> laps;
  for (bool more = pre.firstBike(info); more; more = pre.nextBike(info)) laps.push_back(info.lapNum);
  EXPECT_EQ(laps, (std::vector<int32_t>{1, 2, 1, 2, 1, 2, 1}));
  EXPECT_FALSE(pre.nextBike(info));
  EXPECT_EQ(ConsoleCapture::count("more than 7 rivals"), 1);
}

TEST_F(AiWorld, ALoneRiderHasNoRivals) {
  bike();
  CAIPreCalc pre;
  pre.setBike(rig.ids[0]);
  CAIPreCalc::basicBikeInfo info;
  EXPECT_FALSE(pre.firstBike(info));
  EXPECT_EQ(ConsoleCapture::count("rivals"), 0);
}

TEST_F(AiWorld, EachLevelRidesItsLineAndTheAlternativeIsTheWayPointLine) {
  PhysBike* own = bike();
  // A way time off the checkpoints, where the look-ahead follows a line.
  float t = 5000.0f;
  qmVector3d p, d;
  while (splines->getPoint(t, WayPoint, p, d) && CTerrainType::getInstance()->getTypeAtPoint(p.x, p.z) >= 128)
    t += 500.0f;
  own->curWayTime = t;
  struct Case {
    int difficulty;
    bool alt;
    SplineType line;
  };
  const Case cases[] = {{3, false, AdvOne}, {2, false, MedOne}, {1, false, BegOne}, {2, true, WayPoint}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CAIPreCalc pre;
    pre.difficulty = c.difficulty;
    if (c.alt) pre.preFlags |= CAIPreCalc::kAltLine;
    pre.setBike(rig.ids[0]);
    qmVector3d at, atDir;
    ASSERT_TRUE(splines->getControlledPoint(t, 0.0f, c.line, at, atDir));
    EXPECT_FLOAT_EQ(pre.splineData.AtVel.x, atDir.x);
    EXPECT_FLOAT_EQ(pre.splineData.AtVel.z, atDir.z);
  }
}

TEST_F(AiWorld, OnACheckpointTheLookAheadIsTheWayPointItself) {
  PhysBike* own = bike();
  qmVector3d p, d;
  float t = 0.1f;
  while (splines->getPoint(t, WayPoint, p, d) && CTerrainType::getInstance()->getTypeAtPoint(p.x, p.z) < 128)
    t += 50.0f;
  ASSERT_TRUE(splines->getPoint(t, WayPoint, p, d)) << "no checkpoint on the line";
  own->curWayTime = t;
  own->position = p + qmVector3d(300.0f, 0.0f, 0.0f);
  CAIPreCalc pre;
  pre.setBike(rig.ids[0]);
  const CAIPreCalc::splineReturnInfo& s = pre.splineData;
  EXPECT_EQ(s.forwardNearPos.x, p.x);
  EXPECT_EQ(s.forwardFarPos.z, p.z);
  for (const qmVector3d& v : {s.AtVel, s.NearVel, s.FarVel}) {
    EXPECT_NEAR(std::sqrt(v * v), 80.0f, 1e-3f);
    EXPECT_NEAR(v.x, -80.0f, 1e-3f);  // from the bike to the point
  }
}

// The bike control on a bike facing +z (its side vector is +x).
class AiControl : public AiWorld {
 protected:
  AiControl() {
    own = bike();
    own->forwardDir = qmVector3d(0.0f, 0.0f, 1.0f);
    own->linearVelocity = qmVector3d(0.0f, 0.0f, 1.0f);
    control.initWithBikeID(rig.ids[0]);
  }
  CAIControlPacket towards(float x, int32_t speed = 100, uint32_t flags = 0) {
    CAIControlPacket p;
    p.moveVec = qmVector3d(x, 0.0f, 1.0f - std::fabs(x));
    p.speed = speed;
    p.aiFlags = flags;
    return p;
  }
  bool held(uint32_t button) const { return (control.buttonFlags & button) != 0; }

  PhysBike* own = nullptr;
  CAIBikeControl control;
};

TEST_F(AiControl, ASteeringChangeWaitsTenPicturesUnlessTheAlternativeLineWasAsked) {
  for (bool alt : {false, true}) {
    SCOPED_TRACE(alt);
    CAIBikeControl c;
    c.initWithBikeID(rig.ids[0]);
    c.UseTheControls(towards(1.0f), rig.ids[0], false, 10);
    ASSERT_TRUE(c.buttonFlags & kAiButtonRight);
    int leftAt = 0;
    for (int picture = 1; picture <= 12 && leftAt == 0; ++picture) {
      c.UseTheControls(towards(-1.0f), rig.ids[0], alt, 1);
      EXPECT_FALSE(c.buttonFlags & kAiButtonRight);
      if (c.buttonFlags & kAiButtonLeft) leftAt = picture;
    }
    EXPECT_EQ(leftAt, alt ? 1 : 10);
  }
}

TEST_F(AiControl, AFallingSpeedBrakesForOneDecisionThenAcceleratesAtTheNewSpeed) {
  control.UseTheControls(towards(0.0f, 100), rig.ids[0], false, 1);
  EXPECT_EQ(control.analogControl[PARM_ACCEL], 100);
  control.UseTheControls(towards(0.0f, 90), rig.ids[0], false, 1);
  EXPECT_TRUE(held(kAiButtonBrake));
  EXPECT_FALSE(held(kAiButtonAccel));
  EXPECT_EQ(control.analogControl[PARM_ACCEL], 0);
  control.UseTheControls(towards(0.0f, 90), rig.ids[0], false, 1);
  EXPECT_FALSE(held(kAiButtonBrake));
  EXPECT_TRUE(held(kAiButtonAccel));
  EXPECT_EQ(control.analogControl[PARM_ACCEL], 90);
}

// Too fast for a bend: the brake holds, decision after decision, at an unchanged wanted speed, and the
// throttle comes back at that speed on the first decision without the order.
TEST_F(AiControl, TheBendBrakeHoldsForAsLongAsTheOrdersAskIt) {
  control.UseTheControls(towards(0.0f, 100), rig.ids[0], false, 1);
  for (int k = 0; k < 3; ++k) {
    control.UseTheControls(towards(0.0f, 100, kAiBrake), rig.ids[0], false, 1);
    EXPECT_TRUE(held(kAiButtonBrake)) << k;
    EXPECT_FALSE(held(kAiButtonAccel)) << k;
  }
  control.UseTheControls(towards(0.0f, 100), rig.ids[0], false, 1);
  EXPECT_FALSE(held(kAiButtonBrake));
  EXPECT_TRUE(held(kAiButtonAccel));
  EXPECT_EQ(control.analogControl[PARM_ACCEL], 100);
}

TEST_F(AiControl, AtALargerStrideOnlyAFallAsManyTimesLargerBrakes) {
  struct Case {
    int frames;
    int32_t to;  // from 100
    bool brakes;
  };
  for (const Case& c : {Case{1, 98, true}, Case{1, 99, false}, Case{4, 93, false}, Case{4, 92, true},
                        Case{2, 97, false}, Case{2, 96, true}}) {
    SCOPED_TRACE(testing::Message() << "stride " << c.frames << ", 100 to " << c.to);
    CAIBikeControl ctl;
    ctl.initWithBikeID(rig.ids[0]);
    ctl.UseTheControls(towards(0.0f, 100), rig.ids[0], false, c.frames);
    ctl.UseTheControls(towards(0.0f, c.to), rig.ids[0], false, c.frames);
    EXPECT_EQ((ctl.buttonFlags & kAiButtonBrake) != 0, c.brakes);
    EXPECT_EQ(ctl.lastSpeed, c.brakes ? c.to : 100);
  }
}

TEST_F(AiControl, TheThrottleByteSaturatesAndANonPositiveSpeedKeepsTheAccelerator) {
  struct Case {
    int32_t speed;
    uint8_t byte;
  };
  // Rising speeds, so the brake rule stays out of it.
  for (const Case& c : {Case{90, 90}, Case{255, 255}, Case{256, 255}, Case{499, 255}}) {
    SCOPED_TRACE(c.speed);
    control.UseTheControls(towards(0.0f, c.speed), rig.ids[0], false, 1);
    EXPECT_EQ(control.analogControl[PARM_ACCEL], c.byte);
    EXPECT_EQ(control.lastSpeed, c.speed);  // remembered unclamped
  }
  // A wanted speed of -20 after a remembered -30: no brake, the accelerator stays as it was.
  control.lastSpeed = -30;
  control.UseTheControls(towards(0.0f, -20), rig.ids[0], false, 1);
  EXPECT_TRUE(held(kAiButtonAccel));
  EXPECT_EQ(control.analogControl[PARM_ACCEL], 255);
}

// A rider told off the throttle for a jump (the wanted speed 0, kAiCoast) power-slides: the slide presses
// the throttle at its own wanted speed and leaves the remembered one at 0. Told off the throttle again as
// the slide ends, the order falls from the slide's speed: it brakes for the decision and lets the throttle
// go (without the fall the rider kept the throttle, on over the take-off help's speed into a jump's face).
// A wanted speed of 0 alone (no kAiCoast) is no fall from the remembered 0 and keeps the throttle; nor is a
// slide's speed remembered past the decision that ends it.
TEST_F(AiControl, AnOrderOffTheThrottleForAJumpFallsFromTheSpeedOfTheSlideItEnds) {
  struct Case {
    uint32_t off;  // the orders off the throttle: kAiCoast or none
    int between;   // decisions without the slide before the order off the throttle
    bool letsGo;
  };
  for (const Case& c : {Case{kAiCoast, 0, true}, Case{0u, 0, false}, Case{kAiCoast, 1, false}}) {
    SCOPED_TRACE(testing::Message() << "flags " << c.off << ", " << c.between << " decisions between");
    CAIBikeControl ctl;
    ctl.initWithBikeID(rig.ids[0]);
    ctl.UseTheControls(towards(0.0f, 0, c.off), rig.ids[0], false, 2);
    ctl.UseTheControls(towards(0.0f, 62, kAiPowerSlide), rig.ids[0], false, 2);
    ctl.UseTheControls(towards(0.0f, 50, kAiPowerSlide), rig.ids[0], false, 2);
    ASSERT_TRUE(ctl.buttonFlags & kAiButtonAccel);
    EXPECT_EQ(ctl.lastSpeed, 0);
    for (int k = 0; k < c.between; ++k) ctl.UseTheControls(towards(0.0f, 0), rig.ids[0], false, 2);
    ctl.UseTheControls(towards(0.0f, 0, c.off), rig.ids[0], false, 2);
    EXPECT_EQ((ctl.buttonFlags & kAiButtonBrake) != 0, c.letsGo);
    EXPECT_EQ((ctl.buttonFlags & kAiButtonAccel) != 0, !c.letsGo);
    ctl.UseTheControls(towards(0.0f, 0, c.off), rig.ids[0], false, 2);
    EXPECT_FALSE(ctl.buttonFlags & kAiButtonBrake) << "one decision's brake";
    EXPECT_EQ((ctl.buttonFlags & kAiButtonAccel) != 0, !c.letsGo);
  }
}

TEST_F(AiControl, AStuntFirstPressesOnlyItsButtonsThenHoldsOneDirection) {
  control.UseTheControls(towards(1.0f, 100), rig.ids[0], false, 10);
  ASSERT_TRUE(held(kAiButtonAccel | kAiButtonRight));
  CAIControlPacket stunt = towards(0.0f, 100, kAiStunt | kAiInAir);
  stunt.stuntI2 = STUNT_TYPE_BOTH;
  stunt.stuntInfo = DIR_UP;
  control.UseTheControls(stunt, rig.ids[0], false, 1);
  EXPECT_EQ(control.buttonFlags, kAiButtonInStunt | kAiButtonStuntA | kAiButtonStuntB);
  EXPECT_EQ(control.analogControl[PARM_ACCEL], 0);
  EXPECT_EQ(control.analogControl[PARM_RIGHT], 0);
  control.UseTheControls(stunt, rig.ids[0], false, 1);
  EXPECT_EQ(control.buttonFlags, kAiButtonInStunt | kAiButtonStuntA | kAiButtonStuntB | kAiButtonUp);
  stunt.stuntInfo = DIR_LEFT;
  control.UseTheControls(stunt, rig.ids[0], false, 1);
  EXPECT_EQ(control.buttonFlags, kAiButtonInStunt | kAiButtonStuntA | kAiButtonStuntB | kAiButtonLeft);
}

TEST_F(AiControl, NitroOnlyWhileTheBikeHasSome) {
  own->nitrosAvailable = 0;
  for (int k = 0; k < 3; ++k) control.UseTheControls(towards(0.0f, 100, kAiNitro), rig.ids[0], false, 10);
  EXPECT_FALSE(held(kAiButtonNitro));
  own->nitrosAvailable = 2;
  control.UseTheControls(towards(0.0f, 100, kAiNitro), rig.ids[0], false, 10);
  EXPECT_TRUE(held(kAiButtonNitro));
  EXPECT_EQ(control.analogControl[PARM_NITRO], 255);
}

TEST_F(AiControl, OneDecisionSendsAtMostOnePacketAndAnUnchangedOneNone) {
  std::vector<CPacket> packets;
  EXPECT_EQ(control.TranslateAndAppend(towards(0.0f, 100), packets, false, 1), 1);
  EXPECT_EQ(control.TranslateAndAppend(towards(0.0f, 100), packets, false, 1), 0);
  EXPECT_EQ(packets.size(), 1u);
}

// The spline module on hand-built pre-computations: a bike at the origin
// heading +z at speed 100, the line asking for 80 here and 100 ahead.
class SplineModule : public ::testing::Test {
 protected:
  SplineModule() {
    CSplineManager::getSplineManager()->gameScale = kG;
    pre.bikeInfo.bikeFor = qmVector3d(0.0f, 0.0f, 1.0f);
    pre.bikeInfo.bikeVel = qmVector3d(0.0f, 0.0f, 100.0f);
    pre.splineData.AtVel = qmVector3d(0.0f, 0.0f, 80.0f);
    pre.splineData.NearVel = qmVector3d(0.0f, 0.0f, 100.0f);
    pre.splineData.forwardFarPos = qmVector3d(0.0f, 0.0f, 1000.0f);
  }
  ~SplineModule() override { CSplineManager::cleanUp(); }
  static constexpr float kG = 64.0f;
  CAIPreCalc pre;
  CAISplineDM module;
  CAIControlPacket packet;
};

TEST_F(SplineModule, TheFartherTheFarPointLiesAsideTheHigherTheBidAndTheSlowerTheRider) {
  struct Case {
    float aside;
    float tolerance;
    int32_t speed;
    float priority;
    uint32_t flags;
  };
  const Case cases[] = {
      {3 * kG, 0.081f, 70, 1.2f, 0},
      {6 * kG, 0.0001f, 60, 2.0f + (kG - 1.0f) / (2.5f * kG), kAiSlideBrake},
      {0.0f, 0.2f, 80, 0.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.aside);
    CAIControlPacket p;
    pre.splineData.forwardFarPos = qmVector3d(c.aside, 0.0f, 1000.0f);
    EXPECT_NEAR(module.createOrders(p, pre), c.priority, 1e-5f);
    EXPECT_NEAR(p.tolerance, c.tolerance, 1e-6f);
    EXPECT_EQ(p.speed, c.speed);
    EXPECT_EQ(p.aiFlags, c.flags);
    EXPECT_NEAR(std::sqrt(p.moveVec * p.moveVec), 1.0f, 1e-5f);
  }
}

TEST_F(SplineModule, AloftTheRiderAimsAlongTheNearOrOwnLineDirection) {
  pre.splineData.NearVel = qmVector3d(0.0f, 60.0f, 80.0f);
  pre.aboveGround = 600.0f;
  EXPECT_FLOAT_EQ(module.createOrders(packet, pre), 0.05f);
  EXPECT_FLOAT_EQ(packet.moveVec.y, 0.6f);
  EXPECT_EQ(packet.speed, 100);
  pre.aboveGround = 300.0f;
  EXPECT_FLOAT_EQ(module.createOrders(packet, pre), 0.05f);
  EXPECT_FLOAT_EQ(packet.moveVec.z, 1.0f);
  EXPECT_EQ(packet.speed, 80);
}

TEST_F(SplineModule, AloftOntoASteepLandingTheRiderPitchesSquareToIt) {
  pre.aboveGround = 300.0f;
  pre.landRead = true;
  const qmVector3d slope(0.0f, 0.5736f, 0.8192f);  // falling at 35 degrees ahead
  pre.land = {true, true, slope, 40.0f};
  EXPECT_FLOAT_EQ(module.createOrders(packet, pre), 0.05f);
  EXPECT_FLOAT_EQ(packet.moveVec.y, slope.y);
  EXPECT_FLOAT_EQ(packet.moveVec.z, slope.z);
  EXPECT_FLOAT_EQ(packet.tolerance, 0.08f) << "a narrower dead zone, to land square";
  // A landing that is not steep leaves the aim on the line.
  CAIControlPacket flat;
  pre.land = {true, false, qmVector3d(0.0f, 0.2588f, 0.9659f), 40.0f};
  module.createOrders(flat, pre);
  EXPECT_FLOAT_EQ(flat.moveVec.z, 1.0f);
  EXPECT_FLOAT_EQ(flat.tolerance, 0.2f);
}

// Every level slides: the easiest riders too, whose only big air off a marked jump's face is the slide's
// exit boost there.
TEST_F(SplineModule, APowerSlideFromThe61stDecisionAtEveryLevel) {
  // The far point well to the side and behind: the aim turns more than 45 degrees.
  pre.splineData.forwardFarPos = qmVector3d(150.0f, 0.0f, -100.0f);
  for (int level : {1, 2, 3}) {
    SCOPED_TRACE(level);
    CAISplineDM m;
    pre.difficulty = level;
    int firstSlide = 0;
    for (int decision = 1; decision <= 70 && firstSlide == 0; ++decision) {
      CAIControlPacket p;
      m.createOrders(p, pre);
      if (p.aiFlags & kAiPowerSlide) firstSlide = decision;
    }
    EXPECT_EQ(firstSlide, 61);
  }
  // A break-away starts the wait again.
  CAISplineDM m;
  pre.difficulty = 2;
  m.offPowerSlide = 60;
  pre.preFlags = CAIPreCalc::kSlideBreakAway;
  CAIControlPacket p;
  m.createOrders(p, pre);
  EXPECT_EQ(p.aiFlags & kAiPowerSlide, 0u);
  EXPECT_EQ(m.offPowerSlide, 0);
}

TEST_F(SplineModule, TheWantedSpeedNeverFallsBelowTenAndAFarPointOnTheBikeBidsNothing) {
  pre.splineData.AtVel = qmVector3d(0.0f, 0.0f, 4.0f);
  pre.splineData.forwardFarPos = qmVector3d(0.0f, 0.0f, 0.001f);
  const float bid = module.createOrders(packet, pre);
  EXPECT_EQ(packet.speed, 10);
  EXPECT_EQ(bid, 0.0f);
}

TEST_F(SplineModule, NitroGroundRiddenStraightAsksForTheNitro) {
  pre.terrTypeStorage = 121;
  module.createOrders(packet, pre);
  EXPECT_EQ(packet.aiFlags, kAiNitro);
}

}  // namespace
