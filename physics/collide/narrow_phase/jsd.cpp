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

constexpr int popCount(int mask) { return kPopCount[mask & 15]; }

constexpr int lowestBit(int mask) { return kLowestBit[mask & 15]; }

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
  // fillsUpTo[m]: how many fills come before the first for a subset of more
  // than m points (fills go by subset size).
  int fillsUpTo[5] = {};
};

constexpr Subset subsetOf(int mask, int n) {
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
constexpr void addFills(Plan& plan, int mask, int n) {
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

constexpr Plan buildPlan(int n) {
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
  for (int m = 0; m <= 4; ++m) {
    int k = 0;
    while (k < plan.fillCount && popCount(plan.fills[k].mask) <= m) ++k;
    plan.fillsUpTo[m] = k;
  }
  return plan;
}

constexpr Plan kPlans[5] = {Plan(), Plan(), buildPlan(2), buildPlan(3), buildPlan(4)};

const Plan& planFor(int n) { return kPlans[n]; }

// Sub-determinants: d[mask][i] = Delta_i(mask) for i in mask. They are
// worked out by subset size, only as far as the tests reach (`ensure`): a
// vertex or an edge found first never pays for the faces' values.
struct WorkArea {
  float d[16][4];
  const Vector3* w = nullptr;
  int n = 0;
  int filledSize = 1;  // the subsets of up to this many points have their values
};

void startDeterminants(WorkArea& area, const Vector3* w, int n) {
  area.w = w;
  area.n = n;
  area.filledSize = 1;
  for (int i = 0; i < n; ++i) area.d[1 << i][i] = 1.0f;
}

// One sub-determinant: its terms summed in ascending index order from 0, so
// every value comes out the same bit for bit whatever the plan's layout and
// whenever it is asked for. The plan is known when compiling: each fill is
// written out with its indices fixed.
template <int N, int T>
void fill(float (&d)[16][4], const Vector3* w) {
  constexpr FillStep f = kPlans[N].fills[T];
  const Vector3 edge = w[f.k] - w[f.j];
  float sum = 0.0f;
  [&]<int... Q>(std::integer_sequence<int, Q...>) {
    ((sum += d[f.x][f.terms[Q]] * edge.dot(w[f.terms[Q]])), ...);
  }(std::make_integer_sequence<int, f.count>{});
  d[f.mask][f.j] = sum;
}

// The fills of the subsets of exactly `size` points.
template <int N, int Size>
void fillSize(float (&d)[16][4], const Vector3* w) {
  constexpr int begin = kPlans[N].fillsUpTo[Size - 1];
  constexpr int end = kPlans[N].fillsUpTo[Size];
  [&]<int... T>(std::integer_sequence<int, T...>) { (fill<N, begin + T>(d, w), ...); }(
      std::make_integer_sequence<int, end - begin>{});
}

// Makes every sub-determinant of subsets of up to `Size` points (at most N)
// available.
template <int N, int Size>
void ensure(WorkArea& area) {
  constexpr int top = Size < N ? Size : N;
  if (area.filledSize >= top) return;
  if constexpr (top >= 2)
    if (area.filledSize < 2) fillSize<N, 2>(area.d, area.w);
  if constexpr (top >= 3)
    if (area.filledSize < 3) fillSize<N, 3>(area.d, area.w);
  if constexpr (top >= 4)
    if (area.filledSize < 4) fillSize<N, 4>(area.d, area.w);
  area.filledSize = top;
}

// Every sub-determinant, for the fallbacks.
void fillAll(WorkArea& area) {
  if (area.n == 2) ensure<2, 4>(area);
  if (area.n == 3) ensure<3, 4>(area);
  if (area.n == 4) ensure<4, 4>(area);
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

// Johnson's test of subset K of the plan for N points. `size` is the
// largest |w| of the simplex.
template <int N, int K>
bool accepted(WorkArea& area, const Vector3* w, float size) {
  static constexpr Subset s = kPlans[N].subsets[K];
  ensure<N, s.size>(area);
  if (!allPositive(area, s)) return false;
  if constexpr (s.otherCount == 0) {
    return true;
  } else {
    ensure<N, s.size + 1>(area);
    const float sum = determinantSum(area, s);
    // Two verdicts that need no nearest point: the point v below is a convex
    // combination of the members, so its computed length stays below twice
    // the largest |w| (rounding adds a few ulps at most), and the products
    // that make `bound` never decrease as a factor grows (all are >= 0). A
    // value above the same products with 2 * size in place of |v| is above
    // the bound; and when no value is above 0 none can be above the bound,
    // which is >= 0 or NaN. A NaN among the members' points makes their
    // values NaN, never above.
    const float ceiling = kRelativeGain * (2.0f * size) * size * sum;
    bool anyPositive = false;
    for (int q = 0; q < s.otherCount; ++q) {
      const float value = area.d[s.mask | (1 << s.others[q])][s.others[q]];
      if (value > ceiling) return false;
      anyPositive = anyPositive || value > 0.0f;
    }
    if (!anyPositive) return true;
    Vector3 v(0.0f, 0.0f, 0.0f);
    for (int q = 0; q < s.size; ++q) v += w[s.members[q]] * (area.d[s.mask][s.members[q]] / sum);
    const float bound = kRelativeGain * v.length() * size * sum;
    for (int q = 0; q < s.otherCount; ++q) {
      const int j = s.others[q];
      if (area.d[s.mask | (1 << j)][j] > bound) return false;
    }
    return true;
  }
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

// The subsets from K on in the plan's order: the first accepted is applied.
template <int N, int K>
bool firstAccepted(WorkArea& area, Vector3* w, float size, GJKCache* cache, float* weights) {
  if constexpr (K == kPlans[N].count) {
    return false;
  } else {
    if (accepted<N, K>(area, w, size)) {
      static constexpr Subset s = kPlans[N].subsets[K];
      float memberWeights[4];
      weightsOf(area, s, memberWeights);
      apply(memberWeights, s.mask, N, w, cache, weights);
      return true;
    }
    return firstAccepted<N, K + 1>(area, w, size, cache, weights);
  }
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
  startDeterminants(area, w, n);
  float size = 0.0f;
  for (int i = 0; i < n; ++i) size = std::max(size, w[i].length());
  if (n == 2 ? firstAccepted<2, 0>(area, w, size, cache, weights)
             : n == 3 ? firstAccepted<3, 0>(area, w, size, cache, weights)
                      : firstAccepted<4, 0>(area, w, size, cache, weights))
    return true;
  float memberWeights[4];
  fillAll(area);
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
