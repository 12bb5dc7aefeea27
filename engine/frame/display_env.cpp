/*
 * Builds the GS packets for drawing, clearing and copying the picture, and runs display start-up,
 * per-frame clears and screen dumps. The scene goes to the frame buffer, and the down-sample
 * environment draws that as a textured sprite into the display buffer, which is the one shown.
 * Environments come in pairs, one for each GS context. Clears take records from arrays that must
 * first be allocated by ovDisplayClearAllocateBuffers and then restarted by
 * ovDisplayResetClearBuffers for each frame.
 */
#include "engine/frame/display_env.h"

#include <cstring>

#include "engine/base/device_table.h"
#include "engine/base/heap.h"
#include "engine/frame/dma_queue.h"
#include "engine/frame/engine_state.h"
#include "engine/frame/frame.h"
#include "platform/gs/gs.h"
#include "platform/libgraph/libdev.h"
#include "platform/kernel/bus.h"
#include "platform/kernel/interrupts.h"
#include "platform/kernel/perf_counter.h"

_ov_downsample_env ovDownSampleEnv[2];
_ov_frame_env ovFrameEnv[2];
sceGsDispEnv ovDisplayEnv[2];
// One array of clear records for even frames and one for odd, so that a new frame does not
// overwrite records the DMA may still be reading from the last.
_ov_clearframe_env* ovClearFrameEnv[2];
_ov_clearframe_env* ovClearFramePtr;
uint32_t clearCount;
uint32_t ov_display_clear_context;
uint32_t ovDumpCount;

uint32_t ovFrameFBP, ovFrameFBW, ovFramePSM;
uint32_t ovZBufferFBP, ovZBufferFBW, ovZBufferPSM;
uint32_t ovDisplayPixelWidth = 640, ovDisplayPixelHeight = 448;

uint32_t ovDisplayXRes, ovDisplayYRes;
uint8_t ovDisplayBackColorR, ovDisplayBackColorG, ovDisplayBackColorB;

