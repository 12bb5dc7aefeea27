// What the rasteriser's pieces share (rasteriser.cpp, triangle_setup,
// staged_rows, texel_runs, lines_sprites, draw_jobs): the vertex, exact
// division and stepping of attributes, edges, a triangle's box and its
// set-up for the span loops, and the drawing state of the vertex queue.
// Internal to platform/gs: nothing outside the rasteriser includes it.
// The steppers are inline: the span loops call them per pixel and per row.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/gs/draw_workers.h"
#include "platform/gs/local_memory.h"
#include "platform/gs/pixel_pipeline.h"

namespace gs_detail {

struct Vertex {
  int32_t x, y;  // 12.4 primitive coordinates
  uint32_t z;
  uint32_t fog;
  uint32_t r, g, b, a;
  float s, t, q;
  int32_t u, v;  // 10.4 texel coordinates
};

enum PrimType : uint32_t {
  kPoint = 0,
  kLine = 1,
  kLineStrip = 2,
  kTriangle = 3,
  kTriangleStrip = 4,
  kTriangleFan = 5,
  kSprite = 6,
};

// The drawing context of the vertex queue, and how many times it was built
// (rasteriser.cpp); whether triangles take the reference path.
extern GsDrawContext g_context;
extern uint64_t g_contextBuilds;
extern bool g_exactTriangles;

inline int64_t floorDiv(int64_t a, int64_t b) {  // b > 0
  int64_t q = a / b;
  if (a % b != 0 && a < 0) --q;
  return q;
}
inline int64_t ceilDiv(int64_t a, int64_t b) { return -floorDiv(-a, b); }
// By 16, the 12.4 coordinates' unit: a signed shift rounds down.
inline int64_t floorDiv16(int64_t a) { return a >> 4; }
inline int64_t ceilDiv16(int64_t a) { return (a + 15) >> 4; }

// floor(num / den) for den > 0. Quotients of numerators below 2^52 come
// from a double reciprocal and are then corrected to the exact value.
struct QuotRem {
  __int128 q;
  int64_t r;  // in [0, den)
};
inline QuotRem floorDivExact(__int128 num, int64_t den, double inv) {
  constexpr int64_t kExactDouble = int64_t{1} << 52;
  if (num > -kExactDouble && num < kExactDouble) {
    const int64_t n = static_cast<int64_t>(num);
    int64_t q = static_cast<int64_t>(static_cast<double>(n) * inv);  // within one of the floor
    int64_t r = n - q * den;
    while (r < 0) r += den, --q;
    while (r >= den) r -= den, ++q;
    return {q, r};
  }
  __int128 q = num / den;
  if (num % den != 0 && num < 0) --q;
  return {q, static_cast<int64_t>(num - q * den)};
}

// An attribute over a triangle: the exact floor of (sum of edge function x
// vertex value) / area at a pixel, kept as quotient and remainder in [0, den)
// so that stepping one pixel across or one row down only adds. Outside the
// triangle (at the corner of its bounding box) the quotient may leave 64
// bits, so it wraps: inside, where it is read, the true value fits.
struct Interp {
  uint64_t q = 0;
  int64_t r = 0;
  uint64_t dqx = 0, dqy = 0;
  int64_t drx = 0, dry = 0;
  int64_t den = 1;

