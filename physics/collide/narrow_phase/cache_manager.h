// Phys::CacheManager, Phys::GJKCache, Phys::ManifoldCache: fixed-capacity
// caches of per-pair narrow-phase state kept from one step to the next (the
// GJK simplex and persistent points of a convex pair, the persistent points
// of a mesh pair against a plane, height field or soup).
//
// A cache maps a pair key (Pair::getKey, contact.h: ids, never addresses) to
// one line. The first `capacity` distinct keys take free lines in increasing
// slot order; after that every new key evicts the line fetched longest ago
// (the smallest stamp; among equals the lowest slot) and its record is handed
// over as it is: on a miss the caller must reinitialise the record. The line
// table is allocated once, up front, and never reallocated, because the
// priority entries point at their lines' stamps. Stamps are the step counter
// at the last fetch; `newStep` advances it once per detection pass. There is
// no removal. Single-threaded; owned by the collision detector.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <queue>
#include <type_traits>
#include <vector>

#include "physics/collide/detector/contact.h"
#include "physics/math/vector3.h"

namespace Phys {

// The GJK state of one pair of convex shapes.
struct GJKCache {
  const Vector3* m_supportA[4] = {nullptr, nullptr, nullptr, nullptr};  // first shape's simplex support points
  const Vector3* m_supportB[4] = {nullptr, nullptr, nullptr, nullptr};  // second's, position by position
  int32_t m_count = 0;                                                  // simplex points, 0 to 4
  std::vector<ContactPoint> m_points;                                   // persistent contact points
};

// The persistent points of one mesh pair.
struct ManifoldCache {
  std::vector<ContactPoint> m_points;
  uint8_t m_isNew = 0;           // set when a pair routine starts the line for a new pair
  float m_thresholdSqrd = 0.0f;  // m^2: the detector's tolerance squared at initialisation
};

// A growable array in no particular order whose `highest` returns the
// lowest entry under E's order (the one a descending sort would leave last).
// One linear pass: a miss in a full cache must not pay for a sort.
template <typename E>
class PriorityArray : public std::vector<E> {
 public:
  E* highest() {
    if (this->empty()) return nullptr;
    return &*std::min_element(this->begin(), this->end());
  }
};

// The key-to-slot lookup of a CacheManager: open addressing over a power of
// two of entries, linear probing, at most half full, removal by shifting the
// run back (no tombstones). A miss in a full cache removes one key and adds
// another every time: a node-based map paid an allocation and a free for each.
// Only lookups read it; no order of its entries reaches any result.
template <typename Key>
class SlotIndex {
  static_assert(std::is_integral_v<Key>, "keys are pair ids packed in an integer");

 public:
  struct Item {
    Key first{};
    int32_t second = -1;  // the slot; -1: the entry is empty
  };

  void reserve(std::size_t n) {
    std::size_t want = 16;
    while (want < 2 * n) want *= 2;
    if (want > m_items.size()) rehash(want);
  }
  std::size_t size() const { return m_size; }
  const Item* end() const { return nullptr; }
  const Item* find(const Key& key) const {
    if (m_items.empty()) return nullptr;
    for (std::size_t i = home(key);; i = (i + 1) & m_mask) {
      const Item& item = m_items[i];
      if (item.second < 0) return nullptr;
      if (item.first == key) return &item;
    }
  }
  // Adds the key or gives it a new slot.
  void set(const Key& key, int32_t slot) {
    if (2 * (m_size + 1) > m_items.size()) rehash(m_items.empty() ? 16 : 2 * m_items.size());
    for (std::size_t i = home(key);; i = (i + 1) & m_mask) {
      Item& item = m_items[i];
      if (item.second < 0) {
        item.first = key;
        item.second = slot;
        ++m_size;
        return;
      }
      if (item.first == key) {
        item.second = slot;
        return;
      }
    }
  }
  void erase(const Key& key) {
    if (m_items.empty()) return;
    std::size_t hole = home(key);
    for (;; hole = (hole + 1) & m_mask) {
      if (m_items[hole].second < 0) return;
      if (m_items[hole].first == key) break;
    }
    // Entries after the hole whose home does not lie cyclically in
    // (hole, j] move back into it.
    for (std::size_t j = (hole + 1) & m_mask; m_items[j].second >= 0; j = (j + 1) & m_mask) {
      const std::size_t h = home(m_items[j].first);
      const bool stays = hole <= j ? (hole < h && h <= j) : (hole < h || h <= j);
      if (stays) continue;
      m_items[hole] = m_items[j];
      hole = j;
    }
    m_items[hole] = Item();
    --m_size;
  }

 private:
  std::size_t home(const Key& key) const {
    return static_cast<std::size_t>((static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull) >> m_shift);
  }
  void rehash(std::size_t count) {
    std::vector<Item> old;
    old.swap(m_items);
    m_items.assign(count, Item());
    m_mask = count - 1;
    m_shift = 64;
    for (std::size_t c = count; c > 1; c >>= 1) --m_shift;
    m_size = 0;
    for (const Item& item : old)
      if (item.second >= 0) set(item.first, item.second);
  }

