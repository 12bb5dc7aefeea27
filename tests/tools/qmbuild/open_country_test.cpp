// Baja and outdoor worlds: relief you can see in the line's heights, and
// each world's own layout. The relief is read from the world files'
// line 0 (the heights a computer rider's line keeps to); the likeness from
// each plan's track ribbon.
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

// A track's ribbon (within its half width of the centre line) on a 64 x 64
// grid fitted to its bounding square.
using Ribbon = std::array<uint8_t, 64 * 64>;

Ribbon ribbonOf(const TrackPlan& plan) {
  double x0 = 1e30, z0 = 1e30, x1 = -1e30, z1 = -1e30;
  for (double s = 0; s < plan.length; s += 100.0) {
    const double half = plan.halfWidthAt(s);
    double x, z;
    plan.line.at(s, 0.0, x, z);
    x0 = std::min(x0, x - half), x1 = std::max(x1, x + half), z0 = std::min(z0, z - half), z1 = std::max(z1, z + half);
  }
  const double side = std::max(x1 - x0, z1 - z0), cx = (x0 + x1) / 2 - side / 2, cz = (z0 + z1) / 2 - side / 2;
  Ribbon r{};
  for (int j = 0; j < 64; ++j) {
    for (int i = 0; i < 64; ++i) {
      const double x = cx + (i + 0.5) * side / 64, z = cz + (j + 0.5) * side / 64;
      double s, offset;
      r[size_t(j * 64 + i)] =
          plan.line.projectNear(x, z, kWideHalfWidth, s, offset) && std::fabs(offset) <= plan.halfWidthAt(s);
    }
  }
  return r;
}

// The largest intersection over union of two ribbons over the 8 turns and mirrors of the second.
double likeness(const Ribbon& a, const Ribbon& b) {
  double best = 0.0;
  for (int t = 0; t < 8; ++t) {
    int both = 0, either = 0;
    for (int j = 0; j < 64; ++j) {
      for (int i = 0; i < 64; ++i) {
        int u = (t & 1) ? 63 - i : i, v = j;
        if (t & 2) std::swap(u, v);
        if (t & 4) v = 63 - v;
        const bool p = a[size_t(j * 64 + i)] != 0, q = b[size_t(v * 64 + u)] != 0;
        both += p && q;
        either += p || q;
      }
    }
    if (either > 0) best = std::max(best, double(both) / either);
  }
  return best;
}

TEST(OpenCountry, EachWorldIsItsOwnTrack) {
  std::map<TrackType, std::vector<std::pair<const TrackKind*, Ribbon>>> kinds;
  for (const TrackKind& kind : trackKinds())
    if (openCountry(kind)) kinds[kind.type].push_back({&kind, ribbonOf(trackPlan(kind))});
  for (const auto& [type, ribbons] : kinds) {
    for (size_t a = 0; a < ribbons.size(); ++a) {
      double most = 0.0;
      const char* nearest = "";
      for (size_t b = 0; b < ribbons.size(); ++b) {
        if (a == b) continue;
        const double l = likeness(ribbons[a].second, ribbons[b].second);
        if (l > most) most = l, nearest = ribbons[b].first->code;
        if (b > a) {
          EXPECT_LE(l, 0.6) << ribbons[a].first->code << " and " << ribbons[b].first->code;
        }
      }
      std::printf("%s: most like %s, %.2f\n", ribbons[a].first->code, nearest, most);
    }
  }
}

// The measure itself: a ribbon is wholly like itself and its mirror, and
// unlike a ribbon on other cells.
TEST(OpenCountry, LikenessMeasureFindsTurnsAndMirrors) {
  Ribbon l{}, mirrored{}, elsewhere{};
  for (int k = 0; k < 40; ++k) {
    l[size_t(5 * 64 + 5 + k)] = l[size_t((5 + k) * 64 + 5)] = 1;                       // an L
    mirrored[size_t(5 * 64 + 58 - k)] = mirrored[size_t((5 + k) * 64 + 58)] = 1;       // its mirror
    elsewhere[size_t(30 * 64 + 10 + k)] = 1;                                           // a bar across the middle
  }
  EXPECT_EQ(likeness(l, l), 1.0);
  EXPECT_EQ(likeness(l, mirrored), 1.0);
  EXPECT_LT(likeness(l, elsewhere), 0.1);
}

}  // namespace
