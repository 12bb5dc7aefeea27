// The triangle fill against its reference: the same seeded primitives drawn
// once through the pixel-by-pixel path (gsRasteriserSetExact(true)) and once
// through the span path must leave every byte of local memory and every
// primitive's pixel count the same (the span path in every instruction set
// its vector stages have here). And the span path on drawing workers
// against the span path on the caller: every byte the same.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/gs/draw_workers.h"
#include "platform/gs/draw/rasteriser.h"
#include "platform/gs/draw/span/run_stages.h"
#include "platform/gs/draw/triangle_cover.h"
#include "platform/gs/texel_copy.h"
#include "tests/platform/gs/gs_test_support.h"

namespace {

using namespace gstest;

constexpr uint32_t kFramePage = 0, kDepthPage = 16, kTexturePage = 40, kClutBlock = 64 * 32;
constexpr uint32_t kSide = 128;                 // frame and depth: 128 x 128 pixels, two units wide
constexpr uint32_t kOrigin = 2048 - kSide / 2;  // XYOFFSET puts the frame's corner here, give or take

// One batch: a drawing context and the primitives drawn in it.
struct Batch {
  std::vector<std::pair<uint32_t, uint64_t>> setup;  // register writes before the primitives
  Packet primitives;
};

uint32_t pick(std::mt19937& rng, uint32_t n) { return static_cast<uint32_t>(rng() % n); }

// A vertex's 12.4 coordinates for one of the shapes below, near `centre` (12.4).
struct Shape {
  int32_t x[3], y[3];
};

int32_t clamp16(int64_t v) { return static_cast<int32_t>(v < 0 ? 0 : (v > 0xFFFF ? 0xFFFF : v)); }

Shape shapeOf(std::mt19937& rng, uint32_t kind) {
  const int32_t cx = static_cast<int32_t>(kOrigin * 16 + pick(rng, (kSide + 32) * 16)) - 16 * 16;
  const int32_t cy = static_cast<int32_t>(kOrigin * 16 + pick(rng, (kSide + 32) * 16)) - 16 * 16;
  auto around = [&](int32_t reach) {
    Shape s;
    for (int i = 0; i < 3; ++i) {
      s.x[i] = clamp16(cx + static_cast<int32_t>(pick(rng, 2 * reach + 1)) - reach);
      s.y[i] = clamp16(cy + static_cast<int32_t>(pick(rng, 2 * reach + 1)) - reach);
    }
    return s;
  };
  switch (kind) {
    case 0:  // small: a few pixels
      return around(6 * 16);
    case 1:  // medium
      return around(40 * 16);
    case 2: {  // steep: tall and narrow, or wide and flat
      Shape s = around(3 * 16);
      const int32_t reach = static_cast<int32_t>(pick(rng, 200 * 16));
      for (int i = 0; i < 3; ++i) {
        if (pick(rng, 2) != 0) {
          s.y[i] = clamp16(cy + (i == 0 ? -reach : (i == 1 ? reach : 0)));
        } else {
          s.x[i] = clamp16(cx + (i == 0 ? -reach : (i == 1 ? reach : 0)));
        }
      }
      return s;
    }
    case 3: {  // thin: two vertices a sixteenth or two apart
      Shape s = around(60 * 16);
      s.x[1] = clamp16(s.x[0] + static_cast<int32_t>(pick(rng, 5)) - 2);
      s.y[1] = clamp16(s.y[0] + static_cast<int32_t>(pick(rng, 5)) - 2);
      return s;
    }
    case 4: {  // huge: anywhere on the coordinate plane
      Shape s;
      for (int i = 0; i < 3; ++i) {
        s.x[i] = static_cast<int32_t>(pick(rng, 0x10000));
        s.y[i] = static_cast<int32_t>(pick(rng, 0x10000));
      }
      return s;
    }
    case 5: {  // off screen or across its edges: far from the frame
      Shape s = around(50 * 16);
      const int32_t shift = static_cast<int32_t>(pick(rng, 2)) != 0 ? 150 * 16 : -150 * 16;
      for (int i = 0; i < 3; ++i) (pick(rng, 2) != 0 ? s.x[i] : s.y[i]) = clamp16(s.x[i] + shift);
      return s;
    }
    case 6: {  // degenerate: collinear or repeated vertices
      Shape s = around(30 * 16);
      if (pick(rng, 2) != 0) {
        s.x[2] = s.x[0];
        s.y[2] = s.y[0];
      } else {
        s.x[2] = clamp16(2 * s.x[1] - s.x[0]);
        s.y[2] = clamp16(2 * s.y[1] - s.y[0]);
      }
      return s;
    }
    case 7:  // sub-pixel: inside a pixel or two
      return around(12);
    default: {  // right-angled: a horizontal and a vertical edge, often through pixel centres (the top-left rule
                // decides)
      Shape s = around(20 * 16);
      const bool onCentres = pick(rng, 2) != 0;
      for (int i = 0; i < 3; ++i) {
        if (onCentres) {
          s.x[i] = (s.x[i] & ~15) | 8;
          s.y[i] = (s.y[i] & ~15) | 8;
        }
      }
      s.y[1] = s.y[0];                               // horizontal edge 0-1
      s.x[2] = pick(rng, 2) != 0 ? s.x[0] : s.x[1];  // vertical edge to 2
      return s;
    }
  }
}

uint32_t depthOf(std::mt19937& rng) {
  switch (pick(rng, 4)) {
    case 0:
      return static_cast<uint32_t>(rng());  // beyond Z24 and Z16: saturates
    case 1:
      return pick(rng, 0x10000);
    case 2:
      return 0xFFFFFFFFu - pick(rng, 4);
    default:
      return pick(rng, 0x1000000);
  }
}

// A context as the engine sets them up, and then some: every depth test,
// blend, alpha test and frame format, textured or not. `textured`: textured
// only, in every texel format and in sizes from 4 to 256 texels a side, the
// texture now and then on top of the frame or depth buffer (which the
// pixel-by-pixel path must then draw).
// `equal`: some triangles take one colour, one depth or both at all three
// vertices (the set-up's constant-attribute shortcut), from a stream of
// their own so that everything else is drawn as without it.
// `depthPage`: where the depth buffer lies (on the frame's own words, or
// shifted from them, for the runs whose frame and depth words overlap).
Batch batchOf(uint32_t seed, uint32_t triangles, bool textured = false, bool equal = false,
              uint32_t depthPage = kDepthPage) {
  std::mt19937 rng(seed);
  std::mt19937 sameStream(seed * 104729u);
  Batch b;
  static constexpr uint32_t kFrames[] = {PSMCT32, PSMCT32, PSMCT24, PSMCT16};
  static constexpr uint32_t kDepths[] = {PSMZ32, PSMZ24, PSMZ24, PSMZ16};
  const uint32_t framePsm = kFrames[pick(rng, 4)];
  const uint32_t fbmsk = pick(rng, 8) == 0 ? static_cast<uint32_t>(rng()) : 0;
  b.setup.push_back({GS_FRAME_1, frame(kFramePage, kSide / 64, framePsm, fbmsk)});
  b.setup.push_back({GS_ZBUF_1, zbuf(depthPage, kDepths[pick(rng, 4)], pick(rng, 4) == 0)});
  b.setup.push_back({GS_XYOFFSET_1, xyoffset(kOrigin * 16 + pick(rng, 33) - 16, kOrigin * 16 + pick(rng, 33) - 16)});
  if (pick(rng, 4) == 0) {
    const uint32_t x0 = pick(rng, kSide), y0 = pick(rng, kSide);
    b.setup.push_back({GS_SCISSOR_1, scissor(x0, x0 + pick(rng, kSide - x0), y0, y0 + pick(rng, kSide - y0))});
  } else {
    b.setup.push_back({GS_SCISSOR_1, scissor(0, kSide - 1, 0, kSide - 1)});
  }
  PixelTests t;
  t.zte = pick(rng, 6) != 0 ? 1 : 0;
  t.ztst = pick(rng, 8) == 0 ? pick(rng, 2) : 2 + pick(rng, 2);  // mostly GEQUAL and GREATER
  if (pick(rng, 4) == 0) {
    t.ate = 1;
    t.atst = pick(rng, 8);
    t.aref = pick(rng, 256);
    t.afail = pick(rng, 4);
  }
  if (pick(rng, 8) == 0) {
    t.date = 1;
    t.datm = pick(rng, 2);
  }
  b.setup.push_back({GS_TEST_1, testReg(t)});
  b.setup.push_back({GS_ALPHA_1, alpha(pick(rng, 3), pick(rng, 3), pick(rng, 3), pick(rng, 3), pick(rng, 256))});
  b.setup.push_back({GS_PABE, pick(rng, 4) == 0 ? 1u : 0u});
  b.setup.push_back({GS_COLCLAMP, pick(rng, 4) != 0 ? 1u : 0u});
  b.setup.push_back({GS_FBA_1, pick(rng, 6) == 0 ? 1u : 0u});
  b.setup.push_back({GS_FOGCOL, static_cast<uint32_t>(rng()) & 0xFFFFFF});
  // A 64 x 64 texture in one of three formats, any wrap, filter and function.
  static constexpr uint32_t kTextures[] = {PSMCT32, PSMCT16, PSMT8};
  static constexpr uint32_t kEveryTexture[] = {PSMCT32, PSMCT24, PSMCT16, PSMT8, PSMT4};
  Tex0 tex;
  tex.tbp = kTexturePage * 32;
  tex.tbw = 1;
  if (textured) {
    tex.psm = kEveryTexture[pick(rng, 5)];
    if (pick(rng, 6) == 0) tex.tbp = (pick(rng, 2) != 0 ? kFramePage : kDepthPage) * 32 + 32 * pick(rng, 4);
  } else {
    tex.psm = kTextures[pick(rng, 3)];
  }
  tex.tw = tex.th = 6;
  if (textured) {
    // Half the textured batches take a texture of another size, often wider
    // than tall or the other way round (its own stream: the rest of the table
    // stays as it was).
    std::mt19937 sizes(seed * 7919u);
    if (sizes() % 2 != 0) {
      tex.tw = 2 + static_cast<uint32_t>(sizes() % 7);
      tex.th = 2 + static_cast<uint32_t>(sizes() % 7);
    }
  }
  tex.tcc = pick(rng, 2);
  tex.tfx = pick(rng, 4);
  tex.cbp = kClutBlock;
  tex.cld = 1;
  b.setup.push_back({GS_TEX0_1, tex0(tex)});
  b.setup.push_back({GS_TEX1_1, tex1(pick(rng, 2) != 0)});
  b.setup.push_back({GS_CLAMP_1, clampReg(pick(rng, 4), pick(rng, 4), 3, 60, 5, 50)});
  b.setup.push_back({GS_TEXA, texa(pick(rng, 256), pick(rng, 2) != 0, pick(rng, 256))});

  // PRIM per run of triangles: shading, texturing (UV or STQ), fog and blend as the context's draw.
  const uint32_t mode = textured ? 2 + pick(rng, 2) : pick(rng, 4);  // 0 flat, 1 Gouraud, 2 textured UV, 3 textured STQ
  uint32_t prim = kTri | (mode != 0 ? kIip : 0);
  if (textured && pick(rng, 3) == 0) prim &= ~kIip;  // flat textured
  if (mode >= 2) prim |= kTme | (mode == 2 ? kFst : 0);
  if (pick(rng, 6) == 0) prim |= kFge;
  if (pick(rng, 3) == 0) prim |= kAbe;
  b.primitives.tag(1, 0, 1, 0xE, false).qw(prim, GS_PRIM);
  for (uint32_t i = 0; i < triangles; ++i) {
    // Mostly small and medium, as a race draws them; every kind in each batch's share.
    const uint32_t roll = pick(rng, 100);
    const uint32_t kind = roll < 25   ? 0
                          : roll < 50 ? 1
                          : roll < 60 ? 2
                          : roll < 70 ? 3
                          : roll < 72 ? 4
                          : roll < 80 ? 5
                          : roll < 87 ? 6
                          : roll < 93 ? 7
                                      : 8;
    const Shape s = shapeOf(rng, kind);
    const uint32_t same = equal ? static_cast<uint32_t>(sameStream() % 4) : 0;  // 1 colour, 2 depth, 3 both
    uint32_t firstColour = 0, firstDepth = 0;
    b.primitives.tag(12, 0, 1, 0xE, i + 1 == triangles);
    for (int v = 0; v < 3; ++v) {
      uint32_t colour = static_cast<uint32_t>(rng());
      if (v == 0) firstColour = colour;
      if ((same & 1) != 0) colour = firstColour;
      const float q = 0.25f + static_cast<float>(pick(rng, 1000)) / 250.0f;
      b.primitives.qw(rgbaq(colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF, colour >> 24, q), GS_RGBAQ);
      b.primitives.qw(st((static_cast<float>(pick(rng, 3000)) - 1000.0f) / 1000.0f * q,
                         (static_cast<float>(pick(rng, 3000)) - 1000.0f) / 1000.0f * q),
                      GS_ST);
      b.primitives.qw(uv(pick(rng, 0x4000), pick(rng, 0x4000)) & (pick(rng, 2) != 0 ? 0x3FFF3FFFu : 0x0FFF0FFFu),
                      GS_UV);
      uint32_t depth = depthOf(rng);
      if (v == 0) firstDepth = depth;
      if ((same & 2) != 0) depth = firstDepth;
      b.primitives.qw(
          xyz(static_cast<uint32_t>(s.x[v]), static_cast<uint32_t>(s.y[v]), depth) | uint64_t{pick(rng, 256)} << 56,
          pick(rng, 2) != 0 ? GS_XYZ2 : GS_XYZF2);
    }
  }
  return b;
}

// Frame, depth, texture and palette filled from the seed.
void fillMemory(uint32_t seed) {
  std::mt19937 rng(seed ^ 0x5EEDu);
  std::vector<uint32_t> words(kSide * kSide);
  for (uint32_t& w : words) w = static_cast<uint32_t>(rng());
  ASSERT_TRUE(
      gsWriteRect(GsRect{kFramePage * 32, kSide / 64, PSMCT32, 0, 0, kSide, kSide}, words.data(), words.size() * 4));
  for (uint32_t& w : words) w = static_cast<uint32_t>(rng()) >> pick(rng, 12);
  ASSERT_TRUE(
      gsWriteRect(GsRect{kDepthPage * 32, kSide / 64, PSMCT32, 0, 0, kSide, kSide}, words.data(), words.size() * 4));
  for (uint32_t& w : words) w = static_cast<uint32_t>(rng());
  ASSERT_TRUE(gsWriteRect(GsRect{kTexturePage * 32, 1, PSMCT32, 0, 0, 64, 64}, words.data(), 64 * 64 * 4));
  ASSERT_TRUE(gsWriteRect(GsRect{kClutBlock, 1, PSMCT32, 0, 0, 16, 16}, words.data(), 16 * 16 * 4));
}

struct Outcome {
  std::vector<uint8_t> memory;
  std::vector<uint32_t> pixels;  // per primitive
  std::vector<GsLogEntry> log;   // kept when asked for
};

// Draws `b` on memory filled from `seed` into `out`. The callers keep their outcomes from batch to
// batch: a fresh 4 MB copy each time (allocated, first touched and copied byte by byte under
// AddressSanitizer) cost more than drawing the batch.
void drawBatch(const Batch& b, uint32_t seed, bool exact, Outcome& out, bool keepLog = false) {
  gsReset();
  fillMemory(seed);
  Packet regs;
  regs.tag(static_cast<uint32_t>(b.setup.size()), 0, 1, 0xE, true);
  for (const auto& [reg, value] : b.setup) regs.qw(value, reg);
  regs.put();
  gsRasteriserSetExact(exact);
  gsLogClear();
  gsLogEnable(true);
  b.primitives.put();
  gsLogEnable(false);
  gsRasteriserSetExact(false);
  out.memory.resize(kGsMemoryBytes);
  std::memcpy(out.memory.data(), gsLocalMemory(), kGsMemoryBytes);
  out.pixels.clear();
  for (uint32_t i = 0; i < gsLogCount(); ++i) out.pixels.push_back(gsLogEntries()[i].pixels);
  if (keepLog) out.log.assign(gsLogEntries(), gsLogEntries() + gsLogCount());
  gsLogClear();
}

// Draws `b` through the exact path and through the span path: every byte and
// every primitive's pixel count must agree. Adds the pixels drawn.
void expectBothPathsAgree(const Batch& b, uint32_t seed, uint64_t& pixels) {
  static Outcome exact, fast;
  drawBatch(b, seed, true, exact);
  drawBatch(b, seed, false, fast);
  ASSERT_EQ(exact.pixels, fast.pixels) << "batch " << seed;
  ASSERT_TRUE(exact.memory == fast.memory) << "batch " << seed;
  for (uint32_t n : exact.pixels) pixels += n;
}

// The same with the span path's vector stages in every instruction set the
// machine runs, each pinned in turn; the exact path drawn once.
void expectEveryVariantAgrees(const Batch& b, uint32_t seed, uint64_t& pixels) {
  static Outcome exact, fast;
  drawBatch(b, seed, true, exact);
  for (const std::string& target : gsSpanVectorTargets()) {
    ASSERT_TRUE(gsSpanVectorUse(target));
    drawBatch(b, seed, false, fast);
    gsSpanVectorUse("");
    ASSERT_EQ(exact.pixels, fast.pixels) << "batch " << seed << " in " << target;
    ASSERT_TRUE(exact.memory == fast.memory) << "batch " << seed << " in " << target;
  }
  for (uint32_t n : exact.pixels) pixels += n;
}

TEST(GsTrianglePath, EqualsTheExactPathOnASeededTable) {
  constexpr uint32_t kBatches = 250, kPerBatch = 400;  // 100,000 triangles
  uint64_t pixels = 0;
  for (uint32_t seed = 1; seed <= kBatches; ++seed) {
    const Batch b = batchOf(seed, kPerBatch);
    ASSERT_NO_FATAL_FAILURE(expectEveryVariantAgrees(b, seed, pixels));
  }
  EXPECT_GT(pixels, 1000000u);  // the table draws, not just refuses
}

// Textured triangles only, in every texel format, filter, wrap and texture
// function, with flat and Gouraud colour, fog, blending and alpha tests:
// the staged span path, in every instruction set, (or, where the texture lies on a buffer drawn, the
// pixel-by-pixel one) against the exact path.
TEST(GsTrianglePath, TexturedEqualsTheExactPathOnASeededTable) {
  // 60,000 triangles; with the mixed table's textured half, over 100,000.
  constexpr uint32_t kBatches = 150, kPerBatch = 400;
  uint64_t pixels = 0;
  for (uint32_t seed = 1001; seed < 1001 + kBatches; ++seed) {
    const Batch b = batchOf(seed, kPerBatch, true);
    ASSERT_NO_FATAL_FAILURE(expectEveryVariantAgrees(b, seed, pixels));
  }
  EXPECT_GT(pixels, 1000000u);
}

// Textured triangles over a depth buffer on the frame's own pages (the
// same words, or a page on): where a run's frame and depth words overlap,
// each pixel's depth write reaches the frame words its neighbours read, so
// the vector rows must test and write such runs pixel by pixel in order.
TEST(GsTrianglePath, TexturedOverADepthBufferOnTheFrameEqualsTheExactPath) {
  constexpr uint32_t kBatches = 40, kPerBatch = 200;
  uint64_t pixels = 0;
  for (uint32_t seed = 7001; seed < 7001 + kBatches; ++seed) {
    const Batch b = batchOf(seed, kPerBatch, true, false, kFramePage + seed % 2);
    ASSERT_NO_FATAL_FAILURE(expectEveryVariantAgrees(b, seed, pixels));
  }
  EXPECT_GT(pixels, 100000u);
}

// The same for untextured triangles: the span kernel's vector rows write a
// run's depth words before they read its frame words, which matches drawing
// pixel by pixel only because a pixel's depth word is never another pixel's
// frame word in the same run; this holds them to it.
TEST(GsTrianglePath, UntexturedOverADepthBufferOnTheFrameEqualsTheExactPath) {
  constexpr uint32_t kBatches = 40, kPerBatch = 200;
  uint64_t pixels = 0;
  for (uint32_t seed = 7101; seed < 7101 + kBatches; ++seed) {
    const Batch b = batchOf(seed, kPerBatch, false, false, kFramePage + seed % 2);
    ASSERT_NO_FATAL_FAILURE(expectEveryVariantAgrees(b, seed, pixels));
  }
  EXPECT_GT(pixels, 100000u);
}

// Triangles with equal colours or depths at their vertices (flat-looking
// Gouraud, a face at one depth), Gouraud, flat and textured: the set-up
// takes them without dividing, and must give what the division gives; the
// textured rows set such a colour or depth once and draw a Gouraud
// triangle of one colour as flat (in every instruction set).
TEST(GsTrianglePath, EqualVertexValuesEqualTheExactPath) {
  constexpr uint32_t kBatches = 60, kPerBatch = 400;
  uint64_t pixels = 0;
  for (uint32_t seed = 3001; seed < 3001 + kBatches; ++seed) {
    const Batch b = batchOf(seed, kPerBatch, seed % 3 == 0, true);
    ASSERT_NO_FATAL_FAILURE(expectEveryVariantAgrees(b, seed, pixels));
  }
  EXPECT_GT(pixels, 200000u);
}

// Long thin triangles across the whole 16-bit coordinate range, with the
// extreme offsets, colours, texture coordinates and depths: the set-up's
// sums at the far end of the box reach their largest (edge functions near
// 2^31 and beyond the 2^29 where depth leaves 64-bit sums), and must still
// give the exact path's pixels.
TEST(GsTrianglePath, EqualsTheExactPathAtTheLargestSetUpSums) {
  struct Case {
    uint32_t ofx, ofy;
    uint32_t x[3], y[3];
  };
  const Case cases[] = {
      {0, 0, {0, 0xFFFF, 0xFFFF}, {0, 0xFFF0, 0xFFFF}},                 // the diagonal, a sixteenth wide at the end
      {0, 0, {0, 0xFFFF, 0xFFF0}, {0xFFFF, 0, 0x10}},                   // the other diagonal
      {0, 0, {0, 0xFFFF, 0x8000}, {100 * 16, 100 * 16 + 3, 101 * 16}},  // the width of the plane, a pixel high
      {0, 0, {100 * 16, 100 * 16 + 5, 101 * 16}, {0, 0xFFFF, 0x8000}},  // its height, a pixel wide
      {0x8000, 0x8000, {0x8000, 0xFFFF, 0xFFFF}, {0x8000, 0xFFF8, 0xFFFF}},  // from the window's corner
      {0xFFFF, 0xFFFF, {0, 0xFFFF, 0xFFFF}, {0, 0xFFFF, 0xFFF7}},            // ending on the window's first pixel
      {0x7FF0, 0, {0, 0xFFFF, 0xFFFF}, {0, 0xFFFF, 0xFF00}},  // the box's far corner far from every vertex
  };
  const uint32_t depths[][3] = {{0xFFFFFFFFu, 0, 0x12345678}, {0, 0xFFFFFFFFu, 0xFFFFFFFEu}, {0x1000000, 0xFFFFFF, 7}};
  const uint32_t colours[][3] = {{0xFFFFFFFFu, 0, 0xFF00FF00u}, {0, 0xFFFFFFFFu, 0x00FF00FFu}};
  uint32_t seed = 5001;
  uint64_t pixels = 0;
  for (const Case& k : cases) {
    for (const auto& z : depths) {
      for (const auto& colour : colours) {
        for (uint32_t prim : {kTri | kIip, kTri | kIip | kTme | kFst, kTri}) {
          Batch b;
          b.setup = {{GS_FRAME_1, frame(kFramePage, kSide / 64, PSMCT32)},
                     {GS_ZBUF_1, zbuf(kDepthPage, PSMZ32, false)},
                     {GS_XYOFFSET_1, xyoffset(k.ofx, k.ofy)},
                     {GS_SCISSOR_1, scissor(0, 2047, 0, 2047)},
                     {GS_TEST_1, testReg(PixelTests{0, 0, 0, 0, 0, 0, 1, seed % 2 == 0 ? 2u : 1u})},
                     {GS_TEX0_1, tex0(Tex0{kTexturePage * 32, 1, PSMCT32, 6, 6, 1, 0, kClutBlock, 0, 0, 0})},
                     {GS_CLAMP_1, clampReg(0, 0)}};
          b.primitives.tag(1, 0, 1, 0xE, false).qw(prim, GS_PRIM);
          b.primitives.tag(9, 0, 1, 0xE, true);
          for (int v = 0; v < 3; ++v) {
            const uint32_t c = colour[v];
            b.primitives.qw(rgbaq(c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF, c >> 24), GS_RGBAQ);
            b.primitives.qw(uv(v == 1 ? 0x3FFF : 0, v == 2 ? 0x3FFF : 0), GS_UV);
            b.primitives.qw(xyz(k.x[v], k.y[v], z[v]), GS_XYZ2);
          }
          SCOPED_TRACE(testing::Message() << "case from (" << k.x[0] << ", " << k.y[0] << ")");
          ASSERT_NO_FATAL_FAILURE(expectBothPathsAgree(b, seed, pixels));
          ++seed;
        }
      }
    }
  }
  EXPECT_GT(pixels, 10000u);
}

// Specks and slivers whose vertices lie on quarter pixels near pixel
// centres, so that their edges often run through a centre (where the
// top-left rule decides) and their boxes hold a few centres or one or two
// lines of them, often none inside their edges: the triangles the kick drops when they cover none
// (which the exact path never does), each context of the seeded table.
Batch specksOf(uint32_t seed, uint32_t triangles) {
  Batch b = batchOf(seed, 0, seed % 2 == 0);
  b.setup.push_back({GS_XYOFFSET_1, xyoffset(kOrigin * 16, kOrigin * 16)});  // centres at 8 sixteenths
  std::mt19937 rng(seed * 31337u);
  b.primitives.tag(triangles * 9, 0, 1, 0xE, true);
  for (uint32_t i = 0; i < triangles; ++i) {
    const int32_t cx = static_cast<int32_t>((kOrigin + pick(rng, kSide)) * 16 + 8);
    const int32_t cy = static_cast<int32_t>((kOrigin + pick(rng, kSide)) * 16 + 8);
    const uint32_t kind = pick(rng, 3);  // 0 a speck, 1 along a row, 2 down a column
    // Along a few pixels, or up to 40 (a box of one or two lines searched line by line).
    const int32_t length = pick(rng, 2) != 0 ? 12 : 160;
    const int32_t along = 4 * (static_cast<int32_t>(pick(rng, 2 * length + 1)) - length), reach = kind == 0 ? 6 : 4;
    for (int v = 0; v < 3; ++v) {
      int32_t dx = 4 * (static_cast<int32_t>(pick(rng, 2 * reach + 1)) - reach);
      int32_t dy = 4 * (static_cast<int32_t>(pick(rng, 2 * reach + 1)) - reach);
      if (kind != 0 && v == 1) (kind == 1 ? dx : dy) += along;
      const uint32_t colour = static_cast<uint32_t>(rng());
      b.primitives.qw(rgbaq(colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF, colour >> 24,
                            0.5f + static_cast<float>(pick(rng, 100)) / 50.0f),
                      GS_RGBAQ);
      b.primitives.qw(uv(pick(rng, 0x4000), pick(rng, 0x4000)), GS_UV);
      b.primitives.qw(xyz(static_cast<uint32_t>(cx + dx), static_cast<uint32_t>(cy + dy), depthOf(rng)), GS_XYZ2);
    }
  }
  return b;
}

// And the kick drops every one it can: in a context without depth or alpha
// tests, where the exact path writes every centre a triangle covers, a
// triangle is dropped exactly when it writes nothing there and has no area
// or a box small enough to search.
TEST(GsTrianglePath, SpecksAndSliversOnPixelCentresEqualTheExactPath) {
  constexpr uint32_t kBatches = 60, kPerBatch = 400;
  uint64_t pixels = 0, dropped = 0;
  for (uint32_t seed = 9001; seed < 9001 + kBatches; ++seed) {
    Batch b = specksOf(seed, kPerBatch);
    ASSERT_NO_FATAL_FAILURE(expectBothPathsAgree(b, seed, pixels));
    b.setup.push_back({GS_TEST_1, testReg(PixelTests{})});
    static Outcome exact, fast;
    drawBatch(b, seed, true, exact);
    const uint64_t before = gsRasteriserTrianglesUncovered();
    drawBatch(b, seed, false, fast, true);
    dropped += gsRasteriserTrianglesUncovered() - before;
    ASSERT_EQ(exact.pixels, fast.pixels) << "batch " << seed;
    for (size_t i = 0; i < fast.log.size(); ++i) {
      const GsLogEntry& e = fast.log[i];
      const bool searched = e.noArea || e.centreColumns * e.centreRows <= gs_detail::kCoverSearchCentres ||
                            e.centreColumns <= gs_detail::kCoverSearchLines ||
                            e.centreRows <= gs_detail::kCoverSearchLines;
      ASSERT_EQ(e.dropped, exact.pixels[i] == 0 && searched) << "batch " << seed << ", triangle " << i;
    }
  }
  EXPECT_GT(pixels, 8000u);
  EXPECT_GT(dropped, 2000u) << "the kick dropped the ones covering no centre";
}

// A scene of batches with, between them, what a queued triangle must not
// miss: the texture rewritten by the host (a transfer and a direct write),
// the palette's source rewritten, or drawn into, and the palette loaded
// again, a batch drawn into the texture that the next one reads (through
// another layout), a frame narrower than the scissor (its pixels past the
// width lie where other rows' do), and the frame and depth formats changing
// under queued triangles; after each batch a sprite and a line (drawn whole
// by one worker). With `manyFrames`, batches into more frames than
// the rasteriser keeps address tables for, apart from each other and with
// nothing between them, so that a table is rebuilt while triangles queued
// for it wait. `exact`: drawn pixel by pixel; `again`: each batch drawn a
// second time after what is written between batches. Returns local memory
// as the scene leaves it, and the jobs the workers were given.
std::vector<uint8_t> drawScene(uint32_t seed, uint32_t workers, bool manyFrames, uint64_t& jobs, bool exact = false,
                               bool again = false, const std::vector<uint32_t>& counts = {}) {
  gsSetDrawWorkers(workers);
  gsReset();
  gsRasteriserSetExact(exact);
  fillMemory(seed);
  const uint64_t before = gsDrawQueuedJobs();
  std::mt19937 rng(seed ^ 0xC0FFEEu);
  std::vector<uint32_t> words(64 * 64);
  // More frames than the rasteriser keeps tables for (16) with manyFrames.
  const uint32_t batches = manyFrames ? 24 : 16;
  for (uint32_t k = 0; k < batches; ++k) {
    // The count changed as at a picture's end, with the last batch's jobs still queued.
    if (!counts.empty()) gsDrawChangeWorkers(counts[k % counts.size()]);
    Batch b = batchOf(seed * 16 + k, manyFrames ? 60 : 120, !manyFrames && k % 2 == 1);
    if (manyFrames) {
      b.setup.push_back({GS_FRAME_1, frame(100 + 10 * k, 2, PSMCT32)});
      b.setup.push_back({GS_ZBUF_1, zbuf(kDepthPage, PSMZ32, false)});
    } else if (k % 4 == 2) {
      b.setup.push_back({GS_FRAME_1, frame(kTexturePage, 2, PSMCT32)});  // the next batch's texels
    } else if (k % 8 == 4) {
      b.setup.push_back({GS_FRAME_1, frame(kClutBlock / 32, 2, PSMCT32)});  // the next batch's palette
    } else if (k % 8 == 7) {
      // A depth that always passes and is masked, lying on the frame of two
      // batches before (through another layout): left alone, so these
      // triangles are drawn beside that batch's.
      b.setup.push_back({GS_FRAME_1, frame(100 + 10 * (k % 6), 2, PSMCT32)});
      b.setup.push_back({GS_ZBUF_1, zbuf(100 + 10 * ((k - 2) % 6), PSMZ32, true)});
      b.setup.push_back({GS_TEST_1, testReg(PixelTests{.zte = 1, .ztst = 1})});
    } else {
      // Frames apart from each other, one depth layout: nothing else makes these batches wait.
      b.setup.push_back({GS_FRAME_1, frame(100 + 10 * (k % 6), k == 9 ? 1 : 2, k % 3 == 0 ? PSMCT16 : PSMCT32)});
      b.setup.push_back({GS_ZBUF_1, zbuf(kDepthPage, PSMZ32, false)});
    }
    Packet regs;
    regs.tag(static_cast<uint32_t>(b.setup.size()), 0, 1, 0xE, true);
    for (const auto& [reg, value] : b.setup) regs.qw(value, reg);
    regs.put();
    b.primitives.put();
    // A sprite (textured in the textured batches) and a line in the batch's context.
    const uint32_t sx = kOrigin + pick(rng, 100), sy = kOrigin + pick(rng, 100);
    sprite(k % 2 == 1 ? (kTme | kFst) : 0, sx, sy, sx + 1 + pick(rng, 40), sy + 1 + pick(rng, 40), rng(), 0, 0,
           1 + pick(rng, 63), 1 + pick(rng, 63), static_cast<uint32_t>(rng()));
    writeRegs(
        {{GS_PRIM, kLine | kIip},
         {GS_RGBAQ, rng()},
         {GS_XYZ2, xyz((kOrigin + pick(rng, 128)) * 16, (kOrigin + pick(rng, 128)) * 16, static_cast<uint32_t>(rng()))},
         {GS_RGBAQ, rng()},
         {GS_XYZ2,
          xyz((kOrigin + pick(rng, 128)) * 16, (kOrigin + pick(rng, 128)) * 16, static_cast<uint32_t>(rng()))}});
    if (manyFrames) continue;
    for (uint32_t& w : words) w = static_cast<uint32_t>(rng());
    switch (k % 4) {
      case 0:
        upload32(kTexturePage * 32, 1, 64, 64, words);
        break;
      case 1:
        upload32(kClutBlock, 1, 16, 16, std::vector<uint32_t>(words.begin(), words.begin() + 16 * 16));
        break;
      case 2:
        break;
      default:
        EXPECT_TRUE(gsWriteRect(GsRect{kTexturePage * 32, 1, PSMCT32, 8, 8, 32, 32}, words.data(), 32 * 32 * 4));
        break;
    }
    if (again) b.primitives.put();  // the batch's texture (and frame) once more, after what was written
  }
  std::vector<uint8_t> memory(gsLocalMemory(), gsLocalMemory() + kGsMemoryBytes);
  jobs = gsDrawQueuedJobs() - before;
  gsSetDrawWorkers(0);
  gsRasteriserSetExact(false);
  return memory;
}

// The scene through the span loops, which read the textures' decoded copies,
// against the pixel-by-pixel path, which reads local memory: the copies
// follow every transfer, palette load and drawing into the texels or the
// palette's bytes, on the caller and with workers.
TEST(GsTrianglePath, SceneWithRewrittenTexturesEqualsTheExactPath) {
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    uint64_t jobs = 0;
    const std::vector<uint8_t> exact = drawScene(seed, 0, false, jobs, true, true);
    for (uint32_t workers : {0u, 3u}) {
      const std::vector<uint8_t> copied = drawScene(seed, workers, false, jobs, false, true);
      // With workers, a copy whose bytes queued jobs still write is brought
      // up to date behind them in the queue: as often, however fast they run.
      EXPECT_GT(gsTexelCopyStats().updated, 0u) << "the copies were drawn from and brought up to date";
      ASSERT_TRUE(copied == exact) << "scene " << seed << ", " << workers << " workers";
    }
  }
}

