// Damaged copies of the engine's own files, each through the engine's reader:
// graphics files (fsLoadBitmap), font files (ovFontCreateFromFile), motions
// (ovAnimValidate, then played), sample files and geometry blocks
// (geoValidate, then ovEngineInitGeo). Every copy must load or be refused
// with a console line; AddressSanitizer sees any read past the data (blocks
// are exact-size, the engine heap poisons what lies past a request) and the
// heap guards see any block left behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "engine/anim/anim.h"
#include "engine/base/disc_device.h"
#include "engine/base/heap.h"
#include "engine/files/graphics_file.h"
#include "engine/frame/frame.h"
#include "engine/frame/texture_memory.h"
#include "engine/geometry/geo_block.h"
#include "engine/text/font.h"
#include "tests/disc_fixture.h"
#include "tests/engine/anim_fixture.h"
#include "tests/engine/engine_fixture.h"
#include "rigs/heap_guard.h"
#include "tests/tools/damaged/damage.h"
#include "tools/qmbuild/font_writer.h"
#include "tools/qmbuild/fuzz_seeds.h"
#include "tools/qmbuild/geo_writer.h"
#include "tools/qmbuild/graphics_file_writer.h"
#include "tools/qmbuild/sample_encoder.h"
#include "tools/qmbuild/sample_file.h"
#include "tools/qmbuild/sample_sounds.h"
#include "tools/qmbuild/small_files.h"

