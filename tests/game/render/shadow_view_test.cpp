// Shadows on a race's racers: the fade with the camera's depth, the texture
// size by the bike's level of detail, a thrown rider's own patch, the patch's
// triangles (texture coordinates, lift, colour), the shift away from the light
// of a bike in the air, a patch too large for the buffer, the room kept in the
// primitive buffer for what is drawn after the shadows, the display size
// kept in split screen, and the picture with shadows on and off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "engine/frame/display_env.h"
#include "engine/frame/draw_env.h"
#include "engine/frame/dma_queue.h"
#include "engine/frame/draw_tag.h"
#include "engine/frame/engine_state.h"
#include "engine/frame/prim.h"
#include "engine/frame/texture_memory.h"
#include "game/model/geometry.h"
#include "game/model/resource_storage.h"
#include "game/records/game_options.h"
#include "game/world/subtile_model.h"
#include "platform/gs/display.h"
#include "platform/gs/draw_log.h"
#include "platform/gs/writer_map.h"
#include "tests/game/render/motion_view_fixture.h"

namespace racer_view_test {
namespace {

class ShadowViewTest : public RacerViewsRace {
 protected:
  // Racer r's views in player p's 3D view, posed once.
  struct Racer {
    CPhysicsDebugView* bike;
    CMotionView* rider;
    CShadowMotionView* shadow;
  };
  static Racer racer(uint32_t r, uint32_t p = 0) {
    Racer out{viewOf<CPhysicsDebugView>(r, p), nullptr, viewOf<CShadowMotionView>(r, p)};
    out.rider = out.shadow != nullptr ? out.shadow->_model2View : nullptr;
    return out;
  }
  // A fresh race of `players` run for `pictures` pictures with shadows off,
  // then on: the two pictures on screen, and the writer map of the second.
  void offAndOn(uint32_t players, int pictures, std::vector<uint8_t> (&rgba)[2], std::vector<GsWriter>& map) {
    for (int shadows = 0; shadows < 2; ++shadows) {
      race(players);
      if (shadows == 0) CQmGame::gameOptions->gameOptions &= ~kDrawShadowsOption;
      ovDrawTagsEnable(true);
      run(pictures);
      const uint8_t* shown = gsDisplayPicture();
      rgba[shadows].assign(shown, shown + 640 * 448 * 4);
      uint32_t w = 0, h = 0;
      const GsWriter* m = ovDrawTagPictureMap(&w, &h);
      if (shadows == 1 && m != nullptr && w * h == 640u * 448u) map.assign(m, m + w * h);
      ovDrawTagsEnable(false);
    }
  }
  // The camera `distance` behind bike r along z.
  static void cameraAt(uint32_t r, float distance) {
    camera()->position = CQmGame::bike[r]->position;
    camera()->position.z += distance;
  }
};

TEST_F(ShadowViewTest, TheShadowFadesWithDepthAndIsNotDrawnBelowAlphaTen) {
  race(1);
  Racer r = racer(0);
  ASSERT_NE(r.shadow, nullptr);
  r.shadow->_shadowFadeDist = 6400.0f;
  struct Case {
    uint32_t depth;
    int32_t alpha;
  } cases[] = {{0, 80}, {3200, 40}, {5600, 10}, {5601, 9}, {6400, 0}, {100000, 0}};
  for (const Case& c : cases) EXPECT_EQ(r.shadow->shadowAlpha(c.depth), c.alpha) << c.depth;

  // Drawn: a camera near the bike; faded out: at 5601 (the bike view keeps level 0).
  r.bike->LOD = 0;
  for (uint32_t depth : {100u, 5601u}) {
    cameraAt(0, 100.0f * std::sqrt(static_cast<float>(depth)) + 1.0f);
    const uint8_t* prims = ovPrimBuild->ptr;
    r.shadow->render(view());
    EXPECT_EQ(ovPrimBuild->ptr != prims, depth == 100) << "triangles only when drawn, depth " << depth;
    ASSERT_EQ(r.shadow->drawn.size(), 1u);
    EXPECT_EQ(r.shadow->drawn[0].alpha, depth == 100 ? r.shadow->shadowAlpha(100) : 0) << depth;
  }
}

TEST_F(ShadowViewTest, TheTextureShrinksWithTheBikesLevelAndAThrownRiderGetsHisOwnPatchFirst) {
  race(1);
  Racer r = racer(0);
  ASSERT_NE(r.shadow, nullptr);
  cameraAt(0, 300.0f);
  struct Case {
    int32_t level;
    int32_t performance;
    uint32_t texture;  // 0: no shadow
  } cases[] = {{0, 0, 256}, {1, 0, 128}, {2, 0, 0}, {1, 4, 0}, {-1, 0, 0}};
  for (const Case& c : cases) {
    r.bike->LOD = c.level;
    CQmGame::performance = c.performance;
    const uint32_t ring = ovTextureBasePtr;
    r.shadow->render(view());
    if (c.texture == 0) {
      EXPECT_TRUE(r.shadow->drawn.empty()) << c.level << " " << c.performance;
      EXPECT_EQ(ovTextureBasePtr, ring) << "no render buffer";
    } else {
      ASSERT_EQ(r.shadow->drawn.size(), 1u);
      EXPECT_EQ(r.shadow->drawn[0].textureSize, c.texture) << c.level;
    }
  }

  // Thrown off: the rider lies 600 to the side; two patches, the rider's first.
  CQmGame::performance = 0;
  r.bike->LOD = 0;
  PhysBike& bike = *CQmGame::bike[0];
  CModelObject* rider = CModel::modelPtr->getObject(r.shadow->_model2Id);
  bike.crashing = 1;
  rider->position = bike.position;
  rider->position.x += 600.0f;
  r.shadow->render(view());
  bike.crashing = 0;
  ASSERT_EQ(r.shadow->drawn.size(), 2u);
  EXPECT_EQ(r.shadow->drawn[0].textureSize, 256u);
  EXPECT_EQ(r.shadow->drawn[1].textureSize, 256u);
  // Each patch lies by its own model (its shadow falls a little away from the light).
  const auto near = [](const CBoundingBox& box, const qmVector3d& p) {
    return std::fabs((box.minX + box.maxX) / 2 - p.x) < 250.0f && std::fabs((box.minZ + box.maxZ) / 2 - p.z) < 250.0f;
  };
  EXPECT_TRUE(near(r.shadow->riderGridBox, rider->position));
  EXPECT_FALSE(near(r.shadow->riderGridBox, bike.position));
  EXPECT_TRUE(near(r.shadow->bikeGridBox, bike.position));
  EXPECT_FALSE(near(r.shadow->bikeGridBox, rider->position));
}

// The textured triangles written to the primitive buffer between two pointers: vertices
// with q 1 and colour (128, 128, 128, alpha), in order.
std::vector<_ov_vertex> shadowVertices(const uint8_t* from, const uint8_t* to, uint32_t alpha) {
  std::vector<_ov_vertex> out;
  for (const uint8_t* p = from; p + sizeof(_ov_vertex) <= to; p += 16) {
    _ov_vertex v;
    std::memcpy(&v, p, sizeof v);
    if (v.q == 1.0f && v.w == 1.0f && v.r == 128 && v.g == 128 && v.b == 128 && v.a == alpha) {
      out.push_back(v);
      p += sizeof(_ov_vertex) - 16;
    }
  }
  return out;
}

TEST_F(ShadowViewTest, EachCellIsTwoTrianglesLiftedThreeWithTheTexturesCornersAndTheFadeColour) {
  race(1);
  Racer r = racer(0);
  r.bike->LOD = 0;
  cameraAt(0, 300.0f);
  const uint8_t* from = ovPrimBuild->ptr;
  r.shadow->render(view());
  ASSERT_EQ(r.shadow->drawn.size(), 1u);
  const CShadowMotionView::Drawn d = r.shadow->drawn[0];
  ASSERT_GT(d.alpha, 10);
  const int c = d.columns, rows = d.rows;
  ASSERT_GT(c, 1);
  ASSERT_GT(rows, 1);
  const std::vector<_ov_vertex> v = shadowVertices(from, ovPrimBuild->ptr, static_cast<uint32_t>(d.alpha));
  ASSERT_EQ(v.size(), static_cast<size_t>(6 * c * rows));
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < c; ++i) {
      const int k = i + j * c;
      const float u0 = float(i) / c, u1 = float(i + 1) / c, v0 = 1.0f - float(j) / rows,
                  v1 = 1.0f - float(j + 1) / rows;
      const float uv[6][2] = {{u0, v0}, {u0, v1}, {u1, v0}, {u0, v1}, {u1, v0}, {u1, v1}};
      for (int n = 0; n < 6; ++n) {
        const _ov_vertex& got = v[static_cast<size_t>(6 * k + n)];
        const qmVector3d& ground = CShadowMotionView::vertList[6 * k + n];
        ASSERT_FLOAT_EQ(got.s, uv[n][0]) << "cell " << k << " vertex " << n;
        ASSERT_FLOAT_EQ(got.t, uv[n][1]) << "cell " << k << " vertex " << n;
        ASSERT_FLOAT_EQ(got.x, ground.x);
        ASSERT_FLOAT_EQ(got.y, ground.y - 3.0f) << "three above the ground (y grows down)";
        ASSERT_FLOAT_EQ(got.z, ground.z);
      }
    }
  }
}

