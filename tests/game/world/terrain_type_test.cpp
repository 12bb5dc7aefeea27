// The terrain-type map: the reader's run rule, points outside the map, the
// checkpoints, and the writer's runs read back at every sample of worlds of
// 4, 9 and 16 tiles.
#include "game/world/terrain_type.h"

#include <gtest/gtest.h>

#include <random>

#include "game/world/subtile_model.h"
#include "tools/qmbuild/world/type_map_writer.h"
#include "rigs/game/world_rig.h"

namespace {

constexpr uint8_t A = sand, B = grass, C = loam;

// Every row of cell 0: columns 0-3 A, 4-8 B, the rest C (samples are 16 units on a 2 x 2, grid-64 world).
WorldBuilder runsWorld() {
  WorldBuilder b = planeWorld();
  b.fill(hardpack).codes([](double x, double z) {
    // A cell is 112 samples across, 112 * 16 = 1792 units, so the pattern covers cell 0 only and
    // the other cells give -1 here.
    if (x >= 1792 || z >= 1792) return -1;
    const int s = int(x / 16);
    return int(s <= 3 ? A : s <= 8 ? B : C);
  });
  return b;
}

TEST(TerrainType, AColumnAtARunsEndStillBelongsToIt) {
  WorldRig rig(runsWorld());
  CTerrainType* types = CTerrainType::getInstance();
  uint32_t at;
  std::memcpy(&at, types->lookTable, 4);
  // Runs are pairs of a count and a code. The counts add up to the last column of each run: 3,
  // then 3 + 5 = 8, then 8 + 104 = 112, which passes the row's last column, 111.
  const uint8_t runs[6] = {3, A, 5, B, 104, C};
  EXPECT_EQ(std::memcmp(types->rawData + at, runs, 6), 0) << "cell 0, row 0";
  struct Case {
    float x;
    int code;
  };
  // Divided by 16, these x values fall in columns 3, 4, 8 and 9, the two sides of each run's end.
  for (const Case& c : {Case{63.9f, A}, {64.0f, B}, {143.9f, B}, {144.0f, C}}) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(types->getTypeAtPoint(c.x, 8.0f), c.code);
  }
}

TEST(TerrainType, PointsOffTheMapAreOutOfBounds) {
  WorldRig rig(runsWorld());
  CTerrainType* types = CTerrainType::getInstance();
  struct Case {
    const char* where;
    float x, z;
    int code;
  };
  // Cell and sample columns are worked out separately. -1800 / 1792 is beyond -1, which is cell -1
  // and off the map, while -20 / 1792 rounds toward zero to cell 0, where a negative column
  // satisfies the first run. A negative row has no such run to fall into.
  const Case cases[] = {
      {"past the +x edge, in cell column 16", 28682.0f, 100.0f, outOfBounds},
      {"far left, in cell column -1", -1800.0f, 2000.0f, outOfBounds},
      {"a negative sample column in cell column 0 reads the first run", -20.0f, 100.0f, A},
      {"a negative sample row", 100.0f, -20.0f, outOfBounds},
      {"past the far z edge", 100.0f, 28682.0f, outOfBounds},
      {"not a number", std::nanf(""), 100.0f, outOfBounds},
      {"far away", 1.0e30f, 100.0f, outOfBounds},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    EXPECT_EQ(types->getTypeAtPoint(c.x, c.z), c.code);
  }
}

// A checkpoint's number is its code less 128, so 128 gives 0 and 200 gives 72. The 255 on other
// ground cannot be mistaken for one, as the highest byte code gives 127.
TEST(TerrainType, CheckpointsAreTheCodesFrom128) {
  WorldBuilder b = planeWorld();
  b.fill(hardpack).rectangle(0, 0, 5000, 5000, 128).rectangle(5000, 0, 10000, 5000, outOfBounds);
  b.rectangle(10000, 0, 15000, 5000, 200);
  WorldRig rig(b);
  CTerrainType* types = CTerrainType::getInstance();
  EXPECT_EQ(types->getCheckPoint(2000, 2000), 0);
  EXPECT_EQ(types->getCheckPoint(7000, 2000), 255);
  EXPECT_EQ(types->getCheckPoint(12000, 2000), 72);
}

TEST(TerrainType, WithoutABlockEveryPointIsOutOfBounds) {
  HeapGuard guard;
  CTerrainType* types = CTerrainType::getInstance();
  EXPECT_EQ(types->getTypeAtPoint(100, 100), outOfBounds);
  std::vector<uint8_t> block = typeMapBytes(28672, [](double, double) { return uint8_t(sand); });
  // All rows share one 2-byte run at offset 0, so an offset of 255 is well past the end. One bad
  // row makes the whole block refused, not just that row.
  block[4 * 7] = 0xFF;  // row 7 of cell 0 starts past the block
  WorldImage image(block);
  types->setPointer(image.data(), int64_t(image.size()));
  EXPECT_EQ(types->lookTable, nullptr);
  EXPECT_EQ(types->getTypeAtPoint(100, 100), outOfBounds);
  delete types;
  EXPECT_EQ(CTerrainType::terrainTypeInstance, nullptr);
}

