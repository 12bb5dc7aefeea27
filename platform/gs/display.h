// The privileged registers and the screen picture.
//
// Privileged registers are addressed by their offset from the GS's register
// base (0x12000000): PMODE 0x0000, SMODE1 0x0010, ..., DISPFB1 0x0070,
// DISPLAY1 0x0080, DISPFB2 0x0090, DISPLAY2 0x00A0, BGCOLOR 0x00E0, CSR
// 0x1000, IMR 0x1010, BUSDIR 0x1040, SIGLBLID 0x1080. All are kept; only
// DISPLAYn and CSR act. Each write of DISPLAYn is a put of the display: it
// reads (DW + 1) / (MAGH + 1) x (DH + 1) / (MAGV + 1) pixels (cut to 640 x
// 448) of the DISPFBn buffer from (DBX, DBY) into the 640 x 448 RGBA picture
// from its top-left corner; rows and columns a smaller put misses keep their
// contents. Write DISPFBn before DISPLAYn, as the console's library does.
// The picture holds the stored alpha (CT24 reads 0x80, CT16 0x80 or 0).
// Reading out costs a pass over the buffer, so it happens only for someone
// who looks: while the display is watched (the default: a window, a tool)
// each put reads out at once; unwatched (headless) a put is only remembered,
// and the remembered puts are read out, in order, when the picture is asked
// for or the watch is turned on. Unwatched, the picture is thus what the put
// buffer holds when it is looked at, which is the same while nothing draws
// into a buffer on show (the engine draws into the other one).
// CSR reads back FIELD (bit 13) as the vertical-blank scheduler set it.
// Interlacing, the merge circuit, PMODE's blending and BGCOLOR are not
// modelled: the picture is what the last put showed.
#pragma once

#include <cstdint>

enum GsPrivilegedReg : uint32_t {
  GS_PMODE = 0x0000,
  GS_SMODE1 = 0x0010,
  GS_SMODE2 = 0x0020,
  GS_SRFSH = 0x0030,
  GS_SYNCH1 = 0x0040,
  GS_SYNCH2 = 0x0050,
  GS_SYNCV = 0x0060,
  GS_DISPFB1 = 0x0070,
  GS_DISPLAY1 = 0x0080,
  GS_DISPFB2 = 0x0090,
  GS_DISPLAY2 = 0x00A0,
  GS_EXTBUF = 0x00B0,
  GS_EXTDATA = 0x00C0,
  GS_EXTWRITE = 0x00D0,
  GS_BGCOLOR = 0x00E0,
  GS_CSR = 0x1000,
  GS_IMR = 0x1010,
  GS_BUSDIR = 0x1040,
  GS_SIGLBLID = 0x1080,
};

constexpr uint32_t kGsScreenWidth = 640;
constexpr uint32_t kGsScreenHeight = 448;
constexpr uint32_t kGsCsrField = 1u << 13;

// False (and reported) for an offset that names no privileged register.
bool gsPrivilegedWrite(uint32_t offset, uint64_t value);
uint64_t gsPrivilegedRead(uint32_t offset);
void gsDisplaySetField(uint32_t field);
// The picture: 640 x 448 pixels of R, G, B, A bytes, row by row.
const uint8_t* gsDisplayPicture();
// Whether each put reads out at once (kept by gsDisplayReset; true at start).
void gsDisplaySetWatched(bool watched);
// Read-outs done since the last reset: one per put converted into the picture.
uint64_t gsDisplayReadOuts();
void gsDisplayReset();
