// A bike as built: bodies, components, tables and collision groups; teardown;
// damaged inputs; the attribute levels.
#include <gtest/gtest.h>

#include "physics/collide/detector/collision_detector.h"
#include "physics/collide/detector/internal_collide.h"
#include "physics/collide/shapes/primitive.h"
#include "physics/dynamics/bike_roll_constraint.h"
#include "physics/dynamics/constraint.h"
#include "physics/vehicle/bike_bands.h"
#include "rigs/game/bike_rig.h"

namespace {

using bike_test::BikeRig;
using bike_test::RacerSetup;

// Groups are numbered from 1, so row a - 1 of the table holds a's partners and bit b - 1 in it
// stands for b: groupsMeet(m, 7, 9) tests bit 8 of row 6. Both arguments must lie in 1 to 32, as a
// 0 would wrap the unsigned index or shift. Only a's row is read, so the answer says nothing about
// the entry in b's row.
bool groupsMeet(CModel* model, uint32_t a, uint32_t b) {
  const Phys::InternalCollide* c = model->getCollisionDetector()->getInternal();
  return (c->m_collisionGroupTable[a - 1] & (1u << (b - 1))) != 0;
}

TEST(BikeConstruction, QmbuildsChassisMeshCentresTheBodyAtTheDisplayOffset) {
  const std::vector<uint32_t>& block = bike_test::bikeMeshBlocks()[0];
  // The constructor takes a mutable pointer while the shared block is const, so the test works on
  // its own copy. The size goes in as bytes, four to each 32-bit word.
  std::vector<uint32_t> copy = block;
  CPhysCollide chassis(reinterpret_cast<unsigned int*>(copy.data()), static_cast<int32_t>(copy.size() * 4));
  ASSERT_EQ(chassis.geometry.size(), 1u);
  Phys::RigidBody body;
  chassis.addCollisionToRigidBody(&body, 100.0f, 0.25f, 1.0f);
  EXPECT_NEAR(body.m_local_to_display_translation.x, 0.0f, 1e-5f);
  EXPECT_NEAR(body.m_local_to_display_translation.y, 0.7f, 1e-5f);
  EXPECT_NEAR(body.m_local_to_display_translation.z, 0.6f, 1e-5f);
}

TEST(BikeConstruction, BodiesComponentsAndTables) {
  BikeRig rig(bike_test::flatGround());
  PhysBike* bike = rig.addBike();
  EXPECT_FLOAT_EQ(bike->chassis->m_mass, 1500.0f);
  // Only the diagonal of the inertia is checked: 750 on each axis, so the chassis resists turning
  // equally about all three.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(bike->chassis->m_inertia(i, i), 750.0f, 1e-3f) << i;
  EXPECT_NEAR(bike->chassis->m_local_to_display_translation.x, 0.0f, 1e-5f);
  EXPECT_NEAR(bike->chassis->m_local_to_display_translation.y, 0.75f, 1e-5f);
  EXPECT_NEAR(bike->chassis->m_local_to_display_translation.z, 0.1f, 1e-5f);
  for (Phys::RigidBody* w : {bike->frontWheel, bike->backWheel}) {
    EXPECT_TRUE(w->isPinned());
    EXPECT_FLOAT_EQ(w->m_mass, 10.0f);
    ASSERT_FALSE(w->m_primitives.empty());
    // 0x20 is bit 5, which is group 6 in the numbering groupsMeet uses. The wheels therefore sit
    // in a different group from the chassis and crash bodies below.
    EXPECT_EQ(w->m_primitives[0]->m_collisionGroups, 0x20u);
  }
  // The crash body exists from the start but is pinned and inactive. It has the same mass as the
  // chassis, 1500.
  EXPECT_TRUE(bike->crashBike->isPinned());
  EXPECT_FALSE(bike->crashBike->isActive());
  EXPECT_FLOAT_EQ(bike->crashBike->m_mass, 1500.0f);
  for (Phys::RigidBody* b : {bike->chassis, bike->crashBike})
    for (Phys::Primitive* p : b->m_primitives) EXPECT_EQ(p->m_collisionGroups, 1u << 6);  // group 7
  const std::vector<Phys::PowerBand>& bands = bike->bikePowerBand->powerBands;
  ASSERT_EQ(bands.size(), 4u);
  // Pairs of rpm and torque in rising rpm order: torque is 0 at both ends and 3000 from 1000 to
  // 9000.
  const uint32_t expected[4][2] = {{0, 0}, {1000, 3000}, {9000, 3000}, {10000, 0}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(bands[i].rpm, expected[i][0]);
    EXPECT_EQ(bands[i].torque, expected[i][1]);
  }
  // The racer's levels arrive after construction; the first update reads them.
  EXPECT_FLOAT_EQ(bike->maxSpeedFilter.lo0, 0.0f);
  bike->setStartPos(qmVector3d(1500, 0, 1500), qmVector3d(0, 0, 1));
  rig.ride(1);
  EXPECT_FLOAT_EQ(bike->maxSpeedFilter.lo0, 70.0f);
  EXPECT_FLOAT_EQ(bike->maxSpeedFilter.loCoefficient, kSinPiOver10);
  EXPECT_EQ(bike->canBoost, 0u);
}

TEST(BikeConstruction, CollisionGroupsOfTheFirstOfEightAndOfAComputerRider) {
  for (bool cpu : {false, true}) {
    SCOPED_TRACE(cpu ? "computer" : "human");
    BikeRig rig(bike_test::flatGround());
    CQmGame::numOfTotalRacers = 8;  // the race knows its racer count before it builds them
    // The bike is built directly, not through addBike, so that the racer count set above is
    // already in place when the constructor runs. The last two arguments are the computer flag and
    // the racer index, here the first of eight.
    auto* bike = new PhysBike(rig.bikeDescription, -1, rig.toolkit().m_defaultRigidCollection, cpu ? 1 : 0, 0);
    rig.world.model->addObject(bike);
    CModel* m = rig.world.model;
    // Seven odd groups, 9 to 21, as many as there are other racers in a field of eight. Each must
    // meet group 7, the one this bike's chassis is in.
    for (uint32_t j = 9; j <= 21; j += 2) EXPECT_TRUE(groupsMeet(m, 7, j)) << j;
    for (uint32_t g : {1u, 3u, 5u}) {
      EXPECT_TRUE(groupsMeet(m, g, 7)) << g;
      EXPECT_TRUE(groupsMeet(m, g, 8)) << g;
    }
    // Groups 2 and 4 are where the two kinds of rider differ: they meet 7 and 8 for a human and
    // neither for a computer rider.
    for (uint32_t g : {2u, 4u}) {
      EXPECT_EQ(groupsMeet(m, g, 7), !cpu) << g;
      EXPECT_EQ(groupsMeet(m, g, 8), !cpu) << g;
    }
    // The first bike's wheels (6) and chassis (7) overlap in normal riding, so the pair has to be
    // off in the table.
    EXPECT_FALSE(groupsMeet(m, 6, 7));
    EXPECT_FALSE(groupsMeet(m, 6, 8));
    EXPECT_FALSE(groupsMeet(m, 7, 8));
  }
}

TEST(BikeConstruction, RollTauReachesTheCoreOnlyAtItsFirstInitialisation) {
  BikeRig rig(bike_test::flatGround());
  PhysBike* bike = rig.addBike();
  bike->setStartPos(qmVector3d(1500, 0, 1500), qmVector3d(0, 0, 1));
  bike->startRace = 1;
  rig.ride(120, bike_test::bit(BIKEACTION_ACCEL), bike_test::parms(255));
  // The cast below is unchecked and the core is read through it, so the test has to stop here if
  // the ride has not produced one.
  ASSERT_NE(bike->constraint->m_internal_constraint, nullptr);
  auto* core = static_cast<Phys::ph_Bike_Roll_Constraint*>(bike->constraint->m_internal_constraint);
  // The two values differ on purpose: the core keeps the 0.075 it was initialised with, while the
  // wrapper's own member has since moved to 0.0005. Code that writes the wrapper's m_tau must not
  // expect the core to follow.
  EXPECT_FLOAT_EQ(core->m_tau, 0.075f);
  EXPECT_FLOAT_EQ(bike->constraint->m_tau, 0.0005f);  // the member the riding control writes
}

TEST(BikeConstruction, TeardownRestoresCollectionAndDetector) {
  BikeRig rig(bike_test::flatGround());
  Phys::RigidCollection& rc = *rig.toolkit().m_defaultRigidCollection;
  const Phys::InternalCollide* detector = rig.world.model->getCollisionDetector()->getInternal();
  // The baselines are taken after the rig is built and before the bike is added, so the final
  // comparison measures the bike alone.
  const size_t entities = rc.m_entities.size(), actions = rc.m_actionList.size();
  // The three lists are summed because a collidable may move between them while the world runs;
  // the total changes only when one is added or removed.
  const size_t collidables = detector->m_activeCollidables.size() + detector->m_inactiveCollidables.size() +
                             detector->m_fixedCollidables.size();
  PhysBike* bike = rig.addBike();
  bike->setStartPos(qmVector3d(1500, 0, 1500), qmVector3d(0, 0, 1));
  bike->startRace = 1;
  rig.ride(30, bike_test::bit(BIKEACTION_ACCEL), bike_test::parms(255));
  // Four more entities, matching the bike's chassis, crash body and two wheels.
  EXPECT_EQ(rc.m_entities.size(), entities + 4);
  // The race takes the vehicle's action out with the bike.
  rc.removeAction(rig.actions[0]);
  // The model lets go of the bike before it is deleted, so it is never left holding a freed
  // object.
  rig.world.model->removeObject(bike);
  delete bike;
  // The rig, the game and the race hooks each have a slot for the bike. They are emptied before
  // the next ride, which would otherwise run with pointers to a deleted object.
  rig.bikes.clear();
  CQmGame::bike[0] = nullptr;
  raceHooks.bike[0] = nullptr;
  rig.ride(2);
  EXPECT_EQ(rc.m_entities.size(), entities);
  EXPECT_EQ(rc.m_actionList.size(), actions);
  EXPECT_EQ(detector->m_activeCollidables.size() + detector->m_inactiveCollidables.size() +
                detector->m_fixedCollidables.size(),
            collidables);
}

TEST(BikeConstruction, TriggerLookupAnswersOnlyForBikes) {
  BikeRig rig(bike_test::flatGround());
  PhysBike* bike = rig.addBike();
  const TriggerTarget t = triggerTargetOf(bike);
  ASSERT_TRUE(t.isBike());
  // The target holds addresses inside the bike itself, so whatever is written through it lands in
  // that bike's own stats and flags.
  EXPECT_EQ(t.pickupsFound, &bike->bikeStats.pickupsFound);
  EXPECT_EQ(t.flags, &bike->flags);
  EXPECT_FALSE(triggerTargetOf(rig.world.world).isBike());
}

// Each damaged input costs one line and leaves a bike that builds, rides and goes.
TEST(BikeConstruction, BadInputsAreOneLineEach) {
  struct Case {
    const char* what;
    int description;  // -2: the rig's
    // 0 keeps the rig's description; any other value goes first in a new one, ahead of the ids 1
    // and 2.
    int32_t collisionId;
    unsigned index;
    const char* line;
  };
  const Case cases[] = {
      {"bike index 8", -2, 0, 8, "bike index 8 is outside 0-7"},
      {"description outside the store", 99, 0, 0, "description 99 is not in the store"},
      {"collision id outside the store", -2, 57, 0, "collision id 57 is not in the store"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BikeRig rig(bike_test::flatGround());
    int description = c.description == -2 ? rig.bikeDescription : c.description;
    if (c.collisionId != 0) {
      auto* d = new CObjectDescription();
      d->collisionIdList = {c.collisionId, 1, 2};
      description = descriptionResource->add(d);
    }
    // Capture covers the constructor alone, so output from building the rig or from riding cannot
    // upset the line count.
    testing::internal::CaptureStdout();
    auto* bike = new PhysBike(description, -1, rig.toolkit().m_defaultRigidCollection, 0, c.index);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(c.line), std::string::npos) << out;
    // Exactly one newline: a second message about the same damage fails the case just as silence
    // would.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    rig.world.model->addObject(bike);
    bike->setStartPos(qmVector3d(1500, 0, 1500), qmVector3d(0, 0, 1));
    bike->startRace = 1;
    // Nothing is asserted after the ride; the case passes if the damaged bike gets through it and
    // the teardown.
    rig.ride(10);
  }
}

// setAttributes: the levels' tables, a computer rider's fixed levels and the track's extra speed.
TEST(BikeAttributes, LevelsAndTracks) {
  BikeRig rig(bike_test::flatGround());
  PhysBike* bike = rig.addBike();
  // A reference, so each later setAttributes call shows through it without another read.
  const Attributes& a = bike->attributes;
  bike->setAttributes();
  EXPECT_FLOAT_EQ(a.maximumSpeed, 70.0f);
  EXPECT_FLOAT_EQ(a.cpuMaximumSpeed, 100.0f);
  EXPECT_FLOAT_EQ(a.nitroMaximumSpeed, 100.0f);
  EXPECT_FLOAT_EQ(a.cpuMaximumSpeedInAir, 70.0f);
  EXPECT_EQ(a.traction, 0);
  EXPECT_FLOAT_EQ(a.landingSpeedRecoveryJumps, 0.87f);
  EXPECT_FLOAT_EQ(a.corneringPercent, 1.0f);
  EXPECT_FLOAT_EQ(a.jumpSpeedTolerance, 8.0f);
  EXPECT_EQ(a.jumpSpeedPercent, 60);
  EXPECT_FLOAT_EQ(a.stability, 1.0f);
  EXPECT_FLOAT_EQ(a.stuntAdvantageScale, 1.0f);

  // A level out of range leaves its parameter.
  bike->bikeAttributes.topSpeed = 4;
  // One level is above its range and the other below. The 70 and 1.0 expected next are what the
  // first call left behind.
  bike->riderAttributes.stability = 0;
  bike->setAttributes();
  EXPECT_FLOAT_EQ(a.maximumSpeed, 70.0f);
  EXPECT_FLOAT_EQ(a.stability, 1.0f);

  // Baja: five more top speed, not in the computer, nitro or filtered caps.
  gameOptions.trackType = TRACKTYPE_BAJA;
  // The level has to come back into range first, since a 4 would leave the old speed alone. Level
  // 2 gives 70, and the track's 5 makes 75.
  bike->bikeAttributes.topSpeed = 2;
  bike->setAttributes();
  EXPECT_FLOAT_EQ(a.maximumSpeed, 75.0f);
  EXPECT_FLOAT_EQ(a.cpuMaximumSpeed, 100.0f);
  EXPECT_FLOAT_EQ(a.stabilityChangeInVel, 8.0f);
  EXPECT_FLOAT_EQ(bike->filteredMaxSpeed, 70.0f);
}

TEST(BikeAttributes, ComputerRiderUsesFixedLevels) {
  BikeRig rig(bike_test::flatGround());
  RacerSetup cpu;
  cpu.cpu = true;
  PhysBike* bike = rig.addBike(cpu);
  const Attributes& a = bike->attributes;
  EXPECT_FLOAT_EQ(a.maximumSpeed, 70.0f);
  EXPECT_FLOAT_EQ(a.cpuMaximumSpeed, 100.0f);
  EXPECT_FLOAT_EQ(a.corneringPercent, 1.125f);
  EXPECT_FLOAT_EQ(a.landingSpeedRecoveryJumps, 1.0f);
  EXPECT_FLOAT_EQ(a.landingSpeedRecoveryWhoops, 1.0f);
  EXPECT_EQ(a.traction, 2);
  EXPECT_FLOAT_EQ(a.jumpSpeedTolerance, 12.0f);
  EXPECT_EQ(a.jumpSpeedPercent, 80);
  EXPECT_FLOAT_EQ(a.stability, 1.7f);
  EXPECT_FLOAT_EQ(a.stabilityChangeInVel, 6.0f);
  EXPECT_FLOAT_EQ(a.objectDeltaSpeedTolerance, 30.0f);
  EXPECT_FLOAT_EQ(a.otherBikeDeltaSpeedTolerance, 50.0f);
  EXPECT_FLOAT_EQ(a.stuntAdvantageScale, 0.9f);
  // The filtered cap starts from the computer maximum of 100, not from maximumSpeed, which is 70
  // here too.
  EXPECT_FLOAT_EQ(bike->filteredMaxSpeed, 100.0f);
  EXPECT_FLOAT_EQ(bike->maxSpeedFilter.loCoefficient, kSinPiOver20);
  // Acceleration 2: bands 0-20, 20-60, 60-75 with their peaks at 10, 40 and 67.
  const std::vector<Phys::TurboBand>& t = bike->bikeSpeedBand->turboBands;
  ASSERT_GE(t.size(), 3u);
  // Each peak is the middle of its band in whole numbers: (20 + 60) / 2 is 40, and (60 + 75) / 2
  // is 67.5, kept as 67.
  const uint32_t opt[] = {10, 40, 67}, scale[] = {1, 2, 1};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(t[i].optVel, opt[i]) << i;
    EXPECT_EQ(t[i].scale, scale[i]) << i;
  }
}

