// The spline block writer: record layout, file units, and refusal of points
// the game's loader would skip.
#include "tools/qmbuild/world/spline_block.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/world/spline_manager.h"

namespace {

using qmbuild::SplineRecord;

// A present record whose points are x, height, z and weight in file units; the remaining fields
// keep their defaults until a test sets them.
SplineRecord line(std::vector<std::array<float, 4>> points) {
  SplineRecord r;
  r.present = true;
  r.points = std::move(points);
  return r;
}

TEST(SplineBlock, WritesRecordsTheManagerReads) {
  // At grid 64, x is 640 / 64 = 10. The height changes sign and is divided by 100, so -200 gives
  // 2. With 4 tiles z counts back from 448: 448 - 3072 / 64 = 400. The weight is unchanged.
  EXPECT_EQ(qmbuild::toFileUnits(640, -200, 3072, 80, 64, 4), (std::array<float, 4>{10, 2, 400, 80}));
  // Here z counts back from the larger number: 896 - 31744 / 64 = 400.
  EXPECT_EQ(qmbuild::toFileUnits(640, 0, 31744, 1, 64, 5)[2], 400.0f) << "896 for other tile counts";
  std::vector<uint8_t> block;
  std::string error;
  SplineRecord first = line({{10, 2, 400, 80}, {10, 2, 380, 80}, {12, 2, 360, 80}});
  first.lapWayPoint = 2;
  first.startLapped = true;
  ASSERT_TRUE(qmbuild::writeSplineBlock({first, SplineRecord{}, line({})}, 64, 4, block, &error)) << error;
  EXPECT_EQ(block.size(), 92u + 4u + 8u + 6u * 4u);
  EXPECT_EQ(splineBlockFault(block.data(), int64_t(block.size())), nullptr);
  int16_t head[4];
  std::memcpy(head, block.data(), 8);
  EXPECT_EQ(head[0], 3);
  EXPECT_EQ(head[1], 1);
  EXPECT_EQ(head[2], 2);
  EXPECT_EQ(head[3], 1);
}

TEST(SplineBlock, RefusesPointsTheLoaderWouldSkip) {
  struct Case {
    const char* what;
    SplineRecord record;
    const char* error;
  };
  // Two points are numbered 0 and 1, so a loop connect of 2 is the first value past them, as the
  // lap way point of -1 is the last before them.
  SplineRecord badLoop = line({{0, 0, 0, 1}, {1, 0, 0, 1}});
  badLoop.loopConnect = 2;
  SplineRecord badLap = line({{0, 0, 0, 1}, {1, 0, 0, 1}});
  badLap.lapWayPoint = -1;
  const Case cases[] = {
      {"weight 0", line({{0, 0, 0, 1}, {1, 0, 0, 0}}), "spline 0: point 1 has weight <= 0"},
      {"weight -1", line({{0, 0, 0, -1}, {1, 0, 0, 1}}), "spline 0: point 0 has weight <= 0"},
      // 0.015 grid units is 0.96 world units at grid 64.
      {"under 1.0 apart in world units", line({{0, 0, 0, 1}, {0.015f, 0, 0, 1}}),
       "spline 0: point 1 lies under 1.0 from the one before"},
      {"loop connect past the points", badLoop, "spline 0: loop connect names no point"},
      {"lap way point before the points", badLap, "spline 0: lap way point names no point"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The block starts with three bytes so that a refusal can be told from a write that cleared or
    // filled it.
    std::vector<uint8_t> block = {1, 2, 3};
    std::string error;
    EXPECT_FALSE(qmbuild::writeSplineBlock({c.record}, 64, 4, block, &error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(block.size(), 3u) << "nothing written";
  }
  std::vector<uint8_t> block;
  // 1/64 of a grid unit is 1.0 world unit at grid 64, and a float holds 1/64 exactly, so rounding
  // cannot push the point under the limit.
  EXPECT_TRUE(qmbuild::writeSplineBlock({line({{0, 0, 0, 1}, {1.0f / 64, 0, 0, 1}})}, 64, 4, block, nullptr))
      << "exactly 1.0 apart";
}

}  // namespace
