// The trackside cameras: reading the world's camera list (with a list that
// has no end record), the nearest camera, the spline choice that moves one
// camera forward at a time and wraps, the cuts by camera type, the orbit of
// a bike far from every camera, the orbit asked for after 600 updates of
// shots, and a list of no cameras.
#include "game/render/track_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "rigs/game/bike_rig.h"
#include "tests/game/model/console_capture.h"
#include "tests/game/render/render_fixture.h"

namespace {

CAM_INFO camera(float x, float z, int32_t type, float dirX = 0, float dirZ = 1) {
  CAM_INFO c{};
  c.camPos[0] = x;
  c.camPos[1] = -800.0f;
  c.camPos[2] = z;
  c.camDir[0] = dirX;
  c.camDir[2] = dirZ;
  c.camType = type;
  return c;
}

// The records as the world file holds them, the terminator last when asked, after `pad` bytes.
std::vector<uint8_t> listOf(const std::vector<CAM_INFO>& cams, bool terminated, size_t pad = 0) {
  std::vector<uint8_t> bytes(pad, 0xEE);
  for (const CAM_INFO& c : cams) {
    const auto* p = reinterpret_cast<const uint8_t*>(&c);
    bytes.insert(bytes.end(), p, p + sizeof c);
  }
  if (terminated) bytes.resize(bytes.size() + sizeof(CAM_INFO), 0);
  return bytes;
}

TEST(TrackCameraList, TheListEndsAtItsTerminatorOrAtTheEndOfTheData) {
  struct Case {
    const char* name;
    size_t cameras;
    bool terminated;
    size_t pad;  // an unaligned start
    uint32_t counted;
  };
  const Case cases[] = {{"three", 3, true, 0, 3},
                        {"only the terminator", 0, true, 0, 0},
                        {"unaligned", 2, true, 3, 2},
                        {"no terminator", 3, false, 0, 0},
                        {"a short tail", 1, false, 0, 0}};
  for (const Case& c : cases) {
    ConsoleCapture console;
    std::vector<CAM_INFO> cams;
    for (size_t i = 0; i < c.cameras; ++i) cams.push_back(camera(1000.0f * static_cast<float>(i), 0, 1));
    std::vector<uint8_t> bytes = listOf(cams, c.terminated, c.pad);
    if (std::strcmp(c.name, "a short tail") == 0) bytes.resize(bytes.size() + 20, 0);  // part of a record
    CTrackCamera t;
    const uint8_t* begin = bytes.data() + c.pad;
    const uint8_t* end = bytes.data() + bytes.size();
    const void* after = t.loadAndAdvance(begin, end);
    EXPECT_EQ(t._numCameras, c.counted) << c.name;
    if (c.terminated) {
      EXPECT_EQ(after, begin + (c.cameras + 1) * sizeof(CAM_INFO)) << c.name;
      EXPECT_EQ(ConsoleCapture::count("CTrackCamera"), 0) << c.name;
      if (c.cameras > 1) {
        EXPECT_EQ(t.cameraAt(1).camPos[0], 1000.0f) << c.name;
      }
    } else {
      EXPECT_EQ(after, end) << c.name;
      EXPECT_EQ(ConsoleCapture::count("CTrackCamera: the camera list has no end record"), 1) << c.name;
    }
  }
}

// A bike of the rig and a trackside camera over four cameras round an oval
// (x 0 and 20000, z 0 and 20000), the first a panning one; no track lines, so
// the bike's own position stands for its point on the track.
class TrackCameraTest : public testing::Test {
 protected:
  void SetUp() override {
    render_test::startEngineOnce();
    savedSplines_ = CSplineManager::splineManager;
    CSplineManager::splineManager = nullptr;
    // Before the rig, whose heap check spans its own life.
    bytes_ = listOf({camera(0, 0, 2), camera(20000, 0, 1, 1, 0), camera(20000, 20000, 2), camera(0, 20000, 1)},
                    true);
    rig_ = std::make_unique<bike_test::BikeRig>(bike_test::flatGround());
    bike_ = rig_->addBike();
    cam_ = new CTrackCamera();
    rig_->world.model->addObject(cam_);
    cam_->loadAndAdvance(bytes_.data(), bytes_.data() + bytes_.size());
  }
  void TearDown() override {
    rig_.reset();
    CSplineManager::splineManager = savedSplines_;
  }
  void placeBike(float x, float z) {
    bike_->position = bike_->cameraLookAtPos = bike_->bikeCenterOfMassPos = qmVector3d(x, -600, z);
    bike_->forwardDir = bike_->lastForwardDir = qmVector3d(1, 0, 0);
  }
  void enable() {
    cam_->findBikeOnTrack(rig_->ids[0]);
    cam_->_firstTime = 1;
    cam_->_inFollow = 0;
    cam_->_switchToFollow = 0;
    cam_->_enabled = 1;
  }

