/*
 * Checks how fsLoadBitmap turns a graphics file on the disc into one heap block of pixels and
 * palette, and how it refuses damaged files without leaking. Tests add files to a temporary disc,
 * mount it and then load by name, while the fixture gathers the engine's printed text in a string
 * so that messages can be compared exactly. Files come either from a hand-built header, which may
 * be wrong on purpose, or from the graphics file writer, whose images must load back with the same
 * colours. The last test needs no disc and covers the setup of the bitmap instance record.
 */
#include "engine/files/graphics_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "disc_fixture.h"
#include "engine/base/device_table.h"
#include "engine/base/disc_device.h"
#include "engine/base/heap.h"
#include "rigs/heap_guard.h"
#include "tools/qmbuild/graphics_file_writer.h"

namespace graphics_file_test {
namespace {

// Global because FnPrint is a plain function pointer and cannot carry the fixture with it.
std::string g_console;
void capturePrint(const char* text) { g_console += text; }

// A graphics file with any header, followed by `payload` patterned bytes.
std::vector<uint8_t> rawFile(uint32_t width, uint32_t height, uint16_t bits, uint16_t palettized, uint32_t numColors,
                             const char* id, uint32_t gap, size_t payload) {
  _FS_BITMAP h{};
  h.width = width;
  h.height = height;
  h.numColors = numColors;
  h.bitsPerPixel = bits;
  h.palettized = palettized;
  std::memcpy(h.id, id, std::min(std::strlen(id), sizeof h.id));
  std::memcpy(h.texName, "RAW", 3);
  // In the file this field holds the number of bytes between the header and the pixels; after a
  // load the same field holds the address of the pixels.
  h.pixdata = gap;
  std::vector<uint8_t> bytes(sizeof h);
  std::memcpy(bytes.data(), &h, sizeof h);
  // The filler differs from the patterned body, so a loader that ignored the gap would return
  // pixels that fail the comparison.
  bytes.insert(bytes.end(), gap, 0x5A);
  // Tests call patternedBytes with the same seed 9 to get the expected bytes again, so the two
  // seeds must stay equal.
  const auto body = patternedBytes(payload, 9);
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}

// Used as a difference around a load, which makes the result independent of whatever else is on
// the heap.
int32_t heapUsed() { return x_HeapState()->HeapAmount[0]; }

class GraphicsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = x_DeviceTable()->FnPrint;
    x_DeviceTable()->FnPrint = capturePrint;
    g_console.clear();
    g_console.reserve(4096);  // so the console's growth never shows as a heap block in a guarded test
  }
  void TearDown() override {
    x_DeviceTable()->FnPrint = saved_;
    // Drops read refusals that a test left unused, so that they cannot fail a read in the next
    // one.
    cdvdClearInjections();
    PS2CD_Init();
  }
  // Mounts the files written so far as a fresh disc.
  void mount() {
    disc_.mount();
    PS2CD_Init();
  }
  // The console text with the cache's chatter left out.
  static std::string messages() {
    // Goes through the console text line by line and keeps each line's newline, so expected
    // messages must end in one too. Text after the last newline is kept as well.
    std::string out;
    size_t at = 0;
    while (at < g_console.size()) {
      const size_t end = g_console.find('\n', at);
      const std::string line = g_console.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
      if (line.rfind("PS2CD: ", 0) != 0 && line != " (pure aligned read)\n") out += line;
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return out;
  }

  TempDisc disc_;
  void (*saved_)(const char*) = nullptr;
};

TEST_F(GraphicsFileTest, LoadsPixelsAndPaletteIntoOneBlock) {
  // The last three numbers are the expected layout. 64 x 64 pixels at 4 bits take 2048 bytes, and
  // 16 palette entries of 4 bytes add 64. The palette starts on a 16-byte boundary: the 4 x 4
  // image has 8 pixel bytes, so its palette sits at 16 and the block is 80 bytes long.
  struct Case {
    const char* what;
    uint32_t width, height;
    uint16_t bits, palettized;
    uint32_t numColors;
    const char* id;
    uint32_t gap;
    size_t pixelBytes, paletteOffset, block;
  } const cases[] = {
      {"64 x 64 at 4 bits, 16 colours", 64, 64, 4, 1, 16, "VELDRAN ENT.INC", 0, 2048, 2048, 2048 + 64},
      {"32 x 32 at 8 bits, no palette", 32, 32, 8, 0, 0, "VELDRAN ENT.INC", 0, 1024, 0, 1024},
      {"16 x 16 at 32 bits", 16, 16, 32, 0, 0, "VELDRAN ENT.INC", 0, 1024, 0, 1024},
      {"8 x 8 at 24 bits", 8, 8, 24, 0, 0, "VELDRAN ENT.INC", 0, 192, 0, 192},
      {"only VELDRAN counts", 16, 16, 32, 0, 0, "VELDRAN STUDIOS", 0, 1024, 0, 1024},
      {"a gap of 100 bytes", 16, 16, 16, 0, 0, "VELDRAN ENT.INC", 100, 512, 0, 512},
      {"a gap of 300 bytes", 16, 16, 8, 1, 256, "VELDRAN ENT.INC", 300, 256, 256, 256 + 1024},
      {"4 x 4 at 4 bits: 8 pixel bytes, palette at 16", 4, 4, 4, 1, 16, "VELDRAN ENT.INC", 0, 8, 16, 16 + 64},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const size_t paletteBytes = c.palettized ? size_t{c.numColors} * 4 : 0;
    // In the file the palette follows the pixels with no padding; the rounding to 16 bytes exists
    // only in the loaded block.
    disc_.add("G" + std::to_string(i) + ".GFX",
              rawFile(c.width, c.height, c.bits, c.palettized, c.numColors, c.id, c.gap, c.pixelBytes + paletteBytes));
  }
  mount();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const size_t paletteBytes = c.palettized ? size_t{c.numColors} * 4 : 0;
    const auto body = patternedBytes(c.pixelBytes + paletteBytes, 9);
    _FS_BITMAP bitmap{};
    const int32_t before = heapUsed();
    ASSERT_TRUE(fsLoadBitmap(&bitmap, ("G" + std::to_string(i) + ".GFX").c_str()));
    // The growth must equal the block exactly, which shows that the load leaves no second
    // allocation behind.
    EXPECT_EQ(static_cast<size_t>(heapUsed() - before), c.block);
    EXPECT_EQ(bitmap.width, c.width);
    EXPECT_EQ(bitmap.bitsPerPixel, c.bits);
    ASSERT_NE(bitmap.pixdata, 0u);
    EXPECT_EQ(std::memcmp(fsBitmapPixels(&bitmap), body.data(), c.pixelBytes), 0);
    if (c.palettized) {
      EXPECT_EQ(bitmap.coldata, bitmap.pixdata + c.paletteOffset);
      // The source offset is the pixel size, not paletteOffset, because the file has no padding:
      // for the 4 x 4 image the bytes at 8 in the file land at 16 in memory.
      EXPECT_EQ(std::memcmp(fsBitmapPalette(&bitmap), body.data() + c.pixelBytes, paletteBytes), 0);
    } else {
      EXPECT_EQ(bitmap.coldata, 0u);
    }
    // Pixels and palette share one block, so freeing the pixel pointer releases both.
    x_free(fsBitmapPixels(&bitmap));
  }
  EXPECT_EQ(messages(), "");
}

