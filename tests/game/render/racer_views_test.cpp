// The racers' views: the rider view gives the crash body its fixed body
// offsets and seats a seated rider on its bike every picture (waist 90 above
// the bike along its up, the bike's orientation), and leaves a thrown rider
// to the crash body; the bike and shadow views keep what they were given.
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

TEST_F(RacerViewsTest, TheRiderViewGivesTheCrashBodyItsBodyOffsets) {
  bike_test::BikeRig rig(bike_test::flatGround());
  PhysBike* bike = rig.addBike();
  CRiderModel* rider = rig.addRider(bike);
  CRiderView view(idOf(rig, rider), 5, 0, 1, 0, nullptr);
  // The waist is the body's origin (its box is centred there); the head above it, the left foot below.
  EXPECT_FLOAT_EQ(rider->waistOffset.x, 0.0f);
  EXPECT_FLOAT_EQ(rider->waistOffset.y, 0.0f);
  EXPECT_FLOAT_EQ(rider->waistOffset.z, 0.0f);
  EXPECT_LT(rider->headOffset.y, -50.0f);
  EXPECT_GT(rider->LFootOffset.y, 50.0f);
  EXPECT_GT(rider->LFootOffset.x, 0.0f);  // the left foot lies left of the waist (waist minus foot)
  EXPECT_EQ(view.modelObjectId, idOf(rig, rider));
  EXPECT_EQ(view.descriptionId, 5);
  EXPECT_EQ(view.racer, 0);
}

TEST_F(RacerViewsTest, ASeatedRiderFollowsItsBikeAndAThrownOneIsLeftAlone) {
  bike_test::BikeRig rig(bike_test::flatGround());
  PhysBike* bike = rig.addBike();
  bike->setStartPos(qmVector3d(1500, 0, 1500), qmVector3d(0, 0, 1));
  bike->startRace = 1;
  CRiderModel* rider = rig.addRider(bike);
  CRiderView view(idOf(rig, rider), -1, 0, 1, 0, nullptr);
  const qmVector3d start = bike->position;
  // Ride a while at full throttle: the view seats the rider once a picture, after the two half-steps.
  for (int picture = 0; picture < 30; ++picture) {
    const auto throttle = bike_test::parms(255);
    std::vector<CPacket> packets;
    packets.emplace_back(rig.ids[0], CPacket::PKT_ACTION, static_cast<int>(bike_test::bit(BIKEACTION_ACCEL)),
                         throttle.data());
    rig.world.model->processPackets(packets, 0.0f);
    rig.world.model->update(globalTime);
    globalTime += bike_test::kHalfStep;
    rig.world.model->update(globalTime);
    globalTime += bike_test::kHalfStep;
    view.update(nullptr, 0.0f);
    const qmVector3d seat = bike->position + bike->upDir * 90.0f;
    EXPECT_FLOAT_EQ(rider->position.x, seat.x);
    EXPECT_FLOAT_EQ(rider->position.y, seat.y);
    EXPECT_FLOAT_EQ(rider->position.z, seat.z);
    EXPECT_FLOAT_EQ(rider->qOrientation.S, bike->qOrientation.S);
    EXPECT_FLOAT_EQ(rider->qOrientation.Axis.y, bike->qOrientation.Axis.y);
  }
  EXPECT_GT(bike->position.z - start.z, 100.0f) << "the bike rode off, the rider with it";
  rider->riderState = 3;  // thrown off
  const qmVector3d thrown(5000, -100, 5000);
  rider->position = thrown;
  view.update(nullptr, 0.0f);
  EXPECT_FLOAT_EQ(rider->position.x, thrown.x);
  EXPECT_FLOAT_EQ(rider->position.z, thrown.z);
}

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