  void start(__int128 num, int64_t stepX, int64_t stepY, int64_t d, double inv) {
    den = d;
    const QuotRem at = floorDivExact(num, d, inv), x = floorDivExact(stepX, d, inv), y = floorDivExact(stepY, d, inv);
    q = static_cast<uint64_t>(at.q);
    r = at.r;
    dqx = static_cast<uint64_t>(x.q);
    drx = x.r;
    dqy = static_cast<uint64_t>(y.q);
    dry = y.r;
  }
  int64_t value() const { return static_cast<int64_t>(q); }
  // The carry is data-dependent and unpredictable: taken without a branch.
  GS_HOT void stepX() {
    r += drx - den;
    const int64_t borrow = r >> 63;  // -1 when no carry
    r += den & borrow;
    q += dqx + 1 + static_cast<uint64_t>(borrow);
  }
  GS_HOT void stepY() {
    r += dry - den;
    const int64_t borrow = r >> 63;
    r += den & borrow;
    q += dqy + 1 + static_cast<uint64_t>(borrow);
  }
  // n pixels across at once (0 <= n < 2048); short skips just step.
  GS_HOT void skipX(int64_t n, double inv) {
    if (n <= 16) {
      for (int64_t i = 0; i < n; ++i) stepX();
      return;
    }
    q += static_cast<uint64_t>(n) * dqx;
    const QuotRem carry = floorDivExact(r + n * drx, den, inv);  // below 2^11 x den: no overflow
    q += static_cast<uint64_t>(static_cast<int64_t>(carry.q));
    r = carry.r;
  }
};

// Texture coordinate in sixteenths of a texel from S/Q; an unusable quotient gives 0.
// The floor comes from truncation, one down for a negative fraction: exact in
// this range, and without the library call the per-pixel loops would make.
GS_HOT int32_t floorFixed(double v) {
  if (!(v > -1073741824.0 && v < 1073741824.0)) v = 0.0;
  const int32_t t = static_cast<int32_t>(v);
  return t - (v < static_cast<double>(t) ? 1 : 0);
}
GS_HOT int32_t stqToFixed(double s, double q, int32_t size) { return floorFixed(s / q * size * 16.0); }

inline GsFragment fragmentOf(const GsDrawContext& c, const Vertex& v) {
  GsFragment f{v.r, v.g, v.b, v.a, v.z, v.fog, v.u, v.v};
  if (c.textured && !c.uvCoords) {
    f.u16 = stqToFixed(v.s, v.q, c.texture.width);
    f.v16 = stqToFixed(v.t, v.q, c.texture.height);
  }
  return f;
}

struct Edge {
  int64_t ax, ay, dx, dy;
  int64_t bias;  // 0 on top and left edges (centres on them are inside), 1 elsewhere

  int64_t at(int64_t px, int64_t cy) const { return dx * (cy - ay) - dy * (16 * px + 8 - ax); }
  int64_t stepX() const { return -16 * dy; }  // one pixel right
  int64_t stepY() const { return 16 * dx; }   // one row down
};

// A row's covered pixels as offsets [first, last] from the box's left
// column; first > last when none.
struct Span {
  int64_t first, last;
};

// An attribute stepped in 32 bits: Interp's quotient modulo 2^32 and its
// remainder, for denominators below 2^31 (remainders and steps then fit).
struct Step32 {
  uint32_t q, dqx, dqy;  // steps of the quotient across and down
  int32_t r, drx, dry, den;

  static Step32 of(const Interp& i) {
    return {static_cast<uint32_t>(i.q), static_cast<uint32_t>(i.dqx), static_cast<uint32_t>(i.dqy),
            static_cast<int32_t>(i.r),  static_cast<int32_t>(i.drx),  static_cast<int32_t>(i.dry),
            static_cast<int32_t>(i.den)};
  }
  GS_HOT static void step(uint32_t& q, int32_t& r, uint32_t dq, int32_t dr, int32_t den) {
    r += dr - den;
    const int32_t borrow = r >> 31;  // -1 when no carry
    r += den & borrow;
    q += dq + 1 + static_cast<uint32_t>(borrow);
  }
  GS_HOT void stepX() { step(q, r, dqx, drx, den); }
  GS_HOT void stepY() { step(q, r, dqy, dry, den); }
  // n pixels across (0 <= n < 2048).
  GS_HOT void skipX(int64_t n) {
    if (n <= 16) {
      for (int64_t i = 0; i < n; ++i) stepX();
      return;
    }
    const int64_t total = int64_t{r} + n * drx, carry = total / den;  // total >= 0
    q += static_cast<uint32_t>(n) * dqx + static_cast<uint32_t>(carry);
    r = static_cast<int32_t>(total - carry * den);
  }
};

// Four of them in one vector (the compiler's portable vector types): red,
// green, blue and alpha of a Gouraud triangle.
struct Step32x4 {
  using U = uint32_t __attribute__((vector_size(16)));
  using S = int32_t __attribute__((vector_size(16)));
  U q, dqx, dqy;
  S r, drx, dry, den;

