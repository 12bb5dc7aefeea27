// The texel fetch of the span loops' vector stages: the texels of up to 8
// lanes at (u, v) in sixteenths of a texel from a texture's decoded copy
// (texel_copy.h), nearest or bilinear, each coordinate wrapped first, as
// gsSampleCopyRun gives them (run_stages.h). Shared by the staged sampling
// stage (run_stages.cpp) and the one-pass rows (textured_rows.cpp); included
// once per instruction set by each (the include guard toggles with
// foreach_target's HWY_TARGET_TOGGLE).
#if defined(QM_GS_TEXEL_LANES_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef QM_GS_TEXEL_LANES_INL_H_
#undef QM_GS_TEXEL_LANES_INL_H_
#else
#define QM_GS_TEXEL_LANES_INL_H_
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <hwy/highway.h>

// x86 with AVX2 or AVX-512: a bilinear pair of texels is one 8-byte load
// straight into a vector register.
#undef QM_GS_TEXEL_PAIR_LOADS
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX2
#define QM_GS_TEXEL_PAIR_LOADS 1
#else
#define QM_GS_TEXEL_PAIR_LOADS 0
#endif

HWY_BEFORE_NAMESPACE();
namespace qm_gs_texels {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// The lanes of a fetch: a block row of 32-bit pixels holds 8.
constexpr size_t kTexelLanesMax = 8;

// Texels of the first `live` lanes at (u16, v16), from the copy `texels`
// (`1 << widthShift` texels a row) under the wraps of each axis (any type
// with lo, hi, andMask and orBits); lanes past them read texel (0, 0)
// wrapped, so that every load stays inside the copy. Bilinear: the four
// texels around (u - 8, v - 8) weighed by the fractions in sixteenths,
// each channel (sum of texel x weight) >> 8. `bilinear` is passed apart so
// that a caller that knows it folds it.
template <class D, class Wrap>
HWY_INLINE hn::Vec<hn::RebindToUnsigned<D>> TexelLanes(D d, const uint32_t* texels, uint32_t widthShift,
                                                        const Wrap& wrapS, const Wrap& wrapT, bool bilinear,
                                                        hn::Vec<D> u16, hn::Vec<D> v16, size_t live) {
  static_assert(hn::MaxLanes(D()) <= kTexelLanesMax);
  const hn::RebindToUnsigned<D> du;
  using V = hn::Vec<D>;
  using U = hn::Vec<decltype(du)>;
  const auto liveMask = hn::FirstN(d, live);
  const V sLo = hn::Set(d, wrapS.lo), sHi = hn::Set(d, wrapS.hi), sAnd = hn::Set(d, wrapS.andMask),
          sOr = hn::Set(d, wrapS.orBits);
  const V tLo = hn::Set(d, wrapT.lo), tHi = hn::Set(d, wrapT.hi), tAnd = hn::Set(d, wrapT.andMask),
          tOr = hn::Set(d, wrapT.orBits);
  const auto wrapU = [&](V c) { return hn::Or(hn::And(hn::Min(hn::Max(c, sLo), sHi), sAnd), sOr); };
  const auto wrapV = [&](V c) { return hn::Or(hn::And(hn::Min(hn::Max(c, tLo), tHi), tAnd), tOr); };
  const int shift = static_cast<int>(widthShift);
  // Lanes past the run read texel (0, 0) wrapped: every load stays inside the copy.
  const V half = hn::Set(d, bilinear ? 8 : 0);
  const V uu = hn::Sub(hn::IfThenElseZero(liveMask, u16), half);
  const V vv = hn::Sub(hn::IfThenElseZero(liveMask, v16), half);
  const V iu = hn::ShiftRight<4>(uu), iv = hn::ShiftRight<4>(vv);
  const V u0 = wrapU(iu), row0 = hn::ShiftLeftSame(wrapV(iv), shift);
  if (!bilinear) return hn::GatherIndex(du, texels, hn::Add(row0, u0));
  const V one = hn::Set(d, 1), fraction = hn::Set(d, 15), sixteen = hn::Set(d, 16);
  const V u1 = wrapU(hn::Add(iu, one)), row1 = hn::ShiftLeftSame(wrapV(hn::Add(iv, one)), shift);
  const V fu = hn::And(uu, fraction), fv = hn::And(vv, fraction);
  const V gu = hn::Sub(sixteen, fu), gv = hn::Sub(sixteen, fv);
  const U w00 = hn::BitCast(du, hn::Mul(gu, gv)), w10 = hn::BitCast(du, hn::Mul(fu, gv));
  const U w01 = hn::BitCast(du, hn::Mul(gu, fv)), w11 = hn::BitCast(du, hn::Mul(fu, fv));
  U c00, c10, c01, c11;
  // Where every live lane's right-hand texel is the next one in its row,
  // each pair of a row is one 8-byte load, for the live lanes only.
  const auto apart = hn::Ne(u1, hn::Add(u0, one));
  if (hn::AllFalse(d, hn::And(liveMask, apart))) {
#if HWY_TARGET != HWY_SCALAR
    // Pairs as 64-bit lanes, gathered; lanes past the run take lane 0's
    // pair (a live one) so that no gather reads outside the copy.
    const hn::Half<D> dh;
    const hn::Rebind<uint64_t, decltype(dh)> d64;
    const hn::Rebind<int64_t, decltype(dh)> di64;
    // Where the live lanes fit in the lower half, the upper half's pairs
    // are lane 0's, not gathered; with AVX-512 they are loaded all the same
    // (lane 0's pair for the lanes past the run): no branch on the run's width.
    const bool upper = HWY_TARGET <= HWY_AVX3 || live > hn::Lanes(d64);
    const auto pairs = [&](V at, U& left, U& right) {
      const V idx = hn::IfThenElse(liveMask, at, hn::Set(d, hn::GetLane(at)));
#if QM_GS_TEXEL_PAIR_LOADS
      // Four plain 8-byte loads a half, straight into vector registers (no
      // trip through general registers): quicker than a gather of four here.
      alignas(32) int32_t i[kTexelLanesMax];
      hn::Store(idx, d, i);
      const auto quad = [texels](const int32_t* k) {
        const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + k[0]));
        const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + k[2]));
        const __m128i ab =
            _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(a), reinterpret_cast<const double*>(texels + k[1])));
        const __m128i cd =
            _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(b), reinterpret_cast<const double*>(texels + k[3])));
        return _mm256_inserti128_si256(_mm256_castsi128_si256(ab), cd, 1);
      };
      const hn::Vec<decltype(d64)> lo{quad(i)};
      const hn::Vec<decltype(d64)> hi{upper ? quad(i + 4) : lo.raw};
