// The rider's animation states: the frame step of one and two players, the
// held lean, slide, wheelie and whip poses, the standstill with a foot down,
// the accelerate counter, stunts from the stunt table (recorded, landed,
// crashing) and a jump of more stunts than its record holds.
#include "game/render/rider_states.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/records/race_stats.h"
#include "game/records/stunt_table.h"
#include "tests/game/render/rider_view_fixture.h"

namespace {

using rider_test::RiderRig;

class RiderStatesTest : public testing::Test {
 protected:
  void SetUp() override {
    render_test::startEngineOnce();
    CFileManager::getFileManager();  // made once for the whole program, before any rig's heap guard
  }
};

TEST(RiderStates, TheFrameStepIsTwoFramesAfterAWholePictureAndOneWithinIt) {
  struct Case {
    float now, last, step;
  };
  for (const Case& c : {Case{0.03334f, 0.0f, 2.0f / 60}, Case{0.1f, 0.06666f, 2.0f / 60}, Case{0.5f, 0.5f, 1.0f / 60},
                        Case{0.02f, 0.0f, 1.0f / 60}, Case{0.03f, 0.0f, 1.0f / 60}}) {
    EXPECT_FLOAT_EQ(riderFrameStep(c.now, c.last), c.step) << c.now << " after " << c.last;
  }
}

TEST(RiderStates, StuntListEntriesAreSigned16BitAndRowsNameOnlyStuntMotions) {
  const std::vector<uint16_t> list = {37, 0xffff, 0x8000, 23};
  EXPECT_EQ(stuntListMotion(list, 0), 37);
  EXPECT_EQ(stuntListMotion(list, 1), -1);
  EXPECT_EQ(stuntListMotion(list, 2), -32768);
  EXPECT_EQ(stuntListMotion(list, 3), 23);
  EXPECT_EQ(stuntListMotion(list, 4), -1) << "past the list: none";
  EXPECT_EQ(stuntListMotion(list, -2), -1);
  for (const auto& [motion, row] : {std::pair{23, 0}, {39, 16}, {62, 39}, {22, -1}, {63, -1}, {-1, -1}, {-32768, -1}}) {
    EXPECT_EQ(stuntRowOfMotion(motion), row) << motion;
  }
}

TEST(RiderStates, AStuntRecordTakesEightStuntsAndCutsLongNamesTo79Characters) {
  CStats stats;
  stats.numStuntsThisJump = 0;
  for (int k = 0; k < 8; ++k) EXPECT_TRUE(recordJumpStunt(stats, k, 16)) << k;
  EXPECT_EQ(stats.numStuntsThisJump, 8);
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(stats.stuntsPerformedThisJump[k], k);
    EXPECT_EQ(stats.stuntPointValue[k], 1300);
    EXPECT_STREQ(stats.stuntName[k], "Backflip");
    EXPECT_EQ(stats.stuntLanded[k], 0);
  }
  const float landedBefore = stats.stuntLanded[7];
  EXPECT_FALSE(recordJumpStunt(stats, 9, 18)) << "a ninth is not recorded";
  EXPECT_EQ(stats.numStuntsThisJump, 8);
  EXPECT_EQ(stats.stuntsPerformedThisJump[7], 7);
  EXPECT_EQ(stats.stuntLanded[7], landedBefore);

  // Names from a 100-character row: cut to 79 and terminated, unterminated ones too.
  CStats other;
  other.numStuntsThisJump = 0;
  char longName[100];
  std::memset(longName, 'x', sizeof longName);
  ASSERT_TRUE(recordJumpStunt(other, 3, 500, longName, sizeof longName));
  EXPECT_EQ(std::string(other.stuntName[0]), std::string(79, 'x'));
  const std::string exact(79, 'y');
  ASSERT_TRUE(recordJumpStunt(other, 4, 500, exact.c_str(), exact.size() + 1));
  EXPECT_EQ(std::string(other.stuntName[1]), exact);
  ASSERT_TRUE(recordJumpStunt(other, 5, 500, "Nac Nac", 100));
  EXPECT_STREQ(other.stuntName[2], "Nac Nac");
  EXPECT_FALSE(recordJumpStunt(other, 6, 40)) << "row 40 is past the table";
  EXPECT_EQ(other.numStuntsThisJump, 3);
}

