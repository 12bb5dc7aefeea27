// The pair queries' reuse of narrow-phase answers (pair_memo.h) against the
// routines run every time: the same contacts, verdicts and cache lines, query
// after query, also when a pair's cache line was lost to other pairs between
// two queries at the same pose and refilled afresh.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "rigs/physics/collide_bodies.h"

namespace {

// What one query shows: its verdict, its contacts and the pair's line, as bytes.
struct Seen {
  bool penetrating = false;
  std::vector<float> contacts;
  std::vector<float> line;
  bool operator==(const Seen& o) const {
    return penetrating == o.penetrating && bitsOf(contacts) == bitsOf(o.contacts) && bitsOf(line) == bitsOf(o.line);
  }
  static std::vector<uint32_t> bitsOf(const std::vector<float>& v) {
    std::vector<uint32_t> out(v.size());
    if (!v.empty()) std::memcpy(out.data(), v.data(), v.size() * sizeof(float));
    return out;
  }
};

void addPoint(std::vector<float>& out, const Phys::ContactPoint& c) {
  for (const Phys::Vector3* v : {&c.m_normal, &c.m_position, &c.m_pointA, &c.m_pointB})
    out.insert(out.end(), {v->x, v->y, v->z});
  out.push_back(c.m_distance);
}

// The line held for the key, read without fetching it (a fetch would age it).
template <typename Manager, typename Points>
std::vector<float> lineOf(const Manager& m, int64_t key, Points points) {
  std::vector<float> out;
  const auto found = m.m_keyToSlot.find(key);
  if (found == m.m_keyToSlot.end()) return out;
  for (const Phys::ContactPoint& c : points(m.m_lines[static_cast<std::size_t>(found->second)].m_record))
    addPoint(out, c);
  return out;
}

enum class Pair { CubeOnPlane, CubeOnCube, SphereOnCube };

// Three queries of one pair at one pose; between the first two, 200 other
// keys pass through both caches, so the pair's line is lost and refilled.
std::vector<Seen> queries(Pair kind, bool reuse) {
  phys_test::CollideScene s;
  s.internal().m_reuseNarrowPhase = reuse;
  Phys::RigidBody* ground = nullptr;
  if (kind == Pair::CubeOnPlane)
    ground = s.plane(Phys::Vector3(0.0f, 1.0f, 0.0f), 0.0f);
  else
    ground = s.box(Phys::Vector3(0.5f, 0.5f, 0.5f), 0.0f, Phys::Vector3(0.0f, 0.5f, 0.0f),
                   Phys::Quaternion(0.98877108f, 0.0f, 0.14943813f, 0.0f));
  Phys::RigidBody* top = kind == Pair::SphereOnCube
                             ? s.sphere(0.5f, 1.0f, Phys::Vector3(0.1f, 1.55f, 0.05f))
                             : s.box(Phys::Vector3(0.5f, 0.5f, 0.5f), 1.0f, Phys::Vector3(0.1f, 1.55f, 0.05f));
  if (kind == Pair::CubeOnPlane) phys_test::CollideScene::place(top, Phys::Vector3(0.1f, 0.55f, 0.05f));
  Phys::InternalCollide& d = s.internal();
  Phys::Collidable* a = s.c(top);
  Phys::Collidable* b = s.c(ground);
  if (a->m_type < b->m_type || (a->m_type == b->m_type && a->m_ID < b->m_ID)) std::swap(a, b);
  const int64_t key = Phys::CollidablePair{a, b}.getKey();
  std::vector<Seen> out;
  for (int k = 0; k < 3; ++k) {
    if (k == 1) {
      bool hit = false;
      for (int64_t other = 1; other <= 200; ++other) {
        d.m_pairs.m_GJKCacheManager.fetch(hit, (int64_t{1} << 40) + other);
        d.m_pairs.m_manifoldCacheManager.fetch(hit, (int64_t{1} << 40) + other);
      }
    }
    Seen seen;
    std::vector<Phys::CollisionDetails> contacts;
    d.collidePair(top, ground, seen.penetrating, contacts);
    for (const Phys::CollisionDetails& c : contacts) addPoint(seen.contacts, c.m_contact);
    seen.line = kind == Pair::CubeOnPlane
                    ? lineOf(d.m_pairs.m_manifoldCacheManager, key, [](const Phys::ManifoldCache& l) { return l.m_points; })
                    : lineOf(d.m_pairs.m_GJKCacheManager, key, [](const Phys::GJKCache& l) { return l.m_points; });
    out.push_back(seen);
  }
  return out;
}

TEST(PhysPairMemo, RepeatedPairQueriesLeaveWhatTheRoutinesLeave) {
  for (const Pair kind : {Pair::CubeOnPlane, Pair::CubeOnCube, Pair::SphereOnCube}) {
    SCOPED_TRACE(static_cast<int>(kind));
    const std::vector<Seen> plain = queries(kind, false);
    const std::vector<Seen> reused = queries(kind, true);
    ASSERT_EQ(plain.size(), reused.size());
    for (std::size_t k = 0; k < plain.size(); ++k) {
      EXPECT_FALSE(plain[k].contacts.empty()) << "query " << k << ": the pair should touch";
      EXPECT_TRUE(reused[k] == plain[k]) << "query " << k;
    }
    if (kind == Pair::CubeOnPlane) {
      EXPECT_FALSE(plain[2].line.empty()) << "the pair keeps points";
    }
  }
}

}  // namespace
