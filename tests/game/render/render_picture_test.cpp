// Pictures of the race view read through draw tags: which view object wrote
// each pixel. A started engine, a camera in fixed-look mode at the origin
// looking along +z, pre-lit cubes drawn by the default view-object drawing,
// a particle quad drawn by the particle view; and the level-of-detail
// thresholds, the default drawing's pixel test, and the recycle bin's one
// deletion of an object two views share.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/heap.h"
#include "engine/frame/display_env.h"
#include "engine/frame/draw_env.h"
#include "engine/frame/draw_tag.h"
#include "engine/frame/engine_state.h"
#include "engine/frame/frame.h"
#include "engine/frame/prim.h"
#include "engine/frame/render_context.h"
#include "engine/base/quaternion.h"
#include "engine/geometry/geo_block.h"
#include "engine/start/engine_init.h"
#include "game/model/geometry.h"
#include "game/model/texture.h"
#include "game/model/model.h"
#include "game/model/resource_storage.h"
#include "game/model/timer.h"
#include "game/particles/particle_system.h"
#include "game/records/race_state.h"
#include "game/render/camera.h"
#include "game/render/camera_util.h"
#include "game/render/particle_view.h"
#include "game/render/view_3d.h"
#include "game/world/world_model.h"
#include "physics/dynamics/primitive_blueprint.h"
#include "physics/dynamics/rigid_body.h"
#include "platform/gs/draw_log.h"
#include "platform/gs/gs.h"
#include "platform/gs/transfer.h"
#include "platform/gs/writer_map.h"
#include "tests/game/model/console_capture.h"
#include "rigs/physics/mesh_builders.h"
#include "tools/qmbuild/geo_writer.h"
#include "tools/qmbuild/graphics_file_writer.h"
#include "tools/qmbuild/tracks/sky_arena.h"
#include "tools/qmbuild/tracks/track_kinds.h"

namespace {

// Where the pixels of one tag lie.
struct TagArea {
  int count = 0;
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  float cx() const { return 0.5f * static_cast<float>(x0 + x1); }
  float cy() const { return 0.5f * static_cast<float>(y0 + y1); }
};

TagArea areaOf(uint32_t tag) {
  TagArea a;
  const GsWriter* map = gsWriterMapData();
  if (map == nullptr) return a;
  const int w = static_cast<int>(gsWriterMapWidth()), h = static_cast<int>(gsWriterMapHeight());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (map[y * w + x].tag != tag) continue;
      ++a.count;
      a.x0 = std::min(a.x0, x);
      a.y0 = std::min(a.y0, y);
      a.x1 = std::max(a.x1, x);
      a.y1 = std::max(a.y1, y);
    }
  }
  return a;
}

// Draws a physics body's wire frame into its band's 3D view, as the debug views do.
class WireFrame : public C3DViewObject {
 public:
  WireFrame(int modelObject, Phys::RigidBody* body) : C3DViewObject(modelObject, -1), body_(body) {}
  void render(C3DView* view) override { CUtil::drawDebugRigidBody(body_, &view->_view3d, 255, 255, 255); }

 private:
  Phys::RigidBody* body_;
};

// An untextured square of half-size `half` pixels on the band's centre, in its back or front flat view.
class FlatSquare : public C3DViewObject {
 public:
  FlatSquare(int modelObject, bool back, float half) : C3DViewObject(modelObject, -1), back_(back), half_(half) {}
  void render(C3DView* view) override {
    ovDisplayActivateView(back_ ? &view->_backView2d : &view->_view2d);
    ovRenderContextDisable(kOvRenderTexture);
    _ov_quad q{};
    const float corners[4][2] = {{-half_, -half_}, {half_, -half_}, {half_, half_}, {-half_, half_}};
    _ov_vertex* v[4] = {&q.v1, &q.v2, &q.v3, &q.v4};
    for (int k = 0; k < 4; ++k) {
      v[k]->x = corners[k][0];
      v[k]->y = corners[k][1];
      v[k]->w = 1.0f;
      v[k]->r = 40;
      v[k]->g = 200;
      v[k]->b = 40;
      v[k]->a = 128;
    }
    ovPrimDrawQuad(&q);
  }

 private:
  bool back_;
  float half_;
};