TEST_F(ShadowViewTest, ABikeInTheAirCastsItsShadowOnTheGroundAwayFromTheLight) {
  race(1);
  Racer r = racer(0);
  r.bike->LOD = 0;
  PhysBike& bike = *CQmGame::bike[0];
  const qmVector3d light = r.shadow->_lightSources.at(0);
  ASSERT_GT(light.y, 0.0f) << "the light shines down";
  const auto centre = [&] {
    r.shadow->render(view());
    const CBoundingBox& b = r.shadow->riderBikeGridBox;
    return qmVector3d((b.minX + b.maxX) / 2, 0, (b.minZ + b.maxZ) / 2);
  };
  cameraAt(0, 300.0f);
  const qmVector3d grounded = centre();
  const float ground = r.shadow->riderBikeGridBox.minY;
  bike.position.y -= 300.0f;
  cameraAt(0, 300.0f);
  const qmVector3d flying = centre();
  ASSERT_EQ(r.shadow->drawn.size(), 1u);
  EXPECT_FLOAT_EQ(r.shadow->riderBikeGridBox.minY, ground);
  const float cell = static_cast<float>(CSubtileModel::gridSize);
  EXPECT_NEAR(flying.x - grounded.x, 120.0f * light.x / light.y, cell);
  EXPECT_NEAR(flying.z - grounded.z, 120.0f * light.z / light.y, cell);
  // Every patch vertex lies on the ground, whatever the height.
  for (int k = 0; k < 6 * r.shadow->drawn[0].columns * r.shadow->drawn[0].rows; ++k) {
    float h = 0.0f;
    qmVector3d n;
    auto* world = dynamic_cast<CWorldModel*>(CModel::modelPtr->getObject(CModel::modelPtr->worldId));
    world->getHeightAndNormalAt(CShadowMotionView::vertList[k].x, CShadowMotionView::vertList[k].z, h, n);
    ASSERT_NEAR(CShadowMotionView::vertList[k].y, h, 1.0f);
  }
}

