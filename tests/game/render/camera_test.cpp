// The race camera: its smoothing filters and tension step, the mode table
// (projection distance and tension limits), the free camera's packets, the
// matrix set-up's fallbacks, and the bike-framing modes on a bike of the
// bike rig whose framing points the tests place: follow (eye, floor, cuts),
// crash focus, orbit and the pre-race sweep; the paused game's update.
#include "game/render/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <cstring>
#include <vector>

#include "engine/base/heap.h"
#include "engine/frame/draw_tag.h"
#include "engine/frame/frame.h"
#include "engine/frame/prim.h"
#include "game/model/geometry.h"
#include "game/model/resource_storage.h"
#include "game/render/camera_util.h"
#include "game/render/hud_pointer.h"
#include "game/render/view_3d.h"
#include "rigs/game/bike_rig.h"
#include "tests/game/model/console_capture.h"
#include "tests/game/render/render_fixture.h"
#include "platform/gs/writer_map.h"
#include "tools/qmbuild/geo_writer.h"

namespace {

// Records the last position the camera hands to the HUD pointer and how often it did so, so that a
// test can compare the position and also see that the call happened at all.
class Arrow : public CHudPointer {
 public:
  void setHudArrowPos(const qmVector3d& p) override {
    at = p;
    ++calls;
  }
  qmVector3d at{0, 0, 0};
  int calls = 0;
};

float distance(qmVector3d a, qmVector3d b) {
  float d = 0.0f;
  qmMath::qmMathVectorDistance(&d, &a, &b);
  return d;
}

// --- Smoothing ---------------------------------------------------------------------

TEST(LowFilter, AFreshFilterRampsTowardsAConstantRatioAndSettlesOneSampleShort) {
  // Fed a constant from empty, the filter is expected to rise by x / n per feed for n - 1 feeds
  // and then stop there. With n = 5 and x = 0.6 that gives 0.12, 0.24, 0.36, 0.48, and it stays at
  // 0.48, one fifth short of the input.
  for (uint32_t n : {5u, 10u, 12u}) {
    CLowFilter f;
    f.setUp(n);
    const float x = 0.6f;
    for (uint32_t k = 1; k < n; ++k) EXPECT_NEAR(f.feed(x), k * x / n, 1e-6f) << n << " " << k;
    for (int more = 0; more < 3 * static_cast<int>(n); ++more) EXPECT_NEAR(f.feed(x), (n - 1) * x / n, 1e-5f);
    // Stabilised at x, feeding x keeps it exactly there.
    f.stabilize(x);
    // Unlike the ramp above, a stabilised filter has no shortfall: it gives x, not (n - 1) * x /
    // n. Feeding 2 * n times goes round the ring twice, so a slot that was left at another value
    // would show up.
    for (uint32_t k = 0; k < 2 * n; ++k) EXPECT_NEAR(f.feed(x), x, 1e-6f);
  }
}

// A ring size of zero would leave nothing to average over, so setUp is expected to print one line
// and fall back to a single sample. Feeding four times goes past that one slot and checks that
// each result is still a finite number.
TEST(LowFilter, ARingOfNoSamplesIsRefusedWithALineAndOneSampleUsed) {
  ConsoleCapture console;
  CLowFilter f;
  f.setUp(0);
  EXPECT_EQ(f.numSamples, 1u);
  EXPECT_EQ(ConsoleCapture::count("CLowFilter::setUp"), 1);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isfinite(f.feed(1.0f)));
}

