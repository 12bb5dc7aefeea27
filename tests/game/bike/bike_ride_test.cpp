// A bike on the grid, and riding straight: packets, terrain, control, speed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "physics/vehicle/bike_brake.h"
#include "physics/vehicle/bike_steering.h"
#include "physics/vehicle/default_chassis.h"
#include "physics/vehicle/default_wheels.h"
#include "rigs/game/bike_rig.h"

namespace {

using bike_test::BikeRig;
using bike_test::bit;
using bike_test::parms;
using bike_test::RacerSetup;

constexpr float kDeg = 57.29578f;

// A world rising along +x at `degrees` (held between 100 and 19000 upward units).
WorldBuilder slopeGround(double degrees) {
  WorldBuilder b(2, 64, 200.0f);
  b.slope(degrees, 100.0, 19000.0);
  return b;
}

// A flat world 4 tiles of 128 a side (about 1150 m): room for 20 s at speed.
WorldBuilder longGround(uint8_t code = 0) {
  WorldBuilder b(4, 128, 20.0f);
  b.flat(500.0);
  b.fill(code);
  return b;
}

qmVector3d headingVector(double degrees) {
  return qmVector3d(static_cast<float>(std::sin(degrees / kDeg)), 0.0f, static_cast<float>(std::cos(degrees / kDeg)));
}

// The bike placed at (x, z) facing dir, its wheel base measured, placed again, the race started.
void startAt(BikeRig& rig, PhysBike* bike, float x, float z, qmVector3d dir, int settle = 30) {
  bike->setStartPos(qmVector3d(x, 0, z), dir);
  rig.ride(1);
  bike->setStartPos(qmVector3d(x, 0, z), dir);
  rig.ride(settle);
  bike->startRace = 1;
}

CPacket packet(int32_t id, uint32_t action, std::array<uint8_t, 10> p) {
  return CPacket(id, CPacket::PKT_ACTION, static_cast<int>(action), p.data());
}

// ---------------------------------------------------------------- packets

TEST(BikePackets, SteeringBytesScaleAndZeroDropsTheTurn) {
  BikeRig rig(bike_test::flatGround());
  PhysBike* bike = rig.addBike();
  const struct {
    uint8_t byte;
    int32_t pressed;
  } cases[] = {{50, 0}, {51, 91}, {100, 130}, {255, 255}};
  for (const auto& c : cases) {
    for (bikeActions a : {BIKEACTION_LEFT_TURN, BIKEACTION_RIGHT_TURN}) {
      SCOPED_TRACE(testing::Message() << "byte " << int(c.byte) << " action " << a);
      std::array<uint8_t, 10> p{};
      p[a == BIKEACTION_LEFT_TURN ? PARM_LEFT : PARM_RIGHT] = c.byte;
      bike->doAction(packet(rig.ids[0], bit(a), p), 0.0f);
      EXPECT_EQ(bike->pressed[a], c.pressed);
      EXPECT_EQ(bike->checkMessage(a), c.pressed != 0 ? 1 : 0);
    }
  }
}

TEST(BikePackets, ThrottleStuntBrakeAndTheStartWindow) {
  BikeRig rig(bike_test::flatGround());
  PhysBike* human = rig.addBike();
  RacerSetup cpu;
  cpu.cpu = true;
  PhysBike* computer = rig.addBike(cpu);
  computer->doAction(packet(rig.ids[1], bit(BIKEACTION_ACCEL), parms(80)), 0.0f);
  EXPECT_FLOAT_EQ(computer->throttleZero, 0.8f);
  EXPECT_EQ(computer->pressed[BIKEACTION_ACCEL], 255);
  human->doAction(packet(rig.ids[0], bit(BIKEACTION_ACCEL) | bit(BIKEACTION_BRAKE), parms(80, 40)), 0.0f);
  EXPECT_FLOAT_EQ(human->throttleZero, 1.0f);
  EXPECT_EQ(human->pressed[BIKEACTION_ACCEL], 80);
  EXPECT_EQ(human->pressed[BIKEACTION_BRAKE], 40);
  std::array<uint8_t, 10> stunt{};
  stunt[PARM_STUNT] = 12;
  stunt[PARM_STUNT_REVERSED] = 1;
  human->doAction(packet(rig.ids[0], bit(BIKEACTION_STUNT), stunt), 0.0f);
  EXPECT_EQ(human->pressed[BIKEACTION_STUNT], -12);
  EXPECT_EQ(human->checkMessage(19), 0);
  EXPECT_EQ(human->checkMessage(-1), 0);

  // ACCEL before the window: an early start; inside it: a boosted start.
  human->canBoost = 0;
  human->doAction(packet(rig.ids[0], bit(BIKEACTION_ACCEL), parms(255)), 0.0f);
  EXPECT_EQ(human->canBoost, 3u);
  computer->canBoost = 1;
  computer->doAction(packet(rig.ids[1], bit(BIKEACTION_ACCEL), parms(100)), 0.0f);
  EXPECT_EQ(computer->canBoost, 2u);

  // A suspended bike sees an empty mask and keeps the input aside.
  human->suspendBikePacket = 1;
  human->doAction(packet(rig.ids[0], bit(BIKEACTION_BRAKE), parms(0, 200)), 0.0f);
  EXPECT_EQ(human->bikePacket, 0u);
  EXPECT_EQ(human->suspendedBikePacket, bit(BIKEACTION_BRAKE));
  EXPECT_EQ(human->suspendedPressed[BIKEACTION_BRAKE], 200);
}

// ---------------------------------------------------------------- grid

TEST(BikeGrid, WaitsFortyAboveFlatGroundUnderFullBrake) {
  BikeRig rig(bike_test::flatGround());
  PhysBike* bike = rig.addBike();
  bike->setStartPos(qmVector3d(1500, 0, 1500), qmVector3d(0, 0, 1));
  const float ground = rig.groundY(1500, 1500);
  EXPECT_NEAR(bike->position.y, ground - 40.0f, 1e-3f);
  for (int k = 0; k < 300; ++k) {
    rig.ride(1, bit(BIKEACTION_ACCEL), parms(255));  // the throttle does nothing before the start
    ASSERT_NEAR(bike->position.y, ground - 40.0f, 1e-3f) << "update " << k;
    ASSERT_NEAR(bike->position.z, 1500.0f, 1e-3f) << "update " << k;
    ASSERT_FLOAT_EQ(bike->m_input->m_brakePedalInput, 1.0f);
    ASSERT_FLOAT_EQ(bike->m_input->m_acceleratorPedalInput, 0.0f);
  }
  EXPECT_EQ(bike->postCrashCounter, 180u);
  EXPECT_GT(bike->wheelBase, 0.0f);
}

TEST(BikeGrid, PlacedUpASlopeFortyAboveTheHigherGroundOneWheelBaseAhead) {
  BikeRig rig(slopeGround(25.0));
  PhysBike* bike = rig.addBike();
  const qmVector3d dir(1, 0, 0);
  bike->setStartPos(qmVector3d(10000, 0, 5000), dir);
  rig.ride(1);
  ASSERT_GT(bike->wheelBase, 100.0f);
  bike->setStartPos(qmVector3d(10000, 0, 5000), dir);
  const float under = rig.groundY(10000, 5000), ahead = rig.groundY(10000 + bike->wheelBase, 5000);
  ASSERT_LT(ahead, under);  // uphill: the higher ground has the smaller y
  EXPECT_NEAR(bike->position.y, ahead - 40.0f, 1e-3f);
}

// ---------------------------------------------------------------- terrain

TEST(BikeTerrain, SurfaceClassesOfTheTerrainCodes) {
  const struct {
    uint32_t type, cls;
  } cases[] = {{0, 0},  {4, 4},  {7, 7},  {29, 0}, {30, 0},  {36, 6},  {58, 0}, {59, 0},
               {66, 7}, {88, 0}, {94, 6}, {95, 0}, {107, 0}, {124, 0}, {200, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(getTerrainFrictionType(c.type), c.cls) << c.type;
    EXPECT_EQ(getTerrainParticleType(c.type), c.cls) << c.type;
  }
}

// The low-rpm torque and speed penalty by surface, for a human (traction 0)
// and a computer rider (traction 2); off-track codes force levels 4 and 15.
TEST(BikeTerrain, LowRpmTorqueAndPenaltyBySurface) {
  WorldBuilder b(2, 64, 20.0f);
  b.flat(500.0);
  b.rectangle(0, 0, 7000, 28672, 0).rectangle(7000, 0, 14000, 28672, 4);
  b.rectangle(14000, 0, 21000, 28672, 7).rectangle(21000, 0, 28672, 28672, 59);
  BikeRig rig(std::move(b));
  PhysBike* human = rig.addBike();
  RacerSetup cpu;
  cpu.cpu = true;
  PhysBike* computer = rig.addBike(cpu);
  human->setAttributes();
  const struct {
    float x;
    uint32_t human, computer;
    float penalty;
  } cases[] = {{3500, 3000, 3000, 0}, {10500, 2250, 3000, 20}, {17500, 750, 2250, 35}, {24500, 1500, 1500, 15}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    for (PhysBike* bike : {human, computer}) {
      bike->bikePos = qmVector3d(c.x, -500, 5000);
      bike->terrainMaxSpeedPenalty = 0.0f;
      bike->getTerrainType();
      EXPECT_EQ(bike->bikePowerBand->powerBands[1].torque, bike == human ? c.human : c.computer);
      EXPECT_FLOAT_EQ(bike->terrainMaxSpeedPenaltyTarget, c.x > 21000 ? 0.0f : c.penalty);
    }
    // The human's penalty climbs 0.2 an update (off the track it is 15 at once); a computer rider's stays 0.
    EXPECT_FLOAT_EQ(human->terrainMaxSpeedPenalty, c.x > 21000 ? 15.0f : std::fmin(c.penalty, 0.2f));
    EXPECT_FLOAT_EQ(computer->terrainMaxSpeedPenalty, c.x > 21000 ? 15.0f : 0.0f);
  }
  // Into sand: +0.2 an update until it reaches 20, then held; out of it, at once to the new target.
  human->terrainMaxSpeedPenalty = 0.0f;
  human->bikePos = qmVector3d(10500, -500, 5000);
  for (int k = 0; k < 120; ++k) human->getTerrainType();
  EXPECT_NEAR(human->terrainMaxSpeedPenalty, 20.0f, 0.21f);
  human->bikePos = qmVector3d(3500, -500, 5000);
  human->getTerrainType();
  EXPECT_FLOAT_EQ(human->terrainMaxSpeedPenalty, 0.0f);
}

// On the built slope: pitch +t facing up it, -t facing down, 0 across it with
// the roll t (t the ground's own angle, from its normal), within 0.1 degrees.
TEST(BikeTerrain, PitchAndRollOnASlope) {
  BikeRig rig(slopeGround(25.0));
  float h = 0.0f;
  qmVector3d n;
  ASSERT_EQ(rig.world.world->getHeightAndNormalAt(10000, 5000, h, n), 1);
  const float t = std::acos(-n.y) * kDeg;
  EXPECT_NEAR(t, 25.0f, 0.5f);
  const struct {
    const char* what;
    qmVector3d dir;
    float pitch;
    float roll;
  } cases[] = {{"up (+x)", qmVector3d(1, 0, 0), t, 0.0f},
               {"down (-x)", qmVector3d(-1, 0, 0), -t, 0.0f},
               {"across (+z)", qmVector3d(0, 0, 1), 0.0f, t}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PhysBike* bike = rig.addBike();
    bike->setStartPos(qmVector3d(10000, 0, 3000.0f + 3000.0f * static_cast<float>(rig.bikes.size())), c.dir);
    rig.ride(2);
    // Each wheel against the ground's own angle under it (the grid's heights are whole raw steps).
    for (int w = 0; w < 2; ++w) {
      float hw = 0.0f;
      qmVector3d nw;
      ASSERT_EQ(rig.world.world->getHeightAndNormalAt(bike->wheelPos[w].x, bike->wheelPos[w].z, hw, nw), 1);
      const float tw = std::acos(-nw.y) * kDeg;
      EXPECT_NEAR(tw, 25.0f, 0.5f);
      EXPECT_NEAR(bike->terrainPitch[w], c.pitch == 0.0f ? 0.0f : (c.pitch > 0 ? tw : -tw), 0.1f) << "wheel " << w;
      if (w == 1) {
        EXPECT_NEAR(std::fabs(bike->terrainRoll), c.roll == 0.0f ? 0.0f : tw, 0.1f);
      }
    }
    EXPECT_NEAR(bike->terrainPitchAvg, 0.5f * (bike->terrainPitch[0] + bike->terrainPitch[1]), 1e-4f);
    EXPECT_EQ(bike->levelGround != 0, std::fabs(c.pitch) < 10.0f);
  }
}

TEST(BikeTerrain, FlatGroundAndANoseTwentyDegreesUp) {
  BikeRig rig(bike_test::flatGround());
  PhysBike* bike = rig.addBike();
  bike->setStartPos(qmVector3d(1500, 0, 1500), qmVector3d(0, 0, 1));
  rig.ride(10);
  EXPECT_NEAR(bike->bikePitch, 0.0f, 0.05f);
  EXPECT_NEAR(bike->bikeRoll, 0.0f, 0.05f);
  EXPECT_NEAR(bike->terrainPitchAvg, 0.0f, 1e-3f);
  EXPECT_TRUE(bike->levelGround);
  // Nose up 20 degrees about the right axis (the chassis turned, then measured).
  Phys::Vector3 p;
  Phys::Quaternion r;
  bike->chassis->getDisplayToWorldTransform(p, r);
  const float half = 10.0f / kDeg;  // about +x (right): lifts +z (forward) towards -y (up)
  const Phys::Quaternion tilt(std::cos(half), std::sin(half), 0.0f, 0.0f);
  bike->chassis->setDisplayToWorldTransform(p, tilt * r);
  bike->getBaseVectors();
  bike->bikeTerrainInfo();
  EXPECT_NEAR(bike->bikePitch, 20.0f, 0.05f);
  EXPECT_NEAR(bike->bikeRelativePitch, -20.0f, 0.05f);
}

// ---------------------------------------------------------------- control

TEST(BikeControl, SlopePointCurve) {
  const float k = 40.0f / 2.16f, m = 65.0f / 2.16f;
  EXPECT_FLOAT_EQ(getSlopePoint(0, 0.75f, k, 0.45f, m, 1.0f, 0.0f), 0.75f);
  EXPECT_FLOAT_EQ(getSlopePoint(0, 0.75f, k, 0.45f, m, 1.0f, k), 0.45f);
  EXPECT_NEAR(getSlopePoint(0, 0.75f, k, 0.45f, m, 1.0f, 0.5f * (k + m)), 0.725f, 1e-6f);
  EXPECT_FLOAT_EQ(getSlopePoint(0, 0.75f, k, 0.45f, m, 1.0f, 100.0f), 1.0f);
  EXPECT_FLOAT_EQ(getSlopePoint(0, 0.75f, k, 0.45f, m, 1.0f, -5.0f), 0.75f);
  // A zero-width segment takes its far end.
  EXPECT_FLOAT_EQ(getSlopePoint(0, 1, 0, 2, 5, 3, 0.0f), 2.0f);
  EXPECT_FLOAT_EQ(getSlopePoint(0, 1, 5, 2, 5, 3, 5.0f), 3.0f);
}

// State selection by input on the ground, at walking pace and in the air.
TEST(BikeControl, StateSelection) {
  BikeRig rig(bike_test::flatGround());
  PhysBike* bike = rig.addBike();
  startAt(rig, bike, 1500, 1500, qmVector3d(0, 0, 1));
  struct Case {
    const char* what;
    uint32_t action;
    bool air;
    uint32_t state;
  };
  const Case cases[] = {
      {"nothing", 0, false, RIDE_COAST},
      {"accelerate", bit(BIKEACTION_ACCEL), false, RIDE_ACCEL},
      {"brake", bit(BIKEACTION_BRAKE), false, RIDE_BRAKE},
      {"brake before accelerate", bit(BIKEACTION_BRAKE) | bit(BIKEACTION_ACCEL), false, RIDE_BRAKE},
      {"left turn at rest, accelerate", bit(BIKEACTION_LEFT_TURN) | bit(BIKEACTION_ACCEL), false, RIDE_ACCEL},
      {"right turn at rest, brake", bit(BIKEACTION_RIGHT_TURN) | bit(BIKEACTION_BRAKE), false, RIDE_BRAKE},
      {"slow left slide turns", bit(BIKEACTION_LEFT_POWERSLIDE_ACCEL), false, RIDE_LEFT_TURN},
      {"slow right brake slide turns", bit(BIKEACTION_RIGHT_POWERSLIDE_BRAKE), false, RIDE_RIGHT_TURN},
      {"stoppie", bit(BIKEACTION_STOPPIE), false, RIDE_STOPPIE},
      {"air: accelerate", bit(BIKEACTION_ACCEL), true, RIDE_AIR},
      {"air: left slide", bit(BIKEACTION_LEFT_POWERSLIDE_ACCEL), true, RIDE_AIR},
      {"air: stoppie", bit(BIKEACTION_STOPPIE), true, RIDE_AIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bike->bikePacket = c.action;
    bike->pressed[BIKEACTION_LEFT_POWERSLIDE_ACCEL] = 200;
    bike->pressed[BIKEACTION_RIGHT_POWERSLIDE_BRAKE] = 150;
    bike->pressed[BIKEACTION_LEFT_TURN] = bike->pressed[BIKEACTION_RIGHT_TURN] = 0;
    bike->linearVelocityMag = 0.0f;
    bike->eventStartVelocityMag = 0.0f;
    bike->minDistToGround = c.air ? 100.0f : 0.0f;
    bike->distToGround[0] = bike->distToGround[1] = c.air ? 100.0f : 0.0f;
    bike->control();
    EXPECT_EQ(bike->bikeState, c.state);
    if (c.state == RIDE_LEFT_TURN) {
      EXPECT_EQ(bike->pressed[BIKEACTION_LEFT_TURN], 200);
    }
    if (c.state == RIDE_RIGHT_TURN) {
      EXPECT_EQ(bike->pressed[BIKEACTION_RIGHT_TURN], 150);
    }
  }
  // A wheelie request with the back wheel more than 35 up bars wheelies until the front wheel is down unasked.
  bike->bikePacket = bit(BIKEACTION_WHEELIE);
  bike->distToGround[1] = 40.0f;
  bike->control();
  EXPECT_EQ(bike->wheelieCounter, 180);
  EXPECT_FALSE(bike->wheelieRequested);
}

// The yaw turned since a state began is the short way round the seam.
TEST(BikeControl, HeadingAcrossTheSeam) {
  BikeRig rig(bike_test::flatGround());
  PhysBike* bike = rig.addBike();
  startAt(rig, bike, 1500, 1500, qmVector3d(0, 0, 1));
  bike->minDistToGround = bike->distToGround[0] = bike->distToGround[1] = 100.0f;  // in the air
  bike->bikePacket = 0;
  bike->bikeState = bike->lastFrameBikeState = RIDE_AIR;
  bike->eventStartAngle = 179.0f;
  bike->fForwardDir = bike->lastFForwardDir = headingVector(-179.0);
  bike->control();
  EXPECT_NEAR(bike->eventFromStartAngle, 2.0f, 1e-3f);
}

// Braking from rest: 8000 on both wheels for 120 updates, then 10400 facing down
// 25 degrees. Facing up, the ramping brake cannot hold the bike, which rolls
// back; a bike not moving forward brakes by the slope the other way round, so
// it gets the 10400 too (moving forward uphill, or on the flat, it stays 8000).
TEST(BikeControl, BrakeTorqueOnSlopes) {
  const struct {
    const char* what;
    qmVector3d dir;
    float after;
    bool movingForward;
  } cases[] = {{"down", qmVector3d(-1, 0, 0), 10400.0f, true},
               {"up, rolling back", qmVector3d(1, 0, 0), 10400.0f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BikeRig rig(slopeGround(25.0));
    PhysBike* bike = rig.addBike();
    startAt(rig, bike, 10000, 5000, c.dir);
    for (int k = 1; k <= 125; ++k) {
      rig.ride(1, bit(BIKEACTION_BRAKE), parms(0, 255));
      ASSERT_EQ(bike->bikeState, RIDE_BRAKE) << k;
      const float expected = k <= 120 ? 8000.0f : c.after;
      ASSERT_FLOAT_EQ(bike->m_brakes->m_wheelsMaxBrakingTorque[0], expected) << "update " << k;
      ASSERT_FLOAT_EQ(bike->m_brakes->m_wheelsMaxBrakingTorque[1], expected) << "update " << k;
    }
    EXPECT_EQ(bike->movingForward != 0, c.movingForward);
  }
}

TEST(BikeControl, BrakeTorqueOnTheFlat) {
  BikeRig rig(bike_test::flatGround());
  PhysBike* bike = rig.addBike();
  startAt(rig, bike, 1500, 1500, qmVector3d(0, 0, 1));
  rig.ride(130, bit(BIKEACTION_BRAKE), parms(0, 255));
  EXPECT_FLOAT_EQ(bike->m_brakes->m_wheelsMaxBrakingTorque[0], 8000.0f);
  EXPECT_EQ(bike->brakeAppliedCounter, 130);
  EXPECT_FLOAT_EQ(bike->m_input->m_brakePedalInput, 1.0f);
}

// A computer rider's engine boost with both wheels down facing up 25 and 35
// degrees: 1 + 0.5 x the slope in whole tenths of a right angle.
TEST(BikeControl, UphillEngineBoost) {
  for (double degrees : {25.0, 35.0}) {
    SCOPED_TRACE(degrees);
    BikeRig rig(slopeGround(degrees));
    RacerSetup cpu;
    cpu.cpu = true;
    PhysBike* bike = rig.addBike(cpu);
    startAt(rig, bike, 8000, 5000, qmVector3d(1, 0, 0));
    rig.ride(1, bit(BIKEACTION_ACCEL), parms(100));
    ASSERT_TRUE(bike->wheelInfo[0].m_isInContact && bike->wheelInfo[1].m_isInContact);
    EXPECT_NEAR(bike->engine().engineBoost, degrees == 25.0 ? 1.10f : 1.15f, 1e-4f);
  }
}

// FORWARD held in free fall: the pitch rate after each half-step settles at
// 0.75 x 1.867 rad/s (w <- 0.75 w + 21000 x 0.01667 / 750).
TEST(BikeControl, ForwardLeanInFreeFall) {
  BikeRig rig(bike_test::flatGround());
  PhysBike* bike = rig.addBike();
  startAt(rig, bike, 1500, 1500, qmVector3d(0, 0, 1));
  bike->position.y -= 2000.0f;
  bike->updatePhysFromModelObject();
  float w = 0.0f;
  for (int k = 1; k <= 30; ++k) {
    rig.ride(1, bit(BIKEACTION_FORWARD), parms(0, 0, 255));
    ASSERT_EQ(bike->bikeState, RIDE_AIR) << k;
    const Phys::Vector3 r(bike->rightDir.x, bike->rightDir.y, bike->rightDir.z);
    w = std::fabs(bike->chassis->m_angularVelocity.dot(r));
  }
  EXPECT_NEAR(w, 0.75f * 21000.0f * bike_test::kHalfStep / 750.0f / 0.25f, 0.014f);
}

// ---------------------------------------------------------------- speed

// Runs bike 0 with `action` until `seconds`, returning the highest speed; fails on any update above the cap.
float rideCapped(BikeRig& rig, PhysBike* bike, float cap, float seconds, uint32_t action, std::array<uint8_t, 10> p,
                 float* reachedAt = nullptr) {
  float top = 0.0f;
  for (int k = 1; k <= static_cast<int>(seconds * 60.0f); ++k) {
    rig.ride(1, action, p);
    EXPECT_LE(bike->linearVelocityMag, cap + 1e-4f) << "update " << k;
    if (reachedAt != nullptr && *reachedAt < 0.0f && bike->linearVelocityMag >= cap - 0.01f)
      *reachedAt = static_cast<float>(k) / 60.0f;
    top = std::fmax(top, bike->linearVelocityMag);
  }
  return top;
}

TEST(BikeSpeed, HumanTopSpeedAndTheTimeToReachIt) {
  BikeRig rig(longGround());
  PhysBike* bike = rig.addBike();
  startAt(rig, bike, 3000, 3000, qmVector3d(0, 0, 1));
  float reached = -1.0f;
  const float top = rideCapped(rig, bike, 70.0f / 2.16f, 12.0f, bit(BIKEACTION_ACCEL), parms(255), &reached);
  EXPECT_NEAR(top, 32.4074f, 0.01f);
  ASSERT_GT(reached, 0.0f);
  std::printf("time to top speed (human, level 2, flat hardpack, from rest): %.2f s\n", reached);
  EXPECT_GT(reached, 2.0f);
  EXPECT_LT(reached, 10.0f);
}

TEST(BikeSpeed, TopSpeedByLevelTrackAndSurface) {
  const struct {
    const char* what;
    int level;
    TrackType track;
    uint8_t code;
    float top;
  } cases[] = {{"top speed 1", 1, TRACKTYPE_OUTDOOR, 0, 31.4815f},
               {"top speed 3", 3, TRACKTYPE_OUTDOOR, 0, 33.3333f},
               {"Baja, top speed 2", 2, TRACKTYPE_BAJA, 0, 34.7222f},
               {"sand", 2, TRACKTYPE_OUTDOOR, 4, 23.1481f},
               {"off the track", 2, TRACKTYPE_OUTDOOR, 59, 25.4630f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BikeRig rig(longGround(c.code), c.track);
    RacerSetup s;
    s.topSpeed = c.level;
    PhysBike* bike = rig.addBike(s);
    startAt(rig, bike, 3000, 3000, qmVector3d(0, 0, 1));
    rig.ride(12 * 60, bit(BIKEACTION_ACCEL), parms(255));
    EXPECT_NEAR(bike->linearVelocityMag, c.top, 0.01f);
  }
}

// The engine keeps its boost with the throttle closed, so its resistance
// brakes a coasting bike; on level ground the bike then stops and stays put
// (no creeping backwards from the closed engine).
TEST(BikeSpeed, CoastsToAStandStillAndStays) {
  BikeRig rig(longGround());
  PhysBike* bike = rig.addBike();
  startAt(rig, bike, 3000, 3000, qmVector3d(0, 0, 1));
  rig.ride(300);
  EXPECT_FLOAT_EQ(bike->linearVelocityMag, 0.0f);
  EXPECT_NEAR(bike->position.z, 3000.0f, 1e-3f);
  rig.ride(120, bit(BIKEACTION_ACCEL), parms(255));
  ASSERT_GT(bike->linearVelocityMag, 20.0f);
  rig.ride(3);  // the pedal and the tyres' forward impulse act a step or two late
  float last = bike->linearVelocityMag;
  int stoppedAt = -1;
  for (int k = 1; k <= 600; ++k) {
    rig.ride(1);
    ASSERT_EQ(bike->bikeState, RIDE_COAST);
    ASSERT_LE(bike->linearVelocityMag, last + 1e-3f) << k;
    ASSERT_GE(bike->forwardVelocityMag, 0.0f) << k;
    last = bike->linearVelocityMag;
    if (stoppedAt < 0 && last == 0.0f) stoppedAt = k;
  }
  EXPECT_GT(stoppedAt, 60);
  EXPECT_LT(stoppedAt, 360);
  const float z = bike->position.z;
  rig.ride(300);
  EXPECT_NEAR(bike->position.z, z, 1e-3f);
}

// A computer rider at full throttle: the engine's last speed band ends the
// climb at 90 display speed; the gearbox shifts at the kit's speeds.
TEST(BikeSpeed, ComputerRiderAtFullThrottle) {
  BikeRig rig(longGround());
  RacerSetup cpu;
  cpu.cpu = true;
  PhysBike* bike = rig.addBike(cpu);
  startAt(rig, bike, 3000, 3000, headingVector(45.0));
  // The gearbox reads the chassis as the physics step began: the forward speed then.
  const auto stepSpeed = [bike] {
    const Phys::BodyInfo& read = bike->m_chassis->m_chassisInfo;
    return read.m_linVelWS.dot(read.m_transform.getRotatedDir(Phys::Vector3(0, 1, 0)));
  };
  uint32_t gear = bike->m_transmission->m_currentGear;
  float last = 0.0f;
  std::vector<std::pair<float, float>> shifts;  // the step speeds before and at each upshift
  for (int k = 1; k <= 20 * 60; ++k) {
    rig.ride(1, bit(BIKEACTION_ACCEL), parms(100));
    const uint32_t now = bike->m_transmission->m_currentGear;
    ASSERT_GE(now, gear) << "downshift at update " << k;
    if (now == gear + 1) shifts.emplace_back(last, stepSpeed());
    gear = now;
    last = stepSpeed();
  }
  EXPECT_NEAR(bike->linearVelocityMag, 41.667f, 0.05f);
  ASSERT_EQ(shifts.size(), 3u);
  const float expected[] = {7.145f, 9.527f, 14.290f};
  for (size_t i = 0; i < 3; ++i) {
    std::printf("upshift %zu between %.3f and %.3f m/s\n", i + 1, shifts[i].first, shifts[i].second);
    EXPECT_LE(shifts[i].first, expected[i]) << "shift " << i;
    EXPECT_GT(shifts[i].second, expected[i]) << "shift " << i;
  }
}

// The start boost: ACCEL inside the window, then 59 pushes of 0.5 s m/s once
// it closes (s 1/15 ... 14/15, then 1); ACCEL before the window earns none.
TEST(BikeSpeed, StartBoost) {
  for (bool inWindow : {true, false}) {
    SCOPED_TRACE(inWindow ? "in the window" : "early");
    BikeRig rig(longGround());
    RacerSetup cpu;
    cpu.cpu = true;
    PhysBike* bike = rig.addBike(cpu);
    startAt(rig, bike, 3000, 3000, qmVector3d(0, 0, 1));
    bike->startRace = 0;
    if (inWindow) bike->canBoost = 1;
    rig.ride(20, bit(BIKEACTION_ACCEL), parms(0));  // a closed throttle: the engine adds nothing
    EXPECT_EQ(bike->canBoost, inWindow ? 2u : 3u);
    bike->startRace = 1;
    bike->canBoost = 4;
    rig.ride(59, bit(BIKEACTION_ACCEL), parms(0));
    const float forward = bike->linearVelocity * bike->forwardDir;
    if (inWindow) {
      EXPECT_GE(forward, 25.9f);
      EXPECT_LE(forward, 26.0f);
      EXPECT_EQ(bike->startBoostCounter, 0);
    } else {
      EXPECT_LT(std::fabs(forward), 0.1f);
    }
  }
}

// ---------------------------------------------------------------- mended faults

// The nitro's ramp-down brakes about 1 m/s an update until the bike is back
// at its top speed (display cap / 2.16), then ends.
TEST(BikeFaults, NitroRampDownEndsAtTheTopSpeed) {
  BikeRig rig(longGround());
  PhysBike* bike = rig.addBike();
  startAt(rig, bike, 3000, 3000, headingVector(45.0));
  rig.ride(6 * 60, bit(BIKEACTION_ACCEL), parms(255));
  ASSERT_NEAR(bike->linearVelocityMag, 32.4074f, 0.01f);
  bike->nitrosAvailable = 1;
  rig.ride(1, bit(BIKEACTION_ACCEL) | bit(BIKEACTION_NITRO), parms(255));
  ASSERT_EQ(bike->nitroState, RAMP_UP_NITRO);
  int guard = 0;
  while (bike->nitroState != RAMP_DOWN_NITRO && guard++ < 400) rig.ride(1, bit(BIKEACTION_ACCEL), parms(255));
  ASSERT_EQ(bike->nitroState, RAMP_DOWN_NITRO);
  ASSERT_GT(bike->linearVelocityMag, 40.0f);
  int rampUpdates = 0;
  while (bike->nitroState == RAMP_DOWN_NITRO && rampUpdates < 200) {
    const float before = bike->linearVelocityMag;
    rig.ride(1, bit(BIKEACTION_ACCEL), parms(255));
    ++rampUpdates;
    EXPECT_LE(before - bike->linearVelocityMag, 1.1f) << "ramp update " << rampUpdates;
    // Each push shows in the next update's speed.
    if (bike->nitroState == RAMP_DOWN_NITRO && rampUpdates > 1) {
      EXPECT_GT(before - bike->linearVelocityMag, 0.5f) << "ramp update " << rampUpdates;
      EXPECT_GE(bike->linearVelocityMag, 32.407f - 1.1f);
    }
  }
  EXPECT_EQ(bike->nitroState, NO_NITRO);
  EXPECT_GT(rampUpdates, 5);
  EXPECT_LT(bike->linearVelocityMag, 32.407f);
  EXPECT_GT(bike->linearVelocityMag, 32.407f - 1.1f);
}

// The first bike to finish the last lap is parked at its start once per race,
// every race: the race's set-up clears the latch.
TEST(BikeFaults, FirstFinisherIsParkedOncePerRace) {
  BikeRig rig(longGround());
  PhysBike* a = rig.addBike();
  PhysBike* b = rig.addBike();
  startAt(rig, a, 3000, 3000, qmVector3d(0, 0, 1));
  b->setStartPos(qmVector3d(5000, 0, 3000), qmVector3d(0, 0, 1));
  b->startRace = 1;
  rig.ride(30);
  const auto parked = [](PhysBike* bike) { return bike->invulnerabilityCounter == 180; };
  for (int race = 1; race <= 2; ++race) {
    SCOPED_TRACE(race);
    if (race == 2) CQmGame::clearRaceLatches();  // the next race's set-up
    a->curLap = b->curLap = 0;
    rig.ride(2);
    a->curLap = gameOptions.duration;
    rig.ride(1);
    EXPECT_TRUE(parked(a));
    b->curLap = gameOptions.duration;
    rig.ride(1);
    EXPECT_FALSE(parked(b));
    EXPECT_FALSE(parked(a));
  }
}

// The airborne state sets no friction, steering, pull, lean or brake ramp of
// its own: those keep the last update's values, from construction on.
TEST(BikeFaults, AirborneKnobsKeepTheirLastValues) {
  BikeRig rig(bike_test::flatGround());
  PhysBike* bike = rig.addBike();
  startAt(rig, bike, 1500, 1500, qmVector3d(0, 0, 1));
  // Airborne at the first control call: the construction values.
  bike->position.y -= 2000.0f;
  bike->updatePhysFromModelObject();
  rig.ride(1);
  ASSERT_EQ(bike->bikeState, RIDE_AIR);
  EXPECT_FLOAT_EQ(bike->friction[0], 2.0f);
  EXPECT_FLOAT_EQ(bike->friction[1], 2.0f);
  EXPECT_FLOAT_EQ(bike->turnAnglePercent[0], 1.0f);
  EXPECT_FLOAT_EQ(bike->turnAnglePercent[1], -0.5f);
  EXPECT_FLOAT_EQ(bike->steeringPercent, 0.0f);
  EXPECT_FLOAT_EQ(bike->downForceMag, 90000.0f);
  EXPECT_FLOAT_EQ(bike->maxLeanRot, 40.0f);
  EXPECT_FLOAT_EQ(bike->brakeStep, 0.0f);
  EXPECT_FLOAT_EQ(bike->m_wheels->m_wheelsFriction[0], 2.0f);
  EXPECT_FLOAT_EQ(bike->m_input->m_brakePedalInput, 0.0f);
}

// Leaving the ground braking: the brake input keeps rising 0.01 an update in the air.
TEST(BikeFaults, BrakeRampCarriesIntoTheAir) {
  BikeRig rig2(bike_test::flatGround());
  PhysBike* braking = rig2.addBike();
  startAt(rig2, braking, 1500, 1500, qmVector3d(0, 0, 1));
  rig2.ride(20, bit(BIKEACTION_BRAKE), parms(0, 255));
  ASSERT_NEAR(braking->m_input->m_brakePedalInput, 0.20f, 1e-5f);
  braking->position.y -= 2000.0f;
  braking->updatePhysFromModelObject();
  for (int k = 1; k <= 10; ++k) {
    rig2.ride(1, bit(BIKEACTION_BRAKE), parms(0, 255));
    ASSERT_EQ(braking->bikeState, RIDE_AIR);
    EXPECT_NEAR(braking->m_input->m_brakePedalInput, 0.20f + 0.01f * static_cast<float>(k), 1e-5f) << k;
  }
}

}  // namespace