TEST_F(ShadowViewTest, APatchLargerThanTheBufferDrawsNoShadowAndAsksForNoTexture) {
  race(1);
  Racer r = racer(0);
  r.bike->LOD = 0;
  cameraAt(0, 300.0f);
  // A light low over the horizon stretches the flattened bike and rider eight times their height.
  r.shadow->_lightSources.clear();
  r.shadow->addLightSource(qmVector3d(0.05f, 0.05f, 1.0f));
  const uint32_t ring = ovTextureBasePtr;
  const uint8_t* prims = ovPrimBuild->ptr;
  r.shadow->render(view());
  ASSERT_EQ(r.shadow->drawn.size(), 1u);
  EXPECT_EQ(r.shadow->drawn[0].textureSize, 0u);
  EXPECT_EQ(r.shadow->drawn[0].columns, 0);
  EXPECT_EQ(ovTextureBasePtr, ring) << "no render buffer";
  EXPECT_EQ(ovPrimBuild->ptr, prims) << "no triangles";
  EXPECT_GT((r.shadow->riderBikeBox.maxZ - r.shadow->riderBikeBox.minZ) / CSubtileModel::gridSize, 9.0f)
      << "the box needs more than 83 cells";
}

TEST_F(ShadowViewTest, AShadowThatWouldCutIntoTheLastQuarterOfThePrimitiveBufferIsLeftOutAndWhatFollowsFits) {
  race(1);
  Racer r = racer(0);
  r.bike->LOD = 0;
  cameraAt(0, 300.0f);
  _ov_prim_header* h = ovPrimBuild;
  ASSERT_NE(h, nullptr);
  const std::ptrdiff_t size = h->bufEnd - h->bufAlloc;
  // What one patch takes.
  const uint8_t* start = h->ptr;
  r.shadow->render(view());
  ASSERT_EQ(r.shadow->drawn.size(), 1u);
  ASSERT_GE(r.shadow->drawn[0].alpha, 10);
  const int cells = r.shadow->drawn[0].columns * r.shadow->drawn[0].rows;
  const std::ptrdiff_t patch = h->ptr - start;
  ASSERT_GE(patch, 2 * cells * 224) << "two triangles a cell";
  ASSERT_LT(patch, 2 * cells * 240 + 1024);

  // Empty triangles (one point) stand for what was drawn before the shadow, up
  // to `left` bytes before the end. Each case starts from the buffer as it was
  // and takes back the DMA tasks it queued, so none of them reaches the GS.
  _ov_triangle empty{};
  for (_ov_vertex* v : {&empty.v1, &empty.v2, &empty.v3}) v->w = v->q = 1.0f;
  const _ov_prim_header saved = *h;
  const int32_t tasks = ovDmaBuild->numTasks;
  struct Case {
    std::ptrdiff_t left;
    bool drawn;
  } cases[] = {
      {size / 4 + 2 * cells * 240 + 1024 + 224, true},  // room for the patch and the quarter after it
      {size / 4 + patch - 1, false},                   // the patch would cut into the quarter
      {patch + 224, false},                            // it would fit in the buffer, but only by using the quarter
      {200, false},                                    // next to nothing left
  };
  for (const Case& c : cases) {
    *h = saved;
    ovDmaBuild->numTasks = tasks;
    while (h->bufEnd - h->ptr > c.left) ovPrimDrawTri(&empty);
    const std::ptrdiff_t left = h->bufEnd - h->ptr;
    ASSERT_LE(left, c.left);
    ASSERT_GT(left, c.left - 240);
    const std::vector<uint8_t> rest(h->ptr, h->bufEnd);
    const uint8_t* at = h->ptr;
    const uint32_t ring = ovTextureBasePtr;
    r.shadow->render(view());
    ASSERT_EQ(r.shadow->drawn.size(), 1u);
    EXPECT_LE(h->ptr, h->bufEnd);
    if (c.drawn) {
      EXPECT_GE(r.shadow->drawn[0].alpha, 10) << c.left;
      EXPECT_GE(h->bufEnd - h->ptr, size / 4) << "the quarter is kept, " << c.left;
    } else {
      EXPECT_EQ(r.shadow->drawn[0].textureSize, 0u) << c.left;
      EXPECT_EQ(r.shadow->drawn[0].alpha, 0) << c.left;
      EXPECT_EQ(ovTextureBasePtr, ring) << "no render buffer, " << c.left;
      EXPECT_EQ(h->ptr, at) << "no triangles, " << c.left;
      EXPECT_TRUE(std::equal(rest.begin(), rest.end(), at)) << "nothing written past the write position, " << c.left;
      // What follows the shadows in the picture is still drawn, where a triangle fits at all.
      ovPrimDrawTri(&empty);
      EXPECT_EQ(h->ptr > at, left > 224) << c.left;
    }
  }
  *h = saved;
  ovDmaBuild->numTasks = tasks;
}

