// Compiled once per instruction set (foreach_target re-includes this file).
// The project builds with -ffp-contract=off, which this file relies on: a
// fused S + stepS x is rounded once where the pixel-by-pixel path rounds twice.
#undef HWY_TARGET_INCLUDE
// Has to name this very file and be defined before foreach_target.h, which includes that path
// again for each further target.
#define HWY_TARGET_INCLUDE "platform/gs/span_vector.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "platform/gs/span_vector.h"

HWY_BEFORE_NAMESPACE();
namespace qm_gs_span {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Divides s and t by q at each pixel from `at` on. Stores are whole vectors, so u16 and v16 need
// room for n rounded up to the lane count: n = 5 with 4 lanes writes 8 values.
void StqRun(const GsStqRow& row, uint32_t at, int32_t* u16, int32_t* v16, uint32_t n) {
  const hn::ScalableTag<double> d;
  const hn::Rebind<int32_t, decltype(d)> di;
  const size_t lanes = hn::Lanes(d);
  const auto s0 = hn::Set(d, row.s), t0 = hn::Set(d, row.t), q0 = hn::Set(d, row.q);
  const auto stepS = hn::Set(d, row.stepS), stepT = hn::Set(d, row.stepT), stepQ = hn::Set(d, row.stepQ);
  const auto inv = hn::Set(d, row.inv), width = hn::Set(d, row.width), height = hn::Set(d, row.height);
  const auto sixteen = hn::Set(d, 16.0), lo = hn::Set(d, -1073741824.0), hi = hn::Set(d, 1073741824.0);
  // Sixteenths of a texel, rounded down; outside +-2^30 (or NaN) 0. Below
  // 2^30 the floor is exact and fits 32 bits.
  const auto fixed = [&](decltype(s0) w) {
    // Both comparisons are false for NaN, so a zero q, which gives infinity or NaN, ends as
    // coordinate 0.
    const auto usable = hn::And(hn::Gt(w, lo), hn::Lt(w, hi));
    // Floor, unlike a plain conversion, rounds negatives down: -0.3 becomes -1, not 0.
    return hn::DemoteTo(di, hn::Floor(hn::IfThenElseZero(usable, w)));
  };
  for (size_t k = 0; k < n; k += lanes) {
    // x comes from the pixel's index, not from a running sum, so a pixel's result does not depend
    // on the lane count or on where the run starts.
    const auto x = hn::Add(hn::Set(d, static_cast<double>(at + k)), hn::Iota(d, 0));
    const auto q = hn::Mul(hn::Add(q0, hn::Mul(stepQ, x)), inv);
    const auto s = hn::Mul(hn::Add(s0, hn::Mul(stepS, x)), inv);
    const auto t = hn::Mul(hn::Add(t0, hn::Mul(stepT, x)), inv);
    // With s/q = 0.5 and width 64 this gives 512, which is texel 32. The order of the
    // multiplications is part of the rounding.
    hn::StoreU(fixed(hn::Mul(hn::Mul(hn::Div(s, q), width), sixteen)), di, u16 + k);
    hn::StoreU(fixed(hn::Mul(hn::Mul(hn::Div(t, q), height), sixteen)), di, v16 + k);
  }
}

// Works out ((A - B) * C >> 7) + D for each colour channel and overwrites r, g and b in place; a
// is only read. All five arrays are accessed in whole vectors, past n when n is not a multiple of
// the lane count.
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
    // The lanes are signed, so the shift rounds down. With A = 200, B = D = 100 and C = 64: 100 *
    // 64 >> 7 is 50, plus 100 gives 150.
    const V v = hn::Add(hn::ShiftRight<7>(hn::Mul(hn::Sub(pick(rule.a, cs, cd), pick(rule.b, cs, cd)), coef)),
                        pick(rule.d, cs, cd));
    // A sum of 300 becomes 255 when clamped and 44 when wrapped; -5 becomes 0 or 251.
    return rule.clamp ? hn::Min(hn::Max(v, zero), byte) : hn::And(v, byte);
  };
  for (size_t k = 0; k < n; k += lanes) {
    const V rs = hn::PromoteTo(d, hn::LoadU(d16, r + k)), gs = hn::PromoteTo(d, hn::LoadU(d16, g + k));
    const V bs = hn::PromoteTo(d, hn::LoadU(d16, b + k)), as = hn::PromoteTo(d, hn::LoadU(d16, a + k));
    const V dst = hn::BitCast(d, hn::LoadU(du, dest + k));
    const V rd = hn::And(dst, byte), gd = hn::And(hn::ShiftRight<8>(dst), byte);
    // Alpha is shifted as unsigned: a signed shift would turn 0x80 into -128. Green and blue are
    // masked afterwards, so the sign bits do not matter there.
    const V bd = hn::And(hn::ShiftRight<16>(dst), byte), ad = hn::BitCast(d, hn::ShiftRight<24>(hn::BitCast(du, dst)));
    const V coef = rule.c == 0 ? as : (rule.c == 1 ? ad : fix);
    // Unless the rule blends all pixels, those with source alpha below 128 keep their source
    // colour, neither clamped nor masked.
    const auto blends = rule.all ? hn::Eq(zero, zero) : hn::Gt(as, hn::Set(d, 127));
    hn::StoreU(hn::DemoteTo(d16, hn::IfThenElse(blends, channel(rs, rd, coef), rs)), d16, r + k);
    hn::StoreU(hn::DemoteTo(d16, hn::IfThenElse(blends, channel(gs, gd, coef), gs)), d16, g + k);
    hn::StoreU(hn::DemoteTo(d16, hn::IfThenElse(blends, channel(bs, bd, coef), bs)), d16, b + k);
  }
}

int64_t TargetNow() { return HWY_TARGET; }

}  // namespace HWY_NAMESPACE
}  // namespace qm_gs_span
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace qm_gs_span {
// HWY_ONCE holds in one pass only, so these tables of per-target functions and the public
// functions below are defined once.
HWY_EXPORT(StqRun);
HWY_EXPORT(BlendRun);
HWY_EXPORT(TargetNow);
}  // namespace qm_gs_span

void gsStqRun(const GsStqRow& row, uint32_t at, int32_t* u16, int32_t* v16, uint32_t n) {
  HWY_DYNAMIC_DISPATCH(qm_gs_span::StqRun)(row, at, u16, v16, n);
}

void gsBlendRun(const GsBlendRule& rule, const uint32_t* dest, uint16_t* r, uint16_t* g, uint16_t* b, const uint16_t* a,
                uint32_t n) {
  HWY_DYNAMIC_DISPATCH(qm_gs_span::BlendRun)(rule, dest, r, g, b, a, n);
}

std::vector<std::string> gsSpanVectorTargets() {
  std::vector<std::string> names;
  for (const int64_t t : hwy::SupportedAndGeneratedTargets()) names.emplace_back(hwy::TargetName(t));
  return names;
}

bool gsSpanVectorUse(const std::string& target) {
  // Lifts an earlier choice first; otherwise the search below would see only the target forced
  // before. An unknown name therefore returns false with the normal selection back in force.
  hwy::SetSupportedTargetsForTest(0);
  if (target.empty()) return true;
  for (const int64_t t : hwy::SupportedAndGeneratedTargets()) {
    if (target == hwy::TargetName(t)) {
      hwy::SetSupportedTargetsForTest(t);
      return true;
    }
  }
  return false;
}

// Goes through the same dispatch as the two runs, so it names the target they use.
std::string gsSpanVectorTarget() { return hwy::TargetName(HWY_DYNAMIC_DISPATCH(qm_gs_span::TargetNow)()); }
#endif  // HWY_ONCE
