/*
 * Paces the game against the vertical blank. Beginning a frame closes one left open, waits until
 * the handler has released the previous picture, switches the table halves and starts the queued
 * DMA tasks; ending it marks the engine ready and advances ovEngineFrame. At a blank,
 * ovVSyncIntHandler flips when the DMA work is complete, the engine is ready and enough blanks
 * have passed. The two sides meet only in a few shared flags and counters, and the remaining
 * functions read or switch these for timing and statistics.
 */
#include "engine/frame/frame.h"

#include "engine/frame/draw_tag.h"

#include "engine/base/clock.h"
#include "engine/base/device_table.h"
#include "engine/frame/display_env.h"
#include "engine/frame/dma_queue.h"
#include "engine/frame/engine_state.h"
#include "engine/frame/prim.h"
#include "engine/frame/texture_memory.h"
#include "engine/frame/view.h"
#include "platform/gs/gs.h"
#include "platform/libgraph/libgraph.h"
#include "platform/kernel/vblank.h"

// The end of a frame sets ovDisplayReadyToRender and the handler clears it; the handler sets
// ovDisplayFrameRenderDone and the begin of a frame clears it.
uint32_t ovDisplayReadyToRender;
uint32_t ovDisplayFrameRenderDone;
uint32_t ovDisplayFrameLimitCount;
uint32_t ovDisplayFrameLimitMax;
uint32_t ovDisplayVSyncNoUpdateEnabled;
uint32_t fpsData[60];
uint64_t ovDisplayFramesShown;
uint32_t fpsIndex;
uint32_t ovEngineBeginFrameOccured;
uint64_t ovCpuBeginCycles, ovCpuEndCycles, ovCpuNumCycles;
uint32_t ovEngineVertCount, ovEngineTriCount, ovEngineTriInstanceCount;
_ov_debug_timing ovDisplayDebugTimings[3] = {{0, 8, 10}, {0, 8, 20}, {0, 8, 30}};

namespace {

// A ring of 60 entries, one per blank, in which the newest overwrites the oldest.
void recordFps(uint32_t shown) {
  fpsData[fpsIndex] = shown;
  fpsIndex += 1;
  if (fpsIndex >= 60) fpsIndex = 0;
}

// DISPFB DBY (bits 43-53) and DISPLAY DH (bits 44-54, the height minus one).
constexpr uint64_t kDbyMask = uint64_t{0x7FF} << 43;
constexpr uint64_t kDhMask = uint64_t{0x7FF} << 44;

// For h = 1 the height field is lowered by 4 just for the put, for example from 447 to 443, and
// then restored. Without the restore every put on that field would shrink the picture further.
void putDisplay(uint32_t h) {
  sceGsDispEnv& d = ovDisplayEnv[h];
  d.dispfb = (d.dispfb & ~kDbyMask) | uint64_t{h} << 43;
  const uint64_t dh = (d.display & kDhMask) >> 44;
  d.display = (d.display & ~kDhMask) | ((dh - 4 * h) & 0x7FF) << 44;
  sceGsPutDispEnv(&d);
  d.display = (d.display & ~kDhMask) | (dh & 0x7FF) << 44;
}

}  // namespace

void ovEngineBeginFrame() { ovEngineHardwareBeginFrame(); }
void ovEngineEndFrame() { ovEngineHardwareEndFrame(); }

void ovEngineHardwareBeginFrame() {
  if (ovEngineBeginFrameOccured) ovEngineHardwareEndFrame();
  ovEngineBeginFrameOccured = 1;
  // The CPU time is taken before the wait below and its start after it, so time spent waiting for
  // the display does not count.
  ovCpuEndCycles = ovClockGetCycles();
  ovCpuNumCycles = ovCpuEndCycles - ovCpuBeginCycles;
  // The previous frame must be out before its halves of the tables are reused.
  while (ovDisplayFrameRenderDone == 0) kernelVblankPump();
  ovCpuBeginCycles = ovClockGetCycles();
  ovEngineVertCount = 0;
  ovEngineTriCount = 0;
  ovEngineTriInstanceCount = 0;
  ovTextureResetTextureManager();
  ovPrimFlushBuffers();
  ovPrimFlipBuffers();
  // The previous end of frame already advanced ovEngineFrame, so this picks the half that frame
  // did not fill: after frame 0 the counter is 1 and member 1 is used while member 0 is read.
  ovEngineSelectFrameTables(static_cast<uint32_t>(ovEngineFrame & 1));
  ovDmaExecuteTasks();
  // Cleared only after the wait above, so the next begin waits for the picture whose tasks were
  // just started.
  ovDisplayFrameRenderDone = 0;
  ovDisplaySetActiveView(nullptr);
}

// Does nothing without an open frame, so a repeated call cannot advance the parity twice. The work
// just built is not started here; the next frame begin does that.
void ovEngineHardwareEndFrame() {
  if (!ovEngineBeginFrameOccured) return;
  ovEngineBeginFrameOccured = 0;
  ovDisplayReadyToRender = 1;
  ovEngineFrame += 1;
  ovDisplayShowStatistics();
}