namespace {

// A started engine and a disc holding one file that each case rewrites.
class DamagedFileTest : public EngineTest {
 protected:
  void TearDown() override {
    PS2CD_Init();
    EngineTest::TearDown();
  }
  void put(const char* name, const std::vector<uint8_t>& bytes) {
    disc_.add(name, bytes);
    disc_.mount();
    PS2CD_Init();
    lines().clear();
  }
  TempDisc disc_;
};

std::vector<uint8_t> graphicsFile(int bits) {
  const uint32_t w = 16, h = 8;
  std::vector<uint8_t> out;
  std::string error;
  GfxFileOptions options;
  options.texName = "DAMAGED";
  options.gapBytes = 16;
  bool ok;
  if (bits <= 8) {
    std::vector<uint8_t> indices(w * h);
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint8_t>(i % (bits == 4 ? 16 : 256));
    std::vector<GfxColour> palette(bits == 4 ? 16 : 256);
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = {uint8_t(i), uint8_t(i * 3), uint8_t(i * 5), 255};
    ok = gfxWriteIndexed(w, h, bits, indices, palette, options, out, &error);
  } else {
    std::vector<GfxColour> pixels(w * h);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = {uint8_t(i), uint8_t(i * 7), 9, 255};
    ok = gfxWriteDirect(w, h, bits, pixels, options, out, &error);
  }
  EXPECT_TRUE(ok) << error;
  return out;
}

TEST_F(DamagedFileTest, GraphicsFilesLoadOrAreRefused) {
  uint32_t seed = 1;
  for (int bits : {4, 8, 16, 32}) {
    const std::vector<uint8_t> good = graphicsFile(bits);
    int loaded = 0;
    for (const damage::Copy& c : damage::damagedCopies(good, seed++)) {
      SCOPED_TRACE(std::to_string(bits) + "-bit file, " + c.name);
      put("D.GFX", c.bytes);
      HeapGuard guard;
      _FS_BITMAP bitmap{};
      if (fsLoadBitmap(&bitmap, "D.GFX")) {
        ++loaded;
        x_free(fsBitmapPixels(&bitmap));
      } else {
        // A foreign identifier keeps the console's own message; every other refusal names the reader.
        EXPECT_EQ(printedWith("fsLoadBitmap: ") + printedWith("is not a valid Veldran Studios Graphics File"), 1);
      }
    }
    EXPECT_GT(loaded, 0) << bits << "-bit: the undamaged words still load";
  }
}

// A palette whose entry count is not a multiple of four (the count word edited) is still uploaded in
// whole quadwords: the block holds them, the entries past the count zero.
TEST_F(DamagedFileTest, ShortPalettesAreHeldToWholeQuadwords) {
  for (const auto& [bits, colours] : {std::pair{4, 15u}, std::pair{4, 1u}, std::pair{8, 254u}, std::pair{8, 3u}}) {
    SCOPED_TRACE(std::to_string(bits) + "-bit file, " + std::to_string(colours) + " colours");
    std::vector<uint8_t> bytes = graphicsFile(bits);
    std::memcpy(bytes.data() + offsetof(_FS_BITMAP, numColors), &colours, 4);
    put("D.GFX", bytes);
    HeapGuard guard;
    _FS_BITMAP bitmap{};
    ASSERT_TRUE(fsLoadBitmap(&bitmap, "D.GFX"));
    const auto* palette = static_cast<const uint8_t*>(fsBitmapPalette(&bitmap));
    ASSERT_NE(palette, nullptr);
    const uint32_t whole = (colours * 4 + 15) / 16 * 16;
    for (uint32_t at = colours * 4; at < whole; ++at) EXPECT_EQ(palette[at], 0) << at;
    x_free(fsBitmapPixels(&bitmap));
  }
}

// The texture upload sends whole quadwords: direct-colour pixels whose bytes
// are not a multiple of 16 once made the upload read past the pixel block.
TEST_F(DamagedFileTest, DirectColourPixelsAreHeldToWholeQuadwords) {
  struct Case {
    int bits;
    uint32_t w, h;
  };
  for (const Case& c : {Case{24, 7, 8}, Case{24, 1, 1}, Case{16, 3, 3}, Case{32, 3, 1}}) {
    SCOPED_TRACE(std::to_string(c.bits) + "-bit " + std::to_string(c.w) + " x " + std::to_string(c.h));
    // The writer makes power-of-two sizes only; the reader takes any, so the header is edited.
    std::vector<uint8_t> file = graphicsFile(c.bits);
    std::memcpy(file.data() + offsetof(_FS_BITMAP, width), &c.w, 4);
    std::memcpy(file.data() + offsetof(_FS_BITMAP, height), &c.h, 4);
    put("D.GFX", file);
    HeapGuard guard;
    _FS_BITMAP bitmap{};
    ASSERT_TRUE(fsLoadBitmap(&bitmap, "D.GFX"));
    const auto* pixels = static_cast<const uint8_t*>(fsBitmapPixels(&bitmap));
    const uint32_t bytes = c.w * c.h * uint32_t(c.bits / 8);
    for (uint32_t at = bytes; at < (bytes + 15) / 16 * 16; ++at) EXPECT_EQ(pixels[at], 0) << at;
    ovEngineBeginFrame();
    ovTextureLoadTextureMem(&bitmap);
    ovEngineEndFrame();
    ovEngineBeginFrame();  // runs the upload
    ovEngineEndFrame();
    x_free(fsBitmapPixels(&bitmap));
  }
}

TEST_F(DamagedFileTest, FontFilesLoadOrAreRefused) {
  std::vector<uint8_t> good;
  std::string error;
  ASSERT_TRUE(fontWriteImage(fontFaces().front(), good, &error)) << error;
  put("D.FNT", good);
  _font* first = ovFontCreateFromFile("d.fnt", 0);  // the pool is made on first use and kept
  ASSERT_NE(first, nullptr);
  ovFontDestroy(first);
  int loaded = 0;
  for (const damage::Copy& c : damage::damagedCopies(good, 11, kFontHeaderBytes, 400)) {
    SCOPED_TRACE(c.name);
    put("D.FNT", c.bytes);
    HeapGuard guard;
    _font* f = ovFontCreateFromFile("d.fnt", 0);
    if (f != nullptr) {
      ++loaded;
      ovFontDestroy(f);
    } else {
      EXPECT_EQ(printedWith("ovFontCreateFromFile: "), 1);
    }
  }
  EXPECT_GT(loaded, 0) << "the undamaged glyph bytes still load";
}

// Motions of every format; an accepted copy is played on a pose with guard bytes behind it.
TEST(DamagedMotion, MotionsAreRefusedOrPlayWithinTheirBytes) {
  using namespace animtest;
  const uint32_t bones = 2;
  Skeleton skeleton(bones);
  Console console;
  uint32_t seed = 21;
  for (const SmallMotion& k : smallMotions()) {
    const std::vector<uint8_t> good = write(k.motion, k.format);
    ASSERT_FALSE(good.empty());
    for (const damage::Copy& c : damage::damagedCopies(good, seed++, 32)) {
      SCOPED_TRACE("format " + std::to_string(int(k.format)) + ", " + c.name);
      const Blob blob(c.bytes);
      Console::text().clear();
      if (!ovAnimValidate(blob.anim(), blob.size(), bones)) {
        EXPECT_EQ(Console::lines(), 1) << Console::text();
        continue;
      }
      for (float t : {-1.0f, 0.0f, 0.37f, 1.0f, 1e9f}) {
        GuardedPose pose(bones);
        ovAnimGetAngle(pose.pose(), blob.anim(), skeleton.get(), 0, t);
        ovAnimGetAngle(pose.pose(), blob.anim(), skeleton.get(), 1, t);
        EXPECT_TRUE(pose.guardIntact()) << t;
      }
    }
  }
}

TEST(DamagedSample, SampleFilesAreCheckedWithinTheirBytes) {
  const std::vector<int16_t> pcm = sinePcm(440.0, 22050, 0.05, 0.5);
  uint32_t seed = 31;
  for (int loop : {-1, 2}) {
    std::vector<uint8_t> good;
    std::string error;
    ASSERT_TRUE(writeSampleFile({}, encodeSpuSample(pcm.data(), pcm.size(), loop), good, &error)) << error;
    ASSERT_TRUE(validateSampleFile(good.data(), good.size(), &error)) << error;
    for (const damage::Copy& c : damage::damagedCopies(good, seed++)) {
      SCOPED_TRACE(c.name);
      auto* exact = static_cast<uint8_t*>(std::malloc(c.bytes.size() + 1));
      if (!c.bytes.empty()) std::memcpy(exact, c.bytes.data(), c.bytes.size());
      error.clear();
      if (!validateSampleFile(exact, c.bytes.size(), &error)) {
        EXPECT_FALSE(error.empty());
      }
      std::free(exact);
    }
  }
}

TEST_F(DamagedFileTest, GeometryBlocksAreRefusedOrFixedUpWithinTheirBytes) {
  GeoMesh textured = geoCubeMesh(1.0f);
  textured.materials[0].bitmap = graphicsFile(8);
  const struct {
    GeoMesh mesh;
    GeoBlockKind kind;
  } blocks[] = {{textured, GeoBlockKind::kPlain},
                {twoBoneBarMesh(), GeoBlockKind::kStrips},
                {twoBoneBarMesh(), GeoBlockKind::kStripsVu0}};
  uint32_t seed = 41;
  for (const auto& [mesh, kind] : blocks) {
    std::vector<uint8_t> good;
    std::string error;
    ASSERT_TRUE(geoWriteBlock(mesh, kind, good, &error)) << error;
    for (const damage::Copy& c : damage::damagedCopies(good, seed++, 96)) {
      SCOPED_TRACE(c.name);
      lines().clear();
      HeapGuard guard;
      void* block = x_fn_malloc(static_cast<int>(c.bytes.size()), "damaged geo", 0);
      if (!c.bytes.empty()) std::memcpy(block, c.bytes.data(), c.bytes.size());
      if (geoValidate(block, c.bytes.size())) {
        ovEngineInitGeo(block);
      } else {
        EXPECT_GE(printedWith("geoValidate"), 1);
      }
      x_free(block);
    }
  }
}

}  // namespace
