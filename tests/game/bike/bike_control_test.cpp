// The riding control's airborne handler and common tail, and the speed and
// stability steps, called on a bike settled on flat ground with the inputs
// and measurements each case needs.
#include <gtest/gtest.h>

#include <cmath>

#include "physics/vehicle/bike_suspension.h"
#include "rigs/game/bike_rig.h"

namespace {

using bike_test::BikeRig;
using bike_test::bit;
using bike_test::parms;

Phys::Vector3 phys(const qmVector3d& v) { return Phys::Vector3(v.x, v.y, v.z); }

class SettledBike : public ::testing::Test {
 protected:
  SettledBike() : rig(bike_test::flatGround()) {
    bike = rig.addBike();
    bike->setStartPos(qmVector3d(1500, 0, 1500), qmVector3d(0, 0, 1));
    rig.ride(30);
    bike->startRace = 1;
    rig.ride(1);
  }
  // The bike as the control sees it in the air or on the ground, nothing accumulated yet.
  void airborne(bool air) {
    bike->minDistToGround = air ? 100.0f : 0.0f;
    bike->distToGround[0] = bike->distToGround[1] = air ? 100.0f : 0.0f;
    bike->chassis->m_torqueAccum = Phys::Vector3();
    bike->chassis->m_forceAccum = Phys::Vector3();
  }
  float torqueAlong(const qmVector3d& axis) const { return bike->chassis->m_torqueAccum.dot(phys(axis)); }