// Every refusal must clear both addresses, print its one message and leave the heap totals as they
// were. The HUGE case needs 65536 x 65536 x 4 = 17179869184 bytes, which would wrap to 0 in 32
// bits, so the size has to be worked out in 64 bits for the file to be refused.
TEST_F(GraphicsFileTest, RefusalsLeaveNothingAllocatedAndNoAddresses) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;  // empty: not on the disc
    const char* message;
  } const cases[] = {
      {"NOPE.GFX", {}, "fsLoadBitmap: NOPE.GFX: cannot open the file\n"},
      {"BADID.GFX", rawFile(16, 16, 32, 0, 0, "XELDRAN ENT.INC", 0, 1024),
       "File ->BADID.GFX.. is not a valid Veldran Studios Graphics File.....\n"},
      {"SHORT.GFX", std::vector<uint8_t>(30, 'V'), "fsLoadBitmap: SHORT.GFX: shorter than the 64-byte header\n"},
      {"DEPTH.GFX", rawFile(16, 16, 12, 0, 0, "VELDRAN ENT.INC", 0, 1024),
       "fsLoadBitmap: DEPTH.GFX: damaged header: 12 bits per pixel is not 4, 8, 16, 24 or 32\n"},
      {"EMPTY.GFX", rawFile(0, 16, 32, 0, 0, "VELDRAN ENT.INC", 0, 1024),
       "fsLoadBitmap: EMPTY.GFX: damaged header: empty image 0 x 16\n"},
      {"GAP.GFX", rawFile(16, 16, 32, 0, 0, "VELDRAN ENT.INC", 0, 1024),
       "fsLoadBitmap: GAP.GFX: damaged header: a gap of 5000 bytes runs past the end\n"},
      {"CUT.GFX", rawFile(16, 16, 32, 0, 0, "VELDRAN ENT.INC", 0, 1023),
       "fsLoadBitmap: CUT.GFX: truncated: needs 1024 bytes of pixels and palette, has 1023\n"},
      {"CUTPAL.GFX", rawFile(16, 16, 8, 1, 256, "VELDRAN ENT.INC", 0, 256 + 64),
       "fsLoadBitmap: CUTPAL.GFX: truncated: needs 1280 bytes of pixels and palette, has 320\n"},
      {"HUGE.GFX", rawFile(0x10000, 0x10000, 32, 0, 0, "VELDRAN ENT.INC", 0, 64),
       "fsLoadBitmap: HUGE.GFX: truncated: needs 17179869184 bytes of pixels and palette, has 64\n"},
  };
  for (const Case& c : cases) {
    if (c.bytes.empty()) continue;
    std::vector<uint8_t> bytes = c.bytes;
    // Patched by hand because rawFile would also insert the 5000 bytes and make the file valid.
    // The bytes are the little-endian gap field: 0x1388 is 5000, far past the 1024 bytes that
    // follow the header.
    if (std::string(c.name) == "GAP.GFX") {  // a gap of 5000 bytes
      bytes[48] = 0x88;
      bytes[49] = 0x13;
    }
    disc_.add(c.name, bytes);
  }
  mount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeapGuard guard;
    const uint32_t used = x_TotalMemory();
    const uint32_t free = x_TotalMemoryFree();
    _FS_BITMAP bitmap{};
    // Starting from nonzero values makes the checks below prove that the loader clears the fields
    // itself.
    bitmap.pixdata = 0x12345678;
    bitmap.coldata = 0x9ABCDEF0;
    // Drops text left by mounting and by the previous case, so that the comparison sees one
    // message.
    g_console.clear();
    EXPECT_FALSE(fsLoadBitmap(&bitmap, c.name));
    EXPECT_EQ(bitmap.pixdata, 0u);
    EXPECT_EQ(bitmap.coldata, 0u);
    EXPECT_EQ(messages(), c.message);
    EXPECT_EQ(x_TotalMemory(), used);
    EXPECT_EQ(x_TotalMemoryFree(), free);
  }
  // The wrong identifier still leaves the header as read in the record.
  _FS_BITMAP bitmap{};
  // Just the two addresses are cleared; size, depth and identifier stay readable after this
  // refusal.
  EXPECT_FALSE(fsLoadBitmap(&bitmap, "BADID.GFX"));
  EXPECT_EQ(bitmap.width, 16u);
  EXPECT_EQ(bitmap.bitsPerPixel, 32);
  EXPECT_EQ(std::strncmp(bitmap.id, "XELDRAN", 7), 0);
}

