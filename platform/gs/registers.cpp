#include "platform/gs/registers.h"

#include "platform/gs/clut.h"
#include "platform/gs/diagnostics.h"
#include "platform/gs/rasteriser.h"
#include "platform/gs/transfer.h"

GsRegisterFile g_gsRegs;

namespace {

// TEX2 replaces the colour-table and format fields of TEX0 (PSM bits 20-25,
// CBP..CLD bits 37-63) and leaves the base, width, size and function alone.
constexpr uint64_t kTex2Fields = (uint64_t{0x3F} << 20) | (~uint64_t{0} << 37);

}  // namespace

bool gsRegisterExists(uint32_t address) {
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

void gsRegisterWrite(uint32_t address, uint64_t value) {
  if (!gsRegisterExists(address)) {
    gsFault(kGsFaultUnknownRegister, 1, "write to unknown register 0x%02X ignored", address);
    return;
  }
  switch (address) {
    case GS_XYZF2:
    case GS_XYZ2:
    case GS_XYZF3:
    case GS_XYZ3:
      // Vertex registers feed the queue; they change no drawing state.
      g_gsRegs.reg[address] = value;
      gsVertexKick(address);
      return;
    case GS_RGBAQ:
    case GS_ST:
    case GS_UV:
    case GS_FOG:
      g_gsRegs.reg[address] = value;
      return;
    case GS_HWREG:
      // Transfer data written as a register: eight bytes of the open transfer.
      gsTransferFeedImage(reinterpret_cast<const uint8_t*>(&value), 8);
      return;
    case GS_TEX2_1:
    case GS_TEX2_2: {
      const uint32_t tex0 = address == GS_TEX2_1 ? GS_TEX0_1 : GS_TEX0_2;
      g_gsRegs.reg[address] = value;
      g_gsRegs.reg[tex0] = (g_gsRegs.reg[tex0] & ~kTex2Fields) | (value & kTex2Fields);
      g_gsRegs.changed = true;
      g_gsRegs.written = true;
      gsClutOnTex0(g_gsRegs.reg[tex0]);
      return;
    }
    default:
      break;
  }
  // TEX0 may load a colour table, which moves the context's palette even
  // when the value is the one held.
  if (g_gsRegs.reg[address] != value || address == GS_TEX0_1 || address == GS_TEX0_2) g_gsRegs.changed = true;
  g_gsRegs.reg[address] = value;
  g_gsRegs.written = true;
  switch (address) {
    case GS_PRIM:
      gsVertexQueueRestart();
      break;
    case GS_TEX0_1:
    case GS_TEX0_2:
      gsClutOnTex0(value);
      break;
    case GS_TRXDIR:
      gsTransferStart();
      break;
    default:
      break;
  }
}

void gsRegistersReset() {
  g_gsRegs = GsRegisterFile{};
  g_gsRegs.gifQ = 1.0f;
  g_gsRegs.reg[GS_PRMODECONT] = 1;  // PRIM's attributes rule, as after the console's reset
  g_gsRegs.reg[GS_TRXDIR] = 3;      // no transfer open
  g_gsRegs.changed = true;
  g_gsRegs.written = true;
}
