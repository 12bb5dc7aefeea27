// A block row's 32-bit words in vector lanes: the lane types, an
// attribute's value pixel by pixel across a run, and loads and stores of
// the first m words that touch nothing past them. Shared by the vector row
// loops (textured_rows.cpp, untextured_rows.cpp); included once per
// instruction set by each (the include guard toggles with foreach_target's
// HWY_TARGET_TOGGLE).
#if defined(QM_GS_WORD_LANES_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef QM_GS_WORD_LANES_INL_H_
#undef QM_GS_WORD_LANES_INL_H_
#else
#define QM_GS_WORD_LANES_INL_H_
#endif

#include <cstddef>
#include <cstdint>

#include <hwy/highway.h>

#include "platform/gs/draw/span/row_walk.h"

// x86 with AVX2 or AVX-512: masked loads and stores that touch no memory
// for the lanes masked off.
#undef QM_GS_WORDS_MASKED
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX2
#define QM_GS_WORDS_MASKED 1
#else
#define QM_GS_WORDS_MASKED 0
#endif

HWY_BEFORE_NAMESPACE();
namespace qm_gs_words {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// A block row of 32-bit pixels holds 8.
using D = hn::CappedTag<int32_t, 8>;
using DU = hn::RebindToUnsigned<D>;
using V = hn::Vec<D>;
using U = hn::Vec<DU>;
constexpr size_t kLanesMax = 8;

using Word = uint32_t __attribute__((may_alias));

// Lane i: the attribute i pixels after pixel k of the run that s stands at.
HWY_INLINE V lanesOf(D d, const gs_detail::Step32& s, const gs_detail::LaneSteps& l, size_t k) {
  const V r = hn::Add(hn::Set(d, s.r), hn::LoadU(d, l.drd + k));
  return hn::Add(hn::Add(hn::Set(d, static_cast<int32_t>(s.q)), hn::LoadU(d, l.dq1 + k)), hn::ShiftRight<31>(r));
}

// Words p[0..m) in the first lanes, zeros past them; no read or write past
// p[m - 1]. AVX2 and AVX-512 mask the lanes past the run in the load and
// store themselves (masked lanes touch no memory); narrower sets go through
// a buffer, whose word stores and wide load cost a stalled store forwarding.
HWY_INLINE U loadWords(DU du, const Word* p, size_t m) {
  if (m >= hn::Lanes(du)) return hn::LoadU(du, reinterpret_cast<const uint32_t*>(p));
#if QM_GS_WORDS_MASKED
  return hn::MaskedLoad(hn::FirstN(du, m), du, reinterpret_cast<const uint32_t*>(p));
#else
  alignas(32) uint32_t tmp[kLanesMax] = {};
  for (size_t i = 0; i < m; ++i) tmp[i] = p[i];
  return hn::Load(du, tmp);
#endif
}
HWY_INLINE void storeWords(DU du, U v, Word* p, size_t m) {
  if (m >= hn::Lanes(du)) {
    hn::StoreU(v, du, reinterpret_cast<uint32_t*>(p));
    return;
  }
#if QM_GS_WORDS_MASKED
  hn::BlendedStore(v, hn::FirstN(du, m), du, reinterpret_cast<uint32_t*>(p));
#else
  alignas(32) uint32_t tmp[kLanesMax];
  hn::Store(v, du, tmp);
  for (size_t i = 0; i < m; ++i) p[i] = tmp[i];
#endif
}

}  // namespace HWY_NAMESPACE
}  // namespace qm_gs_words
HWY_AFTER_NAMESPACE();

#endif  // QM_GS_WORD_LANES_INL_H_
