// The world view's pictures: a rough 2 x 2 world in memory seen by a fixed
// camera, drawn through the terrain programs into the GS and read back with
// the writer map (which program wrote each pixel) and the DMA task list (what
// was queued, in which order); the levels each subtile takes at its
// thresholds; the physics-backed objects' views, their ambient sounds and the
// tiles beyond the world's edge; and the generated tracks' jumps seen from
// the track before them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <tuple>
#include <set>
#include <string>
#include <vector>

#include "engine/base/vector_matrix.h"
#include "engine/frame/display_env.h"
#include "engine/frame/dma_queue.h"
#include "engine/frame/draw_tag.h"
#include "engine/frame/engine_state.h"
#include "engine/frame/frame.h"
#include "engine/frame/microcode.h"
#include "engine/frame/prim.h"
#include "engine/frame/texture_memory.h"
#include "engine/frame/view.h"
#include "game/model/geometry.h"
#include "game/model/intersection.h"
#include "game/model/model.h"
#include "game/model/resource_storage.h"
#include "game/model/texture.h"
#include "game/model/timer.h"
#include "game/render/camera.h"
#include "game/render/decorations.h"
#include "game/render/subtile_view.h"
#include "game/render/world_view.h"
#include "game/world/dynamic_rigid_object.h"
#include "game/world/spline_manager.h"
#include "game/world/static_rigid_object.h"
#include "game/world/subtile_model.h"
#include "game/world/terrain_type.h"
#include "game/world/world_file.h"
#include "game/world/world_model.h"
#include "game/world/world_sub_file.h"
#include "physics/dynamics/rigid_body.h"
#include "platform/gs/display.h"
#include "platform/gs/draw_log.h"
#include "platform/gs/gs.h"
#include "platform/gs/transfer.h"
#include "platform/gs/writer_map.h"
#include "platform/kernel/bus.h"
#include "platform/vu/terrain_programs.h"
#include "tests/game/render/render_fixture.h"
#include "tests/game/world/track_fixture.h"
#include "rigs/game/world_rig.h"
#include "rigs/heap_guard.h"
#include "tools/qmbuild/data_folder.h"
#include "tools/qmbuild/tracks/centre_line.h"
#include "tools/qmbuild/tracks/heights.h"
#include "tools/qmbuild/tracks/terrain_images.h"
#include "tools/qmbuild/tracks/terrain_lod.h"

namespace {

constexpr int kGrid = 64;
constexpr float kScaleY = 20.0f;
constexpr double kCentre = 224.0 * kGrid;  // a 2 x 2 world's centre, x and z

// A rough 2 x 2 world with its detail bitmap and low-detail blocks, as qmbuild writes the tracks'.
std::vector<uint8_t> roughWorld() {
  WorldBuilder b(2, kGrid, kScaleY);
  // Rolling ground with a shorter ripple on it: no two neighbouring samples alike.
  b.ground([](double x, double z) {
    return 600.0 + 300.0 * std::sin(x / 1100.0) * std::cos(z / 1300.0) + 150.0 * std::sin(x / 370.0 + z / 530.0);
  });
  WorldBuilder::Extras extras;
  std::string error;
  EXPECT_TRUE(tracks::detailBitmap(1, extras.detail, &error)) << error;
  const int side = 2 * world_file::kPointsPerTile;
  extras.lowDetail = [side](int, int gx0, int gz0, const std::vector<uint16_t>& raw) {
    return tracks::lowDetailBlock(raw, side, gx0, gz0, kGrid, kScaleY);
  };
  b.extras(std::move(extras));
  std::vector<uint8_t> out;
  EXPECT_TRUE(b.build(out, &error)) << error;
  return out;
}

const std::vector<uint8_t>& roughWorldBytes() {
  static const std::vector<uint8_t> bytes = roughWorld();
  return bytes;
}

struct SavedThresholds {
  SavedThresholds()
      : t{C3DViewObject::objectLod1DepthSquared, C3DViewObject::objectLod2DepthSquared,
          C3DViewObject::objectFarClipDepthSquared, CWorldModel::terrainLod1DepthSquared,
          CWorldModel::terrainLod2DepthSquared, CWorldModel::terrainFarClipDepthSquared} {}
  ~SavedThresholds() {
    C3DViewObject::objectLod1DepthSquared = t[0];
    C3DViewObject::objectLod2DepthSquared = t[1];
    C3DViewObject::objectFarClipDepthSquared = t[2];
    CWorldModel::terrainLod1DepthSquared = t[3];
    CWorldModel::terrainLod2DepthSquared = t[4];
    CWorldModel::terrainFarClipDepthSquared = t[5];
  }
  uint32_t t[6];
};

// A race's part: the model and its world model, the players' views with a
// fixed camera each, the world view in every view.
struct Scene {
  Scene(const std::vector<uint8_t>& bytes, uint32_t players)
      : image(bytes), views(players), savedGeometries(geometryResource), savedDescriptions(descriptionResource) {
    // The stores the view objects draw from, as the race points them.
    geometryResource = &CResourceStorage<CGeometry>::instance;
    descriptionResource = &CResourceStorage<CObjectDescription>::instance;
    model = CModel::getModelPtr();
    world = new CWorldModel();
    model->worldId = model->addObject(world);
    worldView = new CWorldView(image.data(), image.size(), model->worldId, -1);
    for (uint32_t p = 0; p < players; ++p) {
      cameras.push_back(new CCamera());
      views[p]->_cameraID = model->addObject(cameras.back());
      views[p]->insertObject(worldView);
    }
  }
  ~Scene() {
    if (ovEngineBeginFrameOccured) ovEngineEndFrame();
    CSplineManager::cleanUp();
    delete model;
    delete CIntersection::intersectionPtr;
    views.release();
    delete CTerrainType::terrainTypeInstance;
    delete CTimer::timerPtr;
    geometryResource = savedGeometries;
    descriptionResource = savedDescriptions;
  }
  // Camera p at `at` looking `pitch` degrees down, towards +z turned by `yaw` degrees.
  void look(uint32_t p, qmVector3d at, float pitch, float yaw = 0.0f) {
    const float a = pitch * 3.14159265f / 180.0f, b = yaw * 3.14159265f / 180.0f;
    CCamera* c = cameras[p];
    c->SetMode(4);
    c->position = at;
    // y grows downwards: looking down is +y.
    c->tryLookPos = qmVector3d(at.x + 1000.0f * std::cos(a) * std::sin(b), at.y + 1000.0f * std::sin(a),
                               at.z + 1000.0f * std::cos(a) * std::cos(b));
    c->update(0.0f);
  }
  // One picture of every view, its task list run into the frame buffer.
  void picture() {
    ovEngineBeginFrame();
    for (uint32_t p = 0; p < cameras.size(); ++p) {
      views[p]->update(0.0f);
      views[p]->render();
      ovPrimSendBuffers();
    }
    ovEngineEndFrame();
    ovEngineBeginFrame();
    ovEngineEndFrame();
  }