// In a demo race every bike is a computer rider's, whatever the racer set-up
// says; its speed-cap filter is half as quick as a human's.
TEST(BikeAttributes, DemoRaceBikesAreComputerDriven) {
  BikeRig rig(bike_test::flatGround());
  // The option has to be set before addBike, because the bike takes its rider kind as it is built.
  // Clearing it below makes the next bike in the same rig a human's.
  gameOptions.demoMode = 1;
  PhysBike* bike = rig.addBike();
  EXPECT_EQ(bike->isCPU, 1);
  EXPECT_FLOAT_EQ(bike->maxSpeedFilter.loCoefficient, kSinPiOver20);
  EXPECT_FLOAT_EQ(bike->attributes.cpuMaximumSpeed, 100.0f);
  gameOptions.demoMode = 0;
  PhysBike* human = rig.addBike();
  EXPECT_EQ(human->isCPU, 0);
  EXPECT_FLOAT_EQ(human->maxSpeedFilter.loCoefficient, kSinPiOver10);
}

// The model's pose is the chassis body's: position times 100, the quaternion as it is.
TEST(BikeConstruction, ModelPoseIsTheChassisPose) {
  BikeRig rig(bike_test::flatGround());
  PhysBike* bike = rig.addBike();
  bike->setStartPos(qmVector3d(1500, 0, 1500), qmVector3d(1, 0, 1));
  rig.ride(5);
  Phys::Vector3 p;
  Phys::Quaternion q;
  bike->chassis->getDisplayToWorldTransform(p, q);
  EXPECT_FLOAT_EQ(bike->qOrientation.S, q.m_real);
  EXPECT_FLOAT_EQ(bike->qOrientation.Axis.x, q.m_imag.x);
  EXPECT_FLOAT_EQ(bike->qOrientation.Axis.y, q.m_imag.y);
  EXPECT_FLOAT_EQ(bike->qOrientation.Axis.z, q.m_imag.z);
  // World positions are 100 times the physics ones, so a physics x of 15 is a model x of 1500.
  EXPECT_FLOAT_EQ(bike->position.x, p.x * 100.0f);
  EXPECT_FLOAT_EQ(bike->position.z, p.z * 100.0f);
  // Placed facing (1, 0, 1): the chassis forward axis (body y) points that way in the world.
  EXPECT_NEAR(bike->forwardDir.x, 0.70710677f, 1e-3f);
  EXPECT_NEAR(bike->forwardDir.z, 0.70710677f, 1e-3f);
  // Up is negative y in this world, so an upright bike has an upDir.y of -1.
  EXPECT_NEAR(bike->upDir.y, -1.0f, 1e-3f);
}

