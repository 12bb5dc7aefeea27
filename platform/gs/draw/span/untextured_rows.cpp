// Compiled once per instruction set (foreach_target re-includes this file).
// Untextured rows in vector registers: see untextured_rows.h.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/gs/draw/span/untextured_rows.cpp"
#include "platform/gs/draw/span/untextured_rows.h"

#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>

#include "platform/gs/draw/span/row_walk.h"
#include "platform/gs/draw/span/word_lanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace qm_gs_kernel {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;
using gs_detail::AlphaRule;
using gs_detail::RowWalk;
using gs_detail::Span;
using gs_detail::SpanSetup;
using gs_detail::Step32;
using gs_detail::LaneSteps;
using qm_gs_words::HWY_NAMESPACE::D;
using qm_gs_words::HWY_NAMESPACE::DU;
using qm_gs_words::HWY_NAMESPACE::kLanesMax;
using qm_gs_words::HWY_NAMESPACE::lanesOf;
using qm_gs_words::HWY_NAMESPACE::loadWords;
using qm_gs_words::HWY_NAMESPACE::storeWords;
using qm_gs_words::HWY_NAMESPACE::U;
using qm_gs_words::HWY_NAMESPACE::V;
using qm_gs_words::HWY_NAMESPACE::Word;

// The rows of a set-up triangle. Depth: a 32-bit depth buffer tested or
// written, DepthTest 0 (passes), 2 (GEQUAL) or 3 (GREATER).
template <bool Depth, int DepthTest, bool Gouraud, bool AlphaTest>
uint32_t Rows(const GsDrawContext& c, const SpanSetup& t) {
  const D d;
  const DU du;
  const size_t lanes = hn::Lanes(d);
  constexpr uint32_t kRun = 8;
  const GsSwizzle& fb = *c.frame;
  const GsSwizzle* zb = c.depth;
  const uint32_t fmask = fb.mask, zmask = Depth ? zb->mask : 0;
  const AlphaRule alpha = AlphaRule::of(c);

  const U ones = hn::Set(du, ~0u), zeroU = hn::Zero(du);
  const U zmaxV = hn::Set(du, c.depthMax), zkeepV = hn::Set(du, c.depthBits == 24 ? 0xFF000000u : 0);
  const U zwriteV = hn::Set(du, c.depthWrite ? ~0u : 0u);
  const U frameKeepV = hn::Set(du, c.frameBits == 24 ? 0xFF000000u : 0);
  const U fbaV = hn::Set(du, c.fba ? 0x80000000u : 0);
  const U flatV = hn::Set(du, t.flatRgba | (c.fba ? 0x80000000u : 0));
  const V zero = hn::Zero(d), byte = hn::Set(d, 0xFF);
  const V alphaLo = hn::Set(d, alpha.lo), alphaHi = hn::Set(d, alpha.hi);
  const U invert = hn::Set(du, alpha.invert), alive = hn::Set(du, alpha.alive);
  const U depthOk = hn::Set(du, alpha.depth), frameOk = hn::Set(du, alpha.frame), keepBits = hn::Set(du, alpha.keep);
  // A flat triangle's alpha test is the same for every pixel.
  const U flatPass = hn::Set(du, alpha.passes(t.flatRgba >> 24));

  LaneSteps zL;
  gs_detail::ColourLaneSteps colourL;
  if (Depth) zL.of(t.z);
  if (Gouraud) {
    colourL.of(t.colour);
  }

  RowWalk rows(t);
  Step32 zRow = t.z;
  gs_detail::Step32x4 cRow = t.colour;
  uint32_t written = 0;
  for (int64_t py = t.py0; py <= t.py1; ++py) {
    const bool owned = t.ownsRow(py);
    const auto [first, last] = owned ? rows.spanPrefetchingAhead<kRun>(fb, Depth ? zb : nullptr, py) : Span{1, 0};
    if (!owned) rows.pass();
    if (first <= last) {
      const uint32_t y = static_cast<uint32_t>(py) & (kGsCoordLimit - 1);
      const uint32_t frow = fb.row[y], zrow = Depth ? zb->row[y] : 0;
      const uint32_t x1 = static_cast<uint32_t>(t.px0 + last);
      Step32 z = zRow;
      gs_detail::Step32x4 colour = cRow;
      if (Depth) zL.skip(z, first);
      if (Gouraud) colourL.skip(colour, first);
      for (uint32_t x = static_cast<uint32_t>(t.px0 + first); x <= x1;) {
        const uint32_t n = std::min(kRun - (x & (kRun - 1)), x1 - x + 1);
        Word* fp = reinterpret_cast<Word*>(gsMem() + ((frow + fb.col[x]) & fmask));
        Word* zp = Depth ? reinterpret_cast<Word*>(gsMem() + ((zrow + zb->col[x]) & zmask)) : nullptr;
        for (size_t k = 0; k < n; k += lanes) {
          const size_t m = std::min<size_t>(lanes, n - k);
          U rgba = flatV, pass = ones, zOk = ones, fOk = ones, keep = frameKeepV;
          V a = zero;
          if constexpr (Gouraud) {
            // Each channel clamped to 0-255, as the span kernel packs them.
            const auto channel = [&](int i) HWY_ATTR __attribute__((always_inline)) {
              return hn::Min(hn::Max(lanesOf(d, gs_detail::channelOf(colour, i), colourL.channel[i], k), zero), byte);
            };
            a = channel(3);
            const U r = hn::BitCast(du, channel(0)), g = hn::BitCast(du, channel(1)), b = hn::BitCast(du, channel(2));
            rgba = hn::Or(hn::Or(r, hn::ShiftLeft<8>(g)),
                          hn::Or(hn::ShiftLeft<16>(b), hn::Or(hn::ShiftLeft<24>(hn::BitCast(du, a)), fbaV)));
          }
          if constexpr (AlphaTest) {
            U aPass = flatPass;
            if constexpr (Gouraud) {
              const U inside = hn::BitCast(
                  du, hn::VecFromMask(d, hn::And(hn::Not(hn::Lt(a, alphaLo)), hn::Not(hn::Gt(a, alphaHi)))));
              aPass = hn::Xor(inside, invert);
            }
            pass = hn::Or(aPass, alive);
            zOk = hn::Or(aPass, depthOk);
            fOk = hn::And(hn::Or(aPass, frameOk), pass);
            keep = hn::Or(keep, hn::AndNot(aPass, keepBits));
          }
          if constexpr (Depth) {
            const U zv = hn::Min(hn::BitCast(du, lanesOf(d, z, zL, k)), zmaxV);
            const U old = loadWords(du, zp + k, m);
            const U held = hn::And(old, zmaxV);
            if constexpr (DepthTest == 2) pass = hn::And(pass, hn::VecFromMask(du, hn::Not(hn::Lt(zv, held))));
            if constexpr (DepthTest == 3) pass = hn::And(pass, hn::VecFromMask(du, hn::Gt(zv, held)));
            const U take = hn::And(hn::And(pass, zwriteV), zOk);
            storeWords(du, hn::Or(hn::AndNot(take, old), hn::And(hn::Or(hn::And(old, zkeepV), zv), take)), zp + k, m);
          }
          // Read after the depth words are written, as pixel by pixel: where the
          // depth buffer lies on the frame, a pixel's depth word is no other
          // pixel's frame word in the run (both lie at the same place of a block row).
          const U stored = loadWords(du, fp + k, m);
          const U take = hn::AndNot(keep, hn::And(pass, fOk));
          storeWords(du, hn::Or(hn::AndNot(take, stored), hn::And(rgba, take)), fp + k, m);
          written += static_cast<uint32_t>(hn::CountTrue(du, hn::And(hn::FirstN(du, m), hn::Ne(pass, zeroU))));
        }
        x += n;
        // The attributes move on only for a run still to come in this row.
        if (x > x1) break;
        if (Depth) zL.advance(z, n);
        if (Gouraud) {
          colourL.advance(colour, n);
        }
      }
    }
    rows.step();
    if (Depth) zRow.stepY();
    if (Gouraud) cRow.stepY();
  }
  return written;
}

