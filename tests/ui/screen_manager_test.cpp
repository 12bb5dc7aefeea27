// Starting the screen manager: the refusals of SM_InitSystem.
#include "ui/screen_manager.h"

#include <gtest/gtest.h>

#include <climits>

#include "rigs/heap_guard.h"
#include "tests/ui/screen_fixture.h"

namespace {

SmMsgProc noScreens(int32_t) { return nullptr; }

// A second start would restart the modules under a running manager: the open
// resource, the stack, the focus and the callbacks must all survive it.
TEST_F(ScreenTest, InitSystemWhileUpChangesNothing) {
  link({1, 2});
  _smos* const up = Smos;
  _smdlhdr* const shown = Smos->stack[Smos->top].node;
  const size_t printed = lines().size();
  smfix::log().clear();
  {
    HeapGuard heap;
    SM_InitSystem(3, noScreens);
  }
  EXPECT_EQ(printedWith("SM_InitSystem: the screen manager is already up"), 1);
  EXPECT_EQ(lines().size(), printed + 1);
  EXPECT_EQ(Smos, up);
  EXPECT_EQ(Smos->maxScreens, 8);
  EXPECT_EQ(Smos->finder, smfix::finder);
  EXPECT_EQ(Smos->callback, smfix::appCallback);
  EXPECT_EQ(Smos->top, 1);
  EXPECT_EQ(Smos->stack[1].node, shown);
  EXPECT_EQ(SM_GetCurScreen(), 2);
  EXPECT_EQ(SM_GetSelectedControl(), 200);
  EXPECT_TRUE(SM_ResourceOpen());
  EXPECT_EQ(SM_GetScreen(2), shown) << "the screen on show is the resource's";
  EXPECT_EQ(SM_GetSMPCallback(kSmButton), smfix::buttonType) << "control types kept";
  EXPECT_TRUE(smfix::log().empty()) << "no message sent";
}

// A stack of no screens is refused before any module starts: a resource the
// application opened stays open and nothing is allocated.
TEST_F(ScreenTest, InitSystemRefusesAStackOfNoScreens) {
  SM_KillSystem();
  SM_InitResourceModule();
  ASSERT_TRUE(open(smfix::file(), true));
  _smdlhdr* const screen = SM_GetScreen(1);
  ASSERT_NE(screen, nullptr);
  for (const int32_t screens : {0, -1, INT_MIN}) {
    const size_t printed = lines().size();
    {
      HeapGuard heap;
      SM_InitSystem(screens, smfix::finder);
    }
    EXPECT_EQ(lines().size(), printed + 1) << screens;
    EXPECT_EQ(printedWith((std::to_string(screens) + " screens is no stack").c_str()), 1) << screens;
    EXPECT_FALSE(SM_IsUp()) << screens;
    EXPECT_EQ(SM_GetScreen(1), screen) << screens;
  }
  EXPECT_TRUE(SM_ResourceOpen());
  SM_KillResourceModule();
  SM_InitSystem(8, smfix::finder);  // for TearDown
}

}  // namespace