  BikeRig rig;
  PhysBike* bike = nullptr;
};

// Forward lean first, back lean otherwise; brake or throttle alone lean by 0.125; nothing during a stunt.
TEST_F(SettledBike, AirbornePitchTorque) {
  struct Case {
    const char* what;
    uint32_t action;
    int32_t forward, back;
    bool stunt;
    float torque;  // along rightDir
  };
  const Case cases[] = {
      {"forward 232", bit(BIKEACTION_FORWARD), 232, 0, false, -21000.0f},
      {"forward 116", bit(BIKEACTION_FORWARD), 116, 0, false, -10500.0f},
      {"back 255", bit(BIKEACTION_BACK), 0, 255, false, 21000.0f},
      {"brake alone", bit(BIKEACTION_BRAKE), 0, 0, false, -2625.0f},
      {"throttle alone", bit(BIKEACTION_ACCEL), 0, 0, false, 2625.0f},
      {"brake with back", bit(BIKEACTION_BRAKE) | bit(BIKEACTION_BACK), 0, 116, false, 10500.0f},
      {"forward and back", bit(BIKEACTION_FORWARD) | bit(BIKEACTION_BACK), 232, 232, false, -21000.0f},
      {"in a stunt", bit(BIKEACTION_FORWARD), 232, 0, true, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    airborne(true);
    bike->bikePacket = c.action;
    bike->pressed[BIKEACTION_FORWARD] = c.forward;
    bike->pressed[BIKEACTION_BACK] = c.back;
    bike->inStunt = c.stunt ? 1 : 0;
    bike->control();
    EXPECT_EQ(bike->bikeState, RIDE_AIR);
    EXPECT_NEAR(torqueAlong(bike->rightDir), c.torque, 0.05f);
  }
}

// The sideways push fades to a quarter after 135 frames; a whip past 50
// degrees of left yaw adds no yaw torque while the push goes on.
TEST_F(SettledBike, AirborneTurnFadeAndYawLimit) {
  struct Case {
    const char* what;
    uint32_t action;
    int32_t framesInAir;
    float fromStart;  // eventStartAngle is set so that the yaw since take-off is this
    float push;       // m/s along -fRightDir
    float yaw;        // torque along upDir
  };
  const float m = 1.0f / 1500.0f;
  const Case cases[] = {
      {"turn, fresh", bit(BIKEACTION_LEFT_TURN), 0, 40.0f, 100.0f * m, 61000.0f},
      {"turn, 135 frames up", bit(BIKEACTION_LEFT_TURN), 135, 40.0f, 25.0f * m, 61000.0f},
      {"whip within 45", bit(BIKEACTION_LEFT_TURN) | bit(BIKEACTION_WHIP), 0, -40.0f, 120.0f * m, 45750.0f},
      {"whip past 50", bit(BIKEACTION_LEFT_TURN) | bit(BIKEACTION_WHIP), 0, -55.0f, 120.0f * m, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    airborne(true);
    bike->bikeState = bike->lastFrameBikeState = RIDE_AIR;
    bike->bikeStateCounter[RIDE_AIR] = c.framesInAir;
    bike->bikePacket = c.action;
    bike->pressed[BIKEACTION_LEFT_TURN] = 244;
    bike->inStunt = 0;
    bike->fForwardDir = bike->lastFForwardDir = qmVector3d(0, 0, 1);
    bike->eventStartAngle = -c.fromStart;
    bike->eventStartFRightDir = bike->fRightDir;
    const Phys::Vector3 before = bike->chassis->m_linearVelocity;
    bike->control();
    ASSERT_NEAR(bike->eventFromStartAngle, c.fromStart, 1e-4f);
    const Phys::Vector3 dv = bike->chassis->m_linearVelocity - before;
    EXPECT_NEAR(dv.dot(phys(bike->fRightDir)), -c.push, 1e-6f);
    EXPECT_NEAR(torqueAlong(bike->upDir), c.yaw, 0.05f);
    bike->chassis->m_linearVelocity = before;
  }
}

// Off the ground the suspension snaps to the blueprint values at once; on it, it moves 5 a frame.
TEST_F(SettledBike, SuspensionTargets) {
  Phys::CBikeSuspension& s = bike->suspension();
  s.m_wheelsStrength = {170.0f, 170.0f};
  s.m_wheelsDampingRelaxation = {80.0f, 80.0f};
  s.m_wheelsDampingCompression = {90.0f, 90.0f};
  airborne(true);
  bike->bikePacket = 0;
  bike->control();
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_FLOAT_EQ(s.m_wheelsStrength[i], 120.0f);
    EXPECT_FLOAT_EQ(s.m_wheelsDampingRelaxation[i], 25.0f);
    EXPECT_FLOAT_EQ(s.m_wheelsDampingCompression[i], 30.0f);
  }
  airborne(false);
  bike->bikeLandCounter = 60;
  bike->control();
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_FLOAT_EQ(s.m_wheelsStrength[i], 125.0f);
    EXPECT_FLOAT_EQ(s.m_wheelsDampingRelaxation[i], 30.0f);
    EXPECT_FLOAT_EQ(s.m_wheelsDampingCompression[i], 35.0f);
  }
}

// A shift of the centre of mass is undone exactly, chassis and hardpoints;
// a left-turn flag after right turning restarts the turn counter at -1.
TEST_F(SettledBike, CentreOfMassShiftAndTurnCounter) {
  Phys::CBikeSuspension& s = bike->suspension();
  const Phys::Vector3 offset = bike->chassis->m_local_to_display_translation;
  const Phys::Vector3 front = s.m_wheelsHardpointCS[0], back = s.m_wheelsHardpointCS[1];
  airborne(false);
  bike->turnCounter = 5;
  bike->bikePacket = bit(BIKEACTION_WHEELIE) | bit(BIKEACTION_LEFT_TURN);
  bike->pressed[BIKEACTION_LEFT_TURN] = 200;
  bike->wheelieCounter = 0;
  bike->control();
  ASSERT_EQ(bike->bikeState, RIDE_WHEELIE_LEFT);
  EXPECT_EQ(bike->turnCounter, -1);
  EXPECT_EQ(bike->lastComShiftState, 2u);
  EXPECT_NEAR(bike->chassis->m_local_to_display_translation.y, offset.y - 0.35f, 1e-6f);
  EXPECT_NEAR(s.m_wheelsHardpointCS[0].y, front.y + 0.35f, 1e-6f);
  bike->comShiftState = 0;
  bike->bikePacket = 0;
  bike->control();
  EXPECT_EQ(bike->bikeState, RIDE_COAST);
  EXPECT_FLOAT_EQ(bike->chassis->m_local_to_display_translation.y, offset.y);
  EXPECT_FLOAT_EQ(s.m_wheelsHardpointCS[0].y, front.y);
  EXPECT_FLOAT_EQ(s.m_wheelsHardpointCS[1].y, back.y);
  EXPECT_FLOAT_EQ(bike->centerOfMass.y, 0.0f);
}

// The downhill bonus: decays 0.0125 a frame on the flat, grows 0.125 on a 45
// degree descent, shrinks 0.125 x the rise uphill; never below 0.
TEST_F(SettledBike, DownhillBonus) {
  const struct {
    const char* what;
    float pitch;
    bool forward;
    float before, after;
  } cases[] = {{"flat", 0.0f, true, 1.0f, 0.9875f},
               {"flat, at 0", 0.0f, true, 0.005f, 0.0f},
               {"45 down", -45.0f, true, 1.0f, 1.125f},
               {"45 up, rolling back", 45.0f, false, 1.0f, 1.125f},
               {"27 up", 27.0f, true, 1.0f, 0.9625f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bike->terrainPitchAvg = c.pitch;
    bike->movingForward = c.forward ? 1 : 0;
    bike->downSpeedAdd = c.before;
    bike->limitMaximumSpeed();
    EXPECT_NEAR(bike->downSpeedAdd, c.after, 1e-6f);
  }
}

// Standing with the throttle closed: on level ground below 0.926 m/s the bike
// loses all motion but its roll spin; on a slope only with the brake full.
TEST_F(SettledBike, ZeroVelocity) {
  const struct {
    const char* what;
    bool level;
    float brake;
    float speed;
    bool held;
  } cases[] = {{"level", true, 0.0f, 0.9f, true},
               {"level, too fast", true, 0.0f, 0.95f, false},
               {"slope", false, 0.0f, 0.5f, false},
               {"slope, full brake", false, 1.0f, 0.5f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bike->levelGround = c.level ? 1 : 0;
    bike->m_input->m_brakePedalInput = c.brake;
    bike->m_input->m_acceleratorPedalInput = 0.0f;
    bike->brakeAppliedCounter = 0;
    bike->linearVelocityMag = c.speed;
    const Phys::Vector3 v = phys(bike->forwardDir) * c.speed;
    const Phys::Vector3 w = phys(bike->forwardDir) * 0.3f + phys(bike->upDir) * 0.2f;
    bike->chassis->m_linearVelocity = v;
    bike->chassis->m_angularVelocity = w;
    bike->zeroVelocity();
    if (c.held) {
      EXPECT_FLOAT_EQ(bike->chassis->m_linearVelocity.length(), 0.0f);
      EXPECT_NEAR(bike->chassis->m_angularVelocity.dot(phys(bike->forwardDir)), 0.3f, 1e-6f);
      EXPECT_NEAR(bike->chassis->m_angularVelocity.dot(phys(bike->upDir)), 0.0f, 1e-6f);
    } else {
      EXPECT_NEAR(bike->chassis->m_linearVelocity.length(), c.speed, 1e-6f);
    }
  }
}

// A nitro needs one in hand; launched in the air it gets no push while ramping up.
TEST_F(SettledBike, NitroStarts) {
  bike->bikePacket = bit(BIKEACTION_NITRO);
  bike->nitrosAvailable = 0;
  bike->nitroBoost();
  EXPECT_EQ(bike->nitroState, NO_NITRO);
  bike->nitrosAvailable = 2;
  bike->wheelInfo[0].m_isInContact = bike->wheelInfo[1].m_isInContact = false;
  const Phys::Vector3 before = bike->chassis->m_linearVelocity;
  bike->flags = 0;
  for (int k = 0; k < 20; ++k) bike->nitroBoost();
  EXPECT_EQ(bike->nitroState, RAMP_UP_NITRO);
  EXPECT_EQ(bike->nitrosAvailable, 1);
  EXPECT_NE(bike->flags & bikeFlagBit(BIKE_NITRO_BOOST), 0u);
  EXPECT_FLOAT_EQ((bike->chassis->m_linearVelocity - before).length(), 0.0f);
}

// The rider's sway stays in its box, is still at constant velocity and swings forward on a sudden stop.
TEST_F(SettledBike, RiderSway) {
  bike->riderRestPos = bike->riderCurrentPos = bike->riderDelta = qmVector3d(0, 0, 0);
  bike->riderVelocity = qmVector3d(0, 0, 0);
  bike->linearVelocity = bike->lastLinearVelocity = bike->forwardDir * 20.0f;
  for (int k = 0; k < 30; ++k) bike->riderDisplacement();
  EXPECT_FLOAT_EQ(bike->riderDelta.x, 0.0f);
  EXPECT_FLOAT_EQ(bike->riderDelta.y, 0.0f);
  EXPECT_FLOAT_EQ(bike->riderDelta.z, 0.0f);
  bike->lastLinearVelocity = bike->forwardDir * 20.0f;
  bike->linearVelocity = qmVector3d(0, 0, 0);
  bike->riderDisplacement();
  EXPECT_GT(bike->riderDelta.z, 0.0f);
  for (int k = 0; k < 200; ++k) {
    const float s = (k % 7) * 9.0f - 27.0f;
    bike->lastLinearVelocity = bike->linearVelocity;
    bike->linearVelocity = bike->rightDir * s + bike->upDir * (-s) + bike->forwardDir * (s * 0.5f);
    bike->riderDisplacement();
    ASSERT_GE(bike->riderDelta.x, -2.0f);
    ASSERT_LE(bike->riderDelta.x, 2.0f);
    ASSERT_GE(bike->riderDelta.y, -18.0f);
    ASSERT_LE(bike->riderDelta.y, 5.0f);
    ASSERT_GE(bike->riderDelta.z, 0.0f);
    ASSERT_LE(bike->riderDelta.z, 10.0f);
  }
}

}  // namespace

namespace {

// What the speedometer reads (the filter's input, times 100): nothing just after
// a crash, while crashing or below walking pace; the air speed in the air.
TEST_F(SettledBike, SpeedometerInput) {
  const struct {
    const char* what;
    uint32_t crashState, postCrash;
    float speed;
    bool air, forward;
    float input;
  } cases[] = {
      {"riding", 0, 200, 20.0f, false, true, 2000.0f},    {"rolling back", 0, 200, 20.0f, false, false, 0.0f},
      {"in the air", 0, 200, 20.0f, true, true, 1500.0f}, {"29 updates after a crash", 0, 29, 20.0f, false, true, 0.0f},
      {"crashing", 3, 200, 20.0f, false, true, 0.0f},     {"walking pace", 0, 200, 0.9f, false, true, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bike->crashState = c.crashState;
    bike->postCrashCounter = c.postCrash;
    bike->linearVelocityMag = c.speed;
    bike->inAir = c.air ? 1 : 0;
    bike->inAirLinearVelocityMag = 15.0f;
    bike->movingForward = c.forward ? 1 : 0;
    bike->speedometerFilter.reset(0.0f, 0.0f);
    bike->getSpeedometerReading();
    EXPECT_NEAR(bike->speedometerFilter.lo0 + bike->speedometerFilter.lo1, c.input, 1e-3f);
  }
  bike->crashState = 0;
}

// The camera's forward direction holds from take-off to landing.
TEST_F(SettledBike, CameraForwardHoldsInTheAir) {
  const qmVector3d ground = bike->getCameraForward();
  bike->forwardDir = qmVector3d(1, 0, 0);
  bike->flags = bikeFlagBit(BIKE_INAIR);
  const qmVector3d air = bike->getCameraForward();
  EXPECT_FLOAT_EQ(air.x, ground.x);
  EXPECT_FLOAT_EQ(air.z, ground.z);
  bike->flags = 0;
  EXPECT_FLOAT_EQ(bike->getCameraForward().x, 1.0f);
}

}  // namespace

namespace {

// A wheel in contact far above the terrain rides on an object: it counts as on
// the ground (level 0); a wheel off the ground keeps its height.
TEST_F(SettledBike, WheelOnAnObject) {
  const float ground = rig.groundY(bike->wheelPos[0].x, bike->wheelPos[0].z);
  const struct {
    const char* what;
    bool contact;
    float d;
    bool onObject;
    float level;
  } cases[] = {{"contact, 80 up", true, 80.0f, true, 0.0f},
               {"contact, 70 up", true, 70.0f, false, 0.0f},
               {"contact, 5 down", true, -5.0f, false, -5.0f},
               {"free, 80 up", false, 80.0f, false, 80.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bike->wheelInfo[0].m_isInContact = bike->wheelInfo[1].m_isInContact = c.contact;
    bike->wheelPos[0].y = bike->wheelPos[1].y = ground - 36.0f - c.d;
    bike->bikePacket = bit(BIKEACTION_ACCEL);
    bike->drivingOnObjectCounter = 0;
    bike->bikeTerrainInfo();
    EXPECT_EQ(bike->drivingOnObject != 0, c.onObject);
    EXPECT_EQ(bike->drivingOnObjectCounter, c.onObject ? 1 : 0);
    EXPECT_NEAR(bike->distToGroundLevel[0], c.level, 1e-3f);
    EXPECT_NEAR(bike->distToGround[0], std::fmax(c.level, 0.0f), 1e-3f);
    EXPECT_NEAR(bike->minDistToGround, c.contact ? 0.0f : 80.0f, 1e-3f);
  }
}

}  // namespace

namespace {

// A pose that jumped 5000 units or more in one update is refused: the bike
// goes back to its last valid pose, at rest.
TEST_F(SettledBike, PoseJumpIsRefused) {
  rig.ride(30, bit(BIKEACTION_ACCEL), parms(255));
  const qmVector3d before = bike->position;
  ASSERT_GT(bike->linearVelocityMag, 1.0f);
  Phys::Vector3 p;
  Phys::Quaternion q;
  bike->chassis->getDisplayToWorldTransform(p, q);
  bike->chassis->setDisplayToWorldTransform(p + Phys::Vector3(60.0f, 0.0f, 0.0f), q);
  bike->updateModelObjectFromPhys();
  EXPECT_FLOAT_EQ(bike->position.x, before.x);
  EXPECT_FLOAT_EQ(bike->position.z, before.z);
  EXPECT_FLOAT_EQ(bike->linearVelocityMag, 0.0f);
  EXPECT_FLOAT_EQ(bike->chassis->m_linearVelocity.length(), 0.0f);
  bike->chassis->getDisplayToWorldTransform(p, q);
  EXPECT_NEAR(p.x * 100.0f, before.x, 1e-2f);
  // A move below the limit is taken.
  bike->chassis->setDisplayToWorldTransform(p + Phys::Vector3(49.0f, 0.0f, 0.0f), q);
  bike->updateModelObjectFromPhys();
  EXPECT_NEAR(bike->position.x, before.x + 4900.0f, 1e-1f);
}

}  // namespace