TEST_F(ShadowViewTest, WithASmallPrimitiveBufferInSplitScreenTheShadowsLeaveTheRestOfThePictureWhole) {
  // A 48 KB primitive buffer: two players' shadows would fill it. With
  // shadows on, every pixel that is not a shadow's is what it is with them
  // off (the countdown card and heads-up display drawn after them are whole),
  // and the shadows that fit are still drawn.
  // The race goes before the buffers are given back their size: its last frame still reads them.
  struct SmallBuffer {
    std::unique_ptr<CQmGame>& game;
    uint32_t saved = ovEnginePrimBufferLimit;
    explicit SmallBuffer(std::unique_ptr<CQmGame>& g) : game(g) {
      ovEnginePrimBufferLimit = 48 * 1024;
      ovPrimAllocateBuffers();
    }
    ~SmallBuffer() {
      game.reset();
      ovEnginePrimBufferLimit = saved;
      ovPrimAllocateBuffers();
    }
  } small(RaceTest::race);
  std::vector<uint8_t> pictures[2];
  std::vector<GsWriter> map;
  offAndOn(2, 40, pictures, map);
  ASSERT_EQ(map.size(), 640u * 448u);
  std::vector<uint32_t> shadowTags;
  for (uint32_t p = 0; p < 2; ++p)
    for (uint32_t r = 0; r < CQmGame::numOfTotalRacers; ++r)
      shadowTags.push_back(viewObjectDrawTag(p, RacerViewsRace::bikeIndex(r, p) + 2));
  uint64_t changedElsewhere = 0, shadowPixels = 0;
  for (size_t k = 0; k < map.size(); ++k) {
    const bool shadow = std::find(shadowTags.begin(), shadowTags.end(), map[k].tag) != shadowTags.end();
    shadowPixels += shadow;
    if (!shadow && std::memcmp(&pictures[0][4 * k], &pictures[1][4 * k], 3) != 0) ++changedElsewhere;
  }
  EXPECT_EQ(changedElsewhere, 0u) << "only shadows change the picture";
  EXPECT_GT(shadowPixels, 1000u) << "the shadows that fit are drawn";
}