TEST(TensionStep, TheRatioIsLimitedAndAFallTakesEffectAtOnce) {
  const qmVector3d dir(0, 0, 1);
  struct Case {
    float offset, limit;
    float fed;  // the ratio the filter received
  };
  // The ratio is offset / limit held within -1 and 1, and the first sample is that ratio over the
  // ring size. For 750 against 1500 the ratio is 0.5, the stored sample 0.05 and the move 0.05 *
  // 750 = 37.5. For -3000 the ratio is held at -1, the sample is -0.1 and the move -300: the size
  // comes from the absolute offset, so the sign enters once, through the ratio.
  for (const Case& c : {Case{3000, 1500, 1.0f}, Case{-3000, 1500, -1.0f}, Case{750, 1500, 0.5f}}) {
    CLowFilter f;
    f.setUp(10);
    const qmVector3d move = CCamera::ApplyTens(dir, c.limit, f, c.offset);
    EXPECT_NEAR(f.sampleStored[0], c.fed / 10.0f, 1e-7f) << c.offset;
    EXPECT_NEAR(move.z, c.fed / 10.0f * std::fabs(c.offset), 1e-3f) << c.offset;  // a negative offset moves against dir
  }
  // Offset 0 after a rise: no move, and the filter is snapped to 0.
  CLowFilter f;
  // Five steps at a ratio of 80 / 100 first put something into the filter. The zero offset must
  // then clear the stored samples as well as the running average, because samples left in the ring
  // would still be there for later steps.
  f.setUp(10);
  for (int i = 0; i < 5; ++i) CCamera::ApplyTens(dir, 100, f, 80);
  const qmVector3d none = CCamera::ApplyTens(dir, 100, f, 0);
  EXPECT_EQ(none.z, 0.0f);
  EXPECT_EQ(f.runningAvg, 0.0f);
  for (uint32_t i = 0; i < f.numSamples; ++i) EXPECT_EQ(f.sampleStored[i], 0.0f);
}

TEST(TensionStep, AnEyeChasingATargetAtConstantSpeedTrailsItByASteadyOffset) {
  CLowFilter f;
  f.setUp(10);
  const qmVector3d dir(1, 0, 0);
  float eye = 0.0f, target = 0.0f;
  float offset = 0.0f;
  for (int step = 0; step < 3000; ++step) {
    target += 33.333f;
    // The offset is taken after the target has moved and before the eye has, so the value checked
    // at the end is the one that goes into the step, not the smaller one left after it.
    offset = target - eye;
    eye += CCamera::ApplyTens(dir, 1500.0f, f, offset).x;
  }
  EXPECT_NEAR(offset, 235.70f, 235.70f * 0.001f);
}

// --- Modes and packets --------------------------------------------------------------

TEST(CameraModes, OnlyTheBikeAndFreeModesSetTheProjectionDistanceAndEachModeItsLimits) {
  struct Limits {
    float camRL, camFB, camUD, lookRL, lookFB, lookUD;
  };
  // The limits expected in the modes and sub-modes without an exception below. Mode 1 differs in
  // one value, and only in sub-mode 2; mode 2 replaces all three eye limits and the front-back
  // look limit in every sub-mode.
  const Limits usual{750, 1500, 200, 400, 4500, 350};
  for (uint32_t mode = 0; mode <= 9; ++mode) {
    for (uint32_t sub = 0; sub < 3; ++sub) {
      CCamera camera;
      camera.Mode = mode;
      camera.subMode = sub;
      // The last sub-mode is set equal to the current one so that the update does not see a
      // sub-mode change, which in the follow mode would cause a cut.
      camera.lastSubMode = sub;
      // 1400 differs from the 512 that the setting modes write, so afterwards the value tells
      // whether the update wrote the distance or left it alone, as modes 3, 4, 6, 8 and 9 must.
      camera.viewPlaneDist = 1400.0f;
      camera.update(0.0f);
      const bool sets = mode == 0 || mode == 1 || mode == 2 || mode == 5 || mode == 7;
      EXPECT_EQ(camera.viewPlaneDist, sets ? 512.0f : 1400.0f) << mode;
      Limits want = usual;
      if (mode == 1 && sub == 2) want.camFB = 3000;
      if (mode == 2) want = Limits{1800, 8000, 700, 400, 1500, 350};
      EXPECT_EQ(camera.camRLLimit, want.camRL) << mode << " " << sub;
      EXPECT_EQ(camera.camFBLimit, want.camFB) << mode << " " << sub;
      EXPECT_EQ(camera.camUDLimit, want.camUD) << mode << " " << sub;
      EXPECT_EQ(camera.lookRLLimit, want.lookRL) << mode << " " << sub;
      EXPECT_EQ(camera.lookFBLimit, want.lookFB) << mode << " " << sub;
      EXPECT_EQ(camera.lookUDLimit, want.lookUD) << mode << " " << sub;
    }
  }
}

