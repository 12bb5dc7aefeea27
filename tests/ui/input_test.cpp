// Input events: the queue, device polling and translation into messages.
#include <gtest/gtest.h>

#include "engine/input/control_pads.h"
#include "tests/ui/screen_fixture.h"

namespace {

using smfix::LogLine;
using smfix::logLines;
using Strs = std::vector<std::string>;

// Strs of the application callback: every message the translator sends, once each.
bool appLines(const LogLine& l) { return std::string(l.who) == "app"; }

// State of eight pads: a bit per pad in connected, a button mask per pad in digital, and stick
// values by control number in analog.
struct FakePads {
  uint32_t connected = 0;
  uint32_t digital[8] = {};
  int analog[8][20] = {};
};
FakePads g_pads;
// The readers are lambdas without captures, so whatever they report has to lie in the global
// g_pads; a test changes the pads by writing there.
const SmPadReaders kFake{[] { return g_pads.connected; }, [](int pad) { return g_pads.digital[pad]; },
                         [](int pad, int control) { return g_pads.analog[pad][control]; }};

// Runs the input code on made-up pads. SetUp clears g_pads before installing the readers, so
// nothing held in one test leaks into the next, and empties the log after linking the screen so
// that a test sees its own messages alone.
class InputTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    g_pads = FakePads{};
    SM_SetPadReaders(&kFake);
    link({4});  // no control: nothing moves the focus
    smfix::log().clear();
  }
  // One menu picture's input: poll, then translate every queued event.
  static void picture() {
    // Polling puts events in the queue without sending messages; those come from
    // SM_TranslateEvent, so the queue is drained here until it answers 0.
    SM_InputCheckDevices();
    _input_event e{};
    while (SM_InputGetNextEvent(&e)) SM_TranslateEvent(&e);
  }
};

TEST_F(InputTest, TheQueueHoldsTwoHundredFiftySixEventsInOrder) {
  // One more event than the queue holds. The newest is dropped, not the oldest: stamps 0 to 255
  // come out.
  for (int i = 0; i < 257; ++i) Event_Button(0, i % 16, 1);
  EXPECT_EQ(INPUTQ_Count(), 256);
  _input_event e{};
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(SM_InputGetNextEvent(&e), 1);
    EXPECT_EQ(e.Timestamp, i);
    // Gadget numbers of buttons start at 427, so event 17, button 1, gives 428.
    EXPECT_EQ(e.GadgetID, 427 + i % 16);
  }
  EXPECT_EQ(SM_InputGetNextEvent(&e), 0) << "the 257th was lost";
}

// A stick event takes the current stamp without using it up, so the release queued after it
// carries the same one. Events with equal stamps keep the order in which they were queued.
TEST_F(InputTest, AStickEventSharesTheNextButtonEventsStampAndComesBeforeIt) {
  Event_Button(0, 6, 1);
  Event_Stick(0, 445, 10, 20);
  Event_Button(0, 6, 0);
  _input_event e[3]{};
  for (auto& x : e) ASSERT_EQ(SM_InputGetNextEvent(&x), 1);
  EXPECT_EQ(e[0].GadgetType, 1);
  EXPECT_EQ(e[1].GadgetType, 3);
  EXPECT_EQ(e[1].Timestamp, e[2].Timestamp);
  EXPECT_EQ(e[2].GadgetType, 1);
  EXPECT_EQ(e[2].Info, 0);
  // The stick's position can also be asked for by pad and gadget, apart from the event.
  EXPECT_EQ(INPUT_GetLocatorX(0, 445), 10);
  EXPECT_EQ(INPUT_GetLocatorY(0, 445), 20);

  // An event stamped earlier than those queued goes before them.
  const _input_event late{8, 1, 1, 430, 100, 1, 0, 0, 0}, early{8, 1, 1, 431, 50, 1, 0, 0, 0};
  INPUTQ_EnQueue(&late);
  INPUTQ_EnQueue(&early);
  _input_event out{};
  INPUTQ_DeQueue(&out);
  EXPECT_EQ(out.Timestamp, 50);
}

