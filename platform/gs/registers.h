// The GS's general registers: addresses and the register file.
//
// Every register the engine writes is kept as its raw 64-bit value in one
// file indexed by address; the drawing code decodes fields when it needs
// them (a draw context is rebuilt only after a register changed). Registers
// that exist once per drawing context have their context-2 twin at the next
// address. A write (register_write.h) has the console's side effects: PRIM restarts the vertex
// queue, XYZ2/XYZF2 add a vertex and draw, XYZ3/XYZF3 add one without
// drawing, TEX0/TEX2 with CLD load the colour table, TRXDIR opens or closes
// an image transfer. An address the GS does not have is counted and ignored.
#pragma once

#include <cstdint>

enum GsReg : uint32_t {
  GS_PRIM = 0x00,
  GS_RGBAQ = 0x01,
  GS_ST = 0x02,
  GS_UV = 0x03,
  GS_XYZF2 = 0x04,
  GS_XYZ2 = 0x05,
  GS_TEX0_1 = 0x06,
  GS_TEX0_2 = 0x07,
  GS_CLAMP_1 = 0x08,
  GS_CLAMP_2 = 0x09,
  GS_FOG = 0x0A,
  GS_XYZF3 = 0x0C,
  GS_XYZ3 = 0x0D,
  GS_TEX1_1 = 0x14,
  GS_TEX1_2 = 0x15,
  GS_TEX2_1 = 0x16,
  GS_TEX2_2 = 0x17,
  GS_XYOFFSET_1 = 0x18,
  GS_XYOFFSET_2 = 0x19,
  GS_PRMODECONT = 0x1A,
  GS_PRMODE = 0x1B,
  GS_TEXCLUT = 0x1C,
  GS_SCANMSK = 0x22,
  GS_MIPTBP1_1 = 0x34,
  GS_MIPTBP1_2 = 0x35,
  GS_MIPTBP2_1 = 0x36,
  GS_MIPTBP2_2 = 0x37,
  GS_TEXA = 0x3B,
  GS_FOGCOL = 0x3D,
  GS_TEXFLUSH = 0x3F,
  GS_SCISSOR_1 = 0x40,
  GS_SCISSOR_2 = 0x41,
  GS_ALPHA_1 = 0x42,
  GS_ALPHA_2 = 0x43,
  GS_DIMX = 0x44,
  GS_DTHE = 0x45,
  GS_COLCLAMP = 0x46,
  GS_TEST_1 = 0x47,
  GS_TEST_2 = 0x48,
  GS_PABE = 0x49,
  GS_FBA_1 = 0x4A,
  GS_FBA_2 = 0x4B,
  GS_FRAME_1 = 0x4C,
  GS_FRAME_2 = 0x4D,
  GS_ZBUF_1 = 0x4E,
  GS_ZBUF_2 = 0x4F,
  GS_BITBLTBUF = 0x50,
  GS_TRXPOS = 0x51,
  GS_TRXREG = 0x52,
  GS_TRXDIR = 0x53,
  GS_HWREG = 0x54,
  GS_SIGNAL = 0x60,
  GS_FINISH = 0x61,
  GS_LABEL = 0x62,
  GS_REG_LIMIT = 0x63,
};

// Field `count` bits wide starting at bit `lo`.
constexpr uint32_t gsBits(uint64_t v, uint32_t lo, uint32_t count) {
  return static_cast<uint32_t>((v >> lo) & ((uint64_t{1} << count) - 1));
}

struct GsRegisterFile {
  uint64_t reg[GS_REG_LIMIT];  // raw values by address
  float gifQ;                  // Q held by the GIF from the last packed ST, for packed RGBAQ
  uint32_t cbp0;               // colour-table buffer pointers kept by CLD 2 and 3
  uint32_t cbp1;
  // Since the draw context was built: some register the context reads took
  // a new value (a write of the value it holds already leaves the context
  // as it is: VU programs write PRIM before every batch), or some register
  // was written at all (a context that could not be built is tried again
  // after any write, as its faults are reported per attempt).
  bool changed;
  bool written;
};

// The one register file; read inline by the GIF and the rasteriser on every vertex.
extern GsRegisterFile g_gsRegs;
inline GsRegisterFile& gsRegs() { return g_gsRegs; }

// Whether the GS has a general register at this address.
bool gsRegisterExists(uint32_t address);

// Power-on state of the register file.
void gsRegistersReset();