class RenderPictureTest : public testing::Test {
 protected:
  void SetUp() override {
    ovEngineInit(0, nullptr);
    savedOptions_ = CQmGame::gameOptions;
    options_.gameOptions = 0x10000;
    CQmGame::gameOptions = &options_;
    savedGeometries_ = geometryResource;
    savedDescriptions_ = descriptionResource;
    geometryResource = &CResourceStorage<CGeometry>::instance;
    descriptionResource = &CResourceStorage<CObjectDescription>::instance;
    geometries_ = geometryResource->data.size();
    descriptions_ = descriptionResource->data.size();
    model_ = CModel::getModelPtr();
    for (int i = 0; i < 2; ++i) {
      cameras_[i] = new CCamera();
      cameraIds_[i] = model_->addObject(cameras_[i]);
      lookFromOrigin(cameras_[i]);
    }
    ovDrawTagsEnable(true);
    saved_ = {C3DViewObject::objectLod1DepthSquared, C3DViewObject::objectLod2DepthSquared,
              C3DViewObject::objectFarClipDepthSquared, CWorldModel::terrainLod1DepthSquared,
              CWorldModel::terrainLod2DepthSquared, CWorldModel::terrainFarClipDepthSquared};
  }
  void TearDown() override {
    C3DViewObject::objectLod1DepthSquared = saved_[0];
    C3DViewObject::objectLod2DepthSquared = saved_[1];
    C3DViewObject::objectFarClipDepthSquared = saved_[2];
    CWorldModel::terrainLod1DepthSquared = saved_[3];
    CWorldModel::terrainLod2DepthSquared = saved_[4];
    CWorldModel::terrainFarClipDepthSquared = saved_[5];
    ovDrawTagsEnable(false);
    if (ovEngineBeginFrameOccured) ovEngineEndFrame();
    for (C3DView* v : views_) delete v;
    views_.clear();
    delete CParticleSystem::instance;
    delete model_;
    delete CTimer::timerPtr;
    for (std::size_t i = geometries_; i < geometryResource->data.size(); ++i) delete geometryResource->data[i];
    for (std::size_t i = descriptions_; i < descriptionResource->data.size(); ++i)
      delete descriptionResource->data[i];
    // Back as they were, their arrays too (heap checks of later tests count the blocks).
    geometryResource->data.resize(geometries_);
    descriptionResource->data.resize(descriptions_);
    geometryResource->data.shrink_to_fit();
    descriptionResource->data.shrink_to_fit();
    for (void* b : blocks_) x_free(b);
    CQmGame::gameOptions = savedOptions_;
    geometryResource = savedGeometries_;
    descriptionResource = savedDescriptions_;
  }

  static void lookFromOrigin(CCamera* c) {
    c->SetMode(4);
    c->position = qmVector3d(0, 0, 0);
    c->tryLookPos = qmVector3d(0, 0, 1000);
    c->update(0.0f);
  }
  void makeViews(uint32_t n) {
    for (uint32_t p = 0; p < n; ++p) {
      views_.push_back(new C3DView(p, n));
      views_.back()->_cameraID = cameraIds_[p];
    }
  }
  // A description of `levels` levels of detail, each `mesh`'s geometry (the race's sky has three).
  int32_t meshDescription(const GeoMesh& mesh, int levels = 3) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(geoWriteBlock(mesh, GeoBlockKind::kPlain, bytes, &error)) << error;
    auto* block = static_cast<uint8_t*>(x_fn_malloc(static_cast<int>(bytes.size()), "mesh", 0));
    std::memcpy(block, bytes.data(), bytes.size());
    blocks_.push_back(block);
    auto* description = new CObjectDescription();
    const int32_t geometry = geometryResource->add(new CGeometry(block));
    for (int l = 0; l < levels; ++l) description->geometryIdList.push_back(geometry);
    return descriptionResource->add(description);
  }
  // A description of `levels` levels of detail, each a pre-lit cube of half-size `half`.
  int32_t cubeDescription(float half, int levels = 1) {
    GeoMesh mesh = geoCubeMesh(half);
    mesh.lit = false;
    for (GeoMaterial& m : mesh.materials)
      for (GeoRun& r : m.runs)
        for (GeoVertex& v : r.vertices) {
          v.rgba[0] = 200;
          v.rgba[1] = 100;
          v.rgba[2] = 50;
          v.rgba[3] = 128;
        }
    return meshDescription(mesh, levels);
  }
  // A model object at `at` and its view object (of type T) in every view.
  template <typename T = C3DViewObject>
  T* objectAt(qmVector3d at, int32_t description) {
    auto* object = new CModelObject();
    object->position = at;
    Q_Identity(&object->qOrientation);
    auto* view = new T(model_->addObject(object), description);
    for (C3DView* v : views_) v->insertObject(view);
    return view;
  }
  // The particle system drawing for the first view through its camera, and its view object there.
  CParticleView* particleView() {
    CParticleSystem* system = CParticleSystem::getInstance();
    system->cameraId[0] = cameraIds_[0];
    system->viewPtr[0] = &views_[0]->_view3d;
    auto* view = new CParticleView(model_->addObject(new CModelObject()), -1);
    views_[0]->insertObject(view);
    return view;
  }
  // One picture: the views updated and rendered, then the list run into the frame buffer.
  void picture() {
    ovEngineBeginFrame();
    for (C3DView* v : views_) {
      v->update(0.0f);
      v->render();
      ovPrimSendBuffers();
    }
    ovEngineEndFrame();
    ovEngineBeginFrame();  // runs the picture's list
    ovEngineEndFrame();
  }

  CGameOptions options_;
  CGameOptions* savedOptions_ = nullptr;
  CModel* model_ = nullptr;
  CCamera* cameras_[2] = {};
  int32_t cameraIds_[2] = {-1, -1};
  std::vector<C3DView*> views_;
  std::vector<void*> blocks_;
  std::size_t geometries_ = 0, descriptions_ = 0;
  std::vector<uint32_t> saved_;
  CResourceStorage<CGeometry>* savedGeometries_ = nullptr;
  CResourceStorage<CObjectDescription>* savedDescriptions_ = nullptr;
};

