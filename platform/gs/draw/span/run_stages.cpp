// Compiled once per instruction set (foreach_target re-includes this file).
// The project builds with -ffp-contract=off, which this file relies on: a
// fused S + stepS x is rounded once where the pixel-by-pixel path rounds twice.
#undef HWY_TARGET_INCLUDE
// Must name this very file, since foreach_target.h includes the path given here for each further
// instruction set.
#define HWY_TARGET_INCLUDE "platform/gs/draw/span/run_stages.cpp"
#include "platform/gs/draw/span/run_stages.h"

#include <algorithm>

#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "platform/gs/draw/span/shade_lanes-inl.h"
#include "platform/gs/draw/span/texel_lanes-inl.h"

// Turns runs of pixels into texel coordinates, texels, shaded and blended colours, and finally
// tested frame and depth words. The staged loop calls the stages in that order, passing colours
// along in 16-bit channel arrays that shading and blending change in place. Each stage spreads its
// rule over vectors, then steps through the run a whole vector at a time. The stages are compiled
// per instruction set, while the plain functions at the end exist once and pick a copy through
// Highway's tables. The one state shared between calls is Highway's process-wide choice of target.
HWY_BEFORE_NAMESPACE();
namespace qm_gs_span {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Runs of 32-bit pixels hold at most 8 (a block row), so the stages on
// 32-bit lanes take 8 at most: a wider vector would be half empty, and a
// wider gather costs more than the texels it brings.
using Lanes32 = hn::CappedTag<uint32_t, 8>;

// The STQ stage in vectors of tag D: a run of up to four pixels takes four
// lanes, so that a wider vector does not divide for lanes past the run.
template <class D>
HWY_INLINE void StqLanes(D d, const GsStqRow& row, uint32_t at, int32_t* u16, int32_t* v16, uint32_t n) {
  // Rebind keeps the lane count, so each double has one int32 to land in.
  const hn::Rebind<int32_t, D> di;
  const size_t lanes = hn::Lanes(d);
  const auto s0 = hn::Set(d, row.s), t0 = hn::Set(d, row.t), q0 = hn::Set(d, row.q);
  const auto stepS = hn::Set(d, row.stepS), stepT = hn::Set(d, row.stepT), stepQ = hn::Set(d, row.stepQ);
  const auto inv = hn::Set(d, row.inv), width = hn::Set(d, row.width), height = hn::Set(d, row.height);
  const auto sixteen = hn::Set(d, 16.0), lo = hn::Set(d, -1073741824.0), hi = hn::Set(d, 1073741824.0);
  // Sixteenths of a texel, rounded down; outside +-2^30 (or NaN) 0. Below
  // 2^30 the floor is exact and fits 32 bits.
  const auto fixed = [&](decltype(s0) w) {
    // Both comparisons are false for NaN, and an infinity from a zero Q fails one of them, so such
    // lanes become 0 before the conversion to integers.
    const auto usable = hn::And(hn::Gt(w, lo), hn::Lt(w, hi));
    return hn::DemoteTo(di, hn::Floor(hn::IfThenElseZero(usable, w)));
  };
  for (size_t k = 0; k < n; k += lanes) {
    // Positions come from the index, not from a running sum, so rounding does not depend on the
    // vector width: at = 8, k = 4 with four lanes gives 12, 13, 14, 15.
    const auto x = hn::Add(hn::Set(d, static_cast<double>(at + k)), hn::Iota(d, 0));
    // The order step times x, plus start, times inv must stay: inv cancels in S / Q on paper, but
    // regrouping would change the rounding.
    const auto q = hn::Mul(hn::Add(q0, hn::Mul(stepQ, x)), inv);
    const auto s = hn::Mul(hn::Add(s0, hn::Mul(stepS, x)), inv);
    const auto t = hn::Mul(hn::Add(t0, hn::Mul(stepT, x)), inv);
    // S / Q = 0.5 on a texture 64 wide gives 0.5 * 64 * 16 = 512, which is texel 32 with no
    // fraction.
    hn::StoreU(fixed(hn::Mul(hn::Mul(hn::Div(s, q), width), sixteen)), di, u16 + k);
    hn::StoreU(fixed(hn::Mul(hn::Mul(hn::Div(t, q), height), sixteen)), di, v16 + k);
  }
}

void StqRun(const GsStqRow& row, uint32_t at, int32_t* u16, int32_t* v16, uint32_t n) {
  if (n <= 4) {
    StqLanes(hn::CappedTag<double, 4>(), row, at, u16, v16, n);
  } else {
    StqLanes(hn::ScalableTag<double>(), row, at, u16, v16, n);
  }
}

// Works in signed lanes because X - Y can be negative. Both the blended and the unblended colour
// are at hand for each lane, and a mask picks one. Alpha is only read, so WriteRun32 can still
// test the source alpha afterwards.
void BlendRun(const GsBlendRule& rule, const uint32_t* dest, uint16_t* r, uint16_t* g, uint16_t* b, const uint16_t* a,
              uint32_t n) {
  const hn::ScalableTag<int32_t> d;
  const hn::Rebind<uint16_t, decltype(d)> d16;
  const hn::RebindToUnsigned<decltype(d)> du;
  using V = hn::Vec<decltype(d)>;
  const size_t lanes = hn::Lanes(d);
  const V zero = hn::Zero(d), byte = hn::Set(d, 0xFF), fix = hn::Set(d, static_cast<int32_t>(rule.fix));
  // The rule's choices are the draw's: each is one branch a run, not a lane.
  const auto pick = [zero](uint32_t mode, V cs, V cd) { return mode == 0 ? cs : (mode == 1 ? cd : zero); };
  const auto channel = [&](V cs, V cd, V coef) {
    // The shift is arithmetic and rounds down, so a product of -1 gives -1, not 0; a division by
    // 128 would differ for negative products.
    const V v = hn::Add(hn::ShiftRight<7>(hn::Mul(hn::Sub(pick(rule.a, cs, cd), pick(rule.b, cs, cd)), coef)),
                        pick(rule.d, cs, cd));
    // With 200 * 128 >> 7 over a destination of 100 the sum is 300: clamped it becomes 255, cut to
    // 8 bits it becomes 44.
    return rule.clamp ? hn::Min(hn::Max(v, zero), byte) : hn::And(v, byte);
  };
  for (size_t k = 0; k < n; k += lanes) {
    const V rs = hn::PromoteTo(d, hn::LoadU(d16, r + k)), gs = hn::PromoteTo(d, hn::LoadU(d16, g + k));
    const V bs = hn::PromoteTo(d, hn::LoadU(d16, b + k)), as = hn::PromoteTo(d, hn::LoadU(d16, a + k));
    const V dst = hn::BitCast(d, hn::LoadU(du, dest + k));
    const V rd = hn::And(dst, byte), gd = hn::And(hn::ShiftRight<8>(dst), byte);
    // Alpha is shifted unsigned, as a signed shift would turn 0x80 into -128; the other channels
    // lose the copied sign bits in the mask.
    const V bd = hn::And(hn::ShiftRight<16>(dst), byte), ad = hn::BitCast(d, hn::ShiftRight<24>(hn::BitCast(du, dst)));
    const V coef = rule.c == 0 ? as : (rule.c == 1 ? ad : fix);
    // Comparing zero with itself makes a mask that is true in each lane.
    const auto blends = rule.all ? hn::Eq(zero, zero) : hn::Gt(as, hn::Set(d, 127));
    // DemoteTo saturates, but nothing is lost here: blended values are 0-255 and the others came
    // from 16 bits.
    hn::StoreU(hn::DemoteTo(d16, hn::IfThenElse(blends, channel(rs, rd, coef), rs)), d16, r + k);
    hn::StoreU(hn::DemoteTo(d16, hn::IfThenElse(blends, channel(gs, gd, coef), gs)), d16, g + k);
    hn::StoreU(hn::DemoteTo(d16, hn::IfThenElse(blends, channel(bs, bd, coef), bs)), d16, b + k);
  }
}

// Narrows masks through the alpha, destination alpha and depth tests, then writes by selecting
// bits, so a failing lane stores back what it loaded. The frame word is loaded before the depth
// store, so frame and depth must not overlap; the staged loop checks this before it takes this
// path.
uint32_t WriteRun32(const GsWriteRule& rule, const uint16_t* r, const uint16_t* g, const uint16_t* b, const uint16_t* a,
                    const uint32_t* zv, uint32_t* frame, uint32_t* depth, uint32_t n) {
  const Lanes32 d;
  const hn::Rebind<uint16_t, decltype(d)> d16;
  const hn::RebindToSigned<decltype(d)> di;
  using V = hn::Vec<decltype(d)>;
  const size_t lanes = hn::Lanes(d);
  const V ones = hn::Set(d, ~0u), zero = hn::Zero(d);
  const V zmax = hn::Set(d, rule.zmax), zkeep = hn::Set(d, rule.zkeep), frameKeep = hn::Set(d, rule.frameKeep);
  const V fba = hn::Set(d, rule.fba), destMode = hn::Set(d, rule.destMode);
  const auto lo = hn::Set(di, rule.alphaLo), hi = hn::Set(di, rule.alphaHi);
  const V invert = hn::Set(d, rule.alphaInvert), alive = hn::Set(d, rule.alphaAlive);
  const V depthOk = hn::Set(d, rule.alphaDepth), frameOk = hn::Set(d, rule.alphaFrame),
          keepBits = hn::Set(d, rule.alphaKeep);
  uint32_t written = 0;
  // Masks as whole words (all ones or zero) so that they combine as the
  // pixel path's bit operations do.
  for (size_t k = 0; k < n; k += lanes) {
    const V av = hn::PromoteTo(d, hn::LoadU(d16, a + k));
    // pass decides testing and counting, zOk and fOk limit which buffer a passing pixel writes,
    // and keep holds the frame bits to leave alone.
    V pass = ones, zOk = ones, fOk = ones, keep = frameKeep;
    if (rule.alphaTest) {
      const auto ai = hn::BitCast(di, av);
      // Negated comparisons make both limits inclusive. With limits 128 and 255, alpha 127 is
      // outside and fails, unless invert is all ones, when it passes.
      const V inside = hn::VecFromMask(d, hn::RebindMask(d, hn::And(hn::Not(hn::Lt(ai, lo)), hn::Not(hn::Gt(ai, hi)))));
      const V aPass = hn::Xor(inside, invert);
      // A failing pixel with alive set and depth clear is still depth tested and counted, but
      // leaves the stored depth as it was.
      pass = hn::Or(aPass, alive);
      zOk = hn::Or(aPass, depthOk);
      fOk = hn::Or(aPass, frameOk);
      keep = hn::Or(keep, hn::AndNot(aPass, keepBits));
    }
    const V stored = hn::LoadU(d, frame + k);
    // The shift leaves 0 or 1 to compare with destMode. It comes before the depth write, so a
    // pixel failing here changes neither buffer.
    if (rule.destTest) pass = hn::And(pass, hn::VecFromMask(d, hn::Eq(hn::ShiftRight<31>(stored), destMode)));
    if (rule.depth) {
      const V old = hn::LoadU(d, depth + k), z = hn::LoadU(d, zv + k);
      if (!rule.always) {
        // zv + ge > old & zmax, in 64 bits on the pixel path: zv >= or > the stored depth.
        const V held = hn::And(old, zmax);
        // Comparing directly avoids adding 1 in 32 bits, where a depth of 0xFFFFFFFF would wrap to
        // 0.
        const auto test = rule.ge ? hn::Not(hn::Lt(z, held)) : hn::Gt(z, held);
        pass = hn::And(pass, hn::VecFromMask(d, test));
      }
      if (rule.zwrite) {
        const V take = hn::And(pass, zOk);
        // With zkeep 0xFF000000, a stored 0xAB000010 and incoming 0x20 give 0xAB000020. The
        // incoming depth must already be saturated, as depthRun does, or its high bits would mix
        // with the kept ones.
        hn::StoreU(hn::Or(hn::AndNot(take, old), hn::And(hn::Or(hn::And(old, zkeep), z), take)), d, depth + k);
      }
    }
    const V rv = hn::PromoteTo(d, hn::LoadU(d16, r + k)), gv = hn::PromoteTo(d, hn::LoadU(d16, g + k));
    const V bv = hn::PromoteTo(d, hn::LoadU(d16, b + k));
    // Channels must be at most 255 or they spill into their neighbour. fba joins only here, after
    // the alpha test has seen the pixel's own alpha.
    const V value =
        hn::Or(hn::Or(rv, hn::ShiftLeft<8>(gv)), hn::Or(hn::ShiftLeft<16>(bv), hn::ShiftLeft<24>(hn::Or(av, fba))));
    // The selection is per bit: keep of 0xFF000000 lets a passing pixel write its colour but not
    // its alpha.
    const V take = hn::AndNot(keep, hn::And(pass, fOk));
    hn::StoreU(hn::Or(hn::AndNot(take, stored), hn::And(value, take)), d, frame + k);
    // Lanes past the run may hold a set mask and must not count: n = 5 in eight lanes counts at
    // most 5. Pixels that pass count even when fOk or keep stops their frame write.
    const auto counted = hn::And(hn::Ne(pass, zero), hn::FirstN(d, n - k));
    written += static_cast<uint32_t>(hn::CountTrue(d, counted));
  }
  return written;
}

void SampleCopyRun(const uint32_t* texels, uint32_t widthShift, bool bilinear, const GsWrapLanes& wrapS,
                   const GsWrapLanes& wrapT, const int32_t* u16, const int32_t* v16, uint32_t* out, uint32_t n) {
  const hn::RebindToSigned<Lanes32> d;
  const hn::RebindToUnsigned<decltype(d)> du;
  const size_t lanes = hn::Lanes(d);
  for (size_t k = 0; k < n; k += lanes) {
    // Tells TexelLanes how many lanes hold pixels of this run; the coordinates after them may be
    // left over from an earlier run.
    const size_t live = std::min(lanes, static_cast<size_t>(n - k));
    hn::StoreU(qm_gs_texels::HWY_NAMESPACE::TexelLanes(d, texels, widthShift, wrapS, wrapT, bilinear,
                                                         hn::LoadU(d, u16 + k), hn::LoadU(d, v16 + k), live),
               du, out + k);
  }
}

void ShadeRun(const GsShadeRule& rule, const uint32_t* texel, const uint16_t* fog, uint16_t* r, uint16_t* g,
              uint16_t* b, uint16_t* a, uint32_t n) {
  const Lanes32 d;
  const hn::Rebind<uint16_t, decltype(d)> d16;
  const hn::RebindToSigned<decltype(d)> di;
  using V = hn::Vec<decltype(d)>;
  const size_t lanes = hn::Lanes(d);
  const V word = hn::Set(d, 0xFFFF);
  const V fogR = hn::Set(d, rule.fogR), fogG = hn::Set(d, rule.fogG), fogB = hn::Set(d, rule.fogB);
  // Channels in 32-bit lanes with the pixel path's unsigned arithmetic; cut
  // to 16 bits as the stores into 16-bit channels do.
  const auto store = [&](V v, uint16_t* to) {
    // The mask must come before DemoteTo, which saturates: 0x10005 has to become 5, not 65535.
    hn::StoreU(hn::DemoteTo(d16, hn::BitCast(di, hn::And(v, word))), d16, to);
  };
  for (size_t k = 0; k < n; k += lanes) {
    V rv = hn::PromoteTo(d, hn::LoadU(d16, r + k)), gv = hn::PromoteTo(d, hn::LoadU(d16, g + k));
    V bv = hn::PromoteTo(d, hn::LoadU(d16, b + k)), av = hn::PromoteTo(d, hn::LoadU(d16, a + k));
    // Texels and fog are loaded only when used, since an untextured run leaves the texel array
    // unfilled.
    const V t = rule.textured ? hn::LoadU(d, texel + k) : hn::Zero(d);
    const V f = rule.fogged ? hn::PromoteTo(d, hn::LoadU(d16, fog + k)) : hn::Zero(d);
    qm_gs_lanes::HWY_NAMESPACE::ShadeChannels(d, rule.textured, rule.tfx, rule.tcc, t, rule.fogged, f, fogR, fogG,
                                              fogB, rv, gv, bv, av);
    store(rv, r + k);
    store(gv, g + k);
    store(bv, b + k);
    store(av, a + k);
  }
}

// HWY_TARGET is a constant in each compiled copy, so the value returned through dispatch shows
// which copy was chosen.
int64_t TargetNow() { return HWY_TARGET; }

}  // namespace HWY_NAMESPACE
}  // namespace qm_gs_span
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace qm_gs_span {
// Each export builds a table with one entry per compiled target, so it must appear once, after all
// the copies.
HWY_EXPORT(StqRun);
HWY_EXPORT(BlendRun);
HWY_EXPORT(WriteRun32);
HWY_EXPORT(SampleCopyRun);
HWY_EXPORT(ShadeRun);
HWY_EXPORT(TargetNow);
}  // namespace qm_gs_span

