/*
 * Builds texture sub-files in engine memory and checks how CTexture reads them. TextureFile lays
 * out a 64-byte header, pixels and an optional palette; CTexture takes the header and the
 * sub-file's length and turns the offsets into bus addresses in its own fsBitmap. getPixelColor
 * then looks colours up through the palette. A sub-file too short for its contents must log one
 * message and leave a texture with zeroed fields that reads as zero colour.
 */
#include "game/model/texture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "console_capture.h"
#include "engine/base/heap.h"
#include "platform/kernel/bus.h"

namespace {

// A texture sub-file in engine memory: header, `gap` bytes, pixels, palette at the next 16 bytes.
class TextureFile {
 public:
  TextureFile(uint32_t w, uint32_t h, uint16_t bits, uint32_t gap = 0) {
    // Two 4-bit pixels share a byte, with an odd count rounded up: 5 x 5 pixels take 13 bytes.
    const uint32_t pixels = bits == 4 ? (w * h + 1) / 2 : w * h * bits / 8;
    const uint32_t entries = bits == 4 ? 16 : bits == 8 ? 256 : 0;
    // Rounds up to the next multiple of 16. For 5 x 5 at 4 bits the pixels end at 77 and the
    // palette starts at 80; with a gap of 4 they end at 81 and it starts at 96.
    paletteAt_ = (64 + gap + pixels + 15) & ~15u;
    size_ = paletteAt_ + 4 * entries;
    bytes_ = static_cast<uint8_t*>(x_fn_malloc(static_cast<int>(size_), "", 0));
    std::memset(bytes_, 0, size_);
    _FS_BITMAP hdr{};
    hdr.width = w;
    hdr.height = h;
    hdr.bitsPerPixel = bits;
    hdr.numColors = entries;
    hdr.palettized = entries != 0;
    std::memcpy(hdr.id, "VELDRAN ENT.INC", 16);
    // The pixel offset counts from the end of the header, not from the start of the file.
    hdr.pixdata = gap;
    hdr.coldata = 0xDEAD;  // not read
    std::memcpy(bytes_, &hdr, 64);
    pixels_ = bytes_ + 64 + gap;
    // Palette entry k: (k, 255 - k, k / 2, 128), so every entry is told apart.
    for (uint32_t k = 0; k < entries; ++k) {
      uint8_t* e = bytes_ + paletteAt_ + 4 * k;
      e[0] = static_cast<uint8_t>(k);
      e[1] = static_cast<uint8_t>(255 - k);
      e[2] = static_cast<uint8_t>(k / 2);
      e[3] = 128;
    }
  }
  ~TextureFile() { x_free(bytes_); }
  // Points into the file itself, so a change made through it is what the next CTexture reads.
  _FS_BITMAP* header() { return reinterpret_cast<_FS_BITMAP*>(bytes_); }
  uint8_t* pixels() { return pixels_; }
  uint32_t paletteAt() const { return paletteAt_; }
  int32_t size() const { return static_cast<int32_t>(size_); }
  uint8_t* bytes() { return bytes_; }

 private:
  uint8_t* bytes_;
  uint8_t* pixels_;
  uint32_t paletteAt_, size_;
};

void expectColour(const qmColour& c, float r, float g, float b, float a) {
  EXPECT_EQ(c.r, r);
  EXPECT_EQ(c.g, g);
  EXPECT_EQ(c.b, b);
  EXPECT_EQ(c.a, a);
}

TEST(Texture, PixelsAndPaletteBecomeAddressesInTheFile) {
  // A zero in the last field marks a format without a palette, for which coldata must end up 0.
  struct Case {
    uint32_t w, h;
    uint16_t bits;
    uint32_t gap, paletteAfterPixels;
  } const cases[] = {{16, 16, 8, 0, 256}, {5, 5, 4, 0, 16}, {5, 5, 4, 4, 16}, {4, 4, 32, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.bits << " bits, gap " << c.gap);
    TextureFile f(c.w, c.h, c.bits, c.gap);
    CTexture t(f.header(), f.size());
    EXPECT_EQ(t.fsBitmap.pixdata, busAddr(f.pixels()));
    if (c.paletteAfterPixels != 0) {
      EXPECT_EQ(t.fsBitmap.coldata, busAddr(f.bytes() + f.paletteAt()));
      EXPECT_EQ(t.fsBitmap.coldata % 16, 0u);
    } else {
      EXPECT_EQ(t.fsBitmap.coldata, 0u);
    }
    EXPECT_EQ(t.fsBitmap.width, c.w);
    EXPECT_EQ(std::memcmp(t.fsBitmap.id, "VELDRAN", 7), 0);
  }
}

TEST(Texture, PixelColourReadsThePaletteAsStoredAndClampsToTheEdge) {
  TextureFile f(4, 2, 8);
  for (int i = 0; i < 8; ++i) f.pixels()[i] = static_cast<uint8_t>(10 * (i + 1));  // row 0: 10..40, row 1: 50..80
  CTexture t(f.header(), f.size());
  // The file is 4 x 2, and u and v are scaled by that, truncated and clamped. (0.25, 0.6) gives
  // column 1, row 1, so pixel 5 with index 60; (2, -3) clamps to column 3, row 0, so index 40.
  struct Case {
    float u, v;
    uint8_t index;
  } const cases[] = {
      {0, 0, 10}, {0.5f, 0, 30}, {0.99f, 0.99f, 80}, {1, 1, 80}, {-0.5f, 0.5f, 50}, {2, -3, 40}, {0.25f, 0.6f, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.u << ", " << c.v << ")");
    // The channels come back as stored, on the 0 to 255 scale with alpha still 128. The halving is
    // done on integers, as in the palette itself.
    expectColour(t.getPixelColor(c.u, c.v), c.index, static_cast<float>(255 - c.index), c.index / 2, 128);
  }
  TextureFile four(4, 4, 4);
  std::memset(four.pixels(), 0x33, 8);
  // Pixel lookup gives zeros for a 4-bit texture, although palette entry 3 holds (3, 252, 1, 128).
  expectColour(CTexture(four.header(), four.size()).getPixelColor(0.5f, 0.5f), 0, 0, 0, 0);
}

TEST(Texture, DataPastTheSubFileIsRefused) {
  TextureFile f(16, 16, 8);
  // The header takes 64 bytes and the pixels 256, so a length of 319 is one byte short of the
  // pixels. The palette ends exactly at the file size, 1344, so one byte less cuts it.
  struct Case {
    const char* name;
    int32_t length;
    const char* reason;
  } const cases[] = {
      {"shorter than its header", 40, "shorter than its header"},
      {"pixels cut", 64 + 255, "pixels pass the end"},
      {"palette cut", f.size() - 1, "palette passes the end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleCapture console;
    CTexture t(f.header(), c.length);
    // One message per refusal: the first failed check ends the reading.
    EXPECT_EQ(console.count("CTexture: "), 1);
    EXPECT_EQ(console.count(c.reason), 1) << console.text();
    EXPECT_EQ(t.fsBitmap.width, 0u);
    EXPECT_EQ(t.fsBitmap.pixdata, 0u);
    expectColour(t.getPixelColor(0, 0), 0, 0, 0, 0);
  }
  f.header()->width = 0x10000;  // a size whose pixels run far past the sub-file
  ConsoleCapture console;
  CTexture huge(f.header(), f.size());
  // 0x10000 x 16 pixels ask for 1 MiB from a sub-file of 1344 bytes.
  EXPECT_EQ(huge.fsBitmap.pixdata, 0u);
}

}  // namespace