TEST(GsDrawWorkers, WriteTheBytesOfDrawingOnTheCaller) {
  for (bool manyFrames : {false, true}) {
    for (uint32_t seed = 1; seed <= 12; ++seed) {
      uint64_t jobs = 0;
      const std::vector<uint8_t> alone = drawScene(seed, 0, manyFrames, jobs);
      EXPECT_EQ(jobs, 0u);
      for (uint32_t workers : {1u, 2u, 3u, 5u, 7u}) {
        const std::vector<uint8_t> shared = drawScene(seed, workers, manyFrames, jobs);
        EXPECT_GT(jobs, 400u) << "the triangles went to the workers";
        ASSERT_TRUE(shared == alone) << "scene " << seed << (manyFrames ? " (many frames), " : ", ") << workers
                                     << " workers";
      }
    }
  }
}

// The adapting default changes the count between pictures: the bytes stay
// those of drawing on the caller alone, whatever the counts it passes through.
TEST(GsDrawWorkers, ChangingTheirNumberBetweenPicturesKeepsTheBytes) {
  const std::vector<uint32_t> counts = {3, 0, 1, 7, 2, 2, 0, 5, 1, 3};
  for (bool manyFrames : {false, true}) {
    for (uint32_t seed = 1; seed <= 4; ++seed) {
      uint64_t jobs = 0;
      const std::vector<uint8_t> alone = drawScene(seed, 0, manyFrames, jobs);
      const std::vector<uint8_t> changed = drawScene(seed, 0, manyFrames, jobs, false, false, counts);
      EXPECT_GT(jobs, 200u) << "the triangles went to the workers";
      ASSERT_TRUE(changed == alone) << "scene " << seed << (manyFrames ? " (many frames)" : "");
    }
  }
}