TEST_F(GraphicsFileTest, AShortReadFreesTheBlock) {
  // 128 x 128 pixels at 4 bytes are 65536 bytes, enough to reach past the part buffered below.
  disc_.add("BIG.GFX", rawFile(128, 128, 32, 0, 0, "VELDRAN ENT.INC", 0, 65536));
  mount();
  // Buffer the file's first run, so the header comes from the cache and the pixels need the disc.
  void* f = x_fopen("BIG.GFX", "rb");
  char scratch[100];
  ASSERT_EQ(x_fread(scratch, 1, 100, f), 100);
  x_fclose(f);
  HeapGuard guard;
  const uint32_t used = x_TotalMemory();
  // Must come after the priming read, or that read would use up the single refusal. The header is
  // then served from the cache and the refusal hits the pixel read, when the block has already
  // been allocated.
  cdvdInjectReadRefusals(1);
  _FS_BITMAP bitmap{};
  g_console.clear();
  EXPECT_FALSE(fsLoadBitmap(&bitmap, "BIG.GFX"));
  EXPECT_EQ(bitmap.pixdata, 0u);
  EXPECT_EQ(messages(), "fsLoadBitmap: BIG.GFX: short read of the pixels and palette\n");
  EXPECT_EQ(x_TotalMemory(), used);
}

