// The terrain's ground queries on the plane world (2 x 2 tiles, grid 64,
// scaleY 20, raw 1000 + 10 gx + 20 gz): heights and normals over every
// triangle layout and across subtiles, the world's edges, the area queries
// with their bounds, the height rows and the dust colour.
#include <gtest/gtest.h>

#include <vector>

#include "game/model/texture.h"
#include "game/world/subtile_model.h"
#include "tools/qmbuild/graphics_file_writer.h"
#include "rigs/game/world_rig.h"

namespace {

// Asks a small terrain for heights, normals, triangles, height rows and dust colour, and compares
// the answers with the plane its raw heights were made from. Because the ground is one plane, a
// wrong cell, triangle or subtile shows up as a wrong number wherever the query lands. Each test
// gets a fresh rig, so the one that swaps a subtile's bitmap does not disturb the others. Three
// sizes recur: a cell is 64 units, a subtile 56 cells (3584 units), and the world 448 cells (28672
// units) a side.
class PlaneWorld : public ::testing::Test {
 protected:
  WorldRig rig{planeWorld()};
  // Bound from rig, so it has to be declared after it: members are initialised in the order they
  // are declared.
  CWorldModel& world = *rig.world;
};

TEST_F(PlaneWorld, HeightsLieOnThePlaneOverEveryTriangleAndSubtile) {
  // A fixed number, so that planeY is not the only witness. Raw is 1000 + 10 * 15.633 + 20 *
  // 31.254 = 1781.4, and one raw unit is about -0.030518, which gives -54.365. Higher ground has a
  // more negative y.
  EXPECT_NEAR(world.getHeightAt(1000.5f, 2000.25f), -54.36504f, 1e-4);
  struct Case {
    const char* where;
    float x, z;
  };
  // Cell (2, 2) is on an even row, cell (2, 3) on an odd one; fx, fz inside each.
  const Case cases[] = {
      {"even row, below the diagonal", 128 + 10, 128 + 20},
      {"even row, above the diagonal", 128 + 50, 128 + 40},
      {"odd row, fz < fx", 128 + 40, 192 + 10},
      {"odd row, fz > fx", 128 + 10, 192 + 40},
      {"last cell of a subtile (x 3574)", 3574.0f, 100.0f},
      {"last cell row of a subtile", 100.0f, 3580.5f},
      {"diagonal neighbour", 3583.0f, 3583.0f},
      {"second tile", 20000.25f, 9000.75f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    // The tolerance grows with the height beyond 100, as float rounding does: at the second tile's
    // point, y near -211.7, it is about 2.1e-4.
    EXPECT_NEAR(world.getHeightAt(c.x, c.z), planeY(c.x, c.z), 1e-4 * std::max(1.0, -planeY(c.x, c.z) / 100.0));
  }
}

TEST_F(PlaneWorld, NoGroundPastTheFarEdgeOrBelowZero) {
  // 28662 is still 10 units inside the 28672 edge, yet it already counts as having no ground.
  for (const auto& [x, z] :
       {std::pair{28662.0f, 100.0f}, {-5.0f, 100.0f}, {100.0f, 28662.0f}, {100.0f, -5.0f}, {40000.0f, 100.0f}}) {
    SCOPED_TRACE(testing::Message() << x << ", " << z);
    EXPECT_EQ(world.getHeightAt(x, z), 0.0f);
    float h = 7.0f;
    // Height and normal differ on failure: h is overwritten with 0, while n keeps what the caller
    // put in.
    qmVector3d n(1, 2, 3);
    EXPECT_EQ(world.getHeightAndNormalAt(x, z, h, n), 0);
    EXPECT_EQ(h, 0.0f);
    EXPECT_EQ(n.x, 1.0f) << "the normal is left alone";
  }
}

TEST_F(PlaneWorld, EveryLayoutGivesThePlanesUpwardNormal) {
  // One point for each of the four triangle layouts: two in cell (2, 2) on an even row, two in
  // cell (2, 3) on an odd one.
  for (const auto& [x, z] : {std::pair{138.0f, 148.0f}, {178.0f, 168.0f}, {168.0f, 202.0f}, {138.0f, 232.0f}}) {
    SCOPED_TRACE(testing::Message() << x << ", " << z);
    float h = 0.0f;
    qmVector3d n;
    ASSERT_EQ(world.getHeightAndNormalAt(x, z, h, n), 1);
    // One cell in x changes y by 10 * 0.030518, so the slope is 0.30518 / 64 = 0.00477, and twice
    // that in z. The y part is negative because up is negative y.
    EXPECT_NEAR(n.x, -0.0047682f, 1e-6);
    EXPECT_NEAR(n.y, -0.9999431f, 1e-6);
    EXPECT_NEAR(n.z, -0.0095364f, 1e-6);
    EXPECT_EQ(n.pad, 1.0f);
  }
}

TEST_F(PlaneWorld, APointOnTheSplitTakesTheSecondLayoutOfItsRow) {
  // Both triangles give the same height on their shared edge, so only the corners tell which
  // layout was taken.
  qmVector3d tri[3];
  // Even row: fx + fz = grid, layout 1 starts at the cell's far corner (1, 1).
  ASSERT_EQ(world.getLocation(tri, 128 + 40, 128 + 24), 1);
  EXPECT_EQ(tri[0].x, 192.0f);
  EXPECT_EQ(tri[0].z, 192.0f);
  EXPECT_EQ(tri[1].x, 128.0f);
  // Odd row: fz = fx, layout 3 is (0, 0), (1, 1), (0, 1).
  ASSERT_EQ(world.getLocation(tri, 128 + 20, 192 + 20), 1);
  EXPECT_EQ(tri[0].x, 128.0f);
  EXPECT_EQ(tri[0].z, 192.0f);
  EXPECT_EQ(tri[1].x, 192.0f);
  EXPECT_EQ(tri[1].z, 256.0f);
  EXPECT_EQ(tri[2].x, 128.0f);
  EXPECT_EQ(tri[2].z, 256.0f);
}

TEST_F(PlaneWorld, AreaTrianglesCoverTheBoxOnThePlaneAcrossSubtiles) {
  // The second box crosses the subtile border at 3584: its cells start at 3456, two on each side.
  for (float x0 : {100.0f, 3500.0f}) {
    SCOPED_TRACE(x0);
    CBoundingBox box;
    box.setBoundingBox(x0, 0.0f, 100.0f, x0 + 200.0f, 0.0f, 200.0f);
    std::vector<qmVector3d> out(500);
    int nx = -1, nz = -1;
    // The x span of 200 is 3.125 cells and comes back as 4. nz is 4 as well, though z spans only
    // 100.
    ASSERT_EQ(world.getAreaTris(&box, out.data(), 500, nx, nz), 16);
    EXPECT_EQ(nx, 4);
    EXPECT_EQ(nz, 4);
    const float gx0 = std::floor(x0 / 64.0f) * 64.0f;
    // 16 cells of two triangles with three corners each make 96 vertices.
    for (int v = 0; v < 96; ++v) {
      SCOPED_TRACE(v);
      const qmVector3d& p = out[std::size_t(v)];
      EXPECT_GE(p.x, gx0);
      EXPECT_LE(p.x, gx0 + 256.0f);
      EXPECT_EQ(std::fmod(p.x, 64.0f), 0.0f);
      EXPECT_EQ(std::fmod(p.z, 64.0f), 0.0f);
      EXPECT_NEAR(p.y, planeY(p.x, p.z), 1e-4);
    }
    // Cell (0, 0)'s two triangles share the diagonal from (i, j + 1) to (i + 1, j).
    EXPECT_EQ(out[1].x, out[3].x);
    EXPECT_EQ(out[2].z, out[4].z);
  }
}

TEST_F(PlaneWorld, AreaTrianglesNeverPassTheBuffer) {
  struct Case {
    float maxX;
    int cells;
  };
  // 81 cells need 486 vertices and fit in 500. At 640 wide, 10 by 10 cells would need 600, so the
  // query refuses the whole area and does not cut it short.
  for (const Case& c : {Case{576.0f, 81}, Case{640.0f, 0}}) {
    SCOPED_TRACE(c.maxX);
    CBoundingBox box;
    box.setBoundingBox(0.0f, 0.0f, 0.0f, c.maxX, 0.0f, 100.0f);
    std::vector<qmVector3d> out(501, qmVector3d(7, 7, 7));
    int nx = -1, nz = -1;
    EXPECT_EQ(world.getAreaTris(&box, out.data(), 500, nx, nz), c.cells);
    EXPECT_EQ(nx * nz, c.cells);
    EXPECT_EQ(out[500].x, 7.0f) << "the vertex past the capacity";
    if (c.cells == 0) {
      for (const qmVector3d& p : out) ASSERT_EQ(p.x, 7.0f) << "nothing is written";
    }
  }
  // An area wider than a subtile would need a piece that leaves its subtile.
  std::vector<qmVector3d> big(6 * 120);
  int nx = 0, nz = 0;
  EXPECT_EQ(world.getAreaTris(0.0f, 0.0f, 64.0f * 119, 64.0f, big.data(), int(big.size()), nx, nz), 0);
  EXPECT_EQ(world.getAreaTris(-200.0f, 0.0f, 64.0f, 64.0f, big.data(), int(big.size()), nx, nz), 0);
}

TEST_F(PlaneWorld, AreaHeightsStayInsideTheirSubtile) {
  float out[7] = {9, 9, 9, 9, 9, 9, 9};
  // Three columns by two rows from grid point (1, 1), with one float skipped between rows. The
  // first value is raw 1000 + 10 + 20 = 1030, and the 9 in the middle must survive.
  ASSERT_EQ(world.getAreaHeightsWithinSubtile(1, 1, 3, 2, 1, out), 1);
  const float s = CWorldModel::scaleHeight;
  const float want[7] = {1030 * s, 1040 * s, 1050 * s, 9, 1050 * s, 1060 * s, 1070 * s};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(out[i], want[i]) << i;

  float untouched[2] = {9, 9};
  // Columns 55 and 56 lie in different subtiles, so even a width of 2 is refused here.
  EXPECT_EQ(world.getAreaHeightsWithinSubtile(55, 1, 2, 1, 0, untouched), 0);
  EXPECT_EQ(world.getAreaHeightsWithinSubtile(1, 55, 1, 2, 0, untouched), 0);
  EXPECT_EQ(world.getAreaHeightsWithinSubtile(-1, 1, 1, 1, 0, untouched), 0);
  EXPECT_EQ(world.getAreaHeightsWithinSubtile(448, 1, 1, 1, 0, untouched), 0) << "a tile the world does not have";
  EXPECT_EQ(untouched[0], 9.0f);
}

TEST_F(PlaneWorld, RowHeightsFillTheFullGridWithZeroWhereNoTileIs) {
  // 896 is the full grid's width, twice this world's 448. The 5s show that the empty half is
  // really written with zeros.
  std::vector<float> row(896, 5.0f);
  world.getRowHeights(100, row.data());
  for (int x = 0; x < 896; ++x) {
    SCOPED_TRACE(x);
    const float want = x < 448 ? (1000.0f + 10.0f * float(x) + 20.0f * 100.0f) * CWorldModel::scaleHeight : 0.0f;
    ASSERT_EQ(row[std::size_t(x)], want);
  }
  // The buffer still holds row 100's heights, so each zero must be written anew.
  world.getRowHeights(500, row.data());  // tile row 2: none in a 2 x 2 world
  for (float h : row) ASSERT_EQ(h, 0.0f);
}

TEST_F(PlaneWorld, EdgeAndCentre) {
  struct Case {
    float x, z;
    int near;
  };
  // The margin is 500 from either side, 28672 - 500 = 28172 at the far one, and a point exactly on
  // it is not near.
  for (const Case& c : {Case{499.9f, 5000, 1},
                        {500, 5000, 0},
                        {28172, 5000, 0},
                        {28172.1f, 5000, 1},
                        {5000, 499.9f, 1},
                        {5000, 28172.1f, 1}}) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
    EXPECT_EQ(world.checkNearEdgeOfWorld(qmVector3d(c.x, 0, c.z)), c.near);
  }
  const qmVector3d centre = world.getWorldCenter();
  EXPECT_EQ(centre.x, 14336.0f);
  EXPECT_EQ(centre.y, 0.0f);
  EXPECT_EQ(centre.z, 14336.0f);
}

TEST_F(PlaneWorld, DustColourFiltersTheBitmapAroundThePoint) {
  std::vector<uint8_t> file;
  std::string error;
  std::vector<GfxColour> palette(256, GfxColour{0, 0, 0, 0});
  palette[32] = {200, 100, 50, 255};
  // Every pixel has index 32, so wherever the filter samples inside the bitmap the answer is the
  // same: about 0.8238 of the palette's 200, 100 and 50.
  ASSERT_TRUE(gfxWriteIndexed(64, 64, 8, std::vector<uint8_t>(64 * 64, 32), palette, {"DUST", 0}, file, &error));
  WorldImage bitmap(file);
  CSubtileModel* subtile = world.stmList[0];
  delete subtile->terrainBitmap;
  subtile->terrainBitmap = new CTexture(static_cast<_FS_BITMAP*>(bitmap.data()), int32_t(bitmap.size()));
  for (float x : {100.0f, 0.0f, 3583.0f}) {  // the edges: the samples clamp into the bitmap
    SCOPED_TRACE(x);
    const qmVector3d c = world.getLocationPixelColor(qmVector3d(x, 0, 100));
    EXPECT_NEAR(c.x, 164.7526f, 1e-3);
    EXPECT_NEAR(c.y, 82.3763f, 1e-3);
    EXPECT_NEAR(c.z, 41.1881f, 1e-3);
    EXPECT_EQ(c.pad, 128.0f);
  }
  // The rig outlives this test's locals, so the texture is deleted while the bitmap's bytes still
  // exist. The null pointer then makes the next query one without a bitmap.
  delete subtile->terrainBitmap;
  subtile->terrainBitmap = nullptr;
  const qmVector3d none = world.getLocationPixelColor(qmVector3d(100, 0, 100));
  EXPECT_EQ(none.x, 0.0f);
  const qmVector3d off = world.getLocationPixelColor(qmVector3d(-10, 0, 100));
  EXPECT_EQ(off.pad, 0.0f);
}

}  // namespace
