// Phys::JSD (see jsd.h).
#include "physics/collide/jsd.h"

#include <algorithm>
#include <utility>

namespace Phys {

namespace {

constexpr float kEpsilon = 9.99999975e-06f;

// Masks have four bits: tables beat the library calls the builtins become
// without a population-count instruction.
constexpr int kPopCount[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
constexpr int kLowestBit[16] = {0, 0, 1, 0, 2, 0, 1, 0, 3, 0, 1, 0, 2, 0, 1, 0};

int popCount(int mask) { return kPopCount[mask & 15]; }

int lowestBit(int mask) { return kLowestBit[mask & 15]; }

// Subsets of n points (the whole set excluded for n = 4), in test order: by
// size, then by their ascending index lists. Built once; constant after.
struct SubsetOrder {
  int masks[15] = {};
  int count = 0;
};

SubsetOrder buildOrder(int n) {
  SubsetOrder o;
  const int full = (1 << n) - 1;
  for (int m = 1; m <= full; ++m)
    if (n < 4 || m != full) o.masks[o.count++] = m;
  std::sort(o.masks, o.masks + o.count, [](int a, int b) {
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
  return o;
}

const SubsetOrder& orderFor(int n) {
  static const SubsetOrder orders[5] = {SubsetOrder(), SubsetOrder(), buildOrder(2), buildOrder(3), buildOrder(4)};
  return orders[n];
}

// Sub-determinants: d[mask][i] = Delta_i(mask) for i in mask.
struct WorkArea {
  float d[16][4];
};

// Larger subsets from smaller ones: the order lists sizes ascending, and the
// whole set of n = 4 (never a candidate itself) is still needed for the
// triangles' outside test, so it is filled last.
void computeDeterminants(WorkArea& area, const Vector3* w, int n) {
  float dots[4][4][4];  // (w[k] - w[j]) . w[i]
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j) {
      const Vector3 edge = w[k] - w[j];
      for (int i = 0; i < n; ++i) dots[k][j][i] = edge.dot(w[i]);
    }
  for (int i = 0; i < n; ++i) area.d[1 << i][i] = 1.0f;
  const SubsetOrder& order = orderFor(n);
  auto fill = [&](int mask) {
    for (int j = 0; j < n; ++j) {
      if (((mask >> j) & 1) == 0) continue;
      const int x = mask & ~(1 << j);
      const int k = lowestBit(x);
      float sum = 0.0f;
      for (int i = 0; i < n; ++i)
        if ((x >> i) & 1) sum += area.d[x][i] * dots[k][j][i];
      area.d[mask][j] = sum;
    }
  };
  for (int t = 0; t < order.count; ++t)
    if (popCount(order.masks[t]) >= 2) fill(order.masks[t]);
  if (n == 4) fill(15);
}

bool allPositive(const WorkArea& area, int mask, int n) {
  for (int i = 0; i < n; ++i)
    if (((mask >> i) & 1) && !(area.d[mask][i] > 0.0f)) return false;
  return true;
}

float determinantSum(const WorkArea& area, int mask, int n) {
  float sum = 0.0f;
  for (int i = 0; i < n; ++i)
    if ((mask >> i) & 1) sum += area.d[mask][i];
  return sum;
}

bool accepted(const WorkArea& area, int mask, int n) {
  if (!allPositive(area, mask, n)) return false;
  for (int j = 0; j < n; ++j)
    if (((mask >> j) & 1) == 0 && area.d[mask | (1 << j)][j] > kEpsilon) return false;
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

void weightsOf(const WorkArea& area, int mask, int n, float* out) {
  const float sum = determinantSum(area, mask, n);
  for (int i = 0; i < 4; ++i) out[i] = (i < n && ((mask >> i) & 1)) ? area.d[mask][i] / sum : 0.0f;
}

bool positiveCandidate(const WorkArea& area, int mask, int n) {
  return allPositive(area, mask, n) && determinantSum(area, mask, n) > 0.0f;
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
  computeDeterminants(area, w, n);
  const SubsetOrder& order = orderFor(n);
  float memberWeights[4];
  for (int k = 0; k < order.count; ++k) {
    const int mask = order.masks[k];
    if (!accepted(area, mask, n)) continue;
    weightsOf(area, mask, n, memberWeights);
    apply(memberWeights, mask, n, w, cache, weights);
    return true;
  }
  if (n == 2) {
    // Both vertices rejected yet the edge not positive: only NaNs get here.
    return false;
  }
  if (n == 3) {
    int best = 1 << 2;
    for (const int edge : {0b011, 0b101, 0b110})
      if (positiveCandidate(area, edge, n)) best = edge;
    weightsOf(area, best, n, memberWeights);
    apply(memberWeights, best, n, w, cache, weights);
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
  for (int k = 0; k < order.count; ++k) {
    const int mask = order.masks[k];
    if (popCount(mask) > 1 && !positiveCandidate(area, mask, n)) continue;
    weightsOf(area, mask, n, memberWeights);
    Vector3 point(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < n; ++i)
      if ((mask >> i) & 1) point += w[i] * memberWeights[i];
    const float length = point.lengthSqrd();
    if (best < 0 || length < bestLength) {
      best = mask;
      bestLength = length;
      std::copy(memberWeights, memberWeights + 4, bestWeights);
    }
  }
  apply(bestWeights, best, n, w, cache, weights);
  return true;
}

}  // namespace Phys
