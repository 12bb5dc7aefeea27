// Baja and outdoor worlds: relief you can see in the line's heights, read
// from the world files' line 0 (the heights a computer rider's line keeps
// to), and a grown Baja's sand wash and whoops read from its loaded ground
// and terrain codes. That each world is its own
// layout is likeness_test.cpp's.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "game/world/terrain_loader.h"
#include "game/world/terrain_type.h"
#include "game/world/world_model.h"
#include "tools/qmbuild/tracks/centre_line.h"
#include "tools/qmbuild/tracks/open_country.h"
#include "tools/qmbuild/tracks/open_sections.h"
#include "tools/qmbuild/tracks/terrain_images.h"
#include "tools/qmbuild/tracks/world_writer.h"
#include "tools/qmbuild/validate.h"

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
// line spans 8 m or more away from its jumps; a grown outdoor world's 15 m
// or more, with a climb and a descent at 8 in 100 over 40 m or more.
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
      EXPECT_GE(r.span, 15.0) << "the lap's relief";
      EXPECT_GE(r.climb, 40.0) << "a climb of 8 in 100 over 40 m";
      EXPECT_GE(r.descent, 40.0) << "a descent of 8 in 100 over 40 m";
    }
  }
  EXPECT_EQ(baja, 4) << "b02-b05";
  EXPECT_EQ(outdoor, 8) << "o03-o10";
}

// Line 0's height at s, between its points.
double heightAt(const std::vector<LinePoint>& line, const TrackPlan& plan, double s) {
  const double at = plan.wrap(s) / plan.spacing;
  const size_t i = size_t(at) % line.size();
  const double f = at - std::floor(at);
  return line[i].h * (1.0 - f) + line[(i + 1) % line.size()].h * f;
}

// A jump built into the slope: the line climbs or falls 3 in 100 or more
// from its pre-load zone's start to its end (a level bench gives none).
// Every grown outdoor world has one; every jump's grade is printed.
TEST(OpenCountry, GrownOutdoorWorldsBuildJumpsIntoTheSlopes) {
  int outdoor = 0;
  for (const TrackKind& kind : trackKinds()) {
    if (!openCountry(kind)) continue;
    SCOPED_TRACE(kind.code);
    const std::vector<LinePoint> line = lineZero(worldOf(kind));
    const TrackPlan& plan = trackPlan(kind);
    ASSERT_EQ(line.size(), size_t(plan.points));
    int onGrade = 0;
    std::string grades;
    for (const JumpPlan& j : plan.jumps) {
      const double grade = (heightAt(line, plan, j.end) - heightAt(line, plan, j.preload0)) / (j.end - j.preload0);
      onGrade += std::fabs(grade) >= 0.03 ? 1 : 0;
      char one[32];
      std::snprintf(one, sizeof one, " %+.1f", grade * 100.0);
      grades += one;
    }
    std::printf("%s: jumps' grades in 100:%s\n", kind.code, grades.c_str());
    if (kind.seed == 0 || kind.type != TRACKTYPE_OUTDOOR) continue;
    ++outdoor;
    EXPECT_GE(onGrade, 1) << "no jump built into a slope";
  }
  EXPECT_EQ(outdoor, 8) << "o03-o10";
}

// Turns on a hillside: through each corner's middle, the ground 5 m either
// side of the line as the world holds it; a corner whose inside stands 2 in
// 100 or more above its outside is off-camber (the hill, with the turn's
// lean, falling away from the rider). Every grown outdoor world has one;
// each world's count is printed.
TEST(OpenCountry, GrownOutdoorWorldsHaveOffCamberTurns) {
  int outdoor = 0;
  for (const TrackKind& kind : trackKinds()) {
    if (kind.type != TRACKTYPE_OUTDOOR || kind.seed == 0) continue;
    SCOPED_TRACE(kind.code);
    ++outdoor;
    const TrackPlan& plan = trackPlan(kind);
    const WorldSession session(worldOf(kind));
    ASSERT_TRUE(session.loaded()) << session.world.fault;
    const auto groundAt = [&](double s, double offset) {
      double x, z;
      plan.line.at(s, offset, x, z);
      return -double(session.worldModel->getHeightAt(float(x), float(z)));  // the world's y runs down
    };
    int corners = 0, offCamber = 0;
    for (const TrackLine::Span& span : plan.line.spans()) {
      if (span.straight) continue;
      ++corners;
      const double mid = span.s0 + span.length / 2;
      double ax, az, bx, bz, cx, cz;
      plan.line.at(span.s0, 0, ax, az);
      plan.line.at(mid, 0, bx, bz);
      plan.line.at(span.s0 + span.length, 0, cx, cz);
      const double left = (bx - ax) * (cz - bz) - (bz - az) * (cx - bx) > 0 ? 1.0 : -1.0;
      const double inside = groundAt(mid, 500.0 * left), outside = groundAt(mid, -500.0 * left);
      offCamber += inside - outside >= 0.02 * 1000.0 ? 1 : 0;
    }
    std::printf("%s: %d of %d corners off-camber\n", kind.code, offCamber, corners);
    EXPECT_GE(offCamber, 1) << "no off-camber turn on the hillsides";
  }
  EXPECT_EQ(outdoor, 8) << "o03-o10";
}

