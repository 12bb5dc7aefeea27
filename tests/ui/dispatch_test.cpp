// The message chain: who is offered a message, in what order, and where an
// acknowledgement stops it.
#include <gtest/gtest.h>

#include "platform/kernel/bus.h"
#include "tests/ui/screen_fixture.h"

namespace {

using smfix::LogLine;
using smfix::logLines;
using Strs = std::vector<std::string>;

// Logs and answers 7 without acknowledging, so the chain runs on past it. SM_RunMessageMap hands
// the 7 back; in the first test below SM_SendMessage still answers 0.
int32_t logRow(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  smfix::note("row", node->ID, msg, p1, p2, p3);
  return 7;
}
int32_t ackRow(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  smfix::note("row", node->ID, msg, p1, p2, p3);
  SM_AcknowledgeMsg();
  return 9;
}
// A map is passed without a length, so the zero row with no handler has to come last.
const _sm_msgmapstruct kAcceptAny[] = {{SM_MSG_ACCEPT, kSmAnyControl, logRow}, {0, 0, nullptr}};
const _sm_msgmapstruct kAcceptAnyAck[] = {{SM_MSG_ACCEPT, kSmAnyControl, ackRow}, {0, 0, nullptr}};

TEST_F(ScreenTest, AnUnacknowledgedAnyControlRowRunsForTheControlAndTheScreen) {
  link({1});
  smfix::map(1) = kAcceptAny;
  smfix::log().clear();
  EXPECT_EQ(SM_SendMessage(1, SM_MSG_ACCEPT, 0x30000, 6, 0), 0);
  // The screen's handler and then its map run for the focused control 100, then the same pair for
  // screen 1 itself; the control's type handler and the default come last. Messages are logged in
  // hex and arguments in decimal, so 0x30000 reads 196608.
  EXPECT_EQ(logLines(),
            (Strs{"app 1 196608 6 0", "screen 100 1 196608 6 0", "row 100 1 196608 6 0", "screen 1 1 196608 6 0",
                  "row 1 1 196608 6 0", "type 100 1 196608 6 0", "default 100 1 196608 6 0"}));
  EXPECT_EQ(top(), 1) << "100 links nowhere";

  // Through the translator: the action message, then pressed and down, each the whole chain.
  smfix::log().clear();
  _input_event cross{kInputDevicePad, 0, 1, 433, 1, 1, 0, 0, 0};
  SM_TranslateEvent(&cross);
  // The default handler is the last link, so one such line per message shows that none of the
  // three was stopped early.
  const Strs defaults = logLines([](const LogLine& l) { return std::string(l.who) == "default"; });
  EXPECT_EQ(defaults, (Strs{"default 100 1 196608 6 0", "default 100 a 196608 6 0", "default 100 9 196608 6 0"}));
}

TEST_F(ScreenTest, AnAcknowledgingRowEndsTheChain) {
  link({1});
  smfix::map(1) = kAcceptAnyAck;
  smfix::log().clear();
  EXPECT_EQ(SM_SendMessage(1, SM_MSG_ACCEPT, 0x30000, 6, 0), 9) << "the acknowledging handler's result";
  EXPECT_EQ(logLines(), (Strs{"app 1 196608 6 0", "screen 100 1 196608 6 0", "row 100 1 196608 6 0"}));
}

TEST_F(ScreenTest, AcceptOnALinkingButtonLinksThroughTheDefaultHandler) {
  link({1});
  // Control 100 has the focus after the link and links nowhere, so the focus moves to 101 first.
  // Clearing the log afterwards keeps that move's messages out of the comparison.
  SM_SwitchControlFocus(101);
  smfix::log().clear();
  SM_SendMessage(1, SM_MSG_ACCEPT, 0x30000, 6, 0);
  EXPECT_EQ(top(), 2);
  // The leave message carries this block's bus address as its first argument. It is known only at
  // run time, and is cast to signed below because the log holds signed arguments.
  const uint32_t block = busAddr(Smos->stack[0].params);
  // The screens' own lines: 1 left and destroyed, 2 created, then its focus and a sync.
  const Strs screens = logLines(
      [](const LogLine& l) { return (std::string(l.who) == "screen" && l.id < 10) || l.msg == SM_MSG_SETFOCUS; });
  const std::string leave = "screen 1 e01 " + std::to_string(int32_t(block)) + " 0 0";
  EXPECT_EQ(screens, (Strs{"screen 1 1 196608 6 0", leave, "screen 1 e03 2 0 0", "screen 2 e06 0 0 0",
                           "screen 2 e07 0 0 0", "app f 0 0 0", "screen 200 f 0 0 0", "screen 2 f 0 0 0",
                           "type 200 f 0 0 0", "default 200 f 0 0 0", "screen 2 e08 0 500 0"}));
  EXPECT_EQ(SM_GetSelectedControl(), 200);
  EXPECT_TRUE(control(200)->Flags & kSmHighlighted);
  EXPECT_EQ(SM_GetPrevScreen(0), 1);
}

TEST_F(ScreenTest, ApplicationMessagesGoToTheTopScreenOnly) {
  link({1});
  smfix::log().clear();
  SM_SendMessage(1, 0x1000, 1, 2, 3);
  // Control 100 has the focus, yet neither it nor its type handler is offered the message.
  EXPECT_EQ(logLines(), (Strs{"app 1000 1 2 3", "screen 1 1000 1 2 3", "default 1 1000 1 2 3"}));
}

TEST_F(ScreenTest, MessagesToAScreenNotOnTopAreDropped) {
  link({1, 2});
  smfix::log().clear();
  EXPECT_EQ(SM_SendMessage(1, 0x1000, 0, 0, 0), 0);
  EXPECT_EQ(SM_SendMessage(4, 0x1000, 0, 0, 0), 0) << "a valid screen not on the stack";
  EXPECT_TRUE(smfix::log().empty());
  SM_KillSystem();
  EXPECT_EQ(SM_SendMessage(1, 0x1000, 0, 0, 0), 0) << "manager down";
  SM_InitSystem(8, smfix::finder);
  smfix::log().clear();
  EXPECT_EQ(SM_SendMessage(-1, 0x1000, 0, 0, 0), 0) << "empty stack";
  EXPECT_TRUE(smfix::log().empty());
}

TEST_F(ScreenTest, SyncCarriesTheTimeSinceTheLastSyncAndReachesOnlyControlsThatAskForIt) {
  link({1});
  struct Case {
    float now;
    int32_t sinceLast, runMs;
  } const cases[] = {{1.5f, 1000, 1500}, {2.0f, 500, 2000}};
  // The order of the cases matters, as each sync counts from the one before. The link synced at
  // 0.5 s, so 1.5 s gives 1000 ms since the last and 2.0 s then gives 500; the running time is
  // simply the clock in milliseconds.
  for (const Case& c : cases) {
    ENG_SetFakeClock(true, c.now);
    smfix::log().clear();
    SM_SendMessage(1, SM_MSG_SYNC, 0, 0, 0);
    const std::string args = std::to_string(c.sinceLast) + " " + std::to_string(c.runMs) + " 0";
    // The sender offers the message as given; the screen walk with the times filled in.
    EXPECT_EQ(logLines(), (Strs{"app e08 0 0 0", "app e08 " + args, "screen 1 e08 " + args, "app e08 " + args,
                                "screen 101 e08 " + args, "type 101 e08 " + args}))
        << c.now;
  }
}

TEST_F(ScreenTest, LinkMessagesAndSyncAreOfferedToTheApplicationTwice) {
  link({4});  // screens 4 and 0 have no control, whose own sends would offer them again
  // The names are compared as strings, not as pointers, and the whole condition adds 0 or 1 for
  // each log line.
  const auto count = [](int32_t msg) {
    int n = 0;
    for (const LogLine& l : smfix::log()) n += std::string(l.who) == "app" && l.msg == msg;
    return n;
  };
  smfix::log().clear();
  SM_ScreenLink(0);
  for (int32_t msg : {SM_MSG_LEAVE, SM_MSG_DESTROY, SM_MSG_CREATE, SM_MSG_INITIALUPDATE})
    EXPECT_EQ(count(msg), 2) << std::hex << msg;
  EXPECT_EQ(count(SM_MSG_SYNC), 2) << "the sync after the link";
  smfix::log().clear();
  SM_SendMessage(0, SM_MSG_SYNC, 0, 0, 0);
  EXPECT_EQ(count(SM_MSG_SYNC), 2);
}

// A handler that sends a message of its own, acknowledged inside, and then lets its own go on.
void nestedSend(const char* who, _smdlhdr* node, int32_t msg, int32_t, int32_t, int32_t) {
  // The test on the message number keeps the inner accept from coming back in here and sending
  // again. The acknowledging map is in place just for the inner send.
  if (std::string(who) == "screen" && node->ID == 1 && msg == 0x1001) {
    smfix::map(1) = kAcceptAnyAck;
    SM_SendMessage(1, SM_MSG_ACCEPT, 0, 6, 0);
    smfix::map(1) = nullptr;
  }
}

TEST_F(ScreenTest, AnAcknowledgementInANestedSendDoesNotStopTheOuterChain) {
  link({1});
  smfix::action() = nestedSend;
  smfix::log().clear();
  SM_SendMessage(1, 0x1001, 0, 0, 0);
  // The inner chain ends at its acknowledging row, and the outer one then still reaches its
  // default handler. Were the acknowledgement shared between the two sends, the last line would be
  // missing.
  EXPECT_EQ(logLines(), (Strs{"app 1001 0 0 0", "screen 1 1001 0 0 0", "app 1 0 6 0", "screen 100 1 0 6 0",
                              "row 100 1 0 6 0", "default 1 1001 0 0 0"}));
}

TEST_F(ScreenTest, TheMessageMapRuleTakesTheFirstMatchingRow) {
  link({1});
  _smdlhdr* b100 = control(100);
  // For control 100 the row for 101 does not match, the any-control row does and answers 7, and
  // the later row naming 100 exactly is never reached: order decides, not the closer match.
  const _sm_msgmapstruct map[] = {
      {SM_MSG_UP, 101, ackRow}, {SM_MSG_UP, kSmAnyControl, logRow}, {SM_MSG_UP, 100, ackRow}, {0, 0, nullptr}};
  smfix::log().clear();
  EXPECT_EQ(SM_RunMessageMap(map, b100, SM_MSG_UP, 1, 2, 3), 7);
  EXPECT_EQ(SM_RunMessageMap(map, b100, SM_MSG_DOWN, 1, 2, 3), 0);
  EXPECT_EQ(logLines(), (Strs{"row 100 5 1 2 3"}));
}

TEST_F(ScreenTest, AControlIdThatIsAValidScreenIdGetsNothing) {
  link({1});
  smfix::log().clear();
  EXPECT_EQ(SM_SendMessage(3, SM_MSG_ACCEPT, 0, 6, 0), 0);
  EXPECT_EQ(SM_SendMessage(999, SM_MSG_ACCEPT, 0, 6, 0), 0) << "no such control";
  // One line for two sends: 999 is offered to the application before the search for the control
  // fails, while 3 is dropped before that.
  EXPECT_EQ(logLines(), (Strs{"app 1 0 6 0"}));
}

// The ids from 20 up must differ from the two types already held, or a step would rewrite a row
// instead of filling one. Each type gets its own id as flags, so reading the last one back shows
// that it found a row.
TEST_F(ScreenTest, ControlTypesFillSixtyFourRowsAndRefuseASixtyFifth) {
  // Buttons and list boxes hold two rows.
  for (int t = 20; t < 20 + kSmControlTypes - 2; ++t) SM_RegisterSMP(t, smfix::buttonType, nullptr, t);
  EXPECT_EQ(SM_GetSMPFlags(20 + kSmControlTypes - 3), 20 + kSmControlTypes - 3);
  const int before = printedWith("SM_RegisterSMP");
  SM_RegisterSMP(200, smfix::buttonType, nullptr, 1);
  EXPECT_EQ(SM_GetSMPCallback(200), nullptr);
  EXPECT_EQ(printedWith("SM_RegisterSMP"), before + 1);
  // A known type can be registered again even while the table is full. A null callback gives its
  // row back, which is why type 200 fits on the second try.
  SM_RegisterSMP(25, smfix::buttonType, nullptr, 77);  // re-registering keeps its row
  EXPECT_EQ(SM_GetSMPFlags(25), 77);
  SM_RegisterSMP(25, nullptr, nullptr, 0);  // freed
  EXPECT_EQ(SM_GetSMPCallback(25), nullptr);
  SM_RegisterSMP(200, smfix::buttonType, nullptr, 1);
  EXPECT_EQ(SM_GetSMPFlags(200), 1);
}

}  // namespace
