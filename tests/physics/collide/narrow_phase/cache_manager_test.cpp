#include "physics/collide/narrow_phase/cache_manager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "physics/collide/detector/contact.h"
#include "physics/collide/shapes/geometry_util.h"
#include "physics/collide/shapes/spherical_primitive.h"
#include "physics/dynamics/rigid_body.h"

namespace {

using Phys::CacheManager;
using Phys::GJKCache;
using Phys::ManifoldCache;

using GJKCaches = CacheManager<int64_t, GJKCache>;

int slotOf(const GJKCaches& caches, const GJKCache* record) {
  return static_cast<int>(reinterpret_cast<const GJKCaches::CacheLine<GJKCache>*>(record) - caches.m_lines.data());
}

TEST(PhysCacheManager, FirstKeysTakeSlotsInOrderAndRefetchesHit) {
  GJKCaches caches(128);
  bool hit = true;
  for (int64_t k = 0; k < 128; ++k) {
    GJKCache* record = caches.fetch(hit, 1000 + k);
    ASSERT_FALSE(hit) << "key " << k;
    ASSERT_EQ(slotOf(caches, record), k);
    record->m_count = static_cast<int32_t>(k);
  }
  GJKCache* again = caches.fetch(hit, 1000 + 57);
  EXPECT_TRUE(hit);
  EXPECT_EQ(slotOf(caches, again), 57);
  EXPECT_EQ(again->m_count, 57);
}

TEST(PhysCacheManager, ANewKeyEvictsTheOldestAndKeepsItsData) {
  GJKCaches caches(128);
  bool hit = false;
  for (int64_t k = 0; k < 128; ++k) caches.fetch(hit, k)->m_count = static_cast<int32_t>(k);
  caches.newStep();
  // Refresh key 0 in the new step: key 1 (slot 1) is now the oldest, ahead of
  // the other step-0 lines by its lower slot.
  caches.fetch(hit, 0);
  GJKCache* taken = caches.fetch(hit, 500);
  EXPECT_FALSE(hit);
  EXPECT_EQ(slotOf(caches, taken), 1);
  EXPECT_EQ(taken->m_count, 1);  // the caller must reinitialise it
  // The evicted key misses and evicts in turn; the new key still hits.
  caches.newStep();
  caches.fetch(hit, 1);
  EXPECT_FALSE(hit);
  caches.fetch(hit, 500);
  EXPECT_TRUE(hit);
  caches.fetch(hit, 0);
  EXPECT_TRUE(hit);
  EXPECT_EQ(caches.m_keyToSlot.size(), 128u);
  EXPECT_EQ(caches.m_priorities.size(), 128u);
}

TEST(PhysCacheManager, KeyFetchedThisStepIsNotEvictedWhileOlderOnesRemain) {
  CacheManager<int64_t, ManifoldCache> caches(4);
  ASSERT_EQ(caches.m_lines.size(), 32u);  // never fewer lines than 32
  bool hit = false;
  for (int64_t k = 0; k < 4; ++k) caches.fetch(hit, k);
  caches.newStep();
  caches.fetch(hit, 2);
  caches.fetch(hit, 0);
  caches.fetch(hit, 3);
  caches.fetch(hit, 9);  // evicts 1, the only line of the older step
  EXPECT_FALSE(hit);
  for (int64_t k : {2, 0, 3, 9}) {
    caches.fetch(hit, k);
    EXPECT_TRUE(hit) << "key " << k;
  }
  caches.fetch(hit, 1);
  EXPECT_FALSE(hit);
}

TEST(PhysPair, KeyComesFromTheIds) {
  Phys::RigidBody body;
  Phys::SphericalPrimitive a(&body, 1.0f, Phys::Transform(), 1.0f);
  Phys::SphericalPrimitive b(&body, 1.0f, Phys::Transform(), 1.0f);
  a.m_ID = 0x80000001u;
  b.m_ID = 7u;
  const Phys::CollidablePair ab{&a, &b};
  const Phys::CollidablePair ba{&b, &a};
  EXPECT_EQ(static_cast<uint64_t>(ab.getKey()), 0x8000000100000007ull);
  EXPECT_LT(ab.getKey(), 0);
  EXPECT_EQ(ba.getKey(), int64_t{0x0000000780000001});
  EXPECT_TRUE(ab < ba);
  EXPECT_TRUE(ab.sameAs(ba));
  EXPECT_FALSE(ab.sameAs({&a, &a}));

  const Phys::CollisionDetails details;
  EXPECT_EQ(details.m_objectA, nullptr);
  EXPECT_EQ(details.m_contact.m_normal.w, 1.0f);
  EXPECT_EQ(details.m_contact.m_distance, 0.0f);
}

}  // namespace

