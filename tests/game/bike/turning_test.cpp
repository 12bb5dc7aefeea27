// Turns and power slides on the loop world's flat hardpack, ridden through
// the bike's update (human, bike levels 2/2/1/2, rider 3/3/3/3, outdoor).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "physics/dynamics/rigid_body.h"
#include "tests/game/bike/loop_world.h"

namespace {

using bike_test::bit;
using bike_test::parms;
using loop_world::LoopWorld;

constexpr float kFiveDisplay = 5.0f / 2.16f;
constexpr float kFiftyDisplay = 50.0f / 2.16f;

std::array<uint8_t, 10> turnParms(uint8_t left, uint8_t right = 0) {
  std::array<uint8_t, 10> p = parms(255);
  p[PARM_LEFT] = left;
  p[PARM_RIGHT] = right;
  return p;
}

float along(const Phys::Vector3& v, const qmVector3d& d) { return v.x * d.x + v.y * d.y + v.z * d.z; }

// Accelerating along +z inside the oval from its low end until `speed` m/s
// (throttle fully up by then).
void rollAt(LoopWorld& w, PhysBike* bike, float speed) {
  bike->setStartPos(qmVector3d(14336, 0, 5800), qmVector3d(0, 0, 1));
  w.rig.ride(1);
  bike->setStartPos(qmVector3d(14336, 0, 5800), qmVector3d(0, 0, 1));
  w.rig.ride(30);
  bike->startRace = 1;
  for (int k = 0; k < 900 && bike->linearVelocityMag < speed; ++k) w.rig.ride(1, bit(BIKEACTION_ACCEL), parms(255));
  ASSERT_GE(bike->linearVelocityMag, speed);
  ASSERT_GT(bike->throttleUp, 0.999f);
}

TEST(Turns, LaunchFromStandstillPushesSidewaysFromTheEighthUpdate) {
  LoopWorld w;
  PhysBike* bike = w.addBike();
  w.startAt(bike, 1000);
  const uint32_t in = bit(BIKEACTION_ACCEL) | bit(BIKEACTION_LEFT_TURN);
  int inTurn = 0;
  for (int k = 0; k < 300 && inTurn < 8; ++k) {
    w.rig.ride(1, in, turnParms(255));
    SCOPED_TRACE(k);
    if (bike->bikeState == RIDE_ACCEL) {
      ASSERT_EQ(inTurn, 0);
      EXPECT_LE(bike->linearVelocityMag, kFiveDisplay);
    } else {
      ASSERT_EQ(bike->bikeState, RIDE_LEFT_TURN);
      ++inTurn;
      EXPECT_GT(bike->linearVelocityMag, kFiveDisplay);
      EXPECT_EQ(bike->leftTurnType, inTurn == 1 ? TURN_NORMAL : TURN_FROM_STOP) << inTurn;
    }
  }
  ASSERT_EQ(inTurn, 8);
  ASSERT_LT(bike->throttleUp, 1.0f);
  // The next handler call pushes 0.8 x throttleUp m/s along the flat right direction.
  for (int k = 0; k < 3; ++k) {
    const Phys::Vector3 before = bike->chassis->m_linearVelocity;
    const float throttleUp = bike->throttleUp;
    const qmVector3d right = bike->fRightDir;
    bike->control();
    ASSERT_EQ(bike->bikeState, RIDE_LEFT_TURN);
    EXPECT_NEAR(along(bike->chassis->m_linearVelocity, right) - along(before, right), 0.8f * throttleUp, 1e-3f);
    w.rig.ride(1, in, turnParms(255));
  }
}

TEST(Turns, SharpTurnFromAHeldOrAFlickedPressNeverGainsSpeed) {
  struct Case {
    const char* what;
    uint8_t first;      // the press on the turn's first update
    int sharpOnUpdate;  // the update of the turn that makes it sharp
  } cases[] = {{"full press held", 255, 71}, {"press 91 then 255", 91, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoopWorld w;
    PhysBike* bike = w.addBike();
    rollAt(w, bike, 30.0f);
    const uint32_t in = bit(BIKEACTION_ACCEL) | bit(BIKEACTION_LEFT_TURN);
    int sharpAt = 0;
    float entry = 0.0f;
    for (int k = 1; k <= 80 && sharpAt == 0; ++k) {
      w.rig.ride(1, in, turnParms(k == 1 ? c.first : 255));
      ASSERT_EQ(bike->bikeState, RIDE_LEFT_TURN) << k;
      ASSERT_GT(bike->linearVelocityMag, kFiftyDisplay) << k;
      if (bike->leftTurnType == TURN_SHARP) sharpAt = k, entry = bike->eventStartVelocityMag;
    }
    EXPECT_EQ(sharpAt, c.sharpOnUpdate);
    // Once the hold acts (from the turn's eighth update, while the hold curve is
    // above 0) the speed after each update stays at or below its entry value.
    for (int k = 0; k < 40 && bike->leftTurnType == TURN_SHARP; ++k) {
      w.rig.ride(1, in, turnParms(255));
      if (bike->sharpTurnCounter > 0) {
        EXPECT_LE(bike->chassis->m_linearVelocity.length(), entry + 1e-3f) << k;
      }
    }
    // Below press 150 (byte 120 scales to 146) the turn is an ordinary one again.
    w.rig.ride(1, in, turnParms(120));
    EXPECT_EQ(bike->leftTurnType, TURN_NORMAL);
  }
}

TEST(Turns, AComputerRidersTurnIsAlwaysNormal) {
  LoopWorld w;
  PhysBike* bike = w.addBike({.cpu = true});
  w.startAt(bike, 1000);
  const uint32_t in = bit(BIKEACTION_ACCEL) | bit(BIKEACTION_LEFT_TURN);
  int inTurn = 0;
  for (int k = 0; k < 200; ++k) {
    w.rig.ride(1, in, turnParms(k < 100 ? 255 : (k % 2 ? 91 : 255)));
    if (bike->bikeState != RIDE_LEFT_TURN) continue;
    ++inTurn;
    ASSERT_EQ(bike->leftTurnType, TURN_NORMAL) << k;
  }
  EXPECT_GT(inTurn, 100);
}

// A computer rider's full left turn entered above 65/2.16: the yaw rate the
// filter is given grows with the turn's age (r 0.5, 1.0, 1.5) and the chassis
// spins about the front wheel's ground normal at the filter's output.
TEST(Turns, AComputerRidersFastTurnYawRate) {
  LoopWorld w;
  PhysBike* bike = w.addBike({.cpu = true});
  rollAt(w, bike, 40.0f);
  const uint32_t in = bit(BIKEACTION_ACCEL) | bit(BIKEACTION_LEFT_TURN);
  const float heading0 = std::atan2(bike->fForwardDir.x, bike->fForwardDir.z);
  for (int k = 1; k <= 20; ++k) {
    w.rig.ride(1, in, turnParms(255));
    SCOPED_TRACE(k);
    ASSERT_EQ(bike->bikeState, RIDE_LEFT_TURN);
    ASSERT_GT(bike->linearVelocityMag, 65.0f / 2.16f);
    const float target = bike->filterSAV.lo0 + bike->filterSAV.lo1;
    const float expected = k <= 6 ? 0.815625f : k == 11 ? 1.63125f : k >= 16 ? 2.446875f : target;
    EXPECT_NEAR(target, expected, 1e-5f);
    const qmVector3d n = bike->wheelNormVec[0];
    EXPECT_NEAR(along(bike->chassis->m_angularVelocity, n), bike->filterSAV.lo0, 1e-5f);
  }
  const float turned = std::atan2(bike->fForwardDir.x, bike->fForwardDir.z) - heading0;
  EXPECT_LT(turned, -0.05f) << "towards -x from +z: left";
}

// The slide phase ends on the first update whose heading change reaches the
// budget of the entry speed: 270 x v0 / 34.722221 degrees (brake: 200 x).
TEST(PowerSlides, TheSlideEndsAtItsHeadingBudgetWithoutGainingSpeed) {
  struct Case {
    bikeActions input;
    uint32_t state;
    float budgetPerSpeed;
  } cases[] = {{BIKEACTION_LEFT_POWERSLIDE_ACCEL, RIDE_LEFT_POWERSLIDE_ACCEL, 270.0f},
               {BIKEACTION_RIGHT_POWERSLIDE_ACCEL, RIDE_RIGHT_POWERSLIDE_ACCEL, 270.0f},
               {BIKEACTION_LEFT_POWERSLIDE_BRAKE, RIDE_LEFT_POWERSLIDE_BRAKE, 200.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    LoopWorld w;
    PhysBike* bike = w.addBike();
    rollAt(w, bike, 25.0f);
    const bool left = c.state == RIDE_LEFT_POWERSLIDE_ACCEL || c.state == RIDE_LEFT_POWERSLIDE_BRAKE;
    const std::array<uint8_t, 10> p = left ? turnParms(255) : turnParms(0, 255);
    const uint32_t in = bit(c.input) | bit(BIKEACTION_ACCEL);
    w.rig.ride(1, in, p);
    ASSERT_EQ(bike->bikeState, c.state);
    const float v0 = bike->eventStartVelocityMag;
    const float budget = c.budgetPerSpeed * v0 / 34.722221f;
    bool slid = false, ended = false;
    float lastDelta = 0.0f;
    for (int k = 0; k < 600 && !ended; ++k) {
      w.rig.ride(1, in, p);
      if (bike->bikeState != c.state) break;
      if (bike->powerSlideEnd) {
        ended = true;
        EXPECT_GE(bike->eventDeltaAngle, budget);
        EXPECT_LT(lastDelta, budget);
      } else if ((bike->flags & bikeFlagBit(left ? BIKE_POWERSLIDE_LEFT : BIKE_POWERSLIDE_RIGHT)) != 0) {
        slid = true;
        // Over v0 the slide is cut back to v0 (the brake slide to 0.85 v0).
        EXPECT_LE(bike->chassis->m_linearVelocity.length(), v0 + 1e-3f) << k;
      }
      lastDelta = bike->eventDeltaAngle;
    }
    EXPECT_TRUE(slid);
    EXPECT_TRUE(ended);
  }
}

// Left while sliding (accelerate slide) or within the first 39 updates of its
// end (brake slide), with ACCEL held below the entry speed, the engine gets the
// exit boost on the 7th to 45th (brake: 55th) update after.
TEST(PowerSlides, ExitBoostWindows) {
  struct Case {
    bikeActions input;
    uint32_t state;
    bool waitForEnd;
    float boost;
    int last;
  } cases[] = {{BIKEACTION_LEFT_POWERSLIDE_ACCEL, RIDE_LEFT_POWERSLIDE_ACCEL, false, 4.5f, 45},
               {BIKEACTION_LEFT_POWERSLIDE_BRAKE, RIDE_LEFT_POWERSLIDE_BRAKE, true, 4.0f, 55}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    LoopWorld w;
    PhysBike* bike = w.addBike();
    rollAt(w, bike, 25.0f);
    const uint32_t in = bit(c.input) | bit(BIKEACTION_ACCEL);
    bool sliding = false;
    for (int k = 0; k < 400; ++k) {
      w.rig.ride(1, in, turnParms(255));
      ASSERT_EQ(bike->bikeState, c.state) << k;
      sliding = c.waitForEnd ? bike->powerSlideEnd != 0 : (bike->flags & bikeFlagBit(BIKE_POWERSLIDE_LEFT)) != 0;
      if (sliding && !c.waitForEnd && bike->bikeStateCounter3 < 30) sliding = false;  // well into the slide
      if (sliding) break;
    }
    ASSERT_TRUE(sliding);
    const float v0 = bike->eventStartVelocityMag;
    std::vector<int> boosted;
    for (int k = 1; k <= 60; ++k) {
      // Held well below v0 (the boost would otherwise carry the bike past it within the window).
      bike->chassis->m_linearVelocity *= 0.5f * v0 / bike->chassis->m_linearVelocity.length();
      w.rig.ride(1, bit(BIKEACTION_ACCEL), parms(255));
      ASSERT_LT(bike->linearVelocityMag, v0) << k;
      const float scale = bike->engine().engineBoost / bike->throttleZero;
      if (std::fabs(scale - c.boost) < 1e-4f && bike->throttle == 1.0f) boosted.push_back(k);
    }
    ASSERT_FALSE(boosted.empty());
    EXPECT_EQ(boosted.front(), 7);
    EXPECT_EQ(boosted.back(), c.last);
    EXPECT_EQ(int(boosted.size()), c.last - 6) << "every update between";
  }
}

TEST(PowerSlides, AZeroEntrySpeedGoesFromTheLeadInStraightToTheEnd) {
  LoopWorld w;
  PhysBike* bike = w.addBike();
  rollAt(w, bike, 25.0f);
  const uint32_t in = bit(BIKEACTION_LEFT_POWERSLIDE_ACCEL) | bit(BIKEACTION_ACCEL);
  w.rig.ride(1, in, turnParms(255));
  ASSERT_EQ(bike->bikeState, RIDE_LEFT_POWERSLIDE_ACCEL);
  bike->eventStartVelocityMag = 0.0f;
  bike->turnCounter = -30;  // past the lead-in
  bike->powerSlideEnd = 0;
  bike->bikeStateCounter2 = 0;
  bike->flags = 0;  // a new update's events
  bike->control();
  EXPECT_EQ(bike->powerSlideEnd, 1);
  EXPECT_EQ(bike->bikeStateCounter2, 1) << "one update in the slide's end";
  EXPECT_EQ(bike->bikeStateCounter3, 0);
}

}  // namespace
