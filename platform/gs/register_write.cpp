#include "platform/gs/register_write.h"

#include "platform/gs/clut.h"
#include "platform/gs/diagnostics.h"
#include "platform/gs/draw/rasteriser.h"
#include "platform/gs/registers.h"
#include "platform/gs/transfer.h"

namespace {

// TEX2 replaces the colour-table and format fields of TEX0 (PSM bits 20-25,
// CBP..CLD bits 37-63) and leaves the base, width, size and function alone.
constexpr uint64_t kTex2Fields = (uint64_t{0x3F} << 20) | (~uint64_t{0} << 37);

}  // namespace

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
