// The SDL back end on SDL's dummy video and audio drivers: no display, no
// sound card, no waiting on wall time.
#include "platform/host/sdl_backend.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "driver_disc.h"
#include "engine/input/control.h"
#include "engine/input/control_pads.h"
#include "platform/host/host_backend.h"
#include "platform/kernel/vblank.h"
#include "platform/pad/host_pad_source.h"
#include "platform/pad/libpad.h"
#include "platform/pad/pad_recording.h"
#include "platform/pad/pad_script.h"
#include "scratch_folder.h"

namespace {

// Opens a real SdlBackend for each test and feeds it made-up SDL events. The key and windowEvent
// helpers only queue an event; the back end sees it at the next pumpEvents, or at a wait point
// once it has been registered with hostSetBackend.
class SdlBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last argument 0 keeps a value already in the environment, so a run can choose another
    // driver.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The dummy window never has keyboard focus, and SDL drops controller presses
    // made without it; these tests press buttons on a window nobody looks at.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    char reason[256];
    ASSERT_TRUE(backend_.open(reason, sizeof reason)) << reason;
  }
  void TearDown() override {
    // The back end and the handler are unregistered before the window closes, so the host layer is
    // not left pointing at a closed back end or at one test's handler.
    hostSetBackend(nullptr);
    hostSetScreenshotHandler(nullptr, nullptr);
    backend_.close();
  }
  // Only the scancode names the key; keysym.sym stays 0, so key handling that went by the symbol
  // would not see these presses.
  void key(SDL_Scancode scancode, bool down, bool repeat = false) {
    SDL_Event e;
    SDL_zero(e);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = scancode;
    // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
    // value on error. A failed ASSERT in this helper leaves the helper, not the test that called
    // it.
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  void windowEvent(Uint8 event) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  SdlBackend backend_;
};

TEST_F(SdlBackendTest, ThePictureFillsA4By3WindowQuadrantByQuadrant) {
  int w = 0, h = 0;
  backend_.windowSize(&w, &h);
  ASSERT_EQ(w, kSdlWindowWidth);
  ASSERT_EQ(h, kSdlWindowHeight);
  constexpr int kW = 640, kH = 448;
  const uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
  std::vector<uint8_t> rgba(kW * kH * 4);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // The index is twice the lower half plus the right half: 0 red top left, 1 green top right,
      // 2 blue bottom left, 3 yellow bottom right.
      const uint8_t* c = colours[(y >= kH / 2) * 2 + (x >= kW / 2)];
      uint8_t* p = &rgba[(y * kW + x) * 4];
      // GS pictures carry the stored alpha, 0x80 or 0; the window shows the colour regardless.
      p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = x < kW / 2 ? 0x80 : 0;
    }
  backend_.present(HostPicture{rgba.data(), kW, kH});
  // Quadrant centres of a 960x720 window, in the same order as the colours. They lie far from the
  // borders, where scaling might blend two colours.
  const int points[4][2] = {{240, 180}, {720, 180}, {240, 540}, {720, 540}};
  for (int q = 0; q < 4; ++q) {
    uint8_t rgb[3] = {};
    ASSERT_TRUE(backend_.readWindowPixel(points[q][0], points[q][1], rgb)) << SDL_GetError();
    EXPECT_EQ(rgb[0], colours[q][0]) << "quadrant " << q << " on video driver " << backend_.videoDriver();
    EXPECT_EQ(rgb[1], colours[q][1]) << "quadrant " << q;
    EXPECT_EQ(rgb[2], colours[q][2]) << "quadrant " << q;
  }
}

