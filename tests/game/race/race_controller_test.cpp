/*
 * Feeds digital words and stick positions to a player's race controller, call by call, and checks
 * the packets it produces and the state it moves to. What a control means depends on that state:
 * before the gate, riding, race-end menu, demo race, pause or free camera. Many actions follow a
 * change between two calls, so the order of the calls matters and tests release a button before
 * pressing it again. The first fixture uses the controller on its own; the second places it in a
 * model with a camera and a pause object and a pad that can be plugged in or pulled out.
 */
#include "game/race/race_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver_disc.h"
#include "engine/input/control.h"
#include "game/model/random.h"
#include "game/race/pause.h"
#include "game/records/race_state.h"
#include "game/render/camera.h"
#include "platform/kernel/vblank.h"
#include "platform/pad/libpad.h"
#include "platform/pad/pad_source.h"
#include "tests/game/race/screens_fixture.h"

namespace {

// Pad bits going in. They are not the action bits coming out: up is 0x1 here but leaves a menu as
// 0x2.
constexpr uint32_t kUp = 0x1, kDown = 0x2, kLeft = 0x4, kRight = 0x8, kAccel = 0x100, kPause = 0x2000;
constexpr int32_t kTarget = 42;  // the object the packets go to

// One player's race controller on the engine's virtual pads; each call hands
// it a digital word and the sticks as the pad would.
class RaceControllerTest : public ::testing::Test {
 protected:
  // The pad source is set before the control layer starts, so that layer finds the scripted pads
  // and no others.
  void SetUp() override {
    padSetSource(&source_);
    ovControlInit();
    controller_ = new CQMGameController(0, 0);
    controller_->_activeObject = kTarget;
  }
  void TearDown() override {
    delete controller_;
    // The source is a member of the fixture and dies with it, so the pad layer must let go of it
    // here.
    padSetSource(nullptr);
  }
  // One call; the packets it sent.
  std::vector<CPacket> call(uint32_t digital, int x = 0, int y = 0) {
    // The array holds both sticks; this fixture moves the left one and keeps the right one at
    // rest.
    int analog[4] = {x, y, 0, 0};
    std::vector<CPacket> packets;
    controller_->PadActionToInputActions(digital, analog, packets);
    return packets;
  }
  // The action word of the one packet a call sent (-1 for none, -2 for more).
  int sent(uint32_t digital, int x = 0, int y = 0) {
    const std::vector<CPacket> packets = call(digital, x, y);
    // 0 is a real action word, sent when a control is let go, so "no packet" needs a value of its
    // own.
    if (packets.empty()) return -1;
    if (packets.size() > 1) return -2;
    EXPECT_EQ(packets[0]._affectedObject, kTarget);
    EXPECT_EQ(packets[0]._type, CPacket::PKT_ACTION);
    return packets[0]._action;
  }