// Expected lines hold the message in hex, then the sender and two parameters. The sender 196608 is
// 3 << 16 with the pad number, here 0, in the low bits. Message a marks a fresh press, b a release
// and 9 a button that is down; some buttons add an action of their own in front, and button 9 has
// none.
TEST_F(InputTest, ButtonsSendTheirActionOncePerPressAndDownEveryTime) {
  const struct {
    int button;
    bool down;
    Strs expected;
  } cases[] = {
      {6, true, {"app 1 196608 6 0", "app a 196608 6 0", "app 9 196608 6 0"}},
      {6, true, {"app 9 196608 6 0"}},
      {6, false, {"app b 196608 6 0"}},
      {12, true, {"app 5 196608 1 10000", "app a 196608 12 0", "app 9 196608 12 0"}},
      {9, true, {"app a 196608 9 0", "app 9 196608 9 0"}},
      {4, true, {"app 2 196608 4 0", "app a 196608 4 0", "app 9 196608 4 0"}},
  };
  // The cases share the held state and must stay in this order: the second press of button 6 gives
  // message 9 alone because the first has not been released yet.
  for (const auto& c : cases) {
    smfix::log().clear();
    Event_Button(0, c.button, c.down);
    _input_event e{};
    ASSERT_EQ(SM_InputGetNextEvent(&e), 1);
    SM_TranslateEvent(&e);
    EXPECT_EQ(logLines(appLines), c.expected) << c.button << " " << c.down;
  }
}

// What the callback saw, and the answer it is to give next.
struct SeenEvents {
  int count = 0;
  _input_event last{};
  int32_t answer = 0;
};
SeenEvents g_seen;
int32_t seeEvent(_input_event* e) {
  ++g_seen.count;
  // A copy is kept because translation changes the event afterwards: its device type goes from pad
  // to joystick.
  g_seen.last = *e;
  return g_seen.answer;
}

// The application's event callback comes first: an answer of 1 consumes the
// event whole (no message, no held state), any other lets it through.
TEST_F(InputTest, TheEventCallbackSeesEachEventFirstAndConsumesWhatItAnswersOne) {
  // g_seen is global, so count and answer are reset before the callback can run.
  g_seen = SeenEvents{};
  SM_RegisterEventTransCallback(seeEvent);
  const struct {
    int32_t answer;
    Strs expected;
  } cases[] = {
      {1, {}},
      // A whole press: the consumed one left the button not held.
      {0, {"app 1 196608 6 0", "app a 196608 6 0", "app 9 196608 6 0"}},
      {1, {}},
  };
  for (const auto& c : cases) {
    smfix::log().clear();
    g_seen.answer = c.answer;
    const int before = g_seen.count;
    Event_Button(0, 6, 1);
    _input_event e{};
    ASSERT_EQ(SM_InputGetNextEvent(&e), 1);
    SM_TranslateEvent(&e);
    EXPECT_EQ(g_seen.count, before + 1);
    EXPECT_EQ(g_seen.last.DeviceType, kInputDevicePad) << "as queued, before translation";
    EXPECT_EQ(g_seen.last.GadgetID, kGadgetFirstButton + 6);
    EXPECT_EQ(logLines(appLines), c.expected) << c.answer;
    EXPECT_EQ(e.DeviceType, c.answer == 1 ? kInputDevicePad : kInputDeviceJoystick) << "a consumed event is untouched";
  }

  // Null takes the callback away.
  SM_RegisterEventTransCallback(nullptr);
  // Button 6 is still held from the second case, so its release is reported; the count stays at 3
  // because the callback is gone.
  smfix::log().clear();
  Event_Button(0, 6, 0);
  picture();
  EXPECT_EQ(g_seen.count, 3);
  EXPECT_EQ(logLines(appLines), (Strs{"app b 196608 6 0"}));

  // Registered while the manager is down it goes nowhere: the next start has no callback.
  SM_KillSystem();
  SM_RegisterEventTransCallback(seeEvent);
  SM_InitSystem(8, smfix::finder);
  _input_event press{8, 0, 1, kGadgetFirstButton, 0, 1, 0, 0, 0};
  SM_TranslateEvent(&press);
  EXPECT_EQ(g_seen.count, 3);
}

TEST_F(InputTest, PluggingAndUnpluggingAPadSendDeviceMessages) {
  // The sender is 8 << 16 plus the pad: 524288 + 4 = 524292. The last parameter tells plugging in
  // (425) from unplugging (424).
  g_pads.connected = 1u << 4;
  picture();
  EXPECT_EQ(logLines(appLines), (Strs{"app 11 524292 0 425"}));
  smfix::log().clear();
  g_pads.connected = 0;
  picture();
  EXPECT_EQ(logLines(appLines), (Strs{"app 11 524292 0 424"}));
}