namespace {

// A GS page holds 64 x 32 pixels of 32 bits, so 640 x 448 takes 10 x 14 = 140 pages and the
// buffers start at 0, 140 and 280.
constexpr uint32_t kFrameBufferPage = 0;
constexpr uint32_t kDepthBufferPage = 140;
constexpr uint32_t kDisplayBufferPage = 280;
constexpr uint32_t kDisplayBufferBlock = kDisplayBufferPage * 32;  // 0x2300
constexpr uint32_t kScreenPixels = 640 * 448;                      // 286,720

constexpr uint32_t kVifDirect15 = 0x5000000Fu;  // DIRECT: the GIF packet of a clear, 15 quadwords

// The frame (+1) whose clear buffer last refused a clear: one line a frame.
uint64_t g_clearsRefusedFrame = 0;

uint64_t frameValue(uint32_t fbp, uint32_t fbw, uint32_t psm) {
  return fbp | uint64_t{fbw} << 16 | uint64_t{psm & 0x3F} << 24;
}

// The register holds the low four bits of the depth format, so 0x31 is stored as 1. `masked` sets
// bit 32, which stops depth writes.
uint64_t zbufValue(uint32_t zbp, uint32_t psm, bool masked) {
  return zbp | uint64_t{psm & 0xF} << 24 | uint64_t{masked} << 32;
}

// TEX0 of the frame buffer as a 1024 x 512 texture: TBP0 0, TBW 10, CT32, TW 10, TH 9, TCC 1, TFX DECAL.
constexpr uint64_t kDownSampleTex0 =
    uint64_t{10} << 14 | uint64_t{10} << 26 | uint64_t{9} << 30 | uint64_t{1} << 34 | uint64_t{1} << 35;

uint64_t xyz(uint32_t x, uint32_t y, uint32_t z) { return (x * 16) | uint64_t{y * 16} << 16 | uint64_t{z} << 32; }

// Draws the 640 x 448 frame buffer one to one, in a window centred on 2048: 2048 - 320 = 1728 and
// 2048 - 224 = 1824. The order of registers matters, since each XYZ2 write uses the UV and colour
// set before it.
void initAntiAliasingEnv(_ov_sprite* s, int ctx) {
  const uint64_t o = ctx == 2 ? 1 : 0;
  s->test = {1u << 16 | 1u << 17, GS_TEST_1 + o};  // ZTE, ZTST always
  s->tex0 = {kDownSampleTex0, GS_TEX0_1 + o};
  s->tex1 = {0x60, GS_TEX1_1 + o};  // bilinear magnification and minification
  // Sprite, TME, FST (UV in texel units), CTXT for context 2.
  s->prim = {6u | 1u << 4 | 1u << 8 | (ctx == 2 ? 1u << 9 : 0u), GS_PRIM};
  s->uv0 = {0, GS_UV};
  // Alpha 128 and Q 1.0. The black does not show, because DECAL takes the texel's colour.
  s->rgbaq0 = {uint64_t{128} << 24 | uint64_t{0x3F800000} << 32, GS_RGBAQ};
  s->xyz0 = {xyz(1728, 1824, 10000), GS_XYZ2};
  s->uv1 = {(640u * 16) | uint64_t{448 * 16} << 16, GS_UV};  // UV: U 0-13, V 16-29 (texels in 10.4)
  s->xyz1 = {xyz(2368, 2272, 10000), GS_XYZ2};
}

void buildFrameEnv(_ov_frame_env& env, int ctx, uint32_t clearMode) {
  const int w = static_cast<int>(ovDisplayPixelWidth), h = static_cast<int>(ovDisplayPixelHeight);
  // 14 registers: 8 of the draw environment and 6 of the clear. The count must match what follows
  // the tag, or the GIF misreads the packet.
  env.giftag = gsGifTagAd(14, true);
  if (ctx == 1) {
    sceGsSetDefDrawEnv(&env.draw, 0, w, h, 3, 0x31);
  } else {
    sceGsSetDefDrawEnv2(&env.draw, 0, w, h, 3, 0x31);
  }
  // Puts the engine's own buffer layout over the library's defaults, so it has to follow the
  // sceGsSetDefDrawEnv calls.
  env.draw.frame.data = frameValue(kFrameBufferPage, 10, 0);
  env.draw.zbuf.data = zbufValue(kDepthBufferPage, 0x31, false);
  const int ztest = clearMode == 1 ? 0 : 3;
  const int x = clearMode == 1 ? 2048 - w / 2 : 0;
  const int y = clearMode == 1 ? 2048 - h / 2 : 0;
  if (ctx == 1) {
    sceGsSetDefClear(&env.clear, ztest, x, y, w, h, 0, 0, 128, 0, 0);
  } else {
    sceGsSetDefClear2(&env.clear, ztest, x, y, w, h, 0, 0, 128, 0, 0);
  }
}

void buildDownSampleEnv(_ov_downsample_env& env, int ctx) {
  const int w = static_cast<int>(ovDisplayPixelWidth), h = static_cast<int>(ovDisplayPixelHeight);
  env.giftag = gsGifTagAd(17, true);
  if (ctx == 1) {
    sceGsSetDefDrawEnv(&env.draw, 0, w, h, 1, 0x31);
    ovInitAntiAliasingEnv1(&env.sprite);
  } else {
    sceGsSetDefDrawEnv2(&env.draw, 0, w, h, 1, 0x31);
    ovInitAntiAliasingEnv2(&env.sprite);
  }
  env.draw.frame.data = frameValue(kDisplayBufferPage, 10, 0);
  env.draw.zbuf.data = zbufValue(kDepthBufferPage, 0x31, true);
}

// Also returns the clear colour to 0, 0, 128, so a colour from ovDisplaySetBackColor must be set
// again after ovReInitDrawEnv.
void buildEnvironments(uint32_t clearMode) {
  buildFrameEnv(ovFrameEnv[0], 1, clearMode);
  buildFrameEnv(ovFrameEnv[1], 2, clearMode);
  buildDownSampleEnv(ovDownSampleEnv[0], 1);
  buildDownSampleEnv(ovDownSampleEnv[1], 2);
}

// Ends a screen dump: the counter the dump stopped counts on from where it
// stands (the clock may have restarted it meanwhile), and the handler puts
// frames again.
void finishDump() {
  scePcStart(static_cast<int>(kPcControlCountAll), scePcGetCounter0(), scePcGetCounter1());
  ovDisplayVSyncNoUpdateEnabled = 0;
}

}  // namespace

void ovDisplayInit(uint32_t xres, uint32_t yres) {
  ovDisplayXRes = xres;
  ovDisplayYRes = yres;
  ovDisplaySetResolution(xres, yres);
}

void ovDisplaySetResolution(uint32_t, uint32_t) { ovDisplaySetBackColor(0, 0, 128); }

uint32_t ovDisplayGetXRes() { return ovDisplayXRes; }
uint32_t ovDisplayGetYRes() { return ovDisplayYRes; }

void ovDisplaySetBackColor(uint8_t r, uint8_t g, uint8_t b) {
  const uint64_t word = r | uint32_t{g} << 8 | uint32_t{b} << 16;
  ovFrameEnv[0].clear.rgbaq.data = word;
  ovFrameEnv[1].clear.rgbaq.data = word;
  ovDisplayBackColorR = r;
  ovDisplayBackColorG = g;
  ovDisplayBackColorB = b;
}

