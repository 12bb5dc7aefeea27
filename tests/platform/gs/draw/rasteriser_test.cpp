#include "platform/gs/draw/rasteriser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "tests/platform/gs/gs_test_support.h"

namespace rasteriser_test {
namespace {

using namespace gstest;

constexpr uint32_t kFramePage = 40;
constexpr uint32_t kSide = 64;  // the test frame: 64 x 64 pixels, one unit wide

struct Point {
  uint32_t x16, y16;  // 12.4
};

std::vector<uint32_t> picture() { return read32(kFramePage * 32, 1, 0, 0, kSide, kSide); }

// Additive drawing: Cs x FIX 128 >> 7 + Cd, so overlaps show as sums.
void additive() {
  drawInto(0, kFramePage, 1);
  writeRegs({{GS_ALPHA_1, alpha(0, 2, 2, 1, 128)}});
}

void emit(uint32_t prim, const std::vector<Point>& points, uint64_t colour = rgbaq(1, 0, 0, 0)) {
  Packet p;
  p.tag(static_cast<uint32_t>(1 + 2 * points.size()), 0, 1, 0xE);
  p.qw(prim, GS_PRIM);
  for (const Point& v : points) {
    p.qw(colour, GS_RGBAQ);
    p.qw(xyz(v.x16, v.y16, 0), GS_XYZ2);
  }
  p.put();
}

uint32_t countRed(const std::vector<uint32_t>& px, uint32_t value) {
  return static_cast<uint32_t>(std::count_if(px.begin(), px.end(), [&](uint32_t c) { return red(c) == value; }));
}

class GsRaster : public GsTest {};

TEST_F(GsRaster, RightTriangleHalvesOfASquare) {
  additive();
  emit(kTri | kAbe, {{0, 0}, {256, 0}, {0, 256}});
  EXPECT_EQ(countRed(picture(), 1), 120u);
  gsReset();
  additive();
  emit(kTri | kAbe, {{256, 0}, {256, 256}, {0, 256}});
  EXPECT_EQ(countRed(picture(), 1), 136u);
  emit(kTri | kAbe, {{0, 0}, {256, 0}, {0, 256}});
  const std::vector<uint32_t> px = picture();
  for (uint32_t y = 0; y < kSide; ++y) {
    for (uint32_t x = 0; x < kSide; ++x)
      EXPECT_EQ(red(px[y * kSide + x]), (x < 16 && y < 16) ? 1u : 0u) << x << "," << y;
  }
}

// A rectangle with corners at random 12.4 positions, and the pixels whose
// centres it holds (top and left edges in, bottom and right out).
struct Rect {
  uint32_t x0, y0, x1, y1;
  bool covers(uint32_t px, uint32_t py) const {
    const uint32_t cx = 16 * px + 8, cy = 16 * py + 8;
    return cx >= x0 && cx < x1 && cy >= y0 && cy < y1;
  }
};

uint32_t below(std::mt19937& rng, uint32_t n) { return static_cast<uint32_t>(rng() % n); }

std::vector<uint32_t> sortedCuts(std::mt19937& rng, uint32_t lo, uint32_t hi, int n) {
  std::vector<uint32_t> cuts = {lo, hi};
  for (int i = 0; i < n; ++i) cuts.push_back(lo + 1 + below(rng, hi - lo - 1));
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  return cuts;
}

void expectCoveredOnce(const Rect& r) {
  const std::vector<uint32_t> px = picture();
  for (uint32_t y = 0; y < kSide; ++y) {
    for (uint32_t x = 0; x < kSide; ++x) {
      ASSERT_EQ(red(px[y * kSide + x]), r.covers(x, y) ? 1u : 0u) << "pixel " << x << "," << y;
    }
  }
}

TEST_F(GsRaster, RandomTriangulationsStripsAndFansCoverEachPixelOnce) {
  std::mt19937 rng(7);
  for (int round = 0; round < 30; ++round) {
    const Rect r = {16 + below(rng, 200), 16 + below(rng, 200), 600 + below(rng, 300), 600 + below(rng, 300)};
    const std::vector<uint32_t> top = sortedCuts(rng, r.x0, r.x1, 4), bottom = sortedCuts(rng, r.x0, r.x1, 4);
    SCOPED_TRACE(testing::Message() << "round " << round);

    // Triangle list: walk the two edges, advancing one of them at random.
    gsReset();
    additive();
    {
      std::vector<Point> tris;
      size_t i = 0, j = 0;
      while (i + 1 < top.size() || j + 1 < bottom.size()) {
        const bool advanceTop = j + 1 == bottom.size() || (i + 1 < top.size() && rng() % 2 == 0);
        if (advanceTop) {
          tris.insert(tris.end(), {{top[i], r.y0}, {top[i + 1], r.y0}, {bottom[j], r.y1}});
          ++i;
        } else {
          tris.insert(tris.end(), {{top[i], r.y0}, {bottom[j + 1], r.y1}, {bottom[j], r.y1}});
          ++j;
        }
      }
      emit(kTri | kAbe, tris);
      expectCoveredOnce(r);
    }

    // Strip: top and bottom vertices alternate.
    gsReset();
    additive();
    {
      const std::vector<uint32_t> xs = sortedCuts(rng, r.x0, r.x1, 5);
      std::vector<Point> strip = {{r.x0, r.y0}, {r.x0, r.y1}};
      for (size_t k = 1; k + 1 < xs.size(); ++k) strip.push_back({xs[k], k % 2 ? r.y0 : r.y1});
      strip.push_back({r.x1, strip.size() % 2 ? r.y1 : r.y0});
      strip.push_back({r.x1, strip.back().y16 == r.y0 ? r.y1 : r.y0});
      emit(kStrip | kAbe, strip);
      expectCoveredOnce(r);
    }

    // Fan: from an inner point round the boundary.
    gsReset();
    additive();
    {
      const Point centre = {r.x0 + 1 + below(rng, r.x1 - r.x0 - 1), r.y0 + 1 + below(rng, r.y1 - r.y0 - 1)};
      std::vector<Point> fan = {centre};
      for (uint32_t x : top) fan.push_back({x, r.y0});
      for (uint32_t y : sortedCuts(rng, r.y0, r.y1, 2)) fan.push_back({r.x1, y});
      for (auto it = bottom.rbegin(); it != bottom.rend(); ++it) fan.push_back({*it, r.y1});
      const std::vector<uint32_t> left = sortedCuts(rng, r.y0, r.y1, 2);
      for (auto it = left.rbegin(); it != left.rend(); ++it) fan.push_back({r.x0, *it});
      emit(kFan | kAbe, fan);
      expectCoveredOnce(r);
    }
  }
}

TEST_F(GsRaster, GouraudSquareRampsAcrossColumns) {
  drawInto(0, kFramePage, 1);
  Packet p;
  p.tag(13, 0, 1, 0xE);
  p.qw(kTri | kIip, GS_PRIM);
  const struct {
    uint32_t x, y, r;
  } v[6] = {{0, 0, 0}, {16, 0, 128}, {0, 16, 0}, {16, 0, 128}, {16, 16, 128}, {0, 16, 0}};
  for (const auto& q : v) {
    p.qw(rgbaq(q.r, 0, 0, 128), GS_RGBAQ);
    p.qw(xyz(q.x * 16, q.y * 16, 0), GS_XYZ2);
  }
  p.put();
  const std::vector<uint32_t> px = picture();
  for (uint32_t y = 0; y < 16; ++y) {
    for (uint32_t x = 0; x < 16; ++x) EXPECT_EQ(red(px[y * kSide + x]), 8 * x + 4) << x << "," << y;
  }
}

TEST_F(GsRaster, FlatShadingTakesTheLastVertexColour) {
  drawInto(0, kFramePage, 1);
  Packet p;
  p.tag(7, 0, 1, 0xE);
  p.qw(kTri, GS_PRIM);
  p.qw(rgbaq(10, 0, 0, 0), GS_RGBAQ).qw(xyz(0, 0, 0), GS_XYZ2);
  p.qw(rgbaq(20, 0, 0, 0), GS_RGBAQ).qw(xyz(256, 0, 0), GS_XYZ2);
  p.qw(rgbaq(30, 0, 0, 0), GS_RGBAQ).qw(xyz(0, 256, 0), GS_XYZ2);
  p.put();
  EXPECT_EQ(countRed(picture(), 30), 120u);
}

TEST_F(GsRaster, LinesAndPointsCoverHalfOpenSpans) {
  additive();
  // A line strip along row 2, then down column 12: each segment covers the
  // pixels from its start up to, not including, its end, so the joint is
  // drawn once (by the second segment) and the last end not at all.
  emit(kLineStrip | kAbe, {{0, 2 * 16 + 8}, {12 * 16 + 8, 2 * 16 + 8}, {12 * 16 + 8, 10 * 16 + 8}});
  emit(kPoint | kAbe, {{30 * 16 + 8, 30 * 16 + 8}});
  const std::vector<uint32_t> px = picture();
  for (uint32_t y = 0; y < kSide; ++y) {
    for (uint32_t x = 0; x < kSide; ++x) {
      const bool on = (y == 2 && x <= 12) || (x == 12 && y > 2 && y < 10) || (x == 30 && y == 30);
      EXPECT_EQ(red(px[y * kSide + x]), on ? 1u : 0u) << x << "," << y;
    }
  }
}

TEST_F(GsRaster, SpriteAtThePrimitiveOriginIsOffScreen) {
  drawInto(0, kFramePage, 10);
  writeRegs({{GS_XYOFFSET_1, xyoffset(1728 * 16, 1824 * 16)}, {GS_SCISSOR_1, scissor(0, 639, 0, 447)}});
  const uint64_t before = gsMemoryHash();
  sprite(0, 0, 0, 640, 448, rgbaq(255, 255, 255, 255));
  EXPECT_EQ(gsMemoryHash(), before);
}

TEST_F(GsRaster, NothingIsWrittenOutsideTheScissorAndMaskedBitsStay) {
  std::mt19937 rng(11);
  uint32_t changedInside = 0;
  for (int round = 0; round < 40; ++round) {
    gsReset();
    fill32(kFramePage * 32, 1, kSide, kSide, 0xC3C3C3C3u);
    const uint32_t x0 = below(rng, 40), y0 = below(rng, 40);
    const uint32_t x1 = x0 + below(rng, 24), y1 = y0 + below(rng, 24);
    const uint32_t mask = static_cast<uint32_t>(rng());
    drawInto(0, kFramePage, 1);
    writeRegs({{GS_SCISSOR_1, scissor(x0, x1, y0, y1)},
               {GS_FRAME_1, frame(kFramePage, 1, PSMCT32, mask)},
               {GS_XYOFFSET_1, xyoffset(below(rng, 256), below(rng, 256))}});
    for (int n = 0; n < 6; ++n) {
      std::vector<Point> pts;
      for (int k = 0; k < 3; ++k) pts.push_back({below(rng, 1400), below(rng, 1400)});
      emit(below(rng, 7) | kIip, pts, rgbaq(below(rng, 256), below(rng, 256), below(rng, 256), below(rng, 256)));
    }
    const std::vector<uint32_t> px = picture();
    for (uint32_t y = 0; y < kSide; ++y) {
      for (uint32_t x = 0; x < kSide; ++x) {
        const uint32_t v = px[y * kSide + x];
        if (x < x0 || x > x1 || y < y0 || y > y1) {
          ASSERT_EQ(v, 0xC3C3C3C3u) << "round " << round << " pixel " << x << "," << y;
        } else {
          ASSERT_EQ(v & mask, 0xC3C3C3C3u & mask) << "round " << round << " pixel " << x << "," << y;
          if (v != 0xC3C3C3C3u) ++changedInside;
        }
      }
    }
  }
  EXPECT_GT(changedInside, 1000u);  // the primitives did reach the scissor rectangles
}

// Long thin triangles across the whole plane: each row's span starts far
// from the bounding box's left edge, and far from the triangle the exact
// interpolation runs through values that do not fit in 64 bits.
TEST_F(GsRaster, LongSliversInterpolateWithinTheirVertices) {
  // Depth only (the frame write is masked): 768 x 768 Z32 pixels at block 0.
  drawInto(0, 300, 12);
  writeRegs({{GS_FRAME_1, frame(300, 12, PSMCT32, 0xFFFFFFFFu)},
             {GS_ZBUF_1, zbuf(0, PSMZ32, false)},
             {GS_TEST_1, testReg(PixelTests{.zte = 1, .ztst = 1})}});
  auto triangle = [](const uint32_t(&v)[3][3]) {
    Packet p;
    p.tag(4, 0, 1, 0xE);
    p.qw(kTri, GS_PRIM);
    for (const auto& q : v) p.qw(xyz(q[0], q[1], q[2]), GS_XYZ2);
    p.put();
  };
  gsLogEnable(true);
  // A wedge along the diagonal through the pixel centres, widening to one pixel.
  triangle({{8, 8, 0xFFFFFF00u}, {8 + 11200, 8 + 11200, 0x100}, {8 + 11216, 8 + 11200, 0xFFFFFFFFu}});
  // Area 1/512 pixel (the cross product of its edges is 1), vertices up to
  // 4096 pixels away: it covers no pixel centre.
  triangle({{0, 0, 0xFFFFFFFFu}, {65535, 65534, 0}, {65534, 65533, 0xFFFFFFFFu}});
  gsLogEnable(false);
  ASSERT_EQ(gsLogCount(), 2u);
  EXPECT_EQ(gsLogEntries()[1].pixels, 0u);
  const std::vector<uint32_t> depth = read32(0, 12, 0, 0, 768, 768, PSMZ32);
  uint32_t written = 0;
  for (uint32_t y = 0; y < 768; ++y) {
    for (uint32_t x = 0; x < 768; ++x) {
      const uint32_t z = depth[y * 768 + x];
      if (z == 0) continue;
      ++written;
      ASSERT_GE(z, 0x100u) << x << "," << y;
      ASSERT_TRUE(x >= y && x <= y + 1) << x << "," << y;
    }
  }
  EXPECT_EQ(written, gsLogEntries()[0].pixels);
  EXPECT_GT(written, 650u);
}

TEST_F(GsRaster, CtxtSelectsTheSecondContext) {
  drawInto(0, kFramePage, 1);
  drawInto(1, kFramePage + 10, 1);
  sprite(kCtxt2, 0, 0, 4, 4, rgbaq(9, 9, 9, 9));
  EXPECT_EQ(countRed(picture(), 9), 0u);
  EXPECT_EQ(countRed(read32((kFramePage + 10) * 32, 1, 0, 0, 4, 4), 9), 16u);
}

TEST_F(GsRaster, XyzThreeAndAdcAddVerticesWithoutDrawing) {
  additive();
  // A triangle closed by XYZ3 draws nothing.
  writeRegs({{GS_PRIM, kTri | kAbe},
             {GS_RGBAQ, rgbaq(1, 0, 0, 0)},
             {GS_XYZ2, xyz(0, 0, 0)},
             {GS_XYZ2, xyz(256, 0, 0)},
             {GS_XYZ3, xyz(0, 256, 0)}});
  EXPECT_EQ(countRed(picture(), 1), 0u);
  // A packed strip whose third vertex has ADC: its first triangle is skipped,
  // the queue still advances and the second triangle is drawn.
  Packet p;
  p.tag(5, 0, 1, 0x5, true, true, kStrip | kAbe);
  const uint32_t corners[5][2] = {{0, 0}, {0, 256}, {256, 0}, {256, 256}, {512, 0}};
  for (int i = 0; i < 5; ++i) {
    const uint64_t adc = i == 2 ? uint64_t{1} << 47 : 0;
    p.qw(corners[i][0] | uint64_t{corners[i][1]} << 32, adc);
  }
  p.put();
  const std::vector<uint32_t> px = picture();
  EXPECT_EQ(red(px[2 * kSide + 2]), 0u);    // first triangle: skipped
  EXPECT_EQ(red(px[14 * kSide + 14]), 1u);  // second triangle (0,16)-(16,0)-(16,16)
  EXPECT_EQ(red(px[2 * kSide + 18]), 1u);   // third triangle (16,0)-(16,16)-(32,0)
}

}  // namespace

}  // namespace rasteriser_test
