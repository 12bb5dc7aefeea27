// Texture sampling and the texture function.
//
// A texture is read from local memory in any of the five texel formats
// (32, 24 and 16 bit colour, 8 and 4 bit indexed through the colour table;
// depth formats read as their colour twins). 24- and 16-bit texels take
// their alpha from TEXA: TA0, or TA1 for 16-bit texels with the top bit set,
// and with AEM 1 a black texel (whose 16-bit alpha bit is clear) gets 0.
// Coordinates come in sixteenths of a texel with texel centres at +1/2; they
// wrap per axis by CLAMP's mode (repeat, clamp, region clamp, region
// repeat). Filtering follows TEX1's MMAG alone (no mipmaps, so minification
// filters like magnification): nearest takes the texel under the point;
// bilinear weights the four nearest texels in sixteenths and rounds the sum
// down. The texture function then combines texel and vertex colour
// (MODULATE (Ct Cf) >> 7 clamped, DECAL, HIGHLIGHT, HIGHLIGHT2; TCC picks
// whether alpha comes from the texture).
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gs/local_memory.h"

struct GsTexelCopy;

struct GsTexture {
  uint32_t psm;  // texel format, depth formats folded onto colour
  const GsSwizzle* table;
  int32_t width;  // 2^TW, 2^TH (at most 1024)
  int32_t height;
  uint32_t wrapS;  // CLAMP WMS / WMT: 0 repeat, 1 clamp, 2 region clamp, 3 region repeat
  uint32_t wrapT;
  int32_t minU, maxU, minV, maxV;
  bool bilinear;
  uint32_t ta0;  // TEXA alpha values
  uint32_t ta1;
  bool aem;
  const uint32_t* clut;
  uint32_t clutOffset;  // CSA x 16 for 4-bit textures
  uint32_t tfx;         // 0 MODULATE, 1 DECAL, 2 HIGHLIGHT, 3 HIGHLIGHT2
  bool tcc;             // alpha from the texture
  // The decoded copy the span loops read (texel_copy.h); null: the address tables.
  const GsTexelCopy* copy;
};

// Decodes TEX0, TEX1, CLAMP and TEXA into `t`, its address table from
// tableOf(base block, width, format). False when the texel format is not modelled.
using GsTableOf = const GsSwizzle& (*)(uint32_t base, uint32_t width, uint32_t psm);
bool gsTextureSetup(GsTexture& t, GsTableOf tableOf, uint64_t tex0, uint64_t tex1, uint64_t clamp, uint64_t texa);

GS_HOT int32_t gsWrapCoord(int32_t c, uint32_t mode, int32_t size, int32_t lo, int32_t hi) {
  switch (mode) {
    case 0:
      return c & (size - 1);
    case 1:
      return c < 0 ? 0 : (c >= size ? size - 1 : c);
    case 2:
      return c < lo ? lo : (c > hi ? hi : c);
    default:
      return (c & lo) | hi;
  }
}

// Texel (already wrapped) as RGBA, red in the low byte.
GS_HOT uint32_t gsTexel(const GsTexture& t, int32_t u, int32_t v) {
  const uint32_t unit = t.table->at(static_cast<uint32_t>(u), static_cast<uint32_t>(v));
  switch (t.psm) {
    case PSMCT32:
      return gsLoad32(unit);
    case PSMCT24: {
      const uint32_t c = gsLoad32(unit) & 0xFFFFFF;
      const uint32_t a = (t.aem && c == 0) ? 0 : t.ta0;
      return c | a << 24;
    }
    case PSMCT16: {
      const uint32_t c = gsLoad16(unit);
      const uint32_t rgb = (c & 0x1F) << 3 | (c & 0x3E0) << 6 | (c & 0x7C00) << 9;
      uint32_t a;
      if (c & 0x8000) {
        a = t.ta1;
      } else {
        a = (t.aem && (c & 0x7FFF) == 0) ? 0 : t.ta0;
      }
      return rgb | a << 24;
    }
    case PSMT8:
      return t.clut[gsMem()[unit]];
    default: {
      const uint8_t b = gsMem()[unit >> 1];
      return t.clut[(t.clutOffset + ((unit & 1) ? b >> 4 : b & 0xF)) & 0xFF];
    }
  }
}

// Four texels weighted by (16 - fu, fu) x (16 - fv, fv), each channel's sum
// divided by 256 and rounded down. Two channels share a 32-bit lane pair:
// a weighted sum stays below 65536, so the lanes never carry into each other.
// The portable form; gsBlend4 gives the same with SSE2 where the target has it.
GS_HOT uint32_t gsBlend4Scalar(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, uint32_t fu, uint32_t fv) {
  const uint32_t w00 = (16 - fu) * (16 - fv);
  const uint32_t w10 = fu * (16 - fv);
  const uint32_t w01 = (16 - fu) * fv;
  const uint32_t w11 = fu * fv;
  constexpr uint32_t kLanes = 0x00FF00FFu;
  const uint32_t rb = ((c00 & kLanes) * w00 + (c10 & kLanes) * w10 + (c01 & kLanes) * w01 + (c11 & kLanes) * w11) >> 8;
  const uint32_t ga =
      ((c00 >> 8 & kLanes) * w00 + (c10 >> 8 & kLanes) * w10 + (c01 >> 8 & kLanes) * w01 + (c11 >> 8 & kLanes) * w11) >>
      8;
  return (rb & kLanes) | (ga & kLanes) << 8;
}