  WorldImage image;
  render_test::RaceViews views;
  CModel* model = nullptr;
  CWorldModel* world = nullptr;
  CWorldView* worldView = nullptr;
  std::vector<CCamera*> cameras;
  CResourceStorage<CGeometry>* savedGeometries;
  CResourceStorage<CObjectDescription>* savedDescriptions;
};

std::vector<uint8_t> objectsWorld(bool offTile);

class WorldViewPicture : public testing::Test {
 protected:
  void SetUp() override {
    render_test::startEngineOnce();
    render_test::discardQueuedTasks();
    savedOptions_ = CQmGame::gameOptions;
    options_.gameOptions = kGameOptionFeatureBits;
    CQmGame::gameOptions = &options_;
    warmUpOnce();
    // The writer map (which program wrote each pixel) is made here, before the tests' heap checks.
    ovDrawTagsEnable(true);
  }
  // What the engine and the stores keep once made (tables, logs, maps) is
  // made here, before any test's heap check: a two-player picture of a world
  // with every part.
  static void warmUpOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    {
      Scene scene(objectsWorld(true), 2);
      scene.worldView->addObjectsToWorld();
      scene.look(0, qmVector3d(4000.0f, -3000.0f, 2000.0f), 30.0f);
      scene.look(1, qmVector3d(4000.0f, -3000.0f, 2000.0f), 30.0f);
      ovDrawTagsEnable(true);
      gsLogEnable(true);
      scene.picture();
      gsLogEnable(false);
      ovDrawTagsEnable(false);
    }
    (void)roughWorldBytes();
  }
  void TearDown() override {
    render_test::discardQueuedTasks();
    ovDrawTagsEnable(false);
    CSubtileViewPS2::stitchingOff = false;
    CQmGame::gameOptions = savedOptions_;
  }
  CGameOptions options_;
  CGameOptions* savedOptions_ = nullptr;
  SavedThresholds thresholds_;
};

bool terrainProgram(uint32_t program) {
  return program >= terrain_vu::kLod0ClipNew && program <= terrain_vu::kLod1Clip;
}

// Screen pixels of world points through the view's local-to-screen matrix
// (local-to-world the identity, as the terrain is drawn).
struct Projector {
  explicit Projector(C3DView* view) {
    ovDisplayActivateView(&view->_view3d);
    _matrix4 identity;
    M4_Identity(&identity);
    ovEngineSetLocalToWorld(&identity);
    ovEngineBuildView(&view->_view3d);
    m = *ovEngineGetLocalToScreen();
  }
  // False behind the eye.
  bool toPixel(float x, float y, float z, float& px, float& py) const {
    float s[4];
    for (int c = 0; c < 4; ++c) s[c] = x * m.M[0][c] + y * m.M[1][c] + z * m.M[2][c] + m.M[3][c];
    if (!(s[3] > 0.0f)) return false;
    px = s[0] / s[3] - (2048.0f - 320.0f);
    py = s[1] / s[3] - (2048.0f - 224.0f);
    return true;
  }
  _matrix4 m;
};

struct Pt {
  float x, y;
};

float segmentDistance(Pt p, Pt a, Pt b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float len2 = dx * dx + dy * dy;
  float t = len2 > 0.0f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  const float ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
  return std::sqrt(ex * ex + ey * ey);
}