// Per draw tag, the union of the boxes of the primitives drawn under it in the draw log,
// and the pixels they wrote.
std::map<uint32_t, GsLogBox> boxesByTag(std::map<uint32_t, uint64_t>& pixels) {
  std::map<uint32_t, GsLogBox> boxes;
  const GsLogEntry* e = gsLogEntries();
  for (uint32_t i = 0; i < gsLogCount(); ++i) {
    if (e[i].kind != kGsLogPrimitive || e[i].tag == 0) continue;
    pixels[e[i].tag] += e[i].pixels;
    auto [it, fresh] = boxes.try_emplace(e[i].tag, GsLogBox{e[i].boxX0, e[i].boxY0, e[i].boxX1, e[i].boxY1});
    if (!fresh) {
      it->second.x0 = std::min(it->second.x0, e[i].boxX0);
      it->second.y0 = std::min(it->second.y0, e[i].boxY0);
      it->second.x1 = std::max(it->second.x1, e[i].boxX1);
      it->second.y1 = std::max(it->second.y1, e[i].boxY1);
    }
  }
  return boxes;
}

TEST_F(ShadowViewTest, InSplitScreenEachBandShowsItsBikeWhereItWasWithShadowsOnAndTheDisplaySizeIsKept) {
  // Racer p is player p; each band draws its own player's bike. A race's
  // cameras depend on what raced before it in the program, so both compared
  // races follow a two-player race of their own length: without, without, with.
  std::map<uint32_t, GsLogBox> boxes[2];
  std::map<uint32_t, uint64_t> pixels;
  for (int pass = 0; pass < 3; ++pass) {
    const int shadows = pass == 2 ? 1 : 0;
    race(2);
    if (shadows == 0) CQmGame::gameOptions->gameOptions &= ~kDrawShadowsOption;
    ovDrawTagsEnable(true);
    run(30);
    gsLogClear();
    gsLogEnable(true);
    run(1);  // the picture built in the one before goes through the GS
    gsLogEnable(false);
    ASSERT_EQ(gsLogDropped(), 0u) << "the whole picture is in the log";
    ovDrawTagsEnable(false);
    pixels.clear();
    boxes[shadows] = boxesByTag(pixels);
    EXPECT_EQ(ovDisplayGetXRes(), 640u);
    EXPECT_EQ(ovDisplayGetYRes(), 448u);
    ovSetDefaultDrawEnv1();
    const uint64_t offset = defaultEnv1.gs_draw.xyoffset.data;
    EXPECT_EQ(offset & 0xFFFF, 1728u * 16) << "shadows " << shadows;
    EXPECT_EQ((offset >> 32) & 0xFFFF, 1824u * 16) << "shadows " << shadows;
    if (shadows == 1) {
      for (uint32_t p = 0; p < 2; ++p) {
        const uint32_t tag = viewObjectDrawTag(p, RacerViewsRace::bikeIndex(p, p));
        ASSERT_TRUE(boxes[0].count(tag) && boxes[1].count(tag)) << "player " << p << "'s bike is drawn";
        const GsLogBox a = boxes[0][tag], b = boxes[1][tag];
        EXPECT_NEAR(a.y0, b.y0, 4) << p;
        EXPECT_NEAR(a.y1, b.y1, 4) << p;
        EXPECT_NEAR(a.x0, b.x0, 4) << p;
        EXPECT_NEAR(a.x1, b.x1, 4) << p;
        const int32_t middle = (b.y0 + b.y1) / 2;
        EXPECT_TRUE(p == 0 ? middle < 224 : middle >= 224) << "player " << p << "'s bike in its own band, " << middle;
        // Each band's depth is cleared every picture: the bike is not hidden behind older pictures.
        EXPECT_GT(pixels[tag], 200u) << "player " << p << "'s bike shows";
      }
      const uint32_t shadowTag = viewObjectDrawTag(0, RacerViewsRace::bikeIndex(0, 0) + 2);
      EXPECT_TRUE(boxes[1].count(shadowTag)) << "the shadow is drawn";
      EXPECT_FALSE(boxes[0].count(shadowTag));
    }
  }
}