void ovDisplayInitFrameBufferSettings() {
  ovFrameFBP = kFrameBufferPage;
  ovFramePSM = 0;
  ovFrameFBW = 10;
  ovZBufferFBP = kDepthBufferPage;
  ovZBufferFBW = 10;
  ovZBufferPSM = 0x31;
}

void ovInitAntiAliasingEnv1(_ov_sprite* sprite) { initAntiAliasingEnv(sprite, 1); }
void ovInitAntiAliasingEnv2(_ov_sprite* sprite) { initAntiAliasingEnv(sprite, 2); }

void ovInitDrawEnv() { buildEnvironments(1); }
void ovReInitDrawEnv(uint32_t clearMode) { buildEnvironments(clearMode); }

int ovDisplayHardwareInit() {
  sceGsResetPath();
  sceDmaReset(1);
  sceGsResetGraph(0, 1, 2, 0);
  sceDevGifPutImtMode(1);
  ovInitDrawEnv();
  for (sceGsDispEnv& d : ovDisplayEnv) {
    sceGsSetDefDispEnv(&d, 0, 640, 448, 0, 0);
    // The low 9 bits of DISPFB are the base page; page 280 shows the finished copy, not the buffer
    // being drawn.
    d.dispfb = (d.dispfb & ~uint64_t{0x1FF}) | kDisplayBufferPage;
  }
  // The DMA reads main memory, so the environments must be written back from the data cache before
  // they are sent.
  FlushCache(0);
  FlushCache(0);
  sceGsPutDrawEnv(&ovFrameEnv[0].giftag);
  sceGsSyncPath(0, 0);
  sceGsPutDrawEnv(&ovFrameEnv[1].giftag);
  sceGsSyncPath(0, 0);
  ovDisplayInitFrameBufferSettings();
  ovDisplayFrameRenderDone = 0;
  ovDisplayVSyncNoUpdateEnabled = 0;
  ovDisplayReadyToRender = 1;
  sceGsSyncVCallback(ovVSyncIntHandler);
  ovDisplaySetBackColor(0, 0, 128);
  return 1;
}

void ovDisplayClearAllocateBuffers() {
  g_clearsRefusedFrame = 0;  // a new start-up counts frames from 0 again
  const uint64_t bytes = uint64_t{ovEngineClearDMACountLimit} * sizeof(_ov_clearframe_env);
  for (int i = 0; i < 2; ++i) {
    ovClearFrameEnv[i] = static_cast<_ov_clearframe_env*>(x_fn_malloc(static_cast<int>(bytes), "display_env", 0));
  }
  // Both arrays or neither: when one is missing, the reset below leaves ovClearFramePtr null,
  // which ovDisplayClearFrameBuffer treats as a refusal.
  if (ovClearFrameEnv[0] == nullptr || ovClearFrameEnv[1] == nullptr) {
    x_printf("ovDisplayClearAllocateBuffers: no memory for the clear buffers; clears are refused\n");
    x_free(ovClearFrameEnv[0]);
    x_free(ovClearFrameEnv[1]);
    ovClearFrameEnv[0] = ovClearFrameEnv[1] = nullptr;
  }
  ovDisplayResetClearBuffers();
}

// Must run after ovEngineFrame changes and before that frame's first clear; otherwise clearCount
// runs on to the limit and clears are refused.
void ovDisplayResetClearBuffers() {
  ovClearFramePtr = ovClearFrameEnv[ovEngineFrame & 1];
  clearCount = 0;
}

