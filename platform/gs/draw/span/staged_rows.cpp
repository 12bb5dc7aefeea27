#include "platform/gs/draw/span/staged_rows.h"

#include <algorithm>

#include "platform/gs/draw_workers.h"
#include "platform/gs/draw/span/untextured_rows.h"
#include "platform/gs/draw/span/run_stages.h"
#include "platform/gs/draw/span/row_walk.h"
#include "platform/gs/draw/span/textured_rows.h"

namespace gs_detail {

// Where every span can go through one loop chosen for its context: no
// texture, fog, blending, destination alpha test or frame mask, and the depth
// test off, ALWAYS, GEQUAL or GREATER. Other contexts take the staged loops
// (stagedRowsFor), or pixel by pixel.
bool spanKernelFits(const GsDrawContext& c) {
  return !c.textured && !c.fogged && !c.blended && !(c.destAlphaTest && c.frameBits != 24) &&
         c.frameKeep == (c.frameBits == 24 ? 0xFF000000u : 0) && (!c.depthTest || c.depthFunc != 0);
}

namespace {

// The rows of a set-up triangle in a context that fits the span loops, with
// the depth test and both writes free of a branch per pixel: a pixel that
// fails writes back what it read. Each span goes by block rows (8 pixels of
// a 32-bit buffer, 16 of a 16-bit one lie side by side), one table look-up
// per buffer a run. Frame32 covers CT32 and CT24 (whose top byte is kept);
// DepthBits 32 covers Z32 and Z24 (likewise), 0 a depth buffer neither tested
// nor written; DepthTest 2 is GEQUAL, 3 GREATER, 0 a test that always
// passes (off or ALWAYS). The attributes live in locals so that the stores into local
// memory cannot alias them.
template <bool Frame32, int DepthBits, int DepthTest, bool Gouraud, bool AlphaTest>
[[gnu::noinline]] uint32_t kernelRows(const GsDrawContext& c, const SpanSetup& t) {
  using FrameWord = typename StoredWord<Frame32>::Type;
  using DepthWord = typename StoredWord<DepthBits != 16>::Type;
  constexpr uint32_t kRun = (Frame32 || DepthBits == 32) ? 8 : 16;
  const GsSwizzle& fb = *c.frame;
  const uint32_t fmask = fb.mask;
  const uint32_t fkeep = c.frameBits == 24 ? 0xFF000000u : 0;
  const uint32_t fbaBit = c.fba ? 0x80000000u : 0;
  const GsSwizzle* zb = c.depth;
  const uint32_t zmask = DepthBits != 0 ? zb->mask : 0;
  const uint32_t zmax = c.depthMax;
  const uint32_t zkeep = c.depthBits == 24 ? 0xFF000000u : 0;
  const uint32_t zwrite = c.depthWrite ? ~0u : 0u;
  const uint32_t flatRgba = t.flatRgba | fbaBit;
  const AlphaRule alphaRule = AlphaRule::of(c);
  RowWalk rows(t);
  Step32 zRow = t.z;
  Step32x4 cRow = t.colour;
  uint32_t written = 0;
  // The spans of a block of rows first, in a loop that holds only the edge
  // walkers; the pixels then go row by row, and each row prefetches the
  // exact span kPrefetchRows below (when it lies in the block).
  constexpr int64_t kBlockRows = 32;
  const int64_t ahead = t.lanes == 1 ? kPrefetchRows : int64_t{t.lanes} << kGsLaneShift;
  alignas(16) int32_t firsts[kBlockRows], lasts[kBlockRows];
  const int64_t lastOffset = t.px1 - t.px0;
  for (int64_t top = t.py0; top <= t.py1; top += kBlockRows) {
    const int64_t count = std::min(kBlockRows, t.py1 - top + 1);
    for (int64_t i = 0; i < count; ++i) {
      const Span span = rows.span();
      // Cut to the box's columns plus one, so that they fit 32 bits; an empty span stays empty.
      firsts[i] = static_cast<int32_t>(std::min(span.first, lastOffset + 1));
      lasts[i] = static_cast<int32_t>(std::max(span.last, int64_t{-1}));
      rows.step();
    }
    for (int64_t i = 0; i < count; ++i) {
      const int64_t py = top + i;
      if (i + ahead < count && py + ahead > t.prefetched && t.ownsRow(py) && firsts[i + ahead] <= lasts[i + ahead])
        prefetchSpan<kRun>(fb, DepthBits != 0 ? zb : nullptr, py + ahead, t.px0 + firsts[i + ahead],
                           t.px0 + lasts[i + ahead]);
      const int64_t first = firsts[i], last = lasts[i];
      if (first <= last && t.ownsRow(py)) {
        const uint32_t y = static_cast<uint32_t>(py) & (kGsCoordLimit - 1);
        const uint32_t frow = fb.row[y], zrow = DepthBits != 0 ? zb->row[y] : 0;
        const uint32_t x1 = static_cast<uint32_t>(t.px0 + last);
        Step32 z = zRow;
        Step32x4 colour = cRow;
        if (DepthBits != 0) z.skipX(first);
        if (Gouraud) colour.skipX(first);
        for (uint32_t x = static_cast<uint32_t>(t.px0 + first); x <= x1;) {
          const uint32_t n = std::min(kRun - (x & (kRun - 1)), x1 - x + 1);
          FrameWord* fp = reinterpret_cast<FrameWord*>(gsMem() + ((frow + fb.col[x]) & fmask));
          DepthWord* zp =
              DepthBits != 0 ? reinterpret_cast<DepthWord*>(gsMem() + ((zrow + zb->col[x]) & zmask)) : nullptr;
          for (uint32_t k = 0; k < n; ++k) {
            // All ones when the pixel passes; the writes select by mask, not by branch.
            uint32_t rgba = flatRgba;
            if constexpr (Gouraud) rgba = colour.rgba();
            // Alpha: the fragment's own, before FBA sets its top bit.
            uint32_t alive = ~0u, zOk = ~0u, fOk = ~0u, fKeep = 0;
            if constexpr (AlphaTest) {
              const uint32_t aPass = alphaRule.passes(Gouraud ? rgba >> 24 : t.flatRgba >> 24);
              alive = aPass | alphaRule.alive;
              zOk = aPass | alphaRule.depth;
              fOk = (aPass | alphaRule.frame) & alive;
              fKeep = ~aPass & alphaRule.keep;
            }
            if constexpr (Gouraud) {
              rgba |= fbaBit;
              colour.stepX();
            }
            uint32_t pass = alive;
            if constexpr (DepthBits != 0) {
              const uint32_t zv = z.q > zmax ? zmax : z.q;
              const uint32_t old = zp[k];
              if constexpr (DepthTest == 2) pass &= zv >= (old & zmax) ? ~0u : 0u;
              if constexpr (DepthTest == 3) pass &= zv > (old & zmax) ? ~0u : 0u;
              const uint32_t take = pass & zwrite & zOk;
              zp[k] = static_cast<DepthWord>((old & ~take) | (((old & zkeep) | zv) & take));
              z.stepX();
            }
            const uint32_t old = fp[k];
            const uint32_t take = pass & fOk & ~(fkeep | fKeep);
            if constexpr (Frame32) {
              fp[k] = (old & ~take) | (rgba & take);
            } else {
              const uint32_t v =
                  (rgba & 0xF8) >> 3 | (rgba & 0xF800) >> 6 | (rgba & 0xF80000) >> 9 | (rgba >> 31) << 15;
              fp[k] = static_cast<FrameWord>((old & ~take) | (v & take));
            }
            written += pass & 1;
          }
          x += n;
        }
      }
      if (DepthBits != 0) zRow.stepY();
      if (Gouraud) cRow.stepY();
    }
  }
  return written;
}

}  // namespace


namespace {

template <int DepthTest, bool Gouraud, bool AlphaTest>
KernelRowsFn kernelRowsTested(const GsDrawContext& c) {
  if (c.frameBits != 16)
    return c.depthBits != 16 ? kernelRows<true, 32, DepthTest, Gouraud, AlphaTest>
                             : kernelRows<true, 16, DepthTest, Gouraud, AlphaTest>;
  return c.depthBits != 16 ? kernelRows<false, 32, DepthTest, Gouraud, AlphaTest>
                           : kernelRows<false, 16, DepthTest, Gouraud, AlphaTest>;
}

template <bool Gouraud, bool AlphaTest>
KernelRowsFn kernelRowsShaded(const GsDrawContext& c) {
  if (!c.depthTest && !c.depthWrite)
    return c.frameBits != 16 ? kernelRows<true, 0, 0, Gouraud, AlphaTest> : kernelRows<false, 0, 0, Gouraud, AlphaTest>;
  if (!c.depthTest || c.depthFunc == 1) return kernelRowsTested<0, Gouraud, AlphaTest>(c);
  return c.depthFunc == 2 ? kernelRowsTested<2, Gouraud, AlphaTest>(c) : kernelRowsTested<3, Gouraud, AlphaTest>(c);
}

}  // namespace

namespace {

KernelRowsFn kernelRowsScalar(const GsDrawContext& c) {
  if (c.alphaTest) return c.gouraud ? kernelRowsShaded<true, true>(c) : kernelRowsShaded<false, true>(c);
  return c.gouraud ? kernelRowsShaded<true, false>(c) : kernelRowsShaded<false, false>(c);
}

// A triangle whose box is narrower than this and whose rows step a depth
// or colours goes pixel by pixel: on rows of a few pixels the vector rows'
// lane steps (made per triangle, moved to each row's first pixel) cost more
// than their runs save.
constexpr int64_t kVectorBoxWidth = 16;

uint32_t kernelRowsByWidth(const GsDrawContext& c, const SpanSetup& t) {
  const bool steps = c.depthTest || c.depthWrite || (c.gouraud && !colourIsConstant(t.colour));
  if (steps && t.px1 - t.px0 < kVectorBoxWidth) return kernelRowsScalar(c)(c, t);
  return kernelVectorRows(c, t);
}

}  // namespace

KernelRowsFn kernelRowsFor(const GsDrawContext& c) {
  return kernelVectorFits(c) ? kernelRowsByWidth : kernelRowsScalar(c);
}

// ---- Textured spans --------------------------------------------------------
//
// A textured span goes in runs of one block row (as the untextured spans do),
// each run through stages chosen once per triangle: texture coordinates, then
// texels (one loop per texel format and filter), then texture function and
// fog, then tests, blend and writes pixel by pixel in order. Staging reads
// every texel of a run before writing its pixels, so it is taken only when
// the texture's memory keeps apart from the frame and depth buffers.

namespace {

// ALPHA and COLCLAMP as gsBlendChannel reads them, in locals.
struct BlendRule {
  uint32_t a, b, c, d, fix;
  bool clamp;