TEST(DrawingThresholds, ByTrackTypeWithTheSplitScreenScalingOfTheLevelTwoAndFarDistances) {
  struct Case {
    int32_t type;
    bool split;
    uint32_t object[3], terrain[3];
  };
  const Case cases[] = {
      {TRACKTYPE_BAJA, false, {6400, 62500, 250000}, {10000, 57600, 640000}},
      {TRACKTYPE_BAJA, true, {6400, 40000, 90000}, {10000, 36864, 230400}},
      {TRACKTYPE_INDOOR, true, {2500, 5184, 11664}, {8100, 14400, 57600}},
      {TRACKTYPE_FREESTYLE, false, {10000, 62500, 250000}, {10000, 90000, 360000}},
  };
  const uint32_t saved[6] = {C3DViewObject::objectLod1DepthSquared,   C3DViewObject::objectLod2DepthSquared,
                             C3DViewObject::objectFarClipDepthSquared, CWorldModel::terrainLod1DepthSquared,
                             CWorldModel::terrainLod2DepthSquared,     CWorldModel::terrainFarClipDepthSquared};
  for (const Case& c : cases) {
    C3DViewObject::setDrawingThresholds(c.type, c.split);
    EXPECT_EQ(C3DViewObject::objectLod1DepthSquared, c.object[0]) << c.type << c.split;
    EXPECT_EQ(C3DViewObject::objectLod2DepthSquared, c.object[1]) << c.type << c.split;
    EXPECT_EQ(C3DViewObject::objectFarClipDepthSquared, c.object[2]) << c.type << c.split;
    EXPECT_EQ(CWorldModel::terrainLod1DepthSquared, c.terrain[0]) << c.type << c.split;
    EXPECT_EQ(CWorldModel::terrainLod2DepthSquared, c.terrain[1]) << c.type << c.split;
    EXPECT_EQ(CWorldModel::terrainFarClipDepthSquared, c.terrain[2]) << c.type << c.split;
  }
  C3DViewObject::objectLod1DepthSquared = saved[0];
  C3DViewObject::objectLod2DepthSquared = saved[1];
  C3DViewObject::objectFarClipDepthSquared = saved[2];
  CWorldModel::terrainLod1DepthSquared = saved[3];
  CWorldModel::terrainLod2DepthSquared = saved[4];
  CWorldModel::terrainFarClipDepthSquared = saved[5];
}

TEST_F(RenderPictureTest, CubesLandWhereTheCameraSeesThem) {
  makeViews(1);
  const int32_t cube = cubeDescription(100);
  objectAt(qmVector3d(0, 0, 2000), cube);
  objectAt(qmVector3d(800, 0, 3000), cube);
  objectAt(qmVector3d(0, -800, 3000), cube);
  picture();
  const TagArea ahead = areaOf(viewObjectDrawTag(0, 0));
  const TagArea right = areaOf(viewObjectDrawTag(0, 1));
  const TagArea up = areaOf(viewObjectDrawTag(0, 2));
  ASSERT_GT(ahead.count, 0);
  EXPECT_NEAR(ahead.cx(), 320.0f, 2.0f);
  EXPECT_NEAR(ahead.cy(), 224.0f, 2.0f);
  ASSERT_GT(right.count, 0);
  EXPECT_GT(right.cx(), 330.0f);
  ASSERT_GT(up.count, 0);
  EXPECT_LT(up.cy(), 224.0f);  // y grows downward: -y is up
}

TEST_F(RenderPictureTest, InSplitScreenEachViewsTagsStayInItsOwnBand) {
  makeViews(2);
  objectAt(qmVector3d(0, 0, 2000), cubeDescription(300));
  picture();
  const TagArea top = areaOf(viewObjectDrawTag(0, 0));
  const TagArea bottom = areaOf(viewObjectDrawTag(1, 0));
  ASSERT_GT(top.count, 0);
  ASSERT_GT(bottom.count, 0);
  EXPECT_GE(top.y0, 0);
  EXPECT_LT(top.y1, 224);
  EXPECT_GE(bottom.y0, 224);
  EXPECT_LT(bottom.y1, 448);
  EXPECT_NEAR(top.cy(), 112.0f, 3.0f);
  EXPECT_NEAR(bottom.cy(), 336.0f, 3.0f);
}

