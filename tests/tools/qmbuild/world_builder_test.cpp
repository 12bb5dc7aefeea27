// The world builder: the labels and header it writes, and the worlds it refuses to paint.
#include "tools/qmbuild/world/world_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "game/model/file_manager.h"
#include "game/world/terrain_type.h"
#include "tools/qmbuild/world/terrain_bitmaps.h"

namespace {

TEST(WorldBuilder, LabelsAndHeaderOfANineTileWorld) {
  std::vector<uint8_t> file;
  std::string error;
  ASSERT_TRUE(WorldBuilder(3, 48, 30.0f, 5).build(file, &error)) << error;
  CFileManager files;
  void* f = file.data();
  const int32_t counts[8] = {3, 9, 3, 144, 1, 144, 0, 0};
  for (unsigned l = 0; l < 8; ++l) EXPECT_EQ(files.getSubfileCountForLabel(f, l), counts[l]) << "label " << l;
  EXPECT_EQ(files.getSubFileLength(f, unsigned(files.getLabelIndex(f, 1))), 114688);
  EXPECT_EQ(files.getSubFileLength(f, unsigned(files.getLabelIndex(f, 4))), 114690) << "one code everywhere";
  _wlb_file h;
  std::memcpy(&h, files.loadSubFileLabel(f, 0, 0), sizeof h);
  for (int t = 0; t < 9; ++t) {
    EXPECT_EQ(h.worldMap[t][0], t % 3);
    EXPECT_EQ(h.worldMap[t][1], t / 3);
  }
  EXPECT_EQ(h.worldMap[9][0], 0xFFFF);
  EXPECT_EQ(h.scaleXZ, 48.0f);
  EXPECT_EQ(h.scaleY, 30.0f);
  EXPECT_EQ(h.numObjects, 0);
  EXPECT_EQ(h.worldType, 5);
  // The closing camera and nine empty splines.
  EXPECT_EQ(files.getSubFileLength(f, 0), 80 + 48 + 36);
}

TEST(WorldBuilder, RefusesWhatNoWorldFileHolds) {
  struct Case {
    const char* what;
    WorldBuilder builder;
    const char* reason;
  };
  WorldBuilder high(2, 64, 20.0f);
  high.flat(2000.1);
  WorldBuilder low(2, 64, 20.0f);
  low.slope(10.0, -5.0, 100.0);
  const Case cases[] = {
      {"five tiles a side", WorldBuilder(5, 64, 20.0f), "a world is 2, 3 or 4 tiles a side"},
      {"grid 0", WorldBuilder(2, 0, 20.0f), "scaleXZ must be a positive whole number"},
      {"above raw 65535", high, "outside 0-65535"},
      {"below raw 0", low, "outside 0-65535"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_FALSE(c.builder.build(out, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

TEST(TerrainBitmaps, EveryCodesColourSitsWhereTheChipReadsItAlike) {
  for (int code = 0; code < 256; ++code) {
    const uint8_t i = terrainPaletteIndex(uint8_t(code));
    EXPECT_GE(i, 32) << code;
    EXPECT_EQ(gfxClutIndex(i), i) << code;
  }
  EXPECT_NE(terrainPaletteIndex(sand), terrainPaletteIndex(grass));
}

// Subtile n's terrain bitmap: its pixels' colours, read through the palette.
std::vector<GfxColour> subtileColours(const std::vector<uint8_t>& file, unsigned n) {
  CFileManager files;
  void* f = const_cast<uint8_t*>(file.data());
  const auto* bitmap = static_cast<const uint8_t*>(files.loadSubFileLabel(f, 3, n));
  std::vector<GfxColour> out;
  for (uint32_t i = 0; i < kTerrainBitmapSide * kTerrainBitmapSide; ++i) {
    const uint8_t index = bitmap[64 + i];
    EXPECT_GE(index, 32);
    EXPECT_EQ(gfxClutIndex(index), index);
    const uint8_t* c = bitmap + 64 + kTerrainBitmapSide * kTerrainBitmapSide + 4 * index;
    out.push_back({c[0], c[1], c[2], c[3]});
  }
  return out;
}

double meanLuminance(const std::vector<GfxColour>& colours) {
  double sum = 0.0;
  for (const GfxColour& c : colours) sum += 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
  return sum / double(colours.size());
}

// Level ground, then from x 100 m a 25-degree rise toward +x (turned to the
// sun, which lies toward -x and -z): the level subtile is painted in the
// look's own colour, the slope's plainly darker.
TEST(ShadedBitmaps, LevelGroundKeepsItsColourAndASlopeTurnedToTheSunIsDarker) {
  WorldBuilder b(2, 64, 200.0f);
  const double rise = std::tan(25.0 * 3.14159265358979 / 180.0);
  b.ground([rise](double x, double) { return 500.0 + std::max(0.0, x - 10000.0) * rise; });
  const GfxColour colour{100, 150, 200, 255};
  b.look([colour](double, double) { return GroundTexel{colour, 1.0}; });
  std::vector<uint8_t> file;
  std::string error;
  ASSERT_TRUE(b.build(file, &error)) << error;
  for (const GfxColour& c : subtileColours(file, 0)) {
    EXPECT_EQ(c.r, colour.r);
    EXPECT_EQ(c.g, colour.g);
    EXPECT_EQ(c.b, colour.b);
  }
  const double level = meanLuminance(subtileColours(file, 0)), slope = meanLuminance(subtileColours(file, 3));
  EXPECT_LT(slope, 0.85 * level) << "level " << level << ", slope " << slope;
}

// A look of many materials, each in many tones, over rough ground: every
// subtile still fits the palette's usable entries, each pixel keeping its
// material's hue.
TEST(ShadedBitmaps, AsManyTonesAsThePaletteHoldsAndEachPixelKeepsItsMaterial) {
  WorldBuilder b(2, 64, 40.0f);
  b.ground([](double x, double z) { return 2000.0 + 400.0 * std::sin(x / 1500.0) * std::cos(z / 2100.0); });
  auto material = [](double x, double z) { return int(std::fmod(std::fabs(x * 7.0 + z * 3.0), 12.0)); };
  b.look([material](double x, double z) {
    const int m = material(x, z);
    return GroundTexel{{uint8_t(30 + 12 * m), 120, uint8_t(210 - 12 * m), 255},
                       0.5 + 0.6 * std::fabs(std::sin(x * 0.37))};
  });
  std::vector<uint8_t> file;
  std::string error;
  ASSERT_TRUE(b.build(file, &error)) << error;
  for (unsigned n : {0u, 5u, 63u}) {
    const std::vector<GfxColour> colours = subtileColours(file, n);
    std::set<uint32_t> distinct;
    for (const GfxColour& c : colours) distinct.insert(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
    EXPECT_LE(distinct.size(), 112u);
    EXPECT_GT(distinct.size(), 24u) << "subtile " << n << ": its tones merged away";
    for (const GfxColour& c : colours) {
      // Each material's red and blue sum to 240 before its tone: the tone scales both alike.
      const double sum = double(c.r) + double(c.b), g = double(c.g);
      EXPECT_NEAR(sum / g, 2.0, 0.06) << "subtile " << n;
    }
  }
}

}  // namespace
