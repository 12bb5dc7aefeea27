// The racers' views: the bike and shadow views keep what they were given
// (the rider view has its own tests, rider_view_test.cpp).
#include "game/render/racer_views.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/game/bike/bike_rig.h"
#include "tests/game/render/render_fixture.h"

namespace {

class RacerViewsTest : public testing::Test {
 protected:
  void SetUp() override { render_test::startEngineOnce(); }

  static int32_t idOf(bike_test::BikeRig& rig, CModelObject* object) {
    const auto& objects = rig.world.model->objects;
    return static_cast<int32_t>(std::find(objects.begin(), objects.end(), object) - objects.begin());
  }
};

TEST_F(RacerViewsTest, TheBikeAndShadowViewsKeepWhatTheyAreGiven) {
  int master = 0;
  CPhysicsDebugView bikeView(3, 4, 2, 2, 0, &master);
  CRiderView riderView(9, 6, 2, 1, 0, &master);  // no model: the offsets wait for a body
  riderView.SetBlendMotion(1, 0, 0);
  riderView.SetBikeView(&bikeView);
  CShadowMotionView shadow(3, 4, &bikeView, 9, 6, &riderView, 2);
  shadow.addLightSource(qmVector3d(0.25f, -0.5f, 0.75f));
  EXPECT_EQ(bikeView.modelObjectId, 3);
  EXPECT_EQ(bikeView.descriptionId, 4);
  EXPECT_EQ(bikeView.playerNumber, 2);
  EXPECT_EQ(bikeView.currentMotion, 2u);
  EXPECT_EQ(bikeView.worldFile, &master);
  EXPECT_EQ(riderView.bikeView, &bikeView);
  EXPECT_EQ(riderView.blendMotion, 1u);
  EXPECT_EQ(shadow._model1View, &bikeView);
  EXPECT_EQ(shadow._model2View, &riderView);
  EXPECT_EQ(shadow._model2Id, 9);
  EXPECT_EQ(shadow._desc2Id, 6);
  ASSERT_EQ(shadow._lightSources.size(), 1u);
  EXPECT_NEAR(shadow._lightSources[0].y, -0.5f / std::sqrt(0.875f), 1e-6f) << "lights are kept normalised";
  riderView.update(nullptr, 0.0f);  // no model at all: nothing to seat
  bikeView.update(nullptr, 0.0f);
}

}  // namespace
