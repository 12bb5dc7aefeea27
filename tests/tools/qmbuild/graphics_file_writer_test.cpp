/*
 * Checks, byte by byte, the files that gfxWriteIndexed and gfxWriteDirect produce, and the inputs
 * they must refuse. Small pictures with hand-picked colours go in, and the header, gap, pixels and
 * palette are compared with values worked out by hand. The alpha and palette-order helpers are
 * also tested alone, so a wrong palette can be traced to the right step. The tests share no state
 * and can run in any order.
 */
#include "tools/qmbuild/graphics_file_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/files/graphics_file.h"

namespace {

// Puts the bytes together lowest first, whatever the host's own order. The top byte is widened
// before the shift because 0x80 or more shifted by 24 would not fit an int.
uint32_t read32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}

TEST(GraphicsFileWriter, HeaderGapPixelsThenPalette) {
  std::vector<uint8_t> file;
  std::string error;
  std::vector<GfxColour> palette = {{10, 20, 30, 255}, {40, 50, 60, 0}};
  std::vector<uint8_t> indices(8 * 4, 0);
  indices[0] = 1;  // first pixel: low nibble
  ASSERT_TRUE(gfxWriteIndexed(8, 4, 4, indices, palette, {"TEX", 24}, file, &error)) << error;
  // Header 64, gap 24, then 8 x 4 pixels at half a byte each, 16, and 16 palette entries of four
  // bytes, 64: 168 in all.
  ASSERT_EQ(file.size(), 64u + 24 + 16 + 64);
  EXPECT_EQ(read32(file, 0), 8u);
  EXPECT_EQ(read32(file, 4), 4u);
  EXPECT_EQ(read32(file, 8), 16u) << "a 4-bit palette has 16 entries";
  EXPECT_EQ(file[12] | (file[13] << 8), 4);
  EXPECT_EQ(file[14] | (file[15] << 8), 1);
  EXPECT_EQ(std::memcmp(&file[16], "VELDRAN ENT.INC\0", 16), 0);
  // All 16 bytes are compared, so the padding after the name must be zeros too.
  EXPECT_EQ(std::memcmp(&file[32], "TEX\0\0\0\0\0\0\0\0\0\0\0\0\0", 16), 0);
  EXPECT_EQ(read32(file, 48), 24u) << "pixdata holds the gap";
  EXPECT_EQ(read32(file, 52), 0u);
  EXPECT_EQ(read32(file, 56), 0u);
  EXPECT_EQ(read32(file, 60), 0u);
  EXPECT_EQ(file[64], 0);
  // Pixel 0 has index 1 and pixel 1 has index 0; with the nibbles exchanged this byte would be
  // 0x10.
  EXPECT_EQ(file[64 + 24], 0x01);
  const size_t pal = 64 + 24 + 16;
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + pal, file.begin() + pal + 12),
            (std::vector<uint8_t>{10, 20, 30, 0x80, 40, 50, 60, 0, 0, 0, 0, 0}))
      << "32-bit RGBA entries, 255 stored as 0x80, padded with zeros";
}

