// The world view's terrain on the generated worlds of the data folder: the
// subtiles' VU1 packets and row tags, neighbours and edge strips, the shared
// palette entries, the loader's checks of the low-detail blocks and the
// detail bitmap, and the decorations' level and fade rules.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/model/intersection.h"
#include "game/model/model.h"
#include "game/model/resource_storage.h"
#include "game/model/texture.h"
#include "game/model/timer.h"
#include "game/render/decorations.h"
#include "game/render/subtile_view.h"
#include "game/render/world_view.h"
#include "game/world/low_detail.h"
#include "game/world/spline_manager.h"
#include "game/world/subtile_model.h"
#include "game/world/terrain_type.h"
#include "game/world/world_file.h"
#include "game/world/world_loader.h"
#include "game/world/world_model.h"
#include "game/world/world_sub_file.h"
#include "platform/kernel/bus.h"
#include "tests/game/model/console_capture.h"
#include "tests/game/render/render_fixture.h"
#include "rigs/game/world_rig.h"
#include "rigs/heap_guard.h"
#include "tools/qmbuild/data_folder.h"
#include "tools/qmbuild/world/world_builder.h"

namespace {

std::vector<uint8_t> readDataFile(const char* discName) {
  std::ifstream in(DataFolder::hostPath(QM_TEST_DATA_DIR, discName), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::vector<uint8_t>& indoorWorld() {
  static const std::vector<uint8_t> bytes = readDataFile("WORLD\\i04.bin");
  return bytes;
}

uint32_t word(const void* p, size_t at) {
  uint32_t v;
  std::memcpy(&v, static_cast<const uint8_t*>(p) + at, 4);
  return v;
}
float floatAt(const void* p, size_t at) {
  float v;
  std::memcpy(&v, static_cast<const uint8_t*>(p) + at, 4);
  return v;
}

class WorldTerrainTest : public testing::Test {
 protected:
  void SetUp() override {
    render_test::startEngineOnce();
    ASSERT_FALSE(indoorWorld().empty()) << "no WORLD\\i04.bin in " << QM_TEST_DATA_DIR;
    savedOptions_ = CQmGame::gameOptions;
    options_.gameOptions = kGameOptionFeatureBits;
    CQmGame::gameOptions = &options_;
  }
  void TearDown() override {
    render_test::discardQueuedTasks();
    CQmGame::gameOptions = savedOptions_;
  }
  CGameOptions options_;
  CGameOptions* savedOptions_ = nullptr;
};

// A race's part: the model with its world model, one player's view, the world view in it.
struct RaceWorld {
  explicit RaceWorld(const std::vector<uint8_t>& bytes) : image(bytes), views(1) {
    model = CModel::getModelPtr();
    world = new CWorldModel();
    model->worldId = model->addObject(world);
    worldView = new CWorldView(image.data(), image.size(), model->worldId, -1);
    views[0]->insertObject(worldView);
  }
  ~RaceWorld() {
    CSplineManager::cleanUp();
    delete model;
    delete CIntersection::intersectionPtr;
    views.release();
    delete CTerrainType::terrainTypeInstance;
    delete CTimer::timerPtr;
  }
  WorldImage image;
  render_test::RaceViews views;
  CModel* model = nullptr;
  CWorldModel* world = nullptr;
  CWorldView* worldView = nullptr;
};

TEST_F(WorldTerrainTest, ASubtilesPacketsCarryItsPlaceTheStripTagsAndTheRowTags) {
  HeapGuard guard;
  RaceWorld race(indoorWorld());
  ASSERT_EQ(race.worldView->loaded.fault, nullptr);
  ASSERT_EQ(race.worldView->stvList.size(), 64u);
  // Subtile (2, 1) of tile (1, 0): number 16 + 4 + 2.
  const CSubtileViewPS2* v = race.worldView->stvList[22];
  EXPECT_EQ(v->subtileSetup[3], 0x6C040020u);
  EXPECT_EQ(floatAt(v->subtileSetup, 32), 336.0f);
  EXPECT_EQ(v->subtileSetup[9], 0x43000000u);
  EXPECT_EQ(floatAt(v->subtileSetup, 40), 56.0f);
  EXPECT_EQ(floatAt(v->subtileSetup, 44), 0.017857144f);
  EXPECT_EQ(floatAt(v->subtileSetup, 16), float(CSubtileModel::gridSize));
  EXPECT_EQ(CSubtileViewPS2::gifTagBuffer[3], 0x6C020024u);
  uint64_t tag1, regs1, tag2, regs2;
  std::memcpy(&tag1, CSubtileViewPS2::gifTagBuffer + 4, 8);
  std::memcpy(&regs1, CSubtileViewPS2::gifTagBuffer + 6, 8);
  std::memcpy(&tag2, CSubtileViewPS2::gifTagBuffer + 8, 8);
  std::memcpy(&regs2, CSubtileViewPS2::gifTagBuffer + 10, 8);
  EXPECT_EQ(tag1, 0x300A400000008070u);
  EXPECT_EQ(tag2, 0x312A400000008070u);
  EXPECT_EQ(regs1, 0x512u);
  EXPECT_EQ(regs2, 0x512u);
  // Rows go to 39 and 446 in turn, straight from the file.
  for (int r = 0; r < 56; ++r)
    EXPECT_EQ(word(v->subtileModel->heightData->row[r].viftag, 12), r % 2 == 0 ? 0x6D0E4027u : 0x6D0E41BEu) << r;
  EXPECT_EQ(word(v->subtileModel->heightData->row[3].viftag, 0), 0x10000000u);
}

TEST_F(WorldTerrainTest, NeighboursCrossTilesAndStopAtTheWorldsEdge) {
  HeapGuard guard;
  RaceWorld race(indoorWorld());
  ASSERT_EQ(race.worldView->loaded.fault, nullptr);
  struct Row {
    int n, bottom, right;
  };
  // -2: not checked.
  const Row rows[] = {{0, 4, 1}, {3, -2, 16}, {12, 32, -2}, {15, 35, 28}, {19, -2, -1}, {60, -1, -2}};
  for (const Row& r : rows) {
    const CSubtileViewPS2* v = race.worldView->stvList[size_t(r.n)];
    if (r.bottom != -2) {
      EXPECT_EQ(v->bottomEdgeId, r.bottom) << r.n;
    }
    if (r.right != -2) {
      EXPECT_EQ(v->rightEdgeId, r.right) << r.n;
    }
  }
}

TEST_F(WorldTerrainTest, LevelZeroStripsTakeTheRightNeighboursCornerWhenThereIsOne) {
  HeapGuard guard;
  RaceWorld race(indoorWorld());
  ASSERT_EQ(race.worldView->loaded.fault, nullptr);
  const CSubtileViewPS2* inner = race.worldView->stvList[0];
  const CSubtileViewPS2* edge = race.worldView->stvList[19];
  EXPECT_EQ(inner->bottomEdgeStripLOD0.numVerts, 57);
  EXPECT_EQ(inner->bottomEdgeStripLOD0.viftag2[3], 0x6E3C4028u);
  EXPECT_EQ(inner->bottomEdgeStripLOD0.viftag[3], 0x6C010027u);
  EXPECT_EQ(inner->topEdgeStripLOD0.viftag[3], 0x6C0101B8u);
  EXPECT_EQ(inner->rightEdgeStripLOD0.numVerts, 56);
  EXPECT_EQ(edge->bottomEdgeStripLOD0.numVerts, 56);
  EXPECT_EQ(edge->topEdgeStripLOD0.numVerts, 56);
  // The corner is the right neighbour's first sample of the same row, at x 56.
  const CSubtileViewPS2* right = race.worldView->stvList[1];
  const _TerrainVertData corner = inner->bottomEdgeStripLOD0.data[56];
  EXPECT_EQ(corner.x, 56);
  EXPECT_EQ(corner.z, 55);
  EXPECT_EQ(corner.yLow | corner.yHi << 8, subtileRawHeight(right->subtileModel->heightData, 0, 55));
  // Level 1: the low-detail mesh's 12 samples an edge, the corner added on top and bottom, top moved to z 56.
  EXPECT_EQ(inner->bottomEdgeStripLOD1.numVerts, 13);
  EXPECT_EQ(inner->topEdgeStripLOD1.numVerts, 13);
  EXPECT_EQ(inner->topEdgeStripLOD1.data[0].z, 56);
  EXPECT_EQ(inner->leftEdgeStripLOD1.data[0].x, 56);
  EXPECT_EQ(edge->bottomEdgeStripLOD1.numVerts, 12);
  EXPECT_EQ(inner->bottomEdgeSetup[15], 56u);
  EXPECT_EQ(edge->bottomEdgeSetup[15], 55u);
  EXPECT_EQ(inner->rightEdgeSetup[15], 55u);
  EXPECT_EQ(inner->bottomEdgeSetup[17], 1u);
  EXPECT_EQ(inner->rightEdgeSetup[17], 0u);
}

// The detail bitmap's 16 colours go to the terrain palettes' entries 0-7 and
// (in the chip's order) 8-15; a restart writes the same bytes again.
TEST_F(WorldTerrainTest, TerrainPalettesShareTheDetailColoursAndARestartLeavesTheImageAsItWas) {
  HeapGuard guard;
  std::vector<uint8_t> afterFirst;
  {
    RaceWorld race(indoorWorld());
    ASSERT_EQ(race.worldView->loaded.fault, nullptr);
    CTexture* detail = CSubtileModel::detailBitmap;
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->fsBitmap.bitsPerPixel, 4);
    const auto* from = busPtrAs<uint8_t>(detail->fsBitmap.coldata);
    for (const CSubtileViewPS2* v : race.worldView->stvList) {
      const auto* to = busPtrAs<uint8_t>(v->subtileModel->terrainBitmap->fsBitmap.coldata);
      ASSERT_EQ(std::memcmp(to, from, 32), 0);
      ASSERT_EQ(std::memcmp(to + 64, from + 32, 32), 0);
    }
    const auto* image = static_cast<const uint8_t*>(race.image.data());
    afterFirst.assign(image, image + race.image.size());
    EXPECT_NE(afterFirst, indoorWorld()) << "the row tags and palettes are written into the loaded image";
  }
  // A restart: a new race over the image the first one left writes nothing new into it.
  RaceWorld again(afterFirst);
  ASSERT_EQ(again.worldView->loaded.fault, nullptr);
  EXPECT_EQ(std::memcmp(again.image.data(), afterFirst.data(), afterFirst.size()), 0);
}

// The loader's checks: copies of i04 with one label-5 breach or a detail bitmap of the wrong depth.
TEST_F(WorldTerrainTest, DamagedLowDetailBlocksAndDetailBitmapsAreRefusedByName) {
  struct Breach {
    const char* name;
    void (*apply)(uint8_t* block, uint8_t* detail);
    const char* reason;
  };
  static const Breach breaches[] = {
      {"a strip of 101 vertices", [](uint8_t* b, uint8_t*) { b[0xC0 + 32] = 101; }, "more than 100 vertices"},
      {"a top-edge vertex at x 56",
       [](uint8_t* b, uint8_t*) {
         const uint32_t g = b[0xC0 + 16];
         b[0xC0 + 32 + 16 * g] = 56;  // the first vertex: column 0, row 0
       },
       "past column or row 55"},
      {"a top-edge vertex at x 255",
       [](uint8_t* b, uint8_t*) {
         const uint32_t g = b[0xC0 + 16];
         b[0xC0 + 32 + 16 * g] = 255;
       },
       "past column or row 55"},
      {"batches past the block's end", [](uint8_t* b, uint8_t*) { b[0xA8] = 200; }, "low-detail block 0"},
      {"a batch's UNPACK that does not match it", [](uint8_t* b, uint8_t*) { b[0xC0 + 14] ^= 1; }, "low-detail block 0"},
      {"a detail bitmap of 8 bits", [](uint8_t*, uint8_t* d) { d[12] = 8; }, "not 4-bit with 16 colours"},
      {"a detail bitmap of 256 colours", [](uint8_t*, uint8_t* d) { d[8] = 0; d[9] = 1; }, "not 4-bit with 16 colours"},
  };
  for (const Breach& b : breaches) {
    WorldImage image(indoorWorld());
    WorldSubFile block, detail;
    ASSERT_TRUE(worldSubFile(image.data(), world_file::kLabelLowDetail, 0, block));
    ASSERT_TRUE(worldSubFile(image.data(), world_file::kLabelShared, 0, detail));
    ASSERT_EQ(worldRenderPartsFault(image.data(), image.size()), nullptr);
    b.apply(block.at, detail.at);
    const char* fault = worldRenderPartsFault(image.data(), image.size());
    ASSERT_NE(fault, nullptr) << b.name;
    EXPECT_NE(std::string(fault).find(b.reason), std::string::npos) << b.name << ": " << fault;
  }
}

// A block handed to the edge set-up directly (not through the loader): its
// duplicates kept once and sorted, a top edge stopping at x 50 drawn to the
// corner with a line, vertices off the grid skipped, nothing past a strip.
TEST_F(WorldTerrainTest, TheLevelOneEdgeWalkRepairsWhatItCanAndNeverOverflows) {
  HeapGuard guard;
  RaceWorld race(indoorWorld());
  ASSERT_EQ(race.worldView->loaded.fault, nullptr);
  CSubtileViewPS2* v = race.worldView->stvList[19];  // no right neighbour
  ASSERT_EQ(v->rightEdgeId, -1);
  std::vector<uint8_t> block(static_cast<const uint8_t*>(v->lod1),
                             static_cast<const uint8_t*>(v->lod1) + v->lod1Bytes);
  std::vector<uint8_t> wide = block;
  // Every vertex on the top edge at column 55 moves to 50; on a copy, every row-0 vertex to column 200.
  const uint32_t batches = word(block.data(), 0xA8);
  size_t pos = 0xB0;
  for (uint32_t b = 0; b < batches; ++b) {
    pos = size_t(low_detail::nextBatch(pos));
    const uint32_t g = word(block.data(), pos + 16);
    size_t at = pos + 32 + 16 * g;
    for (uint32_t t = 0; t < g; ++t) {
      const uint32_t n = word(block.data(), pos + 32 + 16 * t) & 0x7FFF;
      for (uint32_t i = 0; i < n; ++i, at += 4) {
        if (block[at] == 55 && block[at + 2] == 0) block[at] = 50;
        if (wide[at + 2] == 0) wide[at] = 200;
      }
    }
    pos = at;
  }
  void* saved = v->lod1;
  const uint64_t savedBytes = v->lod1Bytes;
  {
    ConsoleCapture console;
    v->lod1 = block.data();
    v->lod1Bytes = block.size();
    v->setupEdgeStripsLOD1(race.worldView);
    EXPECT_NE(ConsoleCapture::text().find("ERROR -- bad x position on top 50"), HostString::npos);
  }
  const _TerrainVertStrip& top = v->topEdgeStripLOD1;
  ASSERT_EQ(top.numVerts, 11);  // 0, 5, ..., 45 and the moved 50, which ends at the corner
  for (int i = 1; i < top.numVerts; ++i) EXPECT_LT(top.data[i - 1].x, top.data[i].x);
  EXPECT_EQ(top.data[top.numVerts - 1].x, 55);
  EXPECT_EQ(top.data[0].z, 56);
  {
    ConsoleCapture console;
    v->lod1 = wide.data();
    v->lod1Bytes = wide.size();
    v->setupEdgeStripsLOD1(race.worldView);
  }
  EXPECT_EQ(v->topEdgeStripLOD1.numVerts, 0);  // every top vertex was off the grid: no seam there
  EXPECT_LE(v->bottomEdgeStripLOD1.numVerts, kEdgeStripVerts);
  v->lod1 = saved;
  v->lod1Bytes = savedBytes;
  v->setupEdgeStripsLOD1(race.worldView);
}

// Baja, one player: thresholds 80, 250, 500 hundred units.
TEST(Decorations, LevelAndAlphaFollowTheFadeRulesOfBothPasses) {
  C3DViewObject::setDrawingThresholds(0, false);
  struct Case {
    int kind;
    bool shared;
    float d;
    int level0;  // -1: not drawn
    float alpha0;
    int level1;
    float alpha1;
  };
  const Case cases[] = {
      {27, false, 4000, 0, 128, 1, 85.333336f},   {27, false, 5500, 1, 128, 0, 64},   {27, false, 4600, 0, 128, -1, 0},
      {40, false, 62500, 2, 128, -1, 0},          {40, false, 62499, 1, 128, -1, 0},  {40, false, 245950, -1, 0, 2, 64},
      {40, true, 245950, 2, 64, 2, 64},           {40, false, 250001, -1, 0, -1, 0},  {40, true, 250001, -1, 0, -1, 0},
  };
  for (const Case& c : cases) {
    const DecorationThresholds t = decorationThresholds(c.kind);
    for (int pass = 0; pass < 2; ++pass) {
      int level = -1;
      float alpha = 0;
      const bool drawn = decorationLevel(t, pass, c.shared, c.d, &level, &alpha);
      const int want = pass == 0 ? c.level0 : c.level1;
      EXPECT_EQ(drawn ? level : -1, want) << "kind " << c.kind << " d " << c.d << " pass " << pass;
      if (drawn && want >= 0) {
        EXPECT_NEAR(alpha, pass == 0 ? c.alpha0 : c.alpha1, 0.01f) << c.kind << " " << c.d;
      }
    }
  }
  // The far option grows the far distance by a million depth units.
  CGameOptions options;
  CGameOptions* saved = CQmGame::gameOptions;
  options.gameOptions = 0x01000000;
  CQmGame::gameOptions = &options;
  EXPECT_EQ(decorationThresholds(40).f, 250000.0f + 1000000.0f);
  CQmGame::gameOptions = saved;
}

}  // namespace

namespace {

const std::vector<uint8_t>& outdoorWorld() {
  static const std::vector<uint8_t> bytes = readDataFile("WORLD\\o01.bin");
  return bytes;
}

int g_instances[64][2];
void countBatch(int type, int, int pass, int count, const _RGBA_GEO*) {
  if (type >= 0 && type < 64) g_instances[type][pass] += count;
}

// The 4 x 4 outdoor world seen whole: all 256 subtiles visible, more than the
// 144 a fixed table would hold; every placed decoration within the far
// distance is drawn at least once (twice for a type whose levels are one
// geometry), those in subtiles past the 144th too.
TEST_F(WorldTerrainTest, EveryVisibleSubtilesDecorationsAreDrawnHoweverManySubtilesShow) {
  ASSERT_FALSE(outdoorWorld().empty());
  HeapGuard guard;
  RaceWorld race(outdoorWorld());
  ASSERT_EQ(race.worldView->loaded.fault, nullptr);
  ASSERT_EQ(race.worldView->stvList.size(), 256u);
  race.worldView->addObjectsToWorld();
  C3DViewObject::setDrawingThresholds(0, false);  // far: 50,000 units, the whole world from its centre
  auto* camera = new CModelObject();
  camera->position = race.world->getWorldCenter();
  race.views[0]->_cameraID = race.model->addObject(camera);
  std::vector<int> visible;
  for (CSubtileViewPS2* v : race.worldView->stvList) {
    v->LOD = 0;
    visible.push_back(v->subtileModel->id);
  }
  // The test's own count of the records: per type, those within the far distance; past the 144th subtile.
  int records[64] = {}, late = 0;
  bool shared[64] = {};
  for (CSubtileViewPS2* v : race.worldView->stvList) {
    for (size_t t = 0; t < v->subtileModel->objectList.size() && t < 64; ++t) {
      const auto* first = static_cast<const uint8_t*>(v->subtileModel->objectList[t]);
      if (first == nullptr) continue;
      const uint32_t n = word(first - 16, 0);
      records[t] += int(n);
      if (v->subtileModel->id >= 144) late += int(n);
    }
  }
  for (int t = 0; t < CSubtileModel::numObjects && t < 64; ++t) {
    CObjectDescription* d = CResourceStorage<CObjectDescription>::instance.get(CSubtileModel::firstObjectId + t);
    shared[t] = d != nullptr && d->numUniqueGeometry == 1;
  }
  ASSERT_GT(late, 0) << "the world places decorations past the 144th subtile";
  std::memset(g_instances, 0, sizeof g_instances);
  decorationBatchObserver = countBatch;
  CSubtileViewPS2::renderObjects(race.worldView, &visible, race.views[0]);
  decorationBatchObserver = nullptr;
  for (int t = 0; t < CSubtileModel::numObjects && t < 64; ++t) {
    const int drawn = g_instances[t][0] + g_instances[t][1];
    EXPECT_GE(drawn, records[t] * (shared[t] ? 2 : 1)) << "type " << t;
    EXPECT_LE(drawn, records[t] * 2) << "type " << t;
  }
}

}  // namespace

namespace {

// A world whose tile list is empty has no subtiles and no quadtree: its view draws nothing and does not fail.
TEST_F(WorldTerrainTest, AWorldWithoutTilesRendersNothing) {
  std::vector<uint8_t> file;
  std::string error;
  ASSERT_TRUE(WorldBuilder(2, 64, 20.0f).flat(100.0).build(file, &error)) << error;
  WorldSubFile header;
  {
    WorldImage probe(file);
    ASSERT_TRUE(worldSubFile(probe.data(), world_file::kLabelHeader, 0, header));
    const size_t at = size_t(header.at - static_cast<uint8_t*>(probe.data()));
    std::memset(file.data() + at, 0xFF, 64);  // every tile entry 0xFFFF
  }
  HeapGuard guard;
  RaceWorld race(file);
  ASSERT_EQ(race.worldView->loaded.fault, nullptr) << race.worldView->loaded.fault;
  EXPECT_TRUE(race.worldView->stvList.empty());
  EXPECT_EQ(race.world->quadTree, nullptr);
  race.views[0]->update(0.0f);
  race.views[0]->render();
  EXPECT_TRUE(race.worldView->viewList.empty());
}

}  // namespace