TEST_F(SdlBackendTest, KeysReachPadZeroAndFocusLossReleasesThem) {
  key(SDL_SCANCODE_X, true);
  key(SDL_SCANCODE_W, true);
  key(SDL_SCANCODE_A, true);
  backend_.pumpEvents();
  HostPadFrame f = backend_.padFrame(0);
  // Only X is a button here. W and A push the left stick up and left, to 1 on each axis, where 128
  // is the centre.
  EXPECT_EQ(f.buttons, kHostPadCross);
  EXPECT_EQ(f.pressure[6], 255);
  EXPECT_EQ(f.lx, 1);
  EXPECT_EQ(f.ly, 1);
  key(SDL_SCANCODE_A, false);
  backend_.pumpEvents();
  EXPECT_EQ(backend_.padFrame(0).lx, 128);
  // W is still down and gets no key-up event, so the centred ly below can only come from the loss
  // of focus.
  windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  backend_.pumpEvents();
  f = backend_.padFrame(0);
  // Losing focus lets go of the keys but does not unplug the pad.
  EXPECT_TRUE(f.connected);
  EXPECT_EQ(f.buttons, 0);
  EXPECT_EQ(f.ly, 128);
}

TEST_F(SdlBackendTest, F12AsksForAScreenshotOncePerPressAndReachesNoPad) {
  // The handler is a plain function pointer, so the lambda cannot capture a local counter. The
  // static is reset because its value would survive a repeated run of the test.
  static int shots;
  shots = 0;
  hostSetScreenshotHandler([](void*) { ++shots; }, nullptr);
  key(SDL_SCANCODE_F12, true);
  key(SDL_SCANCODE_F12, true, /*repeat=*/true);
  backend_.pumpEvents();
  EXPECT_EQ(shots, 1);
  EXPECT_EQ(backend_.padFrame(0).buttons, 0);
  // The release is needed for the second shot: a new press counts, a key repeat does not.
  key(SDL_SCANCODE_F12, false);
  key(SDL_SCANCODE_F12, true);
  backend_.pumpEvents();
  EXPECT_EQ(shots, 2);
}

TEST_F(SdlBackendTest, ClosingTheWindowOrQuittingRequestsQuit) {
  EXPECT_FALSE(backend_.quitRequested());
  windowEvent(SDL_WINDOWEVENT_CLOSE);
  backend_.pumpEvents();
  EXPECT_TRUE(backend_.quitRequested());
  // The same object is closed and opened again, so open itself has to clear the earlier quit
  // request.
  backend_.close();
  char reason[256];
  ASSERT_TRUE(backend_.open(reason, sizeof reason)) << reason;
  EXPECT_FALSE(backend_.quitRequested()) << "a new window starts afresh";
  SDL_Event e;
  SDL_zero(e);
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  // This time the quit goes through the host layer: the wait point pumps the registered back end,
  // and hostQuitRequested passes on its answer.
  hostSetBackend(&backend_);
  hostWaitPoint();
  EXPECT_TRUE(hostQuitRequested());
}

TEST_F(SdlBackendTest, TheQueueNeverHoldsMoreThanFourBlanks) {
  ASSERT_TRUE(backend_.hasAudio()) << backend_.audioError();
  // 800 frames of two 16-bit channels are 3200 bytes, so four blanks make the limit of 12800 bytes
  // checked below. queueAudio is given frames, not single samples.
  int16_t blank[800 * 2] = {};
  for (int i = 1; i <= 60; ++i) {
    backend_.queueAudio(blank, 800);
    ASSERT_LE(backend_.audioQueuedBytes(), 12800u) << "push " << i;
  }
  // A push is counted even when its sound is dropped, so the count stays at 60 whatever the queue
  // discards.
  EXPECT_EQ(backend_.audioCounters().pushes, 60u);
  EXPECT_GT(backend_.audioCounters().drops, 0u) << "60 blanks pushed at once cannot all be kept";
}

TEST(SdlBackendNoDevice, ARefusedAudioDeviceLeavesTheWindowWithoutSound) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  const char* was = std::getenv("SDL_AUDIODRIVER");
  // Copied because the pointer from getenv may no longer be valid after setenv changes the
  // variable.
  const std::string saved = was != nullptr ? was : "";
  setenv("SDL_AUDIODRIVER", "nosuchdriver", 1);
  SdlBackend backend;
  char reason[256];
  const bool opened = backend.open(reason, sizeof reason);
  // The environment is put back before the first ASSERT. A failed ASSERT returns at once and would
  // leave the bad driver name to the tests that follow.
  if (was != nullptr)
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");
  ASSERT_TRUE(opened) << reason;
  EXPECT_FALSE(backend.hasAudio());
  EXPECT_STRNE(backend.audioError(), "");
  int16_t blank[800 * 2] = {};
  backend.queueAudio(blank, 800);  // dropped, no crash
  // With no device the blank is not even counted as a push, unlike one dropped from a full queue.
  EXPECT_EQ(backend.audioCounters().pushes, 0u);
}

