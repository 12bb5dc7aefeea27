/*
 * Builds GS register packets for two drawing contexts and links them into the frame's DMA chain by
 * address. Defaults are copied into the packet at the cursor, the setters edit it there, and a
 * send appends a tag pointing at it and moves the cursor to a fresh copy of the default. A packet
 * that has been sent must not be edited, because the DMA reads it later. ovDrawEnvSelectPool has
 * to choose the pool half matching the parity of ovEngineFrame, or sends may be refused or use the
 * wrong half.
 */
#include "engine/frame/draw_env.h"

#include <initializer_list>

#include "engine/base/device_table.h"
#include "engine/frame/display_env.h"
#include "engine/frame/engine_state.h"
#include "engine/frame/view.h"
#include "platform/gs/registers.h"
#include "platform/kernel/bus.h"

_DrawEnv1 defaultEnv1;
_DrawEnv2 defaultEnv2;
_DrawEnv1* drawEnvPtr1;
_DrawEnv2* drawEnvPtr2;
uint32_t ovTextureContextCount;

namespace {

// Each half holds the frame's 2048 packets and one spare, so the current packet
// stays editable after the last send.
constexpr uint32_t kSlots = kOvDrawEnvPerFrame + 1;
_DrawEnv drawenv1[2][kSlots];
_DrawEnv drawenv2[2][kSlots];
// The frame (+1) in which a context last refused a packet: one line a frame.
uint64_t g_refusedFrame[2] = {0, 0};

constexpr uint32_t kVifFlusha = 0x13000000u;
// DIRECT counts quadwords: the GIF tag and the 16 register writes behind it make 17.
constexpr uint32_t kVifDirect17 = 0x50000011u;

// The register order is x0, x1, y0, y1, unlike the parameters, and both ends are inclusive. A full
// 640 x 448 picture is (0, 0, 639, 447) and gives 0x01BF0000027F0000.
uint64_t scissorValue(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  return (x0 & 0x7FF) | uint64_t{x1 & 0x7FF} << 16 | uint64_t{y0 & 0x7FF} << 32 | uint64_t{y1 & 0x7FF} << 48;
}

void buildDefault(_DrawEnv& env, int ctx) {
  // A context 2 register has the number after its context 1 twin, so adding o selects the right
  // one.
  const uint64_t o = ctx == 2 ? 1 : 0;
  env = {};
  // Without an active view the packet covers the whole display from (0, 0).
  const _ov_view* view = ovDisplayGetActiveView();
  const uint32_t x = view != nullptr ? view->originX : 0, y = view != nullptr ? view->originY : 0;
  const uint32_t w = view != nullptr ? view->viewPortWidth : ovDisplayGetXRes();
  const uint32_t h = view != nullptr ? view->viewPortHeight : ovDisplayGetYRes();
  if (ctx == 1) {
    sceGsSetDefAlphaEnv(&env.gs_alpha, 0);
    sceGsSetDefDrawEnv(&env.gs_draw, 0, static_cast<int>(w), static_cast<int>(h), 3, 0x31);
  } else {
    sceGsSetDefAlphaEnv2(&env.gs_alpha, 0);
    sceGsSetDefDrawEnv2(&env.gs_draw, 0, static_cast<int>(w), static_cast<int>(h), 3, 0x31);
  }
  // Replaces the frame and depth addresses the library calls derived, so that drawing goes to the
  // current render target. ZBUF keeps the low four bits of the format: page 140 with format 0x31
  // gives 0x0100008C.
  env.gs_draw.frame.data = ovFrameFBP | uint64_t{ovFrameFBW} << 16 | uint64_t{ovFramePSM & 0x3F} << 24;
  env.gs_draw.zbuf.data = ovZBufferFBP | uint64_t{ovZBufferPSM & 0xF} << 24;
  env.gs_draw.scissor.data = scissorValue(x, y, x + w - 1, y + h - 1);
  // Centres the picture on (2048, 2048) in 1/16 pixel units: 640 wide gives (2048 - 320) x 16 =
  // 27648, 448 high gives 29184. The display size is used even for a smaller view, which is cut
  // out by the scissor alone.
  const uint64_t ofx = static_cast<uint64_t>((2048.0f - static_cast<float>(ovDisplayGetXRes()) / 2.0f) * 16.0f);
  const uint64_t ofy = static_cast<uint64_t>((2048.0f - static_cast<float>(ovDisplayGetYRes()) / 2.0f) * 16.0f);
  env.gs_draw.xyoffset.data = (ofx & 0xFFFF) | (ofy & 0xFFFF) << 32;
  env.gs_tex.texflush = {0, GS_TEXFLUSH};
  env.gs_tex.tex1 = {1u << 5 | 1u << 6, GS_TEX1_1 + o};  // MMAG, MMIN bilinear
  env.gs_tex.tex0 = {uint64_t{1} << 34, GS_TEX0_1 + o};  // TCC RGBA, TFX modulate
  env.gs_tex.clamp = {1u | 1u << 2, GS_CLAMP_1 + o};     // clamp in S and T
  // DIRECT takes the last word of the first quadword, so its data starts on a quadword boundary as
  // the VIF requires.
  env.header.vifCode[3] = kVifDirect17;
  env.header.giftag = gsGifTagAd(16, true);
}

_DrawEnv*& cursor(int ctx) { return ctx == 1 ? drawEnvPtr1 : drawEnvPtr2; }
_DrawEnv& defaults(int ctx) { return ctx == 1 ? defaultEnv1 : defaultEnv2; }

void send(int ctx, uint8_t id) {
  _DrawEnv*& cur = cursor(ctx);
  const uint32_t parity = static_cast<uint32_t>(ovEngineFrame & 1);
  const _DrawEnv* start = (ctx == 1 ? drawenv1 : drawenv2)[parity];
  // The cursor must lie in this frame's half and before the spare slot. Sending slot 2047 moves it
  // to slot 2048, where edits still work but the next send is refused.
  if (cur == nullptr || cur < start || cur - start >= static_cast<long>(kOvDrawEnvPerFrame)) {
    // Frame + 1 is stored so that 0 can mean no refusal yet, even during frame 0.
    if (g_refusedFrame[ctx - 1] != ovEngineFrame + 1) {
      x_printf("ovSendDrawEnv%d: more than %u draw environments in one frame; refused\n", ctx, kOvDrawEnvPerFrame);
      g_refusedFrame[ctx - 1] = ovEngineFrame + 1;
    }
    return;
  }
  _sceDmaTag* tag = ovEngineAllocDmaTags(1);
  // Without a tag the cursor stays, so the edited packet remains current.
  if (tag == nullptr) return;
  *tag = {18, 0, id, busAddr(cur), {0, 0}};
  ++cur;
  ++ovTextureContextCount;
  *cur = defaults(ctx);
}

void setTexture(_DrawEnv* env, const ov_texture_handle* h) {
  if (env == nullptr || h == nullptr) return;
  // TEX0: TBP0 0-13, TBW 14-19, PSM 20-25, TW 26-29, TH 30-33; palette: CBP 37-50, CPSM, CSM, CSA 0, CLD 61-63.
  constexpr uint64_t kFields = 0x3FFFull | 0x3Full << 14 | 0x3Full << 20 | 0xFull << 26 | 0xFull << 30;
  uint64_t& t = env->gs_tex.tex0.data;
  // Fields outside the mask, such as TCC and TFX, survive. Block 13440, buffer width 4, type 0 and
  // sizes 8 and 8 (256 x 256) put 0x220013480 into the masked bits.
  t = (t & ~kFields) | (h->texAdr & 0x3FFF) | uint64_t{h->bufWidth & 0x3Fu} << 14 | uint64_t{h->texType & 0x3Fu} << 20 |
      uint64_t{h->width2 & 0xFu} << 26 | uint64_t{h->height2 & 0xFu} << 30;
  // A palette address of 0 leaves the earlier palette fields as they are. Otherwise CLD 1 makes
  // the GS load the palette when TEX0 is written.
  if (h->palAdr != 0) {
    t &= ~(0x7FFFFFFull << 37);  // CBP, CPSM, CSM, CSA, CLD
    t |= uint64_t{h->palAdr & 0x3FFF} << 37 | uint64_t{1} << 61;
  }
  env->header.vifCode[2] = kVifFlusha;  // the GS is idle before the texture changes
}

// Packs TEST for whichever packet is passed. Depth test on with ZTST 2 and the rest 0 gives
// 0x10000 + 0x40000 = 0x50000.
void setDefaultTest(_DrawEnv& env, uint32_t ate, uint32_t atst, uint32_t aref, uint32_t afail, uint32_t date,
                    uint32_t datm, uint32_t zte, uint32_t ztst) {
  env.gs_draw.test.data = (ate & 1) | uint64_t{atst & 7} << 1 | uint64_t{aref & 0xFF} << 4 | uint64_t{afail & 3} << 12 |
                          uint64_t{date & 1} << 14 | uint64_t{datm & 1} << 15 | uint64_t{zte & 1} << 16 |
                          uint64_t{ztst & 3} << 17;
}

void setMinMag(_DrawEnv& env, uint32_t min, uint32_t mag) {
  uint64_t& t = env.gs_tex.tex1.data;
  t = (t & ~(uint64_t{1} << 5 | uint64_t{7} << 6)) | uint64_t{mag & 1} << 5 | uint64_t{min & 7} << 6;
}

}  // namespace

