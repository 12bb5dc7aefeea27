/*
 * Drives a bike controller call by call and checks the action words, analog bytes and stunts in
 * the packets it makes. Each call sets the control flags, converts the analog amounts and then
 * fills packets, and its outcome depends on the bike's height and on what earlier calls left
 * behind: the last word and amounts, the last stick direction and the bike's place in the stunt
 * tree. Tests therefore either build on that history or clear it between cases.
 */
#include "game/records/bike_controller.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "racer_double.h"
#include "tools/qmbuild/records/stunt_tree_writer.h"

namespace {

// Heights well to either side of the 75 units at which the controller takes the bike to be in the
// air.
constexpr float kGround = 0.0f, kAir = 200.0f;

class BikeControllerTest : public RaceTest {
 protected:
  void SetUp() override {
    RaceTest::SetUp();
    bike_ = &addBike();
    control_.bikeID = bike_->bikeStats.bikeId;
    const std::vector<uint8_t> tree = qmbuild::stuntTreeLayout(qmbuild::authoredStuntTree());
    // Only one bike is registered, so its walk through the tree is entry 0 of the manager's
    // arrays, which the tests read directly.
    const int bikes[] = {control_.bikeID};
    CStuntMgr::initialize(tree.data(), static_cast<uint32_t>(tree.size()), 1, bikes);
  }
  void TearDown() override {
    delete CStuntMgr::theStuntMgr;
    RaceTest::TearDown();
  }

  // One controller call with these controls and analog amounts {byte, value}; the packets it sent.
  std::vector<CPacket> call(uint32_t controls, std::initializer_list<std::pair<int, uint8_t>> amounts = {}) {
    unsigned char pressed[10] = {};
    for (const auto& [byte, value] : amounts) pressed[byte] = value;
    // The flags must be set before DtoA, which uses them to decide which amounts count;
    // fillPackets then works on the converted amounts.
    control_.controlFlags = controls;
    control_.DtoA(pressed);
    std::vector<CPacket> packets;
    control_.fillPackets(packets);
    return packets;
  }
  // The action word of a call that must send exactly one packet.
  int32_t word(uint32_t controls) {
    const std::vector<CPacket> p = call(controls);
    EXPECT_EQ(p.size(), 1u);
    // No expected word is -1, so a missing packet fails the caller's comparison instead of reading
    // an empty vector.
    return p.empty() ? -1 : p[0]._action;
  }
  // Forgets the last packet, so the next call sends whatever it makes.
  void forget() {
    // No word expected here has all bits set, so the next one differs from it and is sent, even
    // when it is 0 or repeats the last case.
    control_.oldBikePacket = 0xFFFFFFFFu;
    control_.oldControlFlags = 0;
  }

  RacerDouble* bike_ = nullptr;
  CBikeController control_;
};

TEST_F(BikeControllerTest, APacketGoesOutOnlyWhenTheWordOrAnAnalogByteChanges) {
  bike_->distToGround = kGround;
  std::vector<CPacket> p = call(kControlAccel);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0]._type, CPacket::PKT_ACTION);
  EXPECT_EQ(p[0]._affectedObject, control_.bikeID);
  EXPECT_EQ(p[0]._action, 0x2);
  EXPECT_EQ(p[0]._parms[PARM_ACCEL], 255) << "a digital press";
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(call(kControlAccel).empty());

  EXPECT_EQ(call(kControlLeft, {{PARM_LEFT, 200}}).size(), 1u);
  EXPECT_TRUE(call(kControlLeft, {{PARM_LEFT, 200}}).empty()) << "a steady stick";
  // The action word is still 0x20; the step from 200 to 201 in the analog byte is alone enough for
  // a packet.
  p = call(kControlLeft, {{PARM_LEFT, 201}});
  ASSERT_EQ(p.size(), 1u) << "one unit more";
  EXPECT_EQ(p[0]._action, 0x20);
  EXPECT_EQ(p[0]._parms[PARM_LEFT], 201);
  p = call(0);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0]._action, 0) << "letting go is sent as an empty word";
}

TEST_F(BikeControllerTest, WithoutABikeNothingIsSentOrStored) {
  // The call must give up before it stores anything, or the remembered flags and word would no
  // longer be the zeros they started as.
  control_.bikeID = -1;
  EXPECT_TRUE(call(kControlAccel | kControlStuntA).empty());
  EXPECT_EQ(control_.oldControlFlags, 0u);
  EXPECT_EQ(control_.oldBikePacket, 0u);
  EXPECT_EQ(control_.oldAnalogControl[PARM_ACCEL], 0);

  control_.bikeID = model_->addObject(new CModelObject());  // an object that is no bike
  EXPECT_TRUE(call(kControlAccel).empty());
  EXPECT_EQ(control_.oldControlFlags, 0u);
}

