// Compiled once per instruction set (foreach_target re-includes this file).
// The project builds with -ffp-contract=off, which the STQ lanes rely on: a
// fused S + stepS x is rounded once where the pixel-by-pixel path rounds twice.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/gs/draw/span/textured_rows.cpp"
#include "platform/gs/draw/span/textured_rows.h"

#include <algorithm>
#include <cstring>

#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "platform/gs/draw/span/row_walk.h"
#include "platform/gs/draw/span/run_stages.h"
#include "platform/gs/draw/span/shade_lanes-inl.h"
#include "platform/gs/draw/span/texel_lanes-inl.h"
#include "platform/gs/draw/span/word_lanes-inl.h"
#include "platform/gs/texel_copy.h"

HWY_BEFORE_NAMESPACE();
namespace qm_gs_rows {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;
using gs_detail::AlphaRule;
using gs_detail::Span;
using gs_detail::SpanSetup;
using gs_detail::Step32;
using gs_detail::Step32x4;
using gs_detail::TextureSetup;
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

// Where the lanes are 8 and the load and store mask them (AVX2, AVX-512),
// a run is any 8 pixels of a row on from its first, its words in up to two
// block rows (8 pixels each, apart in memory): a short row is one run, not
// two. Elsewhere a run ends at its block row's end.
constexpr bool kRunsCross = QM_GS_WORDS_MASKED;

// The words of a run's lanes: lanes [0, split) from `at` on, the rest from
// `next` on (the next block row's first word).
struct RunWords {
  Word* at;
  Word* next;
  size_t split;
};

// Lanes k..k + m of the run (k is 0 where runs cross block rows).
HWY_INLINE U loadRun(DU du, const RunWords& w, size_t k, size_t m) {
#if QM_GS_WORDS_MASKED
  (void)k;
  if (w.split >= m) return loadWords(du, w.at, m);
  const auto head = hn::FirstN(du, w.split);
  const auto tail = hn::AndNot(head, hn::FirstN(du, m));
  return hn::Or(hn::MaskedLoad(head, du, reinterpret_cast<const uint32_t*>(w.at)),
                hn::MaskedLoad(tail, du, reinterpret_cast<const uint32_t*>(w.next) - w.split));
#else
  return loadWords(du, w.at + k, m);
#endif
}
HWY_INLINE void storeRun(DU du, U v, const RunWords& w, size_t k, size_t m) {
#if QM_GS_WORDS_MASKED
  (void)k;
  if (w.split >= m) {
    storeWords(du, v, w.at, m);
    return;
  }
  const auto head = hn::FirstN(du, w.split);
  const auto tail = hn::AndNot(head, hn::FirstN(du, m));
  hn::BlendedStore(v, head, du, reinterpret_cast<uint32_t*>(w.at));
  hn::BlendedStore(v, tail, du, reinterpret_cast<uint32_t*>(w.next) - w.split);
#else
  storeWords(du, v, w.at + k, m);
#endif
}

// Where stores take a lane mask at no cost (AVX-512), a run whose stored
// words neither blend nor keep bits writes only its taken lanes and never
// reads the frame.
#if QM_GS_WORDS_MASKED && HWY_TARGET <= HWY_AVX3
constexpr bool kTakenStores = true;
#else
constexpr bool kTakenStores = false;
#endif

// Stores lanes of v where `take` is all ones, lanes [0, m) of the run only.
HWY_INLINE void storeTaken(DU du, U v, U take, const RunWords& w, size_t m) {
#if QM_GS_WORDS_MASKED
  const auto mask = hn::And(hn::MaskFromVec(take), hn::FirstN(du, m));
  if (w.split >= m) {
    hn::BlendedStore(v, mask, du, reinterpret_cast<uint32_t*>(w.at));
    return;
  }
  const auto head = hn::FirstN(du, w.split);
  hn::BlendedStore(v, hn::And(mask, head), du, reinterpret_cast<uint32_t*>(w.at));
  hn::BlendedStore(v, hn::AndNot(head, mask), du, reinterpret_cast<uint32_t*>(w.next) - w.split);
#else
  (void)du, (void)v, (void)take, (void)w, (void)m;
#endif
}

// Everything of a triangle's draw the runs read, in locals.
struct Draw {
  // Depth.
  uint32_t zmax, zkeep;
  bool always, ge, zwrite;
  // Frame.
  uint32_t frameBits, frameKeep, fba;
  bool destTest;
  uint32_t destMode;
  AlphaRule alpha;
  // Texture.
  const uint32_t* texels;
  uint32_t widthShift;
  bool bilinear;
  gs_detail::WrapRule wrapS, wrapT;
  uint32_t tfx;
  bool tcc;
  // Colour and fog.
  bool gouraud, fogSteps, fogged;
  uint32_t flatRgba, flatFog, fogR, fogG, fogB;
  // Blend.
  bool blended, blendAll, blendAhead;
  GsBlendRule blend;
};

// One run's colours after texture function and fog, each channel as the
// staged loops keep it (16 bits), and its incoming depths.
struct Shaded {
  U r, g, b, a, zv;
};

// Sixteenths of a texel from the STQ sums of lanes at pixels `at` on from
// the span's first: as gsStqRun does it, lane by lane. Where the `live`
// lanes fit in the lower half, the upper half is zeros (no divisions).
HWY_INLINE void stqLanes(D d, const GsStqRow& row, uint32_t at, size_t live, V& u, V& v) {
#if HWY_TARGET == HWY_SCALAR
  (void)live;
  const hn::Rebind<double, D> dd;
  const auto x = hn::Set(dd, static_cast<double>(at));
  const auto fixed = [&](decltype(x) w) {
    const auto usable = hn::And(hn::Gt(w, hn::Set(dd, -1073741824.0)), hn::Lt(w, hn::Set(dd, 1073741824.0)));
    return hn::DemoteTo(d, hn::Floor(hn::IfThenElseZero(usable, w)));
  };
  const auto inv = hn::Set(dd, row.inv), sixteen = hn::Set(dd, 16.0);
  const auto q = hn::Mul(hn::Add(hn::Set(dd, row.q), hn::Mul(hn::Set(dd, row.stepQ), x)), inv);
  const auto s = hn::Mul(hn::Add(hn::Set(dd, row.s), hn::Mul(hn::Set(dd, row.stepS), x)), inv);
  const auto t = hn::Mul(hn::Add(hn::Set(dd, row.t), hn::Mul(hn::Set(dd, row.stepT), x)), inv);
  u = fixed(hn::Mul(hn::Mul(hn::Div(s, q), hn::Set(dd, row.width)), sixteen));
  v = fixed(hn::Mul(hn::Mul(hn::Div(t, q), hn::Set(dd, row.height)), sixteen));
#elif HWY_TARGET <= HWY_AVX3
  // AVX-512: all eight lanes' doubles in one register, two divisions a
  // run however few pixels it has: a short run dividing S and T side by
  // side saved a division but cost a branch that a row's width decides,
  // mispredicted often enough to lose more than the division.
  (void)live;
  const hn::Rebind<double, D> dd;
  using VD = hn::Vec<decltype(dd)>;
  const VD x = hn::Add(hn::Set(dd, static_cast<double>(at)), hn::Iota(dd, 0));
  const auto fixed = [&](VD w) {
    const auto usable = hn::And(hn::Gt(w, hn::Set(dd, -1073741824.0)), hn::Lt(w, hn::Set(dd, 1073741824.0)));
    return hn::DemoteTo(d, hn::Floor(hn::IfThenElseZero(usable, w)));
  };
  const VD inv = hn::Set(dd, row.inv), sixteen = hn::Set(dd, 16.0);
  const VD q = hn::Mul(hn::Add(hn::Set(dd, row.q), hn::Mul(hn::Set(dd, row.stepQ), x)), inv);
  const VD s = hn::Mul(hn::Add(hn::Set(dd, row.s), hn::Mul(hn::Set(dd, row.stepS), x)), inv);
  const VD t = hn::Mul(hn::Add(hn::Set(dd, row.t), hn::Mul(hn::Set(dd, row.stepT), x)), inv);
  u = fixed(hn::Mul(hn::Mul(hn::Div(s, q), hn::Set(dd, row.width)), sixteen));
  v = fixed(hn::Mul(hn::Mul(hn::Div(t, q), hn::Set(dd, row.height)), sixteen));
#else
  const hn::Half<D> dh;
  const hn::Rebind<double, decltype(dh)> dd;
  using VD = hn::Vec<decltype(dd)>;
  const auto fixed = [&](VD w) {
    const auto usable = hn::And(hn::Gt(w, hn::Set(dd, -1073741824.0)), hn::Lt(w, hn::Set(dd, 1073741824.0)));
    return hn::DemoteTo(dh, hn::Floor(hn::IfThenElseZero(usable, w)));
  };
  const VD s0 = hn::Set(dd, row.s), t0 = hn::Set(dd, row.t), q0 = hn::Set(dd, row.q);
  const VD stepS = hn::Set(dd, row.stepS), stepT = hn::Set(dd, row.stepT), stepQ = hn::Set(dd, row.stepQ);
  const VD inv = hn::Set(dd, row.inv), width = hn::Set(dd, row.width), height = hn::Set(dd, row.height);
  const VD sixteen = hn::Set(dd, 16.0);
  const auto half = [&](double from, hn::Vec<decltype(dh)>& uh, hn::Vec<decltype(dh)>& vh) {
    const VD x = hn::Add(hn::Set(dd, from), hn::Iota(dd, 0));
    const VD q = hn::Mul(hn::Add(q0, hn::Mul(stepQ, x)), inv);
    const VD s = hn::Mul(hn::Add(s0, hn::Mul(stepS, x)), inv);
    const VD t = hn::Mul(hn::Add(t0, hn::Mul(stepT, x)), inv);
    uh = fixed(hn::Mul(hn::Mul(hn::Div(s, q), width), sixteen));
    vh = fixed(hn::Mul(hn::Mul(hn::Div(t, q), height), sixteen));
  };
  hn::Vec<decltype(dh)> uLo, vLo, uHi = hn::Zero(dh), vHi = hn::Zero(dh);
  half(static_cast<double>(at), uLo, vLo);
  if (live > hn::Lanes(dd)) half(static_cast<double>(at + hn::Lanes(dd)), uHi, vHi);
  u = hn::Combine(d, uHi, uLo);
  v = hn::Combine(d, vHi, vLo);
#endif
}

// The rows of a narrow STQ triangle (a box under kStreamWidth pixels wide,
// as most of a race's textured triangles are) take their texels from a
// stream worked out for a block of rows before any of its pixels is drawn:
// the rows' covered pixels one after another, so that the coordinates and
// texels of a few pixels a row fill whole vectors across rows, not a
// vector's first lanes a row each. Each pixel's coordinates come from its
// row's STQ sums and its place in the span by the operations of
// stqLanes's lanes. The texels of pixels that fail the depth test are
// worked out too (the runs skip those): a triangle drawn mostly behind
// others (few in a race) gains less or loses.
// kBlockRows: the rows of a block (see Rows).
constexpr int64_t kBlockRows = 16, kStreamWidth = 32;
constexpr size_t kStreamPixels = kBlockRows * kStreamWidth;  // a block's pixels at most
struct TexelStream {
  // Past the pixels: room for whole vectors of 8 (and 8 more texels).
  alignas(64) double s[kStreamPixels + 8], t[kStreamPixels + 8], q[kStreamPixels + 8], k[kStreamPixels + 8];
  alignas(64) int32_t u[kStreamPixels + 8], v[kStreamPixels + 8];
  alignas(64) uint32_t texel[kStreamPixels + 16];
  size_t pixels;
};

// Appends the n pixels (n >= 1) of a row whose STQ sums at its first are
// (s, t, q): whole vectors, so that the lanes past them hold this row's
// next pixels until the next row's overwrite them.
HWY_INLINE void streamRow(TexelStream& st, double s, double t, double q, size_t n) {
  const hn::ScalableTag<double> dd;
  const size_t lanes = hn::Lanes(dd);
  const auto vs = hn::Set(dd, s), vt = hn::Set(dd, t), vq = hn::Set(dd, q), iota = hn::Iota(dd, 0);
  const size_t at = st.pixels;
  for (size_t j = 0; j < n; j += lanes) {
    hn::StoreU(vs, dd, st.s + at + j);
    hn::StoreU(vt, dd, st.t + at + j);
    hn::StoreU(vq, dd, st.q + at + j);
    hn::StoreU(hn::Add(hn::Set(dd, static_cast<double>(j)), iota), dd, st.k + at + j);
  }
  st.pixels = at + n;
}

// Texels of the live lanes at (u, v) in sixteenths, from the decoded copy
// (texel_lanes-inl.h; bilinear: w.bilinear, passed apart so that a caller
// that knows it folds it).
HWY_INLINE U sampleLanes(D d, const Draw& w, bool bilinear, V u16, V v16, size_t live) {
  return qm_gs_texels::HWY_NAMESPACE::TexelLanes(d, w.texels, w.widthShift, w.wrapS, w.wrapT, bilinear, u16, v16, live);
}

// The stream's texels: coordinates in sixteenths of a texel, each lane as
// stqLanes works one out, then the texels in lanes of 8. Every lane read
// up to the pixels rounded up to 8 holds a pixel's values (the last
// one's past the end), and the 8 texels after them are zeros, so that a
// run's load of 8 from any of its pixels reads only what was written.
HWY_INLINE void streamTexels(D d, const Draw& w, bool bilinear, const GsStqRow& row, TexelStream& st) {
  const hn::ScalableTag<double> dd;
  const hn::Rebind<int32_t, decltype(dd)> di;
  using VD = hn::Vec<decltype(dd)>;
  const size_t n = st.pixels, whole = (n + 7) & ~size_t{7};
  for (size_t j = n; j < whole; ++j) {
    st.s[j] = st.s[n - 1];
    st.t[j] = st.t[n - 1];
    st.q[j] = st.q[n - 1];
    st.k[j] = st.k[n - 1];
  }
  const auto fixed = [&](VD x) {
    const auto usable = hn::And(hn::Gt(x, hn::Set(dd, -1073741824.0)), hn::Lt(x, hn::Set(dd, 1073741824.0)));
    return hn::DemoteTo(di, hn::Floor(hn::IfThenElseZero(usable, x)));
  };
  const VD stepS = hn::Set(dd, row.stepS), stepT = hn::Set(dd, row.stepT), stepQ = hn::Set(dd, row.stepQ);
  const VD inv = hn::Set(dd, row.inv), width = hn::Set(dd, row.width), height = hn::Set(dd, row.height);
  const VD sixteen = hn::Set(dd, 16.0);
  for (size_t j = 0; j < whole; j += hn::Lanes(dd)) {
    const VD x = hn::LoadU(dd, st.k + j);
    const VD q = hn::Mul(hn::Add(hn::LoadU(dd, st.q + j), hn::Mul(stepQ, x)), inv);
    const VD s = hn::Mul(hn::Add(hn::LoadU(dd, st.s + j), hn::Mul(stepS, x)), inv);
    const VD t = hn::Mul(hn::Add(hn::LoadU(dd, st.t + j), hn::Mul(stepT, x)), inv);
    hn::StoreU(fixed(hn::Mul(hn::Mul(hn::Div(s, q), width), sixteen)), di, st.u + j);
    hn::StoreU(fixed(hn::Mul(hn::Mul(hn::Div(t, q), height), sixteen)), di, st.v + j);
  }
  const DU du;
  const size_t lanes = hn::Lanes(d);
  for (size_t j = 0; j < n; j += lanes) {
    const U texel = sampleLanes(d, w, bilinear, hn::LoadU(d, st.u + j), hn::LoadU(d, st.v + j), std::min(lanes, n - j));
    hn::StoreU(texel, du, st.texel + j);
  }
  const size_t end = (n + lanes - 1) / lanes * lanes;
  for (size_t j = end; j < whole + 8; j += lanes) hn::StoreU(hn::Zero(du), du, st.texel + j);
}

// Texture function and fog of the lanes (as gsShadeRun, in unsigned lanes).
HWY_INLINE void shadeLanes(const Draw& w, U texel, U fog, Shaded& p) {
  const DU du;
  const U word = hn::Set(du, 0xFFFF);
  U rv = p.r, gv = p.g, bv = p.b, av = p.a;
  qm_gs_lanes::HWY_NAMESPACE::ShadeChannels(du, true, w.tfx, w.tcc, texel, w.fogged, fog, hn::Set(du, w.fogR),
                                            hn::Set(du, w.fogG), hn::Set(du, w.fogB), rv, gv, bv, av);
  p.r = hn::And(rv, word);
  p.g = hn::And(gv, word);
  p.b = hn::And(bv, word);
  p.a = hn::And(av, word);
}

// The blend of the lanes' colours over the destination colours `dst`, as
// gsBlendRun does it: r, g and b in place.
HWY_INLINE void blendLanes(D d, const GsBlendRule& rule, U dstU, Shaded& p) {
  const V zero = hn::Zero(d), byte = hn::Set(d, 0xFF);
  const V dst = hn::BitCast(d, dstU);
  const V rs = hn::BitCast(d, p.r), gs = hn::BitCast(d, p.g), bs = hn::BitCast(d, p.b), as = hn::BitCast(d, p.a);
  const V rd = hn::And(dst, byte), gd = hn::And(hn::ShiftRight<8>(dst), byte);
  const V bd = hn::And(hn::ShiftRight<16>(dst), byte), ad = hn::BitCast(d, hn::ShiftRight<24>(dstU));
  const V coef = rule.c == 0 ? as : (rule.c == 1 ? ad : hn::Set(d, static_cast<int32_t>(rule.fix)));
  const auto pick = [zero](uint32_t mode, V cs, V cd) { return mode == 0 ? cs : (mode == 1 ? cd : zero); };
  const auto channel = [&](V cs, V cd) {
    const V v = hn::Add(hn::ShiftRight<7>(hn::Mul(hn::Sub(pick(rule.a, cs, cd), pick(rule.b, cs, cd)), coef)),
                        pick(rule.d, cs, cd));
    return rule.clamp ? hn::Min(hn::Max(v, zero), byte) : hn::And(v, byte);
  };
  const auto blends = rule.all ? hn::Eq(zero, zero) : hn::Gt(as, hn::Set(d, 127));
  const DU du;
  p.r = hn::BitCast(du, hn::IfThenElse(blends, channel(rs, rd), rs));
  p.g = hn::BitCast(du, hn::IfThenElse(blends, channel(gs, gd), gs));
  p.b = hn::BitCast(du, hn::IfThenElse(blends, channel(bs, bd), bs));
}

// What a draw of the rows is known to be when they are compiled: anything
// (General), or the common textured triangle, flat or Gouraud shaded: STQ
// coordinates, a bilinear texture, no fog stepped, the depth test GEQUAL.
// Known, the runs carry no test of those and keep more in registers; the
// lanes do the same operations either way.
enum class Shape { General, Flat, Gouraud };

// The rows of a set-up triangle; Depth: a 32-bit depth buffer tested or
// written (else none).
// An attribute whose every step is zero: Step32's quotient and remainder
// then stay as they are at every pixel, across and down (each step adds
// den - den with a borrow), so every pixel takes its quotient.
HWY_INLINE bool unchanging(uint32_t dqx, uint32_t dqy, int32_t drx, int32_t dry) {
  return (dqx | dqy | static_cast<uint32_t>(drx) | static_cast<uint32_t>(dry)) == 0;
}

// Whether a Gouraud triangle's colour is one value over it (its vertices'
// colours alike): every channel unchanging and within 0-255, as a flat
// colour's are; then it is drawn as flat in that colour, each lane the
// value the steps would give it.
HWY_INLINE bool colourIsFlat(const SpanSetup& t) {
  const Step32x4& c = t.colour;
  using U4 = Step32x4::U;
  const U4 steps = c.dqx | c.dqy | reinterpret_cast<const U4&>(c.drx) | reinterpret_cast<const U4&>(c.dry);
  const U4 off = steps | (c.q & ~U4{255, 255, 255, 255});  // non-zero in a lane that steps or leaves 0-255
  return (off[0] | off[1] | off[2] | off[3]) == 0;
}

// smooth: the colour is stepped (Gouraud, and not colourIsFlat).
template <bool Depth, bool AlphaTest, Shape Known>
uint32_t Rows(const GsDrawContext& c, const SpanSetup& t, const TextureSetup& ts, bool smooth) {
  const D d;
  const DU du;
  const size_t lanes = hn::Lanes(d);
  constexpr uint32_t kRun = 8;
  const GsSwizzle& fb = *c.frame;
  const GsSwizzle* zb = c.depth;
  const uint32_t fmask = fb.mask, zmask = Depth ? zb->mask : 0;
  Draw w;
  w.zmax = c.depthMax;
  w.zkeep = c.depthBits == 24 ? 0xFF000000u : 0;
  w.always = !c.depthTest || c.depthFunc == 1;
  w.ge = c.depthFunc == 2;
  w.zwrite = c.depthWrite;
  w.frameBits = c.frameBits;
  w.frameKeep = c.frameKeep;
  w.fba = c.fba ? 0x80 : 0;
  w.destTest = c.destAlphaTest && c.frameBits != 24;
  w.destMode = c.destAlphaMode;
  w.alpha = AlphaRule::of(c);
  w.texels = c.texture.copy->texels;
  w.widthShift = c.texture.copy->widthShift;
  w.bilinear = ts.sample == gs_detail::sampleCopyRun<true>;
  w.wrapS = ts.wrapS;
  w.wrapT = ts.wrapT;
  w.tfx = c.texture.tfx;
  w.tcc = c.texture.tcc;
  w.gouraud = smooth;
  w.fogSteps = ts.fogSteps;
  w.fogged = c.fogged;
  w.flatRgba = c.gouraud && !smooth ? t.colour.rgba() : t.flatRgba;
  w.flatFog = ts.flatFog;
  w.fogR = c.fogR;
  w.fogG = c.fogG;
  w.fogB = c.fogB;
  w.blended = c.blended;
  w.blendAll = c.blended && !c.pabe;
  w.blendAhead = c.blended && ts.blendAhead;
  w.blend = GsBlendRule{c.blendA, c.blendB, c.blendC, c.blendD, c.blendFix, c.colourClamp, w.blendAll};
  constexpr bool kLean = Known != Shape::General;
  const bool uv = !kLean && ts.uv;
  const bool gouraud = kLean ? Known == Shape::Gouraud : w.gouraud;
  const bool bilinear = kLean || w.bilinear, fogSteps = !kLean && w.fogSteps;
  const bool always = !kLean && w.always, ge = kLean || w.ge;
  // Whether a run's frame words are written whole lanes at a time from its
  // own colours alone: then they are stored where taken and never read.
  const bool takenOnly = kTakenStores && !w.blended && !w.destTest && w.frameKeep == 0 &&
                         (!AlphaTest || w.alpha.keep == 0);
  const double texWidth = static_cast<double>(c.texture.width), texHeight = static_cast<double>(c.texture.height);

  LaneSteps zL, uL, vL, fogL;
  gs_detail::ColourLaneSteps colourL;
  if (Depth) zL.of(t.z);
  if (uv) {
    uL.of(ts.u);
    vL.of(ts.v);
  }
  if (fogSteps) fogL.of(ts.fog);
  if (gouraud) {
    colourL.of(t.colour);
  }

  // Per-draw vectors.
  const U ones = hn::Set(du, ~0u), zeroU = hn::Zero(du);
  const U zmaxV = hn::Set(du, w.zmax), zkeepV = hn::Set(du, w.zkeep), frameKeepV = hn::Set(du, w.frameKeep);
  const U fbaV = hn::Set(du, w.fba), destModeV = hn::Set(du, w.destMode), word = hn::Set(du, 0xFFFF);
  const V alphaLo = hn::Set(d, w.alpha.lo), alphaHi = hn::Set(d, w.alpha.hi);
  const U invert = hn::Set(du, w.alpha.invert), alive = hn::Set(du, w.alpha.alive);
  const U depthOk = hn::Set(du, w.alpha.depth), frameOk = hn::Set(du, w.alpha.frame),
          keepBits = hn::Set(du, w.alpha.keep);
  const U flatR = hn::Set(du, w.flatRgba & 0xFF), flatG = hn::Set(du, w.flatRgba >> 8 & 0xFF),
          flatB = hn::Set(du, w.flatRgba >> 16 & 0xFF), flatA = hn::Set(du, w.flatRgba >> 24);
  const U flatFog = hn::Set(du, w.flatFog & 0xFFFF);
  // A depth that is one value over the triangle (its vertices' alike) is set once, not stepped.
  const bool zFlat = Depth && unchanging(t.z.dqx, t.z.dqy, t.z.drx, t.z.dry);
  const U zFlatV = hn::Min(hn::Set(du, t.z.q), zmaxV);

  Step32 zRow = t.z, uRow = ts.u, vRow = ts.v, fogRow = ts.fog;
  Step32x4 cRow = t.colour;
  uint32_t written = 0;
  // Each block of rows starts with its rows' spans and their STQ sums at
  // each span's first pixel, in loops that carry nothing from one row to
  // the next but the edge walkers: the rows' starts are worked out side by
  // side, not each one after the last row's pixels. The pixels then go row
  // by row, each row prefetching the exact span kPrefetchRows below (when
  // it lies in the block).
  const int64_t ahead = t.lanes == 1 ? gs_detail::kPrefetchRows : int64_t{t.lanes} << kGsLaneShift;
  const int64_t lastOffset = t.px1 - t.px0;
  gs_detail::EdgeLanes walkers = t.walkers;
  alignas(64) int32_t firsts[kBlockRows], lasts[kBlockRows];
  alignas(64) double sumS[kBlockRows], sumT[kBlockRows], sumQ[kBlockRows];
  int64_t count = 0;  // rows of the block
  // Narrow STQ triangles: the block's texels from a stream (starts: each row's first pixel in it).
  const bool streamed = !uv && lastOffset < kStreamWidth;
  const GsStqRow stqSteps{0, 0, 0, ts.stepS, ts.stepT, ts.stepQ, ts.inv, texWidth, texHeight};
  TexelStream stream;
  size_t starts[kBlockRows];
  for (int64_t py = t.py0, i = 0; py <= t.py1; ++py, ++i) {
    if (i == count) {
      i = 0;
      count = std::min(kBlockRows, t.py1 - py + 1);
      for (int64_t k = 0; k < count; ++k) {
        const gs_detail::EdgeLanes::Lanes& q = walkers.q;
        // Cut to the box's columns plus one, so that they fit 32 bits; an empty span stays empty.
        firsts[k] = std::min({static_cast<int32_t>(lastOffset + 1), std::max({0, q[0], q[1]})});
        lasts[k] = std::max(-1, std::min({static_cast<int32_t>(lastOffset), q[2], q[3]}));
        walkers.step();
      }
      // The STQ sums at each span's first pixel, as the pixel-by-pixel path forms them.
      for (int64_t k = 0; !uv && k < count; ++k) {
        double s = 0, tt = 0, q = 0;
        ts.addStqAt(t.px0 + firsts[k], py + k, s, tt, q);
        sumS[k] = s;
        sumT[k] = tt;
        sumQ[k] = q;
      }
      if (streamed) {
        stream.pixels = 0;
        for (int64_t k = 0; k < count; ++k) {
          starts[k] = stream.pixels;
          if (firsts[k] <= lasts[k] && t.ownsRow(py + k))
            streamRow(stream, sumS[k], sumT[k], sumQ[k], static_cast<size_t>(lasts[k] - firsts[k] + 1));
        }
        if (stream.pixels != 0) streamTexels(d, w, bilinear, stqSteps, stream);
      }
    }
    if (i + ahead < count && py + ahead > t.prefetched && t.ownsRow(py + ahead) &&
        firsts[i + ahead] <= lasts[i + ahead])
      gs_detail::prefetchSpan<kRun>(fb, Depth ? zb : nullptr, py + ahead, t.px0 + firsts[i + ahead],
                                    t.px0 + lasts[i + ahead]);
    const int64_t first = firsts[i], last = lasts[i];
    if (first <= last && t.ownsRow(py)) {
      const uint32_t y = static_cast<uint32_t>(py) & (kGsCoordLimit - 1);
      const uint32_t frow = fb.row[y], zrow = Depth ? zb->row[y] : 0;
      const uint32_t x0 = static_cast<uint32_t>(t.px0 + first), x1 = static_cast<uint32_t>(t.px0 + last);
      Step32 z = zRow, u = uRow, v = vRow, fog = fogRow;
      gs_detail::Step32x4 colour = cRow;
      if (Depth) zL.skip(z, first);
      if (gouraud) colourL.skip(colour, first);
      if (fogSteps) fogL.skip(fog, first);
      if (uv) {
        uL.skip(u, first);
        vL.skip(v, first);
      }
      GsStqRow stq{0, 0, 0, ts.stepS, ts.stepT, ts.stepQ, ts.inv, texWidth, texHeight};
      if (!uv) stq.s = sumS[i], stq.t = sumT[i], stq.q = sumQ[i];
      for (uint32_t x = x0; x <= x1;) {
        const uint32_t inBlock = kRun - (x & (kRun - 1));
        const uint32_t n = std::min(kRunsCross ? kRun : inBlock, x1 - x + 1);
        RunWords fp{reinterpret_cast<Word*>(gsMem() + ((frow + fb.col[x]) & fmask)), nullptr, n};
        RunWords zp{Depth ? reinterpret_cast<Word*>(gsMem() + ((zrow + zb->col[x]) & zmask)) : nullptr, nullptr, n};
        if (kRunsCross && n > inBlock) {
          const uint32_t xn = x + inBlock;
          fp.split = zp.split = inBlock;
          fp.next = reinterpret_cast<Word*>(gsMem() + ((frow + fb.col[xn]) & fmask));
          if (Depth) zp.next = reinterpret_cast<Word*>(gsMem() + ((zrow + zb->col[xn]) & zmask));
        }
        // Lanes k.. of the run: depths in, and whether any passes the depth test as the buffer stands.
        const auto depthIn = [&](size_t k, U& zv, U& old) HWY_ATTR __attribute__((always_inline)) {
          zv = zFlat ? zFlatV : hn::Min(hn::BitCast(du, lanesOf(d, z, zL, k)), zmaxV);
          old = loadRun(du, zp, k, std::min<size_t>(lanes, n - k));
          if (always) return ones;
          const U held = hn::And(old, zmaxV);
          return hn::VecFromMask(du, ge ? hn::Not(hn::Lt(zv, held)) : hn::Gt(zv, held));
        };
        // Colours of lanes k.. after the texture function and fog.
        const auto shade = [&](size_t k, Shaded& p) HWY_ATTR __attribute__((always_inline)) {
          U texel;
          if (streamed) {
            texel = hn::LoadU(du, stream.texel + starts[i] + (x - x0) + k);
          } else {
            V uu, vv;
            if (uv) {
              uu = lanesOf(d, u, uL, k);
              vv = lanesOf(d, v, vL, k);
            } else {
              stqLanes(d, stq, x - x0 + static_cast<uint32_t>(k), std::min<size_t>(lanes, n - k), uu, vv);
            }
            texel = sampleLanes(d, w, bilinear, uu, vv, std::min<size_t>(lanes, n - k));
          }
          if (gouraud) {
            p.r = hn::And(hn::BitCast(du, lanesOf(d, gs_detail::channelOf(colour, 0), colourL.channel[0], k)), word);
            p.g = hn::And(hn::BitCast(du, lanesOf(d, gs_detail::channelOf(colour, 1), colourL.channel[1], k)), word);
            p.b = hn::And(hn::BitCast(du, lanesOf(d, gs_detail::channelOf(colour, 2), colourL.channel[2], k)), word);
            p.a = hn::And(hn::BitCast(du, lanesOf(d, gs_detail::channelOf(colour, 3), colourL.channel[3], k)), word);
          } else {
            p.r = flatR;
            p.g = flatG;
            p.b = flatB;
            p.a = flatA;
          }
          const U f = fogSteps ? hn::And(hn::BitCast(du, lanesOf(d, fog, fogL, k)), word) : flatFog;
          shadeLanes(w, texel, f, p);
        };
        {
          // Frame and depth words apart (vectorRowsFit): the lanes read, test, blend and write them at once.
          for (size_t k = 0; k < n; k += lanes) {
            const size_t m = std::min<size_t>(lanes, n - k);
            const auto live = hn::FirstN(du, m);
            U zv = zeroU, old = zeroU, pass = ones;
            if (Depth) {
              pass = depthIn(k, zv, old);
              // Lanes whose every pixel fails the depth test change no byte and count no pixel.
              if (!always && hn::AllFalse(du, hn::And(live, hn::Ne(pass, zeroU)))) continue;
            }
            Shaded p;
            shade(k, p);
            const U stored = takenOnly ? zeroU : loadRun(du, fp, k, m);
            if (w.blended) {
              const U dst = w.frameBits == 24 ? hn::Or(hn::And(stored, hn::Set(du, 0xFFFFFFu)), hn::Set(du, 0x80000000u))
                                              : stored;
              blendLanes(d, w.blend, dst, p);
            }
            U zOk = ones, fOk = ones, keep = frameKeepV;
            if (AlphaTest) {
              const V ai = hn::BitCast(d, p.a);
              const U inside = hn::BitCast(
                  du, hn::VecFromMask(d, hn::And(hn::Not(hn::Lt(ai, alphaLo)), hn::Not(hn::Gt(ai, alphaHi)))));
              const U aPass = hn::Xor(inside, invert);
              pass = hn::And(pass, hn::Or(aPass, alive));
              zOk = hn::Or(aPass, depthOk);
              fOk = hn::Or(aPass, frameOk);
              keep = hn::Or(keep, hn::AndNot(aPass, keepBits));
            }
            if (w.destTest) pass = hn::And(pass, hn::VecFromMask(du, hn::Eq(hn::ShiftRight<31>(stored), destModeV)));
            if (Depth && w.zwrite) {
              const U take = hn::And(pass, zOk);
              storeRun(du, hn::Or(hn::AndNot(take, old), hn::And(hn::Or(hn::And(old, zkeepV), zv), take)), zp, k, m);
            }
            const U value = hn::Or(hn::Or(p.r, hn::ShiftLeft<8>(p.g)),
                                   hn::Or(hn::ShiftLeft<16>(p.b), hn::ShiftLeft<24>(hn::Or(p.a, fbaV))));
            const U take = hn::AndNot(keep, hn::And(pass, fOk));
            if (takenOnly) {
              storeTaken(du, value, take, fp, m);
            } else {
              storeRun(du, hn::Or(hn::AndNot(take, stored), hn::And(value, take)), fp, k, m);
            }
            written += static_cast<uint32_t>(hn::CountTrue(du, hn::And(live, hn::Ne(pass, zeroU))));
          }
        }
        x += n;
        // The attributes move on only for a run still to come in this row.
        if (x > x1) break;
        if (Depth && !zFlat) zL.advance(z, n);
        if (gouraud) {
          colourL.advance(colour, n);
        }
        if (fogSteps) fogL.advance(fog, n);
        if (uv) {
          uL.advance(u, n);
          vL.advance(v, n);
        }
      }
    }
    if (Depth) zRow.stepY();
    if (gouraud) cRow.stepY();
    if (fogSteps) fogRow.stepY();
    if (uv) {
      uRow.stepY();
      vRow.stepY();
    }
  }
  return written;
}

uint32_t DrawRows(const GsDrawContext& c, const SpanSetup& t, const TextureSetup& ts) {
  const bool depth = c.depthTest || c.depthWrite;
  const bool smooth = c.gouraud && !colourIsFlat(t);
  const bool lean = !ts.uv && ts.sample == gs_detail::sampleCopyRun<true> && !ts.fogSteps && c.depthTest &&
                    c.depthFunc == 2;
  if (c.alphaTest) {
    if (!depth) return Rows<false, true, Shape::General>(c, t, ts, smooth);
    if (!lean) return Rows<true, true, Shape::General>(c, t, ts, smooth);
    return smooth ? Rows<true, true, Shape::Gouraud>(c, t, ts, true) : Rows<true, true, Shape::Flat>(c, t, ts, false);
  }
  if (!depth) return Rows<false, false, Shape::General>(c, t, ts, smooth);
  if (!lean) return Rows<true, false, Shape::General>(c, t, ts, smooth);
  return smooth ? Rows<true, false, Shape::Gouraud>(c, t, ts, true) : Rows<true, false, Shape::Flat>(c, t, ts, false);
}

}  // namespace HWY_NAMESPACE
}  // namespace qm_gs_rows
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace qm_gs_rows {
HWY_EXPORT(DrawRows);
}  // namespace qm_gs_rows

