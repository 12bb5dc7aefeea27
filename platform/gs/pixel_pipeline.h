// The per-pixel pipeline: from a fragment to local memory.
//
// A draw context is the decoded state of one drawing context (FRAME, ZBUF,
// XYOFFSET, SCISSOR, TEST, ALPHA, FBA, TEX0/TEX1/CLAMP) plus the shared
// registers (TEXA, FOGCOL, PABE, COLCLAMP) and the primitive's attributes,
// built once per primitive batch after a register change. Per fragment, in
// order: texture and texture function, fog ((F C + (255 - F) FOGCOL) >> 8),
// alpha test (a failing pixel writes only what AFAIL names), destination
// alpha test, depth test (ZTE 0 passes; incoming depth saturates at the
// z format's maximum), blend ((A - B) C >> 7) + D with PABE, COLCLAMP (clamp
// or keep the low byte), FBA, then the writes under FBMSK and ZMSK. The
// rasteriser has already cut the primitive to the scissor rectangle.
// Dithering, antialiasing and the scan mask are not modelled.
#pragma once

#include <cstdint>

#include "platform/gs/local_memory.h"
#include "platform/gs/texture_sampling.h"
#include "platform/gs/writer_map.h"

struct GsDrawContext {
  uint32_t prim;     // PRIM type and attributes as used (PRMODE applied)
  uint32_t context;  // 0 or 1
  bool gouraud;      // IIP
  bool textured;     // TME
  bool fogged;       // FGE
  bool blended;      // ABE
  bool uvCoords;     // FST: UV rather than STQ
  int32_t offsetX;   // XYOFFSET, 12.4
  int32_t offsetY;
  int32_t scissorX0, scissorX1, scissorY0, scissorY1;  // inclusive, pixels
  uint32_t fogR, fogG, fogB;
  // Tests.
  bool alphaTest;
  uint32_t alphaFunc, alphaRef, alphaFail;
  bool destAlphaTest;
  uint32_t destAlphaMode;
  bool depthTest;
  uint32_t depthFunc;  // 0 never, 1 always, 2 greater or equal, 3 greater
  // Frame buffer.
  uint32_t frameBits;       // 32, 24 or 16
  uint32_t frameKeep;       // stored bits a write keeps (FBMSK, and CT24's top byte)
  uint32_t frameAlphaBits;  // stored bits that hold alpha (0 for CT24)
  const GsSwizzle* frame;
  uint32_t frameBase;  // FRAME's FBP × 32, in blocks
  // Depth buffer.
  uint32_t depthBits;  // 32, 24 or 16
  uint32_t depthMax;
  bool depthWrite;  // ZMSK 0
  const GsSwizzle* depth;
  // Blend: ALPHA's A, B, D (0 Cs, 1 Cd, 2 zero), C (0 As, 1 Ad, 2 FIX).
  uint32_t blendA, blendB, blendC, blendD, blendFix;
  bool pabe;
  bool colourClamp;
  bool fba;
  uint64_t tex0;  // for the draw log
  GsTexture texture;
  // Every fragment passes and is written as it is: no alpha or destination
  // alpha test, no fog or blending, no frame mask, depth test off or ALWAYS.
  bool plain;
};

// One fragment: colour 0-255 per channel, depth, fog coefficient, texture
// coordinates in sixteenths of a texel (already divided by Q).
struct GsFragment {
  uint32_t r, g, b, a;
  uint32_t z;
  uint32_t fog;
  int32_t u16;
  int32_t v16;
};

// Builds `c` for a primitive with effective PRIM `prim` from the registers.
// False when a buffer or texture format is not modelled (reported).
bool gsBuildDrawContext(GsDrawContext& c, uint32_t prim);

// Fills pixels x0..x1 (inclusive, inside the scissor) of row y with one
// colour (RGBA) and depth, for a plain context without texture. Returns the
// pixels written.
uint32_t gsFillSpan(const GsDrawContext& c, uint32_t y, uint32_t x0, uint32_t x1, uint32_t rgba, uint32_t z);