  DriverDisc drivers_;
  ManualPadSource source_;
  CQMGameController* controller_ = nullptr;
};

TEST_F(RaceControllerTest, StartsBeforeTheGateAndSetStateClearsTheNewState) {
  EXPECT_EQ(controller_->controlState, STATE_PREGAME);
  EXPECT_EQ(controller_->prevControlState, STATE_PREGAME);
  controller_->setBikeId(7);
  EXPECT_EQ(controller_->bikeController.bikeID, 7);

  // Leftovers are planted in two button pairs, the frame count, the stick memory and the last
  // direction, to show which of them a state change clears.
  controller_->endGameButtons = controller_->endGameState = 0x20;
  controller_->pauseButtons = 0x4;
  controller_->sel2Frames = 3;
  controller_->_previousAnalogData[0] = 90;
  controller_->controllerLastDir = 2;
  controller_->setState(STATE_ENDGAME);
  EXPECT_EQ(controller_->controlState, STATE_ENDGAME);
  EXPECT_EQ(controller_->prevControlState, STATE_PREGAME);
  EXPECT_EQ(controller_->endGameButtons, 0u);
  EXPECT_EQ(controller_->endGameState, 0u);
  EXPECT_EQ(controller_->pauseButtons, 0x4u) << "only the new state's pair";
  EXPECT_EQ(controller_->sel2Frames, 0u);
  EXPECT_EQ(controller_->_previousAnalogData[0], 0);
  // 4 stands for a stick at the centre, ready to step.
  EXPECT_EQ(controller_->controllerLastDir, 4u);

  controller_->setState(STATE_CAPTURE);
  EXPECT_EQ(controller_->pauseButtons, 0u) << "capture clears every pair";
  EXPECT_EQ(controller_->prevControlState, STATE_ENDGAME);
}

TEST_F(RaceControllerTest, BeforeTheGateOnlyTheThrottleIsSent) {
  EXPECT_EQ(sent(0), -1);
  const std::vector<CPacket> press = call(kAccel | kLeft);
  ASSERT_EQ(press.size(), 1u);
  EXPECT_EQ(press[0]._action, 0x2);
  // Parameter 4 carries how far the throttle is pressed: 255 for a button down, 0 once it is
  // released. The left press made in the same call leaves no trace in the action.
  EXPECT_EQ(press[0]._parms[4], 255);
  EXPECT_EQ(sent(kAccel), -1) << "holding sends nothing more";
  EXPECT_EQ(sent(kAccel | kRight, 100, 0), -1);
  const std::vector<CPacket> release = call(0);
  ASSERT_EQ(release.size(), 1u);
  EXPECT_EQ(release[0]._action, 0);
  EXPECT_EQ(release[0]._parms[4], 0);
  EXPECT_EQ(sent(kAccel), 0x2);
}

TEST_F(RaceControllerTest, RidingTheLeftStickStandsForTheDirections) {
  controller_->setState(STATE_BIKE);
  struct Case {
    uint32_t digital;
    int x, y;
    uint32_t flags;                 // the bike controller's controls
    uint8_t up, down, left, right;  // its direction bytes
  } const cases[] = {
      {0, 60, 0, kRight, 0, 0, 0, 100},
      {kLeft, 60, 0, kRight, 0, 0, 0, 100},  // the stick wins over the d-pad
      {kRight, -30, 0, kLeft, 0, 0, 40, 0},
      {kDown, 0, 11, kUp, 2, 0, 0, 0},
      {0, 0, -127, kDown, 0, 0, 0, 0},  // (127 - 10) * 2 = 234
      {kLeft | kUp, 10, -10, kLeft | kUp, 255, 0, 255, 0},
      {kAccel, 0, 0, kAccel, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "digital " << c.digital << " stick " << c.x << ", " << c.y);
    call(c.digital, c.x, c.y);
    EXPECT_EQ(controller_->bikeController.controlFlags, c.flags);
    EXPECT_EQ(controller_->bikeController.analogControl[PARM_UP], c.up);
    EXPECT_EQ(controller_->bikeController.analogControl[PARM_LEFT], c.left);
    EXPECT_EQ(controller_->bikeController.analogControl[PARM_RIGHT], c.right);
    if (c.y == -127) {
      EXPECT_EQ(controller_->bikeController.analogControl[PARM_DOWN], 234);
    }
  }
  // The bytes are made afresh every call.
  call(0, 60, 0);
  // With the stick back at rest and no button down, the right byte from the call before must be
  // gone.
  call(0, 0, 0);
  EXPECT_EQ(controller_->pressed[PARM_RIGHT], 0);
  EXPECT_EQ(controller_->bikeController.controlFlags, 0u);
}

TEST_F(RaceControllerTest, RaceEndMenuADirectionLastsOneCall) {
  controller_->setState(STATE_ENDGAME);
  struct Case {
    uint32_t control;
    int action;
  } const cases[] = {{kUp, 0x2}, {kDown, 0x4}, {kLeft, 0x8}, {kRight, 0x10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    EXPECT_EQ(sent(c.control), c.action);
    // The direction is taken out of the word while the button is still down. That change is sent
    // as 0, and after it there is nothing new to send.
    EXPECT_EQ(sent(c.control), 0) << "held: the bit goes";
    EXPECT_EQ(sent(c.control), -1);
    EXPECT_EQ(sent(0), -1) << "released: nothing more";
  }
  // Confirm stays held while the button is.
  EXPECT_EQ(sent(kAccel), 0x20);
  EXPECT_EQ(sent(kAccel), -1);
  // Confirm is not cut short like a direction, so its 0 comes with the release and not on the
  // second call.
  EXPECT_EQ(sent(0), 0);
  // Up and down together give up; right and left together give right.
  EXPECT_EQ(sent(kUp | kDown | kLeft | kRight), 0x2 | 0x10);
}

TEST_F(RaceControllerTest, RaceEndMenuTheStickStepsOnceAndReArmsAtTheCentre) {
  controller_->setState(STATE_ENDGAME);
  // A step needs more than 100, but re-arming needs the stick back within 59 on both axes. The gap
  // keeps a stick trembling near the threshold from stepping several times.
  EXPECT_EQ(sent(0, 100, 0), -1) << "100 is not past 100";
  const std::vector<CPacket> step = call(0, 120, 0);
  ASSERT_EQ(step.size(), 1u);
  EXPECT_EQ(step[0]._action, 0x10);
  // The parameter still follows the stick's distance: (120 - 10) * 2 = 220.
  EXPECT_EQ(step[0]._parms[3], 220);
  EXPECT_EQ(controller_->controllerLastDir, 3u);
  EXPECT_EQ(sent(0, 127, 0), -1) << "holding does not repeat";
  EXPECT_EQ(sent(0, 60, 0), -1) << "not yet back inside 59";
  EXPECT_EQ(sent(0, -120, 0), -1) << "a crossing the other way is refused while latched";
  EXPECT_EQ(sent(0, 59, -59), 0) << "back at the centre: the step ends and the stick re-arms";
  EXPECT_EQ(controller_->controllerLastDir, 4u);
  EXPECT_EQ(sent(0, 0, 120), 0x2);
  EXPECT_EQ(sent(0, 0, 0), 0);
  // 101 is the smallest push that steps, the counterpart of the refused 100 above.
  EXPECT_EQ(sent(0, -101, 0), 0x8);
  EXPECT_EQ(sent(0, 0, 0), 0);
  EXPECT_EQ(sent(0, 0, -101), 0x4);
}

TEST_F(RaceControllerTest, DemoRaceAPausePressEndsIt) {
  CDemoLoopManager manager;
  controller_->setState(STATE_DEMOLOOP);
  EXPECT_EQ(sent(kAccel | kLeft, 120, 0), -1) << "a demo race sends nothing";
  EXPECT_EQ(manager.forceDemoBreak, 0u) << "other controls do not end it";
  EXPECT_EQ(sent(kPause), -1);
  EXPECT_EQ(manager.forceDemoBreak, 1u);
  // Cleared by hand while the button stays down, so the next call shows whether a held button sets
  // it again.
  manager.forceDemoBreak = 0;
  call(kPause);
  EXPECT_EQ(manager.forceDemoBreak, 0u) << "only a new press";
  call(0);
  call(kPause);
  EXPECT_EQ(manager.forceDemoBreak, 1u);
}

// The controller in a race's model: pad 0 plugged in, the player's camera and
// the pause object in the table, the controller riding and addressed to its bike.
// A race camera that notes its orbit calls ("panCam direction amount") before acting on them.
class PanRecordingCamera : public CCamera {
 public:
  void panCam(unsigned int direction, unsigned int amount) override {
    log.push_back("panCam " + std::to_string(direction) + " " + std::to_string(amount));
    // The base call is kept so that the camera still turns; the log only adds to it.
    CCamera::panCam(direction, amount);
  }
  std::vector<std::string> log;
};

class RaceControllerInModelTest : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    // The rig comes with a controller of its own. Its shared pointer is cleared before it is
    // deleted, and the replacement is made after the pad has been plugged in.
    CQmGame::controller[0] = nullptr;
    delete controller_;
    source_.plug(0);
    // The tests give a newly plugged pad two frames before they rely on it; a pulled-out one gets
    // a single frame.
    frame();
    frame();
    controller_ = new CQMGameController(0, 0);
    CQmGame::controller[0] = controller_;
    camera_ = new PanRecordingCamera();
    cameraId_ = model().addObject(camera_);
    pause_ = new CPauseObj(hudIds_, 1);
    CQmGame::pauseId = model().addObject(pause_);
    controller_->cameraId = cameraId_;
    controller_->pauseId = CQmGame::pauseId;
    controller_->_activeObject = kBike;
    controller_->setState(STATE_BIKE);
  }
  void TearDown() override {
    // The pause id and the two switches are static. A test that ends while paused would otherwise
    // leave the next one paused.
    CQmGame::pauseId = -1;
    CPauseObj::pauseSwitch = CPauseObj::pauseDraw = 0;
    ScreensTest::TearDown();
  }
  void frame() {
    ovControlMaintenance();
    kernelVblankPump();
  }
  // Takes the controller as an argument so that a test can drive a second player beside the
  // fixture's own.
  std::vector<CPacket> call(CQMGameController& c, uint32_t digital, int a0 = 0, int a1 = 0, int a2 = 0, int a3 = 0) {
    int analog[4] = {a0, a1, a2, a3};
    std::vector<CPacket> packets;
    c.PadActionToInputActions(digital, analog, packets);
    return packets;
  }
  std::vector<CPacket> call(uint32_t digital, int a0 = 0, int a1 = 0, int a2 = 0, int a3 = 0) {
    return call(*controller_, digital, a0, a1, a2, a3);
  }
  // The action word of the one packet a call sent (-1 for none, -2 for more).
  int sent(uint32_t digital, int a0 = 0, int a1 = 0) {
    const std::vector<CPacket> packets = call(digital, a0, a1);
    if (packets.empty()) return -1;
    // -2 keeps a call that sent several packets from passing as one with the expected action.
    if (packets.size() > 1) return -2;
    return packets[0]._action;
  }