TEST_F(RenderPictureTest, TheLevelOfDetailFollowsTheBajaThresholdsAndTheFarOneDrawsNothing) {
  C3DViewObject::setDrawingThresholds(TRACKTYPE_BAJA, false);
  makeViews(1);
  const int32_t cube = cubeDescription(50, 3);
  struct Case {
    float z;
    int32_t lod;
  };
  const Case cases[] = {{8000, 0}, {8001, 1}, {25000, 1}, {25001, 2}, {50000, 2}, {50001, -1}};
  for (const Case& c : cases) {
    auto* o = objectAt<CViewObjectClip>(qmVector3d(0, 0, c.z), cube);
    o->overrideObjectLod1DepthSquared = C3DViewObject::objectLod1DepthSquared;
    o->overrideObjectLod2DepthSquared = C3DViewObject::objectLod2DepthSquared;
    o->overrideObjectFarClipDepthSquared = C3DViewObject::objectFarClipDepthSquared;
  }
  gsLogEnable(true);
  gsLogClear();
  picture();
  std::vector<int> drawnBy(6, 0);
  for (uint32_t i = 0; i < gsLogCount(); ++i) {
    const uint32_t tag = gsLogEntries()[i].tag;
    if (tag >= 1 && tag <= 6) ++drawnBy[tag - 1];
  }
  gsLogEnable(false);
  for (int k = 0; k < 6; ++k) {
    auto* o = static_cast<C3DViewObject*>(views_[0]->_objects[static_cast<std::size_t>(k)]);
    EXPECT_EQ(o->LOD, cases[k].lod) << cases[k].z;
    EXPECT_EQ(drawnBy[static_cast<std::size_t>(k)] > 0, cases[k].lod >= 0) << cases[k].z;
  }
  EXPECT_EQ(static_cast<C3DViewObject*>(views_[0]->_objects[5])->drawWithClipping, CLIP_OFFSCREEN);
}

TEST_F(RenderPictureTest, TheDefaultDrawingTestsAlphaAboveAHundredAndDepthAndCullsTriangles) {
  makeViews(1);
  objectAt(qmVector3d(0, 0, 2000), cubeDescription(100));
  ovDisplaySetMode(0);
  ovEngineBeginFrame();
  views_[0]->render();
  // ATE 1, ATST 6, AREF 100, AFAIL 0, no destination alpha test, ZTE 1, ZTST 2.
  const uint64_t test = 1 | 6u << 1 | 100u << 4 | 1u << 16 | 2u << 17;
  EXPECT_EQ(defaultEnv1.gs_draw.test.data, test);
  EXPECT_EQ(defaultEnv2.gs_draw.test.data, test);
  EXPECT_EQ(ovDisplayGetMode(), 0x40000u);
  ovEngineEndFrame();
}

TEST_F(RenderPictureTest, AClipObjectsOwnFarThresholdStopsItsDrawing) {
  makeViews(1);
  C3DViewObject::objectFarClipDepthSquared = 1000000;
  auto* o = objectAt<CViewObjectClip>(qmVector3d(0, 0, 1005), cubeDescription(50));  // depth 101
  o->overrideObjectLod1DepthSquared = 10;
  o->overrideObjectLod2DepthSquared = 50;
  o->overrideObjectFarClipDepthSquared = 100;
  picture();
  EXPECT_EQ(o->LOD, -1);
  EXPECT_EQ(o->depth, 101u);
  EXPECT_EQ(areaOf(viewObjectDrawTag(0, 0)).count, 0);
}

TEST_F(RenderPictureTest, AFacingQuadParticleAheadIsDrawnAtTheCentreByTheParticleView) {
  makeViews(1);
  CParticleSystem* system = CParticleSystem::getInstance();
  CParticleView* particles = particleView();
  CQuadParticle quad;
  quad.pos = qmVector3d(0, 0, 1000);
  quad.flags = 0x08 | 0x10;
  quad.duration = 100;
  quad.size = qmVector3d(100, 0, 100);
  quad.color = CColorRGBA(128, 128, 128, 128);
  system->emitParticle(&quad);
  cameras_[0]->setupCamera(views_[0]);  // the basis the system reads
  system->update(0.0f);
  ASSERT_EQ(system->sortPList[0].size(), 1u);
  picture();
  const TagArea a = areaOf(viewObjectDrawTag(0, 0));
  ASSERT_GT(a.count, 0);
  EXPECT_NEAR(a.cx(), 320.0f, 2.0f);
  EXPECT_NEAR(a.cy(), 224.0f, 2.0f);
  EXPECT_EQ(particles->texturesLoaded, 0u);
}

