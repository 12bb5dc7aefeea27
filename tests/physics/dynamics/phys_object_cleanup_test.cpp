/*
 * Exercises the registry that owns remembered physics objects and deletes them on cleanup or
 * destruction. Subclasses of body, action, monitor and collection count their own destructor runs
 * in a shared Deaths record, so a leak shows as 0 and a double deletion as 2. The hard case is
 * objects that refer to one another, where deleting one must not leave the registry or a neighbour
 * using freed memory.
 */
#include "physics/dynamics/phys_object_cleanup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "rigs/heap_guard.h"
#include "physics/dynamics/action.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/dynamics/rigid_body_monitor.h"
#include "recording_collection.h"
#include "watched_object.h"

namespace {

using Phys::PhysObjectCleanup;

// Counts destructions per role; each object knows its slot.
struct Deaths {
  // Indexed by the slot given to each object; slots must stay below 8.
  std::array<int, 8> count{};
};

struct CountedBody : Phys::RigidBody {
  // Keeps a reference to the counters, so the Deaths record must outlive the object.
  CountedBody(Deaths& d, int slot) : deaths(d), role(slot) {}
  ~CountedBody() override { ++deaths.count[static_cast<std::size_t>(role)]; }
  Deaths& deaths;
  int role;
};

struct CountedAction : Phys::Action {
  CountedAction(Deaths& d, int slot) : deaths(d), role(slot) {}
  ~CountedAction() override { ++deaths.count[static_cast<std::size_t>(role)]; }
  void apply(Phys::Subspace&, float) override {}
  Deaths& deaths;
  int role;
};

struct CountedMonitor : Phys::RigidBodyMonitor {
  CountedMonitor(Deaths& d, int slot) : deaths(d), role(slot) {}
  ~CountedMonitor() override { ++deaths.count[static_cast<std::size_t>(role)]; }
  Deaths& deaths;
  int role;
};

struct CountedCollection : phys_test::RecordingCollection {
  CountedCollection(Deaths& d, int slot) : deaths(d), role(slot) {}
  ~CountedCollection() override { ++deaths.count[static_cast<std::size_t>(role)]; }
  Deaths& deaths;
  int role;
};

TEST(PhysObjectCleanup, RememberedTwiceIsDeletedOnceAndForgottenIsLeftAlive) {
  HeapGuard guard;
  Deaths deaths;
  // Both must come from new, because the registry deletes what it still holds.
  auto* twice = new CountedAction(deaths, 0);
  auto* forgotten = new CountedAction(deaths, 1);
  {
    PhysObjectCleanup cleanup;
    cleanup.remember(twice);
    cleanup.remember(twice);
    cleanup.remember(forgotten);
    cleanup.forget(forgotten);
    // Forgetting an object that is no longer held does nothing, and remembering null adds no
    // entry, so only `twice` remains.
    cleanup.forget(forgotten);
    cleanup.remember(nullptr);
    EXPECT_EQ(cleanup.m_referencedObjects.size(), 1u);
  }  // the destructor cleans up
  EXPECT_EQ(deaths.count[0], 1);
  EXPECT_EQ(deaths.count[1], 0);
  delete forgotten;
}

// Bodies, actions and a monitor in a collection, handed to a registry: every
// assignment of the five roles to five blocks in ascending address order
// (every order the registry can meet) deletes each object exactly once and
// touches nothing already deleted (the blocks are watched by AddressSanitizer).
TEST(PhysObjectCleanup, DisposesOfACollectionAndItsMembersInAnyAddressOrder) {
  enum Role { kCollection, kBodyA, kBodyB, kAction, kMonitor, kRoles };
  // Starts in ascending order, which next_permutation needs to visit all 5! = 120 assignments
  // before it returns false.
  std::array<int, kRoles> roleOfBlock = {kCollection, kBodyA, kBodyB, kAction, kMonitor};
  // Each block fits the largest of the types, so any role can be placed in any block.
  const std::size_t blockSize = std::max({sizeof(CountedCollection), sizeof(CountedBody), sizeof(CountedAction),
                                          sizeof(CountedMonitor)});
  do {
    HeapGuard guard;
    std::array<void*, kRoles> blocks{};
    for (void*& b : blocks) b = phys_test::watchedBlock(blockSize);
    // std::less gives a total order even for pointers into unrelated allocations, which the
    // built-in < does not promise.
    std::sort(blocks.begin(), blocks.end(), std::less<void*>());
    std::array<void*, kRoles> blockFor{};
    // Inverts the table: roleOfBlock maps address rank to role, blockFor maps role to block. With
    // roleOfBlock = {1, 0, 2, 3, 4}, body A gets the lowest address and the collection the next.
    for (int i = 0; i < kRoles; ++i) blockFor[static_cast<std::size_t>(roleOfBlock[static_cast<std::size_t>(i)])] = blocks[static_cast<std::size_t>(i)];

    Deaths deaths;
    auto* collection = phys_test::newWatchedIn<CountedCollection>(blockFor[kCollection], deaths, kCollection);
    auto* a = phys_test::newWatchedIn<CountedBody>(blockFor[kBodyA], deaths, kBodyA);
    auto* b = phys_test::newWatchedIn<CountedBody>(blockFor[kBodyB], deaths, kBodyB);
    auto* action = phys_test::newWatchedIn<CountedAction>(blockFor[kAction], deaths, kAction);
    auto* monitor = phys_test::newWatchedIn<CountedMonitor>(blockFor[kMonitor], deaths, kMonitor);
    collection->addEntity(a);
    collection->addEntity(b);
    collection->addAction(action, 0);
    collection->addAction(monitor, 1);
    monitor->registerBody(a, Phys::RigidBodySensorEvent::FORCE, 0.0f, 1.0f, 0.0f);

    PhysObjectCleanup cleanup;
    // The order of remembering is the same in every round, so only the addresses differ between
    // rounds.
    for (Phys::PhysObject* o : std::initializer_list<Phys::PhysObject*>{monitor, b, collection, action, a})
      cleanup.remember(o);
    cleanup.cleanup();
    EXPECT_TRUE(cleanup.m_referencedObjects.empty());
    for (int r = 0; r < kRoles; ++r) EXPECT_EQ(deaths.count[static_cast<std::size_t>(r)], 1) << "role " << r;
    // Stops at the first failing assignment instead of reporting the same fault for the remaining
    // ones.
    if (HasFailure()) return;
  } while (std::next_permutation(roleOfBlock.begin(), roleOfBlock.end()));
}

}  // namespace