  static constexpr int32_t kBike = 3;
  static constexpr uint32_t kStuntA = 0x20, kStuntB = 0x80, kCameraChange = 0x200, kFreeCam = 0x1000;
  int hudIds_[2] = {-1, -1};
  CCamera* camera_ = nullptr;
  int32_t cameraId_ = -1;
  CPauseObj* pause_ = nullptr;
};

TEST_F(RaceControllerInModelTest, CameraChangeHeldAloneChangesTheSubModeOnce) {
  struct Case {
    uint32_t with;
    int changes;
  } const cases[] = {{0, 1}, {kStuntA, 0}, {kStuntB, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.with);
    camera_->subMode = 0;
    // A call with nothing pressed, so each case counts its frames from the press.
    call(0);
    for (int i = 1; i <= 20; ++i) {
      call(kCameraChange | c.with);
      // The change comes on the seventh call, the press being the first, and the subMode stays at
      // 1 through the twentieth. With a stunt button down it does not come at all.
      const int expected = c.changes != 0 && i >= 7 ? 1 : 0;
      EXPECT_EQ(camera_->subMode, expected) << "call " << i << " counting the press";
    }
    call(0);
    EXPECT_EQ(controller_->sel2Frames, 0u);
  }
}

TEST_F(RaceControllerInModelTest, RightStickPansTheCamera) {
  // The last two values are the right stick. The pan amount is worked out like the left stick's:
  // (40 - 10) * 2 = 60, and 11 gives 2. A push on both axes makes two calls, sideways first, and
  // 10 makes none.
  call(0, 0, 0, 40, 0);
  call(0, 0, 0, 0, -40);
  call(0, 0, 0, -11, 11);
  call(0, 0, 0, 10, -10);
  const std::vector<std::string> expected = {"panCam 3 60", "panCam 1 60", "panCam 2 2", "panCam 0 2"};
  EXPECT_EQ(static_cast<PanRecordingCamera*>(camera_)->log, expected);
}