// The particle view draws a draw list as it stands: at most its first 2000
// entries, and a texture is loaded only when the index changes between
// textured particles. An untextured particle between two of the same texture
// costs no second load, yet the one after it is drawn textured again; an index
// outside the texture store loads nothing.
TEST_F(RenderPictureTest, TheParticleViewDrawsTwoThousandAndLoadsATextureOnlyWhenItsIndexChanges) {
  makeViews(1);
  CParticleSystem* system = CParticleSystem::getInstance();
  CParticleView* view = particleView();
  // Short lines and small quads 1000 ahead, each a little to the right of the last.
  std::vector<CLineParticle> lines(2500);
  std::vector<CQuadParticle> quads(3);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const float x = static_cast<float>(i % 10) * 30.0f - 150.0f;
    lines[i].worldVerts[0] = qmVector3d(x - 10, 0, 1000);
    lines[i].worldVerts[1] = qmVector3d(x + 10, 0, 1000);
    lines[i].color = CColorRGBA(128, 128, 128, 128);
  }
  for (std::size_t i = 0; i < quads.size(); ++i) {
    CQuadParticle& q = quads[i];
    const float x = static_cast<float>(i) * 30.0f - 30.0f;
    q.worldVerts[0] = qmVector3d(x - 10, -10, 1000);
    q.worldVerts[1] = qmVector3d(x + 10, -10, 1000);
    q.worldVerts[2] = qmVector3d(x + 10, 10, 1000);
    q.worldVerts[3] = qmVector3d(x - 10, 10, 1000);
    q.color = CColorRGBA(128, 128, 128, 128);
  }
  // The primitives the first n particles of `list` put on screen, and how many of them were textured.
  const auto drawn = [&](auto& list, std::size_t n, int* textured = nullptr) {
    system->sortPList[0].clear();
    for (std::size_t i = 0; i < n; ++i) system->sortPList[0].push_back(&list[i]);
    gsLogEnable(true);
    gsLogClear();
    picture();
    int count = 0;
    for (uint32_t i = 0; i < gsLogCount(); ++i) {
      const GsLogEntry& e = gsLogEntries()[i];
      if (e.kind != kGsLogPrimitive || e.tag != viewObjectDrawTag(0, 0)) continue;
      ++count;
      if (textured != nullptr && (e.prim & 16) != 0) ++*textured;
    }
    gsLogEnable(false);
    return count;
  };
  EXPECT_EQ(drawn(lines, 1), 1);
  EXPECT_EQ(drawn(lines, 2500), 2000);
  EXPECT_EQ(drawn(lines, 1999), 1999);
  const int perQuad = drawn(quads, 1);
  ASSERT_GT(perQuad, 0);

  std::vector<uint8_t> image;
  std::string error;
  ASSERT_TRUE(gfxWriteIndexed(8, 8, 8, std::vector<uint8_t>(64, 1), {{0, 0, 0, 255}, {200, 200, 200, 255}}, {},
                              image, &error))
      << error;
  const std::size_t textures = CResourceStorage<CTexture>::instance.data.size();
  int32_t ids[2];
  for (int32_t& id : ids) {
    auto* at = static_cast<uint8_t*>(x_fn_malloc(static_cast<int>(image.size()), "particle texture", 0));
    std::memcpy(at, image.data(), image.size());
    blocks_.push_back(at);
    id = CResourceStorage<CTexture>::instance.add(
        new CTexture(reinterpret_cast<_FS_BITMAP*>(at), static_cast<int32_t>(image.size())));
  }
  struct Case {
    std::vector<int32_t> texIDs;
    uint32_t loads;
    int texturedQuads;
  };
  const int32_t a = ids[0], b = ids[1], outside = 100000;
  const Case cases[] = {
      {{a, a}, 1, 2},
      {{a, -1, a}, 1, 2},  // the plain one keeps the remembered index
      {{a, b, a}, 3, 3},
      {{-1, -1}, 0, 0},
      {{outside, outside}, 0, 2},  // nothing to load
  };
  for (const Case& c : cases) {
    for (std::size_t i = 0; i < c.texIDs.size(); ++i) quads[i].texID = c.texIDs[i];
    int textured = 0;
    drawn(quads, c.texIDs.size(), &textured);
    EXPECT_EQ(view->texturesLoaded, c.loads) << c.texIDs.size() << " " << c.loads;
    EXPECT_EQ(textured, c.texturedQuads * perQuad) << c.texIDs.size() << " " << c.loads;
  }
  system->sortPList[0].clear();
  for (std::size_t i = textures; i < CResourceStorage<CTexture>::instance.data.size(); ++i)
    delete CResourceStorage<CTexture>::instance.data[i];
  CResourceStorage<CTexture>::instance.data.resize(textures);
  CResourceStorage<CTexture>::instance.data.shrink_to_fit();
}