TEST_F(BikeControllerTest, SeventyFiveUnitsUpTheBikeIsInTheAir) {
  bike_->distToGround = 74.99f;
  // Word 0 equals the initial one, so this packet goes out for the changed analog byte; the next
  // goes out for the new word.
  EXPECT_EQ(word(kControlUp), 0) << "on the ground up is no lean";
  bike_->distToGround = 75.0f;
  EXPECT_EQ(word(kControlUp), 0x8);
}

struct WordCase {
  uint32_t controls;
  int32_t word;
};

TEST_F(BikeControllerTest, OnTheGroundOneSteeringBitAndTheFirstStuntButtonWheeliesOrStoppies) {
  constexpr uint32_t L = kControlLeft, R = kControlRight, A = kControlAccel, B = kControlBrake, S = kControlWhip;
  // Left wins over right, and brake over accelerate when choosing the stunt. The whip button with
  // a pedal replaces the steering bit: left, accelerate and whip give 0x2 | 0x80 without 0x20,
  // while left and whip with no pedal stay 0x20.
  const WordCase cases[] = {
      {L, 0x20},
      {R, 0x40},
      {L | R, 0x20},
      {L | B | A | S, 0x4 | 0x2 | 0x800},
      {L | B | S, 0x4 | 0x200},
      {L | A | S, 0x2 | 0x80},
      {L | S, 0x20},
      {R | B | A | S, 0x4 | 0x2 | 0x1000},
      {R | B | S, 0x4 | 0x400},
      {R | A | S, 0x2 | 0x100},
      {kControlStuntA | B, 0x4 | 0x4000},
      {kControlStuntA | A, 0x2 | 0x2000},
      {kControlStuntA | A | B, 0x6 | 0x4000},
      {kControlStuntA, 0},
      {kControlPreload | kControlNitro, 0x8000 | 0x40000},
      {kControlUp | kControlDown | S, 0},
  };
  bike_->distToGround = kGround;
  for (const WordCase& c : cases) {
    SCOPED_TRACE("controls 0x" + std::to_string(c.controls));
    forget();
    EXPECT_EQ(word(c.controls), c.word);
  }
}

TEST_F(BikeControllerTest, InTheAirAStuntButtonStopsSteeringLeanAndWhip) {
  bike_->distToGround = kAir;
  const WordCase cases[] = {
      {kControlUp | kControlDown, 0x10},
      {kControlUp, 0x8},
      {kControlWhip | kControlLeft, 0x10000 | 0x20},
      {kControlStuntB | kControlUp | kControlLeft | kControlWhip | kControlAccel, 0x2},
      {kControlStuntA | kControlDown | kControlRight, 0},
  };
  for (const WordCase& c : cases) {
    SCOPED_TRACE("controls 0x" + std::to_string(c.controls));
    forget();
    // An earlier case's stunt button and direction may have moved the walk, and letting go would
    // then force a stunt into this case's word.
    CStuntMgr::theStuntMgr->reset(control_.bikeID);
    control_.lastDir = DIR_NEUTRAL;
    EXPECT_EQ(word(c.controls), c.word);
  }
}

TEST_F(BikeControllerTest, AStuntComesAfterFifteenHeldCallsAndOnlyOnce) {
  bike_->distToGround = kAir;
  // This call counts as the first of the fifteen. Its packet has an empty word and is sent because
  // the left amount rose from 0 to 181; calls 2 to 14 are silent.
  std::vector<CPacket> p = call(kControlStuntA | kControlLeft, {{PARM_LEFT, 181}});
  ASSERT_EQ(p.size(), 1u) << "the stick moved";
  EXPECT_EQ(p[0]._action, 0);
  for (int n = 2; n < 15; ++n) EXPECT_TRUE(call(kControlStuntA | kControlLeft, {{PARM_LEFT, 181}}).empty()) << n;
  p = call(kControlStuntA | kControlLeft, {{PARM_LEFT, 181}});
  ASSERT_EQ(p.size(), 1u) << "the 15th call, the crossing counted";
  EXPECT_EQ(p[0]._action, 0x20000);
  EXPECT_EQ(p[0]._parms[PARM_STUNT], STUNT_WHIP);
  EXPECT_EQ(p[0]._parms[PARM_STUNT_REVERSED], 0);
  for (int n = 0; n < 10; ++n) EXPECT_TRUE(call(kControlStuntA | kControlLeft, {{PARM_LEFT, 181}}).empty());
}

