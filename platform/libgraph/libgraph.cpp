/*
 * Fills GS register packets and display settings in the caller's memory, and separately sends them
 * to the GS. The variants for contexts 1 and 2 share one helper each, which differs by register
 * address. A single vertical-blank hook, added on the first sync, callback or graph reset call,
 * passes each blank's field to the GS and then runs the user callback. Waiting for a blank
 * therefore also updates the field that the wait returns.
 */
#include "platform/libgraph/libgraph.h"

#include <initializer_list>

#include "platform/gs/gs.h"
#include "platform/kernel/vblank.h"
#include "platform/vu/vif.h"

namespace {

GsVSyncCallback g_callback = nullptr;
bool g_hooked = false;

void onBlank(void*) {
  // The field is set first, so the callback runs with the GS already on the new blank's field.
  gsSetField(kernelVblankField());
  if (g_callback != nullptr) g_callback();
}

void ensureHooked() {
  if (g_hooked) return;
  // A full hook table leaves the flag false, so the next call tries again; once set, it prevents a
  // second hook that would run the callback twice per blank.
  g_hooked = kernelVblankAddHook(onBlank, nullptr);
}

constexpr uint64_t kTestZte = 1u << 16;
// The depth test is always enabled and only its method varies: ztst 2 gives 0x10000 | 0x40000 =
// 0x50000.
uint64_t testValue(uint32_t ztst) { return kTestZte | uint64_t{ztst & 3} << 17; }

// Width in units of 64 pixels, rounded up: 640 gives 10, 641 gives 11.
uint32_t bufferWidth(int w) { return static_cast<uint32_t>((w + 63) / 64); }

void setDefDrawEnv(sceGsDrawEnv* env, int ctx, int psm, int w, int h, int ztest, int zpsm) {
  const uint32_t fbw = bufferWidth(w);
  // The depth buffer follows the frame buffer: pages of 64 x 32 (32-bit) or 64 x 64 (16-bit) pixels.
  const uint32_t pageHeight = (psm & 0xF) >= 2 ? 64 : 32;
  // The frame starts at page 0, so its page count is the depth buffer's base: 640 x 448 takes 10 *
  // 14 = 140 pages at 32 bits, 10 * 7 = 70 at 16 bits.
  const uint32_t zbp = fbw * ((static_cast<uint32_t>(h) + pageHeight - 1) / pageHeight);
  // Context 2's registers sit one address above context 1's.
  const uint64_t o = ctx == 2 ? 1 : 0;
  env->frame = {uint64_t{fbw} << 16 | uint64_t(psm & 0x3F) << 24, GS_FRAME_1 + o};
  env->zbuf = {zbp | uint64_t(zpsm & 0xF) << 24, GS_ZBUF_1 + o};
  // Offsets are in sixteenths of a pixel and put the picture's middle at 2048: width 640 gives
  // (2048 - 320) * 16 = 27648.
  const uint64_t ofx = static_cast<uint64_t>((2048 - w / 2) * 16) & 0xFFFF;
  const uint64_t ofy = static_cast<uint64_t>((2048 - h / 2) * 16) & 0xFFFF;
  env->xyoffset = {ofx | ofy << 32, GS_XYOFFSET_1 + o};
  // Scissor bounds are inclusive, hence the minus 1; setHalfOffset adds it back to recover the
  // size.
  env->scissor = {uint64_t(w - 1) << 16 | uint64_t(h - 1) << 48, GS_SCISSOR_1 + o};
  env->prmodecont = {1, GS_PRMODECONT};
  env->colclamp = {1, GS_COLCLAMP};
  env->dthe = {0, GS_DTHE};
  env->test = {testValue(static_cast<uint32_t>(ztest)), GS_TEST_1 + o};
}

void setDefAlphaEnv(sceGsAlphaEnv* env, int ctx, int pabe) {
  const uint64_t o = ctx == 2 ? 1 : 0;
  env->alpha = {0x44, GS_ALPHA_1 + o};
  env->pabe = {static_cast<uint64_t>(pabe & 1), GS_PABE};
  env->texa = {0x80 | uint64_t{0x80} << 32, GS_TEXA};
  env->fba = {0, GS_FBA_1 + o};
}

void setDefClear(sceGsClear* cp, int ctx, int ztest, int x, int y, int w, int h, int r, int g, int b, int a,
                 uint32_t z) {
  const uint64_t o = ctx == 2 ? 1 : 0;
  // A ztest of 0 would let no pixel through, so it becomes 1, which passes every pixel.
  cp->testa = {testValue(ztest == 0 ? 1u : static_cast<uint32_t>(ztest)), GS_TEST_1 + o};
  cp->prim = {6u | (ctx == 2 ? 1u << 9 : 0u), GS_PRIM};  // sprite, CTXT for context 2
  cp->rgbaq = {uint64_t(r & 0xFF) | uint64_t(g & 0xFF) << 8 | uint64_t(b & 0xFF) << 16 | uint64_t(a & 0xFF) << 24 |
                   uint64_t{0x3F800000} << 32,
               GS_RGBAQ};
  // Corners are primitive coordinates in sixteenths of a pixel. No drawing offset is added here,
  // so the caller must include it; 4096 and above wraps at 16 bits.
  auto xyz = [z](int px, int py) {
    return (static_cast<uint64_t>(px * 16) & 0xFFFF) | (static_cast<uint64_t>(py * 16) & 0xFFFF) << 16 |
           uint64_t{z} << 32;
  };
  cp->xyz2a = {xyz(x, y), GS_XYZ2};
  cp->xyz2b = {xyz(x + w, y + h), GS_XYZ2};
  // Ends on depth method 3 whatever ztest was, so drawing that needs another method must set it
  // again after the clear.
  cp->testb = {testValue(3), GS_TEST_1 + o};
}

int setHalfOffset(sceGsDrawEnv* env, int cx, int cy, int field) {
  // The size comes from the scissor, so the environment must be filled first, and a narrowed
  // scissor shifts the centring.
  const int w = static_cast<int>(gsBits(env->scissor.data, 16, 11)) + 1;
  const int h = static_cast<int>(gsBits(env->scissor.data, 48, 11)) + 1;
  const uint64_t ofx = static_cast<uint64_t>((cx - w / 2) * 16) & 0xFFFF;
  // Field 1 moves the offset by 8 sixteenths, half a line: centre 2048 and height 224 give 30976,
  // or 30984 for field 1.
  const uint64_t ofy = static_cast<uint64_t>((cy - h / 2) * 16 + (field == 1 ? 8 : 0)) & 0xFFFF;
  env->xyoffset.data = ofx | ofy << 32;
  return 0;
}

// Bytes of the GIF packet that starts at `p` (tags up to EOP), at most `limit`.
uint64_t packetBytes(const uint8_t* p, uint64_t limit) {
  uint64_t at = 0;
  while (at + 16 <= limit) {
    uint64_t lo = 0;
    // Built byte by byte, lowest first, so neither alignment nor host byte order matters.
    for (int k = 0; k < 8; ++k) lo |= uint64_t{p[at + k]} << (8 * k);
    const uint64_t nloop = lo & 0x7FFF;
    const uint64_t flg = (lo >> 58) & 3;
    uint64_t nreg = (lo >> 60) & 0xF;
    // The 4-bit count stores 16 registers as 0.
    if (nreg == 0) nreg = 16;
    at += 16;
    if (flg == 0) {
      // One 16-byte unit per register: nloop 8 with one register adds 128 bytes after the tag.
      at += 16 * nloop * nreg;
    } else if (flg == 1) {
      // Two registers share a unit and an odd last one is padded: 3 loops of 3 registers take 5
      // units, 80 bytes.
      at += 16 * ((nloop * nreg + 1) / 2);
    } else {
      at += 16 * nloop;
    }
    // Tested after the payload is added, so the last tag's data is counted too.
    if ((lo >> 15) & 1) break;
  }
  return at < limit ? at : limit;
}

}  // namespace

