// Crashes: what starts one (attitude in the air, ground factors, contacts),
// the crash's timeline from request to riding again, the crash body's limits,
// and the overlap rule that holds a crash body.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/bike/bike_camera.h"
#include "game/model/model.h"
#include "game/world/static_rigid_object.h"
#include "physics/collide/detector/collision_detector.h"
#include "physics/collide/shapes/primitive.h"
#include "physics/dynamics/event.h"
#include "rigs/game/bike_rig.h"

namespace crash_test {
namespace {

using bike_test::BikeRig;
using bike_test::bit;
using bike_test::parms;
using bike_test::RacerSetup;

constexpr int32_t kAllOptions = 0x7FFFFFFF;

// A flat world 4 tiles of 128 a side, with room for a crash body to tumble.
WorldBuilder bigFlat() {
  WorldBuilder b(4, 128, 20.0f);
  b.flat(500.0);
  return b;
}
float bigFlatCentre() { return static_cast<float>(bigFlat().worldWidth() * 0.5); }

// The bike placed at (x, z) facing +z, measured, settled and racing.
void startAt(BikeRig& rig, PhysBike* bike, float x, float z, int settle = 30) {
  const qmVector3d dir(0, 0, 1);
  bike->setStartPos(qmVector3d(x, 0, z), dir);
  rig.ride(1);
  bike->setStartPos(qmVector3d(x, 0, z), dir);
  rig.ride(settle);
  bike->startRace = 1;
}

// Every input of the crash tests neutral: no factor, a crash allowed.
void quiet(PhysBike& b) {
  b.crashState = 0;
  b.postCrashCounter = 180;
  b.collisionObjectCounter = 0;
  b.changeInVelCounter = 1;
  b.flags = 0;
  b.distToGround[0] = b.distToGround[1] = 10.0f;
  b.distToGroundLevel[0] = b.distToGroundLevel[1] = 0.0f;
  b.movingForward = 0;
  b.crashLand = 0;
  b.drivingOnObject = 0;
  b.lastLinearVelocity = b.linearVelocity = qmVector3d(0, 0, 0);
  b.lastLinearVelocityMag = b.linearVelocityMag = 0.0f;
  for (int i = 0; i < 5; ++i) b.lastBikeRelativeRoll[i] = b.lastBikeRelativePitch[i] = b.lastBikePitch[i] = 0.0f;
  b.bikeRelativeRoll = b.bikeRoll = b.bikePitch = 0.0f;
  b.terrainPitchAvg = 0.0f;
  b.eventFromStartAngle = 0.0f;
  b.stuntCrashFlag = 0;
  b.sideOfSteepHillCounter = 0;
  b.notAbleToMove = 0;
  b.terrainType = 0;
  b.wheelNormVec[0] = b.wheelNormVec[1] = qmVector3d(0, -1, 0);
  b.wheelInfo[0].m_isInContact = b.wheelInfo[1].m_isInContact = true;
  b.inAir = 0;
}

struct CrashRig {
  explicit CrashRig(TrackType track = TRACKTYPE_OUTDOOR, bool cpu = false) : rig(bigFlat(), track) {
    gameOptions.gameOptions = kAllOptions;
    RacerSetup s;
    s.cpu = cpu;
    bike = rig.addBike(s);
    startAt(rig, bike, bigFlatCentre(), bigFlatCentre());
  }
  BikeRig rig;
  PhysBike* bike;
};

// ---------------------------------------------------------------- in the air

TEST(CrashDetection, InAirPitchLimitsWidenWithTheRoll) {
  CrashRig r;
  PhysBike& b = *r.bike;
  EXPECT_EQ(b.attributes.stability, 1.0f);
  const struct {
    float roll, ridesUp, ridesDown, crashesUp, crashesDown;
  } rows[] = {{0, 110, -100, 110.5f, -100.5f},
              {30, 130, -115, 130.5f, -115.5f},
              {60, 150, -130, 150.5f, -130.5f},
              {-90, 150, -130, 150.5f, -130.5f}};
  for (const auto& row : rows) {
    for (float pitch : {row.ridesUp, row.ridesDown, row.crashesUp, row.crashesDown}) {
      quiet(b);
      b.inAir = 1;
      b.bikeRoll = row.roll;
      b.bikePitch = pitch;
      b.inAirAttitudeTest();
      const bool crashes = pitch == row.crashesUp || pitch == row.crashesDown;
      EXPECT_EQ(b.crashState, crashes ? 2u : 0u) << "roll " << row.roll << " pitch " << pitch;
      if (crashes) {
        EXPECT_EQ(b.crashType, 1u);
      }
    }
  }
  // On the ground the attitude is never judged.
  quiet(b);
  b.bikePitch = 170.0f;
  b.inAirAttitudeTest();
  EXPECT_EQ(b.crashState, 0u);
}

// ---------------------------------------------------------------- ground factors

struct GroundCase {
  const char* name;
  TrackType track;
  bool cpu;
  void (*set)(PhysBike&, float);
  float rides, crashes;
};

void turnedVelocity(PhysBike& b, float degrees) {
  b.changeInVelCounter = 0;
  b.lastLinearVelocity = qmVector3d(0, 0, 20);
  const float a = degrees * bike_test::kRadPerDeg;
  b.linearVelocity = qmVector3d(20 * std::sin(a), 0, 20 * std::cos(a));
  b.lastLinearVelocityMag = b.linearVelocityMag = 20.0f;
}
void flatLanding(PhysBike& b, float down) {
  b.flags = bikeFlagBit(BIKE_LAND);
  b.lastLinearVelocity = qmVector3d(0, down, 0);
}
void landingRoll(PhysBike& b, float roll) {
  b.crashLand = 1;
  b.lastLinearVelocityMag = 20.84f;
  b.lastBikeRelativeRoll[3] = roll;
}
void landingPitch(PhysBike& b, float pitch) {
  b.crashLand = 1;
  b.lastBikeRelativePitch[3] = pitch;
}
void landingNoseDown(PhysBike& b, float pitch) {
  b.crashLand = 1;
  b.lastBikePitch[3] = pitch;
}
void yawedLanding(PhysBike& b, float speed) {
  b.flags = bikeFlagBit(BIKE_LAND);
  b.eventFromStartAngle = 45.0f;
  b.linearVelocityMag = speed;
}
void sunk(PhysBike& b, float level) { b.distToGroundLevel[1] = level; }
void onItsSide(PhysBike& b, float n) { b.sideOfSteepHillCounter = static_cast<int32_t>(n); }
void stuck(PhysBike& b, float n) { b.notAbleToMove = static_cast<int32_t>(n); }

TEST(CrashDetection, GroundFactorsCrashAtTheStability) {
  const GroundCase cases[] = {
      {"A turned velocity", TRACKTYPE_OUTDOOR, false, turnedVelocity, 30.0f, 60.0f},
      {"B flat landing", TRACKTYPE_OUTDOOR, false, flatLanding, 32.0f, 33.0f},
      {"B Baja", TRACKTYPE_BAJA, false, flatLanding, 40.0f, 41.0f},
      {"B computer", TRACKTYPE_OUTDOOR, true, flatLanding, 55.0f, 55.2f},
      {"D landing roll", TRACKTYPE_OUTDOOR, false, landingRoll, 74.0f, 75.0f},
      {"E landing pitch", TRACKTYPE_OUTDOOR, false, landingPitch, 44.0f, 45.0f},
      {"E nose down", TRACKTYPE_OUTDOOR, false, landingNoseDown, -75.0f, -75.5f},
      {"J yawed landing", TRACKTYPE_OUTDOOR, false, yawedLanding, 27.7f, 27.8f},
      {"L sunk", TRACKTYPE_OUTDOOR, false, sunk, -53.0f, -55.0f},
      {"M on its side", TRACKTYPE_OUTDOOR, false, onItsSide, 10.0f, 11.0f},
      {"N stuck", TRACKTYPE_OUTDOOR, false, stuck, 180.0f, 181.0f},
  };
  for (const GroundCase& c : cases) {
    CrashRig r(c.track, c.cpu);
    PhysBike& b = *r.bike;
    for (const bool crash : {false, true}) {
      quiet(b);
      c.set(b, crash ? c.crashes : c.rides);
      b.groundCrash();
      EXPECT_EQ(b.crashState, crash ? 2u : 0u) << c.name << (crash ? " crashes" : " rides");
      if (crash) {
        EXPECT_EQ(b.crashType, 0u) << c.name;
      }
    }
  }
}

TEST(CrashDetection, AutoCrashGroundUnderBothWheels) {
  CrashRig r;
  PhysBike& b = *r.bike;
  quiet(b);
  b.terrainType = 126;
  b.wheelInfo[0].m_isInContact = false;
  b.groundCrash();
  EXPECT_EQ(b.crashState, 0u);
  b.wheelInfo[0].m_isInContact = true;
  b.groundCrash();
  EXPECT_EQ(b.crashState, 2u);
}

// A face too steep to climb (52 degrees): from a standstill on it the bike
// rolls back down for some 7 s, faster than 5 km/h throughout, on the throttle
// or not. Rolling back on the throttle is no way made, so it counts as stuck
// and crashes (to be put back on its line) after the 181 updates; off the
// throttle the rider is backing off and nothing is counted.
TEST(CrashDetection, RollingBackDownAFaceOnTheThrottleIsStuck) {
  const struct {
    const char* name;
    uint32_t action;
    uint8_t throttle;
    bool stuck;
  } cases[] = {{"throttle", bit(BIKEACTION_ACCEL), 255, true}, {"released", 0, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WorldBuilder face(2, 64, 200.0f);
    face.slope(52.0, 100.0, 19000.0);
    BikeRig rig(face);
    gameOptions.gameOptions = kAllOptions;
    RacerSetup cpu;
    cpu.cpu = true;
    PhysBike* bike = rig.addBike(cpu);
    const qmVector3d up(1, 0, 0);
    bike->setStartPos(qmVector3d(10000, 0, 5000), up);
    rig.ride(1);
    bike->setStartPos(qmVector3d(10000, 0, 5000), up);
    rig.ride(30);
    bike->startRace = 1;
    int update = 0, slowest = 1000;
    for (; update < 240 && bike->crashState == 0; ++update) {
      rig.ride(1, c.action, parms(c.throttle));
      if (update >= 30) slowest = std::min(slowest, static_cast<int>(bike->linearVelocityMag * 100.0f));
    }
    if (c.stuck) {
      EXPECT_GT(slowest, 232) << "rolled back faster than 5 km/h throughout (cm/s)";
      EXPECT_NE(bike->crashState, 0u);
      EXPECT_EQ(bike->groundCrashFactor, 'N');
    } else {
      EXPECT_EQ(bike->crashState, 0u);
      EXPECT_EQ(bike->notAbleToMove, 0);
    }
  }
}

// ---------------------------------------------------------------- contacts

// A track object the bike can touch: anything that is not a bike, rider or world.
class Crate : public CDynamicObject {
 public:
  void doAction(const CPacket&, float) override {}
  void update(float) override {}
};

Phys::CollisionEvent contact(PhysBike& mine, float nrv, qmVector3d normal) {
  Phys::CollisionEvent e;
  e.m_objectA = mine.chassis->m_primitives.at(0);
  e.m_objectB = nullptr;
  e.m_nrv = nrv;
  e.m_normal = Phys::Vector3(normal.x, normal.y, normal.z);
  return e;
}

TEST(CrashContacts, ObjectImpactCrashesFromASpeedSetByTheNormal) {
  CrashRig r;
  PhysBike& b = *r.bike;
  Crate crate;
  crate.position = qmVector3d(0, 0, 0);
  const float h = 0.70710677f;
  const struct {
    qmVector3d normal;
    float speed;
  } rows[] = {{{1, 0, 0}, 4.6296296f}, {{0, -1, 0}, 2.3148148f}, {{h, -h, 0}, 2.9928f}};
  for (const auto& row : rows) {
    for (const bool crash : {false, true}) {
      quiet(b);
      b.collidedCounter = 21;
      b.collisionObject = nullptr;
      const float speed = crash ? row.speed + 0.0005f : row.speed - 0.01f;
      b.collisionHandler(&crate, contact(b, speed, row.normal));
      EXPECT_EQ(b.crashState, crash ? 2u : 0u) << row.speed;
      b.collide();
      EXPECT_EQ((b.flags & bikeFlagBit(BIKE_COLLIDE)) != 0, !crash) << row.speed;
      if (crash) {
        EXPECT_EQ(b.crashType, 2u);
      }
    }
  }
}

TEST(CrashContacts, FourthContactWithOneBikeCrashesBoth) {
  BikeRig rig(bigFlat());
  gameOptions.gameOptions = kAllOptions;
  PhysBike* a = rig.addBike();
  PhysBike* other = rig.addBike();
  startAt(rig, a, bigFlatCentre(), bigFlatCentre());
  other->setStartPos(qmVector3d(bigFlatCentre() + 300, 0, bigFlatCentre()), qmVector3d(0, 0, 1));
  quiet(*a);
  for (int n = 1; n <= 4; ++n) {
    a->collidedCounter = 21;
    a->bikeRoll = 0.0f;
    a->collisionHandler(other, contact(*a, 0.1f, qmVector3d(1, 0, 0)));
    EXPECT_EQ(a->collisionType, 2u);
    if (n < 4) {
      EXPECT_EQ(a->collisionObjectCounter, static_cast<uint32_t>(n));
      EXPECT_EQ(a->crashState, 0u);
    }
  }
  EXPECT_EQ(a->crashState, 2u);
  EXPECT_EQ(a->crashType, 2u);  // a contact on record makes it an object crash
  EXPECT_TRUE(other->willCrashFlag);
  // The other bike's handler drops an event whose first body is not its own.
  other->collidedCounter = 21;
  other->collided = 0;
  other->collisionHandler(a, contact(*a, 0.1f, qmVector3d(1, 0, 0)));
  EXPECT_FALSE(other->collided);
}

TEST(CrashContacts, JudgedBikeContactNeverMarksTwoComputerRiders) {
  for (const bool cpu : {false, true}) {
    BikeRig rig(bigFlat());
    gameOptions.gameOptions = kAllOptions;
    RacerSetup s;
    s.cpu = cpu;
    PhysBike* a = rig.addBike(s);
    PhysBike* other = rig.addBike(s);
    startAt(rig, a, bigFlatCentre(), bigFlatCentre());
    other->setStartPos(qmVector3d(bigFlatCentre() + 300, 0, bigFlatCentre()), qmVector3d(0, 0, 1));
    quiet(*a);
    a->collidedCounter = 21;
    a->bikeRoll = 35.0f;  // leaning over: any touch is a crash
    a->collisionHandler(other, contact(*a, 0.1f, qmVector3d(1, 0, 0)));
    EXPECT_EQ(a->willCrashFlag != 0, !cpu) << (cpu ? "computer pair" : "human");
  }
}

TEST(CrashContacts, ComputerGroundRequestDroppedWhileTwoOthersCrash) {
  BikeRig rig(bigFlat());
  gameOptions.gameOptions = kAllOptions;
  RacerSetup s;
  s.cpu = true;
  PhysBike* a = rig.addBike(s);
  PhysBike* b1 = rig.addBike(s);
  PhysBike* b2 = rig.addBike(s);
  startAt(rig, a, bigFlatCentre(), bigFlatCentre());
  quiet(*a);
  b1->crashState = 3;
  b2->crashState = 3;
  for (int type : {0, 1}) {
    a->startCrash(type);
    EXPECT_EQ(a->crashState, 0u) << type;
  }
  a->startCrash(2);
  EXPECT_EQ(a->crashState, 2u);
  b1->crashState = b2->crashState = 0;
}

TEST(CrashContacts, RidingIntoAStaticBoxCrashesFromSixMetresASecond) {
  for (const float speed : {3.0f, 6.0f}) {
    BikeRig rig(bigFlat());
    gameOptions.gameOptions = kAllOptions;
    PhysBike* bike = rig.addBike();
    const float c = bigFlatCentre();
    startAt(rig, bike, c, c);
    // A post 0.7 m across and 1.4 m tall (the rider's mesh stood up) 4 m ahead.
    auto* box = new CPhysStaticRigidObject();
    physCollideResource->get(3)->addCollisionToRigidBody(box->rigidBody, 100.0f, 0.25f, 1.0f);
    box->rigidBody->setPinned(true);
    track_objects::setGroupMask(box->rigidBody, track_objects::kStaticMask);
    box->rigidBody->m_userInfo = static_cast<CModelObject*>(box);
    box->position = qmVector3d(c, rig.groundY(c, c + 400.0f) - 170.0f, c + 400.0f);  // its centre 100 below the origin
    box->qOrientation.S = 0.70710677f;
    box->qOrientation.Axis = {0.70710677f, 0.0f, 0.0f};
    rig.world.model->addObject(box);
    box->updateModelWorld();
    // Driven at the speed until the first contact, then left to itself.
    bool touched = false;
    int after = 0;
    for (int k = 0; k < 240 && after < 10; ++k) {
      if (!touched) bike->chassis->m_linearVelocity = Phys::Vector3(0.0f, 0.0f, speed);
      rig.ride(1);
      if (bike->flags & bikeFlagBit(BIKE_COLLIDE)) touched = true;
      if (touched || bike->crashState != 0) ++after;
    }
    EXPECT_TRUE(touched || bike->crashState != 0) << speed;
    EXPECT_EQ(bike->crashState != 0, speed > 5.0f) << speed;
    if (bike->crashState != 0) {
      EXPECT_EQ(bike->crashType, 2u);
    }
  }
}

// ---------------------------------------------------------------- the timeline

class RecordingCamera : public CDynamicObject, public CBikeCamera {
 public:
  void doAction(const CPacket&, float) override {}
  void update(float) override {}
  void teleportIfFollowing() override {}
  void SetMode(int mode) override { modes.push_back(mode); }
  std::vector<int> modes;
};

bool groupsMeet(uint32_t a, uint32_t b) {
  Phys::CollisionDetector* d = CModel::modelPtr->getCollisionDetector();
  return d->getInternal()->areInteracting(1u << (a - 1), 1u << (b - 1));
}

TEST(CrashTimeline, RequestToRidingAgain) {
  BikeRig rig(bigFlat());
  gameOptions.gameOptions = kAllOptions;
  PhysBike* bike = rig.addBike();
  PhysBike* other = rig.addBike();
  rig.addRider(bike);
  rig.addRider(other);
  auto* camera = new RecordingCamera();
  const int32_t cameraId = rig.world.model->addObject(camera);
  bike->cameraId = cameraId;
  const float c = bigFlatCentre();
  other->setStartPos(qmVector3d(c + 1500, 0, c), qmVector3d(0, 0, 1));
  other->startRace = 1;
  startAt(rig, bike, c, c);
  camera->modes.clear();
  const uint32_t B0 = bike->bikeCollisionGroup, R0 = bike->riderCollisionGroup;
  const uint32_t B1 = other->bikeCollisionGroup, R1 = other->riderCollisionGroup;
  EXPECT_FALSE(groupsMeet(R0, R1));
  EXPECT_FALSE(groupsMeet(B0, R0));

  // Update k: held on its side long enough.
  const uint32_t accel = bit(BIKEACTION_ACCEL);
  bike->sideOfSteepHillCounter = 11;
  EXPECT_EQ(bike->bikeStats.crashCount, 0);
  rig.ride(1, accel, parms(200));
  EXPECT_EQ(bike->crashState, 3u);
  EXPECT_EQ(bike->bikeStats.crashCount, 1);
  EXPECT_EQ(camera->modes, std::vector<int>({2}));
  EXPECT_TRUE(bike->crashing);
  for (auto [x, y] : {std::pair{B0, B1}, {R0, R1}, {B0, R1}, {R0, B1}}) EXPECT_TRUE(groupsMeet(x, y));

  bool ownPairOn = false;
  for (int j = 1; j <= 179; ++j) {
    rig.ride(1, accel, parms(200));
    ASSERT_EQ(bike->crashState, 3u) << j;
    EXPECT_NE(bike->flags & bikeFlagBit(BIKE_CRASH), 0u) << j;
    EXPECT_EQ(bike->bikePacket, 0u) << j;  // input is held
    if (j < 10) {
      EXPECT_FALSE(groupsMeet(B0, R0)) << j;
    }
    if (groupsMeet(B0, R0)) ownPairOn = true;
    EXPECT_EQ(bike->riderCrashing != 0, j >= 2) << j;
  }
  EXPECT_TRUE(ownPairOn);
  rig.ride(1);  // k + 180
  EXPECT_EQ(bike->crashState, 4u);
  EXPECT_NE(bike->flags & bikeFlagBit(BIKE_RECOVER), 0u);
  EXPECT_EQ(bike->flags & bikeFlagBit(BIKE_CRASH), 0u);
  EXPECT_EQ(bike->invulnerabilityCounter, 180);
  const qmVector3d crashedAt = bike->crashPos;
  rig.ride(1);  // k + 181: reset
  EXPECT_EQ(bike->crashState, 5u);
  // No way-point line in this world: back where the crash began.
  EXPECT_EQ(bike->crashResetPos.x, crashedAt.x);
  EXPECT_EQ(bike->crashResetPos.z, crashedAt.z);
  EXPECT_FALSE(bike->crashing);
  EXPECT_EQ(camera->modes, std::vector<int>({2, 1}));
  for (auto [x, y] : {std::pair{B0, B1}, {R0, R1}, {B0, R1}, {R0, B1}, {B0, R0}}) EXPECT_FALSE(groupsMeet(x, y));
  rig.ride(1);  // k + 182: settles
  EXPECT_EQ(bike->crashState, 0u);
  EXPECT_EQ(bike->flags, 0u);
  EXPECT_FALSE(bike->recovering);

  // Riding again; the held packet returns at the first wheel contact.
  int resumedAt = -1;
  for (int j = 0; j < 200; ++j) {
    rig.ride(1, bit(BIKEACTION_BRAKE), parms(0, 100));
    if (resumedAt < 0 && bike->postCrashHitGround) {
      resumedAt = j;
      EXPECT_EQ(bike->bikePacket, bit(BIKEACTION_BRAKE));  // the remembered packet
    } else if (resumedAt < 0) {
      EXPECT_EQ(bike->bikePacket, 0u) << j;
    }
    // postCrashCounter reaches 180 on the 180th riding update.
    EXPECT_EQ(groupsMeet(B0, B1), j >= 179) << j;
  }
  ASSERT_GE(resumedAt, 0);
  EXPECT_FALSE(bike->suspendBikePacket);
  EXPECT_EQ(bike->crashState, 0u);
  // One crash from request to riding again; the other racer never crashed.
  EXPECT_EQ(bike->bikeStats.crashCount, 1);
  EXPECT_EQ(other->bikeStats.crashCount, 0);
  // Rider and other racer's pairs stay off until the next crash.
  EXPECT_FALSE(groupsMeet(R0, R1));
}

TEST(CrashTimeline, CrashBodyStaysWithinItsLimits) {
  BikeRig rig(bigFlat());
  gameOptions.gameOptions = kAllOptions;
  PhysBike* bike = rig.addBike();
  rig.addRider(bike);
  const float c = bigFlatCentre();
  startAt(rig, bike, c, c);
  // Up to speed, then a crash at speed.
  rig.ride(120, bit(BIKEACTION_ACCEL), parms(255));
  bike->sideOfSteepHillCounter = 11;
  rig.ride(1);
  ASSERT_EQ(bike->crashState, 3u);
  for (int j = 1; j < 180; ++j) {
    rig.ride(1);
    const Phys::Vector3 v = bike->crashBike->m_linearVelocity;
    EXPECT_GE(v.y, -6.9444442f - 5.0f / 60.0f - 1e-4f) << j;  // the lift near the ground comes after the clamp
    EXPECT_LE(v.y, 13.888889f + 1e-4f) << j;
    EXPECT_LE(std::sqrt(v.x * v.x + v.z * v.z), 13.888889f + 1e-3f) << j;
    const float limit = getSlopePoint(0.0f, 20.0f, 60.0f, 10.0f, 180.0f, 5.0f, static_cast<float>(j)) / 2.16f;
    const Phys::Vector3 w = bike->crashBike->m_angularVelocity;
    for (const qmVector3d& axis : {bike->upDir, bike->forwardDir, bike->rightDir}) {
      const float part = w.x * axis.x + w.y * axis.y + w.z * axis.z;
      EXPECT_LE(std::fabs(part), limit + 1e-3f) << j;
    }
  }
}

// ---------------------------------------------------------------- the overlap rule

// Stands in for the detector reporting overlaps: in the model's table before
// the bikes, it adds its pairs to the list after each physics step, as the
// detector would for a body wedged in a fence.
class OverlapDouble : public CDynamicObject {
 public:
  void doAction(const CPacket&, float) override {}
  void update(float) override {
    for (auto [a, b] : pairs) {
      Phys::CollidablePair pair;
      pair.objectA = a->m_primitives.at(0);
      pair.objectB = b->m_primitives.at(0);
      CModel::modelPtr->getCollisionDetector()->getInterpenetrations().push_back(pair);
    }
  }
  std::vector<std::pair<Phys::RigidBody*, Phys::RigidBody*>> pairs;
};

// A fence post: a body outside the world whose owner is a plain object, with
// the rider's box for a shape.
class Post : public CDynamicObject {
 public:
  Post() {
    physCollideResource->get(3)->addCollisionToRigidBody(&body, 100.0f, 0.25f, 1.0f);
    body.m_userInfo = static_cast<CModelObject*>(this);
  }
  void doAction(const CPacket&, float) override {}
  void update(float) override {}
  Phys::RigidBody body;
};

bool sameXZ(const qmVector3d& a, const qmVector3d& b) { return a.x == b.x && a.z == b.z; }

TEST(CrashOverlap, AnotherRacersWedgedBodyDoesNotFreezeThisCrash) {
  BikeRig rig(bigFlat());
  gameOptions.gameOptions = kAllOptions;
  auto* overlap = new OverlapDouble();
  rig.world.model->addObject(overlap);
  PhysBike* bike = rig.addBike();
  PhysBike* other = rig.addBike();
  const float c = bigFlatCentre();
  other->setStartPos(qmVector3d(c + 3000, 0, c), qmVector3d(0, 0, 1));
  other->startRace = 1;
  startAt(rig, bike, c, c);
  rig.ride(60, bit(BIKEACTION_ACCEL), parms(255));
  bike->sideOfSteepHillCounter = 11;
  other->sideOfSteepHillCounter = 11;
  other->postCrashCounter = 180;
  rig.ride(1);
  ASSERT_EQ(bike->crashState, 3u);
  ASSERT_EQ(other->crashState, 3u);

  Post fence;
  overlap->pairs = {{other->crashBike, &fence.body}};
  int refreshed = 0;
  for (int j = 0; j < 30; ++j) {
    const qmVector3d was = bike->lastValidCrashPos;
    const qmVector3d held = other->lastValidCrashPos;
    rig.ride(1);
    if (!sameXZ(was, bike->lastValidCrashPos)) ++refreshed;
    EXPECT_TRUE(sameXZ(other->position, held)) << j;  // bike 1 is put back
    EXPECT_TRUE(sameXZ(other->lastValidCrashPos, held)) << j;
  }
  EXPECT_GE(refreshed, 25);  // bike 0 tumbles on

  // Bike 0's own crash body in the fence still puts bike 0 back.
  overlap->pairs = {{bike->crashBike, &fence.body}};
  for (int j = 0; j < 10; ++j) {
    const qmVector3d held = bike->lastValidCrashPos;
    rig.ride(1);
    EXPECT_TRUE(sameXZ(bike->position, held)) << j;
  }
  overlap->pairs.clear();
}

}  // namespace

}  // namespace crash_test