template <bool Gouraud, bool AlphaTest>
uint32_t RowsShaded(const GsDrawContext& c, const SpanSetup& t) {
  if (!c.depthTest && !c.depthWrite) return Rows<false, 0, Gouraud, AlphaTest>(c, t);
  if (!c.depthTest || c.depthFunc == 1) return Rows<true, 0, Gouraud, AlphaTest>(c, t);
  return c.depthFunc == 2 ? Rows<true, 2, Gouraud, AlphaTest>(c, t) : Rows<true, 3, Gouraud, AlphaTest>(c, t);
}

uint32_t KernelRows(const GsDrawContext& c, const SpanSetup& t) {
  if (c.gouraud && gs_detail::colourIsConstant(t.colour)) {
    // One colour over the whole triangle (equal at its vertices): drawn
    // flat in that colour, packed as the Gouraud rows pack it.
    SpanSetup flat = t;
    flat.flatRgba = t.colour.rgba();
    return c.alphaTest ? RowsShaded<false, true>(c, flat) : RowsShaded<false, false>(c, flat);
  }
  if (c.alphaTest) return c.gouraud ? RowsShaded<true, true>(c, t) : RowsShaded<false, true>(c, t);
  return c.gouraud ? RowsShaded<true, false>(c, t) : RowsShaded<false, false>(c, t);
}

}  // namespace HWY_NAMESPACE
}  // namespace qm_gs_kernel
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace qm_gs_kernel {
HWY_EXPORT(KernelRows);
}  // namespace qm_gs_kernel

namespace gs_detail {

bool kernelVectorFits(const GsDrawContext& c) {
  return c.frameBits != 16 && (!(c.depthTest || c.depthWrite) || c.depthBits != 16);
}

uint32_t kernelVectorRows(const GsDrawContext& c, const SpanSetup& t) {
  return HWY_DYNAMIC_DISPATCH(qm_gs_kernel::KernelRows)(c, t);
}

}  // namespace gs_detail
#endif  // HWY_ONCE
