// The display's GS environments: frame buffer settings, the frame and clear
// environments, the down-sample program that copies a finished frame into
// the display buffer, the display environments, full-screen clears and the
// screen dump.
//
// GS local memory: the frame buffer at page 0 (140 pages of 640 x 448 x 32
// bits), the depth buffer at page 140 (24-bit), the display buffer at page
// 280; textures use the rest (from block 13440). Every environment exists
// once per GS context; the vertical-blank handler (frame.h) puts the set of
// one context at each flip: the down-sample program, the display
// environment, then the frame environment, whose clear prepares the frame
// buffer for the next frame in the background colour.
//
// The down-sample program is a textured sprite (TME, FST; DECAL, so the
// texel colour is copied as it is) over the frame buffer as a 1024 x 512
// texture, 1:1 onto the 640 x 448 picture around (2048, 2048).
//
// Full-screen clears (ovDisplayClearFrameBuffer) alternate the GS context with
// every call; at most ovEngineClearDMACountLimit (32) fit in a frame, more are
// refused with one printed line a frame. The screen dump writes the display
// buffer as "scrn%03d.raw" (640 x 448 x RGB, no header) through the device
// table; a file that does not open or a buffer the heap cannot give prints
// one line and writes nothing.
#pragma once

#include <cstdint>

#include "engine/frame/view.h"
#include "platform/libgraph/libgraph.h"

// PRIM, UV and colour of the down-sample sprite, as A+D pairs.
struct _ov_sprite {
  GsAd test, tex0, tex1, prim, uv0, rgbaq0, xyz0, uv1, xyz1;
};

struct alignas(16) _ov_downsample_env {
  GsGifTag giftag;  // NLOOP 17, A+D
  sceGsDrawEnv draw;
  _ov_sprite sprite;
};

struct alignas(16) _ov_frame_env {
  GsGifTag giftag;  // NLOOP 14, A+D
  sceGsDrawEnv draw;
  sceGsClear clear;
};

// One full-screen clear, for one context: VIF NOP x3, DIRECT 15, then a GIF packet.
struct alignas(16) _ov_clearframe_half {
  uint32_t vifCodes[4];
  GsGifTag giftag;  // NLOOP 14, A+D
  sceGsDrawEnv draw;
  sceGsClear clear;
};
struct _ov_clearframe_env {
  _ov_clearframe_half context[2];
};
static_assert(sizeof(_ov_clearframe_half) == 256, "sixteen quadwords");

extern _ov_downsample_env ovDownSampleEnv[2];
extern _ov_frame_env ovFrameEnv[2];
extern sceGsDispEnv ovDisplayEnv[2];
extern _ov_clearframe_env* ovClearFrameEnv[2];
extern _ov_clearframe_env* ovClearFramePtr;
extern uint32_t clearCount;
extern uint32_t ov_display_clear_context;
extern uint32_t ovDumpCount;

// Frame and depth buffer of the current render target (pages, 64-pixel widths, formats).
extern uint32_t ovFrameFBP, ovFrameFBW, ovFramePSM;
extern uint32_t ovZBufferFBP, ovZBufferFBW, ovZBufferPSM;
extern uint32_t ovDisplayPixelWidth, ovDisplayPixelHeight;  // 640 x 448

// Display resolution and background colour.
extern uint32_t ovDisplayXRes, ovDisplayYRes;
extern uint8_t ovDisplayBackColorR, ovDisplayBackColorG, ovDisplayBackColorB;

void ovDisplayInit(uint32_t xres, uint32_t yres);
void ovDisplaySetResolution(uint32_t xres, uint32_t yres);
uint32_t ovDisplayGetXRes();
uint32_t ovDisplayGetYRes();
void ovDisplaySetBackColor(uint8_t r, uint8_t g, uint8_t b);

void ovDisplayInitFrameBufferSettings();
int ovDisplayHardwareInit();
void ovInitDrawEnv();
void ovReInitDrawEnv(uint32_t clearMode);
void ovInitAntiAliasingEnv1(_ov_sprite* sprite);
void ovInitAntiAliasingEnv2(_ov_sprite* sprite);

void ovDisplayClearAllocateBuffers();
void ovDisplayResetClearBuffers();
// Queues a full clear of frame and depth buffer; mode is the depth test (0: colour only).
void ovDisplayClearFrameBuffer(_ov_view* view, uint32_t mode);

int ovDisplayScreenDump();
// 1 when the file was written, 0 when it could not be.
int ovDisplayHardWareScreenDump();
