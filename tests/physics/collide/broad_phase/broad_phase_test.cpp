// Phys::BroadPhase on its own: bare collidables with hand-set boxes and a
// sink that records what it is offered, no detector and no bodies.
#include "physics/collide/broad_phase/broad_phase.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

using Phys::AABB;
using Phys::Collidable;
using Phys::Vector3;

struct Recorder : Phys::PairSink {
  void offer(Collidable* a, Collidable* b) override { pairs.emplace_back(a, b); }
  std::vector<std::pair<Collidable*, Collidable*>> pairs;
};

struct Boxes {
  Collidable* add(const Vector3& low, const Vector3& high) {
    owned.push_back(std::make_unique<Collidable>(Phys::CD_CXIMPLICIT, nullptr));
    owned.back()->m_AABB = AABB(low, high);
    return owned.back().get();
  }
  std::vector<std::unique_ptr<Collidable>> owned;
};

Collidable* unitAt(Boxes& boxes, float x, float y = 0.0f) {
  return boxes.add(Vector3(x, y, 0), Vector3(x + 1, y + 1, 1));
}

using Pairs = std::vector<std::pair<Collidable*, Collidable*>>;

TEST(PhysBroadPhaseAlone, OffersEachOverlapOnceAwakeFirstThenSleepersThenFixed) {
  Boxes boxes;
  Collidable* a = unitAt(boxes, 0.0f);
  Collidable* b = unitAt(boxes, 0.5f);
  Collidable* touching = unitAt(boxes, 1.5f);     // b's high x face: offered, faces touching count
  Collidable* above = unitAt(boxes, 0.2f, 5.0f);  // overlaps on x only: never offered between awake boxes
  Collidable* sleeper = unitAt(boxes, 0.9f);
  Collidable* sleeperFar = unitAt(boxes, 9.0f);
  Collidable* ground = boxes.add(Vector3(-10, -1, -10), Vector3(10, 0, 10));
  Phys::BroadPhase broad;
  Recorder r;
  // Listed out of order: the sweep sorts by the boxes' low x.
  broad.sweepAll({touching, above, b, a}, {sleeperFar, sleeper}, {ground}, r);
  // Each awake box in x order: its awake partners by the full box test, then
  // the sleepers and the fixed by the x extents alone (strictly), which the
  // sink's own box test finishes.
  const Pairs expected{{a, b},        {a, sleeper}, {a, ground}, {above, sleeper},    {above, ground},
                       {b, touching}, {b, sleeper}, {b, ground}, {touching, sleeper}, {touching, ground}};
  EXPECT_EQ(r.pairs, expected);
}

TEST(PhysBroadPhaseAlone, SleepersAreOnlyReadAgainWhenToldOrMoved) {
  Boxes boxes;
  Collidable* a = unitAt(boxes, 0.0f);
  Collidable* s1 = unitAt(boxes, 5.0f);
  Collidable* s2 = unitAt(boxes, 0.5f);
  Phys::BroadPhase broad;
  Recorder r;
  broad.sweepAll({a}, {s1}, {}, r);
  EXPECT_TRUE(r.pairs.empty());
  // A sleeper joining its list without a word: the kept extents still hold
  // the old list; after sleepersChanged the new one is read.
  broad.sweepAll({a}, {s1, s2}, {}, r);
  EXPECT_TRUE(r.pairs.empty());
  broad.sleepersChanged();
  broad.sweepAll({a}, {s1, s2}, {}, r);
  EXPECT_EQ(r.pairs, (Pairs{{a, s2}}));
  // A sleeper placed by hand (its box no longer its extent's) is seen moved.
  r.pairs.clear();
  s1->m_AABB = AABB(Vector3(0.2f, 0, 0), Vector3(1.2f, 1, 1));
  broad.sweepAll({a}, {s1, s2}, {}, r);
  EXPECT_EQ(r.pairs.size(), 2u);
  // Forgotten: no longer offered, even while the lists still name them.
  r.pairs.clear();
  broad.forget(s1);
  broad.forget(s2);
  broad.sweepAll({a}, {s1, s2}, {}, r);
  EXPECT_TRUE(r.pairs.empty());
}

TEST(PhysBroadPhaseAlone, SetSweepSkipsTheSetsPartnersAmongTheAwakeAndReadsLiveBoxes) {
  Boxes boxes;
  Collidable* a = unitAt(boxes, 0.0f);
  Collidable* b = unitAt(boxes, 0.5f);
  Collidable* c = unitAt(boxes, 3.0f);
  Phys::BroadPhase broad;
  Recorder r;
  broad.sweepAll({a, b, c}, {}, {}, r);
  ASSERT_EQ(r.pairs, (Pairs{{a, b}}));
  r.pairs.clear();
  // The set {a, b}: a meets b as set members, once; b (not in the set) is
  // never offered again as an awake partner of a.
  broad.sweepSet({b, a}, {}, {}, r);
  EXPECT_EQ(r.pairs, (Pairs{{a, b}}));
  // c moved onto a after the pass: its live box counts, the pass's band order stays.
  r.pairs.clear();
  c->m_AABB = AABB(Vector3(0.8f, 0, 0), Vector3(3.8f, 1, 1));
  broad.sweepSet({a}, {}, {}, r);
  EXPECT_EQ(r.pairs, (Pairs{{a, b}}));  // c's extent from the pass starts at x 3: outside a's band
  r.pairs.clear();
  broad.sweepSet({c}, {}, {}, r);
  EXPECT_EQ(r.pairs, (Pairs{{c, a}, {c, b}}));  // c's own extent spans x 0.8..3.8
}

}  // namespace
