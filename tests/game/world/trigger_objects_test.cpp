// Pickups and target areas with the test bike (track_rig.h): what a bike's
// overlap writes into it, what anything else's does not, and the collected
// pickup's deletion after the update.
#include "game/world/trigger_objects.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/world/dynamic_rigid_object.h"
#include "physics/collide/detector/internal_collide.h"
#include "physics/dynamics/event.h"
#include "tests/game/model/console_capture.h"
#include "tests/game/world/track_rig.h"

namespace {

using namespace track_test;

int g_pickupsDeleted = 0;

// A pickup that counts its destructions.
class CountedPickup : public CPhysPickupObject {
 public:
  using CPhysPickupObject::CPhysPickupObject;
  ~CountedPickup() override { ++g_pickupsDeleted; }
};

template <typename T>
T* placedAt(TrackRig& track, int type, float x, float z) {
  auto* o = new T(track.description(type));
  o->position = qmVector3d(x, kGroundY, z);
  o->updateModelWorld();
  track.rig.model->addObject(o);
  return o;
}

// The ids of every collidable the model's detector holds.
std::vector<uint32_t> detectorIds(CModel* model) {
  const Phys::InternalCollide* c =
      static_cast<Phys::CollisionDetector*>(model->physToolkit->m_defaultCollisionDetector)->m_internal;
  std::vector<uint32_t> ids;
  for (const auto* list : {&c->m_activeCollidables, &c->m_inactiveCollidables, &c->m_fixedCollidables})
    for (const Phys::Collidable* x : *list) ids.push_back(x->m_ID);
  return ids;
}

TEST(TriggerObjects, APickupCountsOnceForTheFirstBikeAndIsDeletedAfterTheUpdate) {
  TrackRig track(fixtureWorld());
  g_pickupsDeleted = 0;
  auto* pickup = placedAt<CountedPickup>(track, kPickup, 1000.0f, 3000.0f);
  const uint32_t primitiveId = pickup->rigidBody->m_primitives.at(0)->m_ID;
  EXPECT_EQ(pickup->rigidBody->m_primitives.at(0)->m_isPhantom, 1);
  TestBike* bike = track.makeBike(1000.0f, 3000.0f);
  ConsoleCapture console;
  track.stepTo(1);
  EXPECT_EQ(bike->pickupsFound, 1);
  EXPECT_EQ(ConsoleCapture::count("Bonus picked up!!\n"), 1);
  EXPECT_EQ(bike->flags, track_objects::kBonusPickupFlag);
  EXPECT_EQ(std::count(track.rig.model->objects.begin(), track.rig.model->objects.end(), nullptr), 1)
      << "the pickup's entry is empty";
  // Deleted once, after the update that collected it; its primitive left the detector.
  EXPECT_EQ(g_pickupsDeleted, 1);
  EXPECT_TRUE(track.rig.model->pendingDeletes.empty());
  const std::vector<uint32_t> ids = detectorIds(track.rig.model);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), primitiveId), 0);
  // Still overlapping where it stood: no second count.
  for (int k = 2; k <= 30; ++k) track.stepTo(k);
  EXPECT_EQ(bike->pickupsFound, 1);
  EXPECT_EQ(ConsoleCapture::count("Bonus picked up!!\n"), 1);
  EXPECT_EQ(g_pickupsDeleted, 1);
}

TEST(TriggerObjects, TargetAreasFollowTheBikesOverlapStartsAndEnds) {
  struct Case {
    const char* name;
    int type;
    uint8_t TestBike::*flag;
  } cases[] = {{"landing area", kLanding, &TestBike::inTargetLandArea},
               {"jump area", kJump, &TestBike::inTargetJumpArea}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrackRig track(fixtureWorld());
    // Two overlapping areas (x 850-1150 and 1050-1350); the bike starts in both.
    if (c.type == kLanding) {
      placedAt<CPhysLandObject>(track, c.type, 1000.0f, 3000.0f);
      placedAt<CPhysLandObject>(track, c.type, 1200.0f, 3000.0f);
    } else {
      placedAt<CPhysJumpObject>(track, c.type, 1000.0f, 3000.0f);
      placedAt<CPhysJumpObject>(track, c.type, 1200.0f, 3000.0f);
    }
    TestBike* bike = track.makeBike(1100.0f, 3000.0f);
    track.stepTo(1);
    EXPECT_EQ(bike->*c.flag, 1);
    // Out of the second only: the flag clears though the bike is still in the first.
    bike->moveTo(1000.0f, bike->position.y, 3000.0f);
    int k = 2;
    for (; k <= 5; ++k) track.stepTo(k);
    EXPECT_EQ(bike->*c.flag, 0);
    EXPECT_EQ(bike->pickupsFound, 0);
    EXPECT_EQ(bike->flags, 0u);
    // Off to open ground, then back into the first: 1 again.
    bike->moveTo(4000.0f, bike->position.y, 3000.0f);
    for (; k <= 8; ++k) track.stepTo(k);
    EXPECT_EQ(bike->*c.flag, 0);
    bike->moveTo(1000.0f, bike->position.y, 3000.0f);
    for (; k <= 11; ++k) track.stepTo(k);
    EXPECT_EQ(bike->*c.flag, 1);
  }
}