bool insidePolygon(Pt p, const std::vector<Pt>& poly) {
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    if ((poly[i].y > p.y) != (poly[j].y > p.y) &&
        p.x < (poly[j].x - poly[i].x) * (p.y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
      in = !in;
  }
  return in;
}

// One seam drawn this picture: the band between the drawing subtile's polyline and its neighbour's.
struct Seam {
  int ownLod, otherLod;
  std::vector<Pt> own, other;  // in increasing key, on screen
};

bool fullGrid(const CSubtileViewPS2& v) { return v.LOD == 0 || v.lod1 == nullptr; }

// The polyline of a strip as the stitching program places it (vertices up to `last`), on screen.
bool stripOnScreen(const Projector& proj, const CSubtileViewPS2& drawer, const _TerrainVertStrip& s, bool alongX,
                   int last, std::vector<Pt>& out) {
  const float xo = float(56 * drawer.subtileModel->stX + 224 * drawer.subtileModel->tx);
  const float zo = float(56 * drawer.subtileModel->stZ + 224 * drawer.subtileModel->tz);
  for (int i = 0; i < s.numVerts; ++i) {
    const _TerrainVertData& d = s.data[i];
    if ((alongX ? d.x : d.z) > last) continue;
    const float raw = float(d.yLow | d.yHi << 8);
    Pt p;
    if (!proj.toPixel((xo + d.x) * float(kGrid), raw * CWorldModel::scaleHeight, (zo + d.z) * float(kGrid), p.x, p.y))
      return false;
    out.push_back(p);
  }
  return out.size() >= 2;
}

std::vector<Seam> drawnSeams(CWorldView* wv, const Projector& proj) {
  std::vector<Seam> seams;
  auto drawn = [&](int32_t id) -> CSubtileViewPS2* {
    if (id < 0 || size_t(id) >= wv->stvList.size()) return nullptr;
    CSubtileViewPS2* v = wv->stvList[size_t(id)];
    return v->LOD != -1 && v->drawTerrain != 0 ? v : nullptr;
  };
  for (int32_t id : wv->viewList) {
    CSubtileViewPS2* v = drawn(id);
    if (v == nullptr) continue;
    const bool own0 = fullGrid(*v);
    if (CSubtileViewPS2* below = drawn(v->bottomEdgeId)) {
      Seam s{v->LOD, below->LOD, {}, {}};
      const int last = int(v->bottomEdgeSetup[15]);
      if (stripOnScreen(proj, *v, own0 ? v->bottomEdgeStripLOD0 : v->bottomEdgeStripLOD1, true, last, s.own) &&
          stripOnScreen(proj, *v, fullGrid(*below) ? below->topEdgeStripLOD0 : below->topEdgeStripLOD1, true, last,
                        s.other))
        seams.push_back(s);
    }
    if (CSubtileViewPS2* right = drawn(v->rightEdgeId)) {
      Seam s{v->LOD, right->LOD, {}, {}};
      if (stripOnScreen(proj, *v, own0 ? v->rightEdgeStripLOD0 : v->rightEdgeStripLOD1, false, 55, s.own) &&
          stripOnScreen(proj, *v, fullGrid(*right) ? right->leftEdgeStripLOD0 : right->leftEdgeStripLOD1, false, 55,
                        s.other))
        seams.push_back(s);
    }
  }
  return seams;
}

// Band pixels of the picture's seams (centres inside a band, over 4 pixels
// from its ends and over 1 from its polylines) and how many no terrain program wrote.
struct BandCount {
  int pixels = 0, unwritten = 0;
};

BandCount countBand(const std::vector<Seam>& seams) {
  const uint32_t w = gsWriterMapWidth(), h = gsWriterMapHeight();
  const GsWriter* map = gsWriterMapData();
  BandCount n;
  if (map == nullptr) return n;
  for (const Seam& s : seams) {
    std::vector<Pt> poly = s.own;
    poly.insert(poly.end(), s.other.rbegin(), s.other.rend());
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (Pt p : poly) {
      x0 = std::min(x0, p.x);
      y0 = std::min(y0, p.y);
      x1 = std::max(x1, p.x);
      y1 = std::max(y1, p.y);
    }
    const Pt endA[2] = {s.own.front(), s.other.front()}, endB[2] = {s.own.back(), s.other.back()};
    for (int y = std::max(0, int(y0)); y <= std::min(int(h) - 1, int(y1) + 1); ++y) {
      for (int x = std::max(0, int(x0)); x <= std::min(int(w) - 1, int(x1) + 1); ++x) {
        const Pt p{float(x), float(y)};
        if (!insidePolygon(p, poly)) continue;
        if (segmentDistance(p, endA[0], endA[1]) <= 4.0f || segmentDistance(p, endB[0], endB[1]) <= 4.0f) continue;
        bool nearLine = false;
        for (const std::vector<Pt>* line : {&s.own, &s.other})
          for (size_t i = 1; i < line->size() && !nearLine; ++i)
            nearLine = segmentDistance(p, (*line)[i - 1], (*line)[i]) <= 1.0f;
        if (nearLine) continue;
        ++n.pixels;
        if (!terrainProgram(map[size_t(y) * w + size_t(x)].program)) ++n.unwritten;
      }
    }
  }
  return n;
}

// The picture over the world's centre, 10,000 above it, looking 70 degrees
// down, with thresholds that split the subtiles in view into the three levels.
TEST_F(WorldViewPicture, LevelsZeroOneAndTwoMeetWithoutCracksAndWithoutSeamsTheBandsAreOpen) {
  HeapGuard guard;
  Scene scene(roughWorldBytes(), 1);
  ASSERT_EQ(scene.worldView->loaded.fault, nullptr) << scene.worldView->loaded.fault;
  const float centreY = scene.world->getHeightAt(float(kCentre), float(kCentre));
  scene.look(0, qmVector3d(float(kCentre), centreY - 10000.0f, float(kCentre)), 70.0f);
  CWorldModel::terrainFarClipDepthSquared = 10000000;
  scene.picture();
  // Depths of the subtiles drawn: thresholds at a third and two thirds of them.
  std::vector<uint32_t> depths;
  for (int32_t id : scene.worldView->viewList) {
    const CSubtileViewPS2* v = scene.worldView->stvList[size_t(id)];
    if (v->LOD != -1 && v->drawTerrain != 0) depths.push_back(v->depth);
  }
  ASSERT_GE(depths.size(), 9u);
  std::sort(depths.begin(), depths.end());
  CWorldModel::terrainLod1DepthSquared = depths[depths.size() / 3];
  CWorldModel::terrainLod2DepthSquared = depths[2 * depths.size() / 3];
  scene.picture();

  const Projector proj(scene.views[0]);
  const std::vector<Seam> seams = drawnSeams(scene.worldView, proj);
  int zeroOne = 0, oneTwo = 0;
  for (const Seam& s : seams) {
    const int lo = std::min(s.ownLod, s.otherLod), hi = std::max(s.ownLod, s.otherLod);
    zeroOne += lo == 0 && hi == 1;
    oneTwo += lo == 1 && hi == 2;
  }
  EXPECT_GE(zeroOne, 2);
  EXPECT_GE(oneTwo, 2);
  const BandCount closed = countBand(seams);
  EXPECT_GT(closed.pixels, 2000);
  EXPECT_EQ(closed.unwritten, 0) << "of " << closed.pixels << " band pixels";
  // Far ground is drawn by the low-detail programs.
  const uint32_t w = gsWriterMapWidth(), h = gsWriterMapHeight();
  const GsWriter* map = gsWriterMapData();
  ASSERT_NE(map, nullptr);
  std::set<uint32_t> programs;
  for (size_t i = 0; i < size_t(w) * h; ++i) programs.insert(map[i].program);
  EXPECT_TRUE(programs.count(terrain_vu::kLod0ClipNew) == 1);
  EXPECT_TRUE(programs.count(terrain_vu::kLod1New) + programs.count(terrain_vu::kLod1Clip) > 0);

  // The same picture without seams: the bands stay open.
  CSubtileViewPS2::stitchingOff = true;
  scene.picture();
  const BandCount open = countBand(drawnSeams(scene.worldView, Projector(scene.views[0])));
  EXPECT_GE(open.unwritten, 1000) << "of " << open.pixels << " band pixels";
}

// A camera low over the ground, looking along it: the level-0 rows reach
// far beyond the screen's sides, and none of the terrain's triangles that
// cover no pixel of the scissor reaches the GS, while the ground fills the
// picture.
TEST_F(WorldViewPicture, GroundOffTheScreenNeverReachesTheGs) {
  HeapGuard guard;
  Scene scene(roughWorldBytes(), 1);
  ASSERT_EQ(scene.worldView->loaded.fault, nullptr) << scene.worldView->loaded.fault;
  const float centreY = scene.world->getHeightAt(float(kCentre), float(kCentre));
  scene.look(0, qmVector3d(float(kCentre), centreY - 2000.0f, float(kCentre)), 15.0f);
  CWorldModel::terrainFarClipDepthSquared = 10000000;
  CWorldModel::terrainLod1DepthSquared = 1000000;
  CWorldModel::terrainLod2DepthSquared = 2000000;
  gsLogClear();
  gsLogEnable(true);
  scene.picture();
  gsLogEnable(false);
  uint32_t drawn = 0, outside = 0, level0 = 0;
  uint64_t pixels = 0;
  for (uint32_t i = 0; i < gsLogCount(); ++i) {
    const GsLogEntry& e = gsLogEntries()[i];
    if (e.kind != kGsLogPrimitive || !terrainProgram(e.program)) continue;
    ++drawn;
    level0 += e.program == terrain_vu::kLod0ClipNew;
    pixels += e.pixels;
    outside += e.boxX1 < e.scissorX0 || e.boxX0 > e.scissorX1 || e.boxY1 < e.scissorY0 || e.boxY0 > e.scissorY1;
  }
  gsLogClear();
  EXPECT_GT(level0, 1000u);
  EXPECT_GT(pixels, 100000u) << "of " << drawn << " triangles";
  EXPECT_EQ(outside, 0u) << "of " << drawn << " triangles";
}

}  // namespace

