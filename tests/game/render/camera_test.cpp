// The race camera's stand-in: the pre-race sweep's clock (mode 5 hands over
// to the follow view on its 201st update), the mode switch that clears the
// crash focus and free-camera buttons, the follow sub-modes, the framing of
// the target bike with the heads-up arrow, the logged calls, the trackside
// camera and the paused game's camera update.
#include "game/render/camera.h"

#include <gtest/gtest.h>

#include <string>

#include "game/render/hud_pointer.h"
#include "game/render/util.h"
#include "game/render/view_3d.h"
#include "tests/game/bike/bike_rig.h"
#include "tests/game/render/render_fixture.h"

namespace {

class Arrow : public CHudPointer {
 public:
  void setHudArrowPos(const qmVector3d& p) override {
    at = p;
    ++calls;
  }
  qmVector3d at{0, 0, 0};
  int calls = 0;
};

TEST(CameraSweep, TwoHundredAndOneUpdatesAdvanceTheClockAndTheNextHandsOverToTheFollowView) {
  CCamera camera;
  camera.SetMode(5);
  camera.bikeFocus = 1;
  // 0.005 at a time in single precision: 200 steps leave 0.9999992, still at most 1.0.
  for (int update = 1; update <= 201; ++update) {
    camera.update(0.01667f);
    ASSERT_EQ(camera.Mode, 5) << "update " << update;
  }
  EXPECT_NEAR(camera.timeStep, 1.005f, 1e-5f);
  EXPECT_EQ(camera.bikeFocus, 1);
  camera.update(0.01667f);
  EXPECT_EQ(camera.Mode, 1);
  EXPECT_EQ(camera.timeStep, 0.0f);
  EXPECT_EQ(camera.bikeFocus, -1);
  // The follow view keeps its clock still.
  camera.update(0.01667f);
  EXPECT_EQ(camera.timeStep, 0.0f);
}

TEST(CameraSweep, TheClockStepsByAFixedAmountWhateverTheTimeStep) {
  CCamera a, b;
  a.SetMode(5);
  b.SetMode(5);
  for (int i = 0; i < 100; ++i) {
    a.update(0.0f);
    b.update(1.0f);
  }
  EXPECT_EQ(a.timeStep, b.timeStep);
  EXPECT_NEAR(a.timeStep, 0.5f, 1e-4f);
}

TEST(CameraModes, SetModeAlwaysClearsTheFocusAndTheFreeCameraButtons) {
  for (int mode : {0, 1, 2, 5}) {
    CCamera camera;
    camera.SetMode(mode);
    camera.bikeFocus = 0;
    camera.freeCamButtons = 0x3F;
    camera.SetMode(mode);  // the same mode again
    EXPECT_EQ(camera.Mode, mode);
    EXPECT_EQ(camera.bikeFocus, -1);
    EXPECT_EQ(camera.freeCamButtons, 0u);
  }
}

TEST(CameraModes, SubModeStartsByTrackTypeAndCyclesThroughThree) {
  CGameOptions* saved = CQmGame::gameOptions;
  CGameOptions options;
  CQmGame::gameOptions = &options;
  options.trackType = TRACKTYPE_INDOOR;
  CCamera indoor;
  options.trackType = TRACKTYPE_OUTDOOR;
  CCamera outdoor;
  CQmGame::gameOptions = saved;
  EXPECT_EQ(indoor.subMode, 0);
  EXPECT_EQ(outdoor.subMode, 1);
  int seen[4];
  for (int& s : seen) {
    s = indoor.subMode;
    indoor.NextCameraSubMode();
  }
  EXPECT_EQ(seen[0], 0);
  EXPECT_EQ(seen[1], 1);
  EXPECT_EQ(seen[2], 2);
  EXPECT_EQ(seen[3], 0);
}

TEST(CameraLog, TheCallsTheStandInDoesNotActOnAreLoggedInOrderAndTheLogIsBounded) {
  CCamera camera;
  camera.panCam(3, 40);
  camera.teleportIfFollowing();
  camera.doAction(CPacket(0, CPacket::PKT_ACTION, 0x12, static_cast<unsigned char>(0)), 0.0f);
  ASSERT_EQ(camera.log.size(), 3u);
  EXPECT_EQ(camera.log[0], "panCam 3 40");
  EXPECT_EQ(camera.log[1], "teleportIfFollowing");
  EXPECT_EQ(camera.log[2], "doAction 18");
  for (int i = 0; i < 1000; ++i) camera.panCam(0, i);
  EXPECT_EQ(camera.log.size(), CCamera::kLogLines);
  EXPECT_EQ(camera.log.back(), "panCam 0 999");
}

TEST(TrackCamera, NeverSweepsAndLogsTheBikeItLooksFor) {
  CTrackCamera camera;
  EXPECT_EQ(camera.Mode, 1);
  for (int i = 0; i < 300; ++i) camera.update(0.01667f);
  EXPECT_EQ(camera.Mode, 1);
  EXPECT_EQ(camera.timeStep, 0.0f);
  camera.findBikeOnTrack(4);
  EXPECT_EQ(camera.cameraTargetId, 4);
  ASSERT_EQ(camera.log.size(), 1u);
  EXPECT_EQ(camera.log[0], "findBikeOnTrack 4");
}

class CameraOnBike : public testing::Test {
 protected:
  void SetUp() override { render_test::startEngineOnce(); }
};

TEST_F(CameraOnBike, EveryModeFramesTheTargetBikeAndMovesTheHudArrowToIt) {
  bike_test::BikeRig rig(bike_test::flatGround());
  PhysBike* bike = rig.addBike();
  for (int mode : {5, 1, 2, 0}) {
    auto* camera = new CCamera();
    rig.world.model->addObject(camera);
    Arrow arrow;
    camera->SetMode(mode);
    camera->cameraTargetId = rig.ids[0];
    camera->hudPointer = &arrow;
    bike->position = qmVector3d(1000, -500, 2000);
    bike->forwardDir = qmVector3d(1, 0, 0);  // heading along +x
    camera->update(0.01667f);
    EXPECT_FLOAT_EQ(camera->position.x, 400.0f) << mode;   // 600 behind
    EXPECT_FLOAT_EQ(camera->position.y, -750.0f) << mode;  // 250 above (y grows downward)
    EXPECT_FLOAT_EQ(camera->position.z, 2000.0f) << mode;
    EXPECT_EQ(arrow.calls, 1) << mode;
    EXPECT_FLOAT_EQ(arrow.at.x, 1000.0f) << mode;
    EXPECT_FLOAT_EQ(arrow.at.z, 2000.0f) << mode;
  }
}

TEST_F(CameraOnBike, ATargetThatIsNoBikeLeavesTheCameraWhereItIs) {
  bike_test::BikeRig rig(bike_test::flatGround());
  auto* camera = new CCamera();
  const int32_t id = rig.world.model->addObject(camera);
  Arrow arrow;
  camera->hudPointer = &arrow;
  camera->cameraTargetId = id;  // itself
  camera->position = qmVector3d(1, 2, 3);
  camera->update(0.01667f);
  EXPECT_FLOAT_EQ(camera->position.x, 1.0f);
  EXPECT_EQ(arrow.calls, 0);
}

TEST_F(CameraOnBike, ThePausedGameUpdatesTheFirstPlayersCameraOnly) {
  bike_test::BikeRig rig(bike_test::flatGround());
  auto* first = new CCamera();
  auto* second = new CCamera();
  render_test::RaceViews views(2);
  views[0]->_cameraID = rig.world.model->addObject(first);
  views[1]->_cameraID = rig.world.model->addObject(second);
  CUtil::UpdateCamera(0.0f);
  CUtil::UpdateCamera(0.0f);
  EXPECT_NEAR(first->timeStep, 0.01f, 1e-6f);
  EXPECT_EQ(second->timeStep, 0.0f);
  views.release();
  CUtil::UpdateCamera(0.0f);  // no views: nothing to update
  EXPECT_NEAR(first->timeStep, 0.01f, 1e-6f);
}

}  // namespace