TEST_F(RaceControllerInModelTest, FreeCameraOnAndOff) {
  call(kAccel);
  EXPECT_TRUE(call(kAccel | kFreeCam).empty()) << "entering the free camera sends no bike packet";
  EXPECT_EQ(controller_->controlState, STATE_FREECAM);
  EXPECT_EQ(camera_->Mode, 0);
  EXPECT_EQ(controller_->_activeObject, cameraId_);
  // The free-camera button has to be released first; only a new press leaves the mode.
  call(0);
  call(kFreeCam);
  EXPECT_EQ(controller_->controlState, STATE_BIKE);
  EXPECT_EQ(camera_->Mode, 1);
  EXPECT_EQ(controller_->_activeObject, cameraId_) << "the camera stays addressed until the bike packets resume";
}

TEST_F(RaceControllerInModelTest, FreeCameraPacketsFollowTheControls) {
  call(kFreeCam);
  // Lets go of the button that opened the free camera, so the packets below come from the controls
  // under test.
  call(0);
  std::vector<CPacket> p = call(kUp);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0]._affectedObject, cameraId_);
  EXPECT_EQ(p[0]._action, 0x4);
  EXPECT_EQ(p[0]._parms[0], 255);
  EXPECT_TRUE(call(kUp).empty()) << "held: nothing new";
  p = call(0);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0]._action, 1) << "an empty set travels as action 1";
  EXPECT_EQ(p[0]._parms[0], 0);

  // In this mode the stick counts from 61. The value sent is (61 - 10) * 2 = 102, and at 60 the
  // direction is dropped again, which leaves the empty set.
  p = call(0, 61);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0]._action, 0x10);
  EXPECT_EQ(p[0]._parms[3], 102);
  p = call(0, 60);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0]._action, 1);
  EXPECT_TRUE(call(0, 60).empty()) << "a still stick sends nothing";

  EXPECT_EQ(sent(kLeft | kRight, 60), 0x8) << "left wins over right";
  // The throttle adds 0x400 to the direction already held, and the word is sent because it
  // changed.
  EXPECT_EQ(sent(kLeft | kRight | kAccel, 60), 0x8 | 0x400);
}