TEST(GsDrawWorkers, ByDefaultOneForEachCoreButTheCallersUpToFifteen) {
  const struct {
    uint32_t cores, workers;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {8, 7}, {16, 15}, {17, 15}, {256, 15}};
  for (const auto& c : cases) EXPECT_EQ(gsDefaultDrawWorkers(c.cores), c.workers) << c.cores << " cores";
}

TEST(GsDrawWorkers, TheEnvironmentNamesANumberFromZeroToSixteen) {
  const struct {
    const char* text;
    bool ok;
    uint32_t workers;
  } cases[] = {{"0", true, 0},   {"3", true, 3},   {"16", true, 16},
               {"17", false, 0}, {"", false, 0},   {"-1", false, 0},
               {"3x", false, 0}, {" 3", false, 0}, {"99999999999999999999", false, 0}};
  for (const auto& c : cases) {
    uint32_t workers = 77;
    EXPECT_EQ(gsParseDrawWorkers(c.text, workers), c.ok) << "'" << c.text << "'";
    if (c.ok) {
      EXPECT_EQ(workers, c.workers) << "'" << c.text << "'";
    }
  }
  uint32_t workers = 0;
  EXPECT_FALSE(gsParseDrawWorkers(nullptr, workers));
}

// Jobs that note which thread drew them.
pthread_t g_callerThread;
std::atomic<uint32_t> g_drawnByWorkers{0}, g_drawnByCaller{0};
void noteDrawer(const void*, uint32_t, uint32_t) {
  (pthread_equal(pthread_self(), g_callerThread) ? g_drawnByCaller : g_drawnByWorkers).fetch_add(1);
}