// Mode 5 appears twice in the list because setting the mode the camera is already in must clear
// the focus and the buttons too. Sub-modes run 0, 1, 2 and wrap, so the step from 2 gives 0.
TEST(CameraModes, SetModeClearsFocusAndButtonsAndSubModesCycleThroughThree) {
  CCamera camera;
  EXPECT_EQ(camera.Mode, 8u);
  for (int mode : {0, 1, 2, 5, 5}) {
    camera.bikeFocus = 0;
    camera.freeCamButtons = 0x3F;
    camera.SetMode(mode);
    EXPECT_EQ(camera.Mode, static_cast<uint32_t>(mode));
    EXPECT_EQ(camera.bikeFocus, -1);
    EXPECT_EQ(camera.freeCamButtons, 0u);
  }
  camera.subMode = 2;
  camera.NextCameraSubMode();
  EXPECT_EQ(camera.subMode, 0u);
}

TEST(FreeCamera, PacketsSetTheButtonsAndStepsAndTheSpeedStaysInItsRange) {
  struct Case {
    int32_t action;
    uint16_t buttons;  // from a camera holding 0x3 | 0xC | 0x3F0
    float xy, xz;      // steps, in units of pi x 0.005 x byte / 255 with bytes 51, 102, 153, 204
  };
  // The largest turn step, reached with a byte of 255. The bytes 51, 102, 153 and 204 are 0.2,
  // 0.4, 0.6 and 0.8 of it, all different, so a step taken from the wrong byte gives a wrong
  // number: 102 gives about 0.00628.
  const float unit = 3.1415927f * 0.005f;
  const Case cases[] = {
      {0x1 | 0x2 | 0x400, 0, -1, -1},  // clears everything, keeps the steps
      {0x2 | 0x8, 0x2 | 0x4, unit * (102.0f / 255.0f), unit * (153.0f / 255.0f)},
      {0x4 | 0x10 | 0x400 | 0x20, 0x1 | 0x8 | 0x10 | 0x100, unit * (51.0f / 255.0f), unit * (204.0f / 255.0f)},
      {0x100 | 0x80 | 0x200 | 0x40, 0x20 | 0x40 | 0x80 | 0x200, 0, 0},
  };
  for (const Case& c : cases) {
    CCamera camera;
    // All ten button bits start held, so a packet that added its buttons to the old ones instead
    // of replacing them would fail. The previous set must survive in oldButtons.
    camera.freeCamButtons = 0x3FF;
    // No byte can produce a step of -1, so it marks a step the packet left alone. The clearing
    // packet keeps it, while the last case, which has no turn in it, must bring both steps to 0.
    camera.rotationMultXY = camera.rotationMultXZ = -1.0f;
    uint8_t parms[10] = {51, 102, 153, 204};
    camera.doAction(CPacket(0, CPacket::PKT_ACTION, c.action, parms), 0.0f);
    EXPECT_EQ(camera.oldButtons, 0x3FF) << c.action;
    EXPECT_EQ(camera.freeCamButtons, c.buttons) << c.action;
    EXPECT_FLOAT_EQ(camera.rotationMultXY, c.xy) << c.action;
    EXPECT_FLOAT_EQ(camera.rotationMultXZ, c.xz) << c.action;
  }
  // The two ends of the speed range: 0x800 leaves the speed at 150 even when repeated, and 0x1000
  // leaves it at 0.1 when it is already there.
  CCamera camera;
  uint8_t none[10] = {};
  camera.doAction(CPacket(0, CPacket::PKT_ACTION, 0x800, none), 0.0f);
  EXPECT_EQ(camera.translationMult, 150.0f);
  camera.doAction(CPacket(0, CPacket::PKT_ACTION, 0x800, none), 0.0f);
  EXPECT_EQ(camera.translationMult, 150.0f);
  camera.translationMult = 0.1f;
  camera.doAction(CPacket(0, CPacket::PKT_ACTION, 0x1000, none), 0.0f);
  EXPECT_EQ(camera.translationMult, 0.1f);
}

TEST(FreeCamera, ForwardMovesAlongTheViewAndTheLookPointStaysTenAhead) {
  CCamera camera;
  camera.SetMode(0);
  // The button is set after SetMode because SetMode clears the buttons; in the other order the
  // camera would stand still.
  camera.freeCamButtons = 0x80;  // forward
  camera.update(0.0f);
  camera.update(0.0f);
  EXPECT_NEAR(camera.position.z, 150.0f, 1e-3f);  // the identity orientation looks along +z
  EXPECT_NEAR(camera.lookPos.z, 160.0f, 1e-3f);
}

