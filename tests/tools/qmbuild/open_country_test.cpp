// Baja and outdoor worlds: relief you can see in the line's heights, read
// from the world files' line 0 (the heights a computer rider's line keeps
// to). That each world is its own layout is likeness_test.cpp's.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "game/world/terrain_loader.h"
#include "tools/qmbuild/tracks/centre_line.h"
#include "tools/qmbuild/tracks/open_country.h"
#include "tools/qmbuild/tracks/world_writer.h"

namespace {

using namespace tracks;

// Line 0's points as the world file holds them: (x, z) and the height, world units.
struct LinePoint {
  double x, z, h;
};

std::vector<LinePoint> lineZero(const std::vector<uint8_t>& bytes) {
  const WorldTerrain where = worldSplineBlock(bytes.data(), bytes.size());
  EXPECT_EQ(where.fault, nullptr) << where.fault;
  std::vector<LinePoint> out;
  if (where.splines == nullptr || where.splineLength < 8) return out;
  int16_t n;
  std::memcpy(&n, where.splines, 2);
  if (n < 3 || 8 + 16 * int32_t(n) > where.splineLength) return out;
  // The last two points close the loop over its first two.
  for (int i = 0; i + 2 < n; ++i) {
    float p[4];
    std::memcpy(p, where.splines + 8 + 16 * i, sizeof p);
    out.push_back({double(p[0]) * kGridSize, double(p[2]) * kGridSize, double(p[1]) * 100.0});
  }
  return out;
}

// The relief of a lap: the span between its lowest and highest points (off
// the points `onJump` marks), and
// its longest climb and descent: runs of points each step of which climbs
// (falls) at 4 in 100 or more, and all of it at 8 in 100 or more; metres.
struct Relief {
  double span = 0, climb = 0, descent = 0;
};

Relief reliefOf(const std::vector<LinePoint>& line, const std::vector<bool>& onJump = {}) {
  Relief r;
  const size_t n = line.size();
  double low = 1e30, high = -1e30;
  for (size_t i = 0; i < n; ++i)
    if (i >= onJump.size() || !onJump[i]) low = std::min(low, line[i].h), high = std::max(high, line[i].h);
  r.span = (high - low) / 100.0;
  const auto step = [&](size_t i) { return std::hypot(line[(i + 1) % n].x - line[i].x, line[(i + 1) % n].z - line[i].z); };
  const auto rise = [&](size_t i) { return line[(i + 1) % n].h - line[i].h; };
  for (const double sign : {1.0, -1.0}) {
    double longest = 0.0;
    for (size_t a = 0; a < n; ++a) {
      double way = 0.0, up = 0.0;
      for (size_t k = 0; k < n; ++k) {
        const size_t i = (a + k) % n;
        if (sign * rise(i) < 0.04 * step(i)) break;
        way += step(i);
        up += sign * rise(i);
        if (up >= 0.08 * way) longest = std::max(longest, way);
      }
    }
    (sign > 0 ? r.climb : r.descent) = longest / 100.0;
  }
  return r;
}

const std::vector<uint8_t>& worldOf(const TrackKind& kind) {
  static std::map<const TrackKind*, std::vector<uint8_t>> built;
  auto it = built.find(&kind);
  if (it == built.end()) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(trackWorldBytes(kind, bytes, &error)) << kind.code << ": " << error;
    it = built.emplace(&kind, std::move(bytes)).first;
  }
  return it->second;
}

// Every Baja and outdoor world's relief is printed; a grown Baja world's
// line spans 8 m or more away from its jumps; a grown outdoor world's 7 m
// or more, with a climb or a descent at 8 in 100 over 40 m or more.
TEST(OpenCountry, GrownBajaAndOutdoorWorldsRoll) {
  int baja = 0, outdoor = 0;
  for (const TrackKind& kind : trackKinds()) {
    if (!openCountry(kind)) continue;
    SCOPED_TRACE(kind.code);
    const std::vector<LinePoint> line = lineZero(worldOf(kind));
    ASSERT_GT(line.size(), 50u);
    // The span away from the jumps: a table's top or a drop's pit is no hill.
    const TrackPlan& plan = trackPlan(kind);
    std::vector<bool> onJump(line.size());
    for (size_t i = 0; i < line.size(); ++i) onJump[i] = plan.jumpAt(double(i) * plan.spacing) != nullptr;
    const Relief r = reliefOf(line, onJump);
    std::printf("%s: lap %.0f m, %zu jumps, relief %.1f m, longest climb %.0f m, descent %.0f m at 8 in 100\n",
                kind.code, plan.length / 100.0, plan.jumps.size(), r.span, r.climb, r.descent);
    if (kind.seed == 0) continue;
    if (kind.type == TRACKTYPE_BAJA) {
      ++baja;
      EXPECT_GE(r.span, 8.0) << "the lap's relief";
    } else {
      ++outdoor;
      EXPECT_GE(r.span, 7.0) << "the lap's relief";
      EXPECT_GE(std::max(r.climb, r.descent), 40.0) << "a climb or a descent of 8 in 100 over 40 m";
    }
  }
  EXPECT_EQ(baja, 4) << "b02-b05";
  EXPECT_EQ(outdoor, 8) << "o03-o10";
}

// The measure on made-up laps: a level one has no relief; a lap that climbs
// 9 in 100 for 60 m and comes back down at 9 in 100 has both, with its span.
TEST(OpenCountry, ReliefMeasureReadsClimbsAndDescents) {
  std::vector<LinePoint> level, hill;
  for (int i = 0; i < 40; ++i) level.push_back({1000.0 * i, 0.0, 500.0});
  EXPECT_EQ(reliefOf(level).span, 0.0);
  EXPECT_EQ(reliefOf(level).climb, 0.0);
  // Out along x and back 1 m aside: up 6 steps of 10 m at 0.9 m each, level, down again.
  for (int i = 0; i < 20; ++i) hill.push_back({1000.0 * i, 0.0, 90.0 * std::min(i, 6)});
  for (int i = 19; i >= 0; --i) hill.push_back({1000.0 * i, 100.0, 90.0 * std::min(i, 6)});
  const Relief r = reliefOf(hill);
  EXPECT_NEAR(r.span, 5.4, 1e-9);
  EXPECT_NEAR(r.climb, 60.0, 1e-6);
  EXPECT_NEAR(r.descent, 60.0, 1e-6);
}

}  // namespace
