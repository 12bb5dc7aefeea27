// The texture function and fog of 32-bit unsigned lanes, one channel a
// vector, with the pixel-by-pixel path's unsigned arithmetic: shared by the
// staged shading stage (run_stages.cpp) and the one-pass rows
// (textured_rows.cpp). Included once per instruction set by each of them
// (the include guard toggles with foreach_target's HWY_TARGET_TOGGLE).
#if defined(QM_GS_SHADE_LANES_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef QM_GS_SHADE_LANES_INL_H_
#undef QM_GS_SHADE_LANES_INL_H_
#else
#define QM_GS_SHADE_LANES_INL_H_
#endif

#include <cstdint>

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace qm_gs_lanes {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Channels rv..av (0-255, or above where the vertex colour is) after the
// texture function `tfx` (0 MODULATE, 1 DECAL, 2 HIGHLIGHT, 3 HIGHLIGHT2) of
// `texel` when `textured`, then fog towards fogR..fogB by `fog` (0-255) when
// `fogged`. Left in 32-bit lanes: the caller cuts them to 16 bits.
template <class D, class V = hn::Vec<D>>
HWY_INLINE void ShadeChannels(D d, bool textured, uint32_t tfx, bool tcc, V texel, bool fogged, V fog, V fogR,
                              V fogG, V fogB, V& rv, V& gv, V& bv, V& av) {
  const V byte = hn::Set(d, 0xFF), full = hn::Set(d, 255);
  if (textured) {
    const V tr = hn::And(texel, byte), tg = hn::And(hn::ShiftRight<8>(texel), byte),
            tb = hn::And(hn::ShiftRight<16>(texel), byte), ta = hn::ShiftRight<24>(texel);
    if (tfx == 1) {  // DECAL
      rv = tr;
      gv = tg;
      bv = tb;
      if (tcc) av = ta;
    } else {
      const V add = tfx == 0 ? hn::Zero(d) : av;  // HIGHLIGHT: the vertex alpha brightens the colour
      rv = hn::Min(hn::Add(hn::ShiftRight<7>(hn::Mul(tr, rv)), add), full);
      gv = hn::Min(hn::Add(hn::ShiftRight<7>(hn::Mul(tg, gv)), add), full);
      bv = hn::Min(hn::Add(hn::ShiftRight<7>(hn::Mul(tb, bv)), add), full);
      if (tcc) {
        av = tfx == 0 ? hn::Min(hn::ShiftRight<7>(hn::Mul(ta, av)), full)
                      : (tfx == 2 ? hn::Min(hn::Add(ta, av), full) : ta);
      }
    }
  }
  if (fogged) {
    const V nf = hn::Sub(full, fog);
    rv = hn::ShiftRight<8>(hn::Add(hn::Mul(fog, rv), hn::Mul(nf, fogR)));
    gv = hn::ShiftRight<8>(hn::Add(hn::Mul(fog, gv), hn::Mul(nf, fogG)));
    bv = hn::ShiftRight<8>(hn::Add(hn::Mul(fog, bv), hn::Mul(nf, fogB)));
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace qm_gs_lanes
HWY_AFTER_NAMESPACE();

#endif  // QM_GS_SHADE_LANES_INL_H_