GsGifTag gsGifTag(uint32_t nloop, bool eop, bool pre, uint32_t prim, uint32_t flg, uint32_t nreg, uint64_t regs) {
  const uint64_t lo = (nloop & 0x7FFFu) | uint64_t{eop} << 15 | uint64_t{pre} << 46 | uint64_t(prim & 0x7FF) << 47 |
                      uint64_t(flg & 3) << 58 | uint64_t(nreg & 0xF) << 60;
  return {lo, regs};
}

// One descriptor, 0xE, makes each loop a data and register address pair, the layout of the
// environment fields above.
GsGifTag gsGifTagAd(uint32_t nloop, bool eop) { return gsGifTag(nloop, eop, false, 0, 0, 1, 0xE); }

int sceGsSetDefDrawEnv(sceGsDrawEnv1* env, int psm, int w, int h, int ztest, int zpsm) {
  setDefDrawEnv(env, 1, psm, w, h, ztest, zpsm);
  // The number of registers filled, usable as nloop for gsGifTagAd.
  return 8;
}

int sceGsSetDefDrawEnv2(sceGsDrawEnv2* env, int psm, int w, int h, int ztest, int zpsm) {
  setDefDrawEnv(env, 2, psm, w, h, ztest, zpsm);
  return 8;
}

void sceGsSetDefAlphaEnv(sceGsAlphaEnv* env, int pabe) { setDefAlphaEnv(env, 1, pabe); }
void sceGsSetDefAlphaEnv2(sceGsAlphaEnv* env, int pabe) { setDefAlphaEnv(env, 2, pabe); }

void sceGsSetDefClear(sceGsClear* cp, int ztest, int x, int y, int w, int h, int r, int g, int b, int a, uint32_t z) {
  setDefClear(cp, 1, ztest, x, y, w, h, r, g, b, a, z);
}