// A button held when the module starts was pressed for what ran before the menus (the start that
// ended a demo race): no press, only its release; a press after that is one.
TEST_F(InputTest, AButtonHeldWhenTheModuleStartsIsNotAPress) {
  g_pads.connected = 1;
  // The button must be down before SM_InitInputModule runs, since that is when held buttons are
  // taken over as already pressed. The pad itself is still reported as new.
  g_pads.digital[0] = 1u << 11;
  SM_InitInputModule();
  picture();
  EXPECT_EQ(logLines(appLines), (Strs{"app 11 524288 0 425"})) << "plugged in, start not pressed";
  smfix::log().clear();
  g_pads.digital[0] = 0;
  picture();
  EXPECT_EQ(logLines(appLines), (Strs{"app b 196608 11 0"})) << "its release";
  smfix::log().clear();
  g_pads.digital[0] = 1u << 11;
  picture();
  EXPECT_EQ(logLines(appLines), (Strs{"app 3 196608 11 0", "app a 196608 11 0", "app 9 196608 11 0"})) << "a press";
}

TEST_F(InputTest, DigitalBitsAreMaskedToTheButtons) {
  g_pads.connected = 1;
  // Uses up the message for plugging in, so that the log can be expected to stay empty below.
  picture();
  smfix::log().clear();
  // These are bits 16 to 19, above the sixteen button bits. If they were not masked off, they
  // would count as presses.
  g_pads.digital[0] = 0xF0000u;  // sticks off centre, no button
  g_pads.analog[0][kControlLeftX] = 20;
  for (int i = 0; i < 3; ++i) picture();
  EXPECT_TRUE(logLines(appLines).empty());
  g_pads.digital[0] = 0xF0000u | 1u << 14;
  picture();
  EXPECT_EQ(logLines(appLines), (Strs{"app 6 196608 1 10000", "app a 196608 14 0", "app 9 196608 14 0"}));
}

// Mouse events skip the queue and go straight to the translator. As with pad buttons, the second
// press without a release repeats message 9 but not a.
TEST_F(InputTest, HandMadeMouseEventsBecomeButtonAndPointerMessages) {
  _input_event press{2, 0, 1, 61, 0, 1, 0, 0, 0}, release{2, 0, 1, 61, 0, 0, 0, 0, 0};
  // For pointer events the sixth field chooses the mode: 0 sets the position to (30, 40), 1 adds
  // to it, giving (30 + 5, 40 - 10) = (35, 30).
  _input_event at{2, 0, 3, 57, 0, 0, 30, 40, 0}, by{2, 0, 3, 57, 0, 1, 5, -10, 0};
  for (_input_event* e : {&press, &press, &release, &at, &by}) SM_TranslateEvent(e);
  EXPECT_EQ(logLines(appLines),
            (Strs{"app a 131072 1 0", "app 9 131072 1 0", "app 9 131072 1 0", "app b 131072 1 0",
                  "app e09 131072 30 40", "app e09 131072 30 40", "app e09 131072 35 30", "app e09 131072 35 30"}))
      << "pointer messages are of the system class: offered by the sender and by the screen walk";
  // Keyboards have no key map; pads above 7 are ignored.
  smfix::log().clear();
  _input_event key{1, 0, 1, 20, 0, 1, 0, 0, 0}, far{8, 9, 1, 433, 0, 1, 0, 0, 0};
  SM_TranslateEvent(&key);
  SM_TranslateEvent(&far);
  // Pad 8 is refused before the queue, which is why the count below is still 0.
  Event_Button(8, 6, 1);
  EXPECT_TRUE(smfix::log().empty());
  EXPECT_EQ(INPUTQ_Count(), 0);
}

