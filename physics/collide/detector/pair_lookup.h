// Phys::PairLookup: whether a pair list holds a pair in either order (what
// `CollidablePair::sameAs` decides), by hashing. For a list searched many
// times while it stays as it is: the bad list of a tall pile holds a
// thousand pairs and every interpenetration of every repair pass is looked
// up in it. Short lists are searched as they are; the lookup keeps a
// reference to the list, which must outlive it unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "physics/collide/detector/contact.h"

namespace Phys {

class PairLookup {
 public:
  // Below this many pairs a plain search is quicker than building the set.
  static constexpr std::size_t kHashFrom = 16;

  explicit PairLookup(const std::vector<CollidablePair>& list) : m_list(list) {
    if (list.size() < kHashFrom) return;
    std::size_t slots = 32;
    while (slots < 2 * list.size()) slots *= 2;
    m_mask = slots - 1;
    m_keys.resize(slots);
    m_used.assign(slots, 0);
    for (const CollidablePair& p : list) {
      const Key key = keyOf(p);
      std::size_t i = home(key);
      while (m_used[i] != 0 && m_keys[i] != key) i = (i + 1) & m_mask;
      m_keys[i] = key;
      m_used[i] = 1;
    }
  }

  bool contains(const CollidablePair& pair) const {
    if (m_list.size() < kHashFrom) {
      for (const CollidablePair& p : m_list)
        if (p.sameAs(pair)) return true;
      return false;
    }
    const Key key = keyOf(pair);
    for (std::size_t i = home(key); m_used[i] != 0; i = (i + 1) & m_mask)
      if (m_keys[i] == key) return true;
    return false;
  }

 private:
  using Key = std::pair<const Collidable*, const Collidable*>;
  // Open addressing, linear probing, at most half full: one lookup list is
  // built for each detection pass and each repair pass, and a node per pair
  // cost an allocation each.
  std::size_t home(const Key& k) const {
    const auto a = static_cast<uint64_t>(reinterpret_cast<std::uintptr_t>(k.first));
    const auto b = static_cast<uint64_t>(reinterpret_cast<std::uintptr_t>(k.second));
    return static_cast<std::size_t>(((a * 0x9E3779B97F4A7C15ull) ^ b) * 0xD6E8FEB86659FD93ull >> 32) & m_mask;
  }
  // Both orders of a pair give one key.
  static Key keyOf(const CollidablePair& p) {
    const Collidable* a = p.objectA;
    const Collidable* b = p.objectB;
    return std::less<const Collidable*>()(b, a) ? Key{b, a} : Key{a, b};
  }

  const std::vector<CollidablePair>& m_list;
  std::vector<Key> m_keys;
  std::vector<uint8_t> m_used;
  std::size_t m_mask = 0;
};

}  // namespace Phys