// Moves the cursors without filling the packets, which still hold an earlier frame's contents
// until a default is copied in.
void ovDrawEnvSelectPool(uint32_t parity) {
  drawEnvPtr1 = drawenv1[parity & 1];
  drawEnvPtr2 = drawenv2[parity & 1];
}

void ovSetDefaultDrawEnv1() {
  buildDefault(defaultEnv1, 1);
  ovCopyDefaultDrawEnv1();
}

void ovSetDefaultDrawEnv2() {
  buildDefault(defaultEnv2, 2);
  ovCopyDefaultDrawEnv2();
}

void ovCopyDefaultDrawEnv1() {
  // The cursor is null until a pool half is first selected; the default is then kept for a later
  // copy.
  if (drawEnvPtr1 != nullptr) *drawEnvPtr1 = defaultEnv1;
}

void ovCopyDefaultDrawEnv2() {
  if (drawEnvPtr2 != nullptr) *drawEnvPtr2 = defaultEnv2;
}

void ovDrawEnvResetReports() { g_refusedFrame[0] = g_refusedFrame[1] = 0; }

void ovSendDrawEnv1() { send(1, kDmaRef); }
void ovSendDrawEnv2() { send(2, kDmaRefs); }

// Leaves the current context 2 packet without a tag and goes on with a fresh default; at the spare
// slot it does nothing.
void ovSyncEnv2() {
  const uint32_t parity = static_cast<uint32_t>(ovEngineFrame & 1);
  const _DrawEnv* start = drawenv2[parity];
  if (drawEnvPtr2 == nullptr || drawEnvPtr2 - start >= static_cast<long>(kOvDrawEnvPerFrame)) return;
  ++drawEnvPtr2;
  *drawEnvPtr2 = defaultEnv2;
}