// Dust is tested against the depth drawn before it and writes none, and the
// render state it changes is back as it was, already queued for the GS, when
// the view object returns. A cube 1000 ahead; behind it at 1500 a wide quad,
// in front of it at 600 and 750 two small ones over its middle: the cube hides
// the wide quad, the small ones draw over the cube, and the depth at the
// middle stays the cube's.
TEST_F(RenderPictureTest, ParticlesAreTestedAgainstTheDepthBeforeThemWriteNoneAndPutTheRenderStateBack) {
  makeViews(1);
  CParticleSystem* system = CParticleSystem::getInstance();
  objectAt(qmVector3d(0, 0, 1000), cubeDescription(200));
  CParticleView* particles = particleView();
  const auto square = [](CQuadParticle& q, float half, float z) {
    q.worldVerts[0] = qmVector3d(-half, -half, z);
    q.worldVerts[1] = qmVector3d(half, -half, z);
    q.worldVerts[2] = qmVector3d(half, half, z);
    q.worldVerts[3] = qmVector3d(-half, half, z);
    q.color = CColorRGBA(128, 128, 128, 64);
  };
  std::vector<CQuadParticle> quads(3);
  square(quads[0], 600, 1500);
  square(quads[1], 20, 600);
  square(quads[2], 30, 750);
  const auto depthAtCentre = [] {
    uint32_t z = 0;
    EXPECT_TRUE(gsReadRect(GsRect{ovZBufferFBP * 32, ovFrameFBW, ovZBufferPSM, 320, 224, 1, 1}, &z, sizeof z));
    return z & 0xFFFFFF;
  };
  picture();
  const uint32_t cubeDepth = depthAtCentre();
  ASSERT_NE(cubeDepth, 0u);
  for (CQuadParticle& q : quads) system->sortPList[0].push_back(&q);
  picture();

  const GsWriter* map = gsWriterMapData();
  ASSERT_NE(map, nullptr);
  const auto tagAt = [&](int x, int y) { return map[y * static_cast<int>(gsWriterMapWidth()) + x].tag; };
  const uint32_t cube = viewObjectDrawTag(0, 0), dust = viewObjectDrawTag(0, 1);
  EXPECT_EQ(tagAt(320 + 150, 224), dust) << "beside the cube, the wide quad";
  EXPECT_EQ(tagAt(320 + 60, 224), cube) << "the cube hides the quad behind it";
  EXPECT_EQ(tagAt(320, 224), dust) << "the quads in front draw over the cube";
  EXPECT_EQ(depthAtCentre(), cubeDepth) << "the dust wrote depth";

  // The state before the particle view draws again (the view active, as the picture left it), and after.
  ovEngineBeginFrame();
  ovDisplayActivateView(&views_[0]->_view3d);
  const _ov_render_context context = ovRenderContext;
  const _ov_render_environment environments[2] = {renderEnvironment[0], renderEnvironment[1]};
  const uint32_t switches[4] = {ovPrimTexture, ovPrimShading, ovPrimFog, ovPrimAlpha};
  particles->render(views_[0]);
  EXPECT_EQ(particles->drawn, 3u);
  EXPECT_EQ(std::memcmp(&ovRenderContext, &context, sizeof context), 0) << "the render context";
  EXPECT_EQ(std::memcmp(renderEnvironment, environments, sizeof environments), 0) << "both render environments";
  const uint32_t now[4] = {ovPrimTexture, ovPrimShading, ovPrimFog, ovPrimAlpha};
  EXPECT_EQ(std::memcmp(now, switches, sizeof now), 0) << "texturing, shading, fog and alpha";
  EXPECT_EQ(ovPrimNewDrawEnvironment, 0u) << "the restored environments went out at once";
  EXPECT_EQ(ovPrimBuild->dirty, 0u) << "nothing waits for a later primitive";
  ovPrimSendBuffers();
  ovEngineEndFrame();
  system->sortPList[0].clear();
}