TEST_F(RiderStatesTest, OnePlayerStepsTwoFramesAPictureAndTwoPlayersTwoThenOne) {
  for (int players : {1, 2}) {
    SCOPED_TRACE(players);
    RiderRig r;
    r.bike->linearVelocityMag = 5.0f;
    r.setFlag(BIKE_THROTTLE_UP, true);
    r.picture(players);  // the accelerate motion starts at frame 0 and plays forward
    ASSERT_EQ(r.riderView->currentMotion, 10u);
    float before = r.riderView->currentFrame;
    for (int k = 0; k < 5; ++k) {
      globalTime += 2.0f * bike_test::kHalfStep;
      r.bikeView->update(nullptr, 0.0f);
      r.riderView->update(nullptr, 0.0f);
      EXPECT_NEAR(r.riderView->currentFrame - before, 2.0f / 60, 1e-5f);
      before = r.riderView->currentFrame;
      if (players == 2) {
        r.bikeView->update(nullptr, 0.0f);
        r.riderView->update(nullptr, 0.0f);
        EXPECT_NEAR(r.riderView->currentFrame - before, 1.0f / 60, 1e-5f);
        before = r.riderView->currentFrame;
      }
      EXPECT_FLOAT_EQ(r.bikeView->currentFrame, r.riderView->currentFrame) << "the bike's frame follows";
    }
  }
}