  static BlendRule of(const GsDrawContext& c) {
    return {c.blendA, c.blendB, c.blendC, c.blendD, c.blendFix, c.colourClamp};
  }
  GS_HOT uint32_t channel(int32_t cs, int32_t cd, int32_t coef) const {
    const int32_t x = a == 0 ? cs : (a == 1 ? cd : 0);
    const int32_t y = b == 0 ? cs : (b == 1 ? cd : 0);
    const int32_t z = d == 0 ? cs : (d == 1 ? cd : 0);
    const int32_t v = (((x - y) * coef) >> 7) + z;
    if (clamp) return v < 0 ? 0 : (v > 255 ? 255 : static_cast<uint32_t>(v));
    return static_cast<uint32_t>(v) & 0xFF;
  }
};

// The n pixels' incoming depths of a run from z (saturated at zmax), z left
// past the run; whether any of them passes the depth test (greater or
// greater-or-equal) against the depth buffer as it stands.
template <typename DepthWord>
GS_HOT bool depthRun(const DepthWord* zp, uint32_t zmax, uint64_t ge, bool always, Step32& z, uint32_t* zv,
                     uint32_t n) {
  bool any = always;
  for (uint32_t k = 0; k < n; ++k) {
    zv[k] = z.q > zmax ? zmax : z.q;
    any |= uint64_t{zv[k]} + ge > (zp[k] & zmax);
    z.stepX();
  }
  return any;
}

// A run's colours channel by channel (each 0-255) and fog coefficients, as
// the vector stages take them.
struct RunColours {
  alignas(16) uint16_t r[kMaxRun], g[kMaxRun], b[kMaxRun], a[kMaxRun], fog[kMaxRun];
};

// The rows of a set-up triangle in stages: Frame32 covers CT32 and CT24,
// DepthBits 32 covers Z32 and Z24, 0 a depth buffer neither tested nor
// written; every other part of the context is decided per run or by mask.
// Untextured, a run skips the coordinate, texel and texture-function stages:
// this is the path of blended and fogged untextured triangles (shadows, dust).
template <bool Frame32, int DepthBits, bool AlphaTest, bool Textured>
[[gnu::noinline]] uint32_t stagedRows(const GsDrawContext& c, const SpanSetup& t, const TextureSetup& ts) {
  using FrameWord = typename StoredWord<Frame32>::Type;
  using DepthWord = typename StoredWord<DepthBits != 16>::Type;
  constexpr uint32_t kRun = (Frame32 || DepthBits == 32) ? 8 : 16;
  const GsSwizzle& fb = *c.frame;
  const uint32_t fmask = fb.mask;
  const GsSwizzle* zb = c.depth;
  const uint32_t zmask = DepthBits != 0 ? zb->mask : 0;
  const uint32_t zmax = c.depthMax;
  const uint32_t zkeep = c.depthBits == 24 ? 0xFF000000u : 0;
  const uint64_t ge = c.depthFunc == 2 ? 1 : 0;
  const bool always = !c.depthTest || c.depthFunc == 1;
  const uint32_t zwrite = c.depthWrite ? ~0u : 0u;
  const bool destTest = c.destAlphaTest && c.frameBits != 24;
  const uint32_t destMode = c.destAlphaMode;
  const bool blended = c.blended, blendAll = c.blended && !c.pabe;
  const uint32_t fbaBit = c.fba ? 0x80 : 0;
  const uint32_t frameBits = c.frameBits, frameKeep = c.frameKeep;
  const AlphaRule alphaRule = AlphaRule::of(c);
  // The context's parts the loops read, in locals: the stores into local
  // memory could otherwise alias them and force reloads every pixel.
  const GsTexture tex = c.texture;
  const BlendRule blend = BlendRule::of(c);
  const bool gouraud = c.gouraud, fogged = c.fogged;
  const uint32_t fogR = c.fogR, fogG = c.fogG, fogB = c.fogB;
  const TextureSetup st = ts;
  const uint32_t flatRgba = t.flatRgba;
  RowWalk rows(t);
  Step32 zRow = t.z, uRow = ts.u, vRow = ts.v, fogRow = ts.fog;
  Step32x4 cRow = t.colour;
  const bool blendAhead = blended && st.blendAhead;
  const GsBlendRule blendLanes{blend.a, blend.b, blend.c, blend.d, blend.fix, blend.clamp, blendAll};
  const GsShadeRule shadeRule{Textured, tex.tfx, tex.tcc, fogged, fogR, fogG, fogB};
  GsWriteRule writeRule{};
  writeRule.zmax = zmax;
  writeRule.zkeep = zkeep;
  writeRule.depth = DepthBits != 0;
  writeRule.always = always;
  writeRule.ge = ge != 0;
  writeRule.zwrite = zwrite != 0;
  writeRule.frameKeep = frameKeep;
  writeRule.fba = fbaBit;
  writeRule.destTest = destTest;
  writeRule.destMode = destMode;
  writeRule.alphaTest = AlphaTest;
  writeRule.alphaLo = alphaRule.lo;
  writeRule.alphaHi = alphaRule.hi;
  writeRule.alphaInvert = alphaRule.invert;
  writeRule.alphaAlive = alphaRule.alive;
  writeRule.alphaDepth = alphaRule.depth;
  writeRule.alphaFrame = alphaRule.frame;
  writeRule.alphaKeep = alphaRule.keep;
  uint32_t written = 0;
  alignas(16) int32_t u16[kMaxRun], v16[kMaxRun];
  alignas(16) uint32_t texel[kMaxRun], zv[kMaxRun], dest[kMaxRun] = {};
  RunColours run{};
  for (int64_t py = t.py0; py <= t.py1; ++py) {
    const bool owned = t.ownsRow(py);
    const auto [first, last] =
        owned ? rows.spanPrefetchingAhead<kRun>(fb, DepthBits != 0 ? zb : nullptr, py) : Span{1, 0};
    if (!owned) rows.pass();
    if (first <= last) {
      const uint32_t y = static_cast<uint32_t>(py) & (kGsCoordLimit - 1);
      const uint32_t frow = fb.row[y], zrow = DepthBits != 0 ? zb->row[y] : 0;
      const uint32_t x0 = static_cast<uint32_t>(t.px0 + first), x1 = static_cast<uint32_t>(t.px0 + last);
      Step32 z = zRow, u = uRow, v = vRow, fog = fogRow;
      Step32x4 colour = cRow;
      if (DepthBits != 0) z.skipX(first);
      if (gouraud) colour.skipX(first);
      if (st.fogSteps) fog.skipX(first);
      if (Textured && st.uv) {
        u.skipX(first);
        v.skipX(first);
      }
      // The STQ sums at the span's first pixel, as the pixel-by-pixel path forms them.
      GsStqRow stq{0, 0, 0, st.stepS, st.stepT, st.stepQ, st.inv, static_cast<double>(tex.width),
                   static_cast<double>(tex.height)};
      if (Textured && !st.uv) st.addStqAt(t.px0 + first, py, stq.s, stq.t, stq.q);
      for (uint32_t x = x0; x <= x1;) {
        const uint32_t n = std::min(kRun - (x & (kRun - 1)), x1 - x + 1);
        // A run whose every pixel fails the depth test changes no byte and counts no pixel,
        // whatever its texels: it only takes its steps.
        DepthWord* zp =
            DepthBits != 0 ? reinterpret_cast<DepthWord*>(gsMem() + ((zrow + zb->col[x]) & zmask)) : nullptr;
        if constexpr (DepthBits != 0) {
          if (!depthRun<DepthWord>(zp, zmax, ge, always, z, zv, n)) {
            if (Textured && st.uv) {
              u.skipX(n);
              v.skipX(n);
            }
            if (gouraud) colour.skipX(n);
            if (st.fogSteps) fog.skipX(n);
            x += n;
            continue;
          }
        }
        if constexpr (Textured) {
          // Texture coordinates.
          if (st.uv) {
            for (uint32_t k = 0; k < n; ++k) {
              u16[k] = static_cast<int32_t>(u.q);
              v16[k] = static_cast<int32_t>(v.q);
              u.stepX();
              v.stepX();
            }
          } else {
            gsStqRun(stq, x - x0, u16, v16, n);
          }
          // Texels.
          st.sample(tex, st.wrapS, st.wrapT, u16, v16, texel, n);
        }
        // Vertex colour and fog per pixel, then texture function and fog channel by channel.
        for (uint32_t k = 0; k < n; ++k) {
          if (gouraud) {
            run.r[k] = colour.q[0];
            run.g[k] = colour.q[1];
            run.b[k] = colour.q[2];
            run.a[k] = colour.q[3];
            colour.stepX();
          } else {
            run.r[k] = flatRgba & 0xFF;
            run.g[k] = flatRgba >> 8 & 0xFF;
            run.b[k] = flatRgba >> 16 & 0xFF;
            run.a[k] = flatRgba >> 24;
          }
          run.fog[k] = st.fogSteps ? fog.q : st.flatFog;
          if (st.fogSteps) fog.stepX();
        }
        if (Textured || fogged) gsShadeRun(shadeRule, texel, run.fog, run.r, run.g, run.b, run.a, n);
        FrameWord* fp = reinterpret_cast<FrameWord*>(gsMem() + ((frow + fb.col[x]) & fmask));
        // 32-bit frame and depth words apart from each other in this run:
        // no pixel's writes reach another's reads, so the run's tests,
        // blend and writes go in vector lanes on copies of its words.
        if constexpr (Frame32 && DepthBits != 16) {
          const auto fAt = reinterpret_cast<uintptr_t>(fp), zAt = reinterpret_cast<uintptr_t>(zp);
          if (DepthBits == 0 || fAt + 4 * n <= zAt || zAt + 4 * n <= fAt) {
            alignas(64) uint32_t fWords[kMaxRun] = {}, zWords[kMaxRun] = {};
            for (uint32_t k = 0; k < n; ++k) fWords[k] = fp[k];
            if constexpr (DepthBits != 0) {
              for (uint32_t k = 0; k < n; ++k) zWords[k] = zp[k];
            }
            if (blended) {
              if (frameBits == 24) {
                for (uint32_t k = 0; k < n; ++k) dest[k] = (fWords[k] & 0xFFFFFF) | 0x80000000u;
                gsBlendRun(blendLanes, dest, run.r, run.g, run.b, run.a, n);
              } else {
                gsBlendRun(blendLanes, fWords, run.r, run.g, run.b, run.a, n);
              }
            }
            written += gsWriteRun32(writeRule, run.r, run.g, run.b, run.a, zv, fWords, zWords, n);
            for (uint32_t k = 0; k < n; ++k) fp[k] = fWords[k];
            if constexpr (DepthBits != 0) {
              if (zwrite != 0) {
                for (uint32_t k = 0; k < n; ++k) zp[k] = zWords[k];
              }
            }
            x += n;
            continue;
          }
        }
        // Tests, blend and writes, pixel by pixel in order.
        if (blendAhead) {
          for (uint32_t k = 0; k < n; ++k) dest[k] = gsFrameToRgba(frameBits, fp[k]);
          gsBlendRun(blendLanes, dest, run.r, run.g, run.b, run.a, n);
        }
        for (uint32_t k = 0; k < n; ++k) {
          uint32_t r = run.r[k], g = run.g[k], b = run.b[k], a = run.a[k];
          uint32_t pass = ~0u, zOk = ~0u, fOk = ~0u, keep = frameKeep;
          if constexpr (AlphaTest) {
            const uint32_t aPass = alphaRule.passes(a);
            pass = aPass | alphaRule.alive;
            zOk = aPass | alphaRule.depth;
            fOk = aPass | alphaRule.frame;
            keep |= ~aPass & alphaRule.keep;
          }
          // The frame word as the destination alpha test reads it, before
          // the depth write, and as it stands after it: where the depth
          // buffer lies on the frame, the depth write may have changed it.
          // A pixel that writes no colour leaves the word as the depth
          // write left it; blend and kept bits read the word as the
          // pixel-by-pixel path does (before the depth write when the
          // destination alpha test read it, else after).
          const uint32_t before = fp[k];
          if (destTest) {
            const uint32_t bit = Frame32 ? before >> 31 : (before >> 15) & 1;
            pass &= bit == destMode ? ~0u : 0u;
          }
          if constexpr (DepthBits != 0) {
            const uint32_t old = zp[k];
            pass &= (always | (uint64_t{zv[k]} + ge > (old & zmax))) ? ~0u : 0u;
            const uint32_t take = pass & zwrite & zOk;
            zp[k] = static_cast<DepthWord>((old & ~take) | (((old & zkeep) | zv[k]) & take));
          }
          const uint32_t now = fp[k];
          const uint32_t stored = destTest ? before : now;
          if (!blendAhead && (blendAll || (blended && a >= 128))) {
            const uint32_t d = gsFrameToRgba(frameBits, stored);
            const int32_t coef = static_cast<int32_t>(blend.c == 0 ? a : (blend.c == 1 ? d >> 24 : blend.fix));
            r = blend.channel(static_cast<int32_t>(r), static_cast<int32_t>(d & 0xFF), coef);
            g = blend.channel(static_cast<int32_t>(g), static_cast<int32_t>((d >> 8) & 0xFF), coef);
            b = blend.channel(static_cast<int32_t>(b), static_cast<int32_t>((d >> 16) & 0xFF), coef);
          }
          a |= fbaBit;
          const uint32_t take = pass & fOk;
          if constexpr (Frame32) {
            const uint32_t value = r | g << 8 | b << 16 | a << 24;
            fp[k] = (now & ~take) | (((stored & keep) | (value & ~keep)) & take);
          } else {
            const uint32_t value = r >> 3 | (g >> 3) << 5 | (b >> 3) << 10 | (a >> 7) << 15;
            fp[k] = static_cast<FrameWord>((now & ~take) | (((stored & keep) | (value & ~keep)) & take));
          }
          written += pass & 1;
        }
        x += n;
      }
    }
    rows.step();
    if (DepthBits != 0) zRow.stepY();
    if (gouraud) cRow.stepY();
    if (st.fogSteps) fogRow.stepY();
    if (Textured && st.uv) {
      uRow.stepY();
      vRow.stepY();
    }
  }
  return written;
}

template <bool AlphaTest, bool Textured>
StagedRowsFn stagedRowsOf(const GsDrawContext& c) {
  const bool frame32 = c.frameBits != 16;
  if (!c.depthTest && !c.depthWrite)
    return frame32 ? stagedRows<true, 0, AlphaTest, Textured> : stagedRows<false, 0, AlphaTest, Textured>;
  if (frame32)
    return c.depthBits != 16 ? stagedRows<true, 32, AlphaTest, Textured> : stagedRows<true, 16, AlphaTest, Textured>;
  return c.depthBits != 16 ? stagedRows<false, 32, AlphaTest, Textured> : stagedRows<false, 16, AlphaTest, Textured>;
}

// A textured triangle whose texels come from the decoded copy goes through
// the vector rows; one sampled through the address tables (its copy not
// ready) through the staged loop.
template <bool AlphaTest, int DepthBits>
uint32_t vectorOrStagedRows(const GsDrawContext& c, const SpanSetup& t, const TextureSetup& ts) {
  if (ts.sample == sampleCopyRun<true> || ts.sample == sampleCopyRun<false>) return vectorRows(c, t, ts);
  return stagedRows<true, DepthBits, AlphaTest, true>(c, t, ts);
}

template <bool AlphaTest>
StagedRowsFn vectorOrStagedRowsOf(const GsDrawContext& c) {
  return !c.depthTest && !c.depthWrite ? vectorOrStagedRows<AlphaTest, 0> : vectorOrStagedRows<AlphaTest, 32>;
}

}  // namespace

StagedRowsFn stagedRowsFor(const GsDrawContext& c) {
  if (vectorRowsFit(c)) return c.alphaTest ? vectorOrStagedRowsOf<true>(c) : vectorOrStagedRowsOf<false>(c);
  if (c.textured) return c.alphaTest ? stagedRowsOf<true, true>(c) : stagedRowsOf<false, true>(c);
  return c.alphaTest ? stagedRowsOf<true, false>(c) : stagedRowsOf<false, false>(c);
}

}  // namespace gs_detail
