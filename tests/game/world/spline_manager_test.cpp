// The spline manager: reading the spline block (record sizes, units, tweaks),
// refusing a block that cannot be read whole, and the answers of a manager
// with nothing loaded.
#include "game/world/spline_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A spline record as stored, written without any checks so that tests can
// build damaged blocks.
struct Record {
  // A default record has a count of -1, which stands for a line that is not present and is stored
  // as its first two numbers only.
  int16_t numPoints = -1;
  int16_t loopConnect = 0;
  int16_t lap = 0, lapped = 0;
  std::vector<std::vector<float>> points;  // x, y, z, w in file units
  std::vector<std::vector<float>> tweaks;  // dx, dy, dz (zero when missing)
};

void put16(std::vector<uint8_t>& out, int16_t v) {
  uint8_t b[2];
  std::memcpy(b, &v, 2);
  out.insert(out.end(), b, b + 2);
}

void putF(std::vector<uint8_t>& out, float v) {
  uint8_t b[4];
  std::memcpy(b, &v, 4);
  out.insert(out.end(), b, b + 4);
}

// Writes nine records whatever the list holds. A negative count takes 4 bytes; any other takes 8
// plus 28 per point (16 for the point, 12 for its tweak), so three points take 8 + 84 = 92.
std::vector<uint8_t> block(const std::vector<Record>& records) {
  std::vector<uint8_t> out;
  for (size_t s = 0; s < 9; ++s) {
    const Record r = s < records.size() ? records[s] : Record{};
    put16(out, r.numPoints);
    put16(out, r.loopConnect);
    if (r.numPoints < 0) continue;
    put16(out, r.lap);
    put16(out, r.lapped);
    // All points come before all tweaks. A record that claims more points than it lists is padded
    // with 1.0 here and with zero tweaks below, so its size still follows its count.
    for (int i = 0; i < r.numPoints; ++i)
      for (int c = 0; c < 4; ++c) putF(out, size_t(i) < r.points.size() ? r.points[i][c] : 1.0f);
    for (int i = 0; i < r.numPoints; ++i)
      for (int c = 0; c < 3; ++c) putF(out, size_t(i) < r.tweaks.size() ? r.tweaks[i][c] : 0.0f);
  }
  return out;
}

// Three points along file z, 20 grid units apart.
Record threePoints() {
  Record r;
  r.numPoints = 3;
  r.loopConnect = 1;
  r.lap = 2;
  r.lapped = 1;
  r.points = {{10, 2, 400, 80}, {10, 2, 380, 80}, {12, 2, 360, 80}};
  return r;
}

// The fixture is built anew for each test, so the manager is fetched again each time, and the
// clean-up after each test keeps loaded lines from reaching the next one.
class SplineManagerTest : public ::testing::Test {
 protected:
  void TearDown() override { CSplineManager::cleanUp(); }
  CSplineManager* manager = CSplineManager::getSplineManager();
};

TEST_F(SplineManagerTest, RecordSizesAndUnits) {
  Record empty;
  empty.numPoints = 0;
  // Records of -1, 0 and 3 points ahead of record 3: it is found only when they take 4, 8 and 92 bytes.
  const std::vector<uint8_t> bytes = block({threePoints(), Record{}, empty, threePoints()});
  // The nine records are 92, 4, 8 and 92 bytes, then five absent ones of 4 bytes each: 216 in all.
  ASSERT_EQ(bytes.size(), 92u + 4u + 8u + 92u + 5u * 4u);
  ASSERT_EQ(manager->loadSplines(bytes.data(), int64_t(bytes.size()), 64.0f, 4), nullptr);
  for (int s : {0, 3}) {
    SCOPED_TRACE(s);
    const CQMSpline& line = manager->arraySpline[s];
    ASSERT_EQ(line.m_curNumPoints, 3);
    EXPECT_EQ(line.m_bSplineValid, 1);
    EXPECT_EQ(line.m_LoopConnect, 1);
    // The first stored point is (10, 2, 400, 80). With grid 64, x becomes 10 * 64 = 640 and z is
    // mirrored, (448 - 400) * 64 = 3072. Height goes from 2 to -200, a factor of -100 rather than
    // the grid size, and w is kept as stored.
    const float* p = line.m_pPointArray[0].v;
    EXPECT_FLOAT_EQ(p[0], 640.0f);
    EXPECT_FLOAT_EQ(p[1], -200.0f);
    EXPECT_FLOAT_EQ(p[2], 3072.0f);
    EXPECT_FLOAT_EQ(p[3], 80.0f);
  }
  EXPECT_EQ(manager->arraySpline[1].m_bSplineValid, 0);
  EXPECT_EQ(manager->arraySpline[2].m_curNumPoints, 0);
  EXPECT_EQ(manager->lapWayPoint, 2u);
  EXPECT_EQ(manager->bStartLapped, 1);
  EXPECT_FLOAT_EQ(manager->gameScale, 64.0f);

  // With 5 tiles the mirror is at 896: (896 - 400) * 64 = 31744.
  ASSERT_EQ(manager->loadSplines(bytes.data(), int64_t(bytes.size()), 64.0f, 5), nullptr);
  EXPECT_FLOAT_EQ(manager->arraySpline[0].m_pPointArray[0].v[2], 31744.0f) << "other tile counts take 896";
  EXPECT_EQ(manager->arraySpline[0].m_curNumPoints, 3) << "a second load replaces the first";
}

