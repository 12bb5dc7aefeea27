/*
 * Draws textured primitives into GS memory, reads the frame back and compares it with texels
 * worked out by hand or by a second path. A texture is uploaded first, then registers choose
 * filter, wrap, texture function and blending, and the last vertex write starts the drawing.
 * Registers keep their values between draws, so a draw also depends on writes made well before it.
 * Several tests repeat a draw with a blend that changes nothing, which holds the row paths and the
 * per-pixel path to one result. The last test calls the four-texel blend directly and draws
 * nothing.
 */
#include "platform/gs/texture_sampling.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/platform/gs/gs_test_support.h"

namespace {

using namespace gstest;

// Counted in pages for drawInto, while read32 and fill32 take a base in blocks, hence the factor
// 32: page 40 starts at block 1280. That lies beyond the textures at block 0, the largest of
// which, 64 x 64 texels of 4 bytes, fills two pages.
constexpr uint32_t kFramePage = 40;

// 16 x 16 texels at block 0: red 16u, green 16v, alpha 0x80.
std::vector<uint32_t> rampTexture() {
  std::vector<uint32_t> t(256);
  for (uint32_t v = 0; v < 16; ++v) {
    // Each texel encodes its own position, so a wrong pixel tells which texel was read: (3, 2)
    // holds 0x80002030.
    for (uint32_t u = 0; u < 16; ++u) t[v * 16 + u] = 16 * u | (16 * v) << 8 | 0x80000000u;
  }
  return t;
}

// tw and th are exponents: the default 4 means 16 texels, 6 means 64. tfx 1 is DECAL, which passes
// the texel through, and 0 is MODULATE. wrap applies to both axes, 1 for clamp and 0 for repeat.
void useTexture(uint32_t psm, bool bilinear, uint32_t wrap, uint32_t tfx = 1, uint32_t tw = 4, uint32_t th = 4) {
  Tex0 t;
  t.tbp = 0, t.tbw = 1, t.psm = psm, t.tw = tw, t.th = th, t.tfx = tfx;
  writeRegs({{GS_TEX0_1, tex0(t)}, {GS_TEX1_1, tex1(bilinear)}, {GS_CLAMP_1, clampReg(wrap, wrap)}});
}

class GsSampling : public GsTest {
 protected:
  void SetUp() override {
    GsTest::SetUp();
    upload32(0, 1, 16, 16, rampTexture());
    drawInto(0, kFramePage, 1);
  }
};

TEST_F(GsSampling, OneToOneSpriteCopiesTheTexture) {
  // Blending Cs x 128 >> 7 + 0 changes nothing but takes the per-pixel path
  // instead of the straight row copy.
  writeRegs({{GS_ALPHA_1, alpha(0, 2, 2, 2, 128)}});
  for (uint32_t blend : {0u, kAbe}) {
    for (bool bilinear : {false, true}) {
      // The frame is zeroed before each draw; otherwise the picture left by the previous pass
      // would satisfy the comparison even if nothing were drawn.
      gsWriteRect(GsRect{kFramePage * 32, 1, PSMCT32, 0, 0, 16, 16}, std::vector<uint32_t>(256).data(), 1024);
      useTexture(PSMCT32, bilinear, 1);
      // At one texel per pixel, each pixel centre falls on a texel centre. The bilinear fractions
      // are then 0, so both filters must return the exact texel.
      sprite(kTme | kFst | blend, 0, 0, 16, 16, rgbaq(128, 128, 128, 128), 0, 0, 16, 16);
      EXPECT_EQ(read32(kFramePage * 32, 1, 0, 0, 16, 16), rampTexture())
          << "bilinear " << bilinear << " blend " << blend;
    }
  }
}

TEST_F(GsSampling, HalfTexelShiftAveragesNeighbours) {
  writeRegs({{GS_ALPHA_1, alpha(0, 2, 2, 2, 128)}});  // as above: blending that changes nothing
  for (uint32_t blend : {0u, kAbe}) {
    useTexture(PSMCT32, true, 1);
    // UV counts sixteenths of a texel, so 8 shifts the picture by half a texel. Pixel x has its
    // centre at x + 0.5 and samples u = x + 1, midway between the centres of texels x and x + 1:
    // red is (16x + 16(x + 1)) / 2 = 16x + 8. V is not shifted, so green stays exact. Only 14
    // columns are drawn, which keeps the right-hand neighbour inside the texture.
    writeRegs({{GS_PRIM, kSprite | kTme | kFst | blend},
               {GS_RGBAQ, rgbaq(128, 128, 128, 128)},
               {GS_UV, uv(8, 0)},
               {GS_XYZ2, xyz(0, 0, 0)},
               {GS_UV, uv(14 * 16 + 8, 16 * 16)},
               {GS_XYZ2, xyz(14 * 16, 16 * 16, 0)}});
    const std::vector<uint32_t> px = read32(kFramePage * 32, 1, 0, 0, 14, 16);
    for (uint32_t y = 0; y < 16; ++y) {
      for (uint32_t x = 0; x < 14; ++x) {
        EXPECT_EQ(px[y * 14 + x], (16 * x + 8) | (16 * y) << 8 | 0x80000000u) << x << "," << y << " blend " << blend;
      }
    }
  }
}

// The straight-across row paths walk block rows; the per-pixel path (forced
// by blending that changes nothing) must give the same pixels for any
// fractions and any alignment of pixels and texels to blocks.
TEST_F(GsSampling, RowPathsMatchThePerPixelPath) {
  // A fixed seed gives the same texels on every run, so a failing case can be repeated.
  std::mt19937 rng(7);
  std::vector<uint32_t> texels(64 * 64);
  for (uint32_t& t : texels) t = rng();
  upload32(0, 1, 64, 64, texels);
  writeRegs({{GS_ALPHA_1, alpha(0, 2, 2, 2, 128)}});
  // x is the sprite's left pixel, u and v are whole texels, and fu and fv are further sixteenths.
  // Odd starts put the pixel and texel block edges out of step with each other.
  const struct { uint32_t x, u, v, fu, fv; } cases[] = {
      {0, 0, 0, 0, 0}, {3, 5, 1, 0, 0}, {0, 0, 0, 0, 8}, {5, 2, 3, 0, 3},  {0, 0, 0, 8, 0},
      {7, 1, 2, 13, 0}, {1, 6, 4, 4, 12}, {0, 0, 0, 15, 1}, {6, 7, 9, 0, 15}};
  for (const auto& c : cases) {
    std::vector<uint32_t> got[2];
    for (uint32_t blend : {0u, kAbe}) {
      // The background is compared as well, so a path that writes outside the 45 x 20 sprite is
      // caught.
      fill32(kFramePage * 32, 1, 64, 32, 0x11223344u);
      useTexture(PSMCT32, c.fu != 0 || c.fv != 0, 1, 1, 6, 6);
      // With the added 8, the first pixel centre samples u + 1 + fu/16, so the bilinear weight
      // across is (fu + 8) mod 16: fu 8 lands on whole texels and fu 0 halfway. The all-zero
      // fractions are drawn with nearest sampling instead. The furthest texel stays below 64, so
      // clamping plays no part.
      const uint32_t u16 = c.u * 16 + 8 + c.fu, v16 = c.v * 16 + 8 + c.fv;
      writeRegs({{GS_PRIM, kSprite | kTme | kFst | blend},
                 {GS_RGBAQ, rgbaq(128, 128, 128, 128)},
                 {GS_UV, uv(u16, v16)},
                 {GS_XYZ2, xyz(c.x * 16, 2 * 16, 0)},
                 {GS_UV, uv(u16 + 45 * 16, v16 + 20 * 16)},
                 {GS_XYZ2, xyz((c.x + 45) * 16, 22 * 16, 0)}});
      got[blend != 0] = read32(kFramePage * 32, 1, 0, 0, 64, 32);
    }
    EXPECT_TRUE(got[0] == got[1]) << "x " << c.x << " u " << c.u << " v " << c.v << " fu " << c.fu << " fv " << c.fv;
  }
}

TEST_F(GsSampling, BilinearMagnificationByTwo) {
  // Column 0 samples a quarter texel before the first texel centre. Clamp repeats texel 0 and
  // gives 0, while repeat mixes in a quarter of texel 15: 240 / 4 = 60. Column 31 lies a quarter
  // past the last centre, where repeat gives 240 x 3/4 = 180.
  const struct { uint32_t wrap, column0, column31; } cases[] = {{1, 0, 240}, {0, 60, 180}};
  for (const auto& c : cases) {
    useTexture(PSMCT32, true, c.wrap);
    sprite(kTme | kFst, 0, 0, 32, 32, rgbaq(128, 128, 128, 128), 0, 0, 16, 16);
    const std::vector<uint32_t> row = read32(kFramePage * 32, 1, 0, 10, 32, 1);
    SCOPED_TRACE(testing::Message() << "wrap " << c.wrap);
    // Pixel x sits at (x + 0.5) / 2 - 0.5 texels from the first centre, and red rises by 16 per
    // texel, which gives 8x - 4.
    for (uint32_t x = 1; x <= 30; ++x) EXPECT_EQ(red(row[x]), 8 * x - 4) << "column " << x;
    EXPECT_EQ(red(row[0]), c.column0);
    EXPECT_EQ(red(row[31]), c.column31);
  }
}

TEST_F(GsSampling, StqDividesPerPixel) {
  useTexture(PSMCT32, false, 1);
  // Constant Q: the same picture as UV coordinates.
  writeRegs({{GS_PRIM, kSprite | kTme},
             {GS_ST, st(0, 0)},
             {GS_RGBAQ, rgbaq(128, 128, 128, 128, 2.0f)},
             {GS_XYZ2, xyz(0, 0, 0)},
             {GS_ST, st(2, 2)},
             {GS_XYZ2, xyz(16 * 16, 16 * 16, 0)}});
  EXPECT_EQ(read32(kFramePage * 32, 1, 0, 0, 16, 16), rampTexture());
  // Q from 1 to 3 along the top edge: half-way across, S/Q has gone three quarters.
  writeRegs({{GS_PRIM, kTri | kTme},
             {GS_ST, st(0, 0)},
             {GS_RGBAQ, rgbaq(128, 128, 128, 128, 1.0f)},
             {GS_XYZ2, xyz(0, 0, 0)},
             {GS_ST, st(3, 0)},
             {GS_RGBAQ, rgbaq(128, 128, 128, 128, 3.0f)},
             {GS_XYZ2, xyz(16 * 16, 0, 0)},
             {GS_ST, st(0, 0)},
             {GS_RGBAQ, rgbaq(128, 128, 128, 128, 1.0f)},
             {GS_XYZ2, xyz(0, 16 * 16, 0)}});
  // Pixel (7, 0): weights 0.5, 0.46875, 0.03125 give S/Q = 1.40625 / 1.9375, texel 11.
  EXPECT_EQ(red(read32(kFramePage * 32, 1, 7, 0, 1, 1)[0]), 16u * 11);
}

TEST_F(GsSampling, ModulateMultipliesAndClamps) {
  upload32(0, 1, 2, 1, {200 | 100 << 8 | 50 << 16 | 128u << 24, 200});
  // MODULATE computes texel x colour >> 7, so 128 leaves a channel unchanged. Red is 200 x 64 >> 7
  // = 100, and blue is 50 x 255 >> 7 = 99, rounded down.
  useTexture(PSMCT32, false, 1, 0);
  sprite(kTme | kFst, 0, 0, 1, 1, rgbaq(64, 128, 255, 128), 0, 0, 1, 1);
  EXPECT_EQ(read32(kFramePage * 32, 1, 0, 0, 1, 1)[0], 100 | 100 << 8 | 99 << 16 | 128u << 24);
  // Samples the second texel: 200 x 255 >> 7 = 398 must stop at 255 and not wrap to 142.
  sprite(kTme | kFst, 0, 0, 1, 1, rgbaq(255, 0, 0, 128), 1, 0, 2, 1);
  EXPECT_EQ(red(read32(kFramePage * 32, 1, 0, 0, 1, 1)[0]), 255u);
}

TEST_F(GsSampling, SixteenAndTwentyFourBitTexelsTakeAlphaFromTexa) {
  // The top bit picks the alpha: clear takes 0x40, set takes 0xC0. With aem on, a texel that is
  // zero in all 16 bits becomes transparent, but 0x8000 is not such a texel and keeps 0xC0.
  // Five-bit colours are shifted up by 3, so 31 becomes 0xF8.
  const uint16_t texels[4] = {0x7FFF, 0xFFFF, 0x0000, 0x8000};
  upload(0, 1, PSMCT16, 0, 0, 4, 1, texels, sizeof texels);
  const struct {
    bool aem;
    uint32_t expected[4];
  } cases[] = {
      {false, {0x40F8F8F8u, 0xC0F8F8F8u, 0x40000000u, 0xC0000000u}},
      {true, {0x40F8F8F8u, 0xC0F8F8F8u, 0x00000000u, 0xC0000000u}},
  };
  for (const auto& c : cases) {
    writeRegs({{GS_TEXA, texa(0x40, c.aem, 0xC0)}});
    useTexture(PSMCT16, false, 1);
    sprite(kTme | kFst, 0, 0, 4, 1, rgbaq(128, 128, 128, 128), 0, 0, 4, 1);
    const std::vector<uint32_t> row = read32(kFramePage * 32, 1, 0, 0, 4, 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(row[i], c.expected[i]) << "aem " << c.aem << " texel " << i;
  }
  // TEXA still holds the last case of the loop, with aem on. That is why the black second texel is
  // expected with alpha 0 while the first gets 0x40.
  const uint8_t rgb[6] = {1, 2, 3, 0, 0, 0};
  upload(0, 1, PSMCT24, 0, 0, 2, 1, rgb, sizeof rgb);
  useTexture(PSMCT24, false, 1);
  sprite(kTme | kFst, 0, 0, 2, 1, rgbaq(128, 128, 128, 128), 0, 0, 2, 1);
  EXPECT_EQ(read32(kFramePage * 32, 1, 0, 0, 2, 1), (std::vector<uint32_t>{0x40030201u, 0x00000000u}));
}

// The display's down-sample: a bilinear DECAL sprite copies the 640 x 448
// frame at page 0 into the display buffer at page 280.
class GsDownSample : public GsTest {
 protected:
  void SetUp() override {
    GsTest::SetUp();
    std::mt19937 rng(99);
    frame_.resize(640 * 448);
    for (uint32_t& p : frame_) p = rng();
    upload32(0, 10, 640, 448, frame_);
    // A marker value, so that display rows the sprite does not cover can be recognised.
    fill32(280 * 32, 10, 640, 448, 0x5A5A5A5Au);
  }

  // halfOffsetY counts sixteenths of a pixel. Adding it to the window offset moves the sprite up
  // the screen while its UVs stay put, so 8 makes pixel row y sample v = y + 1. The vertex colour
  // is black, which DECAL must ignore.
  void downSample(uint32_t halfOffsetY, bool bilinear = true) {
    Tex0 t;
    // 2^10 x 2^9 is the smallest power-of-two size that holds 640 x 448. The frame takes 10 x 14 =
    // 140 pages, so the source, the depth buffer at 140 and the target at 280 do not overlap.
    t.tbp = 0, t.tbw = 10, t.psm = PSMCT32, t.tw = 10, t.th = 9, t.tcc = 1, t.tfx = 1;
    writeRegs({{GS_FRAME_1, frame(280, 10, PSMCT32)},
               {GS_ZBUF_1, zbuf(140, PSMZ24, true)},
               {GS_XYOFFSET_1, xyoffset(1728 * 16, 1824 * 16 + halfOffsetY)},
               {GS_SCISSOR_1, scissor(0, 639, 0, 447)},
               {GS_TEST_1, testReg(PixelTests{.zte = 1, .ztst = 1})},
               {GS_TEX0_1, tex0(t)},
               {GS_TEX1_1, tex1(bilinear)},
               {GS_PRIM, kSprite | kTme | kFst},
               {GS_UV, uv(0, 0)},
               {GS_RGBAQ, rgbaq(0, 0, 0, 128)},
               {GS_XYZ2, xyz(1728 * 16, 1824 * 16, 10000)},
               {GS_UV, uv(640 * 16, 448 * 16)},
               {GS_XYZ2, xyz(2368 * 16, 2272 * 16, 10000)}});
  }

  std::vector<uint32_t> frame_;
};

TEST_F(GsDownSample, CopiesTheFrameExactly) {
  downSample(0);
  EXPECT_TRUE(read32(280 * 32, 10, 0, 0, 640, 448) == frame_);
}

// Nearest sampling takes the texel under each pixel centre: a quarter pixel
// down still shows the frame whole; half a pixel down each row shows the one
// below it, and the last row is not covered.
TEST_F(GsDownSample, NearestTakesTheTexelUnderEachPixelCentre) {
  for (uint32_t offsetY : {0u, 4u, 8u}) {
    // Each pass needs the marker back, or row 447 would still show the previous pass's picture at
    // offset 8.
    fill32(280 * 32, 10, 640, 448, 0x5A5A5A5Au);
    downSample(offsetY, false);
    const std::vector<uint32_t> shown = read32(280 * 32, 10, 0, 0, 640, 448);
    for (uint32_t y = 0; y < 448; ++y) {
      for (uint32_t x = 0; x < 640; ++x) {
        // At offset 4 the centre of row y samples v = y + 0.75, still texel y. At offset 8 the
        // sprite ends at 447.5, exactly on the centre of row 447, and the end is exclusive.
        const uint32_t want = offsetY < 8 ? frame_[y * 640 + x] : (y < 447 ? frame_[(y + 1) * 640 + x] : 0x5A5A5A5Au);
        ASSERT_EQ(shown[y * 640 + x], want) << "offset " << offsetY << " at " << x << "," << y;
      }
    }
  }
}

TEST_F(GsDownSample, HalfPixelOffsetAveragesNeighbouringRows) {
  downSample(8);
  const std::vector<uint32_t> shown = read32(280 * 32, 10, 0, 0, 640, 448);
  for (uint32_t y = 0; y < 447; ++y) {
    for (uint32_t x = 0; x < 640; ++x) {
      const uint32_t a = frame_[y * 640 + x], b = frame_[(y + 1) * 640 + x];
      uint32_t mean = 0;
      // Weights of 128 and 128 out of 256 give the plain mean, rounded down, for each byte
      // including alpha: 3 and 4 give 3.
      for (uint32_t s = 0; s < 32; s += 8) mean |= ((((a >> s) & 0xFF) + ((b >> s) & 0xFF)) / 2) << s;
      ASSERT_EQ(shown[y * 640 + x], mean) << x << "," << y;
    }
  }
  for (uint32_t x = 0; x < 640; ++x) ASSERT_EQ(shown[447 * 640 + x], 0x5A5A5A5Au) << "row 447 column " << x;
}

}  // namespace

namespace {

// The bilinear weighting channel by channel, as the sampling rule states it.
uint32_t blendByChannel(const uint32_t (&c)[4], uint32_t fu, uint32_t fv) {
  // Texels run left to right, then top to bottom. The weights add up to 256 for any pair of
  // fractions: fu 8 and fv 0 give 128, 128, 0, 0. A channel therefore peaks at 255 x 256 >> 8 =
  // 255 and cannot spill into the next one.
  const uint32_t w[4] = {(16 - fu) * (16 - fv), fu * (16 - fv), (16 - fu) * fv, fu * fv};
  uint32_t out = 0;
  for (uint32_t shift = 0; shift < 32; shift += 8) {
    uint32_t sum = 0;
    for (int i = 0; i < 4; ++i) sum += (c[i] >> shift & 0xFF) * w[i];
    out |= (sum >> 8) << shift;
  }
  return out;
}

// Every pair of fractions over seeded texels, with all-zero and all-ones
// channels mixed in (the largest sums): the vector and portable forms of the
// four-texel blend against the rule.
TEST(GsBlend4, EqualsTheChannelRuleForEveryFraction) {
  std::mt19937 rng(4);
  // The alternating patterns put full channels beside empty ones, where a carry from one channel
  // into its neighbour would show.
  const uint32_t extremes[] = {0x00000000u, 0xFFFFFFFFu, 0xFF00FF00u, 0x00FF00FFu};
  for (int round = 0; round < 40; ++round) {
    uint32_t c[4];
    for (uint32_t& t : c) t = rng() % 3 == 0 ? extremes[rng() % 4] : static_cast<uint32_t>(rng());
    for (uint32_t fu = 0; fu < 16; ++fu) {
      for (uint32_t fv = 0; fv < 16; ++fv) {
        const uint32_t want = blendByChannel(c, fu, fv);
        ASSERT_EQ(gsBlend4(c[0], c[1], c[2], c[3], fu, fv), want) << round << " " << fu << " " << fv;
        ASSERT_EQ(gsBlend4Scalar(c[0], c[1], c[2], c[3], fu, fv), want) << round << " " << fu << " " << fv;
      }
    }
  }
}

}  // namespace