#if defined(__SSE2__)
// Each channel's two texels of a row side by side in 16-bit lanes, multiplied
// by their two weights and summed in one step (PMADDWD), the rows added:
// every sum is below 65536 and stays exact in its 32-bit lane.
GS_HOT uint32_t gsBlend4(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, uint32_t fu, uint32_t fv) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i top = _mm_unpacklo_epi8(
      _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(c00)), _mm_cvtsi32_si128(static_cast<int>(c10))), zero);
  const __m128i bottom = _mm_unpacklo_epi8(
      _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(c01)), _mm_cvtsi32_si128(static_cast<int>(c11))), zero);
  const uint32_t w00 = (16 - fu) * (16 - fv), w10 = fu * (16 - fv), w01 = (16 - fu) * fv, w11 = fu * fv;
  const __m128i sum = _mm_add_epi32(_mm_madd_epi16(top, _mm_set1_epi32(static_cast<int>(w00 | w10 << 16))),
                                    _mm_madd_epi16(bottom, _mm_set1_epi32(static_cast<int>(w01 | w11 << 16))));
  const __m128i channels = _mm_packs_epi32(_mm_srli_epi32(sum, 8), zero);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(channels, zero)));
}
#else
GS_HOT uint32_t gsBlend4(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, uint32_t fu, uint32_t fv) {
  return gsBlend4Scalar(c00, c10, c01, c11, fu, fv);
}
#endif

// Filtered colour at (u, v) in sixteenths of a texel.
GS_HOT uint32_t gsSample(const GsTexture& t, int32_t u16, int32_t v16) {
  if (!t.bilinear) {
    const int32_t u = gsWrapCoord(u16 >> 4, t.wrapS, t.width, t.minU, t.maxU);
    const int32_t v = gsWrapCoord(v16 >> 4, t.wrapT, t.height, t.minV, t.maxV);
    return gsTexel(t, u, v);
  }
  const int32_t uu = u16 - 8;
  const int32_t vv = v16 - 8;
  const uint32_t fu = static_cast<uint32_t>(uu & 15);
  const uint32_t fv = static_cast<uint32_t>(vv & 15);
  const int32_t u0 = gsWrapCoord(uu >> 4, t.wrapS, t.width, t.minU, t.maxU);
  const int32_t u1 = gsWrapCoord((uu >> 4) + 1, t.wrapS, t.width, t.minU, t.maxU);
  const int32_t v0 = gsWrapCoord(vv >> 4, t.wrapT, t.height, t.minV, t.maxV);
  const int32_t v1 = gsWrapCoord((vv >> 4) + 1, t.wrapT, t.height, t.minV, t.maxV);
  const uint32_t c00 = gsTexel(t, u0, v0);
  if (fu == 0 && fv == 0) return c00;
  const uint32_t c10 = gsTexel(t, u1, v0);
  const uint32_t c01 = gsTexel(t, u0, v1);
  const uint32_t c11 = gsTexel(t, u1, v1);
  return gsBlend4(c00, c10, c01, c11, fu, fv);
}

GS_HOT uint32_t gsClamp255(uint32_t v) { return v > 255 ? 255 : v; }

// Texture function: texel `ct` with vertex colour (r, g, b, a), result in place.
GS_HOT void gsTextureFunction(const GsTexture& t, uint32_t ct, uint32_t& r, uint32_t& g, uint32_t& b, uint32_t& a) {
  const uint32_t tr = ct & 0xFF;
  const uint32_t tg = (ct >> 8) & 0xFF;
  const uint32_t tb = (ct >> 16) & 0xFF;
  const uint32_t ta = ct >> 24;
  switch (t.tfx) {
    case 0:  // MODULATE
      r = gsClamp255((tr * r) >> 7);
      g = gsClamp255((tg * g) >> 7);
      b = gsClamp255((tb * b) >> 7);
      if (t.tcc) a = gsClamp255((ta * a) >> 7);
      return;
    case 1:  // DECAL
      r = tr;
      g = tg;
      b = tb;
      if (t.tcc) a = ta;
      return;
    default:  // HIGHLIGHT, HIGHLIGHT2: the vertex alpha brightens the colour
      r = gsClamp255(((tr * r) >> 7) + a);
      g = gsClamp255(((tg * g) >> 7) + a);
      b = gsClamp255(((tb * b) >> 7) + a);
      if (t.tcc) a = t.tfx == 2 ? gsClamp255(ta + a) : ta;
      return;
  }
}