// The table is consulted on each call, so a target pinned by gsSpanVectorUse takes effect from the
// next run.
void gsStqRun(const GsStqRow& row, uint32_t at, int32_t* u16, int32_t* v16, uint32_t n) {
  HWY_DYNAMIC_DISPATCH(qm_gs_span::StqRun)(row, at, u16, v16, n);
}

void gsBlendRun(const GsBlendRule& rule, const uint32_t* dest, uint16_t* r, uint16_t* g, uint16_t* b, const uint16_t* a,
                uint32_t n) {
  HWY_DYNAMIC_DISPATCH(qm_gs_span::BlendRun)(rule, dest, r, g, b, a, n);
}

uint32_t gsWriteRun32(const GsWriteRule& rule, const uint16_t* r, const uint16_t* g, const uint16_t* b,
                      const uint16_t* a, const uint32_t* zv, uint32_t* frame, uint32_t* depth, uint32_t n) {
  return HWY_DYNAMIC_DISPATCH(qm_gs_span::WriteRun32)(rule, r, g, b, a, zv, frame, depth, n);
}

void gsSampleCopyRun(const uint32_t* texels, uint32_t widthShift, bool bilinear, const GsWrapLanes& wrapS,
                     const GsWrapLanes& wrapT, const int32_t* u16, const int32_t* v16, uint32_t* out, uint32_t n) {
  HWY_DYNAMIC_DISPATCH(qm_gs_span::SampleCopyRun)(texels, widthShift, bilinear, wrapS, wrapT, u16, v16, out, n);
}