namespace {

// A subtile's level at its thresholds: at the level-1 depth 0, one past it 1,
// past level 2's 2; past the far depth nothing, or level 2 with the far
// option while in the frustum.
TEST_F(WorldViewPicture, ASubtilesLevelFollowsItsDepthAgainstTheThresholdsAndTheFarOption) {
  HeapGuard guard;
  Scene scene(roughWorldBytes(), 1);
  ASSERT_EQ(scene.worldView->loaded.fault, nullptr);
  const float centreY = scene.world->getHeightAt(float(kCentre), float(kCentre));
  scene.look(0, qmVector3d(float(kCentre), centreY - 10000.0f, float(kCentre)), 70.0f);
  CWorldModel::terrainFarClipDepthSquared = 10000000;
  scene.picture();
  auto level = [&](CSubtileViewPS2* v) {
    ovEngineSetFrustumXY(320.0f, 260.0f);
    ovDisplayActivateView(&scene.views[0]->_view3d);
    ovEngineBuildView(&scene.views[0]->_view3d);
    v->LOD = 7;
    v->drawTerrain = 7;
    v->calculateLodDepthClip(scene.views[0], v->subtileModel);
  };
  // A subtile wholly in view and one wholly out of it (behind the camera).
  CSubtileViewPS2 *inView = nullptr, *outOfView = nullptr;
  for (CSubtileViewPS2* v : scene.worldView->stvList) {
    level(v);
    if (inView == nullptr && v->LOD != -1 && v->drawWithClipping == CLIP_NONE) inView = v;
    if (outOfView == nullptr && v->LOD == -1 && v->subtileModel->tz == 0 && v->subtileModel->stZ == 0) outOfView = v;
  }
  ASSERT_NE(inView, nullptr);
  ASSERT_NE(outOfView, nullptr);
  const uint32_t d = inView->depth;
  ASSERT_GT(d, 10u);
  struct Case {
    const char* name;
    uint32_t lod1, lod2, far;
    bool farOption;
    int32_t lod;
  };
  const Case cases[] = {
      {"at the level-1 depth", d, d + 5, d + 10, false, 0},
      {"one past it", d - 1, d + 5, d + 10, false, 1},
      {"past level 2", d - 5, d - 1, d + 10, false, 2},
      {"past the far depth", d - 5, d - 3, d - 1, false, -1},
      {"past the far depth, far option", d - 5, d - 3, d - 1, true, 2},
  };
  for (const Case& c : cases) {
    CWorldModel::terrainLod1DepthSquared = c.lod1;
    CWorldModel::terrainLod2DepthSquared = c.lod2;
    CWorldModel::terrainFarClipDepthSquared = c.far;
    options_.gameOptions = kGameOptionFeatureBits | (c.farOption ? 0x01000000 : 0);
    level(inView);
    EXPECT_EQ(inView->LOD, c.lod) << c.name;
    EXPECT_EQ(inView->drawTerrain, c.lod == -1 ? 0 : 1) << c.name;
    EXPECT_EQ(inView->drawWithClipping, c.lod == -1 ? CLIP_OFFSCREEN : CLIP_NONE) << c.name;
    // Out of the frustum: not drawn, its depth pushed past the far one.
    level(outOfView);
    EXPECT_EQ(outOfView->LOD, -1) << c.name;
    EXPECT_EQ(outOfView->drawTerrain, 0) << c.name;
    if (c.farOption) {
      EXPECT_EQ(outOfView->depth, c.far + 100) << c.name;
    }
  }
}

// The tasks a call queued: their first tags' chains.
struct Task {
  uint32_t dmaAdr;
  std::vector<_sceDmaTag> refs;  // empty unless the chain is references only
  uint32_t qwc() const {
    uint32_t n = 0;
    for (const _sceDmaTag& t : refs) n += t.qwc;
    return n;
  }
};

std::vector<Task> tasksFrom(int32_t first) {
  std::vector<Task> out;
  for (int32_t i = first; i < ovDmaBuild->numTasks; ++i) {
    Task t{ovDmaBuild->dma[i].dmaAdr, {}};
    const auto* tag = busPtrAs<_sceDmaTag>(t.dmaAdr);
    for (int k = 0; k < 200; ++k, ++tag) {
      const uint8_t id = tag->id & 0x70;
      if (id != kDmaRef && id != kDmaRefe) {
        t.refs.clear();
        break;
      }
      t.refs.push_back(*tag);
      if (id == kDmaRefe) break;
    }
    out.push_back(t);
  }
  return out;
}

uint32_t rowWord(const void* row, int word) {
  uint32_t v;
  std::memcpy(&v, static_cast<const uint8_t*>(row) + 4 * word, 4);
  return v;
}

// Level 0: one task of 514 quadwords streaming the rows in place; levels 1
// and 2: the 6-quadword set-up and the low-detail block's own chain, after
// the program that clips or not as the subtile needs.
TEST_F(WorldViewPicture, EachLevelQueuesItsProgramAndItsTasksOfTheirShape) {
  HeapGuard guard;
  Scene scene(roughWorldBytes(), 1);
  ASSERT_EQ(scene.worldView->loaded.fault, nullptr);
  CSubtileViewPS2* v = scene.worldView->stvList[5];
  ASSERT_NE(v->lod1, nullptr);
  struct Case {
    const char* name;
    int32_t lod;
    ClipFlags clip;
    const _ov_vu_program* program;
  };
  const Case cases[] = {{"level 0", 0, CLIP_TRICULL, &vu1TerrainLod0ClipNew},
                        {"level 1 in view", 1, CLIP_NONE, &vu1TerrainLod1New},
                        {"level 1 partly out", 1, CLIP_TRICULL, &vu1TerrainLod1Clip},
                        {"level 2 in view", 2, CLIP_NONE, &vu1TerrainLod1New}};
  for (const Case& c : cases) {
    ovEngineBeginFrame();
    const int32_t first = ovDmaBuild->numTasks;
    v->LOD = c.lod;
    v->drawWithClipping = c.clip;
    v->render(scene.views[0]);
    const std::vector<Task> tasks = tasksFrom(first);
    ovEngineEndFrame();
    ovEngineBeginFrame();
    ovEngineEndFrame();
    int programs = 0;
    for (const Task& t : tasks) {
      for (const _ov_vu_program* p : {&vu1TerrainLod0ClipNew, &vu1TerrainLod1New, &vu1TerrainLod1Clip})
        if (t.dmaAdr == busAddr(p)) {
          ++programs;
          EXPECT_EQ(p, c.program) << c.name;
        }
    }
    EXPECT_EQ(programs, 1) << c.name;
    ASSERT_FALSE(tasks.empty());
    if (c.lod == 0) {
      const Task& rows = tasks.back();
      ASSERT_EQ(rows.refs.size(), 5u + 2 * 55 + 1) << c.name;
      EXPECT_EQ(rows.qwc(), 514u);
      for (int r = 0; r < 56; ++r) {
        const _sceDmaTag& t = rows.refs[r == 0 ? 3 : 3 + 2 * size_t(r)];
        EXPECT_EQ(t.next, busAddr(&v->subtileModel->heightData->row[r])) << r;
        EXPECT_EQ(t.qwc, 8);
        EXPECT_EQ(rowWord(busPtrAs<uint8_t>(t.next), 3), r % 2 == 0 ? 0x6D0E4027u : 0x6D0E41BEu) << r;
      }
      EXPECT_EQ(rows.refs[4].next, busAddr(CSubtileViewPS2::mscal));
      EXPECT_EQ(rows.refs[6].next, busAddr(CSubtileViewPS2::mscnt));
    } else {
      // The set-up task, then the block's chain, then a flush.
      size_t setup = tasks.size();
      for (size_t i = 0; i < tasks.size(); ++i)
        if (tasks[i].qwc() == 6 && tasks[i].refs.size() == 2) setup = i;
      ASSERT_LT(setup + 2, tasks.size()) << c.name;
      EXPECT_EQ(tasks[setup].refs[1].next, busAddr(v->subtileSetup));
      const Task& block = tasks[setup + 1];
      ASSERT_FALSE(block.refs.empty());
      const uint32_t lo = busAddr(v->lod1), hi = lo + uint32_t(v->lod1Bytes);
      for (const _sceDmaTag& t : block.refs) {
        EXPECT_GE(t.next, lo) << c.name;
        EXPECT_LE(t.next + 16u * t.qwc, hi) << c.name;
      }
      EXPECT_EQ(tasks[setup + 2].qwc(), 1u);
    }
  }
}

}  // namespace

