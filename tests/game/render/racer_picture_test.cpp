// The racers as the players see them on the generated outdoor track, read
// from the GS's writer map: one player's own bike and rider low in the middle
// of the picture with the rider above the bike and the wheels below the head;
// in split screen each view drawing only in its own band, each with its own
// bike; a bike's pixels kept by the bike over the terrain behind it; and
// which of the race's two dust layers, under or over the racers, a cloud goes to.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "engine/anim/anim.h"
#include "engine/anim/anim_pose.h"
#include "engine/base/vector_matrix.h"
#include "engine/frame/draw_tag.h"
#include "game/particles/particle_system.h"
#include "game/render/particle_view.h"
#include "game/render/rider_bike_bones.h"
#include "platform/gs/writer_map.h"
#include "tests/game/render/motion_view_fixture.h"

namespace racer_view_test {
namespace {

constexpr int kWidth = 640, kHeight = 448;
// Pictures from the race's start until the camera has swept over the track
// and stands behind the player on the grid (the countdown is still on).
constexpr int kGridPictures = 120;

// A tag's pixels in a writer map and their box.
struct Area {
  uint64_t pixels = 0;
  int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;
  void add(int x, int y) {
    ++pixels;
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
};

class RacerPictureTest : public RacerViewsRace {
 protected:
  // The writer map of the last picture on screen after `pictures` more of them.
  std::vector<GsWriter> picture(int pictures) {
    ovDrawTagsEnable(true);
    run(pictures);
    uint32_t w = 0, h = 0;
    const GsWriter* m = ovDrawTagPictureMap(&w, &h);
    std::vector<GsWriter> out;
    if (m != nullptr && w == kWidth && h == kHeight) out.assign(m, m + w * h);
    ovDrawTagsEnable(false);
    return out;
  }
  static std::map<uint32_t, Area> areas(const std::vector<GsWriter>& map) {
    std::map<uint32_t, Area> out;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) out[map[static_cast<size_t>(y * kWidth + x)].tag].add(x, y);
    return out;
  }
  // Racer r's bike tag in player p's view; its rider's is one more.
  static uint32_t bikeTag(uint32_t r, uint32_t p) { return viewObjectDrawTag(p, bikeIndex(r, p)); }

