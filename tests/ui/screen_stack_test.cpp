// Links, history, overlays, popping and focus movement.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/kernel/bus.h"
#include "rigs/heap_guard.h"
#include "tests/ui/screen_fixture.h"

namespace {

using smfix::LogLine;
using smfix::logLines;
using Strs = std::vector<std::string>;

// The id bound leaves out controls, whose messages also reach the "screen" callback with ids such
// as 200 or 300; the screens here have ids 1 to 4.
bool screenLines(const LogLine& l) { return std::string(l.who) == "screen" && l.id < 10; }
// Message numbers appear in hex in the log lines, so gaining the focus reads "f" and losing it
// reads "10".
bool focusLines(const LogLine& l) {
  return std::string(l.who) == "default" && (l.msg == SM_MSG_SETFOCUS || l.msg == SM_MSG_KILLFOCUS);
}
bool screenOrFocus(const LogLine& l) { return screenLines(l) || focusLines(l); }
// Gives an entry's block address as the signed decimal that a log line shows for p1. It depends on
// the stack slot alone, so a test may compute it after the entry has been popped.
std::string block(int entry) { return std::to_string(int32_t(busAddr(Smos->stack[entry].params))); }

// Screen 1 fills its parameter block when it is left: a heap buffer and a pattern.
void fillBlockOnLeave(const char* who, _smdlhdr* node, int32_t msg, int32_t p1, int32_t, int32_t) {
  // The leave message carries the bus address of the block in p1. Word 0 receives the buffer's
  // address, and this code does not free the buffer. Every later byte holds its own index, so a
  // changed byte can be told apart afterwards.
  if (std::string(who) != "screen" || node->ID != 1 || msg != SM_MSG_LEAVE) return;
  auto* params = static_cast<uint8_t*>(busPtr(uint32_t(p1)));
  const uint32_t buffer = busAddr(x_fn_malloc(64, "screen 1 state", 0));
  std::memcpy(params, &buffer, 4);
  for (int i = 4; i < kSmParamBytes; ++i) params[i] = uint8_t(i);
}
uint8_t g_returned[kSmParamBytes];
// Copies the block while the return message is being handled, because word 0 has been cleared by
// the time SM_ScreenLink comes back. It calls fillBlockOnLeave first, as only one action can be
// installed.
void keepBlockOnReturn(const char* who, _smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  fillBlockOnLeave(who, node, msg, p1, p2, p3);
  if (std::string(who) == "screen" && node->ID == 1 && msg == SM_MSG_RETURN)
    std::memcpy(g_returned, busPtr(uint32_t(p1)), kSmParamBytes);
}

TEST_F(ScreenTest, LinkingBackToAHistoryScreenPopsTheRestAndReentersItWithItsBlock) {
  link({1});
  smfix::action() = keepBlockOnReturn;
  // Moves the focus off 100, where screen 1 starts, so that finding 100 again at the end proves
  // the old focus was not kept.
  SM_SwitchControlFocus(102);
  const int usedBefore = heapUsedBlockCount(x_HeapState());
  link({2, 4});
  EXPECT_EQ(heapUsedBlockCount(x_HeapState()), usedBefore + 1) << "screen 1's buffer";
  const std::string b0 = block(0);
  smfix::log().clear();
  SM_ScreenLink(1);
  // Screen 2 is popped too but logs nothing, since its node was already released when 4 replaced
  // it. Screen 4's e03 carries 2, the id of the entry under it. The block address in e02 is the
  // one taken before the link.
  EXPECT_EQ(logLines(screenOrFocus),
            (Strs{"screen 4 e03 2 0 0", "screen 1 e06 0 0 0", "screen 1 e07 0 0 0", "screen 1 e02 " + b0 + " 0 0",
                  "screen 1 f 0 0 0", "default 100 f 0 0 0", "screen 1 e08 0 500 0"}));
  // Bytes 16-23 zeroed; the rest as it was left; the buffer freed after Return.
  for (int i = 4; i < kSmParamBytes; ++i) EXPECT_EQ(g_returned[i], i >= 16 && i < 24 ? 0 : i) << i;
  // Back to the count taken with screen 1 alone, so neither its buffer nor anything of screens 2
  // and 4 is still allocated.
  EXPECT_EQ(heapUsedBlockCount(x_HeapState()), usedBefore);
  uint32_t word0 = 1;
  std::memcpy(&word0, Smos->stack[0].params, 4);
  EXPECT_EQ(word0, 0u);
  EXPECT_EQ(Smos->top, 0);
  EXPECT_EQ(SM_GetSelectedControl(), 100) << "the released screen came back pristine";
  EXPECT_EQ(SM_GetPrevScreen(0), -1);
}

TEST_F(ScreenTest, AnOverlayKeepsTheScreenUnderItAndCancelGoesBack) {
  link({2});
  smfix::log().clear();
  SM_ScreenLink(3);
  // Screen 2 only loses the focus. It gets neither e01 nor e03, because it stays loaded under the
  // overlay.
  EXPECT_EQ(logLines(screenOrFocus),
            (Strs{"screen 2 10 0 0 0", "default 200 10 0 0 0", "screen 3 e06 0 0 0", "screen 3 e07 0 0 0",
                  "screen 3 f 0 0 0", "default 300 f 0 0 0", "screen 3 e08 0 500 0"}));
  // The base is the lowest entry still loaded: entry 0 is screen 2 and entry 1 the overlay, so
  // both remain in use.
  EXPECT_EQ(Smos->base, 0);
  EXPECT_EQ(Smos->top, 1);
  EXPECT_FALSE(control(300) == nullptr);

  smfix::log().clear();
  SM_SendMessage(3, SM_MSG_CANCEL, 0x30000, 4, 0);
  // The cancel is logged first, with 0x30000 as 196608. Screen 2 then gets e07 but no e06 or e02,
  // as it was neither released nor left.
  EXPECT_EQ(logLines(screenOrFocus),
            (Strs{"screen 3 2 196608 4 0", "screen 3 10 0 0 0", "default 300 10 0 0 0", "screen 3 e03 2 0 0",
                  "screen 2 e07 0 0 0", "screen 2 f 0 0 0", "default 200 f 0 0 0", "screen 2 e08 0 500 0"}));
  EXPECT_EQ(top(), 2);
  EXPECT_EQ(Smos->top, 0);

  smfix::log().clear();
  SM_SendMessage(2, SM_MSG_CANCEL, 0x30000, 4, 0);
  EXPECT_EQ(top(), 2) << "cancel with one screen does nothing";
  // The single line is the cancel message itself; no screen change follows it.
  EXPECT_TRUE(logLines(screenLines).size() == 1u);
}

TEST_F(ScreenTest, LinkingToTheTopScreenOnlyRefreshesItAndDropsItsIdUntilTheNextLink) {
  link({1, 2});
  smfix::log().clear();
  SM_ScreenLink(2);
  EXPECT_EQ(logLines(screenOrFocus),
            (Strs{"screen 2 e07 0 0 0", "screen 2 f 0 0 0", "default 200 f 0 0 0", "screen 2 e08 0 500 0"}));
  smfix::log().clear();
  EXPECT_EQ(SM_SendMessage(2, 0x1000, 0, 0, 0), 0);
  EXPECT_TRUE(smfix::log().empty());
  // Going to 4 and back is a real change of screen, after which messages sent to id 2 arrive
  // again.
  SM_ScreenLink(4);
  SM_ScreenLink(2);
  smfix::log().clear();
  SM_SendMessage(2, 0x1000, 0, 0, 0);
  EXPECT_FALSE(smfix::log().empty()) << "prev screen is now 4";
}

// Runs inside SM_ScreenLink(4), so the link to 1 is nested in one that has not finished. The test
// on screen 4 keeps the inner link's own initial update from linking again.
void linkOneOnInitialUpdateOfFour(const char* who, _smdlhdr* node, int32_t msg, int32_t, int32_t, int32_t) {
  if (std::string(who) == "screen" && node->ID == 4 && msg == SM_MSG_INITIALUPDATE) SM_ScreenLink(1);
}

TEST_F(ScreenTest, AnInitialUpdateThatLinksElsewhereEndsTheOuterLink) {
  link({1, 2});
  smfix::action() = linkOneOnInitialUpdateOfFour;
  smfix::log().clear();
  SM_ScreenLink(4);
  EXPECT_EQ(top(), 1);
  EXPECT_EQ(Smos->top, 0);
  for (const LogLine& l : smfix::log())
    EXPECT_FALSE(std::string(l.who) == "screen" && l.id == 4 && l.msg == SM_MSG_SYNC) << "4 got a sync";
  // Everything after screen 4's e07 comes from the inner link. Screen 4 is popped without an e01
  // because the link goes back through the history, and when the outer link resumes it sends
  // nothing more.
  EXPECT_EQ(logLines(screenLines),
            (Strs{"screen 2 e01 " + block(1) + " 0 0", "screen 2 e03 4 0 0", "screen 4 e06 0 0 0", "screen 4 e07 0 0 0",
                  "screen 4 e03 2 0 0", "screen 1 e06 0 0 0", "screen 1 e07 0 0 0", "screen 1 e02 " + block(0) + " 0 0",
                  "screen 1 f 0 0 0", "screen 1 e08 0 500 0"}));
}

TEST_F(ScreenTest, ReenteringAnOverlayFromTheHistoryReentersTheScreensUnderIt) {
  link({1, 3, 2});
  // Screen 2 is no overlay, so entry 2 stands alone and the nodes of 1 and 3 have been released.
  // Linking to 3 therefore has to load both again.
  EXPECT_EQ(Smos->base, 2);
  smfix::log().clear();
  SM_ScreenLink(3);
  // The overlay is re-entered first, then the screen under it, each with the block of its own
  // entry. Only screen 3, on top, gets the focus and the final e08.
  EXPECT_EQ(logLines(screenLines),
            (Strs{"screen 2 10 0 0 0", "screen 2 e03 3 0 0", "screen 3 e06 0 0 0", "screen 3 e07 0 0 0",
                  "screen 3 e02 " + block(1) + " 0 0", "screen 1 e06 0 0 0", "screen 1 e07 0 0 0",
                  "screen 1 e02 " + block(0) + " 0 0", "screen 3 f 0 0 0", "screen 3 e08 0 500 0"}));
  EXPECT_EQ(Smos->base, 0);
  EXPECT_EQ(Smos->top, 1);
  EXPECT_NE(Smos->stack[0].node, nullptr);
  EXPECT_NE(Smos->stack[1].node, nullptr);

  // Both drawn, 1 under 3.
  DRAW_LogEnable(true);
  SM_Render();
  const auto quads = logged(DrawOp::Quad);
  ASSERT_GE(quads.size(), 4u);
  EXPECT_EQ(quads.back().x[0], 400.0f) << "the overlay's sprite last";
}

TEST_F(ScreenTest, FocusLinksMoveTheHighlightPassingSkippedControls) {
  link({1});
  _smdlhdr* b[3] = {control(100), control(101), control(102)};
  smfix::log().clear();
  SM_SendMessage(1, SM_MSG_DOWN, 0x30000, 1, 10000);
  EXPECT_EQ(logLines(focusLines), (Strs{"default 100 10 0 0 0", "default 101 f 0 0 0"}));
  EXPECT_FALSE(b[0]->Flags & kSmHighlighted);
  EXPECT_TRUE(b[1]->Flags & kSmHighlighted);

  SM_SwitchControlFocus(100);
  // With 101 skipped, a move down from 100 has to follow 101's own link and land on 102.
  b[1]->Flags |= kSmSkipped;
  SM_SendMessage(1, SM_MSG_DOWN, 0x30000, 1, 10000);
  EXPECT_EQ(SM_GetSelectedControl(), 102);
  SM_SendMessage(1, SM_MSG_UP, 0x30000, 1, 10000);
  EXPECT_EQ(SM_GetSelectedControl(), 100) << "102 up to 101 (skipped), on to 100";

  // p2 other than 1 (a stick's repeat marker) does not move the focus.
  SM_SendMessage(1, SM_MSG_DOWN, 0x30000, 0, 10000);
  EXPECT_EQ(SM_GetSelectedControl(), 100);

  // With all three skipped there is no control to land on, so the focus stays put, no focus
  // message goes out and one line is printed.
  for (_smdlhdr* n : b) n->Flags |= kSmSkipped;
  const int before = printedWith("HandleControlLink");
  smfix::log().clear();
  SM_SendMessage(1, SM_MSG_DOWN, 0x30000, 1, 10000);
  EXPECT_EQ(SM_GetSelectedControl(), 100);
  EXPECT_TRUE(logLines(focusLines).empty());
  EXPECT_EQ(printedWith("HandleControlLink"), before + 1);
}

TEST_F(ScreenTest, RefusedLinksAndFocusSwitchesChangeNothing) {
  // The fixture's manager has to stop first, because SM_InitSystem refuses to start a second time
  // while one is up.
  SM_KillSystem();
  SM_InitSystem(2, smfix::finder);
  ASSERT_TRUE(open(smfix::file(), true));
  link({1, 2});
  smfix::log().clear();
  struct Case {
    int id;
    // 6 and -1 name no screen. Screen 4 does exist, but it would need a third entry in a stack
    // made for two.
    const char* line;
  } const cases[] = {{6, "is not a screen"}, {-1, "is not a screen"}, {4, "holds 2 screens"}};
  for (const Case& c : cases) {
    // Counted afresh for each case, since earlier lines remain and the first two cases print the
    // same text.
    const int before = printedWith(c.line);
    SM_ScreenLink(c.id);
    EXPECT_EQ(printedWith(c.line), before + 1) << c.id;
    EXPECT_EQ(top(), 2);
    EXPECT_EQ(Smos->top, 1);
  }
  SM_ScreenLink(1);  // back through the history is no push: allowed when full
  EXPECT_EQ(top(), 1);
  EXPECT_TRUE(smfix::log().size() > 0);

  const int before = printedWith("SM_SwitchControlFocus");
  smfix::log().clear();
  SM_SwitchControlFocus(4242);
  EXPECT_EQ(printedWith("SM_SwitchControlFocus"), before + 1);
  EXPECT_EQ(SM_GetSelectedControl(), 100);
  EXPECT_TRUE(smfix::log().empty());
}

TEST_F(ScreenTest, ShuttingDownFreesEveryScreenBlockAndHistoryBuffer) {
  // Leaves a heap buffer in entry 0's block at shutdown, since screen 1 is left but never returned
  // to.
  smfix::action() = fillBlockOnLeave;
  link({1, 2, 3});
  smfix::log().clear();
  SM_KillSystem();
  // 3 and 2 popped (1 is history), each losing its focus and destroyed through its tree.
  EXPECT_EQ(logLines(),
            (Strs{"app 10 0 0 0",         "screen 300 10 0 0 0",  "screen 3 10 0 0 0",  "type 300 10 0 0 0",
                  "default 300 10 0 0 0", "app e03 2 0 0",        "app e03 2 0 0",      "screen 3 e03 2 0 0",
                  "app e03 2 0 0",        "screen 300 e03 2 0 0", "type 300 e03 2 0 0", "app 10 0 0 0",
                  "screen 200 10 0 0 0",  "screen 2 10 0 0 0",    "type 200 10 0 0 0",  "default 200 10 0 0 0",
                  "app e03 1 0 0",        "app e03 1 0 0",        "screen 2 e03 1 0 0", "app e03 1 0 0",
                  "screen 200 e03 1 0 0", "type 200 e03 1 0 0",   "app e05 0 0 0"}));
  EXPECT_EQ(SM_GetCurScreen(), -1);
  SM_InitSystem(8, smfix::finder);  // for TearDown
}

}  // namespace