void ovDisplayClearFrameBuffer(_ov_view* view, uint32_t mode) {
  if (ovClearFramePtr == nullptr || clearCount >= ovEngineClearDMACountLimit) {
    if (g_clearsRefusedFrame != ovEngineFrame + 1) {
      x_printf("ovDisplayClearFrameBuffer: more than %u clears in one frame; clear refused\n",
               ovEngineClearDMACountLimit);
      g_clearsRefusedFrame = ovEngineFrame + 1;
    }
    return;
  }
  // Taken before any state changes, so without a tag the context does not flip and no record is
  // used up.
  _sceDmaTag* tag = ovEngineAllocDmaTags(1);
  if (tag == nullptr) return;
  ov_display_clear_context ^= 1u;
  const int ctx = ov_display_clear_context ? 2 : 1;  // the first clear after start-up uses context 2
  const int w = view != nullptr ? view->viewPortWidth : static_cast<int>(ovDisplayXRes);
  const int h = view != nullptr ? view->viewPortHeight : static_cast<int>(ovDisplayYRes);
  _ov_clearframe_half& half = ovClearFramePtr->context[ctx - 1];
  // Three VIF NOPs put DIRECT last, so its data starts on a quadword boundary. DIRECT covers the
  // GIF tag and 14 registers, 15 quadwords; with this one that makes the 16 of the DMA tag.
  half.vifCodes[0] = half.vifCodes[1] = half.vifCodes[2] = 0;
  half.vifCodes[3] = kVifDirect15;
  half.giftag = gsGifTagAd(14, true);
  if (ctx == 1) {
    sceGsSetDefDrawEnv(&half.draw, static_cast<int>(ovFramePSM), w, h, static_cast<int>(mode),
                       static_cast<int>(ovZBufferPSM));
    sceGsSetDefClear(&half.clear, static_cast<int>(mode), 2048 - w / 2, 2048 - h / 2, w, h, 0, 0, 0, 0, 0);
  } else {
    sceGsSetDefDrawEnv2(&half.draw, static_cast<int>(ovFramePSM), w, h, static_cast<int>(mode),
                        static_cast<int>(ovZBufferPSM));
    sceGsSetDefClear2(&half.clear, static_cast<int>(mode), 2048 - w / 2, 2048 - h / 2, w, h, 0, 0, 0, 0, 0);
  }
  half.draw.frame.data = frameValue(ovFrameFBP, ovFrameFBW, ovFramePSM);
  half.draw.zbuf.data = zbufValue(ovZBufferFBP, ovZBufferPSM, mode == 0);
  *tag = {16, 0, kDmaRefe, busAddr(&half), {0, 0}};
  startRenderChain = tag;
  ovDmaAddDmaTask(busAddr(tag), 1, 1);
  ++ovClearFramePtr;
  ++clearCount;
}

int ovDisplayScreenDump() {
  ovDisplayHardWareScreenDump();
  return 0;
}

int ovDisplayHardWareScreenDump() {
  // Holds the picture still while it is read. finishDump clears this again, so every exit below
  // has to go through it.
  ovDisplayVSyncNoUpdateEnabled = 1;
  ovWaitForVSync();
  scePcStop();
  sceGsStoreImage quarters[4];
  for (int i = 0; i < 4; ++i) {
    // Four bands of 112 rows make 448. A band is 640 x 112 x 4 = 286,720 bytes, the step between
    // bands in `buffer`.
    sceGsSetDefStoreImage(&quarters[i], kDisplayBufferBlock, 10, 0, 0, 112 * i, 640, 112);
    FlushCache(0);
    ovWaitForVSync();
  }
  auto* buffer = static_cast<uint8_t*>(x_fn_malloc(static_cast<int>(kScreenPixels * 4), "display_env", 0));
  if (buffer == nullptr) {
    x_printf("ovDisplayHardWareScreenDump: no memory for the picture; nothing written\n");
    finishDump();
    return 0;
  }
  char name[32];
  x_sprintf(name, "scrn%03u.raw", ovDumpCount);
  for (int i = 0; i < 4; ++i) {
    sceGsSyncPath(0, 0);
    sceGsExecStoreImage(&quarters[i], buffer + i * (kScreenPixels / 4) * 4);
    sceGsSyncPath(0, 0);
    ovWaitForVSync();
  }
  for (int i = 0; i < 60; ++i) ovWaitForVSync();
  sceGsResetGraph(1, 1, 2, 0);
  // Packs pixels from 4 bytes to 3 in place, dropping the fourth. Going upwards keeps unread
  // pixels intact, as 3i never passes 4i; pixel 1 moves from bytes 4-6 to 3-5, an overlap that
  // needs memmove.
  for (uint32_t i = 0; i < kScreenPixels; ++i) std::memmove(buffer + 3 * i, buffer + 4 * i, 3);
  void* file = x_fopen(name, "wb");
  if (file == nullptr) {
    x_printf("ovDisplayHardWareScreenDump: cannot open %s for writing; nothing written\n", name);
    x_free(buffer);
    finishDump();
    return 0;
  }
  // A device that fills up mid-picture leaves a cut file: say so and do not count it.
  const int written = x_fwrite(buffer, static_cast<int>(kScreenPixels), 3, file);
  x_fclose(file);
  x_free(buffer);
  // The picture goes out as 3 items of 286,720 bytes, so a full write counts 3.
  if (written != 3) {
    x_printf("ovDisplayHardWareScreenDump: writing %s failed; the dump is incomplete\n", name);
    finishDump();
    return 0;
  }
  ++ovDumpCount;
  ovWaitForVSync();
  finishDump();
  return 1;
}