TEST(CameraSetup, ALookPointOnTheEyeGivesTheDefaultBasisAndLookingDownUsesTheFlatForward) {
  render_test::startEngineOnce();
  C3DView view(0, 1);
  CCamera camera;
  camera.Mode = 1;
  // With the look point on the eye there is no viewing direction to normalise, so the set-up has
  // to fall back to a fixed basis: forward +z, right -x, up +y.
  camera.position = camera.lookPos = qmVector3d(10, 20, 30);
  camera.setupCamera(&view);
  EXPECT_EQ(camera.forwardVec.z, 1.0f);
  EXPECT_EQ(camera.rightVec.x, -1.0f);
  EXPECT_EQ(camera.upVec.y, 1.0f);

  // 7 is a marker that neither the eye nor the look point holds, so finding it again after the
  // set-up shows that lastLookPos was not overwritten.
  camera.lastLookPos = qmVector3d(7, 7, 7);
  camera.flatYForward = qmVector3d(1, 0, 0);
  camera.position = qmVector3d(0, 0, 0);
  camera.lookPos = qmVector3d(0, 1000, 10);  // straight down (y grows downward)
  camera.setupCamera(&view);
  EXPECT_EQ(camera.lastLookPos.x, 7.0f);  // kept for this picture
  // Looking almost straight down, the vertical gives no usable up direction, so it is taken from
  // the flat forward. The products are dot products: -1 means upVec points against flatYForward,
  // here along -x. The 0.02 allows for the view being 10 in 1000 off the vertical.
  EXPECT_NEAR(camera.upVec * camera.flatYForward, -1.0f, 0.02f);
  EXPECT_NEAR(camera.rightVec * camera.forwardVec, 0.0f, 1e-5f);
  EXPECT_EQ(view._view3d.ovViewPlaneDist, camera.viewPlaneDist);
}

// --- On a bike ---------------------------------------------------------------------

// A bike of the rig (ground at y -500) whose framing points the test places, and a camera on it.
class CameraOnBike : public testing::Test {
 protected:
  void SetUp() override {
    render_test::startEngineOnce();
    // The global spline manager is set to null for the test, so the camera runs without splines,
    // and put back in TearDown. The saved pointer is not owned here.
    savedSplines_ = CSplineManager::splineManager;
    CSplineManager::splineManager = nullptr;
    rig_ = std::make_unique<bike_test::BikeRig>(bike_test::flatGround());
    bike_ = rig_->addBike();
    camera_ = new CCamera();
    cameraId_ = rig_->world.model->addObject(camera_);
    camera_->cameraTargetId = rig_->ids[0];
    camera_->hudPointer = &arrow_;
    place(qmVector3d(1000, -600, 2000));
  }
  // The rig is released while arrow_ still exists, since the camera in the rig's model holds a
  // pointer to it. The spline manager comes back after the rig has gone.
  void TearDown() override {
    rig_.reset();
    CSplineManager::splineManager = savedSplines_;
  }
  // The bike at `at`, heading +x, upright, at rest; with y downward its right is -z.
  void place(qmVector3d at) {
    // The three points are set together so that every framing rule starts from the same place,
    // whichever of them it reads. The speed is zeroed below, so a test that needs a moving bike
    // has to set it again after each call.
    bike_->position = bike_->cameraLookAtPos = bike_->bikeCenterOfMassPos = at;
    bike_->forwardDir = bike_->lastForwardDir = qmVector3d(1, 0, 0);
    bike_->rightDir = qmVector3d(0, 0, -1);
    bike_->linearVelocityMag = 0.0f;
  }

  std::unique_ptr<bike_test::BikeRig> rig_;
  PhysBike* bike_ = nullptr;
  // The model object index of `object`, -1 when it is not in the table.
  int32_t idOf(CModelObject* object) {
    for (int32_t i = 0; i < 256; ++i)
      if (rig_->world.model->getObject(i) == object) return i;
    return -1;
  }

  CCamera* camera_ = nullptr;
  int32_t cameraId_ = -1;
  Arrow arrow_;
  CSplineManager* savedSplines_ = nullptr;
};