// 2000 quads (more than the primitive buffer holds) and a square in the front
// flat view drawn after them: the square is drawn, and of the quads the
// nearest (last in the list) are, the farthest left out.
TEST_F(RenderPictureTest, AParticleListTooLongForThePrimitiveBufferLeavesOutItsFarthestNotWhatFollows) {
  makeViews(1);
  CParticleSystem* system = CParticleSystem::getInstance();
  particleView();
  views_[0]->insertObject(new FlatSquare(model_->addObject(new CModelObject()), false, 20.0f));
  std::vector<CQuadParticle> quads(2000);
  for (std::size_t i = 0; i < quads.size(); ++i) {
    CQuadParticle& q = quads[i];
    // The first quad at the top left, the last at the bottom right; the rest in between off the square.
    const float x = i == 0 ? -300.0f : i + 1 == quads.size() ? 300.0f : 0.0f;
    const float y = i == 0 ? -300.0f : i + 1 == quads.size() ? 300.0f : -200.0f;
    q.worldVerts[0] = qmVector3d(x - 10, y - 10, 1000);
    q.worldVerts[1] = qmVector3d(x + 10, y - 10, 1000);
    q.worldVerts[2] = qmVector3d(x + 10, y + 10, 1000);
    q.worldVerts[3] = qmVector3d(x - 10, y + 10, 1000);
    q.color = CColorRGBA(128, 128, 128, 128);
    system->sortPList[0].push_back(&q);
  }
  picture();
  const GsWriter* map = gsWriterMapData();
  ASSERT_NE(map, nullptr);
  const auto tagAt = [&](int x, int y) { return map[y * static_cast<int>(gsWriterMapWidth()) + x].tag; };
  EXPECT_EQ(tagAt(320, 224), viewObjectDrawTag(0, 1));  // the square
  // 300 units at 1000 ahead: 154 pixels across, 138 down (the 0.9 aspect).
  EXPECT_EQ(tagAt(320 + 154, 224 + 138), viewObjectDrawTag(0, 0));  // the nearest quad
  EXPECT_EQ(tagAt(320 - 154, 224 - 138), 0u);                       // the farthest: left out
  system->sortPList[0].clear();
}

TEST_F(RenderPictureTest, AnObjectInBothViewsThatLosesItsModelObjectIsReportedAndDeletedOnce) {
  for (int first : {0, 1}) {
    ConsoleCapture console;
    makeViews(2);
    auto* shared = objectAt(qmVector3d(0, 0, 2000), -1);
    objectAt(qmVector3d(0, 0, 3000), -1);
    shared->modelObjectId = -1;
    views_[0]->update(0.0f);  // removes it from both views and deletes it
    views_[1]->update(0.0f);
    EXPECT_EQ(ConsoleCapture::count("object not found (object_id=0)\n"), 1) << first;
    delete views_[static_cast<std::size_t>(first)];
    delete views_[static_cast<std::size_t>(1 - first)];
    views_.clear();
    EXPECT_EQ(ConsoleCapture::count("CRecyclBin Destructor\n"), 1) << first;
    EXPECT_EQ(ConsoleCapture::count("C3DView Destructor\n"), 2) << first;
  }
}

// A physics box of 12 triangles (2 units a side, 20 units ahead) beside a
// sphere: the wire frame is the box's 36 edges, the sphere draws nothing, and
// the ends are in world units (x 100): the lines span exactly the picture of a
// cube of half-size 100 drawn 2000 ahead.
TEST_F(RenderPictureTest, ABodysWireFrameIsThreeLinesPerTriangleInWorldUnits) {
  makeViews(1);
  std::unique_ptr<Phys::Geometry> box = phys_test::makeCentredBox(2.0f, 2.0f, 2.0f);
  ASSERT_EQ(box->m_triangle_count, 12);
  Phys::RigidBody body;
  Phys::GeometricPrimitiveBlueprint mesh;
  mesh.m_geometry = box.get();
  mesh.m_mass = 1.0f;
  mesh.m_isConvex = 1;
  body.addPrimitive(mesh);
  Phys::SphericalPrimitiveBlueprint ball;
  ball.m_radius = 0.5f;
  ball.m_mass = 1.0f;
  body.addPrimitive(ball);
  body.setTransform(Phys::Transform(Phys::Matrix3_Identity, Phys::Vector3(0.0f, 0.0f, 20.0f)));
  views_[0]->insertObject(new WireFrame(model_->addObject(new CModelObject()), &body));
  gsLogEnable(true);
  gsLogClear();
  picture();
  int lines = 0, others = 0;
  for (uint32_t i = 0; i < gsLogCount(); ++i) {
    const GsLogEntry& e = gsLogEntries()[i];
    if (e.kind != kGsLogPrimitive || e.tag != viewObjectDrawTag(0, 0)) continue;
    ((e.prim & 7) == 1 ? lines : others) += 1;
  }
  gsLogEnable(false);
  EXPECT_EQ(lines, 36);
  EXPECT_EQ(others, 0);
  const TagArea wire = areaOf(viewObjectDrawTag(0, 0));

  views_[0]->_objects.clear();  // the cube alone (the bin still deletes the wire frame)
  objectAt(qmVector3d(0, 0, 2000), cubeDescription(100));
  picture();
  const TagArea cube = areaOf(viewObjectDrawTag(0, 0));
  ASSERT_GT(wire.count, 0);
  ASSERT_GT(cube.count, 0);
  EXPECT_NEAR(wire.x0, cube.x0, 1);
  EXPECT_NEAR(wire.x1, cube.x1, 1);
  EXPECT_NEAR(wire.y0, cube.y0, 1);
  EXPECT_NEAR(wire.y1, cube.y1, 1);
}