void ovSetDrawEnv1Texture(const ov_texture_handle* handle) { setTexture(drawEnvPtr1, handle); }
void ovSetDrawEnv2Texture(const ov_texture_handle* handle) { setTexture(drawEnvPtr2, handle); }

void ovSetTextureEnv2Wrap(uint32_t clamp) {
  if (drawEnvPtr2 == nullptr) return;
  uint64_t& c = drawEnvPtr2->gs_tex.clamp.data;
  // 5 is clamp in both S and T, 0 is repeat; the region bounds above these four bits stay.
  c = (c & ~uint64_t{0xF}) | (clamp ? 5u : 0u);
}

void ovSetAlphaEnv2(uint32_t mode, int percent) {
  if (drawEnvPtr2 == nullptr) return;
  uint64_t value = 0x44;  // (Cs - Cd) x As + Cd
  if (mode == 2 || mode == 3) {
    // FIX 128 stands for 1.0, so 25 percent gives 128 - 32 = 96, or 0.75. At 100 percent FIX would
    // be 0, and source alpha takes over as the factor.
    const int fix = 128 - percent * 128 / 100;
    value = fix > 0 ? 0x62 | uint64_t(static_cast<uint32_t>(fix) & 0xFF) << 32  // Cd - Cs x FIX
                    : 0x42;                                                     // Cd - Cs x As
  }
  drawEnvPtr2->gs_alpha.alpha.data = value;
}

