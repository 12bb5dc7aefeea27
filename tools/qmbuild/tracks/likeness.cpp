/*
 * Scores two tracks' likeness by comparing coarse pictures of them. planRibbon turns a plan into
 * points with widths, ribbonGrid stamps a disc for each onto a fitted grid, and ribbonLikeness
 * counts the cells two such grids share. The fitting already removes position and scale, so the
 * comparison only tries turns and mirrors.
 */
#include "tools/qmbuild/tracks/likeness.h"

#include <algorithm>
#include <cmath>

namespace tracks {

RibbonGrid ribbonGrid(const std::vector<RibbonPoint>& points) {
  constexpr int n = kLikenessGrid;
  // The empty grid fails ribbonLikeness's size check and so scores 0.
  if (points.empty()) return {};
  double x0 = 1e300, z0 = 1e300, x1 = -1e300, z1 = -1e300;
  for (const RibbonPoint& p : points) {
    x0 = std::min(x0, p.x - p.halfWidth), x1 = std::max(x1, p.x + p.halfWidth);
    z0 = std::min(z0, p.z - p.halfWidth), z1 = std::max(z1, p.z + p.halfWidth);
  }
  // The 1e-9 floor keeps cell above zero, as it divides below, when all points coincide without
  // width.
  const double side = std::max({x1 - x0, z1 - z0, 1e-9}), cell = side / n;
  const double left = (x0 + x1) / 2 - side / 2, bottom = (z0 + z1) / 2 - side / 2;
  RibbonGrid grid(size_t(n) * n, 0);
  for (const RibbonPoint& p : points) {
    // Every cell whose centre lies within the half width of this point.
    const int i0 = std::max(0, int(std::floor((p.x - p.halfWidth - left) / cell - 0.5)));
    // Cell i's centre lies at (i + 0.5) * cell, hence the 0.5: with cell 10, 35 from the left is
    // index 3.
    const int i1 = std::min(n - 1, int(std::ceil((p.x + p.halfWidth - left) / cell - 0.5)));
    const int k0 = std::max(0, int(std::floor((p.z - p.halfWidth - bottom) / cell - 0.5)));
    const int k1 = std::min(n - 1, int(std::ceil((p.z + p.halfWidth - bottom) / cell - 0.5)));
    for (int k = k0; k <= k1; ++k)
      for (int i = i0; i <= i1; ++i)
        if (std::hypot(left + (i + 0.5) * cell - p.x, bottom + (k + 0.5) * cell - p.z) <= p.halfWidth)
          grid[size_t(k) * n + size_t(i)] = 1;
  }
  return grid;
}

std::vector<RibbonPoint> planRibbon(const TrackPlan& plan) {
  std::vector<RibbonPoint> out;
  for (double s = 0; s < plan.length; s += 100.0) {
    RibbonPoint p{0, 0, plan.halfWidthAt(s)};
    plan.line.at(s, 0.0, p.x, p.z);
    out.push_back(p);
  }
  return out;
}

double ribbonLikeness(const RibbonGrid& a, const RibbonGrid& b) {
  constexpr int n = kLikenessGrid;
  if (a.size() != size_t(n) * n || b.size() != a.size()) return 0.0;
  double best = 0.0;
  for (int t = 0; t < 8; ++t) {
    int both = 0, either = 0;
    for (int k = 0; k < n; ++k) {
      for (int i = 0; i < n; ++i) {
        // Turn t: a mirror (t >= 4), then t % 4 quarter turns.
        int u = t >= 4 ? n - 1 - i : i, v = k;
        // Each pass takes (u, v) to (n - 1 - v, u): (0, 0) goes to (63, 0), then (63, 63).
        for (int q = 0; q < t % 4; ++q) {
          const int w = u;
          u = n - 1 - v;
          v = w;
        }
        const bool inA = a[size_t(k) * n + size_t(i)] != 0, inB = b[size_t(v) * n + size_t(u)] != 0;
        both += inA && inB;
        either += inA || inB;
      }
    }
    // Two blank grids have no union to divide by, so best stays 0.
    if (either > 0) best = std::max(best, double(both) / double(either));
  }
  return best;
}

}  // namespace tracks
