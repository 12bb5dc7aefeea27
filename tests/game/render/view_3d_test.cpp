// The players' 3D views: the screen bands, the one recycle bin the views
// share and who frees the view objects, the walk that drops a view object
// whose model object is gone, the camera set-up before drawing, and the
// level-of-detail, depth and frustum selection of the view objects.
#include "game/render/view_3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/frame/engine_state.h"
#include "engine/frame/view.h"
#include "engine/geometry/view_matrices.h"
#include "game/model/model.h"
#include "game/model/model_object.h"
#include "game/render/camera.h"
#include "tests/game/model/console_capture.h"
#include "tests/game/render/render_fixture.h"
#include "rigs/heap_guard.h"

namespace {

using render_test::Counted;
using render_test::RaceViews;

class View3DTest : public testing::Test {
 protected:
  void SetUp() override { render_test::startEngineOnce(); }
};

struct BandCase {
  const char* name;
  uint32_t viewNum, numViews;
  uint16_t top, height, flags3d;
};

class ViewBands : public View3DTest, public testing::WithParamInterface<BandCase> {};

TEST_P(ViewBands, EachViewIsOneHorizontalBandWithItsTwoFlatViews) {
  const BandCase& c = GetParam();
  HeapGuard guard;
  {
    C3DView view(c.viewNum, c.numViews);
    for (const _ov_view* v : {&view._view3d, &view._view2d, &view._backView2d}) {
      EXPECT_EQ(v->originX, 0);
      EXPECT_EQ(v->originY, c.top);
      EXPECT_EQ(v->viewPortWidth, 640);
      EXPECT_EQ(v->viewPortHeight, c.height);
    }
    EXPECT_EQ(view._view3d.sytemFlags & 0x11, c.flags3d);
    EXPECT_TRUE(view._view3d.sytemFlags & kOvView3D);
    EXPECT_FLOAT_EQ(view._view3d.nearPlane, 1.0f);
    EXPECT_FLOAT_EQ(view._view3d.farPlane, 131072.0f);
    EXPECT_TRUE(view._view2d.sytemFlags & kOvView2D);
    // The front view draws nearest (larger depth is nearer), the back one behind everything.
    EXPECT_NEAR(view._view2d.zplane2d, 16777215.0f * (1.0f - 0.001f), 1.0f);
    EXPECT_NEAR(view._backView2d.zplane2d, 16777215.0f * (1.0f - 0.9999989867f), 1.0f);
    EXPECT_EQ(view.viewNum, static_cast<int32_t>(c.viewNum));
    EXPECT_EQ(view._cameraID, -1);
    EXPECT_EQ(ovDisplayGetActiveView(), &view._view3d);
  }
  // A destroyed view is no longer the engine's active one.
  EXPECT_EQ(ovDisplayGetActiveView(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Players, ViewBands,
                         testing::Values(BandCase{"one", 0, 1, 0, 448, 0x01}, BandCase{"top", 0, 2, 0, 224, 0x11},
                                         BandCase{"bottom", 1, 2, 224, 224, 0x11},
                                         // No views at all would divide by zero: one whole-screen band.
                                         BandCase{"none", 0, 0, 0, 448, 0x01}),
                         [](const testing::TestParamInfo<BandCase>& info) { return std::string(info.param.name); });

TEST_F(View3DTest, NearAndFarPlanesGoToTheViewAndTheEngine) {
  HeapGuard guard;
  C3DView view(0, 1);
  view.setNearPlane(1.0f);
  view.setFarPlane(300000.0f);
  EXPECT_FLOAT_EQ(view._view3d.nearPlane, 1.0f);
  EXPECT_FLOAT_EQ(view._view3d.farPlane, 300000.0f);
  EXPECT_FLOAT_EQ(ovEngineNearPlane, 1.0f);
  EXPECT_FLOAT_EQ(ovEngineFarPlane, 300000.0f);
}

TEST_F(View3DTest, TwoViewsShareOneBinAndTheFirstDestroyedFreesEveryObject) {
  HeapGuard guard;
  ConsoleCapture console;
  int renders = 0, deaths = 0;
  {
    RaceViews views(2);
    CRecycleBin<C3DView>* bin = C3DView::_recycleBin;
    ASSERT_NE(bin, nullptr);
    EXPECT_EQ(views[1]->getRecycleBin(), bin);
    auto* shared = new Counted(3, &renders, &deaths);  // in both views, as the particle view
    auto* own = new Counted(4, &renders, &deaths);
    auto* other = new Counted(5, &renders, &deaths);
    EXPECT_EQ(views[0]->insertObject(shared), 0);
    EXPECT_EQ(views[1]->insertObject(shared), 0);
    EXPECT_EQ(views[0]->insertObject(own), 1);
    EXPECT_EQ(views[1]->insertObject(other), 1);
    EXPECT_EQ(bin->_objects.size(), 3u);  // the shared one once

    views.destroy(0);
    EXPECT_EQ(deaths, 3);
    EXPECT_EQ(C3DView::_recycleBin, nullptr);
    EXPECT_EQ(ConsoleCapture::count("C3DView Destructor\n"), 1);
    // The second view keeps an empty list: nothing dangling to walk.
    EXPECT_TRUE(views[1]->_objects.empty());
    views[1]->update(0.0f);
    views[1]->render();
    EXPECT_EQ(renders, 0);
    views.release();  // the first is gone already; the second frees its list only
    EXPECT_EQ(ConsoleCapture::count("C3DView Destructor\n"), 2);
    EXPECT_EQ(deaths, 3);
  }
  // A later race's first view makes a new bin.
  C3DView next(0, 1);
  EXPECT_NE(C3DView::_recycleBin, nullptr);
}

TEST_F(View3DTest, AViewObjectWhoseModelObjectIsGoneIsDroppedFromBothViewsAndFreedOnce) {
  HeapGuard guard;
  ConsoleCapture console;
  int renders = 0, deaths = 0;
  {
    RaceViews views(2);
    auto* kept = new Counted(7, &renders, &deaths);
    auto* gone = new Counted(8, &renders, &deaths);
    for (int p = 0; p < 2; ++p) {
      views[p]->insertObject(gone);
      views[p]->insertObject(kept);
    }
    gone->modelObjectId = -1;  // its model object left the model
    views[0]->update(0.0f);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(views[0]->_objects.size(), 1u);
    EXPECT_EQ(C3DView::_recycleBin->_objects.size(), 1u);
    // The other view's entry was emptied at once: its walks skip it, and its update drops it.
    views[1]->render();
    EXPECT_EQ(renders, 1);
    views[1]->update(0.0f);
    EXPECT_EQ(views[1]->_objects.size(), 1u);
    for (int picture = 0; picture < 3; ++picture) {
      for (int p = 0; p < 2; ++p) {
        views[p]->update(0.0f);
        views[p]->render();
      }
    }
    EXPECT_EQ(renders, 1 + 6);  // only the kept object, every picture
    // Reported by the other view's two walks before its update dropped the entry, never again.
    EXPECT_EQ(ConsoleCapture::count("object not found"), 2);
  }
  EXPECT_EQ(deaths, 2);  // the bin freed the kept one, never the removed one again
}

// A model with a camera at the origin and one object; the thresholds 100, 400 and 900 (hundreds of units, squared).
class LodTest : public View3DTest {
 protected:
  void SetUp() override {
    View3DTest::SetUp();
    saved_[0] = C3DViewObject::objectLod1DepthSquared;
    saved_[1] = C3DViewObject::objectLod2DepthSquared;
    saved_[2] = C3DViewObject::objectFarClipDepthSquared;
    C3DViewObject::objectLod1DepthSquared = 100;
    C3DViewObject::objectLod2DepthSquared = 400;
    C3DViewObject::objectFarClipDepthSquared = 900;
    view_ = new C3DView(0, 1);
    model_ = CModel::getModelPtr();
    camera_ = new CCamera();
    view_->_cameraID = model_->addObject(camera_);
    object_ = new CBoundingModelObject();
    object_->bBox.setBoundingBox(-50.0f, -50.0f, -50.0f, 50.0f, 50.0f, 50.0f);
    model_->addObject(object_);
  }
  void TearDown() override {
    delete model_;
    delete CTimer::timerPtr;
    delete view_;
    C3DViewObject::objectLod1DepthSquared = saved_[0];
    C3DViewObject::objectLod2DepthSquared = saved_[1];
    C3DViewObject::objectFarClipDepthSquared = saved_[2];
  }

  // Looks along +z from the origin, the object's local-to-world at its position, the view's matrices built.
  void frameFromOrigin() {
    camera_->position = qmVector3d(0, 0, 0);
    camera_->lookPos = qmVector3d(0, 0, 1000);
    camera_->setupCamera(view_);
    _matrix4 m;
    M4_Identity(&m);
    M4_SetTranslation(&m, &object_->position);
    ovEngineSetLocalToWorld(&m);
    ovDisplayActivateView(&view_->_view3d);
    ovEngineBuildView(&view_->_view3d);
  }

  uint32_t saved_[3];
  // Counters of the Counted objects a test hands the view: the view deletes them in TearDown.
  int renders_ = 0, deaths_ = 0;
  C3DView* view_ = nullptr;
  CModel* model_ = nullptr;
  CCamera* camera_ = nullptr;
  CBoundingModelObject* object_ = nullptr;
};

struct LodCase {
  float x;  // the object's distance along x (world units)
  uint32_t depth;
  int32_t lod;
  ClipFlags clip;
};

class LodByDistance : public LodTest, public testing::WithParamInterface<LodCase> {};

TEST_P(LodByDistance, DepthIsTheTruncatedSquaredDistanceAndEachThresholdBelongsToTheNearerBand) {
  const LodCase& c = GetParam();
  object_->position = qmVector3d(c.x, 0, 0);
  C3DViewObject o(1, -1);
  o.drawWithClipping = CLIP_TRICULL;  // kept unless the object is too far
  o.calculateLodDepth(view_, object_);
  EXPECT_EQ(o.depth, c.depth);
  EXPECT_EQ(o.LOD, c.lod);
  EXPECT_EQ(o.drawWithClipping, c.clip);
}

INSTANTIATE_TEST_SUITE_P(
    Thresholds, LodByDistance,
    testing::Values(LodCase{0, 0, 0, CLIP_TRICULL}, LodCase{1000, 100, 0, CLIP_TRICULL},
                    LodCase{1005, 101, 1, CLIP_TRICULL}, LodCase{2000, 400, 1, CLIP_TRICULL},
                    LodCase{2003, 401, 2, CLIP_TRICULL}, LodCase{3000, 900, 2, CLIP_TRICULL},
                    LodCase{3002, 901, -1, CLIP_OFFSCREEN},
                    // Farther than 32 bits of depth: the farthest depth, not an undefined conversion.
                    LodCase{1.0e8f, 0xFFFFFFFFu, -1, CLIP_OFFSCREEN}));

TEST_F(LodTest, TheFrustumTestSortsObjectsInsidePartlyAndWhollyOutside) {
  struct Case {
    qmVector3d at;
    int32_t lod;
    ClipFlags clip;
    uint32_t depth;
  };
  const Case cases[] = {
      {qmVector3d(0, 0, 1000), 0, CLIP_NONE, 100},          // straight ahead
      {qmVector3d(0, 0, 50), 0, CLIP_TRICULL, 0},           // the box reaches behind the eye
      {qmVector3d(0, 0, -1000), -1, CLIP_OFFSCREEN, 1000},  // behind: far threshold + 100
  };
  for (const Case& c : cases) {
    object_->position = c.at;
    frameFromOrigin();
    C3DViewObject o(1, -1);
    o.calculateLodDepthClip(view_, object_);
    EXPECT_EQ(o.LOD, c.lod) << c.at.z;
    EXPECT_EQ(o.drawWithClipping, c.clip) << c.at.z;
    EXPECT_EQ(o.depth, c.depth) << c.at.z;
  }
}

TEST_F(LodTest, BeyondTheFarDistanceNothingIsDrawnWhateverTheFrustumSays) {
  object_->position = qmVector3d(0, 0, 3002);  // straight ahead, inside the frustum
  frameFromOrigin();
  C3DViewObject o(1, -1);
  o.calculateLodDepthClip(view_, object_);
  EXPECT_EQ(o.LOD, -1);
  EXPECT_EQ(o.drawWithClipping, CLIP_OFFSCREEN);
  EXPECT_EQ(o.depth, 901u);
}

TEST_F(LodTest, AnObjectWithoutAnEngineBoxTakesTheDistanceTestOnly) {
  CModelObject plain;  // no bounds at all
  plain.position = qmVector3d(0, 0, -1000);
  frameFromOrigin();
  C3DViewObject o(1, -1);
  o.calculateLodDepthClip(view_, &plain);
  EXPECT_EQ(o.LOD, 0);
  EXPECT_EQ(o.drawWithClipping, CLIP_NONE);
  EXPECT_EQ(o.depth, 100u);
}

TEST_F(LodTest, RenderSetsTheCameraUpBeforeTheWalkAndNeverChangesTheLevel) {
  camera_->position = qmVector3d(100, -200, 300);
  camera_->lookPos = qmVector3d(100, -200, 1300);
  const int& renders = renders_;
  auto* o = new Counted(1, &renders_, &deaths_);
  o->LOD = 0;
  view_->insertObject(o);
  view_->render();
  EXPECT_EQ(renders, 1);
  EXPECT_EQ(o->LOD, 0);
  EXPECT_FLOAT_EQ(view_->_view3d.cameraPosition.x, 100.0f);
  EXPECT_FLOAT_EQ(view_->_view3d.cameraPosition.y, -200.0f);
  EXPECT_FLOAT_EQ(view_->_view3d.cameraPosition.z, 300.0f);
  EXPECT_FLOAT_EQ(view_->_view3d.ovViewPlaneDist, 512.0f);
  // The matrix takes the eye to the origin and the look point onto +z.
  auto apply = [&](const qmVector3d& p, int c) {
    const _matrix4& m = view_->_view3d.cameraMatrix;
    return p.x * m.M[0][c] + p.y * m.M[1][c] + p.z * m.M[2][c] + m.M[3][c];
  };
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(apply(camera_->position, c), 0.0f, 1e-3f);
  EXPECT_NEAR(apply(camera_->lookPos, 0), 0.0f, 1e-3f);
  EXPECT_NEAR(apply(camera_->lookPos, 1), 0.0f, 1e-3f);
  EXPECT_NEAR(apply(camera_->lookPos, 2), 1000.0f, 1e-2f);
}

TEST_F(LodTest, ACameraIdThatNamesNoCameraDrawsWithoutSettingUpACamera) {
  view_->_cameraID = 1;  // the plain object
  const _matrix4 before = view_->_view3d.cameraMatrix;
  view_->render();
  EXPECT_EQ(std::memcmp(&before, &view_->_view3d.cameraMatrix, sizeof before), 0);
}

}  // namespace