TEST_F(GraphicsFileTest, NoMemoryIsARefusal) {
  disc_.add("BIG.GFX", rawFile(128, 128, 32, 0, 0, "VELDRAN ENT.INC", 0, 65536));
  mount();
  HeapGuard guard;
  // Fill the heap until no free block could hold 64 KB of pixels, keeping a little room in each gap.
  void* fillers[64];
  int count = 0;
  // Each filler takes the largest free block less 16384 bytes, so what remains of that block is
  // too small for the image. The loop runs only while the largest block is at least 65536, so the
  // request never drops below 49152 bytes.
  while (x_LargestBlockFree() >= 65536u && count < 64)
    fillers[count++] = x_fn_malloc(static_cast<int>(x_LargestBlockFree()) - 16384, "", 0);
  // The outcome is kept in variables and the fillers are freed before the first ASSERT, since a
  // failing ASSERT returns at once and would leave the heap full for later tests.
  const bool filled = x_LargestBlockFree() < 65536u;
  _FS_BITMAP bitmap{};
  const bool loaded = fsLoadBitmap(&bitmap, "BIG.GFX");
  for (int i = 0; i < count; ++i) x_free(fillers[i]);
  ASSERT_TRUE(filled);
  EXPECT_FALSE(loaded);
  EXPECT_EQ(bitmap.pixdata, 0u);
  EXPECT_EQ(bitmap.coldata, 0u);
  // Searches the text instead of comparing all of it, so other lines printed on the way to the
  // failure are allowed.
  EXPECT_NE(messages().find("fsLoadBitmap: BIG.GFX: no memory for 65536 bytes\n"), std::string::npos);
}