TEST(SdlBackendNoDisplay, AnUnknownVideoDriverIsNoDisplay) {
  const char* was = std::getenv("SDL_VIDEODRIVER");
  const std::string saved = was != nullptr ? was : "";
  setenv("SDL_VIDEODRIVER", "nosuchdriver", 1);
  SdlBackend backend;
  // Starts out empty, so the check below proves that the failed open wrote a reason.
  char reason[256] = {};
  // The checks before the restore are EXPECTs, which do not return, so the old driver name is put
  // back even when one fails.
  EXPECT_FALSE(backend.open(reason, sizeof reason));
  EXPECT_STRNE(reason, "");
  EXPECT_FALSE(backend.isOpen());
  if (was != nullptr)
    setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
  else
    unsetenv("SDL_VIDEODRIVER");
}

// --- controllers and the pad library, read as the engine reads them ---

// A virtual game controller that tests press by hand.
class VirtualController {
 public:
  VirtualController() {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    // One bit for each button from 0 to SDL_CONTROLLER_BUTTON_MAX - 1, which declares them all
    // present. The axis mask is built the same way.
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1u;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1u;
    desc.name = "test controller";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    // A device index shifts as controllers come and go, while the instance id stays with this one,
    // so the id is what is kept.
    id = SDL_JoystickGetDeviceInstanceID(index);
    if (!SDL_IsGameController(index)) {
      // No mapping made by SDL: the layout is the controller's own, button for button.
      char guid[64];
      SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
      const std::string mapping = std::string(guid) +
                                  ",test controller,a:b0,b:b1,x:b2,y:b3,back:b4,guide:b5,start:b6,leftstick:b7,"
                                  "rightstick:b8,leftshoulder:b9,rightshoulder:b10,dpup:b11,dpdown:b12,dpleft:b13,"
                                  "dpright:b14,leftx:a0,lefty:a1,rightx:a2,righty:a3,lefttrigger:a4,righttrigger:a5";
      EXPECT_GE(SDL_GameControllerAddMapping(mapping.c_str()), 0) << SDL_GetError();
    }
  }
  // SDL finds a joystick by instance id only while it is open. A frame must therefore run after
  // construction, so that the back end can open the controller, before a button is pressed.
  void button(int b, bool down) {
    SDL_Joystick* j = SDL_JoystickFromInstanceID(id);
    ASSERT_NE(j, nullptr) << "the back end opened it";
    ASSERT_EQ(SDL_JoystickSetVirtualButton(j, b, down ? 1 : 0), 0) << SDL_GetError();
  }
  void detach() {
    // The current index is looked up again by id, since other controllers may have been detached
    // meanwhile. There is no destructor to do this, so a test detaches its controllers itself.
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id) {
        ASSERT_EQ(SDL_JoystickDetachVirtual(i), 0) << SDL_GetError();
        return;
      }
    FAIL() << "controller " << id << " is not attached";
  }
  SDL_JoystickID id = -1;
};

class SdlPadsTest : public SdlBackendTest {
 protected:
  // The order matters: the back end must be open and registered and the source set before
  // ovControlInit, which already reads the pads.
  void SetUp() override {
    SdlBackendTest::SetUp();
    hostSetBackend(&backend_);
    padSetSource(&pads_);
    ovControlInit();  // opens the pads and reads them for 90 blanks
  }
  void TearDown() override {
    padSetSource(nullptr);
    SdlBackendTest::TearDown();
  }
  // One picture's worth: the pads read, then the next blank (a wait point: SDL's events).
  void frame() {
    ovControlMaintenance();
    kernelVblankPump();
  }
  uint16_t buttonWord(int pad) const {
    const _RAW_DATA* raw = ovControlGetRawData(pad);
    // The raw bits are 0 while a button is pressed. Bytes 0xFF and 0xBF join to 0xFFBF and invert
    // to 0x0040, which is cross; the cast drops the upper bits left by integer promotion.
    return static_cast<uint16_t>(~((raw->buttonData[2] << 8) | raw->buttonData[3]));
  }