// Deflection must exceed the threshold: 100 at a threshold of 100 sends nothing, 101 repeats every
// 6 pictures and 127 every 5. The right stick reports its position but never navigates.
TEST_F(InputTest, AHeldStickRepeatsNavigationByItsDeflection) {
  SM_SetJoystickThreshold(100);
  g_pads.connected = 1;
  struct Case {
    int control, value;
    int32_t nav;    // 0: none expected
    int every;      // pictures between repeats
    int32_t polar;  // 0: none expected
  } const cases[] = {
      {kControlLeftX, 127, SM_MSG_RIGHT, 5, SM_MSG_LSTICK_POLAR},
      {kControlLeftX, 101, SM_MSG_RIGHT, 6, SM_MSG_LSTICK_POLAR},
      {kControlLeftX, 100, 0, 0, 0},
      {kControlLeftY, 127, SM_MSG_UP, 5, SM_MSG_LSTICK_POLAR},
      {kControlRightX, 127, 0, 0, SM_MSG_RSTICK_POLAR},
  };
  for (const Case& c : cases) {
    // The manager is restarted for each case so that no repeat timing is left from the one before.
    // File, callback, threshold and screen then have to be set up again.
    SM_KillSystem();
    SM_InitSystem(8, smfix::finder);
    ASSERT_TRUE(open(smfix::file(), true));
    SM_RegisterSMOSCallback(smfix::appCallback);
    SM_SetJoystickThreshold(100);
    link({4});
    // g_pads survives the restart, so the previous case's axis has to be centred by hand.
    g_pads.analog[0][kControlLeftX] = g_pads.analog[0][kControlLeftY] = 0;
    g_pads.analog[0][kControlRightX] = g_pads.analog[0][kControlRightY] = 0;
    g_pads.analog[0][c.control] = c.value;
    std::vector<int> navAt;
    int polars = 0, xys = 0;
    for (int k = 1; k <= 30; ++k) {
      // Repeats are timed by the run time, not by polls; the fake clock moves on 1/30 s per
      // picture, which makes the picture numbers exact.
      ENG_SetFakeClock(true, float(k) / 30.0f);
      smfix::log().clear();
      picture();
      for (const LogLine& l : smfix::log()) {
        if (std::string(l.who) != "app") continue;
        if (l.msg >= SM_MSG_UP && l.msg <= SM_MSG_RIGHT) {
          EXPECT_EQ(l.msg, c.nav);
          EXPECT_EQ(l.p2, 1);
          EXPECT_EQ(l.p3, 0) << "the other axis";
          navAt.push_back(k);
        }
        if (l.msg == SM_MSG_LSTICK_POLAR || l.msg == SM_MSG_RSTICK_POLAR) {
          EXPECT_EQ(l.msg, c.polar);
          EXPECT_EQ(l.p2, c.value);
          // The angle is in degrees: 0 along positive x, 90 along positive y.
          EXPECT_EQ(l.p3, c.control == kControlLeftY ? 90 : 0);
          ++polars;
        }
        if (l.msg == SM_MSG_LSTICK_XY || l.msg == SM_MSG_RSTICK_XY) {
          // The XY message of a stick is numbered two above its polar one, such as 1a and 1c for
          // the left stick.
          EXPECT_EQ(l.msg, c.polar + 2);
          ++xys;
        }
      }
    }
    std::vector<int> expected;
    // An interval of 5 gives 5, 10 and so on to 30. The test for zero keeps the loop from running
    // forever in cases without navigation.
    for (int k = c.every; c.every > 0 && k <= 30; k += c.every) expected.push_back(k);
    EXPECT_EQ(navAt, expected) << c.control << " " << c.value;
    if (c.value == 100) {
      EXPECT_EQ(polars, 0);
    } else if (c.value == 127) {
      EXPECT_EQ(polars, 30);
      EXPECT_EQ(xys, 30);
    }
  }
}

// The length of (90, 90) is about 127.28 and is sent as 127, with an angle of 45. Both axes are
// past the threshold of 64, so each sends its own navigation message too.
TEST_F(InputTest, ThePolarLengthIsTruncated) {
  SM_SetJoystickThreshold(64);
  Event_Stick(0, 445, 90, 90);
  _input_event e{};
  ASSERT_TRUE(SM_InputGetNextEvent(&e));
  ENG_SetFakeClock(true, 1.0f);
  SM_TranslateEvent(&e);
  EXPECT_EQ(logLines(appLines),
            (Strs{"app 5 196608 1 90", "app 8 196608 1 90", "app 1a 196608 127 45", "app 1c 196608 90 90"}));
}

}  // namespace
