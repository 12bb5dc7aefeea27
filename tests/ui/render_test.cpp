// SM_Render: the Render messages around the drawing of every visible screen.
#include <gtest/gtest.h>

#include "platform/kernel/bus.h"
#include "tests/ui/screen_fixture.h"

namespace render_test {
namespace {

using smfix::LogLine;

_sm_dldc g_seen{};
float g_depthAtFirstRender = 1.0f;
// Runs inside the screens' handler calls and keeps what the first message carries: p1 is 0 before
// drawing and 1 after, and p2 is the bus address of the context. The struct is copied because the
// test reads it after SM_Render has returned. Screen 3 is on top, so its message with p1 0 comes
// first.
void keepRootContext(const char* who, _smdlhdr* node, int32_t msg, int32_t p1, int32_t p2, int32_t) {
  if (std::string(who) != "screen" || msg != SM_MSG_RENDER || p1 != 0 || node->ID != 3) return;
  g_seen = *static_cast<const _sm_dldc*>(busPtr(uint32_t(p2)));
  g_depthAtFirstRender = SMOS_Z;
}

TEST_F(ScreenTest, RenderSendsTheRootContextThenDrawsBottomUpThenSendsDone) {
  link({2, 3});
  smfix::action() = keepRootContext;
  // The p3 checked below is 0 although the fixture's clock stood at 0.5 s, as no render came
  // before this one.
  ENG_SetFakeClock(true, 1.0f);
  smfix::log().clear();
  DRAW_LogEnable(true);
  // Differs from 0 and from the 1.0 that g_depthAtFirstRender starts with, so the checks show on
  // which side of the first message the reset to 0 falls.
  SMOS_Z = -3.0f;
  SM_Render();
  std::vector<std::string> renders;
  for (const LogLine& l : smfix::log())
    if (std::string(l.who) == "screen" && l.msg == SM_MSG_RENDER)
      renders.push_back(std::to_string(l.id) + " " + std::to_string(l.p1) + " " + std::to_string(l.p3));
  EXPECT_EQ(renders, (std::vector<std::string>{"3 0 0", "2 0 0", "3 1 0", "2 1 0"}));
  EXPECT_EQ(g_seen.ox, 0);
  EXPECT_EQ(g_seen.oy, 0);
  EXPECT_EQ(g_seen.Flags, 0u);
  EXPECT_EQ(g_seen.XScale, 1.0f);
  EXPECT_EQ(g_seen.YScale, 1.0f);
  EXPECT_EQ(g_seen.Alpha, 0x80);
  EXPECT_EQ(g_seen.Rgn.L, 0);
  EXPECT_EQ(g_seen.Rgn.R, 639);
  EXPECT_EQ(g_seen.Rgn.T, 0);
  EXPECT_EQ(g_seen.Rgn.B, 447);
  EXPECT_EQ(g_depthAtFirstRender, -3.0f) << "the depth is reset after the first message";

  // Screen 2 (green sprite, then its text) before screen 3's red sprite: the text is flushed between.
  const auto quads = logged(DrawOp::Quad);
  ASSERT_GE(quads.size(), 4u);
  EXPECT_EQ(quads.front().depth, 0.0f);
  EXPECT_EQ(quads.front().x[2], 640.0f) << "the full-screen sprite first";
  EXPECT_EQ(quads.back().x[0], 400.0f) << "the overlay's sprite last";
  EXPECT_EQ(quads.size(), 4u) << "green, 'A', 'B', red";
  EXPECT_EQ(SM_DLQueuedTexts(), 0);

  // 1.25 s minus the first render's 1.0 s is 0.25 s, hence the 250.
  ENG_SetFakeClock(true, 1.25f);
  smfix::log().clear();
  SM_Render();
  for (const LogLine& l : smfix::log()) {
    if (std::string(l.who) == "screen" && l.msg == SM_MSG_RENDER) {
      EXPECT_EQ(l.p3, 250) << "ms since the last render";
    }
  }
}

}  // namespace

}  // namespace render_test