TEST(BikeAttributes, AccelerationThreeTruncatesItsScales) {
  BikeRig rig(bike_test::flatGround());
  RacerSetup s;
  s.acceleration = 3;
  PhysBike* bike = rig.addBike(s);
  bike->setStartPos(qmVector3d(1500, 0, 1500), qmVector3d(0, 0, 1));
  rig.ride(1);
  const std::vector<Phys::TurboBand>& t = bike->bikeSpeedBand->turboBands;
  ASSERT_GE(t.size(), 3u);
  EXPECT_EQ(t[0].scale, 1u);
  // Scales are whole numbers, so a fraction below one is cut to 0. At acceleration 2 this same
  // middle band has a scale of 2.
  EXPECT_EQ(t[1].scale, 0u);
  EXPECT_EQ(t[2].scale, 1u);
}

// Every authored bike and rider level lies in the range the tables cover.
TEST(BikeAttributes, AuthoredLevelsAreInRange) {
  for (const _QmBikeAttributes& b : qmBikeAttributes) {
    // setAttributes skips a level outside its table without changing the parameter, so a wrong
    // number in the authored data would show up only here.
    for (int level : {b.acceleration, b.topspeed, b.traction, b.suspension}) {
      EXPECT_GE(level, 1);
      EXPECT_LE(level, 3);
    }
  }
  for (const _QmRiderAttributes& r : qmRiderAttributes) {
    EXPECT_GE(r.stability, 1);
    EXPECT_LE(r.stability, 7);
    for (int level : {r.cornering, r.jumping, r.stunt}) {
      EXPECT_GE(level, 1);
      EXPECT_LE(level, 5);
    }
    // The bike is an index from 0, so it must stay strictly below the count, unlike the levels,
    // which start at 1 and include their upper limit.
    EXPECT_LT(r.bike, static_cast<uint32_t>(kQmBikes));
  }
}

}  // namespace
