// The hashed pair lookup against the plain search of the list (either order,
// a collidable paired with itself, repeats), over seeded lists short and long.
#include "physics/collide/detector/pair_lookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "physics/collide/detector/internal_collide.h"
#include "physics/collide/shapes/geometry_util.h"

namespace {

TEST(PhysPairLookup, AnswersAsThePlainSearchOnSeededLists) {
  std::vector<std::unique_ptr<Phys::Collidable>> pool;
  for (int i = 0; i < 40; ++i) pool.push_back(std::make_unique<Phys::Collidable>(Phys::CD_CXIMPLICIT, nullptr));
  Phys::QuickRandom random(3602u);
  // From the draw's high bits: the low bits of successive draws repeat in short cycles.
  const auto pick = [&] {
    const auto i = static_cast<std::size_t>(random.nextUnit() * static_cast<float>(pool.size()));
    return pool[std::min(i, pool.size() - 1)].get();
  };
  int found = 0;
  for (const std::size_t size : {0u, 1u, 5u, 15u, 16u, 17u, 60u, 400u}) {
    Phys::PairList list;
    for (std::size_t k = 0; k < size; ++k) {
      Phys::Collidable* a = pick();
      list.push_back({a, k % 7 == 3 ? a : pick()});
      if (k % 5 == 2) list.push_back({list.back().objectB, list.back().objectA});  // listed both ways
    }
    const Phys::PairLookup lookup(list);
    for (int q = 0; q < 2000; ++q) {
      Phys::Collidable* a = pick();
      const Phys::CollidablePair asked{a, q % 11 == 0 ? a : pick()};
      const bool expected = Phys::containsPair(list, asked);
      ASSERT_EQ(lookup.contains(asked), expected) << "list of " << size << ", query " << q;
      found += expected ? 1 : 0;
    }
  }
  EXPECT_GT(found, 1000);  // the lists hold many of the pairs asked
}

}  // namespace