TEST(GraphicsFileWriter, DirectColourEncodings) {
  // Each channel gives a different 5-bit value when its low three bits are dropped: 31, 16 and 1.
  // A swapped channel therefore shows.
  const GfxColour c = {0xFF, 0x80, 0x08, 0xFF};
  std::vector<uint8_t> file;
  ASSERT_TRUE(gfxWriteDirect(2, 2, 32, std::vector<GfxColour>(4, c), {}, file, nullptr));
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 64, file.begin() + 68), (std::vector<uint8_t>{0xFF, 0x80, 0x08, 0x80}));
  ASSERT_TRUE(gfxWriteDirect(4, 4, 24, std::vector<GfxColour>(16, c), {}, file, nullptr));
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 64, file.begin() + 67), (std::vector<uint8_t>{0xFF, 0x80, 0x08}));
  ASSERT_TRUE(gfxWriteDirect(4, 2, 16, std::vector<GfxColour>(8, c), {}, file, nullptr));
  // R 31 in bits 0-4, G 16 in 5-9, B 1 in 10-14, bit 15 clear.
  EXPECT_EQ(file[64] | (file[65] << 8), 31 | (16 << 5) | (1 << 10));
  EXPECT_EQ(read32(file, 8), 0u);
  EXPECT_EQ(file[14], 0) << "direct colour has no palette";

  // The stored alpha is half the input, rounded up: 127 and 128 both give 64, and 1 stays 1
  // instead of vanishing.
  const struct { uint8_t in, stored; } alphas[] = {{0, 0}, {1, 1}, {127, 64}, {128, 64}, {254, 127}, {255, 0x80}};
  for (const auto& a : alphas) EXPECT_EQ(gfxAlpha(a.in), a.stored) << int{a.in};
}

TEST(GraphicsFileWriter, ClutOrderExchangesBitsThreeAndFour) {
  // In 0x29 bit 3 is set and bit 4 clear, so it becomes 0x31. In 24 both are set and in 0xE7 both
  // are clear, so these stay put.
  const struct {
    uint32_t k, index;
  } cases[] = {{0, 0}, {8, 16}, {16, 8}, {24, 24}, {0x29, 0x31}, {0xEF, 0xF7}, {0xE7, 0xE7}};
  for (const auto& c : cases) {
    EXPECT_EQ(gfxClutIndex(c.k), c.index) << c.k;
    EXPECT_EQ(gfxClutIndex(c.index), c.k) << "the exchange is its own inverse";
  }
}

TEST(GraphicsFileWriter, RefusesWhatTheFormatCannotHold) {
  const GfxColour c{1, 2, 3, 255};
  const struct {
    const char* what;
    uint32_t width, height;
    int bits;
    // A colour count above 0 sends the case to the indexed writer, and 0 to the direct one.
    size_t pixels, colours;
    uint8_t index;
    const char* texName;
    const char* reason;
  } cases[] = {
      {"not a power of two", 48, 16, 32, 48 * 16, 0, 0, "", "powers of two"},
      {"4 x 4 at 4 bits is 8 pixel bytes", 4, 4, 4, 16, 16, 0, "", "not a multiple of 16"},
      {"2 x 2 at 16 bits is 8 pixel bytes", 2, 2, 16, 4, 0, 0, "", "not a multiple of 16"},
      {"pixel count", 16, 16, 24, 255, 0, 0, "", "expected 256 pixels, got 255"},
      {"17 colours at 4 bits", 16, 16, 4, 256, 17, 0, "", "17 colours do not fit a 4-bit palette"},
      {"index past the palette", 16, 16, 8, 256, 4, 4, "", "index 4 is past the palette"},
      {"depth", 16, 16, 12, 256, 0, 0, "", "not 12"},
      {"long texture name", 16, 16, 32, 256, 0, 0, "SIXTEEN_CHARS_XX", "over 15 characters"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // Starts with a byte in it, so the test can tell that a refusal empties the output.
    std::vector<uint8_t> file = {1};
    std::string error;
    bool ok;
    if (k.colours > 0) {
      std::vector<uint8_t> indices(k.pixels, 0);
      // One bad index is enough: with 4 colours the valid ones are 0 to 3, so 4 is the first past
      // the end.
      indices[0] = k.index;
      ok = gfxWriteIndexed(k.width, k.height, k.bits, indices, std::vector<GfxColour>(k.colours, c), {k.texName, 0},
                           file, &error);
    } else {
      ok = gfxWriteDirect(k.width, k.height, k.bits, std::vector<GfxColour>(k.pixels, c), {k.texName, 0}, file, &error);
    }
    EXPECT_FALSE(ok);
    EXPECT_TRUE(file.empty());
    EXPECT_NE(error.find(k.reason), std::string::npos) << error;
  }
}

}  // namespace