  DriverDisc drivers_;
  HostPadSource pads_;
};

TEST_F(SdlPadsTest, ControllersComeAndGoOnPadFourWhilePadZeroStays) {
  VirtualController a, b;
  // Pumps the events that announce the two controllers, so that the back end opens them.
  frame();
  EXPECT_EQ(backend_.input().controllers[0].attached + backend_.input().controllers[1].attached, 2);
  // Stays -1 if no attached slot carries b's id, so a missing controller fails the check as well.
  int pad4 = -1;
  for (const auto& c : backend_.input().controllers)
    if (c.attached && c.id == b.id) pad4 = c.pad;
  EXPECT_EQ(pad4, 4) << "the second controller is pad 4";

  // Pad 4 is found (2), then stable (6) and set up like any analog pad.
  std::vector<int> states;
  b.button(SDL_CONTROLLER_BUTTON_Y, true);
  for (int i = 0; i < 4; ++i) {
    // The state is noted before the frame runs, so states[0] is from before the first read,
    // states[1] follows one read and states[2] follows two.
    states.push_back(ovControlGetRawData(4)->currentState);
    frame();
  }
  EXPECT_EQ(states[0], kPadStateDisconnected) << "before its first read";
  EXPECT_EQ(states[1], kPadStateFindController);
  EXPECT_EQ(states[2], kPadStateStable);
  EXPECT_EQ(buttonWord(4) & 0x10, 0x10) << "Y is triangle, engine bit 4";
  EXPECT_EQ(ovControlGetPhysicalPadDigitalBits(4) & 0x10u, 0x10u);

  b.detach();
  // The first frame delivers the removal, the second reads the pad without its controller.
  frame();
  frame();
  EXPECT_EQ(ovControlGetPhysicalPadDigitalBits(4) & 0x10u, 0u);
  EXPECT_EQ(ovControlGetRawData(4)->currentState, kPadStateDisconnected);

  VirtualController c;
  // One frame to announce the new controller, then two reads to go from found to stable, as b did
  // above.
  frame();
  frame();
  frame();
  c.button(SDL_CONTROLLER_BUTTON_A, true);
  frame();
  frame();
  EXPECT_EQ(ovControlGetRawData(4)->currentState, kPadStateStable) << "C takes pad 4";
  EXPECT_EQ(ovControlGetPhysicalPadDigitalBits(4) & 0x40u, 0x40u);

  // Losing the first controller must not move c into its place.
  a.detach();
  frame();
  frame();
  EXPECT_EQ(ovControlGetRawData(0)->currentState, kPadStateStable) << "pad 0 stays: the keyboard";
  EXPECT_EQ(ovControlGetRawData(4)->currentState, kPadStateStable) << "C stays on pad 4";
  c.detach();
  frame();
}

TEST_F(SdlPadsTest, AKeyHeldIsCrossAtFullPressureAndFocusLossReleasesItAtTheNextRead) {
  key(SDL_SCANCODE_X, true);
  key(SDL_SCANCODE_F12, true);
  frame();
  frame();
  // The pointer is kept over the later frames and read again after the focus loss, so it has to
  // show the live record and not a copy.
  const _RAW_DATA* raw = ovControlGetRawData(0);
  EXPECT_EQ(raw->buttonData[2], 0xFF);
  // 0xBF has only bit 6 clear, which is cross. Pressures start at byte 8, and cross takes slot 6
  // there, as in HostPadFrame.
  EXPECT_EQ(raw->buttonData[3], 0xBF);
  EXPECT_EQ(raw->buttonData[8 + 6], 255) << "cross pressure";
  windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  frame();
  frame();
  EXPECT_EQ(raw->buttonData[3], 0xFF);
  EXPECT_EQ(buttonWord(0), 0) << "F12 reached no pad";
}

