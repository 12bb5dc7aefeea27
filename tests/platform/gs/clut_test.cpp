/*
 * Draws small indexed textures and reads the frame back to check how palette entries are picked
 * and when the palette is loaded. Each test uploads indices to block 0 and a palette to block 64,
 * then calls drawIndexed, whose TEX0 write may load the table before the sprite uses it. The
 * loaded table outlives a draw, which the last test relies on: its steps must run in the order
 * given.
 */
#include "platform/gs/clut.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/platform/gs/gs_test_support.h"

namespace {

using namespace gstest;

class GsClut : public GsTest {
 protected:
  static constexpr uint32_t kFramePage = 40;
  static constexpr uint32_t kPaletteBlock = 64;

  // Draws a 16 x 16 indexed texture at block 0 1:1 (nearest, DECAL) and returns the picture.
  std::vector<uint32_t> drawIndexed(uint32_t psm, uint32_t cld, uint32_t csa = 0) {
    drawInto(0, kFramePage, 1);
    Tex0 t;
    // Texture at block 0, palette at block 64 and frame at page 40 (block 1280) do not overlap, so
    // one set of indices can be drawn repeatedly.
    t.tbp = 0, t.tbw = 1, t.psm = psm, t.tw = 4, t.th = 4, t.tfx = 1, t.cbp = kPaletteBlock, t.cld = cld, t.csa = csa;
    writeRegs({{GS_TEX0_1, tex0(t)}, {GS_TEX1_1, tex1(false)}});
    sprite(kTme | kFst, 0, 0, 16, 16, rgbaq(128, 128, 128, 128), 0, 0, 16, 16);
    return read32(kFramePage * 32, 1, 0, 0, 16, 16);
  }
};

TEST_F(GsClut, EightBitPaletteUsesTheColourTableOrder) {
  std::vector<uint8_t> indices(256);
  for (uint32_t i = 0; i < 256; ++i) indices[i] = static_cast<uint8_t>(i);  // index 16y + x
  upload(0, 1, PSMT8, 0, 0, 16, 16, indices.data(), indices.size());
  std::vector<uint32_t> palette(256);
  for (uint32_t k = 0; k < 256; ++k) palette[k] = k | 0xFF000000u;  // file entry k is red k
  upload32(kPaletteBlock, 1, 16, 16, palette);

  const std::vector<uint32_t> picture = drawIndexed(PSMT8, 1);
  // Bits 3 and 4 of the index trade places: 8 (01000) reads entry 16 (10000), and 40 (101000)
  // reads 48 (110000). In 7 and 255 the two bits are equal, so nothing moves.
  const struct { uint32_t index, red; } cases[] = {{7, 7}, {8, 16}, {16, 8}, {40, 48}, {255, 255}};
  for (const auto& c : cases) EXPECT_EQ(red(picture[c.index]), c.red) << "index " << c.index;
}

TEST_F(GsClut, FourBitPaletteIsLinearAndOffsetByCsa) {
  std::vector<uint8_t> indices(128);
  // Two texels share a byte, the even one in the low half: texels 18 and 19 make byte 9 equal to
  // 0x32.
  for (uint32_t i = 0; i < 256; ++i) indices[i / 2] |= static_cast<uint8_t>((i % 16) << (4 * (i % 2)));
  upload(0, 1, PSMT4, 0, 0, 16, 16, indices.data(), indices.size());
  std::vector<uint32_t> palette(16);
  for (uint32_t k = 0; k < 16; ++k) palette[k] = 10 * k;
  upload32(kPaletteBlock, 1, 8, 2, palette);

  // CSA shifts both where the table is loaded and where it is looked up, so the colours must not
  // change.
  for (uint32_t csa : {0u, 3u}) {
    const std::vector<uint32_t> picture = drawIndexed(PSMT4, 1, csa);
    for (uint32_t x = 0; x < 16; ++x) EXPECT_EQ(red(picture[x]), 10 * x) << "csa " << csa << " x " << x;
  }
}

TEST_F(GsClut, TableLoadsOnlyWhenCldAsksForIt) {
  std::vector<uint8_t> indices(256, 5);
  upload(0, 1, PSMT8, 0, 0, 16, 16, indices.data(), indices.size());
  std::vector<uint32_t> palette(256, 0);
  palette[5] = 50;
  upload32(kPaletteBlock, 1, 16, 16, palette);
  EXPECT_EQ(red(drawIndexed(PSMT8, 2)[0]), 50u);  // load, CBP0 = 64
  // Changing the palette in memory leaves the loaded table alone, so red stays 50 until a draw
  // really loads it.
  palette[5] = 60;
  upload32(kPaletteBlock, 1, 16, 16, palette);
  EXPECT_EQ(red(drawIndexed(PSMT8, 0)[0]), 50u);  // no load
  EXPECT_EQ(red(drawIndexed(PSMT8, 4)[0]), 50u);  // CBP equals CBP0: no load
  EXPECT_EQ(red(drawIndexed(PSMT8, 1)[0]), 60u);  // load
}

}  // namespace
