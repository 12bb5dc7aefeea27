/*
 * Drives whole frames and checks what the engine then reports and shows. Work queued in one frame
 * runs at the next begin and is on screen a flip later, so results are read one or two begins
 * after their cause. The frame rate comes from fpsData, a ring of 60 entries with one for each
 * vertical blank, so the tests that read it first run for more than 60 blanks.
 */
#include "engine/frame/frame.h"

#include "engine/base/clock.h"
#include "engine/base/heap.h"
#include "engine/frame/display_env.h"
#include "engine/frame/dma_queue.h"
#include "engine/frame/microcode.h"
#include "engine/frame/view.h"
#include "engine_fixture.h"
#include "platform/kernel/bus.h"

namespace {

using FrameTest = EngineTest;

// Every pair of neighbouring entries holds one shown and one missed blank.
bool alternates() {
  // Entries are 1 or 0, so a sum of 1 means that the neighbours differ. The modulo compares entry
  // 59 with entry 0 as well; as 60 is even, a steady alternation passes wherever the newest entry
  // lies.
  for (uint32_t i = 0; i < 60; ++i) {
    if (fpsData[i] + fpsData[(i + 1) % 60] != 1) return false;
  }
  return true;
}

TEST_F(FrameTest, FrameCapHalvesTheRateAndTimeFollowsTheBlanks) {
  ovEngineSetMaxFPS(1);
  // 40 frames of two blanks each make 80 blanks, enough to replace all 60 entries.
  for (int i = 0; i < 40; ++i) frame();
  EXPECT_TRUE(alternates());
  EXPECT_EQ(ovEngineGetFPS(), 30u);

  // With a frame already open, the 30 end and begin pairs below span 30 whole periods, measured
  // from begin to begin.
  ovEngineBeginFrame();
  const uint64_t before = ovClockGetCycles();
  for (int i = 0; i < 30; ++i) {
    ovEngineEndFrame();
    ovEngineBeginFrame();
  }
  EXPECT_EQ(ovClockGetCycles() - before, 294912000u) << "30 frames at 30 a second are one second";
  ovEngineEndFrame();

  ovEngineSetMaxFPS(0);
  // Uncapped frames take one blank each, so 70 of them push out every entry left from the capped
  // run.
  for (int i = 0; i < 70; ++i) frame();
  EXPECT_EQ(ovEngineGetFPS(), 60u);
}

// The frame number moves when a frame is closed. A stray end closes nothing, while the second
// begin closes the open frame, giving start + 1, before it opens its own.
TEST_F(FrameTest, EndWithoutBeginChangesNothingAndASecondBeginEndsTheOpenFrame) {
  const uint64_t start = ovEngineFrame;
  ovEngineEndFrame();
  EXPECT_EQ(ovEngineFrame, start);
  EXPECT_EQ(ovEngineBeginFrameOccured, 0u);
  ovEngineBeginFrame();
  ovEngineBeginFrame();
  EXPECT_EQ(ovEngineFrame, start + 1);
  EXPECT_EQ(ovEngineBeginFrameOccured, 1u);
  ovEngineEndFrame();
  EXPECT_EQ(ovEngineFrame, start + 2);
}

TEST_F(FrameTest, DisabledDisplayRetiresFramesAndKeepsThePicture) {
  for (int i = 0; i < 3; ++i) frame();
  ASSERT_EQ(screenPixel(100, 100), 0x000080u);
  ovDisplayDisableDisplay();
  ovDisplaySetBackColor(255, 0, 0);
  const uint64_t start = ovEngineFrame;
  // 65 blanks clear the ring of frames shown earlier, so the rate drops to 0 even though all 65
  // frames are counted as finished.
  for (int i = 0; i < 65; ++i) frame();
  EXPECT_EQ(ovEngineFrame, start + 65);
  EXPECT_EQ(ovEngineGetFPS(), 0u);
  EXPECT_EQ(screenPixel(100, 100), 0x000080u);
  ovDisplayEnableDisplay();
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(screenPixel(100, 100), 0xFF0000u) << "the back colour shows once the display is on again";
}

TEST_F(FrameTest, CpuTimeCountsTheChargedWork) {
  ovEngineBeginFrame();
  // At 294912000 cycles a second, 2457600 cycles are 1/120 of a second. The next begin comes
  // before the reading, which then gives the time of the frame just ended.
  kernelChargeCycles(2457600);
  ovEngineEndFrame();
  ovEngineBeginFrame();
  EXPECT_FLOAT_EQ(ovEngineGetCpuTime(), 1.0f / 120.0f);
  ovEngineEndFrame();
}

TEST_F(FrameTest, DmaWorkThatOutlastsABlankMissesIt) {
  frame();
  // Holding each completion for two blanks stretches the 40 frames to 80 blanks, which fills the
  // ring just as the frame cap does.
  kernelHoldDmaCompletions(2);
  for (int i = 0; i < 40; ++i) {
    ovEngineBeginFrame();
    ovDmaSendVuMicroCode(busAddr(&vuPreLit16));  // one chain a frame
    ovEngineEndFrame();
  }
  EXPECT_TRUE(alternates()) << "each frame waits two blanks for its DMA work";
  EXPECT_EQ(ovEngineGetFPS(), 30u);
  EXPECT_FLOAT_EQ(ovEngineGetDmaTime(), 2.0f / 60.0f);
}

// DISPFB DBY and DISPLAY DH (height minus one).
uint32_t dby(uint64_t dispfb) { return gsBits(dispfb, 43, 11); }
uint32_t dh(uint64_t display) { return gsBits(display, 44, 11); }

TEST_F(FrameTest, EachFieldFlipsItsOwnSet) {
  kernelVblankAlternateField(true);
  gsLogEnable(true);
  bool seen[2] = {false, false};
  for (int i = 0; i < 4; ++i) {
    ovEngineBeginFrame();
    ovEngineEndFrame();
    // Emptied right before the blank, so that entry 0 is the first drawing done for the flip and
    // not something left over from the frame.
    gsLogClear();
    kernelWaitNextVblank();  // the frame just ended is shown at this blank
    const uint32_t field = kernelVblankField();
    ASSERT_EQ(ovDisplayFrameRenderDone, 1u);
    ASSERT_GE(gsLogCount(), 1u);
    const GsLogEntry& sprite = gsLogEntries()[0];  // the down-sample copy
    if (field == 1) {
      EXPECT_EQ(sprite.context, 1);
      EXPECT_EQ(dby(gsReadPrivileged(GS_DISPFB1)), 0u);
      EXPECT_EQ(dh(gsReadPrivileged(GS_DISPLAY1)), 447u);
      EXPECT_EQ(gsBits(ovDownSampleEnv[0].draw.xyoffset.data, 32, 16), 0x7200u);
    } else {
      // The offsets carry four fraction bits: 0x7200 / 16 is 1824, or 2048 - 224, and 8 more is
      // half a line. The height of 443 stands for 444 lines, against 448 in the other field.
      EXPECT_EQ(sprite.context, 2);
      EXPECT_EQ(dby(gsReadPrivileged(GS_DISPFB1)), 1u);
      EXPECT_EQ(dh(gsReadPrivileged(GS_DISPLAY1)), 443u) << "four lines fewer for the put";
      // Only the value put in the register is lowered; lowering the stored one would take four
      // more lines off at each flip.
      EXPECT_EQ(dh(ovDisplayEnv[1].display), 447u) << "the stored environment keeps its height";
      EXPECT_EQ(gsBits(ovDownSampleEnv[1].draw.xyoffset.data, 32, 16), 0x7200u + 8) << "half a line down";
    }
    seen[field] = true;
  }
  EXPECT_TRUE(seen[0] && seen[1]);
  EXPECT_EQ(screenPixel(320, 224), 0x000080u);
}

TEST_F(FrameTest, ViewClearQueuedInAFrameIsOnScreenTwoBeginsLater) {
  // The view's clear is built in this block, which stays allocated until the last frame has ended.
  auto* region = static_cast<_ov_clear_region*>(x_fn_malloc(sizeof(_ov_clear_region), "frame_test", 0));
  _ov_view view;
  ovDisplayCreateView3D(&view, 0, 0, 640, 448, kOvViewCentre | kOvViewClear, 1.0f, 65535.0f);
  ovDisplayFillClearRegion(&view, region, 255, 0, 0, 0);
  frame();
  ovEngineBeginFrame();  // frame N
  ovDisplayActivateView(&view);
  ovEngineEndFrame();
  ovEngineBeginFrame();  // N + 1: N's clear runs after this begin's flip
  EXPECT_EQ(screenPixel(320, 224), 0x000080u);
  ovEngineEndFrame();
  ovEngineBeginFrame();  // N + 2
  EXPECT_EQ(screenPixel(0, 0), 0xFF0000u);
  EXPECT_EQ(screenPixel(639, 447), 0xFF0000u);
  ovEngineEndFrame();
  ovEngineBeginFrame();
  EXPECT_EQ(screenPixel(320, 224), 0x000080u) << "one clear, one picture";
  ovEngineEndFrame();
  x_free(region);
}

TEST_F(FrameTest, StatisticsPrintOnlyWhenSwitchedOn) {
  // Static, because FnPrintAt is a plain function pointer and only a lambda without captures
  // converts to one. Being static, it is emptied by hand in case the test runs again in the same
  // process.
  static std::vector<std::string> at;
  at.clear();
  auto saved = x_DeviceTable()->FnPrintAt;
  x_DeviceTable()->FnPrintAt = [](const char* text, int x, int y) {
    at.push_back(std::to_string(x) + "," + std::to_string(y) + " " + text);
  };
  frame();
  EXPECT_TRUE(at.empty());
  ovDisplaySetDebugTimings(1);
  frame();
  // The hook comes out before the assertions, as a failed ASSERT leaves the test at once and would
  // keep it in the shared table.
  x_DeviceTable()->FnPrintAt = saved;
  ovEngineDisableDebugTimings();
  ASSERT_EQ(at.size(), 3u);
  // Searching back from position 0 can match only at the start, so these lines check place and
  // label and leave the measured FPS and CPU values open.
  EXPECT_EQ(at[0].rfind("8,10 FPS=", 0), 0u) << at[0];
  EXPECT_EQ(at[1].rfind("8,20 CPU=", 0), 0u) << at[1];
  EXPECT_EQ(at[2].rfind("8,30 DMA=0.00", 0), 0u) << at[2];
}

}  // namespace