#else
      // Byte offsets: a pair starts at any texel, not only at even ones.
      const auto lo = hn::GatherOffset(d64, reinterpret_cast<const uint64_t*>(texels),
                                       hn::ShiftLeft<2>(hn::PromoteTo(di64, hn::LowerHalf(dh, idx))));
      const auto hi = upper ? hn::GatherOffset(d64, reinterpret_cast<const uint64_t*>(texels),
                                               hn::ShiftLeft<2>(hn::PromoteTo(di64, hn::UpperHalf(dh, idx))))
                            : hn::Set(d64, hn::GetLane(lo));
#endif
      left = hn::ConcatEven(du, hn::BitCast(du, hi), hn::BitCast(du, lo));
      right = hn::ConcatOdd(du, hn::BitCast(du, hi), hn::BitCast(du, lo));
    };
    pairs(hn::Add(row0, u0), c00, c10);
    pairs(hn::Add(row1, u0), c01, c11);
#else
    alignas(32) int32_t at0[kTexelLanesMax] = {}, at1[kTexelLanesMax] = {};
    alignas(64) uint32_t top[2 * kTexelLanesMax] = {}, bottom[2 * kTexelLanesMax] = {};
    hn::Store(hn::Add(row0, u0), d, at0);
    hn::Store(hn::Add(row1, u0), d, at1);
    for (size_t j = 0; j < live; ++j) {
      std::memcpy(top + 2 * j, texels + at0[j], 8);
      std::memcpy(bottom + 2 * j, texels + at1[j], 8);
    }
    hn::LoadInterleaved2(du, top, c00, c10);
    hn::LoadInterleaved2(du, bottom, c01, c11);
#endif
  } else {
    c00 = hn::GatherIndex(du, texels, hn::Add(row0, u0));
    c10 = hn::GatherIndex(du, texels, hn::Add(row0, u1));
    c01 = hn::GatherIndex(du, texels, hn::Add(row1, u0));
    c11 = hn::GatherIndex(du, texels, hn::Add(row1, u1));
  }
  const U channels = hn::Set(du, 0x00FF00FFu);
  const auto weigh = [&](U a, U b, U c, U e) {
    return hn::ShiftRight<8>(hn::Add(hn::Add(hn::Mul(hn::And(a, channels), w00), hn::Mul(hn::And(b, channels), w10)),
                                     hn::Add(hn::Mul(hn::And(c, channels), w01), hn::Mul(hn::And(e, channels), w11))));
  };
  const U rb = weigh(c00, c10, c01, c11);
  const U ga = weigh(hn::ShiftRight<8>(c00), hn::ShiftRight<8>(c10), hn::ShiftRight<8>(c01), hn::ShiftRight<8>(c11));
  return hn::Or(hn::And(rb, channels), hn::ShiftLeft<8>(hn::And(ga, channels)));
}

}  // namespace HWY_NAMESPACE
}  // namespace qm_gs_texels
HWY_AFTER_NAMESPACE();

#endif  // QM_GS_TEXEL_LANES_INL_H_
