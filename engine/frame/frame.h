// Frame pacing and the vertical blank.
//
// The engine runs one frame behind the display: during frame N the game
// builds DMA work into the build half of the per-frame tables while frame
// N-1's work runs; at a vertical blank the handler shows a frame (down-sample
// copy into the display buffer, display environment put again) once its DMA
// work is done, the game has ended it and more than ovDisplayFrameLimitMax
// blanks have passed since the last shown frame. ovEngineBeginFrame waits
// until the previous frame was shown; its busy-wait pumps the platform's
// vertical blank once a pass (the blanks arrive only at wait points).
//
// The handler also keeps the clock, a record of which of the last 60 blanks
// showed a frame (fpsData), and the CPU and DMA time of the last frame for the
// on-screen statistics. The flags shared with the handler are single words
// with one writer per transition.
//
// The PC's display is progressive: CSR FIELD reads 1 at every blank, so each
// flip puts the context-1 set with DBY 0 and the full height. On the other
// field (a test hook alternates it) the context-2 set is put with DBY 1 and a
// height 4 lines lower for the put, and the down-sample programs take a half
// pixel vertical offset.
#pragma once

#include <cstdint>

extern uint32_t ovDisplayReadyToRender;
extern uint32_t ovDisplayFrameRenderDone;
extern uint32_t ovDisplayFrameLimitCount;
extern uint32_t ovDisplayFrameLimitMax;
extern uint32_t ovDisplayVSyncNoUpdateEnabled;
extern uint32_t fpsData[60];
// Frames the handler has shown since start-up: it moves at the blank that puts a new picture
// on screen, and only then (a window hands the picture on when it moves).
extern uint64_t ovDisplayFramesShown;
extern uint32_t fpsIndex;
extern uint32_t ovEngineBeginFrameOccured;
extern uint64_t ovCpuBeginCycles, ovCpuEndCycles, ovCpuNumCycles;
extern uint32_t ovEngineVertCount, ovEngineTriCount, ovEngineTriInstanceCount;

struct _ov_debug_timing {
  uint32_t status;  // 0 off
  uint32_t x, y;
};
// FPS (8, 10), CPU (8, 20), DMA (8, 30); all off at start.
extern _ov_debug_timing ovDisplayDebugTimings[3];

void ovEngineBeginFrame();
void ovEngineEndFrame();
void ovEngineHardwareBeginFrame();
void ovEngineHardwareEndFrame();

void ovEngineSetMaxFPS(uint32_t n);
void ovDisplaySetMaxFPS(uint32_t n);
uint32_t ovEngineGetFPS();
uint32_t ovDisplayGetFPS();
float ovEngineGetCpuTime();
float ovEngineHardwareGetCpuTime();
float ovEngineGetDmaTime();

void ovDisplaySetDebugTimings(uint32_t status);
void ovEngineDisableDebugTimings();
void ovDisplayShowStatistics();

int ovDisplayEnableDisplay();
int ovDisplayHardwareEnableDisplay();
void ovDisplayDisableDisplay();
void ovDisplayHardwareDisableDisplay();

int ovWaitForVSync();
void ovEngineHardwareWaitOdd();
int ovVSyncIntHandler();