  static Step32x4 of(const Step32& r, const Step32& g, const Step32& b, const Step32& a) {
    const Step32 s[4] = {r, g, b, a};
    return {U{s[0].q, s[1].q, s[2].q, s[3].q},         U{s[0].dqx, s[1].dqx, s[2].dqx, s[3].dqx},
            U{s[0].dqy, s[1].dqy, s[2].dqy, s[3].dqy}, S{s[0].r, s[1].r, s[2].r, s[3].r},
            S{s[0].drx, s[1].drx, s[2].drx, s[3].drx}, S{s[0].dry, s[1].dry, s[2].dry, s[3].dry},
            S{s[0].den, s[1].den, s[2].den, s[3].den}};
  }
  GS_HOT void step(const U& dq, const S& dr) {
    r += dr - den;
    const S borrow = r >> 31;
    r += den & borrow;
    q += dq + 1 + reinterpret_cast<const U&>(borrow);
  }
  GS_HOT void stepX() { step(dqx, drx); }
  GS_HOT void stepY() { step(dqy, dry); }
  GS_HOT void skipX(int64_t n) {
    if (n <= 16) {
      for (int64_t i = 0; i < n; ++i) stepX();
      return;
    }
    for (int k = 0; k < 4; ++k) {
      Step32 one{q[k], dqx[k], dqy[k], r[k], drx[k], dry[k], den[k]};
      one.skipX(n);
      q[k] = one.q;
      r[k] = one.r;
    }
  }
  // Each channel lies in 0-255 inside the triangle: the low byte of each lane, packed.
  GS_HOT uint32_t rgba() const {
#if defined(__SSE2__)
    const __m128i lanes = reinterpret_cast<const __m128i&>(q);
    const __m128i words = _mm_packs_epi32(lanes, lanes);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
#else
    return q[0] | q[1] << 8 | q[2] << 16 | q[3] << 24;
#endif
  }
};

// The pixel centres of a triangle's bounding box inside the scissor.
struct PixelBox {
  int64_t px0, px1, py0, py1;
};

// floor(M / d) for one row, M moving by a constant from row to row, stepped
// exactly by quotient and remainder: where an edge's inside test starts or
// stops holding along the row. Four walkers side by side in 32-bit lanes
// (lower, lower, upper, upper); a neutral one (dq 0, dr 0, d 1) stays put.
// A walker's quotient is where its edge meets the row, an edge function
// below 2^34 (see the bounds above smallStepOf, triangle_setup.cpp) over a step of at least 16,
// so it stays within 2^30 + 1 of zero on every row of the box and the one
// after; divisors, remainders and steps stay below 2^20.
struct EdgeLanes {
  using Lanes = int32_t __attribute__((vector_size(16)));
  Lanes q, r, dq1, drd, d;  // dq1 = dq + 1, drd = dr - d

  GS_HOT void step() {
    const Lanes stepped = r + drd;
    const Lanes borrow = stepped >> 31;  // -1 when no carry
    r = stepped + (d & borrow);
    q += dq1 + borrow;
  }
};

// A triangle set up for the span loops: rows clipped to where its horizontal
// edge (if any) lets pixels through, the box's columns, the walkers that
// bound each row's span as offsets from the box's left column (first: the
// largest of `lower`, last: the smallest of `upper`), and depth and colour at
// the box's left column of its first row.
struct SpanSetup {
  int64_t px0, px1, py0, py1;
  EdgeLanes walkers;  // stored whole: the span loops load them as vectors
  Step32 z;
  Step32x4 colour;
  uint32_t flatRgba;
  // 1 / area and the edge functions at the first row's first pixel centre,
  // kept for the texture's and fog's set-up.
  double invArea;
  int64_t w0[3];
  int64_t prefetched;  // rows up to this one were prefetched whole before the set-up
  // The rows drawn: those of lane `lane` of `lanes` (draw_workers.h); all with one lane.
  uint32_t lane = 0, lanes = 1;

  GS_HOT bool ownsRow(int64_t py) const {
    return lanes == 1 || (static_cast<uint64_t>(py) >> kGsLaneShift) % lanes == lane;
  }
};

}  // namespace gs_detail