namespace {

using track_test::kGroundY;

// The track objects' fixture world (track_fixture.h) with a detail bitmap,
// low-detail blocks and, when asked, the tile beyond the edge (label 6); the
// barrier and cone types name ambient sound 3.
std::vector<uint8_t> objectsWorld(bool offTile) {
  WorldBuilder b = track_test::fixtureWorld();
  WorldBuilder::Extras extras;
  std::string error;
  EXPECT_TRUE(tracks::detailBitmap(1, extras.detail, &error)) << error;
  const int side = 2 * world_file::kPointsPerTile;
  extras.lowDetail = [side](int, int gx0, int gz0, const std::vector<uint16_t>& raw) {
    return tracks::lowDetailBlock(raw, side, gx0, gz0, kGrid, kScaleY);
  };
  if (offTile) extras.offTile = {track_test::cubeGeometry()};
  b.extras(std::move(extras));
  std::vector<uint8_t> out;
  EXPECT_TRUE(b.build(out, &error)) << error;
  WorldSubFile types;
  size_t at = 0;
  {
    WorldImage probe(out);
    EXPECT_TRUE(worldSubFile(probe.data(), world_file::kLabelHeader, 1, types));
    at = size_t(types.at - static_cast<uint8_t*>(probe.data()));
  }
  for (int type : {track_test::kBarrier, track_test::kCone}) out[at + 16 * size_t(type) + 3] = 3;  // ambSoundId
  return out;
}

struct HookCalls {
  static inline std::vector<std::pair<int, int>> calls;
  static void note(int objectId, int ambSoundId) { calls.emplace_back(objectId, ambSoundId); }
};

// Objects of one kind the world view made, with their view objects.
template <typename T>
std::vector<std::pair<T*, CWorldViewObject*>> viewedObjects(Scene& scene) {
  std::vector<std::pair<T*, CWorldViewObject*>> out;
  for (CViewObject<C3DView>* o : scene.views[0]->_objects) {
    auto* view = dynamic_cast<CWorldViewObject*>(o);
    if (view == nullptr) continue;
    if (auto* object = dynamic_cast<T*>(scene.model->getObject(view->modelObjectId))) out.emplace_back(object, view);
  }
  return out;
}

TEST(WorldColour, EachWorldTypeHasItsColourAndAnotherLeavesItAsItWas) {
  const float colours[7][4] = {{83, 83, 83, 128},     {41.5f, 41.5f, 41.5f, 128}, {63, 63, 93, 128}, {93, 63, 63, 128},
                               {83, 83, 83, 128},     {83, 83, 83, 128},          {1, 2, 3, 4}};
  for (int type = 0; type <= 6; ++type) {
    float rgba[4] = {1, 2, 3, 4};
    worldColourFor(type, rgba);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(rgba[k], colours[type][k]) << "type " << type << " component " << k;
  }
}

// The ring of tiles beyond a 2 x 2 world's edge: 12 tiles round it, each one
// view object held once by every player's view and once by the bin; none
// without the tile in the file.
TEST_F(WorldViewPicture, TheTilesBeyondTheEdgeRingTheWorldInEveryView) {
  struct Case {
    uint32_t players;
    bool offTile;
  };
  for (const Case c : {Case{1, true}, Case{2, true}, Case{1, false}, Case{2, false}}) {
    HeapGuard guard;
    Scene scene(objectsWorld(c.offTile), c.players);
    ASSERT_EQ(scene.worldView->loaded.fault, nullptr);
    const size_t binBefore = C3DView::_recycleBin->_objects.size();
    scene.worldView->addObjectsToWorld();
    const std::vector<int32_t>& ring = scene.worldView->offTileObjects;
    if (!c.offTile) {
      EXPECT_EQ(scene.worldView->offtileDescId, 0);
      EXPECT_TRUE(ring.empty());
      continue;
    }
    ASSERT_NE(scene.worldView->offtileDescId, 0);
    ASSERT_EQ(ring.size(), 12u) << c.players;
    // (x, -1) for x -1..2, (x, 2) for x -1..2, (-1, z) and (2, z) for z 0..1; tiles 14,336 a side.
    const int tiles[12][2] = {{-1, -1}, {0, -1}, {1, -1}, {2, -1}, {-1, 2}, {0, 2},
                              {1, 2},   {2, 2},  {-1, 0}, {-1, 1}, {2, 0},  {2, 1}};
    for (size_t i = 0; i < 12; ++i) {
      const CModelObject* tile = scene.model->getObject(ring[i]);
      ASSERT_NE(tile, nullptr);
      EXPECT_EQ(tile->position.x, float(tiles[i][0] * 14336 + 7168)) << i;
      EXPECT_EQ(tile->position.y, 0.0f) << i;
      EXPECT_EQ(tile->position.z, float(tiles[i][1] * 14336 + 7168)) << i;
    }
    EXPECT_EQ(scene.model->getObject(ring[0])->position.x, -7168.0f);
    for (int32_t id : ring) {
      const CViewObjectClip* shared = nullptr;
      for (uint32_t p = 0; p < c.players; ++p) {
        int held = 0;
        for (CViewObject<C3DView>* o : scene.views[p]->_objects) {
          auto* clip = dynamic_cast<CViewObjectClip*>(o);
          if (clip == nullptr || clip->modelObjectId != id) continue;
          ++held;
          EXPECT_TRUE(shared == nullptr || shared == clip) << "one object for every view";
          shared = clip;
        }
        EXPECT_EQ(held, 1) << "tile " << id << " view " << p;
      }
      ASSERT_NE(shared, nullptr);
      EXPECT_EQ(shared->descriptionId, scene.worldView->offtileDescId);
      EXPECT_EQ(shared->clipType, CLIP_TYPE_TRICLIP);
      EXPECT_EQ(shared->overrideObjectFarClipDepthSquared, CWorldModel::terrainFarClipDepthSquared);
      EXPECT_EQ(shared->overrideObjectLod1DepthSquared, CWorldModel::terrainLod1DepthSquared);
      EXPECT_EQ(std::count(C3DView::_recycleBin->_objects.begin(), C3DView::_recycleBin->_objects.end(), shared), 1);
    }
    EXPECT_GE(C3DView::_recycleBin->_objects.size(), binBefore + 12);
  }
}

// Barriers (kind 29) naming an ambient sound get the race's sound once each,
// unless the world view's bit 0 holds the sounds back; other kinds never.
TEST_F(WorldViewPicture, EachBarrierWithAnAmbientSoundGetsItOnceUnlessTheFlagHoldsThemBack) {
  auto* saved = CWorldView::ambientSoundHook;
  CWorldView::ambientSoundHook = HookCalls::note;
  for (uint32_t flags : {0u, 1u}) {
    HeapGuard guard;
    HookCalls::calls.clear();
    {
      Scene scene(objectsWorld(false), 1);
      ASSERT_EQ(scene.worldView->loaded.fault, nullptr);
      EXPECT_EQ(scene.worldView->_flags, 0u);
      scene.worldView->_flags = flags;
      scene.worldView->addObjectsToWorld();
      const auto barriers = viewedObjects<CPhysStaticRigidObject>(scene);
      std::vector<std::pair<int, int>> want;
      for (const auto& [object, view] : barriers)
        if (dynamic_cast<CPhysDynamicRigidObject*>(object) == nullptr &&
            view->descriptionId == CSubtileModel::firstObjectId + track_test::kBarrier)
          want.emplace_back(view->modelObjectId, 3);
      ASSERT_EQ(want.size(), 2u) << "the fixture places two barriers";
      if (flags == 0) {
        EXPECT_EQ(HookCalls::calls, want);
      } else {
        EXPECT_TRUE(HookCalls::calls.empty());
      }
    }
    HookCalls::calls.clear();
    HookCalls::calls.shrink_to_fit();
  }
  CWorldView::ambientSoundHook = saved;
}

// Past the objects' far distance a barrier is still drawn, at level 2, and a
// cone is not; near, a cone at level 0 is woken: 60 updates, unpinned.
TEST_F(WorldViewPicture, AFarBarrierStaysAtLevelTwoAFarConeGoesAndANearConeIsWoken) {
  HeapGuard guard;
  Scene scene(objectsWorld(false), 1);
  ASSERT_EQ(scene.worldView->loaded.fault, nullptr);
  scene.worldView->addObjectsToWorld();
  // Between the first barrier (2000, 2000) and the cone (4000, 2000), looking at them from the -z side.
  scene.look(0, qmVector3d(3000.0f, kGroundY - 600.0f, 200.0f), 20.0f);
  std::vector<std::pair<CPhysStaticRigidObject*, CWorldViewObject*>> barriers;
  for (const auto& b : viewedObjects<CPhysStaticRigidObject>(scene))
    if (b.first->position.z < 3000.0f && b.second->descriptionId == CSubtileModel::firstObjectId + track_test::kBarrier)
      barriers.push_back(b);
  const auto cones = viewedObjects<CPhysDynamicRigidObject>(scene);
  ASSERT_EQ(barriers.size(), 1u);
  ASSERT_EQ(cones.size(), 1u);
  CPhysDynamicRigidObject* cone = cones[0].first;
  ASSERT_NE(cone->getRigidBody(0), nullptr);
  auto pixelsOf = [&](const C3DViewObject* o) {
    const auto& list = scene.views[0]->_objects;
    const auto at = std::find(list.begin(), list.end(), o);
    const uint32_t tag = viewObjectDrawTag(0, uint32_t(at - list.begin()));
    const uint32_t w = gsWriterMapWidth(), h = gsWriterMapHeight();
    const GsWriter* map = gsWriterMapData();
    int n = 0;
    for (size_t i = 0; map != nullptr && i < size_t(w) * h; ++i) n += map[i].tag == tag;
    return n;
  };

  // Near: both at level 0, the cone woken.
  C3DViewObject::setDrawingThresholds(TRACKTYPE_BAJA, false);
  cone->activeTime = 3;
  cone->getRigidBody(0)->setPinned(true);
  scene.picture();
  EXPECT_EQ(barriers[0].second->LOD, 0);
  EXPECT_EQ(cones[0].second->LOD, 0);
  EXPECT_GT(pixelsOf(barriers[0].second), 0);
  EXPECT_GT(pixelsOf(cones[0].second), 0);
  EXPECT_EQ(cone->activeTime, 60);
  EXPECT_FALSE(cone->getRigidBody(0)->isPinned());

  // Past the far distance.
  C3DViewObject::objectLod1DepthSquared = 1;
  C3DViewObject::objectLod2DepthSquared = 2;
  C3DViewObject::objectFarClipDepthSquared = 3;
  cone->activeTime = 3;
  cone->getRigidBody(0)->setPinned(true);
  scene.picture();
  EXPECT_EQ(barriers[0].second->LOD, 2);
  EXPECT_GT(pixelsOf(barriers[0].second), 0);
  EXPECT_EQ(cones[0].second->LOD, -1);
  EXPECT_EQ(pixelsOf(cones[0].second), 0);
  EXPECT_EQ(cone->activeTime, 3) << "only a cone drawn at level 0 is woken";
  EXPECT_TRUE(cone->getRigidBody(0)->isPinned());
}

}  // namespace