void sceGsSetDefClear2(sceGsClear* cp, int ztest, int x, int y, int w, int h, int r, int g, int b, int a, uint32_t z) {
  setDefClear(cp, 2, ztest, x, y, w, h, r, g, b, a, z);
}

void sceGsSetDefDispEnv(sceGsDispEnv* disp, int psm, int w, int h, int dx, int dy) {
  // The magnification stretches the width over 2560 clocks: 640 gives 3, meaning 4 clocks a pixel.
  // The range check also avoids dividing by zero.
  const uint32_t magh = w > 0 && w <= 2560 ? static_cast<uint32_t>(2560 / w - 1) : 0;
  disp->pmode = 1u | 1u << 2 | 1u << 5 | 0xFFu << 8;  // EN1, CRTMD, MMOD, ALP 0xFF
  disp->smode2 = 1;                                   // interlaced, field mode
  disp->dispfb = uint64_t{bufferWidth(w)} << 9 | uint64_t(psm & 0x1F) << 15;
  // dx is in pixels and is scaled to clocks: dx 10 at width 640 gives 636 + 40 = 676.
  const uint64_t dxClock = static_cast<uint64_t>(636 + dx * static_cast<int>(magh + 1)) & 0xFFF;
  const uint64_t dyLine = static_cast<uint64_t>(50 + dy) & 0x7FF;
  disp->display = dxClock | dyLine << 12 | uint64_t{magh} << 23 | uint64_t{2559} << 32 |
                  uint64_t(static_cast<uint32_t>(h - 1) & 0x7FF) << 44;
  disp->bgcolor = 0;
}

int sceGsSetHalfOffset(sceGsDrawEnv1* env, int centerX, int centerY, int field) {
  return setHalfOffset(env, centerX, centerY, field);
}

int sceGsSetHalfOffset2(sceGsDrawEnv2* env, int centerX, int centerY, int field) {
  return setHalfOffset(env, centerX, centerY, field);
}

void sceGsSetDefStoreImage(sceGsStoreImage* sp, int sbp, int sbw, int spsm, int x, int y, int w, int h) {
  sp->rect = {static_cast<uint32_t>(sbp), static_cast<uint32_t>(sbw), static_cast<uint32_t>(spsm),
              static_cast<uint32_t>(x),   static_cast<uint32_t>(y),   static_cast<uint32_t>(w),
              static_cast<uint32_t>(h)};
}

int sceGsPutDrawEnv(const GsGifTag* giftag) {
  if (giftag == nullptr) return 0;
  const auto* p = reinterpret_cast<const uint8_t*>(giftag);
  // The length is found by walking the tags, so the last one must have EOP set; the walk stops at
  // 1 MB.
  gsPut(p, static_cast<uint32_t>(packetBytes(p, 1u << 20)));
  return 0;
}

void sceGsPutDispEnv(const sceGsDispEnv* disp) {
  gsWritePrivileged(GS_PMODE, disp->pmode);
  gsWritePrivileged(GS_SMODE2, disp->smode2);
  gsWritePrivileged(GS_DISPFB1, disp->dispfb);
  gsWritePrivileged(GS_DISPLAY1, disp->display);
  gsWritePrivileged(GS_BGCOLOR, disp->bgcolor);
}

int sceGsExecStoreImage(const sceGsStoreImage* sp, void* dst) {
  if (sp == nullptr || dst == nullptr) return 0;
  // dst must have room for gsRectBytes of the rectangle.
  return gsReadRect(sp->rect, dst, gsRectBytes(sp->rect)) ? 1 : 0;
}

int sceGsSyncV(int) {
  // Hooked before the wait, so the blank delivered there has already updated the field bit read
  // below.
  ensureHooked();
  kernelWaitNextVblank();
  return (gsReadPrivileged(GS_CSR) & kGsCsrField) ? 1 : 0;
}

// Never reports a busy path, so a polling caller goes straight on.
int sceGsSyncPath(int, uint16_t) { return 0; }

GsVSyncCallback sceGsSyncVCallback(GsVSyncCallback callback) {
  ensureHooked();
  const GsVSyncCallback old = g_callback;
  // Null stops the callback, but the hook stays and keeps the field current.
  g_callback = callback;
  return old;
}

void sceGsResetPath() {
  vifReset(1);
  for (GsPath path : {GS_PATH1, GS_PATH2, GS_PATH3}) gsPathEnd(path);
}

int sceGsResetGraph(int, int interlace, int, int fieldMode) {
  ensureHooked();
  gsWritePrivileged(GS_SMODE2, static_cast<uint64_t>((interlace & 1) | (fieldMode & 1) << 1));
  // Turns the display circuits off until sceGsPutDispEnv writes PMODE again.
  gsWritePrivileged(GS_PMODE, 0);
  return 0;
}