// A square in the band's back flat view lies behind the scene: drawn after a
// cube 2000 ahead it shows only round the cube. One in the front flat view
// lies over the scene: drawn before the cube it still hides it.
TEST_F(RenderPictureTest, TheBackFlatViewDrawsBehindTheSceneAndTheFrontOneOverIt) {
  makeViews(1);
  const int32_t cube = cubeDescription(100);
  const uint32_t first = viewObjectDrawTag(0, 0), second = viewObjectDrawTag(0, 1);
  const GsWriter* map = nullptr;
  const auto tagAt = [&](int x, int y) { return map[y * static_cast<int>(gsWriterMapWidth()) + x].tag; };

  objectAt(qmVector3d(0, 0, 2000), cube);
  views_[0]->insertObject(new FlatSquare(model_->addObject(new CModelObject()), true, 60.0f));
  picture();
  map = gsWriterMapData();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(tagAt(320, 224), first);         // the cube's centre
  EXPECT_EQ(tagAt(320 + 50, 224), second);   // the square round it
  EXPECT_EQ(tagAt(320, 224 - 50), second);
  EXPECT_EQ(tagAt(320 + 70, 224), 0u);       // beyond the square
  const TagArea back = areaOf(second), cubeSeen = areaOf(first);
  EXPECT_NEAR(back.cx(), 320.0f, 1.0f);
  EXPECT_NEAR(back.cy(), 224.0f, 1.0f);

  views_[0]->_objects.clear();
  views_[0]->insertObject(new FlatSquare(model_->addObject(new CModelObject()), false, 60.0f));
  objectAt(qmVector3d(0, 0, 2000), cube);
  picture();
  map = gsWriterMapData();
  EXPECT_EQ(tagAt(320, 224), first);
  EXPECT_EQ(tagAt(320 + 50, 224), first);
  EXPECT_EQ(areaOf(second).count, 0);  // the cube failed the depth test everywhere
  const TagArea front = areaOf(first);
  EXPECT_NEAR(front.cx(), 320.0f, 1.0f);
  EXPECT_NEAR(front.cy(), 224.0f, 1.0f);
  EXPECT_EQ(front.count, back.count + cubeSeen.count);  // the same square, whole this time
}

// The sky as the race draws it: the generated dome at its world's centre
// (y 0), drawn with triangle clipping. From over any corner of the world (the
// two sizes of world the kinds have), looking any way from level to 20 degrees
// down, the whole top row of the picture is the sky's.
TEST_F(RenderPictureTest, TheSkyWritesTheWholeTopRowFromAnywhereOverTheWorld) {
  makeViews(1);
  std::vector<float> sides;
  for (const tracks::TrackKind& kind : tracks::trackKinds()) {
    const auto side = static_cast<float>(tracks::worldSide(kind));
    if (std::find(sides.begin(), sides.end(), side) == sides.end()) sides.push_back(side);
  }
  ASSERT_EQ(sides.size(), 2u);
  for (float side : sides) {
    auto* sky = objectAt(qmVector3d(side / 2, 0, side / 2), meshDescription(tracks::skyMesh(side)));
    sky->clipType = CLIP_TYPE_TRICLIP;
    const float corners[][2] = {{0, 0}, {side, 0}, {0, side}, {side, side}};
    for (const auto& at : corners) {
      for (int turn = 0; turn < 8; ++turn) {
        for (float pitch : {0.0f, 0.35f}) {  // radians down (y grows downward)
          const float azimuth = 0.785398f * static_cast<float>(turn);
          CCamera* c = cameras_[0];
          c->position = qmVector3d(at[0], -1500.0f, at[1]);
          c->tryLookPos = c->position + qmVector3d(std::cos(azimuth), std::tan(pitch), std::sin(azimuth)) * 1000.0f;
          c->update(0.0f);
          picture();
          const GsWriter* map = gsWriterMapData();
          ASSERT_NE(map, nullptr);
          int written = 0;
          for (uint32_t x = 0; x < 640; ++x) written += map[x].tag == viewObjectDrawTag(0, 0) ? 1 : 0;
          EXPECT_EQ(written, 640) << "side " << side << " at " << at[0] << ", " << at[1] << " turn " << turn
                                  << " pitch " << pitch;
        }
      }
    }
    views_[0]->_objects.clear();  // the next sky alone (the bin still deletes this one)
  }
}

}  // namespace
