#include "platform/gs/clut.h"

#include "platform/gs/diagnostics.h"
#include "platform/gs/local_memory.h"
#include "platform/gs/registers.h"

namespace {

uint32_t g_clut[256];

// The table is read from a one-page-wide buffer at CBP.
uint32_t entryAt(uint32_t cbp, uint32_t x, uint32_t y) { return gsLoad32(gsPixelAddress(cbp, 1, PSMCT32, x, y)); }

void load(uint32_t psm, uint32_t cbp, uint32_t csa) {
  if (psm == PSMT8) {
    for (uint32_t i = 0; i < 256; ++i) {
      const uint32_t pos = (i & ~0x18u) | (i & 0x08u) << 1 | (i & 0x10u) >> 1;
      g_clut[i] = entryAt(cbp, pos % 16, pos / 16);
    }
  } else {
    const uint32_t first = (csa & 15) * 16;
    for (uint32_t i = 0; i < 16; ++i) g_clut[first + i] = entryAt(cbp, i % 8, i / 8);
  }
}

}  // namespace

void gsClutOnTex0(uint64_t tex0) {
  // TEX0: PSM bits 20-25, CBP 37-50, CPSM 51-54, CSM 55, CSA 56-60, CLD 61-63.
  const uint32_t psm = gsBits(tex0, 20, 6);
  const uint32_t cbp = gsBits(tex0, 37, 14);
  const uint32_t cpsm = gsBits(tex0, 51, 4);
  const uint32_t csm = gsBits(tex0, 55, 1);
  const uint32_t csa = gsBits(tex0, 56, 5);
  const uint32_t cld = gsBits(tex0, 61, 3);
  if (psm != PSMT8 && psm != PSMT4) return;
  GsRegisterFile& r = gsRegs();
  bool wanted = false;
  switch (cld) {
    case 1:
      wanted = true;
      break;
    case 2:
      wanted = true;
      r.cbp0 = cbp;
      break;
    case 3:
      wanted = true;
      r.cbp1 = cbp;
      break;
    case 4:
      wanted = cbp != r.cbp0;
      r.cbp0 = cbp;
      break;
    case 5:
      wanted = cbp != r.cbp1;
      r.cbp1 = cbp;
      break;
    default:
      break;
  }
  if (!wanted) return;
  if (cpsm != 0 || csm != 0) {
    gsFault(kGsFaultUnsupported, 1, "colour table CPSM 0x%X CSM %u is not modelled; table unchanged", cpsm, csm);
    return;
  }
  load(psm, cbp, csa);
}

const uint32_t* gsClut() { return g_clut; }

void gsClutReset() {
  for (uint32_t& e : g_clut) e = 0;
}
