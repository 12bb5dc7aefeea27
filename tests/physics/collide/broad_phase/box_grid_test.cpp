// The band index of the sweeps against the plain walks it replaces: the grid's
// answers against a box-by-box scan of the band over seeded tables of boxes
// (piles, scatter, far-flung, flat, swapped corners, infinities, NaN), and the
// detector's full and set sweeps with the index against the same sweeps
// walking every band, pair for pair and in order.
#include "physics/collide/broad_phase/box_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "rigs/physics/collide_bodies.h"
#include "physics/collide/broad_phase/broad_phase.h"
#include "physics/collide/detector/internal_collide.h"
#include "physics/collide/shapes/geometry_util.h"

namespace {

using Phys::AABB;
using Phys::Vector3;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The reference answer: indices in ascending order from the half-open band [from, to), cut off at
// the table's end. The cut matters because the queries below pass a to beyond the table, such as n
// + 3.
std::vector<uint32_t> plainBand(const std::vector<AABB>& boxes, const AABB& box, std::size_t from, std::size_t to) {
  std::vector<uint32_t> out;
  for (std::size_t j = from; j < to && j < boxes.size(); ++j)
    if (Phys::boxesOverlap(box, boxes[j])) out.push_back(static_cast<uint32_t>(j));
  return out;
}

struct Table {
  std::string name;
  std::vector<AABB> boxes;
};

// A box around a centre with half widths, in the order the seeded draws give.
AABB around(const Vector3& c, float hx, float hy, float hz) {
  return AABB(Vector3(c.x - hx, c.y - hy, c.z - hz), Vector3(c.x + hx, c.y + hy, c.z + hz));
}

// One generator feeds the tables in turn, so adding or dropping a draw in one table changes the
// random boxes of those after it. The fixed seed keeps a failing query repeatable.
std::vector<Table> seededTables() {
  Phys::QuickRandom r(36u);
  const auto unit = [&r] { return r.nextUnit(); };
  std::vector<Table> tables;
  {
    Table t{"a pile 10 wide and 12 high", {}};
    // Each layer holds 100 boxes: i = 237 lands at x 7.7, y 2.2, z 3.3 before the jitter. The
    // boxes are 1.1 wide at a pitch of 1.1, so the jitter alone decides whether neighbours
    // overlap.
    for (int i = 0; i < 1200; ++i)
      t.boxes.push_back(around(Vector3(1.1f * static_cast<float>(i % 10) + 0.2f * unit(),
                                       1.1f * static_cast<float>(i / 100) + 0.2f * unit(),
                                       1.1f * static_cast<float>((i / 10) % 10) + 0.2f * unit()),
                               0.55f, 0.55f, 0.55f));
    tables.push_back(std::move(t));
  }
  {
    Table t{"scatter of mixed sizes", {}};
    for (int i = 0; i < 700; ++i)
      t.boxes.push_back(around(Vector3(40 * unit() - 20, 40 * unit() - 20, 40 * unit() - 20), 3 * unit(),
                               3 * unit(), 3 * unit()));
    tables.push_back(std::move(t));
  }
  {
    Table t{"a few far-flung among a cluster, long slabs", {}};
    for (int i = 0; i < 400; ++i) {
      // Eleven of the 400 boxes (i = 0, 37, ... 370) are thrown far out in x and y, while z stays
      // with the cluster. A draw of 0.9 makes far 400,000, and a following draw of 0.5 then puts a
      // coordinate at 1,000,000.
      const float far = i % 37 == 0 ? 1e6f * (unit() - 0.5f) : 1.0f;
      t.boxes.push_back(around(Vector3(far * 5 * unit(), far * 5 * unit(), 5 * unit()), 0.5f, 0.5f, 0.5f));
    }
    // These slabs are 0.2 thick in y but run from -50 to 50 in z, right through the cluster and
    // far beyond it.
    for (int i = 0; i < 20; ++i) t.boxes.push_back(around(Vector3(0, 5 * unit(), 0), 1, 0.1f, 50));
    tables.push_back(std::move(t));
  }
  {
    Table t{"flat and point boxes on a few values", {}};
    for (int i = 0; i < 300; ++i) {
      // Only 4 x 3 x 5 = 60 centres exist for 300 boxes, so repeats are certain and many faces lie
      // at exactly equal coordinates. No box has any height, and where i is a multiple of 6 it is
      // a single point.
      const Vector3 c(static_cast<float>(r.next() % 4), static_cast<float>(r.next() % 3),
                      static_cast<float>(r.next() % 5));
      t.boxes.push_back(around(c, i % 2 == 0 ? 0.0f : 0.5f, 0.0f, i % 3 == 0 ? 0.0f : 1.0f));
    }
    tables.push_back(std::move(t));
  }
  {
    Table t{"swapped corners, infinities and NaN among ordinary boxes", {}};
    for (int i = 0; i < 500; ++i) {
      AABB b = around(Vector3(10 * unit(), 10 * unit(), 10 * unit()), unit(), unit(), unit());
      // Seven of the ten cases spoil a box and three leave it ordinary. A comparison with NaN is
      // false, so the outcome hangs on how boxesOverlap words its tests; the grid has to agree
      // with it there too.
      switch (r.next() % 10) {
        case 0: std::swap(b.m_min.y, b.m_max.y); break;
        case 1: std::swap(b.m_min.z, b.m_max.z); break;
        case 2: b.m_max.y = kInf; break;
        case 3: b.m_min.z = -kInf; break;
        case 4: b.m_min.y = kNaN; break;
        case 5: b.m_max.x = kNaN; break;
        case 6: b = AABB(); break;  // the empty box
        default: break;
      }
      t.boxes.push_back(b);
    }
    tables.push_back(std::move(t));
  }
  {
    Table t{"all in one place", {}};
    // With no spread between the centres, a query that meets one box must return the whole band.
    for (int i = 0; i < 100; ++i) t.boxes.push_back(around(Vector3(3, 3, 3), 1, 1, 1));
    tables.push_back(std::move(t));
  }
  // An empty table still goes through build and the queries, some with a to of 3, and must add
  // nothing.
  tables.push_back(Table{"nothing", {}});
  {
    Table t{"only infinite across", {}};
    // Neither y nor z offers a finite edge here; only x is bounded.
    for (int i = 0; i < 50; ++i) t.boxes.push_back(AABB(Vector3(unit(), -kInf, -kInf), Vector3(unit() + 1, kInf, kInf)));
    tables.push_back(std::move(t));
  }
  return tables;
}

TEST(PhysBoxGrid, AnswersEqualTheBandScanOnSeededTables) {
  Phys::QuickRandom r(3636u);
  const auto unit = [&r] { return r.nextUnit(); };
  // The same grid is rebuilt for each table, so anything build kept from a larger earlier table
  // would show up as wrong indices.
  Phys::BoxGrid grid;
  long answered = 0;
  for (const Table& t : seededTables()) {
    SCOPED_TRACE(t.name);
    grid.build(t.boxes.data(), t.boxes.size());
    const std::size_t n = t.boxes.size();
    for (int q = 0; q < 3000; ++q) {
      AABB box;
      if (n != 0 && q % 2 == 0) {
        // One of the table's own boxes, grown a little: what the sweeps ask.
        box = t.boxes[static_cast<std::size_t>(r.next()) % n];
        box.m_max.y += 0.1f * unit();
      } else {
        const Vector3 lo(60 * unit() - 30, 60 * unit() - 30, 60 * unit() - 30);
        box = AABB(lo, lo + Vector3(8 * unit(), 8 * unit(), 8 * unit()));
        // When the table has boxes only odd q come here, so each of these four forms turns up once
        // in 194 queries: q = 1, 195, 389 and so on for the first, 16 times in all.
        if (q % 97 == 1) box.m_max.y = kInf;
        if (q % 97 == 3) box.m_min.z = kNaN;
        if (q % 97 == 5) std::swap(box.m_min.y, box.m_max.y);
        if (q % 97 == 7) box = AABB(Vector3(-kInf, -kInf, -kInf), Vector3(kInf, kInf, kInf));
      }
      const std::size_t from = n == 0 ? 0 : static_cast<std::size_t>(r.next()) % (n + 1);
      // The band may be empty or overrun the table. With n = 100, from = 80 and a remainder of 50,
      // to is 130 and the scan stops at 100; from itself may equal n.
      const std::size_t to = q % 5 == 0 ? n + 3 : from + static_cast<std::size_t>(r.next()) % (n + 1);
      std::vector<uint32_t> got{7777u};  // answers are appended after what is there
      grid.query(box, from, to, got);
      std::vector<uint32_t> expected{7777u};
      const std::vector<uint32_t> band = plainBand(t.boxes, box, from, to);
      expected.insert(expected.end(), band.begin(), band.end());
      // Comparing whole vectors also checks order and repeats: a box reported twice or out of
      // ascending order fails, as does a lost leading 7777.
      ASSERT_EQ(got, expected) << "query " << q << " band " << from << ".." << to;
      answered += static_cast<long>(band.size());
    }
  }
  EXPECT_GT(answered, 10000);  // the tables overlap often enough to mean something
}

TEST(PhysBoxGrid, CellsStayBoundedAndTheFarOrInfiniteGoWide) {
  Phys::BoxGrid grid;
  std::vector<AABB> boxes;
  for (int i = 0; i < 10000; ++i)
    boxes.push_back(around(Vector3(0, static_cast<float>(i), static_cast<float>(i % 100)), 0.5f, 0.5f, 0.5f));
  boxes.push_back(AABB(Vector3(0, -kInf, 0), Vector3(1, 1, 1)));
  boxes.push_back(around(Vector3(0, 5000, 50), 1, 5000, 50));  // covers the whole grid
  grid.build(boxes.data(), boxes.size());
  EXPECT_LE(grid.cellsY(), Phys::BoxGrid::kMaxCellsPerAxis);
  EXPECT_LE(grid.cellsZ(), Phys::BoxGrid::kMaxCellsPerAxis);
  // The count is exact: both boxes added last must go wide, and none of the 10,000 ordinary ones
  // may.
  EXPECT_EQ(grid.wideCount(), 2u);
}

// Bodies for the sweep comparisons: spheres and convex boxes jumbled in a
// tall heap (many overlapping), some asleep, a fixed plane and a fixed box.
struct Heap {
  explicit Heap(int count, uint32_t seed) {
    Phys::QuickRandom r(seed);
    scene.plane(Vector3(0, 1, 0), 0.0f);
    scene.box(Vector3(3, 0.5f, 3), 0.0f, Vector3(4, 1, 4));
    for (int i = 0; i < count; ++i) {
      // Forty bodies share a level and levels are 0.9 apart, so 400 bodies start from base heights
      // of 0.5 up to 8.6.
      const Vector3 at(8 * r.nextUnit(), 0.5f + 0.9f * static_cast<float>(i / 40) + 0.5f * r.nextUnit(),
                       8 * r.nextUnit());
      Phys::RigidBody* b = i % 2 == 0 ? scene.sphere(0.5f, 1.0f, at)
                                      : scene.box(Vector3(0.5f, 0.4f, 0.3f), 1.0f, at,
                                                  phys_test::rotation(r.nextUnit(), Vector3(0, 1, 0)));
      if (i % 9 == 4) b->setActive(false, false);
      bodies.push_back(b);
    }
    // Some boxes whose extents on the sweep axis just touch: the band ends
    // where a minimum equals the maximum, included.
    for (std::size_t i = 0; i + 1 < bodies.size(); i += 11) {
      Phys::AABB& a = scene.c(bodies[i])->m_AABB;
      Phys::AABB& b = scene.c(bodies[i + 1])->m_AABB;
      // Copying the whole box first gives b the same y and z range as a, leaving x alone to
      // decide. If a spans 2 to 3 in x, b becomes 3 to 4 and they share just the plane x = 3.
      b = a;
      b.m_min.x = a.m_max.x;
      b.m_max.x = a.m_max.x + 1.0f;
    }
    scene.internal().updateLists(false, true);
  }
  phys_test::CollideScene scene;
  // Borrowed pointers to the jumbled bodies, without the fixed plane and box. The scene owns them,
  // so destroying one means dropping it here and resetting its owner in scene.bodies.
  std::vector<Phys::RigidBody*> bodies;
};

// Runs one sweep, full when set is null, and returns a copy of its pairs, since the next call
// clears the detector's list. The index is left switched on afterwards, whatever it was before.
Phys::PairList candidatesOf(Phys::InternalCollide& d, bool indexed, const std::vector<Phys::Collidable*>* set) {
  d.m_broadPhase.setIndexBands(indexed);
  d.m_candidatePairs.clear();
  if (set == nullptr)
    d.aabbSweep();
  else
    d.sweep(*set);
  Phys::PairList out = d.m_candidatePairs;
  d.m_broadPhase.setIndexBands(true);
  return out;
}

void expectSamePairs(const Phys::PairList& got, const Phys::PairList& expected) {
  // The sizes are settled first so that expected[k] stays in range. A failure here leaves only
  // this helper; the calling test carries on.
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t k = 0; k < got.size(); ++k) {
    EXPECT_EQ(got[k].objectA, expected[k].objectA) << "pair " << k;
    EXPECT_EQ(got[k].objectB, expected[k].objectB) << "pair " << k;
  }
}

