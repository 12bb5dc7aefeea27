#include "platform/gs/local_memory.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>
#include <vector>

#include "tests/platform/gs/gs_test_support.h"

namespace {

using namespace gstest;

// The engine's texture-ring sizing for a texture of w x h at `bits` per
// pixel: the area it claims and where its palette goes, in blocks. `sized`
// is false for the shapes the rule leaves open (narrower than both its height
// and a page while taller than a page).
struct RingLayout {
  bool sized;
  uint32_t blocks;
  uint32_t paletteOffset;
  uint32_t paletteBlocks;
};

RingLayout ringLayout(uint32_t bits, uint32_t w, uint32_t h) {
  uint32_t roundTo, pageW, pageH, shift, paletteAdd = 0;
  int32_t paletteFromEnd = 0;
  switch (bits) {
    case 4:
      roundTo = 128, pageW = 128, pageH = 128, shift = 9, paletteAdd = 2, paletteFromEnd = -2;
      break;
    case 8:
      roundTo = 64, pageW = 128, pageH = 64, shift = 8;
      if (h < 64 && w >= 128) {
        paletteAdd = 0, paletteFromEnd = -8;
      } else {
        paletteAdd = 4, paletteFromEnd = -4;
      }
      break;
    case 16:
      roundTo = 64, pageW = 64, pageH = 64, shift = 7;
      break;
    default:
      roundTo = 32, pageW = 64, pageH = 32, shift = 6;
      break;
  }
  const uint32_t rh = (h + roundTo - 1) / roundTo * roundTo;
  uint32_t width;
  if (w >= h || w >= pageW) {
    width = w;
  } else if (rh <= pageH) {
    width = h;
  } else {
    return {false, 0, 0, 0};
  }
  const uint32_t size = (width * rh) >> shift;
  const uint32_t blocks = size + paletteAdd;
  return {true, blocks, static_cast<uint32_t>(static_cast<int32_t>(blocks) + paletteFromEnd),
          bits == 8 ? 4u : (bits == 4 ? 1u : 0u)};
}

uint32_t psmFor(uint32_t bits) {
  switch (bits) {
    case 4:
      return PSMT4;
    case 8:
      return PSMT8;
    case 16:
      return PSMCT16;
    default:
      return PSMCT32;
  }
}

std::set<uint32_t> touchedBlocks() {
  std::set<uint32_t> blocks;
  const uint8_t* m = gsLocalMemory();
  for (uint32_t b = 0; b < kGsBlockCount; ++b) {
    for (uint32_t i = 0; i < kGsBlockBytes; ++i) {
      if (m[b * kGsBlockBytes + i] != 0) {
        blocks.insert(b);
        break;
      }
    }
  }
  return blocks;
}

struct Footprint {
  std::set<uint32_t> texels;
  std::set<uint32_t> palette;
};

// Uploads a w x h texture of all-ones bits at block 0 and, for indexed
// formats, its palette at the ring's palette offset; returns the blocks each touched.
Footprint footprintOf(uint32_t bits, uint32_t w, uint32_t h, const RingLayout& layout) {
  Footprint f;
  gsReset();
  const std::vector<uint8_t> ones(size_t{w} * h * bits / 8, 0xFF);
  upload(0, w / 64 > 0 ? w / 64 : 1, psmFor(bits), 0, 0, w, h, ones.data(), ones.size());
  f.texels = touchedBlocks();
  if (layout.paletteBlocks > 0) {
    gsReset();
    const uint32_t pw = bits == 8 ? 16 : 8, ph = bits == 8 ? 16 : 2;
    const std::vector<uint32_t> colours(size_t{pw} * ph, 0xFFFFFFFFu);
    upload(layout.paletteOffset, 1, PSMCT32, 0, 0, pw, ph, colours.data(), colours.size() * 4);
    f.palette = touchedBlocks();
  }
  return f;
}

TEST(GsLocalMemory, EveryRingSizedTextureStaysInsideItsArea) {
  for (uint32_t bits : {4u, 8u, 16u, 32u}) {
    for (uint32_t w = 8; w <= 512; w *= 2) {
      for (uint32_t h = 8; h <= 512; h *= 2) {
        const RingLayout layout = ringLayout(bits, w, h);
        if (!layout.sized) continue;
        SCOPED_TRACE(testing::Message() << bits << " bits, " << w << "x" << h);
        const Footprint f = footprintOf(bits, w, h, layout);
        ASSERT_FALSE(f.texels.empty());
        EXPECT_LT(*f.texels.rbegin(), layout.blocks);
        if (layout.paletteBlocks == 0) continue;
        ASSERT_EQ(f.palette.size(), layout.paletteBlocks);
        EXPECT_EQ(*f.palette.begin(), layout.paletteOffset);
        EXPECT_LT(*f.palette.rbegin(), layout.blocks);
        for (uint32_t b : f.palette) EXPECT_EQ(f.texels.count(b), 0u) << "palette block " << b << " holds texels";
      }
    }
  }
}

TEST(GsLocalMemory, RingExamplesTouchTheExpectedBlocks) {
  const auto range = [](uint32_t from, uint32_t to) {
    std::set<uint32_t> s;
    for (uint32_t b = from; b <= to; ++b) s.insert(b);
    return s;
  };
  {
    const RingLayout l = ringLayout(4, 64, 64);
    EXPECT_EQ(l.blocks, 18u);
    const Footprint f = footprintOf(4, 64, 64, l);
    EXPECT_EQ(f.texels, range(0, 7));
    EXPECT_EQ(f.palette, range(16, 16));
  }
  {
    const RingLayout l = ringLayout(8, 128, 32);
    EXPECT_EQ(l.blocks, 32u);
    const Footprint f = footprintOf(8, 128, 32, l);
    std::set<uint32_t> texels = range(0, 7);
    texels.merge(range(16, 23));
    EXPECT_EQ(f.texels, texels);
    EXPECT_EQ(f.palette, range(24, 27));
  }
  {
    const RingLayout l = ringLayout(8, 256, 256);
    EXPECT_EQ(footprintOf(8, 256, 256, l).palette, range(256, 259));
  }
  {
    const RingLayout l = ringLayout(32, 32, 32);
    EXPECT_EQ(footprintOf(32, 32, 32, l).texels, range(0, 15));
  }
}

uint32_t pattern(uint32_t x, uint32_t y) { return y << 16 | x | 0x80000000u; }

TEST(GsLocalMemory, DisplayBufferTextureAddressesPage280Plus160Rows) {
  gsReset();
  std::vector<uint32_t> display(640 * 448);
  for (uint32_t y = 0; y < 448; ++y) {
    for (uint32_t x = 0; x < 640; ++x) display[y * 640 + x] = pattern(x, y);
  }
  upload32(280 * 32, 10, 640, 448, display);

  // As a rectangle of the buffer at block 0x2940 ...
  const std::vector<uint32_t> rect = read32(0x2940, 10, 0, 0, 512, 256);
  for (uint32_t y = 0; y < 256; ++y) {
    for (uint32_t x = 0; x < 512; ++x) ASSERT_EQ(rect[y * 512 + x], pattern(x, y + 160)) << x << "," << y;
  }
  // ... and as a texture the sampler reads.
  drawInto(0, 0, 10);
  Tex0 t;
  t.tbp = 0x2940, t.tbw = 10, t.tw = 9, t.th = 8, t.tfx = 1;
  writeRegs({{GS_TEX0_1, tex0(t)}, {GS_TEX1_1, tex1(false)}});
  sprite(kTme | kFst, 0, 0, 512, 256, rgbaq(128, 128, 128, 128), 0, 0, 512, 256);
  EXPECT_EQ(read32(0, 10, 0, 0, 512, 256), rect);
}

TEST(GsLocalMemory, DepthFormatsShareTheColourLayout) {
  gsReset();
  // Depth 0x123456 over 64 x 32 pixels of the race's depth buffer (page 0x8C).
  drawInto(0, 0, 10);
  writeRegs({{GS_ZBUF_1, zbuf(0x8C, PSMZ24, false)}, {GS_TEST_1, testReg(PixelTests{.zte = 1, .ztst = 1})}});
  sprite(0, 0, 0, 64, 32, rgbaq(1, 2, 3, 4), 0, 0, 0, 0, 0x123456);
  // A colour clear of a 32 x 16 part of the same pages, drawn as CT32.
  drawInto(0, 0x8C, 10);
  sprite(0, 8, 8, 40, 24, rgbaq(0, 0, 0, 0));
  // Read as 32-bit words: Z32 shares the layout and keeps the host packing at four bytes.
  const std::vector<uint32_t> depth = read32(0x8C * 32, 10, 0, 0, 64, 32, PSMZ32);
  for (uint32_t y = 0; y < 32; ++y) {
    for (uint32_t x = 0; x < 64; ++x) {
      const bool cleared = x >= 8 && x < 40 && y >= 8 && y < 24;
      ASSERT_EQ(depth[y * 64 + x] & 0xFFFFFF, cleared ? 0u : 0x123456u) << x << "," << y;
    }
  }
}

// The tables are built once per format and width and shared between bases:
// each base must still see its own addresses, in every format and width.
TEST(GsLocalMemory, SharedAddressTablesServeEveryBaseFormatAndWidth) {
  static GsSwizzle table;
  for (int pass = 0; pass < 2; ++pass) {  // built, then reused
    for (uint32_t psm : {PSMCT32, PSMCT24, PSMCT16, PSMT8, PSMT4, PSMZ32, PSMZ24, PSMZ16}) {
      for (uint32_t width = 0; width < 64; ++width) {
        const uint32_t base = 7 * width + 5 * static_cast<uint32_t>(pass);
        gsSwizzleFor(table, base, width, psm);
        for (const auto& [x, y] : {std::pair{0u, 0u}, {5u, 9u}, {131u, 77u}, {2047u, 2047u}})
          ASSERT_EQ(table.at(x, y), gsPixelAddress(base, width, psm, x, y)) << psm << " " << width << " " << x;
      }
    }
  }
}

// The bytes a buffer's pixels may touch, against the arithmetic written out
// with plain divisions by the page size, on seeded buffers and rectangles in
// every format.
TEST(GsLocalMemory, BufferBytesFollowThePageArithmetic) {
  static GsSwizzle table;  // only base, width and format are read
  std::mt19937 random(20261214);
  for (uint32_t psm : {PSMCT32, PSMCT24, PSMCT16, PSMT8, PSMT4, PSMZ32, PSMZ24, PSMZ16}) {
    const GsFormat& f = *gsFormat(psm);
    for (int i = 0; i < 4000; ++i) {
      table.psm = psm;
      table.base = random() % (2 * kGsBlockCount);
      table.width = i < 64 ? static_cast<uint32_t>(i) : random() % 80;
      const uint32_t xMax = random() % 2048, yMin = random() % 2048;
      const uint32_t yMax = yMin + random() % (2048 - yMin);
      const uint64_t ppr = (64 * uint64_t{table.width} + f.pageWidth - 1) / f.pageWidth;
      const uint64_t base = uint64_t{table.base % kGsBlockCount} * kGsBlockBytes;
      const uint64_t wantLo = base + (yMin / f.pageHeight) * ppr * kGsPageBytes;
      const uint64_t wantHi = base + ((yMax / f.pageHeight) * ppr + xMax / f.pageWidth + 1) * kGsPageBytes;
      uint64_t lo = 0, hi = 0;
      const bool inside = gsBufferBytes(table, xMax, yMin, yMax, lo, hi);
      ASSERT_EQ(inside, wantHi <= kGsMemoryBytes) << psm << " " << i;
      ASSERT_EQ(lo, wantLo) << psm << " " << i;
      ASSERT_EQ(hi, wantHi) << psm << " " << i;
    }
  }
}

}  // namespace