namespace {

// The addresses a chain's reference tags send (through CNT, NEXT, REF and REFE tags).
std::vector<uint32_t> chainRefs(uint32_t dmaAdr) {
  std::vector<uint32_t> out;
  uint32_t at = dmaAdr;
  for (int k = 0; k < 64; ++k) {
    const _sceDmaTag* tag = busPtrAs<_sceDmaTag>(at);
    const uint8_t id = tag->id & 0x70;
    if (id == kDmaCnt) {
      at += 16 * (1 + uint32_t(tag->qwc));
    } else if (id == kDmaNext) {
      at = tag->next;
    } else if (id == kDmaRef || id == kDmaRefe) {
      out.push_back(tag->next);
      if (id == kDmaRefe) break;
      at += 16;
    } else {
      break;
    }
  }
  return out;
}

enum class Upload { kNone, kLod0, kLod1New, kLod1Clip, kStitch0, kStitchCull, kStitchMulti };

Upload uploadOf(uint32_t dmaAdr) {
  const std::pair<const _ov_vu_program*, Upload> programs[] = {
      {&vu1TerrainLod0ClipNew, Upload::kLod0},       {&vu1TerrainLod1New, Upload::kLod1New},
      {&vu1TerrainLod1Clip, Upload::kLod1Clip},      {&vu1TerrainStitching0, Upload::kStitch0},
      {&vu1TerrainStitchingCull, Upload::kStitchCull}, {&vu1TerrainStitchingMultiTexture, Upload::kStitchMulti}};
  for (const auto& [p, u] : programs)
    if (dmaAdr == busAddr(p)) return u;
  return Upload::kNone;
}

struct Batches {
  static inline std::vector<int32_t> taskAt;  // the task count when each batch was drawn
  static inline int cacheOff = 0;
  static void note(int, int, int, int, const _RGBA_GEO*) {
    taskAt.push_back(ovDmaBuild->numTasks);
    cacheOff += textureCacheEnabled == 0;
  }
};

// The world view's picture: the far ground (levels 1 and 2) first, then the
// near ground (level 0), each subtile followed by its seams with the program
// of its level and clipping, then the decorations; each part only with its
// option bit (terrain 0x100, decorations 0x200, the bodies' wire frames 0x02).
TEST_F(WorldViewPicture, FarGroundThenNearGroundEachWithItsSeamsThenDecorationsEachByItsOptionBit) {
  HeapGuard guard;
  Scene scene(objectsWorld(false), 1);
  ASSERT_EQ(scene.worldView->loaded.fault, nullptr);
  scene.worldView->addObjectsToWorld();
  scene.look(0, qmVector3d(4000.0f, kGroundY - 10000.0f, 8000.0f), 70.0f);
  C3DViewObject::setDrawingThresholds(TRACKTYPE_BAJA, false);
  scene.picture();
  std::vector<uint32_t> depths;
  for (int32_t id : scene.worldView->viewList)
    if (scene.worldView->stvList[size_t(id)]->drawTerrain != 0) depths.push_back(scene.worldView->stvList[size_t(id)]->depth);
  ASSERT_GE(depths.size(), 6u);
  std::sort(depths.begin(), depths.end());
  CWorldModel::terrainLod1DepthSquared = depths[depths.size() / 3];
  CWorldModel::terrainLod2DepthSquared = depths[2 * depths.size() / 3];
  // A barrier's body as the world model's first switched-on object, for the wire frames.
  CPhysStaticRigidObject* barrier = nullptr;
  for (const auto& b : viewedObjects<CPhysStaticRigidObject>(scene))
    if (b.second->descriptionId == CSubtileModel::firstObjectId + track_test::kBarrier) barrier = b.first;
  ASSERT_NE(barrier, nullptr);
  scene.world->collisionObjects[0][0] = barrier;
  gsLogEnable(true);
  decorationBatchObserver = Batches::note;

  struct Case {
    int32_t options;
    bool terrain, decorations, lines;
  };
  const int32_t all = kGameOptionFeatureBits | 0x02;
  const Case cases[] = {{all, true, true, true},
                        {all & ~0x100, false, true, true},
                        {all & ~0x200, true, false, true},
                        {all & ~0x02, true, true, false}};
  for (const Case& c : cases) {
    options_.gameOptions = c.options;
    Batches::taskAt.clear();
    Batches::cacheOff = 0;
    gsLogClear();
    ovEngineBeginFrame();
    scene.views[0]->update(0.0f);
    const int32_t first = ovDmaBuild->numTasks;
    scene.views[0]->render();
    const std::vector<Task> tasks = tasksFrom(first);
    // Uploads of the detail bitmap the near subtiles share, read while the chains stand.
    const uint32_t detail = CSubtileModel::detailBitmap->fsBitmap.pixdata;
    int detailUploads = 0;
    for (int32_t i = first; i < ovDmaBuild->numTasks; ++i) {
      if (ovDmaBuild->dma[i].channel != 2) continue;
      const std::vector<uint32_t> refs = chainRefs(ovDmaBuild->dma[i].dmaAdr);
      detailUploads += std::find(refs.begin(), refs.end(), detail) != refs.end();
    }
    ovPrimSendBuffers();
    ovEngineEndFrame();
    ovEngineBeginFrame();
    ovEngineEndFrame();
    EXPECT_EQ(textureCacheEnabled, 1u);

    // The subtiles drawn and those drawing a seam, by the levels the picture chose.
    int drawn = 0, seamed = 0, far = 0;
    auto isDrawn = [&](int32_t id) {
      return id >= 0 && scene.worldView->stvList[size_t(id)]->LOD != -1 &&
             scene.worldView->stvList[size_t(id)]->drawTerrain != 0;
    };
    for (int32_t id : scene.worldView->viewList) {
      const CSubtileViewPS2* v = scene.worldView->stvList[size_t(id)];
      if (!isDrawn(id)) continue;
      ++drawn;
      far += v->LOD != 0;
      seamed += isDrawn(v->bottomEdgeId) || isDrawn(v->rightEdgeId);
    }
    ASSERT_GT(far, 0);
    ASSERT_LT(far, drawn);
    std::vector<Upload> uploads;
    int32_t lastTerrainTask = -1;
    for (size_t i = 0; i < tasks.size(); ++i) {
      const Upload u = uploadOf(tasks[i].dmaAdr);
      if (u == Upload::kNone) continue;
      uploads.push_back(u);
      lastTerrainTask = first + int32_t(i);
    }
    if (!c.terrain) {
      EXPECT_TRUE(uploads.empty());
    } else {
      int subtiles = 0, seams = 0;
      bool nearBegun = false;
      for (size_t i = 0; i < uploads.size(); ++i) {
        const Upload u = uploads[i];
        if (u == Upload::kLod0 || u == Upload::kLod1New || u == Upload::kLod1Clip) {
          ++subtiles;
          if (u == Upload::kLod0) nearBegun = true;
          EXPECT_FALSE(nearBegun && u != Upload::kLod0) << "far ground after near ground at upload " << i;
          continue;
        }
        ++seams;
        ASSERT_GT(i, 0u);
        const Upload before = uploads[i - 1];
        const Upload want = before == Upload::kLod0      ? Upload::kStitchMulti
                            : before == Upload::kLod1New ? Upload::kStitch0
                                                         : Upload::kStitchCull;
        EXPECT_EQ(u, want) << "seam upload " << i << " after its subtile's";
      }
      EXPECT_EQ(subtiles, drawn);
      EXPECT_EQ(seams, seamed);
      // The near ground loads with the texture cache on: the detail bitmap its subtiles share goes up once.
      ASSERT_GE(drawn - far, 2);
      EXPECT_EQ(detailUploads, 1);
    }
    if (!c.decorations) {
      EXPECT_TRUE(Batches::taskAt.empty());
    } else {
      ASSERT_FALSE(Batches::taskAt.empty());
      EXPECT_GE(Batches::taskAt.front(), lastTerrainTask + 1) << "decorations after the ground";
      EXPECT_EQ(Batches::cacheOff, 0);
    }
    int lines = 0;
    for (uint32_t i = 0; i < gsLogCount(); ++i) {
      const GsLogEntry& e = gsLogEntries()[i];
      lines += e.kind == kGsLogPrimitive && e.tag == viewObjectDrawTag(0, 0) && (e.prim & 7) == 1;
    }
    EXPECT_EQ(lines > 0, c.lines) << lines;
    const uint32_t w = gsWriterMapWidth(), h = gsWriterMapHeight();
    const GsWriter* map = gsWriterMapData();
    ASSERT_NE(map, nullptr);
    int ground = 0;
    for (size_t i = 0; i < size_t(w) * h; ++i) ground += terrainProgram(map[i].program);
    EXPECT_EQ(ground > 0, c.terrain);
  }
  decorationBatchObserver = nullptr;
  gsLogEnable(false);
  scene.world->collisionObjects[0][0] = nullptr;
  Batches::taskAt.clear();
  Batches::taskAt.shrink_to_fit();
}

// Instances a view drew, per (type, level, pass).
using Counts = std::map<std::tuple<int, int, int>, int>;
struct Instances {
  static inline Counts* into = nullptr;
  static void note(int type, int level, int pass, int count, const _RGBA_GEO*) {
    if (into != nullptr) (*into)[{type, level, pass}] += count;
  }
};

// The count from the records: every record of every visible subtile drawn, by
// its depth from the view's camera and its type's rules.
Counts countFromRecords(CWorldView* wv, const qmVector3d& eye) {
  Counts c;
  for (int32_t id : wv->viewList) {
    const CSubtileViewPS2* v = wv->stvList[size_t(id)];
    if (v->LOD == -1) continue;
    const CSubtileModel* m = v->subtileModel;
    for (size_t t = 0; t < m->objectList.size(); ++t) {
      const auto* first = static_cast<const uint8_t*>(m->objectList[t]);
      if (first == nullptr) continue;
      const CObjectDescription* d =
          CResourceStorage<CObjectDescription>::instance.get(CSubtileModel::firstObjectId + int(t));
      if (d == nullptr) continue;
      const bool shared = d->numUniqueGeometry == 1;
      const DecorationThresholds th = decorationThresholds(d->typeInfo != nullptr ? d->typeInfo->objType : 0);
      uint32_t n;
      std::memcpy(&n, first - 16, 4);
      for (uint32_t r = 0; r < n; ++r) {
        _obj_layout rec;
        std::memcpy(&rec, first + sizeof(_obj_layout) * r, sizeof rec);
        const double dx = rec.position[0] - eye.x, dy = rec.position[1] - eye.y, dz = rec.position[2] - eye.z;
        const float depth = float(dx * dx + dy * dy + dz * dz) / 10000.0f;
        for (int pass = 0; pass < 2; ++pass) {
          int level = -1;
          float alpha = 0;
          if (decorationLevel(th, pass, shared, depth, &level, &alpha)) c[{int(t), level, pass}] += 1;
        }
      }
    }
  }
  return c;
}

// The Baja world in a two-player race, from three places: each view draws,
// per type, level and pass, as many instances as its camera's count from the records.
TEST_F(WorldViewPicture, BothViewsOfATwoPlayerRaceDrawTheDecorationsTheirRecordsCallFor) {
  static const std::vector<uint8_t> baja = [] {
    std::ifstream in(DataFolder::hostPath(QM_TEST_DATA_DIR, "WORLD\\b01.bin"), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  ASSERT_FALSE(baja.empty());
  HeapGuard guard;
  Scene scene(baja, 2);
  ASSERT_EQ(scene.worldView->loaded.fault, nullptr);
  scene.worldView->addObjectsToWorld();
  C3DViewObject::setDrawingThresholds(TRACKTYPE_BAJA, true);
  // The three subtiles with the most placed records, each seen from 1,500 short of its centre.
  std::vector<std::pair<int, const CSubtileModel*>> busiest;
  for (const CSubtileViewPS2* v : scene.worldView->stvList) {
    int n = 0;
    for (void* list : v->subtileModel->objectList) {
      uint32_t c = 0;
      if (list != nullptr) std::memcpy(&c, static_cast<const uint8_t*>(list) - 16, 4);
      n += int(c);
    }
    busiest.emplace_back(n, v->subtileModel);
  }
  std::sort(busiest.begin(), busiest.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  ASSERT_GE(busiest.size(), 3u);
  struct Place {
    float x, z, pitch, yaw;
  };
  Place places[3];
  for (int k = 0; k < 3; ++k) {
    const qmVector3d& c = busiest[size_t(k)].second->bBox.centerPoint;
    const float yaw = 120.0f * float(k);
    places[k] = {c.x - 1500.0f * std::sin(yaw * 3.14159265f / 180.0f), c.z - 1500.0f * std::cos(yaw * 3.14159265f / 180.0f),
                 15.0f, yaw};
  }
  decorationBatchObserver = Instances::note;
  int total = 0;
  std::set<std::tuple<int, int, int>> kinds;
  for (int k = 0; k < 3; ++k) {
    // Player 1 at this place, player 2 at the next.
    for (uint32_t p = 0; p < 2; ++p) {
      const Place& at = places[(k + p) % 3];
      scene.look(p, qmVector3d(at.x, scene.world->getHeightAt(at.x, at.z) - 500.0f, at.z), at.pitch, at.yaw);
    }
    ovEngineBeginFrame();
    for (uint32_t p = 0; p < 2; ++p) {
      Counts drawn;
      Instances::into = &drawn;
      scene.views[p]->update(0.0f);
      scene.views[p]->render();
      Instances::into = nullptr;
      const Counts want = countFromRecords(scene.worldView, scene.cameras[p]->position);
      EXPECT_EQ(drawn, want) << "place " << k << " player " << p;
      for (const auto& e : want) {
        total += e.second;
        kinds.insert(e.first);
      }
    }
    ovPrimSendBuffers();
    ovEngineEndFrame();
    ovEngineBeginFrame();
    ovEngineEndFrame();
  }
  decorationBatchObserver = nullptr;
  EXPECT_GT(total, 40);
  EXPECT_GE(kinds.size(), 6u) << "several types, levels and both passes";
}

}  // namespace

namespace {

// Mean luminance of the picture's pixels at the screen points of a stretch
// of track (s0 to s1 along line 0, across `share` of its half width), and
// the pixels it took; a pixel the other stretch also takes is left out.
struct Stretch {
  double s0, s1;
  std::set<std::pair<int, int>> pixels;
};

void stretchPixels(const tracks::TrackPlan& plan, const Projector& proj, Stretch& st) {
  for (double s = st.s0; s <= st.s1; s += 10.0) {
    const double half = 0.6 * plan.halfWidthAt(s);
    for (double o = -half; o <= half; o += 10.0) {
      double x, z;
      plan.line.at(s, o, x, z);
      float px, py;
      if (!proj.toPixel(float(x), float(-tracks::groundHeight(plan, x, z)), float(z), px, py)) continue;
      const int ix = int(std::lround(px)), iy = int(std::lround(py));
      if (ix >= 0 && iy >= 0 && ix < int(kGsScreenWidth) && iy < int(kGsScreenHeight)) st.pixels.insert({ix, iy});
    }
  }
}

// The frame buffer the picture was drawn into, as R, G, B bytes a pixel.
std::vector<uint8_t> framePixels() {
  const uint32_t w = kGsScreenWidth, h = kGsScreenHeight;
  const uint32_t bytes = ovFramePSM == 0 ? 4 : ovFramePSM == 1 ? 3 : 2;
  std::vector<uint8_t> raw(size_t(w) * h * bytes);
  std::vector<uint8_t> rgb(size_t(w) * h * 3, 0);
  if (!gsReadRect(GsRect{ovFrameFBP * 32, ovFrameFBW, ovFramePSM, 0, 0, w, h}, raw.data(), raw.size())) return rgb;
  for (size_t i = 0; i < size_t(w) * h; ++i) {
    if (bytes >= 3) {
      for (int c = 0; c < 3; ++c) rgb[3 * i + size_t(c)] = raw[bytes * i + size_t(c)];
    } else {
      const uint32_t v = uint32_t(raw[2 * i]) | uint32_t(raw[2 * i + 1]) << 8;
      for (int c = 0; c < 3; ++c) rgb[3 * i + size_t(c)] = uint8_t(((v >> (5 * c)) & 31) << 3);
    }
  }
  return rgb;
}

double meanLuminance(const std::vector<uint8_t>& rgb, const std::set<std::pair<int, int>>& pixels) {
  double sum = 0.0;
  for (const auto& [x, y] : pixels) {
    const uint8_t* p = rgb.data() + 3 * (size_t(y) * kGsScreenWidth + size_t(x));
    sum += 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
  }
  return pixels.empty() ? 0.0 : sum / double(pixels.size());
}

// A rider 30 m before a jump's face sees it stand out from the level track
// between him and its pre-load zone: on every jump of the kinds' first
// worlds, from 2.5 m above the line looking at the face, the face's pixels
// (its upper three quarters, across the middle of the track) differ in mean
// luminance from the track's 3-9 m before the pre-load zone by at least 12%.
TEST_F(WorldViewPicture, AJumpsFaceStandsOutFromTheLevelTrackBeforeIt) {
  for (const char* code : {"i04", "b01", "o01", "f01"}) {
    const tracks::TrackKind* kind = tracks::trackKindOf(code);
    ASSERT_NE(kind, nullptr);
    const tracks::TrackPlan& plan = tracks::trackPlan(*kind);
    std::ifstream in(DataFolder::hostPath(QM_TEST_DATA_DIR, std::string("WORLD\\") + code + ".bin"), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty()) << code;
    Scene scene(bytes, 1);
    ASSERT_EQ(scene.worldView->loaded.fault, nullptr) << code;
    C3DViewObject::setDrawingThresholds(kind->type, false);
    for (size_t j = 0; j < plan.jumps.size(); ++j) {
      const tracks::JumpPlan& jump = plan.jumps[j];
      double cx, cz, fx, fz;
      plan.line.at(jump.face0 - 3000.0, 0.0, cx, cz);
      plan.line.at((jump.face0 + jump.table0) / 2, 0.0, fx, fz);
      const float yaw = float(std::atan2(fx - cx, fz - cz) * 180.0 / 3.14159265358979);
      scene.look(0, qmVector3d(float(cx), float(-tracks::groundHeight(plan, cx, cz)) - 250.0f, float(cz)), 4.0f, yaw);
      scene.picture();
      const Projector proj(scene.views[0]);
      Stretch face{jump.face0 + 0.25 * (jump.table0 - jump.face0), jump.table0 - 20.0, {}};
      Stretch level{jump.preload0 - 900.0, jump.preload0 - 300.0, {}};
      stretchPixels(plan, proj, face);
      stretchPixels(plan, proj, level);
      for (auto it = face.pixels.begin(); it != face.pixels.end();) {
        if (level.pixels.erase(*it) != 0) {
          it = face.pixels.erase(it);
        } else {
          ++it;
        }
      }
      ASSERT_GE(face.pixels.size(), 50u) << code << " jump " << j;
      ASSERT_GE(level.pixels.size(), 50u) << code << " jump " << j;
      const std::vector<uint8_t> rgb = framePixels();
      const double yFace = meanLuminance(rgb, face.pixels), yLevel = meanLuminance(rgb, level.pixels);
      EXPECT_GE(std::fabs(yFace - yLevel), 0.12 * yLevel)
          << code << " jump " << j << ": face " << yFace << " (" << face.pixels.size() << " pixels), level track "
          << yLevel << " (" << level.pixels.size() << " pixels)";
    }
  }
}

}  // namespace