void gsShadeRun(const GsShadeRule& rule, const uint32_t* texel, const uint16_t* fog, uint16_t* r, uint16_t* g,
                uint16_t* b, uint16_t* a, uint32_t n) {
  HWY_DYNAMIC_DISPATCH(qm_gs_span::ShadeRun)(rule, texel, fog, r, g, b, a, n);
}

std::vector<std::string> gsSpanVectorTargets() {
  std::vector<std::string> names;
  for (const int64_t t : hwy::SupportedAndGeneratedTargets()) names.emplace_back(hwy::TargetName(t));
  return names;
}

bool gsSpanVectorUse(const std::string& target) {
  // Any earlier pin is lifted first; otherwise the list below would hold just the pinned target
  // and other names would not be found.
  hwy::SetSupportedTargetsForTest(0);
  if (target.empty()) return true;
  for (const int64_t t : hwy::SupportedAndGeneratedTargets()) {
    if (target == hwy::TargetName(t)) {
      hwy::SetSupportedTargetsForTest(t);
      return true;
    }
  }
  // An unknown name leaves the best target in use, not the one pinned before the call.
  return false;
}

std::string gsSpanVectorTarget() { return hwy::TargetName(HWY_DYNAMIC_DISPATCH(qm_gs_span::TargetNow)()); }
#endif  // HWY_ONCE