void ovEngineSetMaxFPS(uint32_t n) { ovDisplaySetMaxFPS(n); }
void ovDisplaySetMaxFPS(uint32_t n) { ovDisplayFrameLimitMax = n; }

uint32_t ovEngineGetFPS() { return ovDisplayGetFPS(); }

// The sum counts the flips in the last 60 blanks, so a flip at every second blank gives 30.
uint32_t ovDisplayGetFPS() {
  uint32_t sum = 0;
  for (uint32_t v : fpsData) sum += v;
  return sum;
}

float ovEngineGetCpuTime() { return ovEngineHardwareGetCpuTime(); }

float ovEngineHardwareGetCpuTime() { return static_cast<float>(ovCpuNumCycles) / ovClockGetCPUClockSpeed(); }

float ovEngineGetDmaTime() { return ovDmaGetTime(); }

void ovDisplaySetDebugTimings(uint32_t status) {
  for (_ov_debug_timing& t : ovDisplayDebugTimings) t.status = status;
}

void ovEngineDisableDebugTimings() { ovDisplaySetDebugTimings(0); }

void ovDisplayShowStatistics() {
  const _ov_debug_timing& fps = ovDisplayDebugTimings[0];
  const _ov_debug_timing& cpu = ovDisplayDebugTimings[1];
  const _ov_debug_timing& dma = ovDisplayDebugTimings[2];
  if (fps.status) {
    x_printfxy(static_cast<int>(fps.x), static_cast<int>(fps.y), "FPS=%d\n", static_cast<int>(ovEngineGetFPS()));
  }
  // Times are multiplied by 1000 before printing: 0.016 appears as 16.00.
  if (cpu.status) {
    x_printfxy(static_cast<int>(cpu.x), static_cast<int>(cpu.y), "CPU=%03.2f",
               static_cast<double>(ovEngineGetCpuTime() * 1000.0f));
  }
  if (dma.status) {
    x_printfxy(static_cast<int>(dma.x), static_cast<int>(dma.y), "DMA=%03.2f",
               static_cast<double>(ovEngineGetDmaTime() * 1000.0f));
  }
}

int ovDisplayEnableDisplay() { return ovDisplayHardwareEnableDisplay(); }

// Updates are allowed again only after a blank has passed, so the first flip can come at the blank
// after that one.
int ovDisplayHardwareEnableDisplay() {
  const int field = ovWaitForVSync();
  ovDisplayVSyncNoUpdateEnabled = 0;
  return field;
}

void ovDisplayDisableDisplay() { ovDisplayHardwareDisableDisplay(); }
void ovDisplayHardwareDisableDisplay() { ovDisplayVSyncNoUpdateEnabled = 1; }

int ovWaitForVSync() { return sceGsSyncV(0); }

// Waits for at least one blank and returns at the first for which sceGsSyncV gives a non-zero
// field.
void ovEngineHardwareWaitOdd() {
  while (sceGsSyncV(0) == 0) {
  }
}

int ovVSyncIntHandler() {
  ovClockMaintenance();
  ovDisplayFrameLimitCount += 1;
  if (ovDisplayVSyncNoUpdateEnabled) {
    // The picture stays; frames retire at the pace of their DMA work.
    if (ovDmaTasksAreComplete()) {
      // Releases a waiting frame begin although nothing was shown, so the game keeps running with
      // the display off.
      ovDisplayFrameRenderDone = 1;
      ovDisplayReadyToRender = 0;
    }
    recordFps(0);
    return 0;
  }
  // h = 1 on the field whose FIELD bit reads 0: the context-2 set.
  const uint32_t h = (gsReadPrivileged(GS_CSR) & kGsCsrField) ? 0u : 1u;
  // The count was raised above, so a maximum of 0 allows a flip at every blank and 1 at every
  // second: after a reset it reads 1, which is not more than 1, then 2.
  if (ovDmaTasksAreComplete() && ovDisplayReadyToRender && ovDisplayFrameLimitCount > ovDisplayFrameLimitMax) {
    ovDisplayFrameLimitCount = 0;
    ovDrawTagEndPicture();  // the picture that goes on screen now
    sceGsSetHalfOffset(&ovDownSampleEnv[0].draw, 2048, 2048, static_cast<int>(h));
    sceGsSetHalfOffset2(&ovDownSampleEnv[1].draw, 2048, 2048, static_cast<int>(h));
    sceGsPutDrawEnv(&ovDownSampleEnv[h].giftag);
    ovDisplayInitFrameBufferSettings();
    putDisplay(h);
    // Put last, so that drawing after the flip uses the frame's environment again and not the
    // down-sample one.
    sceGsPutDrawEnv(&ovFrameEnv[h].giftag);
    ovDisplayFrameRenderDone = 1;
    // Clearing this keeps the same picture from being flipped again at the next blank.
    ovDisplayReadyToRender = 0;
    ++ovDisplayFramesShown;
    recordFps(1);
  } else {
    // No new picture is due, but the display registers still have to match the current field.
    putDisplay(h);
    recordFps(0);
  }
  return 0;
}
