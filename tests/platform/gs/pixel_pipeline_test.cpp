#include "platform/gs/pixel_pipeline.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "tests/platform/gs/gs_test_support.h"

namespace pixel_pipeline_test {
namespace {

using namespace gstest;

constexpr uint32_t kFramePage = 40;
constexpr uint32_t kDepthPage = 50;

uint32_t framePixel(uint32_t x = 0, uint32_t y = 0) { return read32(kFramePage * 32, 1, x, y, 1, 1)[0]; }
uint32_t depthPixel(uint32_t x = 0, uint32_t y = 0) { return read32(kDepthPage * 32, 1, x, y, 1, 1, PSMZ32)[0]; }

class GsPixels : public GsTest {
 protected:
  void SetUp() override {
    GsTest::SetUp();
    drawInto(0, kFramePage, 1, PSMCT32, kDepthPage);
  }
  void depthBuffer(uint32_t psm, bool write, uint32_t ztst) {
    writeRegs({{GS_ZBUF_1, zbuf(kDepthPage, psm, !write)}, {GS_TEST_1, testReg(PixelTests{.zte = 1, .ztst = ztst})}});
  }
};

TEST_F(GsPixels, AlphaTestGreaterThanEight) {
  writeRegs({{GS_TEST_1, testReg(PixelTests{.ate = 1, .atst = 6, .aref = 8})}});
  sprite(0, 0, 0, 1, 1, rgbaq(1, 1, 1, 8));
  EXPECT_EQ(framePixel(), 0u);
  sprite(0, 0, 0, 1, 1, rgbaq(1, 1, 1, 9));
  EXPECT_EQ(framePixel(), 0x09010101u);
}

TEST_F(GsPixels, FailedAlphaTestWritesOnlyWhatAfailNames) {
  const struct {
    uint32_t afail, frame, depth;
  } cases[] = {
      {0, 0x11223344u, 0x000100u},  // KEEP
      {1, 0x08CCBBAAu, 0x000100u},  // FB_ONLY
      {2, 0x11223344u, 0x005000u},  // ZB_ONLY
      {3, 0x11CCBBAAu, 0x000100u},  // RGB_ONLY
  };
  for (const auto& c : cases) {
    fill32(kFramePage * 32, 1, 1, 1, 0x11223344u);
    fill32(kDepthPage * 32, 1, 1, 1, 0x000100u);
    writeRegs(
        {{GS_ZBUF_1, zbuf(kDepthPage, PSMZ24, false)},
         {GS_TEST_1, testReg(PixelTests{.ate = 1, .atst = 6, .aref = 8, .afail = c.afail, .zte = 1, .ztst = 1})}});
    sprite(0, 0, 0, 1, 1, rgbaq(0xAA, 0xBB, 0xCC, 8), 0, 0, 0, 0, 0x5000);
    EXPECT_EQ(framePixel(), c.frame) << "AFAIL " << c.afail;
    EXPECT_EQ(depthPixel() & 0xFFFFFF, c.depth) << "AFAIL " << c.afail;
  }
}

TEST_F(GsPixels, DepthTestOnEqualDepth) {
  const struct {
    uint32_t ztst;
    bool passes;
  } cases[] = {{2, true}, {3, false}, {0, false}, {1, true}};  // GEQUAL, GREATER, NEVER, ALWAYS
  for (const auto& c : cases) {
    fill32(kFramePage * 32, 1, 1, 1, 0);
    fill32(kDepthPage * 32, 1, 1, 1, 1000);
    depthBuffer(PSMZ32, true, c.ztst);
    sprite(0, 0, 0, 1, 1, rgbaq(7, 7, 7, 7), 0, 0, 0, 0, 1000);
    EXPECT_EQ(framePixel() != 0, c.passes) << "ZTST " << c.ztst;
  }
}

TEST_F(GsPixels, DepthSaturatesAtTheFormatMaximum) {
  fill32(kDepthPage * 32, 1, 2, 1, 0xAB000000u);
  depthBuffer(PSMZ24, true, 1);
  sprite(0, 0, 0, 1, 1, rgbaq(1, 1, 1, 1), 0, 0, 0, 0, 1u << 24);
  EXPECT_EQ(depthPixel(), 0xABFFFFFFu);  // the top byte of a 24-bit depth word stays
  depthBuffer(PSMZ16, true, 1);
  sprite(0, 0, 0, 1, 1, rgbaq(1, 1, 1, 1), 0, 0, 0, 0, 0x12345);
  uint16_t z16 = 0;
  ASSERT_TRUE(gsReadRect(GsRect{kDepthPage * 32, 1, PSMZ16, 0, 0, 1, 1}, &z16, sizeof z16));
  EXPECT_EQ(z16, 0xFFFF);
}

// The terrain's detail pass: a strip drawn in context 1 with GREATER, then the
// same strip in context 2 with GEQUAL and alpha test > 8, blended, hits every
// pixel of the first pass again.
TEST_F(GsPixels, SecondPassInContextTwoWithGequalPassesEverywhere) {
  drawInto(1, kFramePage, 1, PSMCT32, kDepthPage);
  writeRegs({{GS_ZBUF_1, zbuf(kDepthPage, PSMZ24, false)},
             {GS_TEST_1, testReg(PixelTests{.zte = 1, .ztst = 3})},
             {GS_TEST_2, testReg(PixelTests{.ate = 1, .atst = 6, .aref = 8, .zte = 1, .ztst = 2})},
             {GS_ALPHA_2, alpha(0, 2, 2, 1, 128)}});
  const uint32_t zs[8] = {0x100000, 0x2345, 0xFFFFF0, 0x777777, 0x10, 0xABCDE, 0x300000, 0x5};
  auto strip = [&](uint32_t prim, uint32_t colour) {
    Packet p;
    p.tag(17, 0, 1, 0xE);
    p.qw(prim, GS_PRIM);
    for (uint32_t i = 0; i < 8; ++i) {
      p.qw(rgbaq(colour, 0, 0, 16), GS_RGBAQ);
      p.qw(xyz(40 + 96 * i, i % 2 ? 700 : 35, zs[i]), GS_XYZ2);
    }
    p.put();
  };
  strip(kStrip | kIip, 100);
  const std::vector<uint32_t> first = read32(kFramePage * 32, 1, 0, 0, 64, 64);
  strip(kStrip | kIip | kAbe | kCtxt2, 1);
  const std::vector<uint32_t> second = read32(kFramePage * 32, 1, 0, 0, 64, 64);
  uint32_t drawn = 0;
  for (size_t i = 0; i < first.size(); ++i) {
    if (red(first[i]) == 0) {
      EXPECT_EQ(red(second[i]), 0u) << i;
    } else {
      ++drawn;
      EXPECT_EQ(red(second[i]), 101u) << i;
    }
  }
  EXPECT_GT(drawn, 500u);
}

// A depth that every pixel passes and none writes is no part of the drawing:
// its bytes may be another buffer's, drawn meanwhile by another thread.
TEST_F(GsPixels, ADepthTestedToAlwaysPassAndMaskedIsLeftOut) {
  const struct {
    uint32_t ztst;
    bool write, tested;
  } cases[] = {{1, false, false}, {1, true, true}, {2, false, true}, {3, false, true}, {0, false, true}};
  for (const auto& k : cases) {
    depthBuffer(PSMZ32, k.write, k.ztst);
    GsDrawContext c;
    ASSERT_TRUE(gsBuildDrawContext(c, kSprite));
    EXPECT_EQ(c.depthTest || c.depthWrite, k.tested) << "ZTST " << k.ztst << (k.write ? " written" : " masked");
  }
}

TEST_F(GsPixels, BlendEquations) {
  const struct {
    uint64_t alpha;
    uint32_t cs, as, cd, colclamp, expected;
  } cases[] = {
      {alpha(0, 1, 0, 1), 200, 64, 100, 1, 150},     // 0x44: (Cs - Cd) As + Cd
      {alpha(2, 0, 0, 1), 100, 64, 200, 1, 150},     // 0x42: Cd - Cs As
      {alpha(2, 0, 2, 1, 64), 100, 0, 200, 1, 150},  // 0x62: Cd - Cs FIX
      {alpha(2, 0, 0, 1), 100, 128, 20, 1, 0},       // below zero, clamped
      {alpha(2, 0, 0, 1), 100, 128, 20, 0, 176},     // below zero, low byte kept
  };
  for (const auto& c : cases) {
    fill32(kFramePage * 32, 1, 1, 1, c.cd);
    writeRegs({{GS_ALPHA_1, c.alpha}, {GS_COLCLAMP, c.colclamp}});
    sprite(kAbe, 0, 0, 1, 1, rgbaq(c.cs, 0, 0, c.as));
    EXPECT_EQ(red(framePixel()), c.expected) << "ALPHA 0x" << std::hex << c.alpha;
  }
}

TEST_F(GsPixels, PabeBlendsOnlyAlphaFromOneHundredTwentyEight) {
  writeRegs({{GS_PABE, 1}, {GS_ALPHA_1, alpha(0, 1, 2, 1, 64)}});
  for (uint32_t as : {127u, 128u}) {
    fill32(kFramePage * 32, 1, 1, 1, 100);
    sprite(kAbe, 0, 0, 1, 1, rgbaq(200, 0, 0, as));
    EXPECT_EQ(red(framePixel()), as >= 128 ? 150u : 200u) << "As " << as;
  }
}

TEST_F(GsPixels, FogBlendsTowardsFogColour) {
  writeRegs({{GS_FOGCOL, 200u << 16}, {GS_PRIM, kSprite | kFge}, {GS_RGBAQ, rgbaq(200, 100, 0, 128)}});
  writeRegs({{GS_XYZF2, xyz(0, 0, 0) | uint64_t{128} << 56}, {GS_XYZF2, xyz(16, 16, 0) | uint64_t{128} << 56}});
  EXPECT_EQ(framePixel() & 0xFFFFFF, 100u | 50u << 8 | 99u << 16);
}

TEST_F(GsPixels, DestinationAlphaTestReadsTheFrameAlphaBit) {
  fill32(kFramePage * 32, 1, 2, 1, 0x80000000u);
  fill32(kFramePage * 32, 1, 1, 1, 0x00000000u);
  for (uint32_t datm : {0u, 1u}) {
    writeRegs({{GS_TEST_1, testReg(PixelTests{.date = 1, .datm = datm})}});
    sprite(0, 0, 0, 2, 1, rgbaq(datm + 1, 0, 0, 0x80 * datm));
  }
  // DATM 0 wrote only where the bit was clear, DATM 1 only where it was set.
  EXPECT_EQ(red(framePixel(0)), 1u);
  EXPECT_EQ(red(framePixel(1)), 2u);
}

TEST_F(GsPixels, SixteenBitFrameWithFbaAndMask) {
  writeRegs({{GS_FRAME_1, frame(kFramePage, 1, PSMCT16, 0x000000F8u)}, {GS_FBA_1, 1}});
  uint16_t before = 0x001F;
  ASSERT_TRUE(gsWriteRect(GsRect{kFramePage * 32, 1, PSMCT16, 0, 0, 1, 1}, &before, 2));
  sprite(0, 0, 0, 1, 1, rgbaq(0, 0xFF, 0x80, 0));
  uint16_t after = 0;
  ASSERT_TRUE(gsReadRect(GsRect{kFramePage * 32, 1, PSMCT16, 0, 0, 1, 1}, &after, 2));
  EXPECT_EQ(after, 0x8000 | 0x10 << 10 | 0x1F << 5 | 0x1F);  // FBA sets the alpha bit; red masked
}

// Fills `bytes` (a multiple of 8 long) with noise from `seed`, eight bytes a step (splitmix64): the
// tables' own generator, called once a byte over 2 MB each round, was most of these tests' time.
void fillNoise(std::vector<uint8_t>& bytes, uint64_t seed) {
  for (size_t i = 0; i < bytes.size(); i += 8) {
    seed += 0x9E3779B97F4A7C15u;
    uint64_t z = seed;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    z ^= z >> 31;
    std::memcpy(&bytes[i], &z, 8);
  }
}

// A filled rectangle, block by block where it can, against the same
// rectangle filled row by row: every byte of local memory and the pixel count
// the same, over seeded rectangles in every frame and depth format, with the
// two buffers apart, overlapping or the same.
TEST(GsFillRect, EqualsItsRowsOnASeededTable) {
  static constexpr uint32_t kFrames[] = {PSMCT32, PSMCT24, PSMCT16};
  static constexpr uint32_t kDepths[] = {PSMZ32, PSMZ24, PSMZ16};
  constexpr uint32_t kArenaBytes = 2u << 20;  // what the buffers below can reach
  std::mt19937 rng(36);
  auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  std::vector<uint8_t> start(kArenaBytes), rows(kArenaBytes);
  for (int round = 0; round < 300; ++round) {
    gsReset();
    const uint32_t fbp = pick(64), fbw = 1 + pick(4);
    const uint32_t zbp = pick(3) == 0 ? fbp + pick(4) : 100 + pick(64);  // sometimes on top of the frame
    writeRegs({{GS_FRAME_1, frame(fbp, fbw, kFrames[pick(3)])},
               {GS_ZBUF_1, zbuf(zbp, kDepths[pick(3)], pick(4) == 0)},
               {GS_FBA_1, pick(4) == 0 ? 1u : 0u},
               {GS_TEST_1, testReg(PixelTests{.zte = 1, .ztst = 1})}});
    GsDrawContext c;
    ASSERT_TRUE(gsBuildDrawContext(c, kSprite));
    const uint32_t x0 = pick(64 * fbw), y0 = pick(200);
    const uint32_t x1 = x0 + pick(64 * fbw + 40 - x0), y1 = y0 + pick(120);
    const uint32_t rgba = static_cast<uint32_t>(rng()), z = static_cast<uint32_t>(rng()) >> pick(16);
    fillNoise(start, rng());

    std::memcpy(gsMem(), start.data(), kArenaBytes);
    uint32_t rowPixels = 0;
    for (uint32_t y = y0; y <= y1; ++y) rowPixels += gsFillSpan(c, y, x0, x1, rgba, z);
    std::memcpy(rows.data(), gsMem(), kArenaBytes);

    std::memcpy(gsMem(), start.data(), kArenaBytes);
    const uint32_t rectPixels = gsFillRect(c, x0, y0, x1, y1, rgba, z);
    ASSERT_EQ(rectPixels, rowPixels) << "round " << round;
    ASSERT_TRUE(std::memcmp(rows.data(), gsMem(), kArenaBytes) == 0) << "round " << round;
  }
}

// A copied rectangle, block by block where frame and texture blocks line
// up, against the same rectangle copied row by row, over seeded rectangles
// in and out of block phase, with the texture apart from the frame, on top
// of it, or the frame itself.
TEST(GsCopyRect, EqualsItsRowsOnASeededTable) {
  constexpr uint32_t kArenaBytes = 2u << 20;
  std::mt19937 rng(37);
  auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  std::vector<uint8_t> start(kArenaBytes), rows(kArenaBytes);
  for (int round = 0; round < 300; ++round) {
    gsReset();
    const uint32_t fbp = pick(64), fbw = 1 + pick(4);
    const uint32_t tbp = pick(3) == 0 ? fbp + pick(3) : 100 + pick(64);  // sometimes on top of the frame
    Tex0 t;
    t.tbp = tbp * 32, t.tbw = fbw, t.psm = PSMCT32, t.tw = 8, t.th = 8, t.tcc = 1, t.tfx = 1;
    writeRegs({{GS_FRAME_1, frame(fbp, fbw, PSMCT32)},
               {GS_ZBUF_1, zbuf(200, PSMZ24, pick(4) != 0)},
               {GS_TEST_1, testReg(PixelTests{.zte = 1, .ztst = 1})},
               {GS_TEX0_1, tex0(t)}});
    GsDrawContext c;
    ASSERT_TRUE(gsBuildDrawContext(c, kSprite | kTme | kFst));
    const uint32_t x0 = pick(64 * fbw), y0 = pick(100);
    const uint32_t x1 = x0 + pick(64 * fbw + 30 - x0), y1 = y0 + pick(90);
    const bool inPhase = pick(2) != 0;
    const uint32_t u0 = inPhase ? (x0 % 8) + 8 * pick(8) : pick(64), v0 = inPhase ? (y0 % 8) + 8 * pick(8) : pick(64);
    const uint32_t z = static_cast<uint32_t>(rng());
    fillNoise(start, rng());

    std::memcpy(gsMem(), start.data(), kArenaBytes);
    for (uint32_t y = y0; y <= y1; ++y) gsCopySpan(c, y, x0, x1, u0, v0 + (y - y0), z);
    std::memcpy(rows.data(), gsMem(), kArenaBytes);

    std::memcpy(gsMem(), start.data(), kArenaBytes);
    ASSERT_EQ(gsCopyRect(c, x0, y0, x1, y1, u0, v0, z), (x1 - x0 + 1) * (y1 - y0 + 1)) << "round " << round;
    ASSERT_TRUE(std::memcmp(rows.data(), gsMem(), kArenaBytes) == 0) << "round " << round;
  }
}

// A rectangle filtered between texel rows, block by block where it can,
// against the same rectangle filtered row by row, over seeded rectangles and
// fractions (halfway, others, and across as well), in and out of block
// phase, with the texture apart from the frame, on top of it, or the frame
// itself.
TEST(GsFilterRect, EqualsItsRowsOnASeededTable) {
  constexpr uint32_t kArenaBytes = 2u << 20;
  std::mt19937 rng(38);
  auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  std::vector<uint8_t> start(kArenaBytes), rows(kArenaBytes);
  for (int round = 0; round < 300; ++round) {
    gsReset();
    const uint32_t fbp = pick(64), fbw = 1 + pick(4);
    const uint32_t tbp = pick(3) == 0 ? fbp + pick(3) : 100 + pick(64);  // sometimes on top of the frame
    Tex0 t;
    t.tbp = tbp * 32, t.tbw = fbw, t.psm = PSMCT32, t.tw = 8, t.th = 8, t.tcc = 1, t.tfx = 1;
    writeRegs({{GS_FRAME_1, frame(fbp, fbw, PSMCT32)},
               {GS_ZBUF_1, zbuf(200, PSMZ24, pick(4) != 0)},
               {GS_TEST_1, testReg(PixelTests{.zte = 1, .ztst = 1})},
               {GS_TEX0_1, tex0(t)},
               {GS_TEX1_1, tex1(true)}});
    GsDrawContext c;
    ASSERT_TRUE(gsBuildDrawContext(c, kSprite | kTme | kFst));
    const uint32_t x0 = pick(64 * fbw), y0 = pick(100);
    const uint32_t x1 = x0 + pick(64 * fbw + 30 - x0), y1 = y0 + pick(90);
    const bool inPhase = pick(2) != 0;
    const uint32_t u0 = inPhase ? (x0 % 8) + 8 * pick(8) : pick(64), v0 = inPhase ? (y0 % 8) + 8 * pick(8) : pick(64);
    const uint32_t fv = pick(2) != 0 ? 8 : 1 + pick(15), fu = pick(4) == 0 ? pick(16) : 0;
    const uint32_t z = static_cast<uint32_t>(rng());
    fillNoise(start, rng());

    std::memcpy(gsMem(), start.data(), kArenaBytes);
    for (uint32_t y = y0; y <= y1; ++y) gsFilterSpan(c, y, x0, x1, u0, v0 + (y - y0), fu, fv, z);
    std::memcpy(rows.data(), gsMem(), kArenaBytes);

    std::memcpy(gsMem(), start.data(), kArenaBytes);
    ASSERT_EQ(gsFilterRect(c, x0, y0, x1, y1, u0, v0, fu, fv, z), (x1 - x0 + 1) * (y1 - y0 + 1)) << "round " << round;
    ASSERT_TRUE(std::memcmp(rows.data(), gsMem(), kArenaBytes) == 0) << "round " << round;
  }
}

}  // namespace

}  // namespace pixel_pipeline_test