TEST_F(BikeControllerTest, LettingGoInTheAirForcesTheStuntOfTheNodeReached) {
  bike_->distToGround = kAir;
  call(kControlStuntB | kControlDown, {{PARM_DOWN, 255}});
  call(kControlStuntB);
  // A leaf has nothing further to wait for, so the stunt comes on this third call without the hold
  // time.
  std::vector<CPacket> p = call(kControlStuntB | kControlDown, {{PARM_DOWN, 255}});
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0]._action, 0x20000) << "down, centre, down: a leaf";
  EXPECT_EQ(p[0]._parms[PARM_STUNT], STUNT_SWITCHBLADE);
  EXPECT_EQ(p[0]._parms[PARM_STUNT_REVERSED], 1);

  // Released at the root: no stunt and, this call, no lean; the stunt bytes keep their last values.
  bike_->distToGround = kGround;
  // A call on the ground puts the walk back at the root, so the stunt button pressed next starts
  // afresh.
  call(0);
  bike_->distToGround = kAir;
  call(kControlStuntA);
  p = call(kControlUp);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0]._action, 0);
  EXPECT_EQ(p[0]._parms[PARM_STUNT], STUNT_SWITCHBLADE);
  EXPECT_EQ(p[0]._parms[PARM_STUNT_REVERSED], 1);
  EXPECT_EQ(word(kControlDown), 0x10);

  // Up and back to the centre reaches a node with a stunt of its own; the release two calls later
  // fires it well short of fifteen calls.
  call(kControlStuntA | kControlUp, {{PARM_UP, 255}});
  call(kControlStuntA);
  p = call(0);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0]._action, 0x20000) << "released before the hold time";
  EXPECT_EQ(p[0]._parms[PARM_STUNT], STUNT_BARHOP);
  EXPECT_EQ(p[0]._parms[PARM_STUNT_REVERSED], 0);
  EXPECT_EQ(CStuntMgr::theStuntMgr->_curNode[0], CStuntMgr::theStuntMgr->_stuntTreeRoot[0]) << "the walk is reset";
}

TEST_F(BikeControllerTest, TheStickFeedsTheTreeFrom181AndReturnsToNeutralBelow120) {
  bike_->distToGround = kAir;
  call(kControlStuntA | kControlLeft, {{PARM_LEFT, 180}});
  EXPECT_EQ(control_.lastDir, static_cast<uint32_t>(DIR_NEUTRAL)) << "180 feeds nothing";
  call(kControlStuntA | kControlLeft, {{PARM_LEFT, 181}});
  EXPECT_EQ(control_.lastDir, static_cast<uint32_t>(DIR_LEFT));
  // Amounts from 120 to 180 keep the last direction, so a stick wavering near the limit does not
  // feed the tree twice.
  call(kControlStuntA | kControlLeft, {{PARM_LEFT, 120}});
  EXPECT_EQ(control_.lastDir, static_cast<uint32_t>(DIR_LEFT)) << "120 is not the centre";
  call(kControlStuntA | kControlLeft, {{PARM_LEFT, 119}});
  EXPECT_EQ(control_.lastDir, static_cast<uint32_t>(DIR_NEUTRAL));

  // Up is taken before left when both cross; the ground resets the walk and the direction.
  CStuntMgr::theStuntMgr->reset(control_.bikeID);
  call(kControlStuntA);
  call(kControlStuntA | kControlUp | kControlLeft);
  EXPECT_EQ(control_.lastDir, static_cast<uint32_t>(DIR_UP));
  bike_->distToGround = kGround;
  call(kControlStuntA | kControlUp | kControlLeft);
  EXPECT_EQ(control_.lastDir, static_cast<uint32_t>(DIR_NEUTRAL));
  EXPECT_EQ(CStuntMgr::theStuntMgr->_curNode[0], CStuntMgr::theStuntMgr->_stuntTreeRoot[0]);
}

TEST(BikeControllerAnalog, DigitalPressesGiveFullAmountsAndTheStuntBytesStay) {
  CBikeController control;
  control.analogControl[PARM_STUNT] = 7;
  control.analogControl[PARM_STUNT_REVERSED] = 1;
  control.controlFlags = kControlUp | kControlRight | kControlAccel | kControlCamera;
  const unsigned char pressed[10] = {0, 90, 0, 60, 128, 40, 30, 0, 99, 99};
  control.DtoA(pressed);
  // Bytes 0 and 7 have their control pressed but no amount, so they become 255; 60 and 128 are
  // kept as given. The 90, 40 and 30 belong to controls that are not pressed and drop to 0. The
  // last two bytes ignore the 99s and keep 7 and 1.
  const unsigned char expected[10] = {255, 0, 0, 60, 128, 0, 0, 255, 7, 1};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(control.analogControl[i], expected[i]) << "byte " << i;
}

}  // namespace