// The bike stands at (1000, -600, 2000) heading +x, and y grows downward. So 350 back is x = 650
// and 150 up is y = -750.
TEST_F(CameraOnBike, TheFollowEyeStands150Up350BackAndCutsOnlyOnASubModeChangeOrAFarTarget) {
  camera_->SetMode(1);
  camera_->update(0.0f);  // the first follow update snaps
  EXPECT_NEAR(camera_->position.x, 650.0f, 1e-2f);
  EXPECT_NEAR(camera_->position.y, -750.0f, 1e-2f);
  EXPECT_NEAR(camera_->position.z, 2000.0f, 1e-2f);
  EXPECT_EQ(camera_->teleport, 1);

  struct Case {
    float moveBy;
    bool changeSubMode;
    bool cut;
  };
  // The cases build on one another: each move starts from the bike's last place, and the eye from
  // wherever the last case left it. The second moves a mere 100, so its cut can come only from the
  // sub-mode change. The third begins with the eye in place and 14000 still glides; the fourth
  // adds 15002 to the gap left by that glide and cuts.
  for (const Case& c : {Case{100, false, false}, Case{100, true, true}, Case{14000, false, false},
                        Case{15001 + 1, false, true}}) {
    const qmVector3d before = camera_->position;
    place(bike_->position + qmVector3d(c.moveBy, 0, 0));
    if (c.changeSubMode) camera_->NextCameraSubMode();
    camera_->update(0.0f);
    EXPECT_EQ(camera_->teleport, c.cut ? 1 : 0) << c.moveBy;
    if (c.cut) {
      EXPECT_NEAR(camera_->position.x, bike_->position.x - 350.0f, 1e-2f) << c.moveBy;
    } else {
      // Without a cut the eye must have moved towards its target and still be short of it, which
      // tells gliding apart from both standing still and snapping.
      EXPECT_GT(camera_->position.x, before.x) << c.moveBy;
      EXPECT_LT(camera_->position.x, bike_->position.x - 350.0f) << c.moveBy;  // still gliding
    }
  }
}

TEST_F(CameraOnBike, TheFollowEyeStaysAHundredAboveTheGroundAndTheFramingPoint) {
  camera_->SetMode(1);
  camera_->update(0.0f);
  // The framing point sinks into the ground: the eye target is under it.
  for (int i = 0; i < 60; ++i) {
    // The ground is at -500 and larger y is lower, so the point starts 200 below the ground and
    // sinks 20 more per step. On the first step the plain follow height would be -300 - 150 =
    // -450, already underground, so the floor has to act from the start.
    place(qmVector3d(1000.0f + 10.0f * static_cast<float>(i), -300.0f + 20.0f * static_cast<float>(i), 2000.0f));
    camera_->update(0.0f);
    const float ground = rig_->groundY(camera_->position.x, camera_->position.z);
    // Higher means a smaller y, so "at least 100 above" is written as less than or equal: over
    // ground at -500 the eye's y may be -600 at most.
    EXPECT_LE(camera_->position.y, ground - 100.0f + 1e-2f) << i;
    EXPECT_LE(camera_->position.y, camera_->hbPos.y - 100.0f + 1e-2f) << i;
  }
}

TEST_F(CameraOnBike, TheSweepStartsAheadRightAndUpAndHandsOverOnItsTwoHundredAndSecondUpdate) {
  const qmVector3d c = bike_->bikeCenterOfMassPos;
  camera_->SetMode(5);
  camera_->update(0.0f);
  // From the bike at (1000, -600, 2000) this is (2500, -1300, 1200).
  const qmVector3d want = c + qmVector3d(1500, -700, -800);  // forward +x, right -z, up is -y
  EXPECT_LT(distance(camera_->position, want), 10.0f);
  // Each update advances the sweep by 0.005, as the paused-game test below shows with 0.01 after
  // two, so a full length of 1.0 takes 200 updates. The camera must still be sweeping after the
  // 201st.
  for (int update = 2; update <= 201; ++update) {
    camera_->update(0.0f);
    ASSERT_EQ(camera_->Mode, 5u) << update;
  }
  // It ends on the follow eye.
  EXPECT_LT(distance(camera_->position, c + qmVector3d(-350, -150, 0)), 15.0f);
  // The sweep has ended near the follow eye, so handing over to mode 1 makes no visible jump.
  // timeStep goes back to 0, where a later sweep can start from.
  camera_->update(0.0f);
  EXPECT_EQ(camera_->Mode, 1u);
  EXPECT_EQ(camera_->timeStep, 0.0f);
}