TEST_F(ShadowViewTest, WithShadowsOnTheGroundUnderEachBikeIsDarkerAndTheRestOfThePictureTheSame) {
  std::vector<uint8_t> pictures[2];
  std::vector<GsWriter> map;
  std::vector<uint32_t> shadowTags;
  offAndOn(1, 20, pictures, map);
  ASSERT_EQ(map.size(), 640u * 448u);
  // Every racer's shadow, the player's first.
  for (uint32_t r = 0; r < CQmGame::numOfTotalRacers; ++r)
    shadowTags.push_back(viewObjectDrawTag(0, RacerViewsRace::bikeIndex(r, 0) + 2));
  int changedElsewhere = 0, lighter = 0, darkened = 0;
  double before = 0, after = 0;
  for (size_t k = 0; k < map.size(); ++k) {
    const uint8_t* a = &pictures[0][4 * k];
    const uint8_t* b = &pictures[1][4 * k];
    if (std::memcmp(a, b, 3) == 0) continue;
    const bool underAShadow = std::find(shadowTags.begin(), shadowTags.end(), map[k].tag) != shadowTags.end();
    if (!underAShadow) {
      ++changedElsewhere;
      continue;
    }
    const int was = a[0] + a[1] + a[2], is = b[0] + b[1] + b[2];
    lighter += is > was;
    if (map[k].tag == shadowTags[0]) {
      ++darkened;
      before += was;
      after += is;
    }
  }
  EXPECT_EQ(changedElsewhere, 0) << "only the shadows change the picture";
  EXPECT_EQ(lighter, 0) << "a shadow only darkens";
  ASSERT_GT(darkened, 200) << "the player's shadow darkens ground in the picture";
  EXPECT_LE(after, 0.85 * before) << "at least 15 % darker where the player's shadow lies";
}

}  // namespace
}  // namespace racer_view_test