TEST_F(RaceControllerInModelTest, ThePauseBelongsToThePlayerWhoTookIt) {
  CQMGameController second(1, 0);
  second.pauseId = CQmGame::pauseId;
  second._activeObject = 4;
  second.setState(STATE_BIKE);

  call(kPause);
  EXPECT_EQ(controller_->controlState, STATE_PAUSED);
  EXPECT_EQ(controller_->_activeObject, CQmGame::pauseId);
  EXPECT_EQ(pause_->_playerNum, 0);
  EXPECT_EQ(CPauseObj::pauseSwitch, 1);
  // The pause object remembers which object was being addressed, so that resuming can hand the
  // bike back to the controller.
  EXPECT_EQ(pause_->pauseObjData.oldActionObjID, kBike);

  call(second, kPause);
  // The second player's press reaches the controller while the first holds the pause, and it must
  // change neither the state nor the holder.
  EXPECT_EQ(second.controlState, STATE_BIKE) << "player 2 can neither pause again nor resume";
  EXPECT_EQ(second._activeObject, 4);
  EXPECT_EQ(CPauseObj::pauseSwitch, 1);
  EXPECT_EQ(pause_->_playerNum, 0);

  // Without this release the next call would be the same held press and would not resume.
  call(0);
  call(kPause);
  EXPECT_EQ(controller_->controlState, STATE_BIKE);
  EXPECT_EQ(controller_->_activeObject, kBike);
  EXPECT_EQ(CPauseObj::pauseSwitch, 0);
  EXPECT_EQ(pause_->_playerNum, -1);
}

