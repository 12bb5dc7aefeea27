// The textures' decoded copies: a transfer over part of a texture decodes
// again only the texels in the pages it wrote, a palette load only when it
// changes entries the texture uses, and what is drawn from the copies is
// what the pixel-by-pixel path draws from local memory, step after step.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <iterator>
#include <random>
#include <vector>

#include "platform/gs/draw_workers.h"
#include "platform/gs/gs.h"
#include "platform/gs/local_memory.h"
#include "platform/gs/draw/rasteriser.h"
#include "platform/gs/texel_copy.h"
#include "platform/gs/texture_sampling.h"
#include "tests/platform/gs/gs_test_support.h"

namespace texel_copy_test {
namespace {

using namespace gstest;

constexpr uint32_t kFramePage = 0, kTexturePage = 40, kClutBlock = 64 * 32;

std::vector<uint32_t> seeded(uint32_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint32_t> words(n);
  for (uint32_t& w : words) w = static_cast<uint32_t>(rng());
  return words;
}

// A textured, bilinear, modulated triangle pair over the 64 x 64 square at
// the frame's corner, the texture stretched over it.
void drawSquare(uint32_t seed) {
  std::mt19937 rng(seed);
  writeRegs({{GS_PRIM, kTri | kIip | kTme | kFst}});
  const uint32_t corners[4][2] = {{0, 0}, {64, 0}, {0, 64}, {64, 64}};
  for (int tri = 0; tri < 2; ++tri) {
    for (int k = 0; k < 3; ++k) {
      const auto& p = corners[tri + k];
      writeRegs({{GS_RGBAQ, rgbaq(rng() & 0xFF, rng() & 0xFF, rng() & 0xFF, 0x80)},
                 {GS_UV, uv(p[0] * 16 + 3, p[1] * 16 + 5)},
                 {GS_XYZ2, xyz(p[0] * 16, p[1] * 16, 0)}});
    }
  }
}

void setUp(uint32_t psm, uint32_t csa) {
  gsReset();
  drawInto(0, kFramePage, 2);
  writeRegs({{GS_SCISSOR_1, scissor(0, 127, 0, 127)}});  // apart from the texture's pages
  Tex0 t;
  t.tbp = kTexturePage * 32, t.tbw = 1, t.psm = psm, t.tw = 6, t.th = 6, t.tcc = 1, t.tfx = 0;
  t.cbp = kClutBlock, t.csa = csa, t.cld = 1;
  const std::vector<uint32_t> clut = seeded(256, 2);
  ASSERT_TRUE(gsWriteRect(GsRect{kClutBlock, 1, PSMCT32, 0, 0, 16, 16}, clut.data(), clut.size() * 4));
  const std::vector<uint32_t> texels = seeded(64 * 64, 3);
  ASSERT_TRUE(gsWriteRect(GsRect{kTexturePage * 32, 1, PSMCT32, 0, 0, 64, 64}, texels.data(), texels.size() * 4));
  writeRegs({{GS_TEX0_1, tex0(t)}, {GS_TEX1_1, tex1(true)}, {GS_CLAMP_1, clampReg(0, 0)}});
}

// Runs `steps` through the span loops and through the pixel-by-pixel path:
// local memory the same after each.
void expectStepsMatchTheExactPath(const std::vector<std::function<void()>>& steps) {
  std::vector<std::vector<uint8_t>> exact;
  gsRasteriserSetExact(true);
  for (const auto& step : steps) {
    step();
    exact.emplace_back(gsLocalMemory(), gsLocalMemory() + kGsMemoryBytes);
  }
  gsRasteriserSetExact(false);
  for (size_t i = 0; i < steps.size(); ++i) {
    steps[i]();
    ASSERT_TRUE(std::vector<uint8_t>(gsLocalMemory(), gsLocalMemory() + kGsMemoryBytes) == exact[i]) << "step " << i;
  }
}

TEST(GsTexelCopy, ATransferOverPartOfATextureDecodesItsPagesAgain) {
  const std::vector<uint32_t> patch = seeded(8 * 8, 4);
  expectStepsMatchTheExactPath({
      [] { setUp(PSMCT32, 0); },
      [] { drawSquare(10); },
      [] {
        const GsTexelCopyStats s = gsTexelCopyStats();
        EXPECT_EQ(s.made, 1u);
        EXPECT_EQ(s.texels, 64u * 64u);
      },
      // 8 x 8 texels in the texture's top page (a 32-bit page is 64 x 32 texels).
      [&patch] { ASSERT_TRUE(gsWriteRect(GsRect{kTexturePage * 32, 1, PSMCT32, 8, 8, 8, 8}, patch.data(), 256)); },
      [] { drawSquare(11); },
      [] {
        const GsTexelCopyStats s = gsTexelCopyStats();
        EXPECT_EQ(s.made, 1u);
        EXPECT_EQ(s.updated, 1u);
        EXPECT_EQ(s.texels, 64u * 64u + 64u * 32u) << "only the page written is decoded again";
      },
      [] { drawSquare(12); },
      [] { EXPECT_EQ(gsTexelCopyStats().updated, 1u) << "nothing written: the copy stands"; },
  });
}

// Textured triangles that cover no pixel of the scissor (0-127 square):
// dropped at their kick, before the texture's copy is looked up or anything
// is set up, and nothing written, whether their box of pixel centres misses
// the scissor or their edges leave out every centre of a small box; the
// first triangle that covers a pixel makes the copy.
TEST(GsTexelCopy, ATriangleCoveringNoPixelIsDroppedBeforeItsCopyIsLookedUp) {
  setUp(PSMCT32, 0);
  struct Case {
    const char* what;
    uint32_t x[3], y[3];  // 12.4
    bool outside;         // its box of centres misses the scissor; else it holds centres, none covered
  };
  const Case cases[] = {
      {"right of the scissor", {128 * 16 + 9, 200 * 16, 160 * 16}, {0, 10 * 16, 90 * 16}, true},
      {"below it", {0, 127 * 16, 60 * 16}, {128 * 16 + 9, 128 * 16 + 9, 300 * 16}, true},
      {"between two columns' centres", {10 * 16 + 9, 11 * 16 + 7, 11 * 16 + 7}, {0, 0, 100 * 16}, true},
      {"between two rows' centres", {0, 100 * 16, 40 * 16}, {20 * 16 + 9, 20 * 16 + 9, 21 * 16 + 7}, true},
      {"on one line", {0, 50 * 16, 100 * 16}, {0, 25 * 16, 50 * 16}, false},
      {"two vertices in one", {5 * 16, 5 * 16, 9 * 16}, {5 * 16, 5 * 16, 7 * 16}, false},
      {"beside the one centre of its box", {5 * 16, 5 * 16 + 15, 5 * 16}, {5 * 16, 5 * 16, 5 * 16 + 15}, false},
      {"a centre on its right edge", {5 * 16, 5 * 16 + 8, 5 * 16 + 8}, {5 * 16, 5 * 16, 5 * 16 + 15}, false},
      {"a centre on its bottom edge", {5 * 16, 5 * 16 + 15, 5 * 16 + 8}, {5 * 16 + 8, 5 * 16 + 8, 5 * 16}, false},
      {"a sliver between the centres of a 3 x 3 box", {20 * 16, 23 * 16, 23 * 16 + 2}, {20 * 16, 23 * 16 - 2, 23 * 16},
       false},
      {"a row of 40 centres on its bottom edge", {10 * 16, 50 * 16, 10 * 16}, {30 * 16, 30 * 16 + 8, 30 * 16 + 8},
       false},
  };
  const uint64_t before = gsMemoryHash(), outside = gsRasteriserTrianglesOutside();
  const uint64_t uncovered = gsRasteriserTrianglesUncovered();
  writeRegs({{GS_PRIM, kTri | kTme | kFst}});
  uint64_t expectOutside = 0;
  for (const Case& c : cases) {
    for (int k = 0; k < 3; ++k)
      writeRegs({{GS_RGBAQ, rgbaq(128, 128, 128, 128)}, {GS_UV, uv(16, 16)}, {GS_XYZ2, xyz(c.x[k], c.y[k], 0)}});
    expectOutside += c.outside ? 1 : 0;
    EXPECT_EQ(gsRasteriserTrianglesOutside() - outside + gsRasteriserTrianglesUncovered() - uncovered,
              static_cast<uint64_t>(&c - cases + 1))
        << c.what;
  }
  EXPECT_EQ(gsRasteriserTrianglesOutside() - outside, expectOutside);
  EXPECT_EQ(gsTexelCopyStats().made, 0u) << "no copy looked up for a triangle that draws nothing";
  EXPECT_EQ(gsMemoryHash(), before);
  // Each covering one centre, on its left or top edge, or inside, and so drawn: the first makes the copy.
  const uint32_t drawn[][3][2] = {
      {{127 * 16 + 8, 0}, {200 * 16, 40 * 16}, {127 * 16 + 8, 80 * 16}},             // the last column's, left edge
      {{5 * 16 + 8, 5 * 16}, {5 * 16 + 8, 5 * 16 + 15}, {5 * 16 + 15, 5 * 16 + 8}},  // (5, 5)'s, left edge
      {{6 * 16, 5 * 16 + 8}, {6 * 16 + 8, 5 * 16 + 15}, {6 * 16 + 15, 5 * 16 + 8}},  // (6, 5)'s, top edge
      {{40 * 16 + 7, 40 * 16 + 7}, {40 * 16 + 9, 40 * 16 + 8}, {40 * 16 + 8, 40 * 16 + 9}},  // a speck around one
      {{10 * 16, 30 * 16 + 8}, {50 * 16, 30 * 16 + 8}, {10 * 16, 31 * 16}},  // a row of centres on its top edge
  };
  for (const auto& triangle : drawn) {
    const uint64_t hash = gsMemoryHash();
    for (const auto& v : triangle)
      writeRegs({{GS_RGBAQ, rgbaq(128, 128, 128, 128)}, {GS_UV, uv(16, 16)}, {GS_XYZ2, xyz(v[0], v[1], 0)}});
    EXPECT_NE(gsMemoryHash(), hash) << "triangle " << &triangle - drawn;
  }
  EXPECT_EQ(gsRasteriserTrianglesOutside() - outside + gsRasteriserTrianglesUncovered() - uncovered, std::size(cases));
  EXPECT_EQ(gsTexelCopyStats().made, 1u);
}

TEST(GsTexelCopy, APaletteLoadDecodesAgainOnlyWhenItChangesTheEntriesUsed) {
  Tex0 t;
  t.tbp = kTexturePage * 32, t.tbw = 1, t.psm = PSMT4, t.tw = 6, t.th = 6, t.tcc = 1, t.tfx = 0;
  t.cbp = kClutBlock, t.cld = 1;
  Tex0 other = t;
  other.cbp = kClutBlock + 4;
  expectStepsMatchTheExactPath({
      [] { setUp(PSMT4, 3); },
      [] { drawSquare(20); },
      // Other entries (CSA 5) from other bytes: the texture's (CSA 3) stay.
      [other]() mutable {
        other.csa = 5;
        writeRegs({{GS_TEX0_2, tex0(other)}});
      },
      [] { drawSquare(21); },
      [] {
        EXPECT_EQ(gsTexelCopyStats().updated, 0u);
        EXPECT_EQ(gsTexelCopyStats().texels, 64u * 64u);
      },
      // Its own entries from other bytes: every texel again.
      [other]() mutable {
        other.csa = 3;
        writeRegs({{GS_TEX0_2, tex0(other)}});
      },
      [] { drawSquare(22); },
      [] {
        EXPECT_EQ(gsTexelCopyStats().updated, 1u);
        EXPECT_EQ(gsTexelCopyStats().texels, 2u * 64u * 64u);
      },
      // The palette's bytes rewritten and loaded again.
      [t]() mutable {
        const std::vector<uint32_t> clut = seeded(16, 5);
        ASSERT_TRUE(gsWriteRect(GsRect{kClutBlock, 1, PSMCT32, 0, 0, 8, 2}, clut.data(), clut.size() * 4));
        t.csa = 3;
        writeRegs({{GS_TEX0_1, tex0(t)}});
      },
      [] { drawSquare(23); },
      [] { EXPECT_EQ(gsTexelCopyStats().updated, 2u); },
  });
}

// The palette copies are a ring: 64 loads later a texture's palette is at
// the same place with other entries, and nothing else has moved on. The
// copy is decoded again all the same.
TEST(GsTexelCopy, APaletteLoadIntoTheSameRingPlaceDecodesAgain) {
  Tex0 t;
  t.tbp = kTexturePage * 32, t.tbw = 1, t.psm = PSMT8, t.tw = 6, t.th = 6, t.tcc = 1, t.tfx = 0;
  t.cbp = kClutBlock, t.cld = 1;
  constexpr uint32_t kOtherClutBlock = kClutBlock + 32;  // the next page
  expectStepsMatchTheExactPath({
      [] {
        setUp(PSMT8, 0);
        const std::vector<uint32_t> clut = seeded(256, 6);
        ASSERT_TRUE(gsWriteRect(GsRect{kOtherClutBlock, 1, PSMCT32, 0, 0, 16, 16}, clut.data(), clut.size() * 4));
      },
      [] { drawSquare(40); },
      // A full turn of the ring through the other context, the last load from other bytes.
      [t]() mutable {
        for (int k = 0; k < 63; ++k) writeRegs({{GS_TEX0_2, tex0(t)}});
        t.cbp = kOtherClutBlock;
        writeRegs({{GS_TEX0_2, tex0(t)}});
      },
      [] { drawSquare(41); },
      [] { EXPECT_EQ(gsTexelCopyStats().updated, 1u); },
  });
}

// Drawing into the texture's bytes with one context and reading them with
// another: the copy follows what was drawn.
TEST(GsTexelCopy, FollowsDrawingIntoTheTexture) {
  expectStepsMatchTheExactPath({
      [] { setUp(PSMCT32, 0); },
      [] { drawSquare(30); },
      [] {
        drawInto(1, kTexturePage, 1);
        sprite(kCtxt2, 4, 40, 20, 50, rgbaq(1, 2, 3, 0x80));
      },
      [] { drawSquare(31); },
      [] { EXPECT_EQ(gsTexelCopyStats().updated, 1u); },
  });
}

const GsSwizzle& oneTable(uint32_t base, uint32_t width, uint32_t psm) {
  static GsSwizzle table;
  gsSwizzleFor(table, base, width, psm);
  return table;
}

// Decoding a copy, whole or only the texels in some pages, writes each texel
// as the sampler reads it from local memory, in every format, size and
// buffer width, with TEXA's alphas and the 4-bit palette offset.
TEST(GsTexelCopy, DecodingWritesTheSamplersTexelsInEveryFormat) {
  gsReset();
  std::mt19937 rng(11);
  for (uint32_t i = 0; i < kGsMemoryBytes; ++i) gsMem()[i] = static_cast<uint8_t>(rng());
  // Zero words and halves, so that AEM's rule is met.
  for (uint32_t i = 0; i < kGsMemoryBytes; i += 4)
    if (rng() % 8 == 0) std::memset(gsMem() + i, 0, 4);
  const std::vector<uint32_t> clut = seeded(256, 5);
  const uint32_t formats[] = {PSMCT32, PSMCT24, PSMCT16, PSMT8, PSMT4};
  const uint32_t sizes[][2] = {{0, 0}, {1, 3}, {4, 4}, {6, 5}, {8, 8}, {3, 7}};
  int cases = 0;
  for (uint32_t psm : formats) {
    for (const auto& size : sizes) {
      for (uint32_t bufferWidth : {1u, 3u, 4u}) {
        for (int masks = 0; masks < 3; ++masks) {
          GsTexture t{};
          t.psm = psm;
          t.table = &oneTable(rng() % 8192, bufferWidth, psm);
          t.width = 1 << size[0];
          t.height = 1 << size[1];
          t.ta0 = rng() & 0xFF;
          t.ta1 = rng() & 0xFF;
          t.aem = rng() % 2 == 0;
          t.clut = clut.data();
          t.clutOffset = (rng() % 16) * 16;
          // None: every texel; else about half the pages marked.
          std::vector<uint8_t> marks(kGsMemoryBytes / kGsPageBytes);
          for (uint8_t& m : marks) m = rng() % 2;
          bool pages[kGsMemoryBytes / kGsPageBytes];
          for (size_t p = 0; p < marks.size(); ++p) pages[p] = marks[p] != 0;
          const bool* changed = masks == 0 ? nullptr : pages;

          const size_t n = size_t(t.width) * size_t(t.height);
          std::vector<uint32_t> want = seeded(static_cast<uint32_t>(n), static_cast<uint32_t>(cases));
          std::vector<uint32_t> got = want;
          uint64_t wantCount = 0;
          for (int32_t v = 0; v < t.height; ++v) {
            for (int32_t u = 0; u < t.width; ++u) {
              const uint32_t unit = t.table->at(static_cast<uint32_t>(u), static_cast<uint32_t>(v));
              if (changed != nullptr && !changed[(psm == PSMT4 ? unit >> 1 : unit) / kGsPageBytes]) continue;
              want[size_t(v) * size_t(t.width) + size_t(u)] = gsTexel(t, u, v);
              ++wantCount;
            }
          }
          EXPECT_EQ(gsTexelCopyDecode(got.data(), t, changed), wantCount) << psm << " " << cases;
          EXPECT_EQ(got, want) << "format " << psm << " size " << t.width << "x" << t.height << " width "
                               << bufferWidth << " masks " << masks;
          ++cases;
        }
      }
    }
  }
}

// A drawing job that holds the queue until the test lets it go: every job
// queued after it waits, so what the drawing thread does meanwhile is known.
std::atomic<bool> g_letGo{false};
void holdTheQueue(const void*, uint32_t, uint32_t) {
  while (!g_letGo.load()) {
  }
}

// While queued jobs still write a texture's bytes (a transfer) or its
// palette's (a transfer and the load), the copy is not built on the drawing
// thread, which neither waits nor falls back to the address tables: its
// decoding is queued behind them, and the triangles after it read it. The
// bytes are those of the pixel-by-pixel path with nothing queued.
TEST(GsTexelCopy, IsDecodedBehindQueuedJobsThatWriteItsBytes) {
  constexpr uint64_t kTexture = uint64_t{kTexturePage} * kGsPageBytes;
  constexpr uint64_t kClut = uint64_t{kClutBlock} * kGsBlockBytes;
  const struct {
    const char* what;
    GsByteRange held;  // what the holding job writes
    uint32_t dbp, w, h;  // what is uploaded behind it
  } cases[] = {{"texture", {kTexture, kTexture + 64 * 64 * 4}, kTexturePage * 32, 64, 64},
               {"palette", {kClut, kClut + kGsPageBytes}, kClutBlock, 16, 16}};
  Tex0 t;
  t.tbp = kTexturePage * 32, t.tbw = 1, t.psm = PSMT8, t.tw = 6, t.th = 6, t.tcc = 1, t.tfx = 0;
  t.cbp = kClutBlock, t.cld = 1;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const std::vector<uint32_t> words = seeded(k.w * k.h, 9);
    auto scene = [&](bool held) {
      setUp(PSMT8, 0);
      if (held) {
        GsJobAccess access;
        access.write[0] = k.held;
        access.layout[0] = kGsDrawHostLayout;
        g_letGo = false;
        gsDrawPushBarrier(holdTheQueue, nullptr, 0, access);
      }
      upload32(k.dbp, 1, k.w, k.h, words);
      writeRegs({{GS_TEX0_1, tex0(t)}});  // the palette loaded again
      drawSquare(50);
      if (held) {
        const GsTexelCopyStats s = gsTexelCopyStats();
        EXPECT_EQ(s.made, 1u) << "the copy is made, in the queue";
        EXPECT_EQ(s.texels, 0u) << "and decoded there, not on the drawing thread";
        g_letGo = true;
      }
      return std::vector<uint8_t>(gsLocalMemory(), gsLocalMemory() + kGsMemoryBytes);
    };
    gsSetDrawWorkers(0);
    gsRasteriserSetExact(true);
    const std::vector<uint8_t> exact = scene(false);
    gsRasteriserSetExact(false);
    gsSetDrawWorkers(1);
    ASSERT_EQ(gsDrawWorkers(), 1u);
    const std::vector<uint8_t> queued = scene(true);
    EXPECT_EQ(gsTexelCopyStats().texels, 64u * 64u);
    gsSetDrawWorkers(0);
    EXPECT_TRUE(queued == exact);
  }
}

}  // namespace

}  // namespace texel_copy_test
