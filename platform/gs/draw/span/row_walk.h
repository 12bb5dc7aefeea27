// What the span loops share: walking a set-up triangle's rows with
// prefetching ahead, the alpha test as masks, and stored words through host
// pointers. Internal to the span loops (staged_rows.cpp, textured_rows.cpp).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/gs/draw/rasteriser_parts.h"

namespace gs_detail {

// How far below the row being drawn the span loops prefetch.
constexpr int kPrefetchRows = 2;

// Prefetches the frame and depth lines of pixels x0..x1 of row y, one per
// block row (Run pixels, from the block row holding x0, so that a span
// starting inside a block row still reaches the last one it touches): a
// row or two ahead of the loops that read them.
template <uint32_t Run>
GS_HOT void prefetchSpan(const GsSwizzle& fb, const GsSwizzle* zb, int64_t y, int64_t x0, int64_t x1) {
  const uint32_t fy = fb.row[static_cast<uint32_t>(y) & (kGsCoordLimit - 1)];
  const uint32_t zy = zb != nullptr ? zb->row[static_cast<uint32_t>(y) & (kGsCoordLimit - 1)] : 0;
  for (int64_t x = x0 & ~int64_t{Run - 1}; x <= x1; x += Run) {
    const uint32_t col = static_cast<uint32_t>(x) & (kGsCoordLimit - 1);
    __builtin_prefetch(gsMem() + ((fy + fb.col[col]) & fb.mask), 1);
    if (zb != nullptr) __builtin_prefetch(gsMem() + ((zy + zb->col[col]) & zb->mask), 1);
  }
}

// An attribute's steps of 0 to 8 pixels across, as one add and one borrow
// from any (quotient, remainder): dq1[i] is the quotient's step plus one,
// drd[i] the remainder's step less the denominator, as Step32::step takes
// them. Lane i of a run then holds the value i pixels on, and a run of n
// moves the attribute on n pixels, without stepping pixel by pixel.
struct LaneSteps {
  alignas(32) int32_t dq1[16];
  alignas(32) int32_t drd[16];

  void of(const Step32& s) {
    uint32_t q = 0;
    int32_t r = 0;
    for (int i = 0; i <= 8; ++i) {
      dq1[i] = static_cast<int32_t>(q + 1);
      drd[i] = r - s.den;
      Step32::step(q, r, s.dqx, s.drx, s.den);
    }
  }
  // s moved n pixels across (0 <= n <= 8).
  GS_HOT void advance(Step32& s, uint32_t n) const {
    const int32_t r = s.r + drd[n];
    const int32_t borrow = r >> 31;  // -1 when no carry
    s.r = r + (s.den & borrow);
    s.q += static_cast<uint32_t>(dq1[n] + borrow);
  }
  // Any n from 0 up.
  GS_HOT void skip(Step32& s, int64_t n) const {
    if (n > 16) {
      s.skipX(n);
      return;
    }
    if (n > 8) {
      advance(s, 8);
      n -= 8;
    }
    advance(s, static_cast<uint32_t>(n));
  }
};

inline Step32 channelOf(const Step32x4& c, int k) {
  return {c.q[k], c.dqx[k], c.dqy[k], c.r[k], c.drx[k], c.dry[k], c.den[k]};
}

// LaneSteps of the four colour channels at once: built in nine steps of
// all four lanes (not nine of each channel), and moving a Step32x4 in one
// vector add and borrow. channel[k] is channel k's LaneSteps (for its
// lanes across a run); dq1[n] and drd[n] the four channels' steps of n
// pixels, as LaneSteps keeps them.
struct ColourLaneSteps {
  LaneSteps channel[4];
  Step32x4::U dq1[9];
  Step32x4::S drd[9];

  void of(const Step32x4& c) {
    Step32x4 s{Step32x4::U{}, c.dqx, c.dqy, Step32x4::S{}, c.drx, c.dry, c.den};
    for (int i = 0; i <= 8; ++i) {
      dq1[i] = s.q + 1;
      drd[i] = s.r - c.den;
      s.stepX();
    }
    // Each channel's steps side by side: four steps at a time turned from
    // lanes by step into lanes by channel (a 4 x 4 transpose), the ninth
    // one by one.
    for (int i = 0; i < 8; i += 4) {
      transposeInto(dq1 + i, i, &LaneSteps::dq1);
      transposeInto(drd + i, i, &LaneSteps::drd);
    }
    for (int k = 0; k < 4; ++k) {
      channel[k].dq1[8] = static_cast<int32_t>(dq1[8][k]);
      channel[k].drd[8] = drd[8][k];
    }
  }
  // c moved n pixels across (0 <= n <= 8).
  GS_HOT void advance(Step32x4& c, uint32_t n) const {
    const Step32x4::S r = c.r + drd[n];
    const Step32x4::S borrow = r >> 31;  // -1 when no carry
    c.r = r + (c.den & borrow);
    c.q += dq1[n] + reinterpret_cast<const Step32x4::U&>(borrow);
  }
  // Any n from 0 up.
  GS_HOT void skip(Step32x4& c, int64_t n) const {
    if (n > 16) {
      c.skipX(n);
      return;
    }
    if (n > 8) {
      advance(c, 8);
      n -= 8;
    }
    advance(c, static_cast<uint32_t>(n));
  }