// Shifts blanks so a recording made now replays from blank 0 later.
class FromBlank final : public PadSource {
 public:
  // The inner source is not owned and must outlive this object.
  FromBlank(PadSource* inner, uint64_t first) : inner_(inner), first_(first) {}
  // The subtraction is unsigned: a blank before first_ would wrap to a huge number, so first_ must
  // not be later than the first blank sampled.
  PadSample sample(uint64_t vblank, int pad) override { return inner_->sample(vblank - first_, pad); }

 private:
  PadSource* inner_;
  uint64_t first_;
};

TEST_F(SdlPadsTest, KeyboardPlayRecordedAndReplayedHeadlessReadsTheSameRecords) {
  const ScratchFolder scratch("qm_sdl_replay");
  ASSERT_FALSE(scratch.path().empty());
  const std::string path = (std::filesystem::path(scratch.path()) / "replay.txt").string();
  struct Press {
    int blank;
    SDL_Scancode key;
    bool down;
  } const presses[] = {{3, SDL_SCANCODE_X, true},       {5, SDL_SCANCODE_D, true},       {5, SDL_SCANCODE_W, true},
                       {9, SDL_SCANCODE_X, false},      {12, SDL_SCANCODE_RETURN, true}, {14, SDL_SCANCODE_D, false},
                       {20, SDL_SCANCODE_RETURN, false}};
  constexpr int kBlanks = 30;
  // Plays kBlanks blanks from one source and returns a copy of pad 0's 32 data bytes after each
  // read. Copies are needed because the next read overwrites the record. Only the live run presses
  // keys.
  auto run = [&](PadSource* source, bool live) {
    std::vector<std::vector<uint8_t>> records;
    padSetSource(source);
    for (int blank = 0; blank < kBlanks; ++blank) {
      // Keys are queued before the blank is pumped, so a press listed for blank 3 is already in
      // the pad state when blank 3 is read.
      if (live)
        for (const Press& p : presses)
          if (p.blank == blank) key(p.key, p.down);
      kernelVblankPump();  // events pumped, then the blank
      ovControlMaintenance();
      const _RAW_DATA* raw = ovControlGetRawData(0);
      records.emplace_back(raw->buttonData, raw->buttonData + 32);
    }
    return records;
  };

  // Pads re-opened, so both runs start from a pad that was never seen.
  padSetSource(nullptr);
  ovControlInit();
  RecordingPadSource recorder;
  HostString error;
  ASSERT_TRUE(recorder.open(path.c_str(), &pads_, &error)) << error.c_str();
  // run pumps once before its first read, so that read falls on the current count plus one, which
  // becomes blank 0 of the recording.
  FromBlank recorded(&recorder, kernelVblankCount() + 1);
  const auto live = run(&recorded, true);
  // Closed before the script loads the same path, so that the whole recording is in the file and
  // any write error has been reported.
  ASSERT_TRUE(recorder.close(&error)) << error.c_str();

  // With no back end registered the keyboard cannot supply the second run, so matching records
  // must come from the file.
  hostSetBackend(nullptr);  // headless from here on
  ScriptedPadSource script;
  ASSERT_TRUE(script.load(path.c_str(), &error)) << error.c_str();
  // Same reset as before the live run: without it the replay would begin with a pad that is
  // already stable, and the early records would differ.
  padSetSource(nullptr);
  ovControlInit();
  FromBlank replayed(&script, kernelVblankCount() + 1);
  const auto replay = run(&replayed, false);
  ASSERT_EQ(live.size(), replay.size());
  for (size_t i = 0; i < live.size(); ++i) EXPECT_EQ(live[i], replay[i]) << "read " << i;
  // Guards against two idle runs that match trivially. At blank 10 the keys D and W are still
  // held, while at blank 0 nothing is.
  EXPECT_NE(live[10], live[0]) << "the keys did something";
  std::filesystem::remove(path);
}

}  // namespace