// Fills the rectangle x0..x1 × y0..y1 (inclusive, inside the scissor) as
// gsFillSpan fills each of its rows, whole 256-byte blocks at a time where
// the rectangle covers them. Returns the pixels written.
uint32_t gsFillRect(const GsDrawContext& c, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint32_t rgba,
                    uint32_t z);

// Copies texels (u0 + x - x0, v0 + y - y0) to pixels x0..x1 × y0..y1 as
// gsCopySpan copies each row, whole blocks at a time where frame and texture
// blocks line up, the two buffers keep apart and no depth is written.
// Returns the pixels written.
uint32_t gsCopyRect(const GsDrawContext& c, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint32_t u0,
                    uint32_t v0, uint32_t z);

// For sprites that map one texel to one pixel in a plain 32-bit frame with a
// 32-bit texture whose texels reach the frame unchanged: pixels x0..x1 of row
// y take texels (u0.., v) (gsCopySpan), or the bilinear blend of texels
// (u0.., v) to (u0 + 1.., v + 1) with the same fractions fu, fv everywhere
// (gsFilterSpan); all texels are inside the texture. One depth for the row.
// Both return the pixels written.
uint32_t gsCopySpan(const GsDrawContext& c, uint32_t y, uint32_t x0, uint32_t x1, uint32_t u0, uint32_t v, uint32_t z);
uint32_t gsFilterSpan(const GsDrawContext& c, uint32_t y, uint32_t x0, uint32_t x1, uint32_t u0, uint32_t v,
                      uint32_t fu, uint32_t fv, uint32_t z);

// Pixels x0..x1 × y0..y1 as gsFilterSpan fills each row y from texture rows
// v0 + (y - y0) and the one below, with the same fractions everywhere (all
// texels inside the texture); whole blocks at a time where frame and texture
// blocks line up, the fraction across is zero, the two buffers keep apart
// and no depth is written. Returns the pixels written.
uint32_t gsFilterRect(const GsDrawContext& c, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint32_t u0,
                      uint32_t v0, uint32_t fu, uint32_t fv, uint32_t z);

GS_HOT bool gsAlphaPasses(uint32_t func, uint32_t a, uint32_t ref) {
  switch (func) {
    case 0:
      return false;
    case 1:
      return true;
    case 2:
      return a < ref;
    case 3:
      return a <= ref;
    case 4:
      return a == ref;
    case 5:
      return a >= ref;
    case 6:
      return a > ref;
    default:
      return a != ref;
  }
}

GS_HOT uint32_t gsBlendChannel(const GsDrawContext& c, int32_t cs, int32_t cd, int32_t coef) {
  const int32_t a = c.blendA == 0 ? cs : (c.blendA == 1 ? cd : 0);
  const int32_t b = c.blendB == 0 ? cs : (c.blendB == 1 ? cd : 0);
  const int32_t d = c.blendD == 0 ? cs : (c.blendD == 1 ? cd : 0);
  const int32_t v = (((a - b) * coef) >> 7) + d;
  if (c.colourClamp) return v < 0 ? 0 : (v > 255 ? 255 : static_cast<uint32_t>(v));
  return static_cast<uint32_t>(v) & 0xFF;
}

// Destination colour as RGBA with the frame's alpha rules (CT24 reads 0x80,
// CT16 0x80 or 0 from its top bit).
GS_HOT uint32_t gsFrameToRgba(uint32_t bits, uint32_t stored) {
  if (bits == 32) return stored;
  if (bits == 24) return (stored & 0xFFFFFF) | 0x80000000u;
  return (stored & 0x1F) << 3 | (stored & 0x3E0) << 6 | (stored & 0x7C00) << 9 | ((stored & 0x8000) ? 0x80000000u : 0);
}

