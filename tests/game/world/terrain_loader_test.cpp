// Loading a world file's terrain: what the loader builds from a good file,
// and the refusal, with its reason and nothing left allocated, of each kind
// of damage it checks for.
#include "game/world/terrain_loader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "game/model/console_capture.h"
#include "game/model/file_manager.h"
#include "game/model/texture.h"
#include "game/world/subtile_model.h"
#include "tools/qmbuild/master_file_writer.h"
#include "rigs/game/world_rig.h"

namespace {

// Nine tiles of 16 subtiles give 144. A subtile is 56 * 64 = 3584 units wide and a tile four of
// them, 14336. The model's world width stays 896 * 64 = 57344, although three tiles cover only
// 43008.
TEST(TerrainLoader, ANineTileWorldGetsItsSubtilesInTileOrder) {
  WorldRig rig(planeWorld(3));
  CWorldModel& world = *rig.world;
  EXPECT_EQ(world.numTiles, 9);
  EXPECT_EQ(CWorldModel::worldWidthInTiles, 3);
  EXPECT_EQ(CWorldModel::worldDepthInTiles, 3);
  EXPECT_EQ(CWorldModel::worldWidth, 896 * 64);
  EXPECT_EQ(CSubtileModel::subtileSize, 3584);
  EXPECT_EQ(CSubtileModel::tileSize, 14336);
  ASSERT_EQ(world.stmList.size(), 144u);
  for (int t = 0; t < 9; ++t) {
    for (int s = 0; s < 16; ++s) {
      // The list index is the tile number times 16 plus the subtile number, both counted along x
      // first. Index 86 is tile 5, subtile 6: tile column 2, row 1, and subtile column 2, row 1.
      const CSubtileModel* st = world.stmList[std::size_t(t * 16 + s)];
      ASSERT_EQ(st->id, t * 16 + s);
      ASSERT_EQ(st->tx, t % 3);
      ASSERT_EQ(st->tz, t / 3);
      ASSERT_EQ(st->stX, s % 4);
      ASSERT_EQ(st->stZ, s / 4);
      ASSERT_NE(st->terrainBitmap, nullptr);
      ASSERT_EQ(st->terrainBitmap->fsBitmap.width, 64u);
    }
  }
  // The centre follows the tiles present, not the fixed world width: 3 * 14336 / 2 = 21504.
  const qmVector3d centre = world.getWorldCenter();
  EXPECT_EQ(centre.x, 21504.0f);
  EXPECT_EQ(centre.z, 21504.0f);
  // The last tile's far corner cell reads its own points; its neighbours' are beyond the world.
  EXPECT_NEAR(world.getHeightAt(42900.0f, 42900.0f), planeY(42900.0f, 42900.0f), 1e-3);
  // At 64 units per cell, x 43007 falls in column 671, the last of 672, whose right-hand points
  // would belong to a tile that does not exist, so the height is 0. x 42900 is in column 670 and
  // still has points on both sides.
  EXPECT_EQ(world.getHeightAt(43007.0f, 100.0f), 0.0f);
  const CSubtileModel* last = world.stmList.back();
  EXPECT_EQ(last->bBox.minX, 2.0f * 14336 + 3 * 3584);
  EXPECT_EQ(last->bBox.maxX, 3.0f * 14336);
  EXPECT_NEAR(last->bBox.minY, last->terrainBBox.minY - 2490.0f, 1e-2) << "the culling box reaches far up";
  // The spline block: nine splines without points after the closing camera.
  ASSERT_EQ(rig.terrain.splineLength, 36);
  int16_t first[2];
  std::memcpy(first, rig.terrain.splines, 4);
  EXPECT_EQ(first[0], -1);
  EXPECT_EQ(first[1], 0);
}

// Three placements and two cameras stand ahead of the spline bytes. A skip that stopped early or
// late would change both the remaining length and the first byte.
TEST(TerrainLoader, PlacementsAndCamerasAreSkippedToTheSplines) {
  WorldBuilder b = planeWorld();
  _obj_layout record{};
  record.position[0] = 100.0f;
  b.placement(0, 3, record).placement(0, 3, record).placement(1, 63, record);
  CAM_INFO camera{};
  camera.camType = 2;
  b.camera(camera).camera(camera).splines({1, 2, 3, 4, 5});
  WorldRig rig(b);
  EXPECT_EQ(CSubtileModel::numObjects, 2);
  ASSERT_EQ(rig.terrain.splineLength, 5);
  EXPECT_EQ(rig.terrain.splines[0], 1);
  EXPECT_EQ(rig.terrain.splines[4], 5);
}

TEST(TerrainLoader, AnEmptyTileMapIsAOneTileWorldWithoutGround) {
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(planeWorld().build(bytes, &error)) << error;
  // Tile map entry 0 set to the end marker: no tiles.
  uint32_t headerAt;
  // The word at byte 4 locates the header. Its low four bits are not part of the offset and are
  // cleared before use.
  std::memcpy(&headerAt, bytes.data() + 4, 4);
  headerAt &= ~15u;
  std::memset(bytes.data() + headerAt, 0xFF, 4);
  // The guard is declared before the image and the world, so it is destroyed after both.
  HeapGuard guard;
  WorldImage image(bytes);
  {
    CWorldModel world;
    const WorldTerrain t = loadWorldTerrain(image.data(), image.size(), &world);
    ASSERT_EQ(t.fault, nullptr) << t.fault;
    EXPECT_EQ(world.numTiles, 0);
    EXPECT_EQ(CWorldModel::worldWidthInTiles, 1);
    EXPECT_TRUE(world.stmList.empty());
    EXPECT_EQ(world.quadTree, nullptr);
    EXPECT_EQ(world.getHeightAt(100.0f, 100.0f), 0.0f);
    // The row is filled with 1.0 beforehand, so a 0 in it shows that the call wrote the value.
    std::vector<float> row(896, 1.0f);
    world.getRowHeights(3, row.data());
    EXPECT_EQ(row[3], 0.0f);
  }
  // No rig is used here to tidy up, so the terrain-type instance is deleted by hand while the
  // guard is still alive.
  delete CTerrainType::terrainTypeInstance;
}

// Up is -y, so flat ground has a normal of y -1 and an angle of acos(1) = 0. A slope of 20 degrees
// gives -n.y = 0.940. The points lie in different tiles and off the grid points, so the angle must
// hold inside the cells.
TEST(TerrainLoader, ASlopeReadsItsAngle) {
  WorldBuilder b(2, 64, 120.0f);
  b.slope(20.0, 0.0, 11000.0);
  WorldRig rig(b);
  for (const auto& [x, z] : {std::pair{3000.5f, 700.25f}, {15000.0f, 20000.0f}, {25001.0f, 5003.0f}}) {
    float h = 0.0f;
    qmVector3d n;
    ASSERT_EQ(rig.world->getHeightAndNormalAt(x, z, h, n), 1);
    const double degrees = std::acos(-n.y) * 180.0 / 3.14159265358979;
    EXPECT_NEAR(degrees, 20.0, 0.2) << x << ", " << z;
    EXPECT_LT(n.x, 0.0f) << "the ground rises toward +x";
  }
}

// One good file, damaged in one way per case.
struct Damage {
  const char* what;
  const char* reason;
  // The second argument finds a sub-file by label and index and points into the bytes being
  // damaged. A case must therefore edit in place: resizing the vector would leave that pointer
  // dangling.
  std::function<void(std::vector<uint8_t>&, const std::function<uint8_t*(unsigned, unsigned)>&)> apply;
};

void setWord(uint8_t* at, uint32_t v) { std::memcpy(at, &v, 4); }

TEST(TerrainLoader, EachFaultIsRefusedWithItsReasonAndNothingKept) {
  std::vector<uint8_t> good;
  std::string error;
  ASSERT_TRUE(planeWorld().build(good, &error)) << error;
  using Find = std::function<uint8_t*(unsigned, unsigned)>;
  // Each case breaks one rule of an otherwise good file, so the reason reported can only come from
  // that damage. In the header the tile map starts at byte 0 with 4-byte entries, the grid size is
  // the float at byte 68, and the placement count is at byte 72.
  const Damage cases[] = {
      {"a swapped tile", "the tile map is not a 2 x 2, 3 x 3 or 4 x 4 world listed row by row",
       [](std::vector<uint8_t>&, const Find& f) { f(0, 0)[0] = 1; }},
      {"three tiles", "the tile map is not a 2 x 2, 3 x 3 or 4 x 4 world listed row by row",
       [](std::vector<uint8_t>&, const Find& f) { std::memset(f(0, 0) + 12, 0xFF, 4); }},
      {"a fractional grid", "scaleXZ is not a positive whole number",
       [](std::vector<uint8_t>&, const Find& f) {
         const float s = 64.5f;
         std::memcpy(f(0, 0) + 68, &s, 4);
       }},
      {"a zero grid", "scaleXZ is not a positive whole number",
       [](std::vector<uint8_t>&, const Find& f) { std::memset(f(0, 0) + 68, 0, 4); }},
      {"placements past the header", "the object placements pass the end of the header",
       [](std::vector<uint8_t>&, const Find& f) { f(0, 0)[72] = 1; }},
      {"a camera list without its end", "the camera list passes the end of the header",
       [](std::vector<uint8_t>&, const Find& f) { f(0, 0)[80 + 32] = 1; }},
      {"a bitmap of 4 bits", "a terrain bitmap is not 8-bit",
       [](std::vector<uint8_t>&, const Find& f) { f(3, 5)[12] = 4; }},
      {"a bitmap running past its sub-file", "a terrain bitmap is short",
       [](std::vector<uint8_t>&, const Find& f) { f(3, 0)[1] = 1; }},
      {"a type row starting past the block", "a terrain-type row starts past the end of its block",
       [](std::vector<uint8_t>&, const Find& f) { setWord(f(4, 0) + 4 * 500, 0x10000); }},
      {"a type row ending early", "a terrain-type row ends before column 111",
       [](std::vector<uint8_t>&, const Find& f) {
         // Row 0's entry in the look-up table is an offset counted from the table's end, at
         // 0x1C000, and the first byte found there says where the run stops.
         uint32_t at;
         std::memcpy(&at, f(4, 0), 4);
         f(4, 0)[0x1C000 + at] = 20;  // the row's only run now ends at column 20, the block's last bytes
       }},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = good;
    // The finder searches this case's own copy, so the good bytes stay intact for the next case.
    c.apply(bytes, [&bytes](unsigned label, unsigned index) {
      return static_cast<uint8_t*>(CFileManager().loadSubFileLabel(bytes.data(), label, index));
    });
    HeapGuard guard;
    ConsoleCapture console;
    WorldImage image(bytes);
    CWorldModel world;
    const WorldTerrain t = loadWorldTerrain(image.data(), image.size(), &world);
    ASSERT_NE(t.fault, nullptr);
    EXPECT_STREQ(t.fault, c.reason);
    // The reason is both returned and printed, and printed once only.
    EXPECT_EQ(ConsoleCapture::count(c.reason), 1);
    // A refused load leaves the model as it was before loading, with no tiles, no subtiles and no
    // pointer to splines.
    EXPECT_EQ(world.numTiles, 0);
    EXPECT_TRUE(world.stmList.empty());
    EXPECT_EQ(t.splines, nullptr);
  }
}

TEST(TerrainLoader, SubFilesOfTheWrongSizeAreRefused) {
  struct Case {
    const char* what;
    unsigned label;
    int32_t length;  // bytes kept of the sub-file
    const char* reason;
  };
  // Each length is one byte below the smallest accepted: 80 for the header, 114688 for a tile and
  // 0x1C000 for the type look-up table.
  const Case cases[] = {
      {"a short header", 0, 79, "the header is shorter than 80 bytes"},
      {"a short tile", 1, 114687, "a tile is not 114688 bytes"},
      {"a short type block", 4, 0x1BFFF, "the terrain-type block is shorter than its look-up table"},
  };
  WorldBuilder b = planeWorld();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Rebuild the container with the one sub-file cut.
    std::vector<uint8_t> good;
    std::string error;
    ASSERT_TRUE(b.build(good, &error));
    CFileManager files;
    const int32_t n = files.getSubFileCount(good.data());
    std::vector<std::vector<uint8_t>> subs;
    // The container is taken apart into copies of its sub-files, because shortening one moves
    // those after it and the writer has to lay out the offsets again.
    for (int32_t i = 0; i < n; ++i) {
      const auto* at = static_cast<const uint8_t*>(files.loadSubFile(good.data(), unsigned(i)));
      subs.emplace_back(at, at + files.getSubFileLength(good.data(), unsigned(i)));
    }
    std::vector<uint32_t> labels;
    // Each label stands for the index of its first sub-file, so the cut below hits the first
    // sub-file under the label. The labels remain valid since no sub-file is added or removed.
    for (unsigned l = 0; l <= 8; ++l) labels.push_back(uint32_t(files.getLabelIndex(good.data(), l)));
    subs[labels[c.label]].resize(std::size_t(c.length));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(masterWriteContainer(subs, labels, bytes, &error)) << error;
    HeapGuard guard;
    ConsoleCapture console;
    WorldImage image(bytes);
    CWorldModel world;
    EXPECT_STREQ(loadWorldTerrain(image.data(), image.size(), &world).fault, c.reason);
  }
}

// The rig has already filled its model. The second load must fail before touching it, which the
// unchanged count of 64 subtiles shows.
TEST(TerrainLoader, ASecondLoadIntoTheSameModelIsRefused) {
  WorldRig rig(planeWorld());
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(planeWorld().build(bytes, &error));
  WorldImage image(bytes);
  ConsoleCapture console;
  EXPECT_STREQ(loadWorldTerrain(image.data(), image.size(), rig.world).fault,
               "the world model already holds a terrain");
  EXPECT_EQ(rig.world->stmList.size(), 64u);
}

}  // namespace