TEST_F(RiderStatesTest, LeanSlideWheelieAndWhipPosesHoldWhereRollPitchAndWhipPutThem) {
  const float L = 1.0f;  // every fixture motion
  struct Case {
    const char* name;
    BikeFlags flag;
    float roll, pitch, whip;
    bool air;
    float frame;
    int32_t state;
    uint32_t motion;
    uint32_t mirror;
  };
  const Case cases[] = {
      {"left turn, roll 20", BIKE_LEFT_TURN, 20, 0, 0, false, L / 2, RIDER_LEAN_LEFT, 9, 0},
      {"right turn, roll -60", BIKE_RIGHT_TURN, -60, 0, 0, false, L - 1.0f / 60, RIDER_LEAN_RIGHT, 9, 1},
      {"slide, roll 30", BIKE_POWERSLIDE_LEFT, 30, 0, 0, false, (L / 50) * 30 / 1.36f, RIDER_SLIDE_LEFT, 65, 0},
      {"slide right, roll -30", BIKE_POWERSLIDE_RIGHT, -30, 0, 0, false, (L / 50) * 30 / 1.36f, RIDER_SLIDE_RIGHT, 65,
       1},
      {"wheelie, pitch 30", BIKE_WHEELIE, 0, 30, 0, false, (L / 55) * 15, RIDER_WHEELIE, 69, 0},
      {"whip 0.5", BIKE_INAIR, 0, 0, 0.5f, true, (L / 2) * 0.5f, RIDER_WHIP, 7, 0},
      {"whip -0.5", BIKE_INAIR, 0, 0, -0.5f, true, (L / 2) * 0.5f, RIDER_WHIP, 7, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RiderRig r;
    r.bike->linearVelocityMag = 5.0f;
    r.setFlag(BIKE_THROTTLE_UP, true);  // a running motion first, so the pose blends in
    r.pictures(4);
    r.setFlag(BIKE_THROTTLE_UP, false);
    if (c.air) r.inAir();
    r.setFlag(c.flag, true);
    r.bike->bikeRoll = c.roll;
    r.bike->bikePitch = c.pitch;
    r.bike->inAirWhipPercent = c.whip;
    r.pictures(60);
    const CRiderView& v = *r.riderView;
    EXPECT_EQ(v.riderState, c.state);
    EXPECT_EQ(v.currentMotion, c.motion);
    EXPECT_EQ(v.doMirror, c.mirror);
    EXPECT_NEAR(v.currentFrame, c.frame, 1e-4f);
    EXPECT_EQ(r.poseMirrored(), c.mirror != 0);
    EXPECT_EQ(r.poseMotion(), static_cast<int>(c.motion));
    EXPECT_FLOAT_EQ(r.bikeView->currentFrame, v.currentFrame);
    r.pictures(10);
    EXPECT_NEAR(v.currentFrame, c.frame, 1e-4f) << "held";
  }
}

TEST_F(RiderStatesTest, AtAStandstillTheFootGoesDownAndTheWheelTurnedRightPlaysItsPoseBackToTheStop) {
  RiderRig r;
  r.bike->linearVelocityMag = 0.0f;
  r.picture();
  CRiderView& v = *r.riderView;
  EXPECT_EQ(v.riderState, RIDER_STOPPED);
  EXPECT_EQ(v.currentMotion, 1u);
  EXPECT_EQ(v.startDone, 1);
  EXPECT_EQ(r.bikeView->currentMotion, 2u);
  r.pictures(40);
  EXPECT_NEAR(v.currentFrame, v.motionFrames - kRiderFrame, 1e-6f) << "the stop pose holds at its end";

  r.bike->frontWheelTurnRight = 1;
  r.picture();
  EXPECT_EQ(v.riderState, RIDER_STAND_WHEEL_RIGHT);
  EXPECT_EQ(v.currentMotion, 3u);
  EXPECT_EQ(r.bikeView->currentMotion, 4u);
  r.pictures(40);
  EXPECT_EQ(v.currentMotion, 3u) << "held past its middle while the wheel stays turned";
  EXPECT_GT(v.currentFrame, v.motionFrames / 2);
  EXPECT_LT(v.currentFrame, v.motionFrames / 2 + 3.0f / 60);

  r.bike->frontWheelTurnRight = 0;
  ASSERT_TRUE(r.until([&] { return v.currentMotion == 1u; }, 40));
  EXPECT_EQ(v.riderState, RIDER_STOPPED);
  EXPECT_EQ(r.bikeView->currentMotion, 2u);
  for (int k = 0; k < 10; ++k) {
    r.picture();
    EXPECT_NEAR(v.currentFrame, v.motionFrames - kRiderFrame, 1e-6f);
    EXPECT_EQ(v.riderState, RIDER_STOPPED);
  }

  // Moving off: the stop pose plays back to frame 0, and the rider rides.
  r.bike->linearVelocityMag = 5.0f;
  ASSERT_TRUE(r.until([&] { return v.startDone == 0; }, 60));
  EXPECT_FLOAT_EQ(v.currentFrame, 0.0f);
}

TEST_F(RiderStatesTest, AThrottlePressWhileTheAccelerateCounterRunsDoesNotRestartIt) {
  RiderRig r;
  r.bike->linearVelocityMag = 5.0f;
  CRiderView& v = *r.riderView;
  r.setFlag(BIKE_THROTTLE_UP, true);
  r.picture();
  EXPECT_EQ(v.riderState, RIDER_ACCELERATE);
  EXPECT_EQ(v.currentMotion, 10u);
  r.setFlag(BIKE_THROTTLE_UP, false);
  // The motion plays to its end and the rider rides again.
  ASSERT_TRUE(r.until([&] { return v.riderState == RIDER_RIDING; }, 60));
  const uint32_t counter = v.accelCount;
  ASSERT_GT(counter, 0u);
  ASSERT_LT(counter, 100u);
  // Pressed again while the counter runs: no new accelerate pose.
  r.setFlag(BIKE_THROTTLE_UP, true);
  r.pictures(5);
  EXPECT_EQ(v.riderState, RIDER_RIDING);
  r.setFlag(BIKE_THROTTLE_UP, false);
  ASSERT_TRUE(r.until([&] { return v.accelCount == 0; }, 130));
  // Once it is back to 0 a press starts it again.
  r.setFlag(BIKE_THROTTLE_UP, true);
  r.picture();
  EXPECT_EQ(v.gotoState == RIDER_ACCELERATE || v.riderState == RIDER_ACCELERATE, true);
}

// Starts stunt `s` in the air and lets it run for `pictures` pictures (the stunt button held for `held` of them).
void playStunt(RiderRig& r, int32_t s, int held) {
  r.askStunt(s);
  for (int k = 0; k < held; ++k) r.picture();
  r.releaseStunt();
}

TEST_F(RiderStatesTest, ABackflipInTheAirIsRecordedAndCrashesTheBikeIfLandedEarly) {
  RiderRig r;
  r.bike->linearVelocityMag = 5.0f;
  r.picture();  // on the ground a stunt may start once in the air
  r.inAir();
  r.bike->bikeStats.numStuntsThisJump = 0;
  playStunt(r, rider_test::kBackflip, 1);
  CRiderView& v = *r.riderView;
  const CStats& stats = r.bike->bikeStats;
  ASSERT_EQ(stats.numStuntsThisJump, 1);
  EXPECT_EQ(stats.stuntsPerformedThisJump[0], rider_test::kBackflip);
  EXPECT_EQ(stats.stuntPointValue[0], 1300);
  EXPECT_STREQ(stats.stuntName[0], "Backflip");
  EXPECT_EQ(stats.stuntLanded[0], 0);
  EXPECT_EQ(r.bike->inStunt, 1);
  EXPECT_EQ(v.currentMotion, 39u);
  EXPECT_EQ(v.riderState, RIDER_STUNT_WITH_BIKE);
  EXPECT_EQ(r.bikeView->currentMotion, 40u);
  EXPECT_EQ(r.bike->stuntCrashFlag, 1) << "a backflip may not be landed before its end";
  r.pictures(5);
  EXPECT_EQ(r.bike->stuntCrashFlag, 1);
  // Within its last five frames it is safe again.
  ASSERT_TRUE(r.until([&] { return v.currentFrame >= v.motionFrames - kRiderFiveFrames; }, 40));
  EXPECT_EQ(r.bike->stuntCrashFlag, 0);
}

// The frames a backflip's motion shows picture by picture, from its start until it may be landed (its last five
// frames), for a rider with the career Stunt skill at `stunt` (0: the skills left as a single race has them).
std::vector<float> backflipFrames(int stunt) {
  std::vector<float> frames;
  frames.reserve(400);  // before the rig: its heap check counts every block made while it stands
  RiderRig r;
  if (stunt != 0) {
    r.bike->riderAttributes.career.stunt = stunt;
    r.bike->setAttributes();
  }
  r.bike->linearVelocityMag = 5.0f;
  r.picture();
  r.inAir();
  r.bike->bikeStats.numStuntsThisJump = 0;
  playStunt(r, rider_test::kBackflip, 1);
  const CRiderView& v = *r.riderView;
  EXPECT_EQ(v.riderState, RIDER_STUNT_WITH_BIKE);
  frames.push_back(v.currentFrame);
  for (int k = 0; k < 390 && v.currentFrame < v.motionFrames - kRiderFiveFrames; ++k) {
    r.picture();
    frames.push_back(v.currentFrame);
    EXPECT_FLOAT_EQ(r.bikeView->currentFrame, v.currentFrame) << "the bike's stunt motion keeps with the rider's";
  }
  EXPECT_EQ(r.bike->stuntCrashFlag, 0) << "safe to land at the end";
  return frames;
}

// The Stunt skill plays a stunt's motion faster: at level 5 a fifth more of it a picture, so a backflip is done
// in fewer pictures and more stunts fit in a jump; level 1 plays it as a single race does, frame for frame.
TEST_F(RiderStatesTest, TheStuntSkillPlaysAStuntInFewerPictures) {
  const std::vector<float> single = backflipFrames(0), one = backflipFrames(1), five = backflipFrames(5);
  EXPECT_EQ(one, single);
  ASSERT_GT(one.size(), 10u);
  EXPECT_LT(five.size(), one.size());
  // Every picture moves the motion 1.2 times as far (two frame steps of 1/60 s a picture on the ground clock).
  for (size_t k = 2; k < five.size(); ++k) {
    EXPECT_NEAR(five[k] - five[k - 1], 1.2f * (one[k] - one[k - 1]), 1e-5f) << k;
  }
  const float pictures1 = static_cast<float>(one.size()), pictures5 = static_cast<float>(five.size());
  EXPECT_LE(pictures5, pictures1 / 1.2f + 1.0f);
}

TEST_F(RiderStatesTest, AHoldableStuntLandedPastItsMiddleCountsAsLandedAndTheRiderRides) {
  RiderRig r;
  r.bike->linearVelocityMag = 5.0f;
  r.picture();  // on the ground a stunt may start once in the air
  r.inAir();
  r.bike->bikeStats.numStuntsThisJump = 0;
  CRiderView& v = *r.riderView;
  // Held past the middle for a while: the pose holds and counts the held frames.
  playStunt(r, rider_test::kCanCan, 25);
  EXPECT_EQ(v.currentMotion, 37u);
  EXPECT_GT(v.stuntFrames, 5u);
  EXPECT_FLOAT_EQ(r.bike->bikeStats.stuntsHeldThisJump[0], static_cast<float>(v.stuntFrames));
  EXPECT_EQ(r.bike->stuntCrashFlag, 0) << "past its middle a can-can may land";
  r.picture();
  r.onGround();
  r.picture();
  EXPECT_EQ(r.bike->bikeStats.stuntLanded[0], 1);
  EXPECT_TRUE(v.riderState == RIDER_RIDING || v.gotoState == RIDER_RIDING);
  EXPECT_EQ(r.bike->stuntCrashFlag, 0);
  EXPECT_EQ(r.bike->inStunt, 0);
}

TEST_F(RiderStatesTest, TenChainedStuntsInOneJumpRecordTheFirstEightAndStillPlayTheRest) {
  RiderRig r;
  r.bike->linearVelocityMag = 5.0f;
  r.picture();  // on the ground a stunt may start once in the air
  r.inAir();
  CStats& stats = r.bike->bikeStats;
  stats.numStuntsThisJump = 0;
  CRiderView& v = *r.riderView;
  // Stunts 0-7 are rider-only rows 0-9, the eighth the holdable can-can, then two more.
  const int32_t order[10] = {0, 1, 2, 3, 4, 5, 6, rider_test::kCanCan, 8, 9};
  float eighthHold = 0.0f;
  for (int k = 0; k < 10; ++k) {
    SCOPED_TRACE(k);
    ASSERT_TRUE(r.until([&] { return v.holdStunt == 1 && v.doTransition == 0 && v.riderState == RIDER_RIDING; }, 120));
    playStunt(r, order[k], k == 7 ? 25 : 1);
    // Each one plays, recorded or not.
    ASSERT_TRUE(r.until([&] { return v.riderState == RIDER_STUNT || v.riderState == RIDER_STUNT_WITH_BIKE; }, 10));
    EXPECT_EQ(v.currentMotion, rider_test::kStuntRider[order[k]]);
    EXPECT_EQ(r.bike->inStunt, 1);
    EXPECT_EQ(stats.numStuntsThisJump, std::min(k + 1, 8));
    if (k == 7) {
      eighthHold = stats.stuntsHeldThisJump[7];
      EXPECT_GT(eighthHold, 0.0f);
    }
  }
  r.pictures(10);
  EXPECT_EQ(stats.numStuntsThisJump, 8);
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(stats.stuntsPerformedThisJump[k], order[k]) << k;
    EXPECT_EQ(stats.stuntPointValue[k], ::stuntPointValue[rider_test::kStuntRider[order[k]] - 23]) << k;
    EXPECT_STREQ(stats.stuntName[k], stuntNames[rider_test::kStuntRider[order[k]] - 23]) << k;
  }
  EXPECT_FLOAT_EQ(stats.stuntsHeldThisJump[7], eighthHold) << "the eighth's hold is kept";
  // Landing the tenth past its middle writes no landing into the eighth.
  r.onGround();
  r.pictures(2);
  EXPECT_EQ(stats.stuntLanded[7], 0);
}

}  // namespace
