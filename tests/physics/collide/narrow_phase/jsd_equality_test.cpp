// The sub-distance step of GJK against the plain computation it replaced:
// every sub-determinant worked out up front by a loop over the plan, and the
// nearest point of every candidate subset measured. A seeded table of
// simplices (random, tiny and huge, cube-difference corners, repeated,
// collinear and flat points, signed zeros, infinities and NaN) must leave the
// same verdict, the same points and support pointers in the same order and the
// same weights, bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "physics/collide/narrow_phase/cache_manager.h"
#include "physics/collide/narrow_phase/jsd.h"
#include "physics/collide/shapes/geometry_util.h"
#include "physics/math/vector3.h"

namespace {

namespace plain {

using namespace Phys;

namespace {

// A point j stays out of subset X when it would bring X's nearest point v_X
// no closer to the origin by more than this fraction of |v_X| times the
// simplex's size. Delta_j(X + j) / sum Delta(X) is exactly that gain,
// (w_k - w_j) . v_X, so the bound is set on the gain. A fixed bound on the
// sub-determinants themselves, whose scale grows with the simplex's size to
// the power 2|X|, gave no weight to good points of small simplices and left
// distances to curved shapes several percent long.
constexpr float kRelativeGain = 1.0e-5f;

// Masks have four bits: tables beat the library calls the builtins become
// without a population-count instruction.
constexpr int kPopCount[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
constexpr int kLowestBit[16] = {0, 0, 1, 0, 2, 0, 1, 0, 3, 0, 1, 0, 2, 0, 1, 0};

int popCount(int mask) { return kPopCount[mask & 15]; }

int lowestBit(int mask) { return kLowestBit[mask & 15]; }

// One subset in test order, with its members and the points outside it
// listed in ascending order, so the tests run without bit scans.
struct Subset {
  int mask = 0;
  int size = 0;
  int members[4] = {};
  int others[4] = {};
  int otherCount = 0;
};

// One sub-determinant Delta_j(mask) of the recursion: x = mask without j,
// k = the smallest index of x, `terms` the members of x.
struct FillStep {
  int mask = 0;
  int j = 0;
  int x = 0;
  int k = 0;
  int count = 0;
  int terms[3] = {};
};

// Subsets of n points (the whole set excluded for n = 4), in test order: by
// size, then by their ascending index lists; and the sub-determinants each
// needs, smaller subsets first. Built once; constant after.
struct Plan {
  Subset subsets[15];
  int count = 0;
  FillStep fills[28];
  int fillCount = 0;
};

Subset subsetOf(int mask, int n) {
  Subset s;
  s.mask = mask;
  for (int i = 0; i < n; ++i) {
    if ((mask >> i) & 1)
      s.members[s.size++] = i;
    else
      s.others[s.otherCount++] = i;
  }
  return s;
}

// Larger subsets from smaller ones: sizes ascending, and the whole set of
// n = 4 (never a candidate itself) is still needed for the triangles'
// outside test, so it is filled last.
void addFills(Plan& plan, int mask, int n) {
  for (int j = 0; j < n; ++j) {
    if (((mask >> j) & 1) == 0) continue;
    FillStep& f = plan.fills[plan.fillCount++];
    f.mask = mask;
    f.j = j;
    f.x = mask & ~(1 << j);
    f.k = lowestBit(f.x);
    for (int i = 0; i < n; ++i)
      if ((f.x >> i) & 1) f.terms[f.count++] = i;
  }
}

Plan buildPlan(int n) {
  Plan plan;
  if (n < 2) return plan;
  int masks[16] = {};
  const int full = (1 << n) - 1;
  for (int m = 1; m <= full; ++m)
    if (n < 4 || m != full) masks[plan.count++] = m;
  std::sort(masks, masks + plan.count, [](int a, int b) {
    const int pa = popCount(a);
    const int pb = popCount(b);
    if (pa != pb) return pa < pb;
    for (int i = 0; i < 4; ++i) {
      const bool ia = (a >> i) & 1;
      const bool ib = (b >> i) & 1;
      if (ia != ib) return ia;  // the list holding the smaller index first
    }
    return false;
  });
  for (int t = 0; t < plan.count; ++t) {
    plan.subsets[t] = subsetOf(masks[t], n);
    if (popCount(masks[t]) >= 2) addFills(plan, masks[t], n);
  }
  if (n == 4) addFills(plan, full, n);
  return plan;
}

const Plan& planFor(int n) {
  static const Plan plans[5] = {Plan(), Plan(), buildPlan(2), buildPlan(3), buildPlan(4)};
  return plans[n];
}

// Sub-determinants: d[mask][i] = Delta_i(mask) for i in mask.
struct WorkArea {
  float d[16][4];
};

// Each value sums its terms in ascending index order from 0, so every
// sub-determinant comes out the same bit for bit whatever the plan's layout.
void computeDeterminants(WorkArea& area, const Vector3* w, const Plan& plan, int n) {
  for (int i = 0; i < n; ++i) area.d[1 << i][i] = 1.0f;
  for (int t = 0; t < plan.fillCount; ++t) {
    const FillStep& f = plan.fills[t];
    const Vector3 edge = w[f.k] - w[f.j];
    float sum = 0.0f;
    for (int q = 0; q < f.count; ++q) sum += area.d[f.x][f.terms[q]] * edge.dot(w[f.terms[q]]);
    area.d[f.mask][f.j] = sum;
  }
}

bool allPositive(const WorkArea& area, const Subset& s) {
  for (int q = 0; q < s.size; ++q)
    if (!(area.d[s.mask][s.members[q]] > 0.0f)) return false;
  return true;
}

float determinantSum(const WorkArea& area, const Subset& s) {
  float sum = 0.0f;
  for (int q = 0; q < s.size; ++q) sum += area.d[s.mask][s.members[q]];
  return sum;
}

// `size` is the largest |w| of the simplex.
bool accepted(const WorkArea& area, const Subset& s, const Vector3* w, float size) {
  if (!allPositive(area, s)) return false;
  if (s.otherCount == 0) return true;
  const float sum = determinantSum(area, s);
  Vector3 v(0.0f, 0.0f, 0.0f);
  for (int q = 0; q < s.size; ++q) v += w[s.members[q]] * (area.d[s.mask][s.members[q]] / sum);
  const float bound = kRelativeGain * v.length() * size * sum;
  for (int q = 0; q < s.otherCount; ++q) {
    const int j = s.others[q];
    if (area.d[s.mask | (1 << j)][j] > bound) return false;
  }
  return true;
}

void swapPositions(Vector3* w, GJKCache* cache, int a, int b) {
  std::swap(w[a], w[b]);
  std::swap(cache->m_supportA[a], cache->m_supportA[b]);
  std::swap(cache->m_supportB[a], cache->m_supportB[b]);
}

// Moves the subset's points to the front (members already there stay; the
// others fill the gaps, both in ascending order) and writes the weights.
void apply(const float* memberWeights, int mask, int n, Vector3* w, GJKCache* cache, float* weights) {
  const int m = popCount(mask);
  float placed[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  for (int i = 0; i < m; ++i)
    if ((mask >> i) & 1) placed[i] = memberWeights[i];
  int gap = 0;
  for (int member = m; member < n; ++member) {
    if (((mask >> member) & 1) == 0) continue;
    while ((mask >> gap) & 1) ++gap;
    swapPositions(w, cache, gap, member);
    placed[gap] = memberWeights[member];
    ++gap;
  }
  for (int i = 0; i < 4; ++i) weights[i] = i < m ? placed[i] : 0.0f;
  cache->m_count = m;
}

void weightsOf(const WorkArea& area, const Subset& s, float* out) {
  const float sum = determinantSum(area, s);
  for (int i = 0; i < 4; ++i) out[i] = 0.0f;
  for (int q = 0; q < s.size; ++q) out[s.members[q]] = area.d[s.mask][s.members[q]] / sum;
}

bool positiveCandidate(const WorkArea& area, const Subset& s) {
  return allPositive(area, s) && determinantSum(area, s) > 0.0f;
}

}  // namespace

bool plainJSD(Vector3* w, GJKCache* cache, float* weights) {
  const int n = cache->m_count;
  if (n <= 0 || n > 4) return false;
  if (n == 1) {
    weights[0] = 1.0f;
    return true;
  }
  WorkArea area;
  const Plan& plan = planFor(n);
  computeDeterminants(area, w, plan, n);
  float size = 0.0f;
  for (int i = 0; i < n; ++i) size = std::max(size, w[i].length());
  float memberWeights[4];
  for (int k = 0; k < plan.count; ++k) {
    const Subset& s = plan.subsets[k];
    if (!accepted(area, s, w, size)) continue;
    weightsOf(area, s, memberWeights);
    apply(memberWeights, s.mask, n, w, cache, weights);
    return true;
  }
  if (n == 2) {
    // Both vertices rejected yet the edge not positive: only NaNs get here.
    return false;
  }
  if (n == 3) {
    // Subsets 3, 4 and 5 of the order are the edges {0,1}, {0,2}, {1,2}.
    const Subset* best = &plan.subsets[2];  // vertex 2
    for (int k = 3; k < 6; ++k)
      if (positiveCandidate(area, plan.subsets[k])) best = &plan.subsets[k];
    weightsOf(area, *best, memberWeights);
    apply(memberWeights, best->mask, n, w, cache, weights);
    return true;
  }
  // A tetrahedron: does it enclose the origin?
  const Vector3 q0 = (w[1] - w[0]).cross(w[2] - w[0]);
  const Vector3 q1 = (w[2] - w[0]).cross(w[3] - w[0]);
  const Vector3 q2 = (w[3] - w[0]).cross(w[1] - w[0]);
  const Vector3 q3 = (w[3] - w[1]).cross(w[2] - w[1]);
  const bool f0 = q0.dot(w[0]) > 0.0f;
  const bool f1 = q1.dot(w[0]) > 0.0f;
  const bool f2 = q2.dot(w[0]) > 0.0f;
  const bool f3 = q3.dot(w[2]) > 0.0f;
  if (f0 == f1 && f1 == f2 && f2 == f3) return false;
  int best = -1;
  float bestLength = 0.0f;
  float bestWeights[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  for (int k = 0; k < plan.count; ++k) {
    const Subset& s = plan.subsets[k];
    if (s.size > 1 && !positiveCandidate(area, s)) continue;
    weightsOf(area, s, memberWeights);
    Vector3 point(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < n; ++i)
      if ((s.mask >> i) & 1) point += w[i] * memberWeights[i];
    const float length = point.lengthSqrd();
    if (best < 0 || length < bestLength) {
      best = s.mask;
      bestLength = length;
      std::copy(memberWeights, memberWeights + 4, bestWeights);
    }
  }
  apply(bestWeights, best, n, w, cache, weights);
  return true;
}


}  // namespace plain

using Phys::Vector3;

struct Outcome {
  bool result = false;
  int count = 0;
  Vector3 w[4];
  const Vector3* supportA[4] = {};
  const Vector3* supportB[4] = {};
  float weights[4] = {};
};

bool sameBits(const Outcome& a, const Outcome& b) {
  if (a.result != b.result || a.count != b.count) return false;
  for (int i = 0; i < 4; ++i) {
    if (a.supportA[i] != b.supportA[i] || a.supportB[i] != b.supportB[i]) return false;
    for (const auto& [x, y] : {std::pair{a.w[i].x, b.w[i].x}, std::pair{a.w[i].y, b.w[i].y},
                               std::pair{a.w[i].z, b.w[i].z}, std::pair{a.weights[i], b.weights[i]}})
      if (std::memcmp(&x, &y, sizeof x) != 0) return false;
  }
  return true;
}

template <typename Step>
Outcome runStep(Step step, const Vector3* points, int n, const Vector3* tags) {
  Outcome o;
  Phys::GJKCache cache;
  for (int i = 0; i < 4; ++i) {
    o.w[i] = points[i];
    cache.m_supportA[i] = &tags[i];
    cache.m_supportB[i] = &tags[3 - i];
  }
  cache.m_count = n;
  // Weights past the result are left as the caller set them.
  for (float& x : o.weights) x = 0.0f;
  o.result = step(o.w, &cache, o.weights);
  o.count = cache.m_count;
  for (int i = 0; i < 4; ++i) {
    o.supportA[i] = cache.m_supportA[i];
    o.supportB[i] = cache.m_supportB[i];
  }
  return o;
}

// One seeded simplex of n points of the given kind.
void drawSimplex(Phys::QuickRandom& r, int kind, Vector3* p) {
  const auto unit = [&r] { return r.nextUnit(); };
  const auto around = [&](float scale) { return Vector3(scale * (2 * unit() - 1), scale * (2 * unit() - 1), scale * (2 * unit() - 1)); };
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  switch (kind) {
    case 0:  // ordinary points near the origin
      for (int i = 0; i < 4; ++i) p[i] = around(2.0f);
      break;
    case 1: {  // a small cluster away from the origin: the near end of a contact
      const Vector3 c = around(1.5f);
      for (int i = 0; i < 4; ++i) p[i] = c + around(0.05f);
      break;
    }
    case 2:  // tiny and huge
      for (int i = 0; i < 4; ++i) p[i] = around(i % 2 == 0 ? 1e-4f : 1e3f);
      break;
    case 3:  // corners of the difference of two unit cubes, slightly turned
      for (int i = 0; i < 4; ++i) {
        const float sx = (r.next() & 1) ? 0.5f : -0.5f, sy = (r.next() & 1) ? 0.5f : -0.5f, sz = (r.next() & 1) ? 0.5f : -0.5f;
        p[i] = Vector3(sx + 0.5f + 0.01f * unit(), sy + 0.98f, sz + 0.01f * unit()) - Vector3(-sx, -sy, -sz) * 0.999f;
      }
      break;
    case 4:  // repeated points
      p[0] = around(1.0f);
      for (int i = 1; i < 4; ++i) p[i] = (r.next() % 2 == 0) ? p[r.next() % i] : around(1.0f);
      break;
    case 5: {  // collinear or flat
      const Vector3 a = around(1.0f), b = around(1.0f), c = around(1.0f);
      for (int i = 0; i < 4; ++i) {
        const float s = 3 * unit() - 1, t = (r.next() % 2 == 0) ? 0.0f : 3 * unit() - 1;
        p[i] = a + (b - a) * s + (c - a) * t;
      }
      break;
    }
    case 6:  // exact small integers and signed zeros: ties and zero sub-determinants
      for (int i = 0; i < 4; ++i) {
        p[i] = Vector3(static_cast<float>(r.next() % 3) - 1, static_cast<float>(r.next() % 3) - 1,
                       static_cast<float>(r.next() % 3) - 1);
        if (r.next() % 3 == 0) p[i].x = -0.0f;
      }
      break;
    case 7:  // around the origin on every side
      for (int i = 0; i < 4; ++i) p[i] = around(1.0f) + Vector3(i == 0 ? 1.0f : -0.3f, i == 1 ? 1.0f : -0.3f, i == 2 ? 1.0f : -0.3f);
      break;
    default:  // one coordinate infinite or NaN
      for (int i = 0; i < 4; ++i) p[i] = around(1.0f);
      {
        const float bad[4] = {kInf, -kInf, kNaN, 3.0e38f};
        const int at = r.next() % 4;
        const float value = bad[r.next() % 4];
        if (r.next() % 3 == 0) p[at].x = value; else if (r.next() % 2 == 0) p[at].y = value; else p[at].z = value;
      }
      break;
  }
}

TEST(PhysJSD, EqualsThePlainComputationOnASeededTable) {
  Phys::QuickRandom r(3602u);
  const Vector3 tags[4] = {Vector3(1, 0, 0), Vector3(2, 0, 0), Vector3(3, 0, 0), Vector3(4, 0, 0)};
  int counts[5] = {};  // results by the number of points kept
  for (int q = 0; q < 200000; ++q) {
    const int kind = q % 9;
    const int n = 1 + (q / 9) % 4;
    Vector3 points[4];
    drawSimplex(r, kind, points);
    const Outcome expected = runStep(plain::plainJSD, points, n, tags);
    const Outcome got = runStep(Phys::JSD, points, n, tags);
    ASSERT_TRUE(sameBits(got, expected)) << "simplex " << q << " kind " << kind << " of " << n << " points: "
                                         << got.result << "/" << expected.result << " kept " << got.count << "/"
                                         << expected.count;
    if (expected.result) ++counts[expected.count];
  }
  // Every outcome occurs often: vertices, edges and faces.
  for (int m = 1; m <= 3; ++m) EXPECT_GT(counts[m], 1000) << m;
}

}  // namespace
