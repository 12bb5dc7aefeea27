/*
 * Checks the rules that tie an entity's active, fixed and pinned states to its keep-awake count.
 * Fixing or pinning puts an entity to sleep, and unpinning wakes it unless it is fixed. Most cases
 * use a bare entity; a collection, with or without a subspace, is added where a change of activity
 * could reach beyond the entity itself.
 */
#include "physics/dynamics/entity.h"

#include <gtest/gtest.h>

#include <cstring>

#include "physics/dynamics/subspace.h"
#include "recording_collection.h"

namespace {

using Phys::Entity;

TEST(PhysEntity, ANewEntityIsAwakeAndUnowned) {
  Entity e;
  EXPECT_EQ(e.m_stepPosition, 1.0f);
  EXPECT_FALSE(e.isFixed());
  EXPECT_TRUE(e.isActive());
  EXPECT_FALSE(e.isPinned());
  EXPECT_EQ(e.m_neverDeactivate, 0);
  EXPECT_EQ(e.m_collection, nullptr);
  EXPECT_EQ(e.m_userInfo, nullptr);
  uint32_t word = 0;
  // Copying the bytes reads the flags as one number without an aliasing cast, so the position of
  // each bit is checked and not just the accessors.
  std::memcpy(&word, &e.m_flags, sizeof word);
  EXPECT_EQ(word, 2u);  // bit 1: active
  e.setFixed();
  e.setPinned(true);
  std::memcpy(&word, &e.m_flags, sizeof word);
  // Fixing and pinning each leave the entity asleep, so bit 1 has gone: 1 + 4 = 5.
  EXPECT_EQ(word, 5u);  // bits 0 and 2: fixed, pinned
}

TEST(PhysEntity, AFixedEntityIsNeverWokenButMayBePutToSleep) {
  Entity e;
  e.setFixed();
  EXPECT_TRUE(e.isFixed());
  EXPECT_FALSE(e.isActive());
  e.setActive(true, true);
  EXPECT_FALSE(e.isActive());
  e.setActive(false, true);
  EXPECT_FALSE(e.isActive());
  e.setPinned(false);  // unpinning wakes, but not a fixed entity
  EXPECT_FALSE(e.isActive());
}

TEST(PhysEntity, ActivityWithoutACollectionOrSubspaceOnlyChangesTheFlag) {
  Entity loose;
  loose.setActive(false, true);
  EXPECT_FALSE(loose.isActive());
  loose.setActive(true, true);
  EXPECT_TRUE(loose.isActive());

  phys_test::RecordingCollection noSubspace;
  Phys::RigidBody body;
  noSubspace.addEntity(&body);
  body.setActive(false, true);
  EXPECT_FALSE(body.isActive());
  // The body was never pinned, yet unpinning still wakes it. A collection without a subspace must
  // not stop that.
  body.setPinned(false);
  EXPECT_TRUE(body.isActive());
}

TEST(PhysEntity, PinningSleepsAndUnpinningWakes) {
  Phys::Subspace subspace;
  phys_test::RecordingCollection collection;
  collection.setSubspace(&subspace);
  Entity e;
  collection.addEntity(&e);
  e.setPinned(true);
  EXPECT_TRUE(e.isPinned());
  EXPECT_FALSE(e.isActive());
  e.setPinned(false);
  EXPECT_FALSE(e.isPinned());
  EXPECT_TRUE(e.isActive());
}

// The three flags set up the entity, then each entry of `calls` is passed on in order: true is a
// hold, false a release. `count` and `awake` are the expected end state.
struct NeverCase {
  const char* name;
  bool pinned;
  bool fixed;
  bool asleep;
  std::vector<bool> calls;
  int count;
  bool awake;
};

TEST(PhysEntity, KeepAwakeCount) {
  // In the third case the count runs 0, 1, 0, 0, 1. Without the floor at 0 the second release
  // would give -1 and the last hold would end at 0, not 1.
  const NeverCase cases[] = {
      {"release on a fresh entity stays at 0", false, false, false, {false}, 0, true},
      {"two holds and a release leave 1", false, false, false, {true, true, false}, 1, true},
      {"release never goes below 0", false, false, false, {true, false, false, true}, 1, true},
      {"a hold wakes a sleeping entity", false, false, true, {true}, 1, true},
      {"a pinned entity ignores holds", true, false, false, {true}, 0, false},
      {"a fixed entity ignores holds", false, true, false, {true, true}, 0, false},
  };
  for (const NeverCase& c : cases) {
    SCOPED_TRACE(c.name);
    Entity e;
    if (c.pinned) e.setPinned(true);
    if (c.fixed) e.setFixed();
    if (c.asleep) e.setActive(false, false);
    for (bool hold : c.calls) e.setNeverDeactivate(hold);
    EXPECT_EQ(e.m_neverDeactivate, c.count);
    EXPECT_EQ(e.isActive(), c.awake);
  }
}

}  // namespace
