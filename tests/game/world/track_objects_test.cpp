// Static, dynamic and complex static track objects on the loader fixture
// (track_rig.h): the body frame and the pose of a placed box, group masks and
// defaults, the loose object's rest rule, and what the wheel rays see through
// CIntersection's solver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/model/phys_collide.h"
#include "game/model/resource_storage.h"
#include "game/world/complex_static_rigid_object.h"
#include "game/world/dynamic_rigid_object.h"
#include "game/world/static_rigid_object.h"
#include "game/world/trigger_objects.h"
#include "physics/collide/queries/segment_test.h"
#include "physics/dynamics/primitive_blueprint.h"
#include "physics/dynamics/rigid_collection.h"
#include "tests/game/world/track_rig.h"

namespace {

using namespace track_test;
using Phys::Vector3;

// The nearest hit of a segment through CIntersection's solver; -1 for none.
float castDown(float x, float fromY, float z, float length, Vector3* normal = nullptr) {
  Phys::ClosestHitSegmentTest test(Phys::Segment(Vector3(x, fromY, z), Vector3(x, fromY + length, z)));
  if (!CIntersection::getIntersectionPtr()->m_raycaster.solveSingleTest(test)) return -1.0f;
  if (normal != nullptr) *normal = test.m_hit.m_normal;
  return test.m_hit.m_distance;
}

template <typename T>
T* placed(TrackRig& track, int type, float x, float y, float z, std::array<float, 4> q = {1, 0, 0, 0}) {
  auto* o = new T(track.description(type));
  o->position = qmVector3d(x, y, z);
  o->qOrientation.S = q[0];
  o->qOrientation.Axis.x = q[1];
  o->qOrientation.Axis.y = q[2];
  o->qOrientation.Axis.z = q[3];
  o->updateModelWorld();
  track.rig.model->addObject(o);
  return o;
}

// The body frame: the barrier's box spans x [-2, 2], y [0, 1], z [-0.5, 0.5]
// in its body; placed at model (1000, -500, 2000) its corner (2, 1, 0.5) and
// a ray cast down onto its top land where the half turn puts them.
struct FrameCase {
  const char* name;
  std::array<float, 4> q;
  Vector3 corner;
};

TEST(TrackObjectFrames, APlacedBoxLiesWhereTheHalfTurnPutsIt) {
  const FrameCase cases[] = {
      {"identity", {1, 0, 0, 0}, Vector3(12.0f, -6.0f, 19.5f)},
      {"90 degrees about y", {0.7071068f, 0, 0.7071068f, 0}, Vector3(9.5f, -6.0f, 18.0f)},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    TrackRig track(fixtureWorld());
    auto* box = placed<CPhysStaticRigidObject>(track, kBarrier, 1000.0f, -500.0f, 2000.0f, c.q);
    Phys::Primitive* p = box->rigidBody->m_primitives.at(0);
    p->recomputeWorldTransforms();
    const Vector3 corner = p->m_bodyToWorldTransform.getTransformedPos(Vector3(2.0f, 1.0f, 0.5f));
    EXPECT_NEAR(corner.x, c.corner.x, 1e-4f);
    EXPECT_NEAR(corner.y, c.corner.y, 1e-4f);
    EXPECT_NEAR(corner.z, c.corner.z, 1e-4f);
    Vector3 normal;
    EXPECT_NEAR(castDown(10.0f, -10.0f, 20.0f, 10.0f, &normal), 4.0f, 1e-4f);
    EXPECT_NEAR(normal.y, -1.0f, 1e-4f);
    // The display origin stays at the object's position.
    Vector3 origin;
    Phys::Quaternion q;
    box->rigidBody->getDisplayToWorldTransform(origin, q);
    EXPECT_NEAR(origin.x, 10.0f, 1e-5f);
    EXPECT_NEAR(origin.y, -5.0f, 1e-5f);
    EXPECT_NEAR(origin.z, 20.0f, 1e-5f);
  }
}

TEST(TrackObjects, EachKindCollidesInItsGroupWithTheObjectAsUserPointer) {
  TrackRig track(fixtureWorld());
  struct Case {
    const char* name;
    PhysRigidObject* object;
    uint32_t mask;
  } cases[] = {
      {"static of objType 29", placed<CPhysStaticRigidObject>(track, kBarrier, 3000, kGroundY, 3000), 4},
      {"other static", placed<CPhysStaticRigidObject>(track, kDecoration, 3000, kGroundY, 5000), 2},
      {"dynamic", placed<CPhysDynamicRigidObject>(track, kCone, 3000, kGroundY, 7000), 8},
      {"complex static", placed<CPhysComplexStaticRigidObject>(track, kArena, 3000, kGroundY, 9000), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GT(c.object->getRigidBodyCount(), 0);
    for (int i = 0; i < c.object->getRigidBodyCount(); ++i) {
      Phys::RigidBody* body = c.object->getRigidBody(i);
      EXPECT_EQ(body->m_userInfo, c.object);
      ASSERT_FALSE(body->m_primitives.empty());
      for (Phys::Primitive* p : body->m_primitives) EXPECT_EQ(p->m_collisionGroups, c.mask);
    }
  }
  // Static bodies are pinned (asleep, with their mass), never fixed; the complex ones are both.
  Phys::RigidBody* barrier = cases[0].object->getRigidBody(0);
  EXPECT_TRUE(barrier->isPinned());
  EXPECT_FALSE(barrier->isFixed());
  EXPECT_FLOAT_EQ(barrier->m_mass, 500.0f);
  EXPECT_FALSE(cases[2].object->getRigidBody(0)->isPinned());
}

TEST(TrackObjects, AComplexObjectHasOnePinnedFixedBodyPerMeshAtItsPose) {
  TrackRig track(fixtureWorld());
  auto* arena =
      placed<CPhysComplexStaticRigidObject>(track, kArena, 12000.0f, kGroundY, 6000.0f, {0.7071068f, 0, 0.7071068f, 0});
  ASSERT_EQ(arena->getRigidBodyCount(), 3);
  EXPECT_EQ(arena->getRigidBody(3), nullptr);
  Phys::Vector3 want;
  Phys::Quaternion wantQ;
  physpose::modelToPhys(*arena, want, wantQ);
  for (int i = 0; i < 3; ++i) {
    Phys::RigidBody* body = arena->getRigidBody(i);
    EXPECT_TRUE(body->isPinned());
    EXPECT_TRUE(body->isFixed());
    EXPECT_NE(body->m_collection, nullptr) << "in the physics world";
    Vector3 p;
    Phys::Quaternion q;
    body->getDisplayToWorldTransform(p, q);
    EXPECT_NEAR(p.x, want.x, 1e-5f);
    EXPECT_NEAR(p.y, want.y, 1e-5f);
    EXPECT_NEAR(p.z, want.z, 1e-5f);
    EXPECT_NEAR(std::fabs(q.m_real * wantQ.m_real + q.m_imag.dot(wantQ.m_imag)), 1.0f, 1e-5f);
  }
  // Cleanup takes out the first body only; the destructor the rest.
  track.rig.model->removeObject(arena);
  EXPECT_EQ(arena->getRigidBody(0)->m_collection, nullptr);
  EXPECT_NE(arena->getRigidBody(1)->m_collection, nullptr);
  delete arena;
}

// Without a type record: mass 100, restitution 0.25, friction 1.0.
TEST(TrackObjects, ADescriptionWithoutATypeRecordTakesTheDefaults) {
  TrackRig track(fixtureWorld());
  auto& store = CResourceStorage<CObjectDescription>::instance;
  for (int source : {int(kBarrier), int(kArena)}) {
    auto* bare = new CObjectDescription();
    bare->collisionIdList = store.get(track.description(source))->collisionIdList;
    track.load.descriptionIds.push_back(store.add(bare));  // released with the load's
  }
  const int32_t bareBox = track.load.descriptionIds[track.load.descriptionIds.size() - 2];
  const int32_t bareArena = track.load.descriptionIds.back();
  CPhysStaticRigidObject box(bareBox);
  EXPECT_FLOAT_EQ(box.rigidBody->m_mass, 100.0f);
  EXPECT_FLOAT_EQ(box.rigidBody->m_restitution, 0.25f);
  EXPECT_FLOAT_EQ(box.rigidBody->m_friction, 1.0f);
  EXPECT_EQ(box.rigidBody->m_primitives.at(0)->m_collisionGroups, 2u);
  CPhysComplexStaticRigidObject arena(bareArena);
  ASSERT_EQ(arena.getRigidBodyCount(), 3);
  for (Phys::RigidBody* body : arena.rigidBodyList) {
    EXPECT_FLOAT_EQ(body->m_restitution, 0.25f);
    EXPECT_FLOAT_EQ(body->m_friction, 1.0f);
  }
  // No collision mesh at all: no primitive, no body for the complex object.
  auto* none = new CObjectDescription();
  track.load.descriptionIds.push_back(store.add(none));
  CPhysStaticRigidObject empty(track.load.descriptionIds.back());
  EXPECT_EQ(empty.collide, nullptr);
  EXPECT_TRUE(empty.rigidBody->m_primitives.empty());
  CPhysComplexStaticRigidObject emptyArena(track.load.descriptionIds.back());
  EXPECT_EQ(emptyArena.getRigidBodyCount(), 0);
}

TEST(TrackObjects, CleanupTakesTheBodyOutOnceAndTheDestructorFreesIt) {
  TrackRig track(fixtureWorld());
  auto* box = placed<CPhysStaticRigidObject>(track, kDecoration, 3000, kGroundY, 5000);
  Phys::RigidBody* body = box->rigidBody;
  auto& solver = CIntersection::getIntersectionPtr()->m_raycaster.m_rigid_bodies;
  ASSERT_NE(body->m_collection, nullptr);
  ASSERT_EQ(std::count(solver.begin(), solver.end(), body), 1);
  track.rig.model->removeObject(box);
  EXPECT_EQ(body->m_userInfo, nullptr);
  EXPECT_EQ(body->m_collection, nullptr);
  EXPECT_EQ(std::count(solver.begin(), solver.end(), body), 0);
  delete box;  // the body is freed once (the sanitizer and the rig's heap check watch)
  track.stepTo(1);
}

Phys::RigidBody* slidingBox(TrackRig& track, float x, float y, float z, float speed) {
  Phys::Geometry* shape = track.rig.keep(phys_test::makeCentredBox(0.4f, 0.4f, 0.4f));
  auto* box = new Phys::RigidBody();
  Phys::GeometricPrimitiveBlueprint bp;
  bp.m_geometry = shape;
  bp.m_mass = 50.0f;
  bp.m_isConvex = 1;
  box->addPrimitive(bp)->m_collisionGroups = track_objects::kDynamicMask;
  track.rig.model->physToolkit->addRigidBody(box, Vector3(x, y, z), Phys::Quaternion(1, 0, 0, 0));
  box->m_linearVelocity = Vector3(speed, 0.0f, 0.0f);
  return box;
}

// On a static slab (0.5 m above the ground), a box slid into a cone pushes it
// along; the cone comes to rest and is pinned 60
// updates after the last update that saw it faster than 0.1 m/s, and stays
// pinned.
TEST(TrackObjects, APushedConeIsPinnedSixtyUpdatesAfterItLastMoved) {
  TrackRig track(fixtureWorld());
  const float top = kGroundY - 50.0f;  // the slab's top
  auto* cone = placed<CPhysDynamicRigidObject>(track, kCone, 1000.0f, top - 10.0f, 1000.0f);
  placed<CPhysStaticRigidObject>(track, kSlab, 1000.0f, kGroundY, 1000.0f);
  placed<CPhysStaticRigidObject>(track, kDecoration, 1400.0f, top, 1000.0f);
  Phys::RigidBody* pusher = slidingBox(track, 7.0f, top * 0.01f - 0.21f, 10.0f, 6.0f);

  int lastFast = 0, pinnedAt = 0;
  for (int k = 1; k <= 400; ++k) {
    track.stepTo(k);
    if (cone->rigidBody->m_linearVelocity.length() > CPhysDynamicRigidObject::kRestSpeed) lastFast = k;
    if (pinnedAt == 0 && cone->rigidBody->isPinned()) pinnedAt = k;
    if (pinnedAt != 0) {
      ASSERT_TRUE(cone->rigidBody->isPinned()) << "update " << k;
    }
  }
  ASSERT_GT(lastFast, 20) << "the cone was pushed";
  ASSERT_NE(pinnedAt, 0) << "last fast " << lastFast << ", cone at " << cone->position.x;
  EXPECT_EQ(pinnedAt, lastFast + 60);
  EXPECT_EQ(cone->activeTime, pinnedAt - 400) << "counting on below 0, never pinned again";
  EXPECT_GT(cone->position.x, 1100.0f) << "the cone was pushed a metre or more";
  EXPECT_GT(pusher->m_position.x, 10.0f);
}

// A box slid at a plain static block stops against its face; the block does not move.
TEST(TrackObjects, ABoxStopsAgainstAStaticBlockThatDoesNotMove) {
  TrackRig track(fixtureWorld());
  placed<CPhysStaticRigidObject>(track, kSlab, 1000.0f, kGroundY, 1000.0f);
  const float top = kGroundY - 50.0f;
  auto* block = placed<CPhysStaticRigidObject>(track, kDecoration, 1400.0f, top, 1000.0f);
  const Vector3 blockStart = block->rigidBody->m_position;
  Phys::RigidBody* box = slidingBox(track, 10.0f, top * 0.01f - 0.21f, 10.0f, 10.0f);
  std::vector<float> x;
  for (int k = 1; k <= 240; ++k) {
    track.stepTo(k);
    x.push_back(box->m_position.x);
  }
  // Short of the face (x 13, the box's half-size 0.2) by no more than a few tenths, and still.
  EXPECT_GT(x.back(), 12.4f);
  EXPECT_LT(x.back(), 12.8f + 0.05f);
  EXPECT_LT(std::fabs(x.back() - x[x.size() - 60]), 0.01f);
  EXPECT_LT((block->rigidBody->m_position - blockStart).length(), 1e-6f);
}

// Wheel rays cast through CIntersection's solver after the racer set-up's
// fixed-only fill: barriers, switched decorations and complex bodies are hit
// on top, cones, pickups and target areas not (the ground is).
TEST(TrackObjects, WheelRaysFindBarriersDecorationsAndArenasButNotLooseOrTriggerObjects) {
  TrackRig track(fixtureWorld());
  auto* arena = placed<CPhysComplexStaticRigidObject>(track, kArena, 12000.0f, kGroundY, 6000.0f);
  // A rider at the decoration switches it on.
  RiderProbe probe(3000.0f, kGroundY, 14000.0f);
  raceHooks.gameOptions = 1;
  raceHooks.numOfHumanRacers = 1;
  raceHooks.bike[0] = &probe;
  track.stepTo(1);
  raceHooks = CRaceHooks();
  ASSERT_NE(track.rig.world->collisionObjects[0][0], nullptr);

  auto& solver = CIntersection::getIntersectionPtr()->m_raycaster;
  const std::size_t before = solver.m_rigid_bodies.size();
  solver.addBodiesFromSubspace(track.rig.model->physToolkit->m_defaultSubspace, true);
  std::vector<Phys::RigidBody*> added(solver.m_rigid_bodies.begin() + long(before), solver.m_rigid_bodies.end());
  EXPECT_EQ(std::count(added.begin(), added.end(), track.rig.terrainBody), 1);
  for (Phys::RigidBody* b : arena->rigidBodyList) EXPECT_EQ(std::count(added.begin(), added.end(), b), 1);
  for (Phys::RigidBody* b : added) EXPECT_TRUE(b->isFixed()) << "no pinned body";

  const float from = kGroundPhysY - 5.0f;
  struct Ray {
    const char* what;
    float x, z;
    float distance;
  } rays[] = {
      {"barrier", 2000, 2000, 4.0f},
      {"barrier", 2000, 6000, 4.0f},
      {"decoration", 3000, 14000, 4.0f},
      {"arena", 12000, 6000, 3.5f},
      {"cone", 4000, 2000, 5.0f},
      {"pickup", 6000, 2000, 5.0f},
      {"jump area", 8000, 2000, 5.0f},
      {"landing area", 10000, 2000, 5.0f},
      {"unswitched decoration", 5000, 14000, 5.0f},
  };
  for (const Ray& r : rays) {
    SCOPED_TRACE(r.what);
    EXPECT_NEAR(castDown(r.x * 0.01f, from, r.z * 0.01f, 10.0f), r.distance, 2e-3f);
  }
}

}  // namespace
