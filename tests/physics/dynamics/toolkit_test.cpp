/*
 * Checks the toolkit that assembles a ready-made simulation, and above all who owns what. Building
 * one creates a world, subspace, rigid collection, detector and monitor and wires them together,
 * and a cleanup object remembers them along with the bodies added later. Destroying the toolkit
 * deletes what the cleanup still remembers, so an object that is replaced or removed has to be
 * forgotten there first. Bodies and detectors that count their destructions, a watcher for
 * farewell messages and a heap guard show that each goes exactly once.
 */
#include "physics/dynamics/toolkit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

#include "rigs/heap_guard.h"
#include "phys_expect.h"
#include "physics/collide/detector/collision_detector.h"
#include "physics/dynamics/fast_subspace.h"
#include "physics/dynamics/phys_object_cleanup.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/dynamics/rigid_body_monitor.h"
#include "physics/dynamics/rigid_collection.h"
#include "physics/dynamics/subspace.h"

namespace {

using Phys::Quaternion;
using Phys::Vector3;

// Type 0 gives the plain subspace, types 1 and 2 the fast one, and the collection's own flag has
// to agree with that choice.
TEST(PhysToolkit, SimulationTypeChoosesTheSubspace) {
  const struct {
    int type;
    bool fast;
  } cases[] = {{0, false}, {1, true}, {2, true}};
  for (const auto& c : cases) {
    Phys::Toolkit toolkit(c.type);
    EXPECT_EQ(dynamic_cast<Phys::FastSubspace*>(toolkit.m_defaultSubspace) != nullptr, c.fast) << c.type;
    ASSERT_EQ(toolkit.m_defaultWorld->m_subspaces.size(), 1u);
    EXPECT_EQ(toolkit.m_defaultWorld->m_subspaces[0], toolkit.m_defaultSubspace);
    ASSERT_EQ(toolkit.m_defaultSubspace->getNumEntityCollections(), 1);
    EXPECT_EQ(toolkit.m_defaultSubspace->getEntityCollection(0), toolkit.m_defaultRigidCollection);
    EXPECT_EQ(toolkit.m_defaultRigidCollection->m_fastSubspace, c.fast);
    EXPECT_EQ(toolkit.m_defaultSubspace->getCollisionDetector(), toolkit.m_defaultCollisionDetector);
    EXPECT_EQ(toolkit.m_defaultCollisionDetector->getTolerance(), 0.1f);
    EXPECT_EQ(toolkit.m_defaultMonitor->m_lastRefresh, -1.0f);
    // The five are the world, subspace, rigid collection, detector and monitor.
    EXPECT_EQ(toolkit.m_defaultCleanup->m_referencedObjects.size(), 5u);
  }
}

TEST(PhysToolkit, AddRigidBodyNormalisesTheOrientation) {
  Phys::Toolkit toolkit(1);
  auto* body = new Phys::RigidBody();
  // The quaternion has length 2 and is scaled to (0, 0, 1, 0), a half turn about y. The zero
  // quaternion further down cannot be scaled, so it becomes the identity.
  toolkit.addRigidBody(body, Vector3(1, 2, 3), Quaternion(0.0f, 0.0f, 2.0f, 0.0f));
  phys_test::expectQuat(body->m_rotation, 0, 0, 1, 0);
  phys_test::expectVec(body->m_position, 1, 2, 3);
  EXPECT_EQ(body->m_collection, toolkit.m_defaultRigidCollection);

  auto* unrotated = new Phys::RigidBody();
  toolkit.addRigidBody(unrotated, Vector3(), Quaternion(0.0f, 0.0f, 0.0f, 0.0f));  // no direction: identity
  phys_test::expectQuat(unrotated->m_rotation, 1, 0, 0, 0);
  // Five default objects plus the two bodies, which now belong to the toolkit.
  EXPECT_EQ(toolkit.m_defaultCleanup->m_referencedObjects.size(), 7u);
}

TEST(PhysToolkit, ARemovedBodyBelongsToTheCallerAgain) {
  // Declared outside the block so that the body outlives the toolkit. Removal has to clear its
  // collection, its dependants and its cleanup entry, or the toolkit and this pointer would both
  // delete it.
  std::unique_ptr<Phys::RigidBody> kept;
  {
    Phys::Toolkit toolkit(1);
    kept.reset(new Phys::RigidBody());
    toolkit.addRigidBody(kept.get(), Vector3(), Quaternion());
    toolkit.removeRigidBody(kept.get());
    EXPECT_EQ(kept->m_collection, nullptr);
    EXPECT_TRUE(toolkit.m_defaultRigidCollection->m_entities.empty());
    EXPECT_TRUE(kept->m_dependants.empty());
    EXPECT_EQ(toolkit.m_defaultCleanup->m_referencedObjects.count(kept.get()), 0u);
  }
  // The toolkit is gone; the body is whole and tells no one when pinned or woken.
  kept->setPinned(true);
  EXPECT_FALSE(kept->isActive());
  kept->setPinned(false);
  EXPECT_TRUE(kept->isActive());
}

// Counts what each watched object says as it goes.
class Watcher : public Phys::ReferenceObject {
 public:
  // Signs up directly in the object's list of dependants, which is the list it notifies.
  void watch(Phys::ReferenceObject* object) { object->m_dependants.emplace_back(0, this); }
  int onNotify(Phys::ReferenceObject* object, int, Message message) override {
    if (message == GOING_AWAY) ++goingAway[object];
    return 0;
  }
  std::map<Phys::ReferenceObject*, int> goingAway;
};

// Counts through a reference, so the counter has to outlive the body.
class CountedBody : public Phys::RigidBody {
 public:
  explicit CountedBody(int& destroyed) : m_destroyed(destroyed) {}
  ~CountedBody() override { ++m_destroyed; }
  int& m_destroyed;
};

class CountedDetector : public Phys::CollisionDetector {
 public:
  explicit CountedDetector(int& destroyed) : Phys::CollisionDetector(0.2f), m_destroyed(destroyed) {}
  ~CountedDetector() override { ++m_destroyed; }
  int& m_destroyed;
};

TEST(PhysToolkit, DestructionDeletesEveryOwnedObjectOnce) {
  int bodiesDestroyed = 0;
  int detectorsDestroyed = 0;
  {
    // Declared first in the block, so it is destroyed last, after the watcher has released its
    // map.
    HeapGuard heap;  // every block back, none freed twice
    Watcher watcher;
    auto* toolkit = new Phys::Toolkit(1);
    // The game's replacement of the default detector.
    Phys::DetectorInterface* old = toolkit->m_defaultCollisionDetector;
    // Takes the old detector off the cleanup's list before it is deleted. The remember call below
    // puts the new one on, which hands it to the toolkit's destruction, and the subspace is then
    // pointed at it.
    toolkit->m_defaultCleanup->forget(old);
    delete old;
    toolkit->m_defaultCollisionDetector = new CountedDetector(detectorsDestroyed);
    toolkit->m_defaultCleanup->remember(toolkit->m_defaultCollisionDetector);
    toolkit->m_defaultSubspace->setCollisionDetector(toolkit->m_defaultCollisionDetector);
    for (int i = 0; i < 3; ++i) toolkit->addRigidBody(new CountedBody(bodiesDestroyed), Vector3(), Quaternion());
    Phys::ReferenceObject* owned[] = {toolkit->m_defaultWorld, toolkit->m_defaultSubspace,
                                      toolkit->m_defaultRigidCollection, toolkit->m_defaultCollisionDetector,
                                      toolkit->m_defaultMonitor};
    for (Phys::ReferenceObject* o : owned) watcher.watch(o);
    delete toolkit;
    // The deleted objects serve purely as map keys here and are not dereferenced. An object that
    // never announced its end would read as 0 and fail.
    for (Phys::ReferenceObject* o : owned) EXPECT_EQ(watcher.goingAway[o], 1);
  }
  EXPECT_EQ(bodiesDestroyed, 3);
  EXPECT_EQ(detectorsDestroyed, 1);
}

}  // namespace