// A grown Baja world's rough ground, read from its loaded world: along
// line 0 (off the jumps), a wash, a dip of 0.7 m or more below the chord
// over 15 m either side, loose sand on the line and sunk as deep 4 m
// beyond the track's border, painted as the wash's pale sand there; and a
// row of five whoops or more: crests 8-16 m apart, each 0.4-0.8 m above the
// chord between the ground half a pitch before and after it (a hill's grade aside).
TEST(OpenCountry, GrownBajaWorldsHaveAWashAndWhoops) {
  int baja = 0;
  for (const TrackKind& kind : trackKinds()) {
    if (kind.type != TRACKTYPE_BAJA || kind.seed == 0) continue;
    SCOPED_TRACE(kind.code);
    ++baja;
    const TrackPlan& plan = trackPlan(kind);
    const std::vector<uint8_t>& bytes = worldOf(kind);
    const WorldSession session(bytes);
    ASSERT_TRUE(session.loaded()) << session.world.fault;
    const auto groundAt = [&](double s, double offset) {
      double x, z;
      plan.line.at(s, offset, x, z);
      return -double(session.worldModel->getHeightAt(float(x), float(z)));  // the world's y runs down
    };
    const auto clear = [&](double s) {
      const JumpPlan* j = plan.jumpAt(s);
      return j == nullptr && plan.jumpAt(s - 1600.0) == nullptr && plan.jumpAt(s + 1600.0) == nullptr;
    };
    // The wash: the deepest dip below the chord.
    double deepest = 0.0, washS = -1.0;
    for (double s = 0.0; s < plan.length; s += 50.0) {
      if (!clear(s)) continue;
      const double dip = (groundAt(s - 1500.0, 0.0) + groundAt(s + 1500.0, 0.0)) / 2 - groundAt(s, 0.0);
      if (dip > deepest) deepest = dip, washS = s;
    }
    ASSERT_GE(deepest, 70.0) << "no wash across the line";
    const double edge = kind.halfWidth + kBorderWidth;
    for (const double side : {-1.0, 1.0}) {
      const double o = side * (edge + 400.0);
      const double dip = (groundAt(washS - 1500.0, o) + groundAt(washS + 1500.0, o)) / 2 - groundAt(washS, o);
      EXPECT_GE(dip, 70.0) << "the wash's bed beside the track, side " << side;
      double x, z;
      plan.line.at(washS, o, x, z);
      EXPECT_EQ(groundLook(plan)(x, z).colour.r, 236) << "the wash's pale sand, side " << side;
      plan.line.at(washS + 4000.0, o, x, z);
      EXPECT_NE(groundLook(plan)(x, z).colour.r, 236) << "pale sand off the wash, side " << side;
    }
    double x, z;
    plan.line.at(washS, 0.0, x, z);
    EXPECT_EQ(CTerrainType::getInstance()->getTypeAtPoint(float(x), float(z)), int(sand)) << "the wash's loose sand";
    // The whoops: the longest row of crests 8-16 m apart, each 0.4-0.8 m above the chord either side.
    const auto bump = [&](double s) { return groundAt(s, 0.0) - (groundAt(s - kBajaWhoopPitch / 2, 0.0) + groundAt(s + kBajaWhoopPitch / 2, 0.0)) / 2;
    };
    int row = 0, longest = 0;
    double lastCrest = -1e9;
    for (double s = 0.0; s < plan.length; s += 50.0) {
      if (!clear(s)) continue;
      const double b = bump(s);
      if (b < 40.0 || b > 80.0 || b < bump(s - 50.0) || b < bump(s + 50.0)) continue;
      row = s - lastCrest >= 800.0 && s - lastCrest <= 1600.0 ? row + 1 : 1;
      lastCrest = s;
      longest = std::max(longest, row);
    }
    EXPECT_GE(longest, 5) << "a row of whoops";
    std::printf("%s: a wash %.1f m deep at s %.0f m, a row of %d whoops (%zu laid)\n", kind.code, deepest / 100.0,
                washS / 100.0, longest, plan.rollers.size());
  }
  EXPECT_EQ(baja, 4) << "b02-b05";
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