TEST(PhysBroadPhase, IndexedSweepsGiveThePlainSweepsPairsInOrder) {
  for (const uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    Heap heap(400, seed);
    Phys::InternalCollide& d = heap.scene.internal();
    const Phys::PairList full = candidatesOf(d, false, nullptr);
    // Guards against a comparison of nearly empty lists, which would prove little.
    ASSERT_GT(full.size(), 400u);
    expectSamePairs(candidatesOf(d, true, nullptr), full);

    // The set sweeps run after the pass's sweep and see bodies moved since:
    // live boxes no longer match the pass's extents.
    Phys::QuickRandom r(seed * 7u);
    for (std::size_t i = 0; i < heap.bodies.size(); i += 5) {
      Phys::RigidBody* b = heap.bodies[i];
      if (!b->isActive()) continue;
      phys_test::CollideScene::place(
          b, b->m_position + Vector3(0.6f * r.nextUnit() - 0.3f, 0.6f * r.nextUnit() - 0.3f, 0.6f * r.nextUnit() - 0.3f),
          b->m_rotation);
    }
    for (const std::size_t size : {1u, 7u, 40u, 120u, 400u}) {
      std::vector<Phys::Collidable*> set;
      // Makes size picks and skips sleepers and repeats, so the set can end up smaller than size,
      // even empty. Its order is that of the picks.
      for (std::size_t k = 0; k < size && set.size() < size; ++k) {
        Phys::RigidBody* b = heap.bodies[(static_cast<std::size_t>(r.next()) + k) % heap.bodies.size()];
        if (b->isActive() && std::find(set.begin(), set.end(), heap.scene.c(b)) == set.end())
          set.push_back(heap.scene.c(b));
      }
      SCOPED_TRACE(size);
      // Both sweeps must see the same bodies and set, so they run back to back before any body is
      // destroyed.
      const Phys::PairList plain = candidatesOf(d, false, &set);
      expectSamePairs(candidatesOf(d, true, &set), plain);
      // Bodies destroyed between set sweeps leave the pass's extents shorter.
      for (int gone = 0; gone < 3; ++gone) {
        Phys::RigidBody* victim = heap.bodies.back();
        // The set holds raw pointers, so destruction stops at the first body from the back that
        // belongs to it. At most three go per size, and no full sweep follows, so later set sizes
        // meet the older extents.
        if (std::find(set.begin(), set.end(), heap.scene.c(victim)) != set.end()) break;
        heap.bodies.pop_back();
        for (auto& owned : heap.scene.bodies)
          if (owned.get() == victim) owned.reset();
      }
    }
  }
}

}  // namespace
