// The menu library end to end: a headless engine, pads from a script, and
// the front end's picture order; and start-up and shut-down without a leak.
#include <gtest/gtest.h>

#include <string>

#include "engine/frame/view.h"
#include "engine/input/control.h"
#include "platform/kernel/vblank.h"
#include "platform/pad/libpad.h"
#include "platform/pad/pad_script.h"
#include "tests/driver_disc.h"
#include "rigs/heap_guard.h"
#include "tests/ui/screen_fixture.h"

namespace {

class ScreenEndToEnd : public UiTest {
 protected:
  // The test's pad sources are locals, already gone when this runs, so the pointer to them is
  // cleared. The system goes down before the base class tears down what lies under it.
  void TearDown() override {
    if (SM_IsUp()) SM_KillSystem();
    padSetSource(nullptr);
    UiTest::TearDown();
  }
};

TEST_F(ScreenEndToEnd, ScriptedPadsMoveTheHighlightAndLinkOnScreen) {
  // The pad drivers loaded and pad 0 settled, then the script takes over.
  DriverDisc drivers;
  ManualPadSource settle;
  settle.plug(0);
  padSetSource(&settle);
  ovControlInit();
  ScriptedPadSource script;
  // Script times are absolute vblank counts, so they are based on the count after the drivers
  // settled: with start at 200, down is pressed at 210 and cross at 220.
  const uint64_t start = kernelVblankCount();
  const std::string text = "0 0 plug\n" + std::to_string(start + 10) + " 0 press down\n" + std::to_string(start + 14) +
                           " 0 release down\n" + std::to_string(start + 20) + " 0 press cross\n" +
                           std::to_string(start + 24) + " 0 release cross\n";
  HostString error;
  ASSERT_TRUE(script.parse(text.c_str(), "menu.txt", &error)) << error;
  padSetSource(&script);

  SM_InitSystem(255, smfix::finder);
  void* image = nullptr;
  {
    const std::vector<uint8_t> file = smfix::file();
    image = x_fn_malloc(int(file.size()), "FE_game.exp", 0);
    std::memcpy(image, file.data(), file.size());
  }
  SM_PrepSetResourcePreload(-1);
  ASSERT_EQ(SM_InitResourcePtr(image, 0, nullptr), 1);
  SM_SetJoystickThreshold(100);
  SM_ScreenLink(1);
  ASSERT_EQ(SM_GetSelectedControl(), 100);

  _ov_view view{};
  ovDisplayCreateView2D(&view, 0, 0, 640, 448, kOvViewAspect, 1.0f);
  int32_t focusAt12 = -1, screenAt25 = -1;
  // The second bound caps the pictures too, so a vblank count that stood still could not hang the
  // test.
  for (int picture = 0; picture < 40 && kernelVblankCount() < start + 40; ++picture) {
    _input_event e{};
    while (SM_InputGetNextEvent(&e)) {
      SM_TranslateEvent(&e);
      // Leaves the rest of the queue for the next picture.
      if (e.GadgetID == 435) break;
    }
    ovDisplayActivateView(&view);
    ovEngineBeginFrame();
    ovDisplayActivateView(&view);
    SM_SendMessage(SM_GetCurScreen(), SM_MSG_SYNC, 0, 0, 0);
    SM_Render();
    ovEngineEndFrame();
    ovControlMaintenance();
    SM_InputCheckDevices();
    SM_ManageResource();

    const uint64_t blank = kernelVblankCount() - start;
    // Down is pressed at 10 and cross at 20, so the focus read here comes from down alone.
    if (blank >= 12 && blank < 20 && focusAt12 < 0) {
      focusAt12 = SM_GetSelectedControl();
      // Shown one picture later: render once more and read the picture.
      frame();
      // Button 101 covers y 160 to 200 and button 100 y 100 to 140, so each point lies inside its
      // button. The sprite colour 0x8000FFFF holds red in its low byte and reads back as 0xFFFF00.
      EXPECT_EQ(screenPixel(150, 180), 0xFFFF00u) << "101 in its highlighted look";
      EXPECT_EQ(screenPixel(150, 120), 0x000040u) << "100 back to its plain look";
    }
    // Cross activates button 101, whose link leads to screen 2.
    if (blank >= 26 && screenAt25 < 0) screenAt25 = SM_GetCurScreen();
  }
  EXPECT_EQ(focusAt12, 101);
  EXPECT_EQ(screenAt25, 2);
  frame();
  EXPECT_EQ(screenPixel(320, 200), 0x00FF00u) << "screen 2's sprite fills the picture";
  EXPECT_EQ(screenPixel(600, 440), 0x00FF00u);
}

TEST_F(ScreenEndToEnd, StartingAndStoppingTwentyTimesLeavesTheHeapAsItWas) {
  const std::vector<uint8_t> file = smfix::file();
  SM_KillResourceModule();
  HeapGuard guard;
  for (int cycle = 0; cycle < 20; ++cycle) {
    SM_InitSystem(255, smfix::finder);
    // The test does not free this block: the resource takes it over and SM_KillResource has to
    // release it, or the guard would see it left behind.
    void* image = x_fn_malloc(int(file.size()), "FE_game.exp", 0);
    std::memcpy(image, file.data(), file.size());
    SM_PrepSetResourcePreload(-1);
    ASSERT_EQ(SM_InitResourcePtr(image, 0, nullptr), 1);
    SM_ScreenLink(1);
    SM_ScreenLink(3);
    SM_Render();
    SM_SwitchControlFocus(300);
    SM_KillSystem();  // before the resource, as the front end does
    SM_KillResource();
  }
}

}  // namespace