// Following a bike that rides straight on at 20 m/s (1/60 s a model update):
// after 3 s the picture through the camera shows a cube on the bike centred
// across the picture and in its lower half (the eye stands above and behind).
TEST_F(CameraOnBike, AfterThreeSecondsFollowingABikeRidingStraightItsCubeIsCentredInTheLowerHalf) {
  CResourceStorage<CGeometry>* savedGeometries = geometryResource;
  CResourceStorage<CObjectDescription>* savedDescriptions = descriptionResource;
  geometryResource = &CResourceStorage<CGeometry>::instance;
  descriptionResource = &CResourceStorage<CObjectDescription>::instance;
  // The sizes are noted before anything is added, so that the clean-up deletes and cuts off this
  // test's own entries and leaves the earlier ones in the shared storages alone.
  const std::size_t geometries = geometryResource->data.size(), descriptions = descriptionResource->data.size();
  GeoMesh mesh = geoCubeMesh(60);
  mesh.lit = false;
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(geoWriteBlock(mesh, GeoBlockKind::kPlain, bytes, &error)) << error;
  // The geometry is built on this block, so the block must outlive it: the clean-up deletes the
  // geometry first and frees the block afterwards.
  auto* block = static_cast<uint8_t*>(x_fn_malloc(static_cast<int>(bytes.size()), "cube", 0));
  std::memcpy(block, bytes.data(), bytes.size());
  auto* description = new CObjectDescription();
  description->geometryIdList.push_back(geometryResource->add(new CGeometry(block)));
  const int32_t descriptionId = descriptionResource->add(description);

  auto* view = new C3DView(0, 1);
  view->_cameraID = cameraId_;
  view->insertObject(new C3DViewObject(rig_->ids[0], descriptionId));
  camera_->SetMode(1);
  bike_->linearVelocityMag = 2000.0f;
  // 180 updates of 1/60 s make the 3 s. At 2000 units a second the bike moves 33.3 units per
  // update; with 2000 standing for 20 m/s, a metre is 100 units.
  for (int update = 0; update < 180; ++update) {
    const qmVector3d at = bike_->position + qmVector3d(2000.0f / 60.0f, 0, 0);
    place(at);
    // place() has just zeroed the speed, so it is set again before the camera reads the bike.
    bike_->linearVelocityMag = 2000.0f;
    camera_->update(1.0f / 60.0f);
  }
  // Tags are switched on before the frame that draws the cube, because the pixels are later
  // recognised by the tag they were drawn with.
  ovDrawTagsEnable(true);
  ovEngineBeginFrame();
  view->update(0.0f);
  view->render();
  ovPrimSendBuffers();
  ovEngineEndFrame();
  ovEngineBeginFrame();  // runs the picture's list
  ovEngineEndFrame();
  const GsWriter* map = gsWriterMapData();
  ASSERT_NE(map, nullptr);
  // Averages the positions of the pixels that carry the tag of view 0's object 0, the cube. The
  // average is its centre in the picture, whatever its size and outline.
  int count = 0;
  float sumX = 0.0f, sumY = 0.0f;
  for (int y = 0; y < 448; ++y)
    for (int x = 0; x < 640; ++x)
      if (map[y * 640 + x].tag == viewObjectDrawTag(0, 0)) {
        ++count;
        sumX += static_cast<float>(x);
        sumY += static_cast<float>(y);
      }
  // The clean-up comes before the checks on the picture because a failing ASSERT leaves the
  // function at once and would skip it.
  ovDrawTagsEnable(false);
  delete view;
  for (std::size_t i = geometries; i < geometryResource->data.size(); ++i) delete geometryResource->data[i];
  for (std::size_t i = descriptions; i < descriptionResource->data.size(); ++i) delete descriptionResource->data[i];
  geometryResource->data.resize(geometries);
  descriptionResource->data.resize(descriptions);
  geometryResource->data.shrink_to_fit();  // the heap guard counts the arrays' blocks too
  descriptionResource->data.shrink_to_fit();
  x_free(block);
  geometryResource = savedGeometries;
  descriptionResource = savedDescriptions;

  ASSERT_GT(count, 0);
  // The picture is 640 by 448, so its centre is at 320 across and 224 down. Rows count downward,
  // so an average row above 224 lies in the lower half.
  EXPECT_NEAR(sumX / static_cast<float>(count), 320.0f, 32.0f);
  EXPECT_GT(sumY / static_cast<float>(count), 224.0f);
  EXPECT_LT(sumY / static_cast<float>(count), 448.0f);
}