// Runs one fragment at window pixel (x, y) through tests, blend and writes.
// Returns whether anything was written.
GS_HOT bool gsShadeFragment(const GsDrawContext& c, uint32_t x, uint32_t y, GsFragment f) {
  uint32_t r = f.r, g = f.g, b = f.b, a = f.a;
  if (c.textured) gsTextureFunction(c.texture, gsSample(c.texture, f.u16, f.v16), r, g, b, a);
  if (c.fogged) {
    const uint32_t k = f.fog, nk = 255 - f.fog;
    r = (k * r + nk * c.fogR) >> 8;
    g = (k * g + nk * c.fogG) >> 8;
    b = (k * b + nk * c.fogB) >> 8;
  }
  bool writeFrame = true;
  bool writeDepth = c.depthWrite;
  uint32_t keep = c.frameKeep;
  if (c.alphaTest && !gsAlphaPasses(c.alphaFunc, a, c.alphaRef)) {
    switch (c.alphaFail) {
      case 0:  // KEEP
        return false;
      case 1:  // FB_ONLY
        writeDepth = false;
        break;
      case 2:  // ZB_ONLY
        writeFrame = false;
        break;
      default:  // RGB_ONLY
        writeDepth = false;
        keep |= c.frameAlphaBits;
        break;
    }
  }
  const uint32_t fa = c.frame->at(x, y);
  uint32_t stored = 0;
  bool haveStored = false;
  if (c.destAlphaTest && c.frameBits != 24) {
    stored = c.frameBits == 32 ? gsLoad32(fa) : gsLoad16(fa);
    haveStored = true;
    const uint32_t bit = c.frameBits == 32 ? stored >> 31 : (stored >> 15) & 1;
    if (bit != c.destAlphaMode) return false;
  }
  if (c.depthTest || writeDepth) {
    const uint32_t za = c.depth->at(x, y);
    const uint32_t z = f.z > c.depthMax ? c.depthMax : f.z;
    if (c.depthTest && c.depthFunc != 1) {
      const uint32_t old = c.depthBits == 16 ? gsLoad16(za) : gsLoad32(za) & c.depthMax;
      const bool pass = c.depthFunc == 2 ? z >= old : (c.depthFunc == 3 ? z > old : false);
      if (!pass) return false;
    }
    if (writeDepth) {
      if (c.depthBits == 16) {
        gsStore16(za, z);
      } else if (c.depthBits == 24) {
        gsStore32(za, (gsLoad32(za) & 0xFF000000u) | z);
      } else {
        gsStore32(za, z);
      }
    }
  }
  if (!writeFrame) return true;
  if (c.blended && (!c.pabe || a >= 128)) {
    if (!haveStored) stored = c.frameBits == 16 ? gsLoad16(fa) : gsLoad32(fa);
    haveStored = true;
    const uint32_t d = gsFrameToRgba(c.frameBits, stored);
    const int32_t coef = static_cast<int32_t>(c.blendC == 0 ? a : (c.blendC == 1 ? d >> 24 : c.blendFix));
    r = gsBlendChannel(c, static_cast<int32_t>(r), static_cast<int32_t>(d & 0xFF), coef);
    g = gsBlendChannel(c, static_cast<int32_t>(g), static_cast<int32_t>((d >> 8) & 0xFF), coef);
    b = gsBlendChannel(c, static_cast<int32_t>(b), static_cast<int32_t>((d >> 16) & 0xFF), coef);
  }
  if (c.fba) a |= 0x80;
  uint32_t value;
  if (c.frameBits == 16) {
    value = r >> 3 | (g >> 3) << 5 | (b >> 3) << 10 | (a >> 7) << 15;
  } else {
    value = r | g << 8 | b << 16 | a << 24;
  }
  if (keep != 0) {
    if (!haveStored) stored = c.frameBits == 16 ? gsLoad16(fa) : gsLoad32(fa);
    value = (stored & keep) | (value & ~keep);
  }
  if (c.frameBits == 16) {
    gsStore16(fa, value);
  } else {
    gsStore32(fa, value);
  }
  gsWriterMapNote(c, x, y);
  return true;
}