// A loose object (not a bike) dropped into a pickup and an area changes nothing.
TEST(TriggerObjects, OverlapsByAnythingButABikeAreIgnored) {
  TrackRig track(fixtureWorld());
  auto* pickup = placedAt<CPhysPickupObject>(track, kPickup, 1000.0f, 3000.0f);
  auto* area = placedAt<CPhysLandObject>(track, kLanding, 3000.0f, 3000.0f);
  placedAt<CPhysDynamicRigidObject>(track, kCone, 1000.0f, 3000.0f);
  placedAt<CPhysDynamicRigidObject>(track, kCone, 3000.0f, 3000.0f);
  TestBike* bike = track.makeBike(6000.0f, 6000.0f);  // far off
  ConsoleCapture console;
  for (int k = 1; k <= 10; ++k) track.stepTo(k);
  EXPECT_EQ(std::count(track.rig.model->objects.begin(), track.rig.model->objects.end(), pickup), 1);
  EXPECT_EQ(pickup->rigidBody->m_userInfo, pickup);
  EXPECT_EQ(ConsoleCapture::count("Bonus picked up!!"), 0);
  EXPECT_EQ(bike->inTargetLandArea, 0);
  (void)area;
  // Without a lookup the bike itself is nothing either.
  triggerTargetLookup = nullptr;
  bike->moveTo(1000.0f, bike->position.y, 3000.0f);
  for (int k = 11; k <= 15; ++k) track.stepTo(k);
  EXPECT_EQ(bike->pickupsFound, 0);
  EXPECT_EQ(std::count(track.rig.model->objects.begin(), track.rig.model->objects.end(), pickup), 1);
}

// Each handler by event flag, called as the model calls it: only a pickup's
// start and an area's start and end change anything.
TEST(TriggerObjects, HandlersActOnlyOnTheirFlags) {
  TrackRig track(fixtureWorld());
  TestBike* bike = track.makeBike(6000.0f, 6000.0f);
  auto* land = placedAt<CPhysLandObject>(track, kLanding, 1000.0f, 9000.0f);
  auto* jump = placedAt<CPhysJumpObject>(track, kJump, 3000.0f, 9000.0f);
  auto* pickup = placedAt<CPhysPickupObject>(track, kPickup, 5000.0f, 9000.0f);
  struct Case {
    CPhysTriggerObject* trigger;
    int32_t flag;
    int32_t pickups;
    uint8_t land, jump;
  } cases[] = {
      {land, 0, 0, 1, 0}, {land, 2, 0, 1, 0},   {land, 1, 0, 0, 0},   {jump, 0, 0, 0, 1},   {jump, 7, 0, 0, 1},
      {jump, 1, 0, 0, 0}, {pickup, 1, 0, 0, 0}, {pickup, 2, 0, 0, 0}, {pickup, 0, 1, 0, 0},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(i++);
    Phys::PhantomPenetrationEvent e;
    e.m_flag = c.flag;
    c.trigger->phantomCollisionHandler(bike, e);
    EXPECT_EQ(bike->pickupsFound, c.pickups);
    EXPECT_EQ(bike->inTargetLandArea, c.land);
    EXPECT_EQ(bike->inTargetJumpArea, c.jump);
  }
  EXPECT_EQ(std::count(track.rig.model->objects.begin(), track.rig.model->objects.end(), pickup), 0);
  EXPECT_EQ(track.rig.model->pendingDeletes.size(), 1u) << "deleted after the next update";
  track.stepTo(1);
  EXPECT_TRUE(track.rig.model->pendingDeletes.empty());
}

}  // namespace
