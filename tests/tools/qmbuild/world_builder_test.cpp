// The world builder: the labels and header it writes, and the worlds it refuses to paint.
#include "tools/qmbuild/world/world_builder.h"

#include <gtest/gtest.h>

#include <cstring>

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

}  // namespace
