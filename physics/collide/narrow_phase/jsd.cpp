// Phys::JSD (see jsd.h).
#include "physics/collide/narrow_phase/jsd.h"

#include <algorithm>
#include <utility>

namespace Phys {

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

bool JSD(Vector3* w, GJKCache* cache, float* weights) {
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

}  // namespace Phys
