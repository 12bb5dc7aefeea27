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
#include <unordered_set>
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
    m_keys.reserve(list.size());
    for (const CollidablePair& p : list) m_keys.insert(keyOf(p));
  }

  bool contains(const CollidablePair& pair) const {
    if (m_list.size() < kHashFrom) {
      for (const CollidablePair& p : m_list)
        if (p.sameAs(pair)) return true;
      return false;
    }
    return m_keys.count(keyOf(pair)) != 0;
  }

 private:
  using Key = std::pair<const Collidable*, const Collidable*>;
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      const auto a = reinterpret_cast<std::uintptr_t>(k.first);
      const auto b = reinterpret_cast<std::uintptr_t>(k.second);
      return std::hash<std::uintptr_t>()(a * 0x9E3779B97F4A7C15ull ^ b);
    }
  };
  // Both orders of a pair give one key.
  static Key keyOf(const CollidablePair& p) {
    const Collidable* a = p.objectA;
    const Collidable* b = p.objectB;
    return std::less<const Collidable*>()(b, a) ? Key{b, a} : Key{a, b};
  }

  const std::vector<CollidablePair>& m_list;
  std::unordered_set<Key, KeyHash> m_keys;
};

}  // namespace Phys