// Without a world model the tile count is unknown: the map is read as a 4 x 4 world's.
TEST(TerrainType, WithoutAWorldModelTheMapIsReadUnstretched) {
  HeapGuard guard;
  // A model left by an earlier test could supply a tile count and change the sample width, so its
  // absence is checked first.
  ASSERT_EQ(CModel::modelPtr, nullptr);
  CSubtileModel::gridSize = 64;
  // The world is 57344 wide, 32 units per sample. Read as a 2 x 2 world, at 16 per sample, x 19000
  // would land on the sample painted for about 38000 and give grass.
  WorldImage image(typeMapBytes(4 * 224.0 * 64, [](double x, double) { return uint8_t(x < 20000 ? sand : grass); }));
  CTerrainType* types = CTerrainType::getInstance();
  types->setPointer(image.data(), int64_t(image.size()));
  EXPECT_EQ(types->getTypeAtPoint(19000, 100), sand);
  EXPECT_EQ(types->getTypeAtPoint(21000, 100), grass);
  delete types;
}

// Seeded rectangles and discs of random codes over the world.
TerrainCodeAt shapes(uint32_t seed, double width) {
  struct Shape {
    bool disc;
    double x, z, r;
    uint8_t code;
  };
  std::mt19937 rng(seed);
  auto unit = [&rng] { return double(rng()) / 4294967296.0; };
  std::vector<Shape> list;
  // The values in the braces are evaluated left to right, so a seed gives the same shapes on every
  // run. Turning this into a call with separate arguments would lose that order.
  for (int i = 0; i < 40; ++i)
    list.push_back({rng() % 2 == 0, unit() * width, unit() * width, unit() * width / 6, uint8_t(rng())});
  // The list is captured by value because the returned function outlives this one.
  return [list](double x, double z) {
    uint8_t code = hardpack;
    // There is no early exit: where shapes overlap, the last one wins. A rectangle is 2r wide in x
    // but only r deep in z.
    for (const Shape& s : list) {
      const bool in = s.disc ? (x - s.x) * (x - s.x) + (z - s.z) * (z - s.z) < s.r * s.r
                             : std::fabs(x - s.x) < s.r && std::fabs(z - s.z) < s.r / 2;
      if (in) code = s.code;
    }
    return code;
  };
}

TEST(TerrainTypeWriter, EverySampleCentreReadsItsCode) {
  for (int side : {2, 3, 4}) {
    SCOPED_TRACE(side);
    HeapGuard guard;
    const double width = side * 224.0 * 64;
    const double sample = width / 1792;  // 16, 24, 32
    const TerrainCodeAt code = shapes(uint32_t(side) * 7919u, width);
    WorldImage image(typeMapBytes(width, code));
    // The map is stretched by the world model's tile count.
    CModel* model = CModel::getModelPtr();
    // The world is registered with the model because its tile count is looked up from there. Only
    // the count is needed, so no terrain is loaded.
    auto* world = new CWorldModel();
    world->numTiles = side * side;
    model->worldId = model->addObject(world);
    CSubtileModel::gridSize = 64;
    CTerrainType* types = CTerrainType::getInstance();
    types->setPointer(image.data(), int64_t(image.size()));
    ASSERT_NE(types->lookTable, nullptr);
    int wrong = 0;
    // Stops at the end of a row once five samples are wrong. The row itself is finished, so the
    // reporting below has its own limit of five.
    for (int j = 0; j < 1792 && wrong < 5; ++j) {
      for (int i = 0; i < 1792; ++i) {
        // Sample centres are half a sample, at least 8 units, from any border, so rounding to
        // float cannot move a point into the next sample.
        const double x = (i + 0.5) * sample, z = (j + 0.5) * sample;
        const int got = types->getTypeAtPoint(float(x), float(z));
        if (got != code(x, z) && ++wrong <= 5) ADD_FAILURE() << "sample " << i << ", " << j << ": " << got;
      }
    }
    delete types;
    delete model;
  }
}

TEST(TerrainTypeWriter, EqualRowsShareTheirRuns) {
  // The look-up table has 256 cells * 112 rows * 4 bytes = 114688 bytes, and the single shared run
  // adds 2.
  EXPECT_EQ(typeMapBytes(28672, [](double, double) { return uint8_t(grass); }).size(), 114690u);
}

}  // namespace
