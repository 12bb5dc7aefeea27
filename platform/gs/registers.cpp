/*
 * Owns the single register file, tells which addresses are registers and puts the file into its
 * starting state. gsRegisterWrite asks gsRegisterExists before it indexes reg, so an address
 * missing from the switch is never stored. The reset leaves both flags raised, which makes the
 * next draw context be built from the fresh values.
 */
#include "platform/gs/registers.h"

GsRegisterFile g_gsRegs;

bool gsRegisterExists(uint32_t address) {
  // Stops 0x63 and up; the switch then turns away gaps below it, such as 0x0B.
  if (address >= GS_REG_LIMIT) return false;
  switch (address) {
    case GS_PRIM:
    case GS_RGBAQ:
    case GS_ST:
    case GS_UV:
    case GS_XYZF2:
    case GS_XYZ2:
    case GS_TEX0_1:
    case GS_TEX0_2:
    case GS_CLAMP_1:
    case GS_CLAMP_2:
    case GS_FOG:
    case GS_XYZF3:
    case GS_XYZ3:
    case GS_TEX1_1:
    case GS_TEX1_2:
    case GS_TEX2_1:
    case GS_TEX2_2:
    case GS_XYOFFSET_1:
    case GS_XYOFFSET_2:
    case GS_PRMODECONT:
    case GS_PRMODE:
    case GS_TEXCLUT:
    case GS_SCANMSK:
    case GS_MIPTBP1_1:
    case GS_MIPTBP1_2:
    case GS_MIPTBP2_1:
    case GS_MIPTBP2_2:
    case GS_TEXA:
    case GS_FOGCOL:
    case GS_TEXFLUSH:
    case GS_SCISSOR_1:
    case GS_SCISSOR_2:
    case GS_ALPHA_1:
    case GS_ALPHA_2:
    case GS_DIMX:
    case GS_DTHE:
    case GS_COLCLAMP:
    case GS_TEST_1:
    case GS_TEST_2:
    case GS_PABE:
    case GS_FBA_1:
    case GS_FBA_2:
    case GS_FRAME_1:
    case GS_FRAME_2:
    case GS_ZBUF_1:
    case GS_ZBUF_2:
    case GS_BITBLTBUF:
    case GS_TRXPOS:
    case GS_TRXREG:
    case GS_TRXDIR:
    case GS_HWREG:
    case GS_SIGNAL:
    case GS_FINISH:
    case GS_LABEL:
      return true;
    default:
      return false;
  }
}

void gsRegistersReset() {
  // Zeroes every field, so the values that differ from zero have to be set after it.
  g_gsRegs = GsRegisterFile{};
  g_gsRegs.gifQ = 1.0f;
  g_gsRegs.reg[GS_PRMODECONT] = 1;  // PRIM's attributes rule, as after the console's reset
  g_gsRegs.reg[GS_TRXDIR] = 3;      // no transfer open
  g_gsRegs.changed = true;
  g_gsRegs.written = true;
}
