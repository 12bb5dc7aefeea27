/*
 * Checks the frame-buffer clears and the hardware screen dump by their effects: queued DMA tasks,
 * GS memory, printed lines and written files. A clear is queued while a frame is open, and the
 * next begin turns ovDmaBuild's list into ovDmaExecute's, so where a test looks depends on when it
 * asks. Two of the dump tests swap functions in the shared device table and put the saved table
 * back before checking the files, and they rewind the global file slots first.
 */
#include "engine/frame/display_env.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/base/clock.h"
#include "engine/base/heap.h"
#include "engine/frame/dma_queue.h"
#include "engine_fixture.h"
#include "rigs/heap_guard.h"
#include "platform/kernel/bus.h"
#include "platform/kernel/perf_counter.h"

namespace {

using DisplayEnvTest = EngineTest;

// The context a queued full-screen clear was built for, from its tag's target.
int clearContext(const _ov_dma_task& task) {
  // The task holds a bus address, so busPtr has to turn it into a pointer before it can be read,
  // and the same goes for the tag's next. Any frame register other than GS_FRAME_2 counts as
  // context 1.
  const auto* tag = static_cast<const _sceDmaTag*>(busPtr(task.dmaAdr));
  const auto* half = static_cast<const _ov_clearframe_half*>(busPtr(tag->next));
  return half->draw.frame.addr == GS_FRAME_2 ? 2 : 1;
}

// The three clears take contexts 2, 1, 2. The second begin makes the first frame's list the
// executing one, so the two earlier clears are read from ovDmaExecute and the third from
// ovDmaBuild.
TEST_F(DisplayEnvTest, FullClearsAlternateContextsOverTheRun) {
  frame();
  ovEngineBeginFrame();
  ovDisplayClearFrameBuffer(&defaultEngineView, 3);
  ovDisplayClearFrameBuffer(&defaultEngineView, 3);
  ovEngineEndFrame();
  ovEngineBeginFrame();
  ovDisplayClearFrameBuffer(&defaultEngineView, 3);
  ASSERT_EQ(ovDmaBuild->numTasks, 1);
  EXPECT_EQ(clearContext(ovDmaBuild->dma[0]), 2) << "third clear of the run";
  ASSERT_EQ(ovDmaExecute->numTasks, 2) << "the previous frame's two";
  EXPECT_EQ(clearContext(ovDmaExecute->dma[0]), 2);
  EXPECT_EQ(clearContext(ovDmaExecute->dma[1]), 1);
  ovEngineEndFrame();
}

// Both areas get known contents first, so a zero in the depth buffer can come only from the clear
// and a changed word at page 0 shows a stray write. 0x8C is 140, the page where the depth
// rectangle starts (block 140 * 32 = 4480).
TEST_F(DisplayEnvTest, ColourOnlyClearOverTheDepthBufferZeroesEveryDepth) {
  frame();
  ovEngineBeginFrame();  // a clean list; no flip comes between the clear and the check
  const GsRect depth = {140 * 32, 10, PSMZ24, 0, 0, 640, 448};
  const GsRect colour = {0, 10, PSMCT32, 0, 0, 640, 448};
  std::vector<uint8_t> z(gsRectBytes(depth), 0x5A);
  std::vector<uint32_t> c(640 * 448, 0x11223344u);
  ASSERT_TRUE(gsWriteRect(depth, z.data(), z.size()));
  ASSERT_TRUE(gsWriteRect(colour, c.data(), c.size() * 4));
  ovFrameFBP = 0x8C;  // the colour clear lands on the depth buffer's pages
  ovDisplayClearFrameBuffer(&defaultEngineView, 0);
  ovDmaExecuteTasks();
  ASSERT_TRUE(gsReadRect(depth, z.data(), z.size()));
  ASSERT_TRUE(gsReadRect(colour, c.data(), c.size() * 4));
  for (size_t i = 0; i < z.size(); ++i) ASSERT_EQ(z[i], 0) << i;
  for (size_t i = 0; i < c.size(); ++i) ASSERT_EQ(c[i], 0x11223344u) << i;
  // The override of ovFrameFBP is global state, so the settings are initialised again before the
  // test ends.
  ovDisplayInitFrameBufferSettings();
}

TEST_F(DisplayEnvTest, ThirtyThirdClearOfAFrameIsRefused) {
  frame();
  ovEngineBeginFrame();
  // 34 calls give two refusals, the 33rd and the 34th, but one printed line: the warning comes
  // once a frame, and a refused clear adds neither to clearCount nor to the task list.
  for (int i = 0; i < 34; ++i) ovDisplayClearFrameBuffer(&defaultEngineView, 3);
  EXPECT_EQ(clearCount, 32u);
  EXPECT_EQ(ovDmaBuild->numTasks, 32);
  EXPECT_EQ(printedWith("more than 32 clears"), 1);
  ovEngineEndFrame();
  ovEngineBeginFrame();
  ovDisplayClearFrameBuffer(&defaultEngineView, 3);
  EXPECT_EQ(clearCount, 1u) << "the next frame has its own 32";
  ovEngineEndFrame();
  // A new start-up counts frames from 0 again: the same frame number refuses
  // with its line again.
  ovEngineInit(0, nullptr);
  // Drops the line printed before the restart, which would otherwise be counted again below.
  lines().clear();
  frame();
  ovEngineBeginFrame();
  for (int i = 0; i < 34; ++i) ovDisplayClearFrameBuffer(&defaultEngineView, 3);
  EXPECT_EQ(printedWith("more than 32 clears"), 1) << "after a restart";
  ovEngineEndFrame();
}

// A device that keeps what is written in two fixed files (nothing on the heap).
struct MemoryFile {
  char name[16];
  uint32_t size;
  // 640 * 448 pixels at three bytes each are 860160 bytes, so one dump fills the array exactly.
  uint8_t bytes[860160];
};
MemoryFile g_files[2];
int g_fileCount = 0;

// Hands out the slots in order and returns null once both are taken. A slot may hold data from an
// earlier test, so size goes back to 0. The name has room for 15 characters and its terminator.
void* openMemoryFile(const char* name, const char*) {
  if (g_fileCount == 2) return nullptr;
  MemoryFile& f = g_files[g_fileCount++];
  std::snprintf(f.name, sizeof f.name, "%s", name);
  f.size = 0;
  return &f;
}

// Like fwrite, returns the number of items and not of bytes. Data is appended at size, so a dump
// may arrive in pieces. A piece that would run past the array stores nothing and returns 0.
int writeMemoryFile(const void* buffer, int size, int count, void* handle) {
  auto* f = static_cast<MemoryFile*>(handle);
  const uint32_t bytes = static_cast<uint32_t>(size * count);
  if (f->size + bytes > sizeof f->bytes) return 0;
  std::memcpy(f->bytes + f->size, buffer, bytes);
  f->size += bytes;
  return count;
}

TEST_F(DisplayEnvTest, ScreenDumpWritesNumberedRawFilesOnAWritableDevice) {
  frame();
  frame();
  g_fileCount = 0;
  x_device_table saved = *x_DeviceTable();
  x_DeviceTable()->FnOpen = openMemoryFile;
  x_DeviceTable()->FnWrite = writeMemoryFile;
  x_DeviceTable()->FnClose = [](void*) {};
  {
    // The guard spans just the two dumps, and the static file slots keep the test's own storage
    // out of its count.
    HeapGuard noLeak;
    EXPECT_EQ(ovDisplayHardWareScreenDump(), 1);
    EXPECT_EQ(ovDisplayHardWareScreenDump(), 1);
  }
  *x_DeviceTable() = saved;
  ASSERT_EQ(g_fileCount, 2);
  const MemoryFile& first = g_files[0];
  EXPECT_STREQ(first.name, "scrn000.raw");
  ASSERT_EQ(first.size, 860160u);
  EXPECT_EQ(first.bytes[0], 0);
  EXPECT_EQ(first.bytes[2], 128) << "the blue of the picture, three bytes a pixel";
  // 860157 is 860160 - 3, the start of the last pixel, and + 2 picks its blue byte.
  EXPECT_EQ(first.bytes[860157 + 2], 128);
  EXPECT_STREQ(g_files[1].name, "scrn001.raw");
  EXPECT_EQ(ovDumpCount, 2u);
  EXPECT_EQ(ovDisplayVSyncNoUpdateEnabled, 0u);
}

// Each write reports one item too few, which the dump has to treat as a failure: it returns 0,
// prints one line and keeps its number. Display updates and the performance counter must still be
// on afterwards.
TEST_F(DisplayEnvTest, ScreenDumpCutShortByAFullDeviceIsNotCounted) {
  frame();
  g_fileCount = 0;
  const uint32_t dumps = ovDumpCount;
  x_device_table saved = *x_DeviceTable();
  x_DeviceTable()->FnOpen = openMemoryFile;
  x_DeviceTable()->FnWrite = [](const void*, int, int count, void*) { return count - 1; };  // the device fills up
  x_DeviceTable()->FnClose = [](void*) {};
  {
    HeapGuard noLeak;
    EXPECT_EQ(ovDisplayHardWareScreenDump(), 0);
  }
  *x_DeviceTable() = saved;
  EXPECT_EQ(printedWith("writing scrn"), 1);
  EXPECT_EQ(ovDumpCount, dumps) << "the next dump takes the same name again";
  EXPECT_EQ(ovDisplayVSyncNoUpdateEnabled, 0u);
  EXPECT_TRUE(pcRunning());
}

TEST_F(DisplayEnvTest, ScreenDumpOnTheReadOnlyDiscWritesNothingAndLeavesTheClockRunning) {
  frame();
  const uint32_t dumps = ovDumpCount;
  // Opening a file here keeps that one-time setup outside the HeapGuard below, which would
  // otherwise see it as part of the dump.
  x_fclose(x_fopen("scrn999.raw", "wb"));  // the disc device sets itself up on its first open
  {
    HeapGuard noLeak;
    EXPECT_EQ(ovDisplayHardWareScreenDump(), 0);
  }
  EXPECT_EQ(printedWith("cannot open scrn"), 1);
  EXPECT_EQ(ovDumpCount, dumps);
  EXPECT_EQ(ovDisplayVSyncNoUpdateEnabled, 0u);
  EXPECT_TRUE(pcRunning());
  // A running counter is not enough: 1000 charged cycles must move the engine's clock by exactly
  // 1000.
  const uint64_t before = ovClockGetCycles();
  kernelChargeCycles(1000);
  EXPECT_EQ(ovClockGetCycles(), before + 1000);
  frame();
  frame();
  EXPECT_EQ(screenPixel(1, 1), 0x000080u) << "frames are shown again";
}

}  // namespace
