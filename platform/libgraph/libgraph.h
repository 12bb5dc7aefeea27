// The graphics library: draw, clear and display environments, their puts,
// the vertical-sync wait and callback, and image store, on the project's own
// records (docs/formats.md describes them).
//
// Environments are lists of A+D pairs (a 64-bit register value, then the
// register's address), laid out so that a GIF tag in front of them (PACKED,
// NREG 1, A+D) makes them a GIF packet; sceGsPutDrawEnv hands such a packet to
// the GS directly. Display environments are privileged register values;
// sceGsPutDispEnv writes PMODE, SMODE2, DISPFB1, DISPLAY1 and BGCOLOR (the
// picture is read out by the DISPLAY1 write). Everything a put sends is done
// when it returns, so the path waits return at once.
//
// Vertical sync: sceGsSyncV is a wait point (platform/kernel/vblank.h): it
// waits for the next blank and returns the field (1 on the PC's progressive
// display). At every blank the library sets the GS's CSR FIELD from the
// kernel's field, then runs the callback installed with sceGsSyncVCallback.
//
// Defaults the library chooses (the console's own are not copied):
//   sceGsSetDefDrawEnv(psm, w, h, ztest, zpsm): FRAME FBP 0, FBW = w / 64
//     rounded up, PSM; ZBUF after the frame buffer's pages, zpsm, written;
//     XYOFFSET ((2048 - w/2) x 16, (2048 - h/2) x 16); SCISSOR (0..w-1,
//     0..h-1); PRMODECONT 1; COLCLAMP 1; DTHE 0; TEST ZTE 1, ZTST = ztest
//     (0 never, 1 always, 2 greater or equal, 3 greater).
//   sceGsSetDefAlphaEnv(pabe): ALPHA 0x44 ((Cs - Cd) x As + Cd), PABE,
//     TEXA TA0 0x80, TA1 0x80, FBA 0.
//   sceGsSetDefClear(ztest, x, y, w, h, r, g, b, a, z): TEST ZTE 1 with ZTST
//     ALWAYS when ztest is 0 (depth written), else ztest; a sprite from
//     (x, y) to (x + w, y + h) in primitive coordinates (whole pixels, sent
//     as 12.4) at depth z in the colour given; then TEST back to ZTE 1, ZTST
//     GREATER, as the default draw environment has it.
//   sceGsSetDefDispEnv(psm, w, h, dx, dy): PMODE circuit 1 on, ALP 0xFF;
//     SMODE2 interlaced; DISPFB FBP 0, FBW = w / 64 rounded up, PSM;
//     DISPLAY magnified horizontally to 2560 clocks (MAGH = 2560 / w - 1),
//     DW = 2559, DH = h - 1, DX = 636 + dx x (MAGH + 1), DY = 50 + dy.
//   sceGsSetHalfOffset(env, cx, cy, field): XYOFFSET = (cx - w/2, cy - h/2)
//     x 16 with w, h taken from the environment's SCISSOR, and OFY + 8 when
//     field is 1.
//   sceGsResetGraph keeps local memory and the general registers.
#pragma once

#include <cstdint>

#include "platform/gs/transfer.h"

// One A+D pair: a register value and the register's address.
struct GsAd {
  uint64_t data;
  uint64_t addr;
};

struct GsGifTag {
  uint64_t lo;  // NLOOP 0-14, EOP 15, PRE 46, PRIM 47-57, FLG 58-59, NREG 60-63
  uint64_t hi;  // register descriptors, 4 bits each, first in the low bits
};

// A PACKED tag of NREG 1 with the A+D descriptor: `nloop` pairs follow.
GsGifTag gsGifTagAd(uint32_t nloop, bool eop);
// Any tag, field by field.
GsGifTag gsGifTag(uint32_t nloop, bool eop, bool pre, uint32_t prim, uint32_t flg, uint32_t nreg, uint64_t regs);

// Eight pairs: FRAME, ZBUF, XYOFFSET, SCISSOR, PRMODECONT, COLCLAMP, DTHE, TEST
// (of context 1 or 2 by the function that fills it).
struct sceGsDrawEnv {
  GsAd frame, zbuf, xyoffset, scissor, prmodecont, colclamp, dthe, test;
};
using sceGsDrawEnv1 = sceGsDrawEnv;
using sceGsDrawEnv2 = sceGsDrawEnv;
static_assert(sizeof(sceGsDrawEnv) == 128, "eight A+D pairs");

struct sceGsAlphaEnv {
  GsAd alpha, pabe, texa, fba;
};

struct sceGsClear {
  GsAd testa, prim, rgbaq, xyz2a, xyz2b, testb;
};
static_assert(sizeof(sceGsClear) == 96, "six A+D pairs");

struct sceGsDispEnv {
  uint64_t pmode, smode2, dispfb, display, bgcolor;
};

struct sceGsStoreImage {
  GsRect rect;
};

int sceGsSetDefDrawEnv(sceGsDrawEnv1* env, int psm, int w, int h, int ztest, int zpsm);
int sceGsSetDefDrawEnv2(sceGsDrawEnv2* env, int psm, int w, int h, int ztest, int zpsm);
void sceGsSetDefAlphaEnv(sceGsAlphaEnv* env, int pabe);
void sceGsSetDefAlphaEnv2(sceGsAlphaEnv* env, int pabe);
void sceGsSetDefClear(sceGsClear* cp, int ztest, int x, int y, int w, int h, int r, int g, int b, int a, uint32_t z);
void sceGsSetDefClear2(sceGsClear* cp, int ztest, int x, int y, int w, int h, int r, int g, int b, int a, uint32_t z);
void sceGsSetDefDispEnv(sceGsDispEnv* disp, int psm, int w, int h, int dx, int dy);
int sceGsSetHalfOffset(sceGsDrawEnv1* env, int centerX, int centerY, int field);
int sceGsSetHalfOffset2(sceGsDrawEnv2* env, int centerX, int centerY, int field);
void sceGsSetDefStoreImage(sceGsStoreImage* sp, int sbp, int sbw, int spsm, int x, int y, int w, int h);

// Sends the GIF packet that starts with `giftag` (up to the tag with EOP) to the GS.
int sceGsPutDrawEnv(const GsGifTag* giftag);
void sceGsPutDispEnv(const sceGsDispEnv* disp);
// Local memory into `dst` (gsRectBytes of the rectangle); 1, or 0 when refused.
int sceGsExecStoreImage(const sceGsStoreImage* sp, void* dst);

int sceGsSyncV(int mode);
int sceGsSyncPath(int mode, uint16_t timeout);
using GsVSyncCallback = int (*)();
// Installs the callback run at every blank (null: none); returns the previous one.
GsVSyncCallback sceGsSyncVCallback(GsVSyncCallback callback);
// The GIF paths' half-received packets are dropped and VIF1 is reset.
void sceGsResetPath();
// mode 0 resets, 1 only sets the mode; SMODE2 = interlace | field mode << 1; PMODE 0.
int sceGsResetGraph(int mode, int interlace, int videoMode, int fieldMode);
