// The screen manager on a started engine with a small screen resource file
// (qmbuild's writer), loaded with preloading so a released screen gets its
// pristine nodes back. Every handler writes one line to a log.
//
//   screen 0  bare
//   screen 1  buttons 100, 101, 102 linked in a ring up and down, saved focus 100; 101 links to
//             screen 2 and wants sync. Each button shows an instance: dark blue, yellow while highlighted
//   screen 2  a green sprite over the whole picture, the text "AB" at (0, 0), button 200
//   screen 3  an overlay with a red sprite at (400, 300) and button 300
//   screen 4  no control
//   screen 5  the buttons' looks (sprites 50 and 51)
//
// Log lines: "app MSG P1 P2 P3" (application callback), "screen ID MSG ..." (a screen proc, ID of the
// node it was given), "row ID MSG ..." (a message-map row), "type ID MSG ..." (button type proc),
// "default ID MSG ..." (DefaultScreenHandler, messages not of the system class). MSG is hex.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tests/ui/ui_fixture.h"
#include "ui/button.h"
#include "ui/input.h"
#include "ui/listbox.h"
#include "ui/screen_manager.h"

namespace smfix {

struct LogLine {
  char who[8];
  int32_t id, msg, p1, p2, p3;
};
using Log = std::vector<LogLine, HostAllocator<LogLine>>;
inline Log& log() {
  static Log lines;
  return lines;
}
inline void note(const char* who, int32_t id, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  LogLine l{};
  std::snprintf(l.who, sizeof l.who, "%s", who);
  l.id = id;
  l.msg = msg;
  l.p1 = p1;
  l.p2 = p2;
  l.p3 = p3;
  log().push_back(l);
}
inline std::string text(const LogLine& l) {
  char buf[96];
  if (std::string(l.who) == "app")
    std::snprintf(buf, sizeof buf, "app %x %d %d %d", unsigned(l.msg), l.p1, l.p2, l.p3);
  else
    std::snprintf(buf, sizeof buf, "%s %d %x %d %d %d", l.who, l.id, unsigned(l.msg), l.p1, l.p2, l.p3);
  return buf;
}
// The log as text, keeping the lines `keep` accepts.
template <typename Keep>
std::vector<std::string> logLines(Keep keep) {
  std::vector<std::string> out;
  for (const LogLine& l : log())
    if (keep(l)) out.push_back(text(l));
  return out;
}
inline std::vector<std::string> logLines() {
  return logLines([](const LogLine&) { return true; });
}
// Lines of screen procs given a screen node, and of the application callback.
inline bool screensOnly(const LogLine& l) { return std::string(l.who) == "screen" && l.id < 10; }

// What a handler does after logging; tests set it (null: nothing).
using Action = void (*)(const char* who, _smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3);
inline Action& action() {
  static Action a = nullptr;
  return a;
}
inline void act(const char* who, _smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  if (action() != nullptr) action()(who, node, msg, p1, p2, p3);
}

// Message maps of the screens' procs, per screen id (null: none).
inline const _sm_msgmapstruct*& map(int screen) {
  static const _sm_msgmapstruct* maps[8] = {};
  return maps[screen];
}

inline int32_t screenProc(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  note("screen", node->ID, msg, p1, p2, p3);
  act("screen", node, msg, p1, p2, p3);
  const int screen = SM_GetCurScreen();
  if (screen >= 0 && screen < 8 && map(screen) != nullptr) return SM_RunMessageMap(map(screen), node, msg, p1, p2, p3);
  return 0;
}
inline SmMsgProc finder(int32_t id) { return id >= 1 && id <= 5 ? screenProc : nullptr; }
inline int32_t appCallback(int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  note("app", -1, msg, p1, p2, p3);
  act("app", nullptr, msg, p1, p2, p3);
  return 0;
}
inline int32_t buttonType(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  note("type", node->ID, msg, p1, p2, p3);
  act("type", node, msg, p1, p2, p3);
  return SMB_ButtonProc(node, msg, p1, p2, p3);
}
inline void defaultHook(_smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t p3) {
  note("default", node != nullptr ? node->ID : -1, msg, p1, p2, p3);
}

constexpr uint32_t kDarkBlue = 0x80400000u, kYellow = 0x8000FFFFu, kGreen = 0x8000FF00u, kRed = 0x800000FFu;

inline UiSprite solid(uint32_t colour) {
  UiSprite s;
  s.bits = 32;
  s.width = s.height = 4;
  for (int i = 0; i < 16; ++i)
    for (int k = 0; k < 4; ++k) s.pixels.push_back(static_cast<uint8_t>(colour >> (8 * k)));
  return s;
}

inline UiNode button(int parent, int16_t id, int16_t y) {
  UiNode n = uifix::node(kSmButton, parent, id, 100, y, 200, 40);
  n.flags = kSmVisible | kSmLinkable;
  return n;
}

inline std::vector<uint8_t> file() {
  UiResourceBuilder b(kSmVersionGlyphFonts);
  b.addSprite(solid(kDarkBlue));  // 0
  b.addSprite(solid(kYellow));    // 1
  b.addSprite(solid(kGreen));     // 2
  b.addSprite(solid(kRed));       // 3
  b.addGlyphFont(uifix::glyphFont());
  b.addLanguage({"Hello", "World", "AB"});

  b.addScreen(5, uifix::node(kSmScreen, -1, 5, 0, 0, 640, 448));
  UiNode plain = uifix::node(kSmSprite, 0, 50, 0, 0, 200, 40);
  plain.sprite = 0;
  const int plainAt = b.addNode(5, plain);
  UiNode bright = uifix::node(kSmSprite, 0, 51, 0, 0, 200, 40);
  bright.sprite = 1;
  const int brightAt = b.addNode(5, bright);

  b.addScreen(1, uifix::node(kSmScreen, -1, 1, 0, 0, 640, 448));
  int at[3];
  for (int i = 0; i < 3; ++i) {
    UiNode n = button(0, int16_t(100 + i), int16_t(100 + 60 * i));
    if (i == 1) {
      n.flags |= kSmWantsSync;
      n.linkScreen = 2;
    }
    at[i] = b.addNode(1, n);
    UiNode look = uifix::node(kSmInstance, at[i], -1, 0, 0, 200, 40);
    look.looks[0] = {5, plainAt};
    look.looks[1] = {5, brightAt};
    b.addNode(1, look);
  }
  for (int i = 0; i < 3; ++i) {
    b.node(1, at[i]).down = at[(i + 1) % 3];
    b.node(1, at[i]).up = at[(i + 2) % 3];
  }
  b.node(1, 0).savedFocus = at[0];

  b.addScreen(2, uifix::node(kSmScreen, -1, 2, 0, 0, 640, 448));
  UiNode green = uifix::node(kSmSprite, 0, 20, 0, 0, 640, 448);
  green.sprite = 2;
  b.addNode(2, green);
  UiNode ab = uifix::node(kSmText, 0, 21, 0, 0, 100, 20);
  ab.text.stringId = 2;
  b.addNode(2, ab);
  const int b200 = b.addNode(2, button(0, 200, 300));
  b.node(2, 0).savedFocus = b200;

  UiNode overlay = uifix::node(kSmScreen, -1, 3, 0, 0, 640, 448);
  overlay.flags = kSmVisible | kSmOverlay;
  b.addScreen(3, overlay);
  UiNode red = uifix::node(kSmSprite, 0, 30, 400, 300, 40, 40);
  red.sprite = 3;
  b.addNode(3, red);
  const int b300 = b.addNode(3, button(0, 300, 200));
  b.node(3, 0).savedFocus = b300;

  b.addScreen(4, uifix::node(kSmScreen, -1, 4, 0, 0, 640, 448));
  return uifix::write(b);
}

}  // namespace smfix

// The manager up with the fixture open; the log empty.
class ScreenTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ENG_SetFakeClock(true, 0.5f);
    SM_InitSystem(8, smfix::finder);
    ASSERT_TRUE(open(smfix::file(), true));
    SM_RegisterSMOSCallback(smfix::appCallback);
    SM_RegisterSMP(kSmButton, smfix::buttonType, SMB_RenderButton, 1);
    SM_SetDefaultHandlerHook(smfix::defaultHook);
    for (int i = 0; i < 8; ++i) smfix::map(i) = nullptr;
    smfix::action() = nullptr;
    smfix::log().clear();
  }
  void TearDown() override {
    smfix::action() = nullptr;
    SM_KillSystem();
    SM_SetDefaultHandlerHook(nullptr);
    SM_SetPadReaders(nullptr);
    UiTest::TearDown();
  }
  static void link(std::initializer_list<int> ids) {
    for (int id : ids) SM_ScreenLink(id);
  }
  static int32_t top() { return SM_GetCurScreen(); }
  static _smdlhdr* control(int id) { return SM_FindControlByID(id); }
};