TEST_F(RaceControllerInModelTest, APulledOutPadPausesARiddenRaceOnly) {
  struct Case {
    controllerState state;
    bool pauses;
  } const cases[] = {{STATE_BIKE, true}, {STATE_ENDGAME, false}, {STATE_DEMOLOOP, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    source_.plug(0);
    frame();
    frame();
    controller_->setState(c.state);
    // Lets the controller see a connected pad before it is pulled out.
    call(0);
    EXPECT_EQ(CPauseObj::pauseSwitch, 0);
    source_.unplug(0);
    frame();
    ASSERT_FALSE(ovControlGetIsVirtualPadConnected(0));
    call(0);
    // The second call with the pad still missing shows that the pause is taken once and not undone
    // by the next call.
    call(0);
    EXPECT_EQ(CPauseObj::pauseSwitch, c.pauses ? 1 : 0);
    EXPECT_EQ(controller_->controlState, c.pauses ? STATE_PAUSED : c.state) << "and stays paused, not toggled";
    if (c.pauses) {
      // Plugs the pad back in and resumes, so that the next case starts from a race that is not
      // paused.
      source_.plug(0);
      frame();
      frame();
      call(kPause);
      EXPECT_EQ(CPauseObj::pauseSwitch, 0);
      EXPECT_EQ(controller_->controlState, c.state);
      call(0);
    }
  }
}

TEST_F(RaceControllerInModelTest, APadNeverPluggedInDoesNotPause) {
  // Player 2 without a pad: nothing was pulled out (a pulled-out pad 0 pauses: above).
  CQMGameController second(1, 0);
  second.pauseId = CQmGame::pauseId;
  second._activeObject = 4;
  second.setState(STATE_BIKE);
  ASSERT_FALSE(ovControlGetIsVirtualPadConnected(1));
  // Several calls, in case a missing pad were taken for a pulled-out one only later than the
  // first.
  for (int i = 0; i < 4; ++i) call(second, 0);
  EXPECT_EQ(CPauseObj::pauseSwitch, 0);
  EXPECT_EQ(second.controlState, STATE_BIKE);
  EXPECT_EQ(pause_->_playerNum, -1);
  // Player 1 still pauses and resumes.
  call(kPause);
  EXPECT_EQ(CPauseObj::pauseSwitch, 1);
  call(0);
  call(kPause);
  EXPECT_EQ(CPauseObj::pauseSwitch, 0);
}

TEST_F(RaceControllerInModelTest, PauseMenuStickAndDPadStepOnce) {
  call(kPause);
  // Releases the pause button, so the stick values below are the first new input the menu sees.
  call(0);
  EXPECT_EQ(sent(0, 0, 101), 0x2);
  EXPECT_EQ(sent(0, 0, 101), -1) << "held";
  // 50 lies within the 59 that re-arms the stick, so the step ends and the next push counts again.
  EXPECT_EQ(sent(0, 0, 50), 0);
  EXPECT_EQ(sent(0, 0, 101), 0x2);
  call(0);
  EXPECT_EQ(sent(kDown), 0x4);
  EXPECT_EQ(sent(kDown), 0);
  EXPECT_EQ(sent(kDown), -1);
}

TEST_F(RaceControllerInModelTest, ANewRightPressInAMenuOrTheFreeCameraStirsTheRandomNumbers) {
  struct Case {
    controllerState state;
  } const cases[] = {{STATE_PAUSED}, {STATE_ENDGAME}, {STATE_FREECAM}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    ResetRandom();
    // The expected state is built with the count the controller will have reached: four idle calls
    // and the one with the press make 5.
    UpdateRandom(5);
    const RandomState expected = GetRandomState();
    ResetRandom();
    controller_->setState(c.state);
    controller_->frameCounterForRand = 0;
    for (int i = 0; i < 4; ++i) call(0);
    call(kRight);
    const RandomState got = GetRandomState();
    EXPECT_EQ(got.randomizer, expected.randomizer);
    EXPECT_EQ(got.randomNumber, expected.randomNumber);
    EXPECT_EQ(got.ri0, expected.ri0);
    // The stir also moves the counter on to 128, and counting goes on from there, as the 129 after
    // the held call shows.
    EXPECT_EQ(controller_->frameCounterForRand, 128u);
    call(kRight);
    EXPECT_EQ(controller_->frameCounterForRand, 129u) << "held: no stir";
    call(0);
  }
  // The random state is shared by the whole process, so it is put back for whatever runs next.
  ResetRandom();
}

}  // namespace