  std::unique_ptr<bike_test::BikeRig> rig_;
  PhysBike* bike_ = nullptr;
  std::vector<uint8_t> bytes_;
  CTrackCamera* cam_ = nullptr;
  CSplineManager* savedSplines_ = nullptr;
};

TEST_F(TrackCameraTest, ItCutsToTheNearestCameraAtOnceThenMovesOneForwardAtATimeAndWraps) {
  EXPECT_EQ(cam_->Mode, 8u);
  EXPECT_EQ(cam_->viewPlaneDist, 1400.0f);
  cam_->update(0.0f);  // disabled: nothing moves
  EXPECT_EQ(cam_->Mode, 8u);

  placeBike(19000, 1000);  // nearest: camera 1, a fixed one
  enable();
  EXPECT_EQ(cam_->_currentIndex, 1);
  cam_->update(0.0f);
  EXPECT_EQ(cam_->Mode, 4u);
  EXPECT_EQ(cam_->position.x, 20000.0f);
  EXPECT_EQ(cam_->lookPos.x, 20010.0f);  // camPos + camDir x 10
  EXPECT_EQ(cam_->viewPlaneDist, 1400.0f);

  // Round the oval: 1 -> 2 (panning) -> 3 (fixed) -> 0 (panning), one step at a time.
  struct Step {
    float x, z;
    int32_t index;
    uint32_t mode;
  };
  const Step steps[] = {{19000, 19000, 2, 3}, {1000, 19000, 3, 4}, {1000, 1000, 0, 3}, {19000, 1000, 1, 4}};
  for (const Step& s : steps) {
    placeBike(s.x, s.z);
    cam_->update(0.0f);
    EXPECT_EQ(cam_->_currentIndex, s.index) << s.x << " " << s.z;
    EXPECT_EQ(cam_->Mode, s.mode) << s.x << " " << s.z;
    cam_->update(0.0f);  // the same shot
    EXPECT_EQ(cam_->_currentIndex, s.index);
  }
  // A jump across the oval still moves one camera only.
  placeBike(1000, 19000);  // nearest is 3, but the next after 1 is 2
  cam_->update(0.0f);
  EXPECT_EQ(cam_->_currentIndex, 2);
}

TEST_F(TrackCameraTest, AFarBikeIsOrbitedAndAfterSixHundredUpdatesOfShotsTheNextChangeIsAnOrbit) {
  placeBike(0, 13000);  // nearest camera 3 (0, 20000) is 7000 away; camera 0 13000
  enable();
  cam_->update(0.0f);
  EXPECT_EQ(cam_->_currentIndex, 3);
  EXPECT_EQ(cam_->Mode, 4u);
  for (int i = 1; i < 600; ++i) cam_->update(0.0f);
  EXPECT_EQ(cam_->_switchToFollow, 0);
  cam_->update(0.0f);  // the 601st asks for an orbit
  EXPECT_EQ(cam_->_switchToFollow, 1);
  EXPECT_EQ(cam_->Mode, 4u);
  placeBike(1000, 1000);  // the spline choice moves on to camera 0: an orbit instead of the cut
  cam_->update(0.0f);
  EXPECT_EQ(cam_->_currentIndex, 0);
  EXPECT_EQ(cam_->Mode, 7u);
  EXPECT_EQ(cam_->_inFollow, 1);
  EXPECT_EQ(cam_->panFreeze, 1);

  // Far from every camera: an orbit, whatever the shot.
  cam_->_inFollow = 0;
  placeBike(10000, 10000);  // 14142 from camera 0
  cam_->update(0.0f);
  EXPECT_EQ(cam_->Mode, 7u);
  EXPECT_EQ(cam_->subMode, 0u);
}

TEST_F(TrackCameraTest, TiesGoToTheEarlierCameraAndAnUnknownTypeSwitchesTheCamerasOff) {
  placeBike(10000, 0);  // as far from camera 0 as from camera 1
  cam_->findBikeOnTrack(bike_);
  EXPECT_EQ(cam_->_currentIndex, 0);

  CAM_INFO odd = camera(20000, 0, 3);
  std::memcpy(bytes_.data() + sizeof(CAM_INFO), &odd, sizeof odd);
  placeBike(19000, 1000);
  enable();
  const qmVector3d before = cam_->position;
  cam_->update(0.0f);
  EXPECT_EQ(cam_->_enabled, 0);
  EXPECT_EQ(cam_->cameraTargetId, -1);
  EXPECT_EQ(cam_->Mode, 8u);
  cam_->update(0.0f);
  EXPECT_EQ(cam_->position.x, before.x);  // frozen on the last shot
}

TEST_F(TrackCameraTest, WithNoCamerasItCirclesTheBike) {
  const std::vector<uint8_t> none = listOf({}, true);
  cam_->loadAndAdvance(none.data(), none.data() + none.size());
  placeBike(5000, 5000);
  cam_->position = qmVector3d(5000, -1200, 4000);
  enable();
  float lastTheta = 0.0f;
  for (int i = 0; i < 20; ++i) {
    cam_->update(0.0f);
    EXPECT_EQ(cam_->Mode, 7u);
    if (i > 0) {
      EXPECT_NEAR(cam_->theta, lastTheta - 2.0f * 30.0f / 255.0f, 1e-3f) << i;
    }
    lastTheta = cam_->theta;
  }
}

}  // namespace
