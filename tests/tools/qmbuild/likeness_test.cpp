// The likeness measure (tools/qmbuild/tracks/likeness.h) and, through it,
// every world of a kind its own track (the parks too): no two alike past kMostAlike.
#include "tools/qmbuild/tracks/heights.h"
#include "tools/qmbuild/tracks/likeness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/qmbuild/tracks/track_kinds.h"

namespace {

using namespace tracks;

// An L-shaped loop: a long bottom leg, a short right side, a notch, as points a metre apart.
std::vector<RibbonPoint> lShape(double scale, bool mirror, int quarters, double dx) {
  const std::vector<std::pair<double, double>> corners = {{0, 0}, {200, 0}, {200, 60}, {80, 60}, {80, 160}, {0, 160}};
  std::vector<RibbonPoint> out;
  for (size_t c = 0; c < corners.size(); ++c) {
    const auto [ax, az] = corners[c];
    const auto [bx, bz] = corners[(c + 1) % corners.size()];
    const int steps = int(std::hypot(bx - ax, bz - az));
    for (int k = 0; k < steps; ++k) {
      double x = ax + (bx - ax) * k / steps, z = az + (bz - az) * k / steps;
      if (mirror) x = -x;
      for (int q = 0; q < quarters; ++q) {
        const double t = x;
        x = -z;
        z = t;
      }
      out.push_back({x * scale + dx, z * scale, 6 * scale});
    }
  }
  return out;
}

TEST(TrackLikeness, TurnsMirrorsAndScaleAreTheSameShape) {
  const RibbonGrid base = ribbonGrid(lShape(1, false, 0, 0));
  ASSERT_EQ(base.size(), size_t(kLikenessGrid * kLikenessGrid));
  for (int q = 0; q < 4; ++q) {
    for (const bool mirror : {false, true}) {
      SCOPED_TRACE(std::to_string(q) + (mirror ? " mirrored" : ""));
      // Scaled by 100 (metres to world units) and moved: the grid fits the bounding square either way.
      EXPECT_NEAR(ribbonLikeness(base, ribbonGrid(lShape(100, mirror, q, 5e4))), 1.0, 0.03);
    }
  }
}

TEST(TrackLikeness, OtherShapesScoreLess) {
  const RibbonGrid l = ribbonGrid(lShape(1, false, 0, 0));
  // A plain ring the size of the L's bounding square shares only the L's outer sides.
  std::vector<RibbonPoint> ring;
  for (int k = 0; k < 600; ++k) {
    const double a = k * 2 * 3.14159265358979 / 600;
    ring.push_back({100 + 95 * std::cos(a), 80 + 95 * std::sin(a), 6});
  }
  const double alike = ribbonLikeness(l, ribbonGrid(ring));
  EXPECT_GT(alike, 0.0);
  EXPECT_LT(alike, 0.3);
  EXPECT_EQ(ribbonLikeness(l, RibbonGrid()), 0.0) << "an empty ribbon is like nothing";
  EXPECT_TRUE(ribbonGrid({}).empty());
}

// The most alike two worlds of a kind may be.
constexpr double kMostAlike = 0.6;

// Every world of a kind against every other of that kind: a kind a row.
TEST(TrackLikeness, EveryWorldOfAKindIsItsOwn) {
  const TrackType kinds[] = {TRACKTYPE_INDOOR, TRACKTYPE_OUTDOOR, TRACKTYPE_BAJA, TRACKTYPE_FREESTYLE};
  for (const TrackType type : kinds) {
    std::vector<const TrackKind*> worlds;
    std::vector<RibbonGrid> grids;
    for (const TrackKind& k : trackKinds()) {
      if (k.type != type) continue;
      const TrackPlan& plan = trackPlan(k);
      ASSERT_GT(plan.length, 0.0) << k.code << ": the plan failed";
      worlds.push_back(&k);
      grids.push_back(ribbonGrid(planRibbon(plan)));
      // What each world is: its lap, corners, relief along the line and jumps.
      int corners = 0;
      for (const TrackLine::Span& span : plan.line.spans()) corners += span.straight ? 0 : 1;
      double low = 1e30, high = -1e30;
      for (double s = 0; s < plan.length; s += 100.0) {
        double x, z;
        plan.line.at(s, 0.0, x, z);
        const double h = groundHeight(plan, x, z);
        low = std::min(low, h), high = std::max(high, h);
      }
      std::printf("%s: lap %.0f m, %d corners, relief %.1f m, %zu jumps\n", k.code, plan.length / 100, corners,
                  (high - low) / 100, plan.jumps.size());
    }
    ASSERT_GE(worlds.size(), 2u);
    for (size_t a = 0; a < worlds.size(); ++a) {
      for (size_t b = a + 1; b < worlds.size(); ++b) {
        const double alike = ribbonLikeness(grids[a], grids[b]);
        std::printf("%s %s %.2f\n", worlds[a]->code, worlds[b]->code, alike);
        EXPECT_LE(alike, kMostAlike) << worlds[a]->code << " and " << worlds[b]->code;
      }
    }
  }
}

}  // namespace
