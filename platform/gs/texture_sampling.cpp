/*
 * Turns the raw texture registers into the GsTexture that gsSample and gsTexel read, so the field
 * extraction is done once here and not for each texel.
 */
#include "platform/gs/texture_sampling.h"

#include "platform/gs/clut.h"
#include "platform/gs/registers.h"

bool gsTextureSetup(GsTexture& t, GsTableOf tableOf, uint64_t tex0, uint64_t tex1, uint64_t clamp, uint64_t texa) {
  // TEX0: TBP0 0-13, TBW 14-19, PSM 20-25, TW 26-29, TH 30-33, TCC 34, TFX 35-36, CSA 56-60.
  uint32_t psm = gsBits(tex0, 20, 6);
  switch (psm) {
    case PSMZ32:
      psm = PSMCT32;
      break;
    case PSMZ24:
      psm = PSMCT24;
      break;
    case PSMZ16:
      psm = PSMCT16;
      break;
    case PSMCT32:
    case PSMCT24:
    case PSMCT16:
    case PSMT8:
    case PSMT4:
      break;
    default:
      // Nothing in `t` has been written yet, so a refused format leaves it as it was.
      return false;
  }
  t.psm = psm;
  t.copy = nullptr;
  // Only the address is kept: the table must outlive `t`'s use.
  t.table = &tableOf(gsBits(tex0, 0, 14), gsBits(tex0, 14, 6), psm);
  const uint32_t tw = gsBits(tex0, 26, 4);
  const uint32_t th = gsBits(tex0, 30, 4);
  // Sizes stay powers of two because gsWrapCoord repeats with `size - 1` as a mask: TW 8 gives 256
  // and mask 255, TW 12 is held to 1024.
  t.width = 1 << (tw > 10 ? 10 : tw);
  t.height = 1 << (th > 10 ? 10 : th);
  t.tcc = gsBits(tex0, 34, 1) != 0;
  t.tfx = gsBits(tex0, 35, 2);
  t.clut = gsClut();
  // CSA 3 gives 48, so gsTexel reads palette entry 53 for a 4-bit index of 5.
  t.clutOffset = (gsBits(tex0, 56, 5) & 15) * 16;
  // TEX1: MMAG bit 5 (0 nearest, 1 bilinear).
  t.bilinear = gsBits(tex1, 5, 1) != 0;
  // CLAMP: WMS 0-1, WMT 2-3, MINU 4-13, MAXU 14-23, MINV 24-33, MAXV 34-43.
  t.wrapS = gsBits(clamp, 0, 2);
  t.wrapT = gsBits(clamp, 2, 2);
  // In region repeat these are no bounds: gsWrapCoord ANDs with the minimum and ORs in the
  // maximum.
  t.minU = static_cast<int32_t>(gsBits(clamp, 4, 10));
  t.maxU = static_cast<int32_t>(gsBits(clamp, 14, 10));
  t.minV = static_cast<int32_t>(gsBits(clamp, 24, 10));
  t.maxV = static_cast<int32_t>(gsBits(clamp, 34, 10));
  // TEXA: TA0 0-7, AEM 15, TA1 32-39.
  t.ta0 = gsBits(texa, 0, 8);
  t.aem = gsBits(texa, 15, 1) != 0;
  t.ta1 = gsBits(texa, 32, 8);
  return true;
}