 private:
  // Steps i..i+3 of the four channels (v[j]: step i + j, a lane a channel)
  // into each channel's array `field`, entries i..i+3.
  template <typename S>
  void transposeInto(const S* v, int i, int32_t (LaneSteps::*field)[16]) {
    const S ab01 = __builtin_shufflevector(v[0], v[1], 0, 4, 1, 5);  // a0 b0 a1 b1
    const S ab23 = __builtin_shufflevector(v[0], v[1], 2, 6, 3, 7);
    const S cd01 = __builtin_shufflevector(v[2], v[3], 0, 4, 1, 5);
    const S cd23 = __builtin_shufflevector(v[2], v[3], 2, 6, 3, 7);
    const S byChannel[4] = {
        __builtin_shufflevector(ab01, cd01, 0, 1, 4, 5), __builtin_shufflevector(ab01, cd01, 2, 3, 6, 7),
        __builtin_shufflevector(ab23, cd23, 0, 1, 4, 5), __builtin_shufflevector(ab23, cd23, 2, 3, 6, 7)};
    for (int k = 0; k < 4; ++k) std::memcpy((channel[k].*field) + i, &byChannel[k], sizeof(S));
  }
};

// A set-up triangle's span walkers in locals, row by row: the span of the
// current row as offsets from the box's left column (first > last when none).
struct RowWalk {
  EdgeLanes walkers;
  int64_t px0, py1, lastOffset, prefetched;
  int64_t ahead;  // rows: the next row of this lane in the same place of its pair
  Span before;    // the last row's span

  explicit RowWalk(const SpanSetup& t)
      : walkers(t.walkers),
        px0(t.px0),
        py1(t.py1),
        lastOffset(t.px1 - t.px0),
        prefetched(t.prefetched),
        ahead(t.lanes == 1 ? kPrefetchRows : int64_t{t.lanes} << kGsLaneShift),
        before(span()) {}
  GS_HOT Span span() const {
    const EdgeLanes::Lanes& q = walkers.q;
    return {std::max({int64_t{0}, int64_t{q[0]}, int64_t{q[1]}}), std::min({lastOffset, int64_t{q[2]}, int64_t{q[3]}})};
  }
  // The span of row py, after prefetching where the span `ahead` rows below
  // lies about (from this row's span and the last one's: a guess, cut to the
  // box) unless that row was prefetched with the first ones.
  template <uint32_t Run>
  GS_HOT Span spanPrefetchingAhead(const GsSwizzle& fb, const GsSwizzle* zb, int64_t py) {
    const Span now = span();
    if (py + ahead <= py1 && py + ahead > prefetched) {
      const int64_t first = std::max(int64_t{0}, now.first + ahead * (now.first - before.first));
      const int64_t last = std::min(lastOffset, now.last + ahead * (now.last - before.last));
      prefetchSpan<Run>(fb, zb, py + ahead, px0 + first, px0 + last);
    }
    before = now;
    return now;
  }
  // A row another lane draws: only noted for the next guess.
  GS_HOT void pass() { before = span(); }
  GS_HOT void step() { walkers.step(); }
};

// The alpha test as masks, so that a span decides it without a branch: a
// fragment alpha passes when it lies in [lo, hi], the other way round when
// `invert` is all ones (NOTEQUAL). A failing fragment still counts and meets
// the depth test unless AFAIL is KEEP (`alive`), may still write depth
// (ZB_ONLY: `depth`) or the frame (FB_ONLY, RGB_ONLY: `frame`), the latter
// keeping the stored alpha bits for RGB_ONLY (`keep`).
struct AlphaRule {
  int32_t lo = 0, hi = 255;
  uint32_t invert = 0;
  uint32_t alive = 0, depth = 0, frame = 0, keep = 0;

  static AlphaRule of(const GsDrawContext& c) {
    AlphaRule rule;
    if (!c.alphaTest) return rule;  // everything passes
    const int32_t ref = static_cast<int32_t>(c.alphaRef);
    switch (c.alphaFunc) {
      case 0:  // NEVER
        rule.lo = 1;
        rule.hi = 0;
        break;
      case 1:  // ALWAYS
        break;
      case 2:  // LESS
        rule.hi = ref - 1;
        break;
      case 3:  // LEQUAL
        rule.hi = ref;
        break;
      case 4:  // EQUAL
        rule.lo = rule.hi = ref;
        break;
      case 5:  // GEQUAL
        rule.lo = ref;
        break;
      case 6:  // GREATER
        rule.lo = ref + 1;
        break;
      default:  // NOTEQUAL
        rule.lo = rule.hi = ref;
        rule.invert = ~0u;
        break;
    }
    rule.alive = c.alphaFail != 0 ? ~0u : 0u;
    rule.depth = c.alphaFail == 2 ? ~0u : 0u;
    rule.frame = c.alphaFail == 1 || c.alphaFail == 3 ? ~0u : 0u;
    rule.keep = c.alphaFail == 3 ? c.frameAlphaBits : 0u;
    return rule;
  }
  // All ones when alpha a (0-255) passes.
  GS_HOT uint32_t passes(uint32_t a) const {
    const int32_t v = static_cast<int32_t>(a);
    return ((v >= lo && v <= hi) ? ~0u : 0u) ^ invert;
  }
};

// A stored pixel of 32 or 16 bits through a host pointer; it may alias the byte arena.
template <bool Wide>
struct StoredWord {
  using Type = uint16_t __attribute__((may_alias));
};
template <>
struct StoredWord<true> {
  using Type = uint32_t __attribute__((may_alias));
};

}  // namespace gs_detail
