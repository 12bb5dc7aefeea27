// keepEachPairOnce, the rule by which the phantom events see each pair once:
// the first occurrence of every pair, in either order, stays, in list order.
// It is checked against the rule written out the plain (quadratic) way, on a
// table of cases and on seeded random lists full of reversed duplicates.
#include "physics/collide/detector/penetration_events.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

using Phys::Collidable;
using Phys::CollidablePair;
using Phys::PairList;

// The rule as it was first written: a pair is kept unless an earlier kept pair
// holds the same two collidables in either order.
PairList keptByPlainRule(const PairList& list) {
  PairList kept;
  for (const CollidablePair& p : list)
    if (!Phys::containsPair(kept, p)) kept.push_back(p);
  return kept;
}

// Collidables of their own (no body needed: the rule reads ids and addresses).
// The id counter is put back afterwards, so later tests see the ids they would
// have seen without these.
struct Pool {
  explicit Pool(int n) : counter(Collidable::m_nextFreeID) {
    for (int i = 0; i < n; ++i) items.push_back(std::make_unique<Collidable>(Phys::CD_CXIMPLICIT, nullptr));
  }
  ~Pool() {
    items.clear();
    Collidable::m_nextFreeID = counter;
  }
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;
  Collidable* operator[](int i) const { return items[static_cast<std::size_t>(i)].get(); }
  uint32_t counter;
  std::vector<std::unique_ptr<Collidable>> items;
};

// Pairs written as letters: "ab" is {a, b}.
PairList pairs(const Pool& pool, std::initializer_list<const char*> names) {
  PairList out;
  for (const char* n : names) out.push_back({pool[n[0] - 'a'], pool[n[1] - 'a']});
  return out;
}

bool samePairsInOrder(const PairList& a, const PairList& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].objectA != b[i].objectA || a[i].objectB != b[i].objectB) return false;
  return true;
}

TEST(KeepEachPairOnce, TableOfCases) {
  const Pool pool(5);
  struct Case {
    const char* what;
    PairList in;
    PairList kept;
  };
  const Case cases[] = {
      {"empty", {}, {}},
      {"one pair", pairs(pool, {"ab"}), pairs(pool, {"ab"})},
      {"a repeat", pairs(pool, {"ab", "ab"}), pairs(pool, {"ab"})},
      {"a reversed twin keeps the first order", pairs(pool, {"ba", "ab"}), pairs(pool, {"ba"})},
      {"twins far apart", pairs(pool, {"ab", "cd", "ce", "de", "ba", "dc"}), pairs(pool, {"ab", "cd", "ce", "de"})},
      {"order of first occurrences kept", pairs(pool, {"de", "ab", "ed", "cb", "ba", "bc", "ae"}),
       pairs(pool, {"de", "ab", "cb", "ae"})},
      {"a collidable with itself", pairs(pool, {"aa", "ab", "aa", "ba"}), pairs(pool, {"aa", "ab"})},
      {"nothing repeated", pairs(pool, {"ab", "ac", "ad", "bc"}), pairs(pool, {"ab", "ac", "ad", "bc"})},
  };
  for (const Case& c : cases) {
    PairList list = c.in;
    Phys::keepEachPairOnce(list);
    EXPECT_TRUE(samePairsInOrder(list, c.kept)) << c.what;
    EXPECT_TRUE(samePairsInOrder(list, keptByPlainRule(c.in))) << c.what;
  }
}

TEST(KeepEachPairOnce, MatchesThePlainRuleOnSeededRandomLists) {
  const Pool pool(12);
  std::mt19937 rng(20230923u);
  const auto below = [&rng](uint32_t n) { return static_cast<int>(rng() % n); };
  for (int round = 0; round < 300; ++round) {
    // Few collidables and long lists: most pairs come back, half reversed.
    const int used = 2 + below(11);
    const int length = below(200);
    PairList list;
    for (int i = 0; i < length; ++i) {
      Collidable* a = pool[below(static_cast<uint32_t>(used))];
      Collidable* b = pool[below(static_cast<uint32_t>(used))];
      if (!list.empty() && below(4) == 0) {
        // An earlier pair again, often reversed.
        const CollidablePair& earlier = list[static_cast<std::size_t>(below(static_cast<uint32_t>(list.size())))];
        a = earlier.objectA;
        b = earlier.objectB;
      }
      list.push_back(below(2) == 0 ? CollidablePair{a, b} : CollidablePair{b, a});
    }
    PairList kept = list;
    Phys::keepEachPairOnce(kept);
    ASSERT_TRUE(samePairsInOrder(kept, keptByPlainRule(list))) << "round " << round << ", " << length << " pairs";
    for (std::size_t i = 0; i < kept.size(); ++i)
      for (std::size_t j = i + 1; j < kept.size(); ++j) ASSERT_FALSE(kept[i].sameAs(kept[j])) << "round " << round;
  }
}

// Ids are unique per collidable; should two ever share one, the pairs stay
// apart by their collidables, as the plain rule keeps them.
TEST(KeepEachPairOnce, CollidablesSharingAnIdStayApart) {
  const Pool pool(4);
  pool[2]->m_ID = pool[0]->m_ID;
  pool[3]->m_ID = pool[1]->m_ID;
  const PairList in = pairs(pool, {"ab", "cd", "ba", "ad", "dc", "cb", "da", "ab"});
  PairList list = in;
  Phys::keepEachPairOnce(list);
  EXPECT_TRUE(samePairsInOrder(list, pairs(pool, {"ab", "cd", "ad", "cb"})));
  EXPECT_TRUE(samePairsInOrder(list, keptByPlainRule(in)));
}

}  // namespace