// The first panCam call switches from following to the orbit and the second turns it, so theta is
// read in between. A full stick of 255 turns it by 2 degrees, and the two calls together bring the
// weight toPanCam to 0.04.
TEST_F(CameraOnBike, TheOrbitTurnsByTheStickKeepsItsStoredAnglesAndDecaysBackToFollowing) {
  camera_->SetMode(1);
  camera_->update(0.0f);
  camera_->panCam(3, 255);
  EXPECT_EQ(camera_->Mode, 7u);
  const float theta = camera_->theta;
  camera_->panCam(3, 255);
  EXPECT_NEAR(camera_->theta, theta + 2.0f, 1e-4f);
  EXPECT_NEAR(camera_->toPanCam, 0.04f, 1e-6f);

  camera_->phi = 20.0f;  // used limited to 45, stored as is
  camera_->positionPanCam(600.0f, camera_->phi, 90.0f);
  EXPECT_EQ(camera_->phi, 20.0f);
  // The angle of 20 is raised to 45 for the placing alone: the height is -600 * cos(45) = -424.3,
  // where an unlimited 20 would give about -563.8.
  EXPECT_NEAR(camera_->panVec.y, -600.0f * std::cos(45.0 * 0.017453292), 1e-2f);

  // Released at weight 1.0: back to following on the 201st update.
  camera_->toPanCam = camera_->prevPanCam = 1.0f;
  // A weight of 1.0 that lasts 200 updates fades by 0.005 per update. The orbit holds through the
  // 200th, and the update after it returns to mode 1 with the weight at exactly 0.
  for (int update = 1; update <= 200; ++update) {
    camera_->update(0.0f);
    ASSERT_EQ(camera_->Mode, 7u) << update;
  }
  camera_->update(0.0f);
  EXPECT_EQ(camera_->Mode, 1u);
  EXPECT_EQ(camera_->toPanCam, 0.0f);
}

TEST_F(CameraOnBike, TheOrbitKeepsItsAnglesWhenTheEyeSitsOnThePivotOrAboveIt) {
  camera_->phi = 70.0f;
  camera_->theta = 30.0f;
  // Neither place gives a heading to read theta from: on the pivot the distance is zero, and 300
  // straight above it the horizontal part is zero. The stored 30 degrees must therefore stay.
  for (const qmVector3d offset : {qmVector3d(0, 0, 0), qmVector3d(0, -300, 0)}) {
    // The mode is written directly so that each round enters the orbit afresh from following,
    // without SetMode running in between.
    camera_->Mode = 1;
    camera_->position = bike_->bikeCenterOfMassPos + qmVector3d(80, -200, 0) + offset;  // the pivot
    camera_->panCam(0, 0);
    EXPECT_TRUE(std::isfinite(camera_->phi) && std::isfinite(camera_->theta));
    EXPECT_EQ(camera_->theta, 30.0f);
  }
}