// The colour a loaded image holds at pixel i, as R, G, B and stored alpha.
GfxColour loadedColour(const _FS_BITMAP& b, size_t i) {
  const auto* p = static_cast<const uint8_t*>(fsBitmapPixels(&b));
  const auto* pal = static_cast<const uint8_t*>(fsBitmapPalette(&b));
  // Depths without stored alpha, 24 and 16 bits, report a fixed 0x80, and the round-trip test
  // skips alpha for them.
  switch (b.bitsPerPixel) {
    case 32:
      return {p[4 * i], p[4 * i + 1], p[4 * i + 2], p[4 * i + 3]};
    case 24:
      return {p[3 * i], p[3 * i + 1], p[3 * i + 2], 0x80};
    case 16: {
      // Red is in the lowest five bits, then green, then blue, and the top bit must be clear.
      // Shifting a field left by 3 gives the 8-bit value, so 31 becomes 248.
      const uint16_t v = static_cast<uint16_t>(p[2 * i] | (p[2 * i + 1] << 8));
      EXPECT_EQ(v & 0x8000, 0);
      return {static_cast<uint8_t>((v & 31) << 3), static_cast<uint8_t>(((v >> 5) & 31) << 3),
              static_cast<uint8_t>(((v >> 10) & 31) << 3), 0x80};
    }
    case 8: {
      // The 256-entry palette is stored in CLUT order, so the pixel's index has to be converted
      // before the lookup. The 16-entry palette below is used directly.
      const uint32_t entry = gfxClutIndex(p[i]);
      return {pal[4 * entry], pal[4 * entry + 1], pal[4 * entry + 2], pal[4 * entry + 3]};
    }
    default: {
      // Two pixels share a byte with the even one in the low half: a byte of 0x21 gives index 1
      // for pixel 0 and index 2 for pixel 1.
      const uint32_t index = (i % 2) ? p[i / 2] >> 4 : p[i / 2] & 15;
      return {pal[4 * index], pal[4 * index + 1], pal[4 * index + 2], pal[4 * index + 3]};
    }
  }
}

TEST_F(GraphicsFileTest, WrittenImagesLoadBackAtEveryDepth) {
  // A fixed seed gives the same images on every run, so a failing pixel can be found again.
  std::mt19937 rng(77);
  auto randomColour = [&] {
    return GfxColour{static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()),
                     static_cast<uint8_t>(rng())};
  };
  const int depths[] = {4, 8, 16, 24, 32};
  std::vector<GfxColour> expected[5];
  for (int d = 0; d < 5; ++d) {
    const int bits = depths[d];
    std::vector<uint8_t> file;
    std::string error;
    if (bits <= 8) {
      std::vector<GfxColour> palette(bits == 4 ? 16 : 256);
      for (auto& c : palette) c = randomColour();
      std::vector<uint8_t> indices(32 * 16);
      for (auto& i : indices) i = static_cast<uint8_t>(rng() % palette.size());
      ASSERT_TRUE(gfxWriteIndexed(32, 16, bits, indices, palette, {"RT", 0}, file, &error)) << error;
      // Stores the final colour instead of the index, so one comparison loop serves both indexed
      // and direct images.
      for (uint8_t i : indices) expected[d].push_back(palette[i]);
    } else {
      std::vector<GfxColour> pixels(32 * 16);
      for (auto& c : pixels) c = randomColour();
      ASSERT_TRUE(gfxWriteDirect(32, 16, bits, pixels, {"RT", 0}, file, &error)) << error;
      expected[d] = pixels;
    }
    disc_.add("RT" + std::to_string(bits) + ".GFX", file);
  }
  mount();
  for (int d = 0; d < 5; ++d) {
    const int bits = depths[d];
    SCOPED_TRACE(bits);
    HeapGuard guard;
    _FS_BITMAP bitmap{};
    ASSERT_TRUE(fsLoadBitmap(&bitmap, ("RT" + std::to_string(bits) + ".GFX").c_str()));
    EXPECT_STREQ(bitmap.texName, "RT");
    EXPECT_STREQ(bitmap.id, "VELDRAN ENT.INC");
    for (size_t i = 0; i < expected[d].size(); ++i) {
      const GfxColour want = expected[d][i];
      const GfxColour got = loadedColour(bitmap, i);
      // 16-bit pixels keep the top five bits of a channel: 0xB7 is stored as 22 and comes back as
      // 0xB0, which equals 0xB7 & 0xF8.
      const uint8_t mask = bits == 16 ? 0xF8 : 0xFF;
      ASSERT_EQ(got.r, want.r & mask) << "pixel " << i;
      ASSERT_EQ(got.g, want.g & mask) << "pixel " << i;
      ASSERT_EQ(got.b, want.b & mask) << "pixel " << i;
      if (bits != 16 && bits != 24) {
        // The file holds the alpha as converted by gfxAlpha, so the expected value goes through
        // the same conversion.
        ASSERT_EQ(got.a, gfxAlpha(want.a)) << "pixel " << i;
      }
    }
    x_free(fsBitmapPixels(&bitmap));
  }
}