  // Bone `bone` of a view's palette in player p's camera space (x right, y down, z ahead).
  static _vector3d inCamera(const CMotionView& v, uint32_t bone, uint32_t p = 0) {
    _vector3d local;
    ovAnimGetBonePositionFast(&local, v.bonePalette, &v.skel, static_cast<int>(bone));
    _matrix4 m;
    CMotionView::modelMatrix(*CModel::modelPtr->getObject(v.modelObjectId),
                             CModel::modelPtr->getObject(v.modelObjectId)->position, &m);
    _vector3d world, eye;
    M4_TransformVerts(&m, &world, &local, 1);
    M4_TransformVerts(&CQmGame::view[p]->_view3d.cameraMatrix, &eye, &world, 1);
    return eye;
  }
};

TEST_F(RacerPictureTest, OnePlayerOnTheGridSeesOwnBikeAndRiderLowInTheMiddleOverTheTerrain) {
  race(1);
  const std::vector<GsWriter> map = picture(kGridPictures);
  ASSERT_EQ(map.size(), size_t{kWidth} * kHeight);
  std::map<uint32_t, Area> a = areas(map);
  const Area bike = a[bikeTag(0, 0)], rider = a[bikeTag(0, 0) + 1];
  ASSERT_GT(bike.pixels, 0u);
  ASSERT_GT(rider.pixels, 0u);
  const int x0 = std::min(bike.x0, rider.x0), x1 = std::max(bike.x1, rider.x1);
  const int y0 = std::min(bike.y0, rider.y0);
  EXPECT_NEAR((x0 + x1) / 2.0, 320.0, 48.0) << "centred across";
  EXPECT_GE(y0, 0.3 * kHeight) << "in the lower 70 %";
  const double share = static_cast<double>(bike.pixels + rider.pixels) / (kWidth * kHeight);
  EXPECT_GE(share, 0.01);
  EXPECT_LE(share, 0.15);
  EXPECT_LT(rider.y0, bike.y0) << "the rider's top above the bike's";

  // The wheel bones below the head on screen, the front wheel farther ahead than the rear.
  const CShadowMotionView* shadow = viewOf<CShadowMotionView>(0);
  ASSERT_NE(shadow, nullptr);
  const _vector3d head = inCamera(*shadow->_model2View, rider_bones::kHead);
  const _vector3d front = inCamera(*shadow->_model1View, bike_bones::kFrontWheel);
  const _vector3d rear = inCamera(*shadow->_model1View, bike_bones::kRearWheel);
  ASSERT_GT(head.z, 0.0f);
  ASSERT_GT(rear.z, 0.0f);
  EXPECT_GT(front.y / front.z, head.y / head.z);
  EXPECT_GT(rear.y / rear.z, head.y / head.z);
  EXPECT_GT(front.z, rear.z + 100.0f) << "the front wheel ahead";

  // The bike keeps its pixels over the terrain behind it: drawn alone for a
  // picture (the world's objects and the racers' other views left out), it
  // marks its pixels; in the whole picture none of them is the terrain's or
  // another object of the world's (all inserted before the racers).
  auto& objects = CQmGame::view[0]->_objects;
  const std::vector<CViewObject<C3DView>*> all = objects;
  const uint32_t index = bikeIndex(0, 0);
  CViewObject<C3DView>* own = all[index];
  for (size_t i = 0; i < objects.size(); ++i)
    if (i != index) objects[i] = nullptr;  // the update walk drops them from the list
  const std::vector<GsWriter> alone = picture(3);  // built in the first, drawn in the second, shown in the third
  const uint32_t aloneTag = viewObjectDrawTag(0, static_cast<uint32_t>(
                                                     std::find(objects.begin(), objects.end(), own) - objects.begin()));
  objects = all;
  const std::vector<GsWriter> whole = picture(3);
  ASSERT_EQ(alone.size(), map.size());
  ASSERT_EQ(whole.size(), map.size());
  const uint32_t tag = bikeTag(0, 0);
  uint64_t silhouette = 0, kept = 0, world = 0;
  for (size_t k = 0; k < alone.size(); ++k) {
    if (alone[k].tag != aloneTag) continue;
    ++silhouette;
    kept += whole[k].tag == tag;
    world += whole[k].tag < tag;  // the rider sits in front of part of the bike, other racers may
  }
  ASSERT_GT(silhouette, 2000u);
  EXPECT_EQ(world, 0u) << "bike pixels taken by the terrain or the world's objects";
  EXPECT_GT(kept, silhouette / 2);
}

TEST_F(RacerPictureTest, InSplitScreenEachViewDrawsOnlyInItsOwnBandAndShowsItsOwnBike) {
  race(2);
  const std::vector<GsWriter> map = picture(kGridPictures);
  ASSERT_EQ(map.size(), size_t{kWidth} * kHeight);
  uint64_t strays = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t tag = map[static_cast<size_t>(y * kWidth + x)].tag;
      if (tag != 0 && static_cast<int>(tag >> 12) != y / (kHeight / 2)) ++strays;
    }
  EXPECT_EQ(strays, 0u) << "view 0 in rows 0-223, view 1 in 224-447";
  std::map<uint32_t, Area> a = areas(map);
  for (uint32_t p = 0; p < 2; ++p) {
    const Area bike = a[bikeTag(p, p)];
    EXPECT_GT(bike.pixels, 200u) << "player " << p << "'s own bike";
    EXPECT_GE(bike.y0, static_cast<int>(p) * kHeight / 2) << p;
    EXPECT_LT(bike.y1, static_cast<int>(p + 1) * kHeight / 2) << p;
  }
}

// The race draws the dust in two layers: a cloud that reaches into a racer,
// or lies between the camera and the racer it follows, under the racers (each
// racer shows through the dust he rides in); a cloud wholly in front of
// another racer, or clear of every racer, over them; lines always over. Each
// cloud is drawn once, by one of the two.
TEST_F(RacerPictureTest, EachCloudGoesUnderTheRacersItReachesAndOverTheRest) {
  CQmGame& game = race(1);
  run(kGridPictures);
  ASSERT_NE(game.particleUnderRacers, nullptr);
  ASSERT_NE(game.particleDisplay, nullptr);
  CParticleSystem* system = CParticleSystem::getInstance();
  qmVector3d eye(0, 0, 0);
  ASSERT_TRUE(system->cameraPosition(0, eye));
  // The other racer seen farthest from the player's own on the screen.
  const qmVector3d own = CQmGame::bike[0]->position;
  const qmVector3d toOwn = (own - eye) * (1.0f / std::sqrt((own - eye) * (own - eye)));
  qmVector3d other = own;
  float widest = 1.0f;
  for (uint32_t r = 1; r < CQmGame::numOfTotalRacers; ++r) {
    const qmVector3d to = CQmGame::bike[r]->position - eye;
    const float cosine = (to * toOwn) / std::sqrt(to * to);
    if (cosine < widest) {
      widest = cosine;
      other = CQmGame::bike[r]->position;
    }
  }
  ASSERT_LT(widest, std::cos(0.5f)) << "another racer well aside from the player's";
  const qmVector3d toOther = other - eye;
  const float otherDistance = std::sqrt(toOther * toOther);
  ASSERT_GT(otherDistance, 400.0f);
  // Sideways from the camera's sight line to the other racer, along the ground.
  const qmVector3d up(0, -1, 0);
  qmVector3d side(toOther.z, 0, -toOther.x);
  side = side * (1.0f / std::sqrt(side * side));
  const auto cloudAt = [](CQuadParticle& q, const qmVector3d& at, float half) {
    q.worldVerts[0] = at + qmVector3d(-half, -half, 0);
    q.worldVerts[1] = at + qmVector3d(half, -half, 0);
    q.worldVerts[2] = at + qmVector3d(half, half, 0);
    q.worldVerts[3] = at + qmVector3d(-half, half, 0);
    q.color = CColorRGBA(128, 128, 128, 64);
  };
  const struct {
    const char* what;
    qmVector3d at;
    float half;
    bool under;
  } cases[] = {
      {"round the player's bike", own, 40.0f, true},
      {"between the camera and the player's bike", eye + (own - eye) * 0.5f, 30.0f, true},
      {"round another racer", other, 40.0f, true},
      {"wholly in front of another racer", eye + toOther * (300.0f / otherDistance), 10.0f, false},
      {"clear of every racer, high above the track", eye + up * 3000.0f + side * 3000.0f, 40.0f, false},
  };
  for (const auto& c : cases) {
    CQuadParticle quad;
    cloudAt(quad, c.at, c.half);
    system->sortPList[0].assign(1, &quad);
    game.particleUnderRacers->render(view(0));
    game.particleDisplay->render(view(0));
    EXPECT_EQ(game.particleUnderRacers->drawn, c.under ? 1u : 0u) << c.what;
    EXPECT_EQ(game.particleDisplay->drawn, c.under ? 0u : 1u) << c.what;
  }
  CLineParticle line;
  line.worldVerts[0] = own;
  line.worldVerts[1] = own + up * 50.0f;
  system->sortPList[0].assign(1, &line);
  game.particleUnderRacers->render(view(0));
  game.particleDisplay->render(view(0));
  EXPECT_EQ(game.particleUnderRacers->drawn, 0u) << "a line";
  EXPECT_EQ(game.particleDisplay->drawn, 1u) << "a line";
  system->sortPList[0].clear();
}

}  // namespace
}  // namespace racer_view_test
