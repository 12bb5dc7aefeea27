// Draw environments: the 18-quadword GS register packets of both contexts
// that the 3D geometry senders and the terrain renderer append to the frame's
// DMA chain by reference.
//
// Per context there is a default packet (rebuilt from the active view at
// every frame begin and when the render target changes), the current packet
// (the default, edited by the senders: texture, wrap, alpha) and a pool of
// 2 x 2048 packets, one half per frame parity, so a packet sent in frame n
// stays untouched while frame n + 1 is built. Sending appends a REF (context
// 1) or REFS (context 2) tag of 18 quadwords at the frame's tag cursor and
// moves to the next packet, a fresh copy of the default. A context sends at
// most 2048 packets a frame; further sends are refused with one printed line
// a frame, and the current packet stays usable.
//
// Packet: VIF NOP, NOP, NOP (FLUSHA once a texture is set), DIRECT 17; GIF tag
// PACKED, NREG 1, A+D, NLOOP 16, EOP; FRAME, ZBUF, XYOFFSET, SCISSOR,
// PRMODECONT, COLCLAMP, DTHE, TEST; TEXFLUSH, TEX1, TEX0, CLAMP; ALPHA, PABE,
// TEXA, FBA.
#pragma once

#include <cstdint>

#include "engine/frame/texture_handle.h"
#include "platform/libgraph/libgraph.h"

struct _DMAHEAD {
  uint32_t vifCode[4];
  GsGifTag giftag;
};

struct _ov_gs_tex {
  GsAd texflush, tex1, tex0, clamp;
};

struct alignas(16) _DrawEnv {
  _DMAHEAD header;
  sceGsDrawEnv gs_draw;
  _ov_gs_tex gs_tex;
  sceGsAlphaEnv gs_alpha;
};
using _DrawEnv1 = _DrawEnv;
using _DrawEnv2 = _DrawEnv;
static_assert(sizeof(_DrawEnv) == 288, "eighteen quadwords");

constexpr uint32_t kOvDrawEnvPerFrame = 2048;

extern _DrawEnv1 defaultEnv1;
extern _DrawEnv2 defaultEnv2;
extern _DrawEnv1* drawEnvPtr1;
extern _DrawEnv2* drawEnvPtr2;
extern uint32_t ovTextureContextCount;

// Points both cursors at the start of the pool half for this parity.
void ovDrawEnvSelectPool(uint32_t parity);
// Forgets in which frame each context last refused a packet; the start-up
// calls it because frame numbers begin again at 0.
void ovDrawEnvResetReports();

void ovSetDefaultDrawEnv1();
void ovSetDefaultDrawEnv2();
void ovCopyDefaultDrawEnv1();
void ovCopyDefaultDrawEnv2();
void ovSendDrawEnv1();
void ovSendDrawEnv2();
void ovSyncEnv2();
void ovSetDrawEnv1Texture(const ov_texture_handle* handle);
void ovSetDrawEnv2Texture(const ov_texture_handle* handle);
void ovSetTextureEnv2Wrap(uint32_t clamp);
void ovSetAlphaEnv2(uint32_t mode, int percent);
// TEST of the default and of the current packet (the rest of the current packet keeps its edits):
// ATE bit 0, ATST 1-3, AREF 4-11, AFAIL 12-13, DATE 14, DATM 15, ZTE 16, ZTST 17-18.
void ovSetDefaultTestEnv1(uint32_t ate, uint32_t atst, uint32_t aref, uint32_t afail, uint32_t date, uint32_t datm,
                          uint32_t zte, uint32_t ztst);
void ovSetDefaultTestEnv2(uint32_t ate, uint32_t atst, uint32_t aref, uint32_t afail, uint32_t date, uint32_t datm,
                          uint32_t zte, uint32_t ztst);
void ovSetDefaultScissorEnv1(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1);
void ovSetDefaultScissorEnv2(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1);
void ovSetDefaultMinMagFilter1(uint32_t min, uint32_t mag);
void ovSetDefaultMinMagFilter2(uint32_t min, uint32_t mag);
void ovSwitchToRenderBuffer(const ov_texture_handle* handle, uint32_t zTest, uint32_t zBits);
void ovSwitchToFrameBuffer();