// The caller queueing wakes parked workers: a run of jobs for every lane,
// handed over and never waited for, is drawn by the workers however long
// they were idle (parked) before it. The caller only looks (gsDrawDone);
// a run left undrawn fails at the bound, which a test machine's worst
// scheduling stays far below.
TEST(GsDrawWorkers, ParkedWorkersAreWokenForJobsTheCallerDoesNotWaitFor) {
  constexpr uint32_t kWorkers = 3, kRuns = 40, kJobsPerLane = 12;
  gsSetDrawWorkers(kWorkers);
  ASSERT_EQ(gsDrawWorkers(), kWorkers);
  g_callerThread = pthread_self();
  g_drawnByWorkers = 0;
  g_drawnByCaller = 0;
  const GsJobAccess none;  // touches nothing: no fence, no wait
  bool allDrawn = true;
  for (uint32_t run = 0; run < kRuns && allDrawn; ++run) {
    // Idle long enough between runs for every worker to park.
    const auto idleUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(run % 2 == 0 ? 2000 : 0);
    while (std::chrono::steady_clock::now() < idleUntil) {
    }
    uint64_t last = 0;
    for (uint32_t k = 0; k < kJobsPerLane; ++k)
      for (uint32_t lane = 0; lane < kWorkers; ++lane) {
        const uint32_t row = (lane << kGsBandShift) + k % 16;  // a row of the lane's first band
        last = gsDrawPush(noteDrawer, nullptr, 0, none, row, row) + 1;
      }
    gsDrawPublish();
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!gsDrawDone(last) && std::chrono::steady_clock::now() < bound) {
    }
    allDrawn = gsDrawDone(last);
  }
  EXPECT_TRUE(allDrawn) << "jobs handed over were left undrawn with every worker parked";
  gsSetDrawWorkers(0);
  EXPECT_EQ(g_drawnByCaller.load(), 0u) << "the caller never waited, so drew nothing";
  EXPECT_EQ(g_drawnByWorkers.load(), kRuns * kJobsPerLane * kWorkers);
}