TEST_F(CameraOnBike, TheCrashCameraWatchesTheMidpointUntilBikeAndRiderFlyApart) {
  CRiderModel* rider = rig_->addRider(bike_);
  camera_->riderTargetId = idOf(rider);
  ASSERT_GE(camera_->riderTargetId, 0);
  // The rider is placed along +z, so the camera's right is set to +z to make the whole separation
  // count as sideways.
  camera_->rightVec = qmVector3d(0, 0, 1);
  struct Case {
    float apart;  // along the camera's right
    uint32_t crashType;
    bool midpoint;
  };
  // Below 1200 apart the camera frames the midpoint: 1000 apart gives z = 500. At 1500 with crash
  // type 1 it picks one of the two, while crash type 4 keeps the midpoint even at 3000, giving z =
  // 1500. The returned distance stops at 1200 in every case.
  for (const Case& c : {Case{1000, 1, true}, Case{1199, 1, true}, Case{1500, 1, false}, Case{3000, 4, true}}) {
    // SetMode resets bikeFocus to -1, so a choice made in one case does not carry over into the
    // next.
    camera_->SetMode(2);
    bike_->crashType = c.crashType;
    bike_->bikeCenterOfMassPos = qmVector3d(0, -600, 0);
    rider->riderCenterOfMassPos = qmVector3d(0, -600, c.apart);
    const float s = camera_->SetupCrashParams(bike_, rider);
    EXPECT_EQ(s, std::fmin(c.apart, 1200.0f)) << c.apart;
    if (c.midpoint) {
      EXPECT_EQ(camera_->bikeFocus, -1) << c.apart;
      EXPECT_EQ(camera_->hbPos.z, c.apart / 2) << c.apart;
    } else {
      // Either choice is accepted: 1 is the bike, at z = 0, and 0 is the rider, at z = apart.
      ASSERT_TRUE(camera_->bikeFocus == 0 || camera_->bikeFocus == 1);
      EXPECT_EQ(camera_->hbPos.z, camera_->bikeFocus == 1 ? 0.0f : c.apart);
      // The choice holds while they come back together.
      const int32_t focus = camera_->bikeFocus;
      // 10 apart is far below 1200, where a fresh crash would frame the midpoint. Keeping the
      // earlier choice stops the view from jumping when the two drift back together.
      rider->riderCenterOfMassPos.z = 10.0f;
      camera_->SetupCrashParams(bike_, rider);
      EXPECT_EQ(camera_->bikeFocus, focus);
    }
  }
}

// Going from mode 2 to mode 1 places the eye inside SetMode itself, with no update: 1000 - 350 =
// 650. Coming from mode 0 the eye stays where it was put.
TEST_F(CameraOnBike, RecoveryFromACrashSnapsOntoTheBikeAndOtherModeChangesDoNot) {
  camera_->position = qmVector3d(0, 0, 0);
  camera_->SetMode(2);
  camera_->SetMode(1);
  EXPECT_NEAR(camera_->position.x, 650.0f, 1e-2f);
  camera_->position = qmVector3d(0, 0, 0);
  camera_->SetMode(0);
  camera_->SetMode(1);
  EXPECT_EQ(camera_->position.x, 0.0f);
}

TEST_F(CameraOnBike, ATargetThatIsNoBikeLeavesTheCameraWhereItIs) {
  // The target is a valid model object of another type, so the camera has to check what it found
  // before using it as a bike, in the update and in panCam alike.
  camera_->cameraTargetId = rig_->world.model->addObject(new CModelObject());
  for (int mode : {1, 2, 5, 7}) {
    camera_->Mode = static_cast<uint32_t>(mode);
    camera_->position = qmVector3d(1, 2, 3);
    camera_->update(0.0f);
    camera_->panCam(2, 100);
    EXPECT_EQ(camera_->position.x, 1.0f) << mode;
  }
}

TEST_F(CameraOnBike, ThePausedGameUpdatesTheFirstPlayersCameraOnly) {
  auto* second = new CCamera();
  second->cameraTargetId = rig_->ids[0];
  render_test::RaceViews views(2);
  views[0]->_cameraID = cameraId_;
  views[1]->_cameraID = rig_->world.model->addObject(second);
  // Both cameras are put in the sweep because its timeStep grows with each update, which makes it
  // a counter: two updates give 0.01 on the first camera, and 0 on the second shows it was passed
  // over.
  camera_->SetMode(5);
  second->SetMode(5);
  CUtil::UpdateCamera(0.0f);
  CUtil::UpdateCamera(0.0f);
  EXPECT_NEAR(camera_->timeStep, 0.01f, 1e-6f);
  EXPECT_EQ(second->timeStep, 0.0f);
  views.release();
  CUtil::UpdateCamera(0.0f);  // no views: nothing to update
  EXPECT_NEAR(camera_->timeStep, 0.01f, 1e-6f);
}

TEST_F(CameraOnBike, SetupPlacesTheHudArrowAheadAndBelowTheEyesUp) {
  C3DView view(0, 1);
  camera_->SetMode(1);
  // The update puts the eye in place and setupCamera then derives the basis from it, so both have
  // to run before the expected point is worked out: 400 along the view and 125 against the
  // camera's up.
  camera_->update(0.0f);
  camera_->setupCamera(&view);
  const qmVector3d want = camera_->position + camera_->forwardVec * 400.0f - camera_->upVec * 125.0f;
  EXPECT_GE(arrow_.calls, 1);
  EXPECT_LT(distance(arrow_.at, want), 1e-3f);
}

}  // namespace