TEST_F(GraphicsFileTest, EightBitPalettesAreInClutOrder) {
  std::vector<GfxColour> palette(256);
  // Each colour's red is its own index, so the red byte at a file position tells which palette
  // entry was put there.
  for (int i = 0; i < 256; ++i) palette[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), 0, 0, 255};
  std::vector<uint8_t> file;
  ASSERT_TRUE(gfxWriteIndexed(16, 16, 8, std::vector<uint8_t>(256, 0), palette, {"CLUT", 0}, file, nullptr));
  disc_.add("CLUT.GFX", file);
  mount();
  _FS_BITMAP bitmap{};
  ASSERT_TRUE(fsLoadBitmap(&bitmap, "CLUT.GFX"));
  const auto* entries = static_cast<const uint8_t*>(fsBitmapPalette(&bitmap));
  // In every group of 32 entries the second and third runs of eight trade places. Entry 8 holds
  // index 16 and entry 16 holds index 8, while 0 to 7 and 24 to 31 stay put; entry 40 is 32 + 8
  // and so holds 32 + 16 = 48.
  const struct {
    int entry, index;
  } cases[] = {{0, 0}, {7, 7}, {8, 16}, {16, 8}, {24, 24}, {9, 17}, {31, 31}, {40, 48}, {255, 255}};
  for (const auto& c : cases) EXPECT_EQ(entries[4 * c.entry], c.index) << "file entry " << c.entry;
  EXPECT_EQ(entries[3], 0x80) << "opaque is stored as 0x80";
  x_free(fsBitmapPixels(&bitmap));
}

TEST(BitmapSprite, SetupFillsEveryFieldAndZeroesTheRest) {
  alignas(16) static uint8_t pixels[64];
  alignas(16) static uint8_t palette[64];
  _bmp_instance d;
  // Filling the record with 0xFF first exposes any field the setup forgets; the check that
  // reserved is 0 depends on it.
  std::memset(&d, 0xFF, sizeof d);
  BMP_SetupBitmap(&d, 3, 64, 32, 32, 32, 5, 2048, pixels, 0, 64, palette, 16);
  EXPECT_EQ(d.format, 3);
  EXPECT_EQ(d.flags, 1);
  EXPECT_EQ(d.numColors, 16);
  EXPECT_EQ(d.width, 64);
  EXPECT_EQ(d.height, 32);
  EXPECT_EQ(d.bytesPerRow, 32);
  EXPECT_EQ(d.rows, 32);
  EXPECT_EQ(d.paletteOffset, 2048u);
  EXPECT_EQ(d.paletteBytes, 64u);
  EXPECT_EQ(BMP_Pixels(&d), pixels);
  EXPECT_EQ(BMP_Palette(&d), palette);
  EXPECT_EQ(d.reserved, 0u);
  // Reuses the filled record, so flags must be set afresh: it becomes 2, with the 1 of the first
  // call gone.
  BMP_SetupBitmap(&d, 0, 1, 1, 1, 1, 0, 0, nullptr, 7, 0, nullptr, 0);
  EXPECT_EQ(d.flags, 2);
  BMP_InitInstance(&d);
  const _bmp_instance zero{};
  // Compares raw bytes, so the whole record has to be zero and not just the fields named above.
  EXPECT_EQ(std::memcmp(&d, &zero, sizeof d), 0);
}

}  // namespace

}  // namespace graphics_file_test