  std::vector<Item> m_items;
  std::size_t m_size = 0;
  std::size_t m_mask = 0;
  unsigned m_shift = 64;
};

template <typename Key, typename T>
class CacheManager {
 public:
  template <typename R>
  struct CacheLine {
    R m_record;
    uint32_t m_stamp = 0;  // m_step at the last fetch
  };

  template <typename K>
  struct KeyPriority {
    uint32_t* m_stamp;  // the stamp of this entry's line
    K m_key;
    int32_t m_slot;
    // Older stamps are lower; equal stamps: the lower slot is lower, so it goes first.
    bool operator<(const KeyPriority& other) const {
      if (*m_stamp != *other.m_stamp) return *m_stamp < *other.m_stamp;
      return m_slot < other.m_slot;
    }
  };

  // capacity below 1 is taken as 1: a cache always holds at least one key.
  explicit CacheManager(int capacity)
      : m_lines(static_cast<std::size_t>(std::max(32, std::max(1, capacity)))),
        m_capacity(std::max(1, capacity)),
        m_step(0),
        m_age(m_lines.size(), ~uint64_t{0}),
        m_entryOfSlot(m_lines.size(), -1) {
    m_leaves = 1;
    while (m_leaves < m_lines.size()) m_leaves *= 2;
    m_smallest.assign(2 * m_leaves, ~uint64_t{0});
    for (int32_t s = 0; s < static_cast<int32_t>(m_lines.size()); ++s) m_freeSlots.push(s);
    m_priorities.reserve(static_cast<std::size_t>(m_capacity));
    m_keyToSlot.reserve(static_cast<std::size_t>(m_capacity) + 1);
  }
  CacheManager(const CacheManager&) = delete;
  CacheManager& operator=(const CacheManager&) = delete;

  // The key's record; hit tells whether it already belonged to this key.
  T* fetch(bool& hit, const Key& key) {
    if (const auto* found = m_keyToSlot.find(key)) {
      const int32_t slot = found->second;
      CacheLine<T>& line = m_lines[static_cast<std::size_t>(slot)];
      line.m_stamp = m_step;
      setAge(slot, ageOf(m_step, slot));
      hit = true;
      return &line.m_record;
    }
    hit = false;
    if (static_cast<int32_t>(m_priorities.size()) < m_capacity) {
      const int32_t slot = m_freeSlots.top();
      m_freeSlots.pop();
      m_keyToSlot.set(key, slot);
      CacheLine<T>& line = m_lines[static_cast<std::size_t>(slot)];
      line.m_stamp = m_step;
      setAge(slot, ageOf(m_step, slot));
      m_entryOfSlot[static_cast<std::size_t>(slot)] = static_cast<int32_t>(m_priorities.size());
      m_priorities.push_back({&line.m_stamp, key, slot});
      return &line.m_record;
    }
    // The oldest line: the smallest (stamp, slot), kept at the root of a
    // tree of minima over the slots' ages. The values are distinct (each
    // holds its slot in its low half), so the smallest names its slot.
    const std::size_t oldest = static_cast<std::size_t>(m_smallest[1] & 0xFFFFFFFFu);
    KeyPriority<Key>& evicted = m_priorities[static_cast<std::size_t>(m_entryOfSlot[oldest])];
    m_keyToSlot.erase(evicted.m_key);
    m_keyToSlot.set(key, evicted.m_slot);
    evicted.m_key = key;
    *evicted.m_stamp = m_step;
    setAge(evicted.m_slot, ageOf(m_step, evicted.m_slot));
    return &m_lines[oldest].m_record;
  }

  void newStep() { ++m_step; }

  std::vector<CacheLine<T>> m_lines;  // sized once; slot = index
  std::priority_queue<int32_t, std::vector<int32_t>, std::greater<int32_t>> m_freeSlots;
  PriorityArray<KeyPriority<Key>> m_priorities;  // one per slot in use
  SlotIndex<Key> m_keyToSlot;  // lookup only: nothing depends on its order
  int32_t m_capacity;
  uint32_t m_step;
  // Per slot: the line's stamp and slot as one number, so the smallest is the
  // line to evict; free lines hold the largest value and are never chosen.
  std::vector<uint64_t> m_age;
  std::vector<int32_t> m_entryOfSlot;  // per slot in use: its entry in m_priorities
  // A tree of minima over m_age: leaf m_leaves + slot, node k the smaller of
  // nodes 2k and 2k + 1, the root at 1. A miss in a full cache reads the
  // root instead of every age; each age written climbs the tree.
  std::size_t m_leaves = 1;
  std::vector<uint64_t> m_smallest;

 private:
  void setAge(int32_t slot, uint64_t age) {
    m_age[static_cast<std::size_t>(slot)] = age;
    std::size_t k = m_leaves + static_cast<std::size_t>(slot);
    m_smallest[k] = age;
    for (k /= 2; k >= 1; k /= 2) m_smallest[k] = std::min(m_smallest[2 * k], m_smallest[2 * k + 1]);
  }
  static uint64_t ageOf(uint32_t stamp, int32_t slot) {
    return (uint64_t{stamp} << 32) | static_cast<uint32_t>(slot);
  }
};

}  // namespace Phys