void ovSetDefaultTestEnv1(uint32_t ate, uint32_t atst, uint32_t aref, uint32_t afail, uint32_t date, uint32_t datm,
                          uint32_t zte, uint32_t ztst) {
  setDefaultTest(defaultEnv1, ate, atst, aref, afail, date, datm, zte, ztst);
  // The caller draws next: the packet it sends must already test so.
  if (drawEnvPtr1 != nullptr) drawEnvPtr1->gs_draw.test = defaultEnv1.gs_draw.test;
}

void ovSetDefaultTestEnv2(uint32_t ate, uint32_t atst, uint32_t aref, uint32_t afail, uint32_t date, uint32_t datm,
                          uint32_t zte, uint32_t ztst) {
  setDefaultTest(defaultEnv2, ate, atst, aref, afail, date, datm, zte, ztst);
  if (drawEnvPtr2 != nullptr) drawEnvPtr2->gs_draw.test = defaultEnv2.gs_draw.test;
}

void ovSetDefaultScissorEnv1(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  defaultEnv1.gs_draw.scissor.data = scissorValue(x0, y0, x1, y1);
  // Copies the whole default, so texture, wrap and alpha edits on the current packet are lost; set
  // those afterwards. The filter setters behave the same way.
  ovCopyDefaultDrawEnv1();
}

void ovSetDefaultScissorEnv2(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  defaultEnv2.gs_draw.scissor.data = scissorValue(x0, y0, x1, y1);
  ovCopyDefaultDrawEnv2();
}

void ovSetDefaultMinMagFilter1(uint32_t min, uint32_t mag) {
  setMinMag(defaultEnv1, min, mag);
  ovCopyDefaultDrawEnv1();
}

void ovSetDefaultMinMagFilter2(uint32_t min, uint32_t mag) {
  setMinMag(defaultEnv2, min, mag);
  ovCopyDefaultDrawEnv2();
}

void ovSwitchToRenderBuffer(const ov_texture_handle* handle, uint32_t zTest, uint32_t zBits) {
  if (handle == nullptr) return;
  // 3 passes greater depth values, 1 passes everything.
  const int ztst = zTest ? 3 : 1;
  const uint32_t zpsm = zBits == 16 ? 0x32 : zBits == 24 ? 0x31 : zBits == 32 ? 0x30 : 0;
  sceGsSetDefDrawEnv(&defaultEnv1.gs_draw, handle->texType, handle->width, handle->height, ztst,
                     static_cast<int>(zpsm));
  sceGsSetDefDrawEnv2(&defaultEnv2.gs_draw, handle->texType, handle->width, handle->height, ztst,
                      static_cast<int>(zpsm));
  // Texture addresses count blocks and frame addresses count pages of 32 blocks: block 13440 is
  // page 420. A remainder is dropped, so buffers must start on a page.
  ovFrameFBP = handle->texAdr / 32;
  ovFrameFBW = handle->bufWidth;
  ovFramePSM = handle->texType;
  ovZBufferFBP = handle->zBuffAddr / 32;
  ovZBufferPSM = zpsm;
  const uint64_t frame = ovFrameFBP | uint64_t{ovFrameFBW & 0x3F} << 16 | uint64_t{ovFramePSM & 0x3F} << 24;
  // Bit 32 masks depth writes, so a target without depth test leaves the depth buffer untouched.
  const uint64_t zbuf = ovZBufferFBP | uint64_t{zpsm & 0xF} << 24 | uint64_t{zTest ? 0u : 1u} << 32;
  for (_DrawEnv* env : {&defaultEnv1, &defaultEnv2}) {
    env->gs_draw.frame.data = frame;
    env->gs_draw.zbuf.data = zbuf;
  }
  ovCopyDefaultDrawEnv1();
  ovCopyDefaultDrawEnv2();
}

void ovSwitchToFrameBuffer() {
  // The render target took over the frame-buffer globals; the display's come back first.
  ovDisplayInitFrameBufferSettings();
  // A full rebuild, which also drops the test, scissor and filter defaults set for the render
  // target.
  ovSetDefaultDrawEnv1();
  ovSetDefaultDrawEnv2();
}