// Jobs for two bands of one worker's rows: the first draws only once the
// second is drawn (by another thread, beside it), or gives up at a bound
// that a test machine's worst scheduling stays far below.
std::atomic<bool> g_secondDrawn{false}, g_firstSawSecond{false};
void drawFirstOfTwoBands(const void*, uint32_t, uint32_t) {
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!g_secondDrawn.load() && std::chrono::steady_clock::now() < bound) {
  }
  g_firstSawSecond = g_secondDrawn.load();
}
void drawSecondOfTwoBands(const void*, uint32_t, uint32_t) { g_secondDrawn = true; }

// The rows are shared out to more lanes than workers, so that the work
// between two barriers, often in a few bands, is not left to one or two
// threads while the others wait: every worker has a lane of its own, and
// no more lanes are kept than there is room for.
TEST(GsDrawWorkers, MoreLanesThanWorkersUpToThirtyTwo) {
  EXPECT_EQ(gsDrawLaneCount(0), 1u);
  for (uint32_t workers = 1; workers <= 16; ++workers) {
    EXPECT_GT(gsDrawLaneCount(workers), workers) << workers << " workers";
    EXPECT_LE(gsDrawLaneCount(workers), 32u) << workers << " workers";
  }
}

// Two bands that fall to one worker's rows (with two workers, bands 0 and
// 2) lie in lanes of their own: while a thread draws the first band's job,
// another (the other worker, or the caller as it waits) draws the second's.
// In one lane the second would wait behind the first.
TEST(GsDrawWorkers, BandsOfOneWorkersRowsAreDrawnSideBySide) {
  gsSetDrawWorkers(2);
  ASSERT_EQ(gsDrawWorkers(), 2u);
  const GsJobAccess none;  // touches nothing: no fence, no wait
  for (uint32_t run = 0; run < 3; ++run) {
    g_secondDrawn = false;
    g_firstSawSecond = false;
    gsDrawPush(drawFirstOfTwoBands, nullptr, 0, none, 0, 15);
    const uint64_t last = gsDrawPush(drawSecondOfTwoBands, nullptr, 0, none, 2 << kGsBandShift, 2 << kGsBandShift) + 1;
    gsDrawWaitFor(last);
    EXPECT_TRUE(g_firstSawSecond.load()) << "run " << run << ": the second band waited behind the first";
  }
  gsSetDrawWorkers(0);
}

}  // namespace