// A seeded run of fetches and new steps over more keys than lines: every
// fetch hits or misses, and takes the slot, that a plain model says: a
// table of key, slot and stamp whose miss in a full cache evicts the line with
// the smallest (stamp, slot), found by scanning every line.
TEST(PhysCacheManager, EvictionFollowsThePlainOldestLineScan) {
  struct ModelLine {
    int64_t key;
    uint32_t stamp;
  };
  for (const int capacity : {4, 128}) {
    GJKCaches caches(capacity);
    std::vector<ModelLine> model;  // index = slot, in the order free slots are taken
    uint32_t step = 0;
    uint32_t seed = 1234u;
    const auto next = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return seed >> 8;
    };
    for (int i = 0; i < 20000; ++i) {
      if (next() % 16 == 0) {
        caches.newStep();
        ++step;
        continue;
      }
      const int64_t key = static_cast<int64_t>(next() % static_cast<uint32_t>(3 * capacity));
      int expectedSlot = -1;
      bool expectedHit = false;
      for (size_t s = 0; s < model.size(); ++s)
        if (model[s].key == key) expectedSlot = static_cast<int>(s), expectedHit = true;
      if (!expectedHit && static_cast<int>(model.size()) < capacity) {
        expectedSlot = static_cast<int>(model.size());
        model.push_back({key, step});
      } else if (!expectedHit) {
        expectedSlot = 0;
        for (size_t s = 1; s < model.size(); ++s)
          if (model[s].stamp < model[static_cast<size_t>(expectedSlot)].stamp) expectedSlot = static_cast<int>(s);
        model[static_cast<size_t>(expectedSlot)].key = key;
      }
      model[static_cast<size_t>(expectedSlot)].stamp = step;
      bool hit = false;
      GJKCache* record = caches.fetch(hit, key);
      ASSERT_EQ(hit, expectedHit) << "capacity " << capacity << " fetch " << i;
      ASSERT_EQ(slotOf(caches, record), expectedSlot) << "capacity " << capacity << " fetch " << i;
    }
  }
}

// The caches' key index against an ordered map over a long seeded mix of
// additions, new slots, removals and lookups, on a table small enough that
// runs of colliding keys wrap around its end and removals shift them back.
TEST(PhysSlotIndex, AnswersAsAnOrderedMapOverASeededMix) {
  struct Mix {
    std::size_t reserved, live;  // keys held at most
    int ids;                     // pair keys from ids 0 .. ids - 1
  };
  for (const Mix& m : {Mix{7, 7, 6}, Mix{8, 8, 24}, Mix{1, 200, 24}, Mix{129, 129, 40}}) {
    SCOPED_TRACE(testing::Message() << m.reserved << " reserved, " << m.live << " live");
    Phys::SlotIndex<int64_t> index;
    index.reserve(m.reserved);
    std::map<int64_t, int32_t> model;
    Phys::QuickRandom r(static_cast<uint32_t>(36 + m.reserved));
    // Pair keys as the detector makes them, and some negative.
    const auto draw = [&r, &m]() -> int64_t {
      const int64_t a = r.next() % m.ids, b = r.next() % m.ids;
      return r.next() % 8 == 0 ? -(a * 31 + b) : (a << 32) | b;
    };
    for (int i = 0; i < 100000; ++i) {
      int64_t key = draw();
      const int op = r.next() % 10;
      if (op < 4 && model.size() < m.live) {
        const int32_t slot = r.next() % 1000;
        index.set(key, slot);
        model[key] = slot;
      } else if (op < 7 && !model.empty()) {
        // Mostly a key that is there.
        if (op < 6) key = std::next(model.begin(), static_cast<long>(r.next() % model.size()))->first;
        index.erase(key);
        model.erase(key);
      }
      const auto* found = index.find(key);
      const auto expected = model.find(key);
      ASSERT_EQ(found != index.end(), expected != model.end()) << "step " << i;
      if (found != index.end()) {
        ASSERT_EQ(found->first, key);
        ASSERT_EQ(found->second, expected->second) << "step " << i;
      }
      ASSERT_EQ(index.size(), model.size()) << "step " << i;
      if (m.live > 8 && i % 97 != 0) continue;
      for (const auto& [k, slot] : model) {
        const auto* f = index.find(k);
        ASSERT_TRUE(f != index.end()) << "step " << i;
        ASSERT_EQ(f->second, slot) << "step " << i;
      }
    }
  }
}
