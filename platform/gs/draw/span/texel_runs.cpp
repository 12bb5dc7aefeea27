#include "platform/gs/draw/span/texel_runs.h"

#include <cstring>

#include "platform/gs/texel_copy.h"
#include "platform/gs/texture_sampling.h"

namespace gs_detail {
namespace {

// The texture's reading state in locals: the texel stores of a run could
// otherwise alias the tables' and the texture's fields and force reloads.
struct TexelReader {
  const uint32_t* row;
  const uint32_t* col;
  uint32_t mask;
  const uint32_t* clut;
  uint32_t clutOffset, ta0, ta1;
  bool aem;

  explicit TexelReader(const GsTexture& t)
      : row(t.table->row),
        col(t.table->col),
        mask(t.table->mask),
        clut(t.clut),
        clutOffset(t.clutOffset),
        ta0(t.ta0),
        ta1(t.ta1),
        aem(t.aem) {}
};

// Texel (u, v), already wrapped, of a texture whose format is known here.
template <uint32_t Psm>
GS_HOT uint32_t texelOf(const TexelReader& t, int32_t u, int32_t v) {
  const uint32_t unit =
      (t.row[static_cast<uint32_t>(v) & (kGsCoordLimit - 1)] + t.col[static_cast<uint32_t>(u) & (kGsCoordLimit - 1)]) &
      t.mask;
  if constexpr (Psm == PSMCT32) {
    return gsLoad32(unit);
  } else if constexpr (Psm == PSMCT24) {
    const uint32_t c = gsLoad32(unit) & 0xFFFFFF;
    return c | ((t.aem && c == 0) ? 0 : t.ta0) << 24;
  } else if constexpr (Psm == PSMCT16) {
    const uint32_t c = gsLoad16(unit);
    const uint32_t rgb = (c & 0x1F) << 3 | (c & 0x3E0) << 6 | (c & 0x7C00) << 9;
    const uint32_t a = (c & 0x8000) ? t.ta1 : ((t.aem && (c & 0x7FFF) == 0) ? 0 : t.ta0);
    return rgb | a << 24;
  } else if constexpr (Psm == PSMT8) {
    return t.clut[gsMem()[unit]];
  } else {
    const uint8_t b = gsMem()[unit >> 1];
    return t.clut[(t.clutOffset + ((unit & 1) ? b >> 4 : b & 0xF)) & 0xFF];
  }
}

// Filtered colours of n pixels at (u16[k], v16[k]), as gsSample gives them.
// Bilinear always blends four texels: with both fractions zero the blend
// gives back the first unchanged. The wraps go first, in a loop of their own
// that the compiler vectorises; then the texels.
template <uint32_t Psm, bool Bilinear>
void sampleRun(const GsTexture& texture, const WrapRule& wrapS, const WrapRule& wrapT, const int32_t* u16,
               const int32_t* v16, uint32_t* out, uint32_t n) {
  const TexelReader t(texture);
  const WrapRule ws = wrapS, wt = wrapT;
  alignas(16) int32_t u0[kMaxRun], v0[kMaxRun], u1[kMaxRun], v1[kMaxRun], fu[kMaxRun], fv[kMaxRun];
  alignas(16) uint32_t texels[kMaxRun] = {};
  for (uint32_t k = 0; k < n; ++k) {
    const int32_t uu = u16[k] - (Bilinear ? 8 : 0), vv = v16[k] - (Bilinear ? 8 : 0);
    u0[k] = ws(uu >> 4);
    v0[k] = wt(vv >> 4);
    if constexpr (Bilinear) {
      u1[k] = ws((uu >> 4) + 1);
      v1[k] = wt((vv >> 4) + 1);
      fu[k] = uu & 15;
      fv[k] = vv & 15;
    }
  }
  for (uint32_t k = 0; k < n; ++k) {
    if constexpr (!Bilinear) {
      texels[k] = texelOf<Psm>(t, u0[k], v0[k]);
    } else {
      texels[k] = gsBlend4(texelOf<Psm>(t, u0[k], v0[k]), texelOf<Psm>(t, u1[k], v0[k]), texelOf<Psm>(t, u0[k], v1[k]),
                           texelOf<Psm>(t, u1[k], v1[k]), static_cast<uint32_t>(fu[k]), static_cast<uint32_t>(fv[k]));
    }
  }
  std::memcpy(out, texels, sizeof texels);  // whole: a fixed size copies in a few moves
}

}  // namespace

// The same from the texture's decoded copy (texel_copy.h): every wrapped
// coordinate lies inside the texture, a texel is one load, and bilinear
// reads its four from two rows of the copy, in vector lanes.
template <bool Bilinear>
void sampleCopyRun(const GsTexture& texture, const WrapRule& wrapS, const WrapRule& wrapT, const int32_t* u16,
                   const int32_t* v16, uint32_t* out, uint32_t n) {
  gsSampleCopyRun(texture.copy->texels, texture.copy->widthShift, Bilinear,
                  GsWrapLanes{wrapS.lo, wrapS.hi, wrapS.andMask, wrapS.orBits},
                  GsWrapLanes{wrapT.lo, wrapT.hi, wrapT.andMask, wrapT.orBits}, u16, v16, out, n);
}

template <bool Bilinear>
SampleRunFn sampleRunOf(uint32_t psm) {
  switch (psm) {
    case PSMCT32:
      return sampleRun<PSMCT32, Bilinear>;
    case PSMCT24:
      return sampleRun<PSMCT24, Bilinear>;
    case PSMCT16:
      return sampleRun<PSMCT16, Bilinear>;
    case PSMT8:
      return sampleRun<PSMT8, Bilinear>;
    default:
      return sampleRun<PSMT4, Bilinear>;
  }
}

template SampleRunFn sampleRunOf<false>(uint32_t);
template SampleRunFn sampleRunOf<true>(uint32_t);
template void sampleCopyRun<false>(const GsTexture&, const WrapRule&, const WrapRule&, const int32_t*, const int32_t*,
                                   uint32_t*, uint32_t);
template void sampleCopyRun<true>(const GsTexture&, const WrapRule&, const WrapRule&, const int32_t*, const int32_t*,
                                  uint32_t*, uint32_t);

}  // namespace gs_detail