namespace gs_detail {

namespace {

// Whether the bytes the frame and the depth buffer may take inside the
// scissor lie apart, for the context built `build`th (worked out once a
// context of the vertex queue, on the drawing thread).
struct ApartNote {
  uint64_t build = ~uint64_t{0};
  bool apart = false;
};
ApartNote g_apart;

bool frameAndDepthApart(const GsDrawContext& c) {
  if (!c.depthTest && !c.depthWrite) return true;
  const bool queued = &c == &g_context;
  if (queued && g_apart.build == g_contextBuilds) return g_apart.apart;
  uint64_t flo = 0, fhi = 0, zlo = 0, zhi = 0;
  const auto x1 = static_cast<uint32_t>(c.scissorX1), y0 = static_cast<uint32_t>(c.scissorY0),
             y1 = static_cast<uint32_t>(c.scissorY1);
  const bool apart = gsBufferBytes(*c.frame, x1, y0, y1, flo, fhi) && gsBufferBytes(*c.depth, x1, y0, y1, zlo, zhi) &&
                     (fhi <= zlo || zhi <= flo);
  if (queued) g_apart = {g_contextBuilds, apart};
  return apart;
}

}  // namespace

bool vectorRowsFit(const GsDrawContext& c) {
  return c.textured && c.frameBits != 16 && (!(c.depthTest || c.depthWrite) || c.depthBits != 16) &&
         frameAndDepthApart(c);
}

uint32_t vectorRows(const GsDrawContext& c, const SpanSetup& t, const TextureSetup& ts) {
  return HWY_DYNAMIC_DISPATCH(qm_gs_rows::DrawRows)(c, t, ts);
}

}  // namespace gs_detail
#endif  // HWY_ONCE