TEST_F(SplineManagerTest, TweaksLongerThanHalfAreApplied) {
  // Loads the same three points with a tweak of the given length along x at the middle point and
  // returns the z curve's slope there. The line runs along z, so the fitted slope is not zero,
  // while a tweak that is applied replaces it with its own z part, 0.
  auto slopeAtPoint1 = [&](float length) {
    Record r = threePoints();
    r.tweaks = {{0, 0, 0}, {length, 0, 0}, {0, 0, 0}};
    const std::vector<uint8_t> bytes = block({r});
    EXPECT_EQ(manager->loadSplines(bytes.data(), int64_t(bytes.size()), 64.0f, 4), nullptr);
    return manager->arraySpline[0].m_Splines[CQMSpline::kZ].m_n_sub_i[1];
  };
  const float fitted = slopeAtPoint1(0.0f);
  // The limit is exclusive: exactly 0.5 leaves the fitted slope alone.
  EXPECT_FLOAT_EQ(slopeAtPoint1(0.5f), fitted);
  EXPECT_FLOAT_EQ(slopeAtPoint1(0.51f), 0.0f) << "the tweak points along x only";
  EXPECT_NE(fitted, 0.0f);
}

// No block is loaded, so the queries must answer without points: past the lap, -1 for the
// percentage, and false for each point asked for.
TEST_F(SplineManagerTest, NothingLoaded) {
  qmVector3d pos, dir;
  EXPECT_TRUE(manager->isPastLap(0.0f));
  EXPECT_FLOAT_EQ(manager->wayTimeToPercent(100.0f), -1.0f);
  EXPECT_FALSE(manager->getPoint(10.0f, WayPoint, pos, dir));
  EXPECT_FALSE(manager->getPoint(10.0f, lastEntry, pos, dir));
  EXPECT_FALSE(manager->getControlledPoint(10.0f, 0.0f, BegOne, pos, dir));
}

TEST_F(SplineManagerTest, ADamagedBlockIsRefusedAndLeavesNineEmptyLines) {
  const std::vector<uint8_t> good = block({threePoints(), threePoints()});
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int64_t cut;  // bytes dropped from the end
    const char* message;
  };
  // Valid point numbers run from 0 to 2 here, so 3 is the first value too high and -1 the first
  // too low.
  Record loopN = threePoints(), loopNeg = threePoints(), lapN = threePoints();
  loopN.loopConnect = 3;
  loopNeg.loopConnect = -1;
  lapN.lap = 3;
  std::vector<uint8_t> huge = good;  // record 1, at byte 92, claims 30000 points
  const int16_t count = 30000;
  std::memcpy(huge.data() + 92, &count, 2);
  // Each cut length is chosen to land in one record. The good block is 92 + 92 + 7 * 4 = 212
  // bytes, so dropping one leaves record 8, at byte 208, with 3 of its 4 bytes. In the second case
  // 28 bytes are the seven absent records, and the other 21 come out of record 1's 36 tweak bytes.
  const Case cases[] = {
      {"the last record cut short", good, 1, "spline record 8 starts past the block's end"},
      {"record 1's tweaks cut short", block({threePoints(), threePoints()}), 20 + 4 * 7 + 1,
       "spline record 1 (3 points) runs past the block's end"},
      {"a count past the block", huge, 0, "spline record 1 (30000 points) runs past the block's end"},
      {"loop connect n", block({threePoints(), loopN}), 0,
       "spline record 1: loop connect 3 is not one of its 3 points"},
      {"loop connect -1", block({loopNeg}), 0, "spline record 0: loop connect -1 is not one of its 3 points"},
      {"lap point n", block({lapN}), 0, "spline record 0: lap way point 3 is not one of its 3 points"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A good load comes first so that there are lines to lose; otherwise the checks for nine empty
    // lines would also pass if a refused load left the manager untouched.
    ASSERT_EQ(manager->loadSplines(good.data(), int64_t(good.size()), 64.0f, 4), nullptr);
    ASSERT_EQ(manager->arraySpline[1].m_bSplineValid, 1);
    const int64_t length = int64_t(c.bytes.size()) - c.cut;
    // A copy of exactly `length` bytes, so that a read past it is the sanitizer's to see.
    std::vector<uint8_t> exact(c.bytes.begin(), c.bytes.begin() + length);
    const char* fault = manager->loadSplines(exact.data(), length, 64.0f, 4);
    ASSERT_NE(fault, nullptr);
    EXPECT_EQ(std::string(fault), c.message);
    // The refusal covers the whole block: record 0 is emptied too, even when only record 1 is
    // damaged.
    for (const CQMSpline& line : manager->arraySpline) {
      EXPECT_EQ(line.m_bSplineValid, 0);
      EXPECT_EQ(line.m_curNumPoints, 0);
    }
    EXPECT_EQ(manager->lapWayPoint, 0u);
    EXPECT_EQ(manager->bStartLapped, 0);
  }
  // A null block of length 0 is reported as a fault, not taken as a world without lines.
  EXPECT_NE(manager->loadSplines(nullptr, 0, 64.0f, 4), nullptr);
}

}  // namespace
