#include "platform/gs/rasteriser.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "platform/gs/clut.h"
#include "platform/gs/diagnostics.h"
#include "platform/gs/draw_log.h"
#include "platform/gs/draw_workers.h"
#include "platform/gs/pixel_pipeline.h"
#include "platform/gs/registers.h"
#include "platform/gs/span_vector.h"
#include "platform/gs/texel_copy.h"

namespace {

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

// The vertex queue: slot k of the queue is g_store[g_order[k]], so a strip or
// fan moves its vertices along by renaming slots, not by copying them.
Vertex g_store[3];
uint8_t g_order[3] = {0, 1, 2};
uint32_t g_queued = 0;
Vertex& queued(uint32_t k) { return g_store[g_order[k]]; }
GsDrawContext g_context;
bool g_contextOk = false;
bool g_contextBuilt = false;
bool g_exactTriangles = false;

int64_t floorDiv(int64_t a, int64_t b) {  // b > 0
  int64_t q = a / b;
  if (a % b != 0 && a < 0) --q;
  return q;
}
int64_t ceilDiv(int64_t a, int64_t b) { return -floorDiv(-a, b); }
// By 16, the 12.4 coordinates' unit: a signed shift rounds down.
int64_t floorDiv16(int64_t a) { return a >> 4; }
int64_t ceilDiv16(int64_t a) { return (a + 15) >> 4; }

float floatBits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// floor(num / den) for den > 0. Quotients of numerators below 2^52 come
// from a double reciprocal and are then corrected to the exact value.
struct QuotRem {
  __int128 q;
  int64_t r;  // in [0, den)
};
QuotRem floorDivExact(__int128 num, int64_t den, double inv) {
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

bool scissorRow(const GsDrawContext& c, int64_t py) { return py >= c.scissorY0 && py <= c.scissorY1; }
bool scissorCol(const GsDrawContext& c, int64_t px) { return px >= c.scissorX0 && px <= c.scissorX1; }

GsFragment fragmentOf(const GsDrawContext& c, const Vertex& v) {
  GsFragment f{v.r, v.g, v.b, v.a, v.z, v.fog, v.u, v.v};
  if (c.textured && !c.uvCoords) {
    f.u16 = stqToFixed(v.s, v.q, c.texture.width);
    f.v16 = stqToFixed(v.t, v.q, c.texture.height);
  }
  return f;
}

// Kept out of line so the per-primitive dispatch in draw() stays small.
[[gnu::noinline]] uint32_t drawPoint(const GsDrawContext& c, const Vertex& v) {
  const int64_t px = floorDiv(v.x - c.offsetX, 16);
  const int64_t py = floorDiv(v.y - c.offsetY, 16);
  if (!scissorCol(c, px) || !scissorRow(c, py)) return 0;
  return gsShadeFragment(c, static_cast<uint32_t>(px), static_cast<uint32_t>(py), fragmentOf(c, v)) ? 1 : 0;
}

// Value at `pos` between (p0, a0) and (p1, a1), rounded down; p1 != p0.
int64_t lerpFloor(int64_t a0, int64_t a1, int64_t pos, int64_t p0, int64_t p1) {
  int64_t num = (a1 - a0) * (pos - p0);
  int64_t den = p1 - p0;
  if (den < 0) {
    num = -num;
    den = -den;
  }
  return a0 + floorDiv(num, den);
}

uint32_t drawLine(const GsDrawContext& c, const Vertex& v0, const Vertex& v1) {
  const int64_t x0 = v0.x - c.offsetX, y0 = v0.y - c.offsetY;
  const int64_t x1 = v1.x - c.offsetX, y1 = v1.y - c.offsetY;
  const int64_t dx = x1 - x0, dy = y1 - y0;
  if (dx == 0 && dy == 0) return 0;
  const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  // Along the major axis: the centres in [start, end) in the direction of travel.
  const int64_t m0 = xMajor ? x0 : y0, m1 = xMajor ? x1 : y1;
  const int64_t n0 = xMajor ? y0 : x0, n1 = xMajor ? y1 : x1;
  int64_t first, last;
  if (m1 > m0) {
    first = ceilDiv(m0 - 8, 16);
    last = ceilDiv(m1 - 8, 16) - 1;
  } else {
    first = floorDiv(m1 - 8, 16) + 1;
    last = floorDiv(m0 - 8, 16);
  }
  // A line covers each pixel once, so its pixels may be visited in any order.
  const int64_t lo = xMajor ? c.scissorX0 : c.scissorY0, hi = xMajor ? c.scissorX1 : c.scissorY1;
  if (first < lo) first = lo;
  if (last > hi) last = hi;
  const Vertex& flat = v1;
  uint32_t written = 0;
  for (int64_t i = first; i <= last; ++i) {
    const int64_t centre = 16 * i + 8;
    const int64_t j = floorDiv(lerpFloor(n0, n1, centre, m0, m1), 16);
    const int64_t px = xMajor ? i : j, py = xMajor ? j : i;
    if (!scissorCol(c, px) || !scissorRow(c, py)) continue;
    auto at = [&](int64_t a0, int64_t a1) { return lerpFloor(a0, a1, centre, m0, m1); };
    GsFragment f = fragmentOf(c, flat);
    if (c.gouraud) {
      f.r = static_cast<uint32_t>(at(v0.r, v1.r));
      f.g = static_cast<uint32_t>(at(v0.g, v1.g));
      f.b = static_cast<uint32_t>(at(v0.b, v1.b));
      f.a = static_cast<uint32_t>(at(v0.a, v1.a));
      f.fog = static_cast<uint32_t>(at(v0.fog, v1.fog));
    }
    f.z = static_cast<uint32_t>(at(v0.z, v1.z));
    if (c.textured) {
      if (c.uvCoords) {
        f.u16 = static_cast<int32_t>(at(v0.u, v1.u));
        f.v16 = static_cast<int32_t>(at(v0.v, v1.v));
      } else {
        const double t = static_cast<double>(centre - m0) / static_cast<double>(m1 - m0);
        const double s = v0.s + (static_cast<double>(v1.s) - v0.s) * t;
        const double tt = v0.t + (static_cast<double>(v1.t) - v0.t) * t;
        const double q = v0.q + (static_cast<double>(v1.q) - v0.q) * t;
        f.u16 = stqToFixed(s, q, c.texture.width);
        f.v16 = stqToFixed(tt, q, c.texture.height);
      }
    }
    if (gsShadeFragment(c, static_cast<uint32_t>(px), static_cast<uint32_t>(py), f)) ++written;
  }
  return written;
}

// Whether texels reach the frame unchanged: a plain 32-bit context whose
// texture function gives back the texel (DECAL, or MODULATE by 128) with alpha.
bool copyAsIs(const GsDrawContext& c, const GsFragment& f) {
  const GsTexture& t = c.texture;
  if (!c.plain || c.fba || c.frameBits != 32 || t.psm != PSMCT32 || !t.tcc || t.wrapS > 1 || t.wrapT > 1) return false;
  return t.tfx == 1 || (t.tfx == 0 && f.r == 128 && f.g == 128 && f.b == 128 && f.a == 128);
}

uint32_t drawSprite(const GsDrawContext& c, const Vertex& v0, const Vertex& v1) {
  const int64_t x0 = v0.x - c.offsetX, y0 = v0.y - c.offsetY;
  const int64_t x1 = v1.x - c.offsetX, y1 = v1.y - c.offsetY;
  int64_t px0 = ceilDiv((x0 < x1 ? x0 : x1) - 8, 16), px1 = ceilDiv((x0 < x1 ? x1 : x0) - 8, 16) - 1;
  int64_t py0 = ceilDiv((y0 < y1 ? y0 : y1) - 8, 16), py1 = ceilDiv((y0 < y1 ? y1 : y0) - 8, 16) - 1;
  if (px0 < c.scissorX0) px0 = c.scissorX0;
  if (px1 > c.scissorX1) px1 = c.scissorX1;
  if (py0 < c.scissorY0) py0 = c.scissorY0;
  if (py1 > c.scissorY1) py1 = c.scissorY1;
  if (px0 > px1 || py0 > py1) return 0;

  GsFragment f = fragmentOf(c, v1);
  uint32_t written = 0;
  if (c.plain && !c.textured) {
    const uint32_t rgba = f.r | f.g << 8 | f.b << 16 | f.a << 24;
    return gsFillRect(c, static_cast<uint32_t>(px0), static_cast<uint32_t>(py0), static_cast<uint32_t>(px1),
                      static_cast<uint32_t>(py1), rgba, f.z);
  }
  const bool uv = c.textured && c.uvCoords;
  const bool stq = c.textured && !c.uvCoords;
  // U along x: u0 + floor((u1 - u0) (cx - x0) / (x1 - x0)), stepped exactly.
  int64_t du = v1.u - v0.u, dxs = x1 - x0;
  if (dxs < 0) {
    du = -du;
    dxs = -dxs;
  }
  const double invDx = 1.0 / static_cast<double>(dxs);
  const double invQ = 1.0 / static_cast<double>(v1.q);
  Interp su;
  if (uv) su.start(static_cast<__int128>(du) * (16 * px0 + 8 - x0), du * 16, 0, dxs, invDx);
  // One texel per pixel with unchanged texels: whole rows copy or blend
  // texels straight across when every texel they need lies in the texture.
  const GsTexture& tex = c.texture;
  const int32_t uFirst = uv ? static_cast<int32_t>(v0.u + su.value()) - (tex.bilinear ? 8 : 0) : 0;
  const uint32_t fu = tex.bilinear ? static_cast<uint32_t>(uFirst & 15) : 0;
  const int32_t u0 = uFirst >> 4;
  const bool across = uv && du == dxs && copyAsIs(c, f) && u0 >= 0 && u0 + (px1 - px0) + (fu != 0 ? 1 : 0) < tex.width;
  // One texel per row down as well, inside the texture and (filtered) on
  // texel centres: every row copies, so the whole rectangle can.
  if (across && fu == 0 && (v1.v - v0.v == y1 - y0)) {
    const int64_t vTop = v0.v + (16 * py0 + 8 - y0) - (tex.bilinear ? 8 : 0);
    const int64_t vBottom = vTop + 16 * (py1 - py0);
    if ((!tex.bilinear || (vTop & 15) == 0) && vTop >= 0 && (vBottom >> 4) < tex.height) {
      return gsCopyRect(c, static_cast<uint32_t>(px0), static_cast<uint32_t>(py0), static_cast<uint32_t>(px1),
                        static_cast<uint32_t>(py1), static_cast<uint32_t>(u0), static_cast<uint32_t>(vTop >> 4), f.z);
    }
    // Filtered between texel rows (the same fraction on every row): each row blends rows v and v + 1.
    if (tex.bilinear && vTop >= 0 && (vBottom >> 4) + 1 < tex.height) {
      return gsFilterRect(c, static_cast<uint32_t>(px0), static_cast<uint32_t>(py0), static_cast<uint32_t>(px1),
                          static_cast<uint32_t>(py1), static_cast<uint32_t>(u0), static_cast<uint32_t>(vTop >> 4), 0,
                          static_cast<uint32_t>(vTop & 15), f.z);
    }
  }
  for (int64_t py = py0; py <= py1; ++py) {
    const int64_t cy = 16 * py + 8;
    double t = 0.0;
    if (uv) f.v16 = static_cast<int32_t>(lerpFloor(v0.v, v1.v, cy, y0, y1));
    if (stq)
      t = v0.t + (static_cast<double>(v1.t) - v0.t) * static_cast<double>(cy - y0) / static_cast<double>(y1 - y0);
    if (across) {
      const int32_t vFirst = f.v16 - (tex.bilinear ? 8 : 0);
      const uint32_t fv = tex.bilinear ? static_cast<uint32_t>(vFirst & 15) : 0;
      const int32_t v = vFirst >> 4;
      if (v >= 0 && v + (fv != 0 ? 1 : 0) < tex.height) {
        const uint32_t y = static_cast<uint32_t>(py), xa = static_cast<uint32_t>(px0), xb = static_cast<uint32_t>(px1);
        written += (fu == 0 && fv == 0)
                       ? gsCopySpan(c, y, xa, xb, static_cast<uint32_t>(u0), static_cast<uint32_t>(v), f.z)
                       : gsFilterSpan(c, y, xa, xb, static_cast<uint32_t>(u0), static_cast<uint32_t>(v), fu, fv, f.z);
        continue;
      }
    }
    Interp row = su;
    for (int64_t px = px0; px <= px1; ++px) {
      if (uv) {
        f.u16 = static_cast<int32_t>(v0.u + row.value());
        row.stepX();
      } else if (stq) {
        const double s = v0.s + (static_cast<double>(v1.s) - v0.s) * static_cast<double>(16 * px + 8 - x0) /
                                    static_cast<double>(x1 - x0);
        f.u16 = stqToFixed(s * invQ, 1.0, c.texture.width);
        f.v16 = stqToFixed(t * invQ, 1.0, c.texture.height);
      }
      if (gsShadeFragment(c, static_cast<uint32_t>(px), static_cast<uint32_t>(py), f)) ++written;
    }
  }
  return written;
}

struct Edge {
  int64_t ax, ay, dx, dy;
  int64_t bias;  // 0 on top and left edges (centres on them are inside), 1 elsewhere

  int64_t at(int64_t px, int64_t cy) const { return dx * (cy - ay) - dy * (16 * px + 8 - ax); }
  int64_t stepX() const { return -16 * dy; }  // one pixel right
  int64_t stepY() const { return 16 * dx; }   // one row down
};

Edge edgeOf(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
  const int64_t dx = bx - ax, dy = by - ay;
  const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
  return {ax, ay, dx, dy, topLeft ? 0 : 1};
}

// floor(n / d) and ceil(n / d) for n >= 0, d > 0 (both below 2^52) from a
// reciprocal, corrected to the exact value: no division per row.
GS_HOT int64_t floorQuot(int64_t n, int64_t d, double inv) {
  int64_t k = static_cast<int64_t>(static_cast<double>(n) * inv);
  while (k * d > n) --k;
  while ((k + 1) * d <= n) ++k;
  return k;
}
GS_HOT int64_t ceilQuot(int64_t n, int64_t d, double inv) { return floorQuot(n + d - 1, d, inv); }

// The covered pixels of one row as offsets [first, last] from the box's left
// column, from each edge's function w at that column and its step s across
// (inv: 1 / |s|); first > last when none. Equal to walking the row pixel by
// pixel: each edge's inside test w + k s >= bias holds over one run of k.
struct Span {
  int64_t first, last;
};
GS_HOT Span spanOf(const int64_t* w, const int64_t* s, const double* inv, const Edge* e, int64_t lastOffset) {
  Span span{0, lastOffset};
  for (int i = 0; i < 3; ++i) {
    const int64_t need = e[i].bias - w[i];  // k s >= need
    if (s[i] > 0) {
      if (need > 0) {
        const int64_t k = ceilQuot(need, s[i], inv[i]);
        if (k > span.first) span.first = k;
      }
    } else if (s[i] < 0) {
      if (need > 0) return {1, 0};
      const int64_t k = floorQuot(-need, -s[i], inv[i]);
      if (k < span.last) span.last = k;
    } else if (need > 0) {
      return {1, 0};
    }
  }
  return span;
}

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

struct Div64 {
  int64_t q, r;
};

// floor(n / d) and its remainder in [0, d), for d > 0 and |n| < 2^51, from
// the reciprocal inv (1 / d rounded). The product n inv is off from n / d by
// under |n / d| 2^-52 < 1 / d (inv and the product each rounded once),
// while n / d lies a whole multiple of 1 / d from every integer: the
// product stays strictly between the integers either side of n / d (or
// within 1 / d of it when it is one), so its truncation is the floor, one
// above or one below it, and one correction each way, without a branch,
// gives the exact quotient.
GS_HOT Div64 divFloorNear(int64_t n, int64_t d, double inv) {
  int64_t q = static_cast<int64_t>(static_cast<double>(n) * inv);
  int64_t r = n - q * d;
  const int64_t under = r >> 63;  // -1 when the product overshot
  r += d & under;
  q += under;
  const int64_t over = ~((r - d) >> 63);  // -1 when r >= d
  r -= d & over;
  q -= over;
  return {q, r};
}

// The same for any numerator: larger ones divide.
GS_HOT Div64 divFloor(int64_t n, int64_t d, double inv) {
  constexpr int64_t kNear = int64_t{1} << 51;
  if (n <= -kNear || n >= kNear) {
    const int64_t q = floorDiv(n, d);
    return {q, n - q * d};
  }
  return divFloorNear(n, d, inv);
}

// floor(M / d) for one row, M moving by a constant from row to row, stepped
// exactly by quotient and remainder: where an edge's inside test starts or
// stops holding along the row. Four walkers side by side in 32-bit lanes
// (lower, lower, upper, upper); a neutral one (dq 0, dr 0, d 1) stays put.
// A walker's quotient is where its edge meets the row, an edge function
// below 2^34 (see the bounds above smallStepOf) over a step of at least 16,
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
  int64_t prefetched;  // rows up to this one were prefetched whole before the set-up
  // The rows drawn: those of lane `lane` of `lanes` (draw_workers.h); all with one lane.
  uint32_t lane = 0, lanes = 1;

  GS_HOT bool ownsRow(int64_t py) const {
    return lanes == 1 || (static_cast<uint64_t>(py) >> kGsLaneShift) % lanes == lane;
  }
};

// How far below the row being drawn the span loops prefetch.
constexpr int kPrefetchRows = 2;

// Prefetches the frame and depth lines of pixels x0..x1 of row y, one per
// block row (Run pixels): a row or two ahead of the loops that read them.
template <uint32_t Run>
GS_HOT void prefetchSpan(const GsSwizzle& fb, const GsSwizzle* zb, int64_t y, int64_t x0, int64_t x1) {
  const uint32_t fy = fb.row[static_cast<uint32_t>(y) & (kGsCoordLimit - 1)];
  const uint32_t zy = zb != nullptr ? zb->row[static_cast<uint32_t>(y) & (kGsCoordLimit - 1)] : 0;
  for (int64_t x = x0; x <= x1; x += Run) {
    const uint32_t col = static_cast<uint32_t>(x) & (kGsCoordLimit - 1);
    __builtin_prefetch(gsMem() + ((fy + fb.col[col]) & fb.mask), 1);
    if (zb != nullptr) __builtin_prefetch(gsMem() + ((zy + zb->col[col]) & zb->mask), 1);
  }
}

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

// Where every span can go through one loop chosen for its context: no
// texture, fog, blending, destination alpha test or frame mask, and the depth
// test off, ALWAYS, GEQUAL or GREATER. Other contexts take the staged loops
// below, or pixel by pixel.
bool spanKernelFits(const GsDrawContext& c) {
  return !c.textured && !c.fogged && !c.blended && !(c.destAlphaTest && c.frameBits != 24) &&
         c.frameKeep == (c.frameBits == 24 ? 0xFF000000u : 0) && (!c.depthTest || c.depthFunc != 0);
}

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

// Step32 from the quotients and remainders by the area at the first pixel,
// across and down (quotients kept modulo 2^32).
GS_HOT Step32 step32Of(const Div64& at, const Div64& x, const Div64& y, int64_t area) {
  return {static_cast<uint32_t>(at.q), static_cast<uint32_t>(x.q), static_cast<uint32_t>(y.q),
          static_cast<int32_t>(at.r),  static_cast<int32_t>(x.r),  static_cast<int32_t>(y.r),
          static_cast<int32_t>(area)};
}

// An attribute's quotient and remainder by the area at the first pixel and
// its steps across and down, for Step32: |start| may need 128 bits (depth
// times a far corner's edge function), the steps fit 64.
Step32 stepOf(__int128 start, int64_t stepX, int64_t stepY, int64_t area, double inv) {
  constexpr int64_t kExactDouble = int64_t{1} << 52;
  Div64 at;
  if (start > -kExactDouble && start < kExactDouble) {
    at = divFloor(static_cast<int64_t>(start), area, inv);
  } else {
    __int128 q = start / area;
    if (start % area != 0 && start < 0) --q;
    at = {static_cast<int64_t>(static_cast<uint64_t>(q)), static_cast<int64_t>(start - q * area)};
  }
  const Div64 x = divFloor(stepX, area, inv), y = divFloor(stepY, area, inv);
  return step32Of(at, x, y, area);
}

// Bounds of the set-up sums for a triangle whose box lies in the scissor
// (pixels 0-2047, centres below 2^15 in 12.4) and whose vertices and offset
// are 16-bit 12.4 values: a vertex less the offset lies within 2^16 of
// zero, so an edge's deltas lie below 2^16 and a pixel centre lies within
// 2^17 of a vertex. An edge function anywhere in the box is then below
// 2 x 2^16 x 2^17 = 2^34, its steps below 16 x 2^16 = 2^20.
//
// Attributes whose vertex values lie below 2^14 (colour and fog, 8 bits;
// UV, 14): the sum at the first pixel is below 3 x 2^34 x 2^14 < 2^50 and
// the steps below 3 x 2^20 x 2^14 < 2^36, so 64-bit sums hold them and
// divFloorNear divides them exactly. A value equal at all three vertices
// is that value everywhere (the edge functions sum to the area at every
// pixel, their steps to zero): quotient the value, every step and
// remainder zero, as the division would give.
GS_HOT Step32 smallStepOf(const int64_t* w, const Edge* e, uint32_t a0, uint32_t a1, uint32_t a2, int64_t area,
                          double inv) {
  if (a0 == a1 && a1 == a2) return {a0, 0, 0, 0, 0, 0, static_cast<int32_t>(area)};
  const int64_t a[3] = {a0, a1, a2};
  int64_t start = 0, sx = 0, sy = 0;
  for (int i = 0; i < 3; ++i) {
    start += w[i] * a[i];
    sx += e[i].stepX() * a[i];
    sy += e[i].stepY() * a[i];
  }
  const Div64 at = divFloorNear(start, area, inv), x = divFloorNear(sx, area, inv), y = divFloorNear(sy, area, inv);
  return step32Of(at, x, y, area);
}

// Depth (32-bit values): the steps are below 3 x 2^20 x 2^32 < 2^54 and fit
// 64 bits; the sum at the first pixel does when every edge function there
// is below 2^29 (3 x 2^29 x 2^32 < 2^63), else it takes 128. Equal depths
// take the shortcut above.
GS_HOT Step32 depthStepOf(const int64_t* w, const Edge* e, uint32_t z0, uint32_t z1, uint32_t z2, int64_t area,
                          double inv) {
  if (z0 == z1 && z1 == z2) return {z0, 0, 0, 0, 0, 0, static_cast<int32_t>(area)};
  const int64_t z[3] = {z0, z1, z2};
  int64_t sx = 0, sy = 0;
  for (int i = 0; i < 3; ++i) {
    sx += e[i].stepX() * z[i];
    sy += e[i].stepY() * z[i];
  }
  constexpr int64_t kNarrow = int64_t{1} << 29;
  const bool narrow =
      w[0] > -kNarrow && w[0] < kNarrow && w[1] > -kNarrow && w[1] < kNarrow && w[2] > -kNarrow && w[2] < kNarrow;
  if (!narrow) {
    __int128 start = 0;
    for (int i = 0; i < 3; ++i) start += static_cast<__int128>(w[i]) * z[i];
    return stepOf(start, sx, sy, area, inv);
  }
  const int64_t start = w[0] * z[0] + w[1] * z[1] + w[2] * z[2];
  const Div64 at = divFloor(start, area, inv), x = divFloor(sx, area, inv), y = divFloor(sy, area, inv);
  return step32Of(at, x, y, area);
}

// Asks for the frame and depth lines of the box's first rows, so that they
// arrive while the triangle is set up: triangles land anywhere in buffers
// larger than the cache, and each row of a small one needs lines of its own.
// A 64-byte line holds two rows of a block (an even row and the next: 8
// pixels of 32 bits or 16 of 16 to a block row), so every other row is
// asked for. Returns the last row whose whole width is now asked for (the
// box's columns x0 and x1 reach every block of a box at most 9 pixels
// wide), or one above the box.
int64_t prefetchRows(const GsDrawContext& c, const PixelBox& box) {
  constexpr int64_t kRows = 16;
  const GsSwizzle& fb = *c.frame;
  const GsSwizzle* zb = (c.depthTest || c.depthWrite) ? c.depth : nullptr;
  const uint32_t x0 = static_cast<uint32_t>(box.px0), x1 = static_cast<uint32_t>(box.px1);
  const int64_t last = std::min(box.py1, box.py0 + kRows - 1);
  for (int64_t py = box.py0 & ~int64_t{1}; py <= last; py += 2) {
    const uint32_t y = static_cast<uint32_t>(py);
    __builtin_prefetch(gsMem() + fb.at(x0, y), 1);
    __builtin_prefetch(gsMem() + fb.at(x1, y), 1);
    if (zb != nullptr) {
      __builtin_prefetch(gsMem() + zb->at(x0, y), 1);
      __builtin_prefetch(gsMem() + zb->at(x1, y), 1);
    }
  }
  return box.px1 - box.px0 <= 8 ? (last | 1) : box.py0 - 1;
}

// Sets up `t` for a triangle of area below 2^31 (edges e, vertices vtx as in
// fillTriangle); false when no row is left.
bool setUpSpans(SpanSetup& t, const Edge* e, const Vertex* const* vtx, int64_t area, const PixelBox& box, bool gouraud,
                uint32_t flatRgba) {
  t.px0 = box.px0;
  t.px1 = box.px1;
  t.py0 = box.py0;
  t.py1 = box.py1;
  // A horizontal edge's inside test holds for whole rows: above or below a line.
  for (int i = 0; i < 3; ++i) {
    if (e[i].dy != 0) continue;
    const int64_t w = e[i].at(t.px0, 16 * box.py0 + 8), down = 16 * e[i].dx;  // w + k down >= bias
    if (down > 0) {
      t.py0 = std::max(t.py0, box.py0 + ceilDiv(e[i].bias - w, down));
    } else {
      t.py1 = std::min(t.py1, box.py0 + floorDiv(w - e[i].bias, -down));
    }
  }
  if (t.py0 > t.py1) return false;
  const int64_t cy0 = 16 * t.py0 + 8;
  const int64_t w0[3] = {e[0].at(t.px0, cy0), e[1].at(t.px0, cy0), e[2].at(t.px0, cy0)};
  // Neutral walkers sit beyond every row's columns: lanes 0-1 bound the
  // span from the left, 2-3 from the right.
  int32_t q[4] = {-(1 << 30), -(1 << 30), 1 << 30, 1 << 30}, r[4] = {0, 0, 0, 0}, dq1[4] = {1, 1, 1, 1},
          drd[4] = {-1, -1, -1, -1}, dl[4] = {1, 1, 1, 1};
  int lowers = 0, uppers = 2;
  for (int i = 0; i < 3; ++i) {
    const int64_t s = e[i].stepX(), down = e[i].stepY();
    if (s == 0) continue;
    // Inside where w + k s >= bias: k >= ceil((bias - w) / s) for s > 0,
    // k <= floor((w - bias) / -s) for s < 0.
    const int64_t d = s > 0 ? s : -s;
    const double inv = 1.0 / static_cast<double>(d);
    const int64_t m = s > 0 ? e[i].bias - w0[i] + s - 1 : w0[i] - e[i].bias;
    const int64_t dm = s > 0 ? -down : down;
    // |m| < 2^34 + 2^20, |dm| < 2^20: within divFloorNear's reach.
    const Div64 at = divFloorNear(m, d, inv), step = divFloorNear(dm, d, inv);
    const int k = s > 0 ? lowers++ : uppers++;
    q[k] = static_cast<int32_t>(at.q);
    r[k] = static_cast<int32_t>(at.r);
    dq1[k] = static_cast<int32_t>(step.q + 1);
    drd[k] = static_cast<int32_t>(step.r - d);
    dl[k] = static_cast<int32_t>(d);
  }
  using Lanes = EdgeLanes::Lanes;
  t.walkers =
      EdgeLanes{Lanes{q[0], q[1], q[2], q[3]}, Lanes{r[0], r[1], r[2], r[3]}, Lanes{dq1[0], dq1[1], dq1[2], dq1[3]},
                Lanes{drd[0], drd[1], drd[2], drd[3]}, Lanes{dl[0], dl[1], dl[2], dl[3]}};
  const double inv = 1.0 / static_cast<double>(area);
  const Vertex &va = *vtx[0], &vb = *vtx[1], &vc = *vtx[2];
  t.z = depthStepOf(w0, e, va.z, vb.z, vc.z, area, inv);
  if (gouraud) {
    t.colour =
        Step32x4::of(smallStepOf(w0, e, va.r, vb.r, vc.r, area, inv), smallStepOf(w0, e, va.g, vb.g, vc.g, area, inv),
                     smallStepOf(w0, e, va.b, vb.b, vc.b, area, inv), smallStepOf(w0, e, va.a, vb.a, vc.a, area, inv));
  } else {
    t.colour = Step32x4::of(t.z, t.z, t.z, t.z);  // unused
  }
  t.flatRgba = flatRgba;
  return true;
}

// The rows of a set-up triangle in a context that fits the span loops, with
// the depth test and both writes free of a branch per pixel: a pixel that
// fails writes back what it read. Each span goes by block rows (8 pixels of
// a 32-bit buffer, 16 of a 16-bit one lie side by side), one table look-up
// per buffer a run. Frame32 covers CT32 and CT24 (whose top byte is kept);
// DepthBits 32 covers Z32 and Z24 (likewise), 0 a depth buffer neither tested
// nor written; DepthTest 2 is GEQUAL, 3 GREATER, 0 a test that always
// passes (off or ALWAYS). The attributes live in locals so that the stores into local
// memory cannot alias them.
// A stored pixel of 32 or 16 bits through a host pointer; it may alias the byte arena.
template <bool Wide>
struct StoredWord {
  using Type = uint16_t __attribute__((may_alias));
};
template <>
struct StoredWord<true> {
  using Type = uint32_t __attribute__((may_alias));
};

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

using KernelRowsFn = uint32_t (*)(const GsDrawContext&, const SpanSetup&);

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

KernelRowsFn kernelRowsFor(const GsDrawContext& c) {
  if (c.alphaTest) return c.gouraud ? kernelRowsShaded<true, true>(c) : kernelRowsShaded<false, true>(c);
  return c.gouraud ? kernelRowsShaded<true, false>(c) : kernelRowsShaded<false, false>(c);
}

// ---- Textured spans --------------------------------------------------------
//
// A textured span goes in runs of one block row (as the untextured spans do),
// each run through stages chosen once per triangle: texture coordinates, then
// texels (one loop per texel format and filter), then texture function and
// fog, then tests, blend and writes pixel by pixel in order. Staging reads
// every texel of a run before writing its pixels, so it is taken only when
// the texture's memory keeps apart from the frame and depth buffers.

// The largest coordinate a wrap mode gives back (before the texture's own size).
uint32_t wrapReach(uint32_t mode, int32_t size, int32_t lo, int32_t hi) {
  switch (mode) {
    case 0:
    case 1:
      return static_cast<uint32_t>(size - 1);
    case 2:
      return static_cast<uint32_t>(std::max(lo, hi));
    default:
      return static_cast<uint32_t>(lo | hi);
  }
}

// The bytes a triangle in box may read (texels) and write or test (frame,
// depth); false when a range would wrap the arena.
bool accessOf(const GsDrawContext& c, const PixelBox& box, GsJobAccess& a) {
  a = GsJobAccess{};
  if (c.textured) {
    const GsTexture& t = c.texture;
    const uint32_t uMax = std::min(wrapReach(t.wrapS, t.width, t.minU, t.maxU), kGsCoordLimit - 1);
    const uint32_t vMax = std::min(wrapReach(t.wrapT, t.height, t.minV, t.maxV), kGsCoordLimit - 1);
    if (!gsBufferBytes(*t.table, uMax, 0, vMax, a.read.lo, a.read.hi)) return false;
  }
  const uint32_t x1 = static_cast<uint32_t>(box.px1), y0 = static_cast<uint32_t>(box.py0),
                 y1 = static_cast<uint32_t>(box.py1);
  if (!gsBufferBytes(*c.frame, x1, y0, y1, a.write[0].lo, a.write[0].hi)) return false;
  a.layout[0] = gsDrawLayout(c.frame->base, c.frame->width, c.frame->psm);
  if (c.depthTest || c.depthWrite) {
    if (!gsBufferBytes(*c.depth, x1, y0, y1, a.write[1].lo, a.write[1].hi)) return false;
    a.layout[1] = gsDrawLayout(c.depth->base, c.depth->width, c.depth->psm);
  }
  return true;
}

bool apart(const GsByteRange& a, const GsByteRange& b) { return a.hi <= b.lo || b.hi <= a.lo; }

bool readsApart(const GsJobAccess& a) {
  return apart(a.read, a.write[0]) && (a.write[1].hi == 0 || apart(a.read, a.write[1]));
}

// The drawing context's bytes over its whole scissor rectangle, worked out
// once a context (each rebuild counts one more). Not ok, and so drawn on the
// caller, when the rectangle reaches past a buffer's width: a pixel there
// lies where a pixel of another row does, which another worker may own.
uint64_t g_contextBuilds = 0;
struct ScissorAccess {
  uint64_t build = ~uint64_t{0};
  bool ok = false;
  GsJobAccess access;
} g_scissorAccess;

const ScissorAccess& scissorAccessOf(const GsDrawContext& c) {
  ScissorAccess& s = g_scissorAccess;
  if (s.build != g_contextBuilds) {
    s.build = g_contextBuilds;
    const int64_t x1 = c.scissorX1;
    s.ok = accessOf(c, PixelBox{c.scissorX0, c.scissorX1, c.scissorY0, c.scissorY1}, s.access) &&
           x1 < 64 * int64_t{c.frame->width} && (s.access.write[1].hi == 0 || x1 < 64 * int64_t{c.depth->width});
  }
  return s;
}

// Whether the texels a triangle in box may read lie apart from every pixel
// it may write or test: surely when they are over the whole scissor.
bool textureKeepsApart(const GsDrawContext& c, const PixelBox& box) {
  const ScissorAccess& s = scissorAccessOf(c);
  if (s.ok && readsApart(s.access)) return true;
  GsJobAccess a;
  return accessOf(c, box, a) && readsApart(a);
}

// Whether the frame's bytes lie apart from the depth buffer's (or no depth
// buffer is tested or written), so that a run may read its frame pixels
// before it writes their depths.
bool depthKeepsApart(const GsDrawContext& c) {
  if (!c.depthTest && !c.depthWrite) return true;
  const ScissorAccess& s = scissorAccessOf(c);
  return s.ok && apart(s.access.write[0], s.access.write[1]);
}

// Where the staged span loops can draw a triangle: any context but the depth
// test NEVER, untextured or with the texture apart from what is drawn. The
// span kernel above takes the plainer untextured contexts first.
bool stagedKernelFits(const GsDrawContext& c, const PixelBox& box) {
  return (!c.depthTest || c.depthFunc != 0) && (!c.textured || textureKeepsApart(c, box));
}

// One axis's wrap as c < lo ? lo : (c > hi ? hi : c), then & andMask | orBits:
// repeat, clamp, region clamp and region repeat all take this form.
struct WrapRule {
  int32_t lo, hi, andMask, orBits;

  static WrapRule of(uint32_t mode, int32_t size, int32_t lo, int32_t hi) {
    switch (mode) {
      case 0:
        return {INT32_MIN, INT32_MAX, size - 1, 0};
      case 1:
        return {0, size - 1, -1, 0};
      case 2:
        return {lo, hi, -1, 0};
      default:
        return {INT32_MIN, INT32_MAX, lo, hi};
    }
  }
  GS_HOT int32_t operator()(int32_t c) const { return ((c < lo ? lo : (c > hi ? hi : c)) & andMask) | orBits; }
};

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

// The most pixels one run holds (a block row of a 16-bit buffer).
constexpr uint32_t kMaxRun = 16;
static_assert(kMaxRun == kGsRunLanes);

// The texture's reading state in locals: the texel stores of a run could
// otherwise alias the tables' and the texture's fields and force reloads.
struct TexelReader {
  const uint32_t* row;
  const uint32_t* col;
  uint32_t mask;
  const uint32_t* clut;
  uint32_t clutOffset, ta0, ta1;
  bool aem;

  explicit TexelReader(const GsTexture& t)
      : row(t.table->row),
        col(t.table->col),
        mask(t.table->mask),
        clut(t.clut),
        clutOffset(t.clutOffset),
        ta0(t.ta0),
        ta1(t.ta1),
        aem(t.aem) {}
};

// Texel (u, v), already wrapped, of a texture whose format is known here.
template <uint32_t Psm>
GS_HOT uint32_t texelOf(const TexelReader& t, int32_t u, int32_t v) {
  const uint32_t unit =
      (t.row[static_cast<uint32_t>(v) & (kGsCoordLimit - 1)] + t.col[static_cast<uint32_t>(u) & (kGsCoordLimit - 1)]) &
      t.mask;
  if constexpr (Psm == PSMCT32) {
    return gsLoad32(unit);
  } else if constexpr (Psm == PSMCT24) {
    const uint32_t c = gsLoad32(unit) & 0xFFFFFF;
    return c | ((t.aem && c == 0) ? 0 : t.ta0) << 24;
  } else if constexpr (Psm == PSMCT16) {
    const uint32_t c = gsLoad16(unit);
    const uint32_t rgb = (c & 0x1F) << 3 | (c & 0x3E0) << 6 | (c & 0x7C00) << 9;
    const uint32_t a = (c & 0x8000) ? t.ta1 : ((t.aem && (c & 0x7FFF) == 0) ? 0 : t.ta0);
    return rgb | a << 24;
  } else if constexpr (Psm == PSMT8) {
    return t.clut[gsMem()[unit]];
  } else {
    const uint8_t b = gsMem()[unit >> 1];
    return t.clut[(t.clutOffset + ((unit & 1) ? b >> 4 : b & 0xF)) & 0xFF];
  }
}

// Filtered colours of n pixels at (u16[k], v16[k]), as gsSample gives them.
// Bilinear always blends four texels: with both fractions zero the blend
// gives back the first unchanged. The wraps go first, in a loop of their own
// that the compiler vectorises; then the texels.
template <uint32_t Psm, bool Bilinear>
void sampleRun(const GsTexture& texture, const WrapRule& wrapS, const WrapRule& wrapT, const int32_t* u16,
               const int32_t* v16, uint32_t* out, uint32_t n) {
  const TexelReader t(texture);
  const WrapRule ws = wrapS, wt = wrapT;
  alignas(16) int32_t u0[kMaxRun], v0[kMaxRun], u1[kMaxRun], v1[kMaxRun], fu[kMaxRun], fv[kMaxRun];
  alignas(16) uint32_t texels[kMaxRun] = {};
  for (uint32_t k = 0; k < n; ++k) {
    const int32_t uu = u16[k] - (Bilinear ? 8 : 0), vv = v16[k] - (Bilinear ? 8 : 0);
    u0[k] = ws(uu >> 4);
    v0[k] = wt(vv >> 4);
    if constexpr (Bilinear) {
      u1[k] = ws((uu >> 4) + 1);
      v1[k] = wt((vv >> 4) + 1);
      fu[k] = uu & 15;
      fv[k] = vv & 15;
    }
  }
  for (uint32_t k = 0; k < n; ++k) {
    if constexpr (!Bilinear) {
      texels[k] = texelOf<Psm>(t, u0[k], v0[k]);
    } else {
      texels[k] = gsBlend4(texelOf<Psm>(t, u0[k], v0[k]), texelOf<Psm>(t, u1[k], v0[k]), texelOf<Psm>(t, u0[k], v1[k]),
                           texelOf<Psm>(t, u1[k], v1[k]), static_cast<uint32_t>(fu[k]), static_cast<uint32_t>(fv[k]));
    }
  }
  std::memcpy(out, texels, sizeof texels);  // whole: a fixed size copies in a few moves
}

// The same from the texture's decoded copy (texel_copy.h): every wrapped
// coordinate lies inside the texture, a texel is one load, and bilinear
// reads its four from two rows of the copy, in vector lanes.
template <bool Bilinear>
void sampleCopyRun(const GsTexture& texture, const WrapRule& wrapS, const WrapRule& wrapT, const int32_t* u16,
                   const int32_t* v16, uint32_t* out, uint32_t n) {
  gsSampleCopyRun(texture.copy->texels, texture.copy->widthShift, Bilinear,
                  GsWrapLanes{wrapS.lo, wrapS.hi, wrapS.andMask, wrapS.orBits},
                  GsWrapLanes{wrapT.lo, wrapT.hi, wrapT.andMask, wrapT.orBits}, u16, v16, out, n);
}

using SampleRunFn = void (*)(const GsTexture&, const WrapRule&, const WrapRule&, const int32_t*, const int32_t*,
                             uint32_t*, uint32_t);

template <bool Bilinear>
SampleRunFn sampleRunOf(uint32_t psm) {
  switch (psm) {
    case PSMCT32:
      return sampleRun<PSMCT32, Bilinear>;
    case PSMCT24:
      return sampleRun<PSMCT24, Bilinear>;
    case PSMCT16:
      return sampleRun<PSMCT16, Bilinear>;
    case PSMT8:
      return sampleRun<PSMT8, Bilinear>;
    default:
      return sampleRun<PSMT4, Bilinear>;
  }
}

// What a textured triangle adds to SpanSetup: UV stepped exactly (as depth
// is), or the STQ sums of the edge functions' steps, and fog.
struct TextureSetup {
  bool uv;
  Step32 u, v;
  // STQ: each row's sums come from its edge functions at the span's first pixel.
  Edge e[3];
  double s[3], t[3], q[3];
  double stepS, stepT, stepQ, inv;
  bool fogSteps;  // Gouraud and fogged: fog interpolated, else the flat vertex's
  Step32 fog;
  uint32_t flatFog;
  SampleRunFn sample;
  WrapRule wrapS, wrapT;
  // Blended, and the frame's pixels of a run may be read before its depth
  // writes (no depth buffer, or one apart from the frame): the run blends in
  // lanes ahead of its tests and writes.
  bool blendAhead;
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
      if (Textured && !st.uv) {
        const int64_t cy = 16 * py + 8;
        for (int i = 0; i < 3; ++i) {
          const double w = static_cast<double>(st.e[i].at(t.px0 + first, cy));
          stq.s += w * st.s[i];
          stq.t += w * st.t[i];
          stq.q += w * st.q[i];
        }
      }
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
          const uint32_t stored = fp[k];
          if (destTest) {
            const uint32_t bit = Frame32 ? stored >> 31 : (stored >> 15) & 1;
            pass &= bit == destMode ? ~0u : 0u;
          }
          if constexpr (DepthBits != 0) {
            const uint32_t old = zp[k];
            pass &= (always | (uint64_t{zv[k]} + ge > (old & zmax))) ? ~0u : 0u;
            const uint32_t take = pass & zwrite & zOk;
            zp[k] = static_cast<DepthWord>((old & ~take) | (((old & zkeep) | zv[k]) & take));
          }
          if (!blendAhead && (blendAll || (blended && a >= 128))) {
            const uint32_t d = gsFrameToRgba(frameBits, stored);
            const int32_t coef = static_cast<int32_t>(blend.c == 0 ? a : (blend.c == 1 ? d >> 24 : blend.fix));
            r = blend.channel(static_cast<int32_t>(r), static_cast<int32_t>(d & 0xFF), coef);
            g = blend.channel(static_cast<int32_t>(g), static_cast<int32_t>((d >> 8) & 0xFF), coef);
            b = blend.channel(static_cast<int32_t>(b), static_cast<int32_t>((d >> 16) & 0xFF), coef);
          }
          a |= fbaBit;
          const uint32_t take = pass & fOk & ~keep;
          if constexpr (Frame32) {
            const uint32_t value = r | g << 8 | b << 16 | a << 24;
            fp[k] = (stored & ~take) | (value & take);
          } else {
            const uint32_t value = r >> 3 | (g >> 3) << 5 | (b >> 3) << 10 | (a >> 7) << 15;
            fp[k] = static_cast<FrameWord>((stored & ~take) | (value & take));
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

using StagedRowsFn = uint32_t (*)(const GsDrawContext&, const SpanSetup&, const TextureSetup&);

template <bool AlphaTest, bool Textured>
StagedRowsFn stagedRowsOf(const GsDrawContext& c) {
  const bool frame32 = c.frameBits != 16;
  if (!c.depthTest && !c.depthWrite)
    return frame32 ? stagedRows<true, 0, AlphaTest, Textured> : stagedRows<false, 0, AlphaTest, Textured>;
  if (frame32)
    return c.depthBits != 16 ? stagedRows<true, 32, AlphaTest, Textured> : stagedRows<true, 16, AlphaTest, Textured>;
  return c.depthBits != 16 ? stagedRows<false, 32, AlphaTest, Textured> : stagedRows<false, 16, AlphaTest, Textured>;
}

StagedRowsFn stagedRowsFor(const GsDrawContext& c) {
  if (c.textured) return c.alphaTest ? stagedRowsOf<true, true>(c) : stagedRowsOf<false, true>(c);
  return c.alphaTest ? stagedRowsOf<true, false>(c) : stagedRowsOf<false, false>(c);
}

// Whether a blended run may read its frame pixels before it writes their
// depths. Worked out on the caller: it reads the context cache that the
// caller rebuilds while queued jobs wait.
bool blendsAhead(const GsDrawContext& c) { return c.blended && depthKeepsApart(c); }

// The texture's and fog's part of a triangle set up by setUpSpans (same
// edges, vertices and area); untextured, only the fog.
void setUpTexture(TextureSetup& ts, const GsDrawContext& c, const SpanSetup& t, const Edge* e, const Vertex* const* vtx,
                  const Vertex& flat, int64_t area, bool blendAhead) {
  const double inv = 1.0 / static_cast<double>(area);
  const int64_t cy0 = 16 * t.py0 + 8;
  const int64_t w0[3] = {e[0].at(t.px0, cy0), e[1].at(t.px0, cy0), e[2].at(t.px0, cy0)};
  const Vertex &va = *vtx[0], &vb = *vtx[1], &vc = *vtx[2];
  if (!c.textured) ts = TextureSetup{};  // the staged loops copy it whole
  ts.blendAhead = blendAhead;
  ts.fogSteps = c.gouraud && c.fogged;
  if (ts.fogSteps) ts.fog = smallStepOf(w0, e, va.fog, vb.fog, vc.fog, area, inv);
  ts.flatFog = flat.fog;
  if (!c.textured) return;
  ts.uv = c.uvCoords;
  if (ts.uv) {  // UV: 14 bits
    ts.u = smallStepOf(w0, e, static_cast<uint32_t>(va.u), static_cast<uint32_t>(vb.u), static_cast<uint32_t>(vc.u),
                       area, inv);
    ts.v = smallStepOf(w0, e, static_cast<uint32_t>(va.v), static_cast<uint32_t>(vb.v), static_cast<uint32_t>(vc.v),
                       area, inv);
  } else {
    ts.stepS = ts.stepT = ts.stepQ = 0;
    for (int i = 0; i < 3; ++i) {
      ts.e[i] = e[i];
      ts.s[i] = vtx[i]->s;
      ts.t[i] = vtx[i]->t;
      ts.q[i] = vtx[i]->q;
      ts.stepS += static_cast<double>(e[i].stepX()) * vtx[i]->s;
      ts.stepT += static_cast<double>(e[i].stepX()) * vtx[i]->t;
      ts.stepQ += static_cast<double>(e[i].stepX()) * vtx[i]->q;
    }
    ts.inv = inv;
  }
  const GsTexture& tex = c.texture;
  if (tex.copy != nullptr) {
    ts.sample = tex.bilinear ? sampleCopyRun<true> : sampleCopyRun<false>;
  } else {
    ts.sample = tex.bilinear ? sampleRunOf<true>(tex.psm) : sampleRunOf<false>(tex.psm);
  }
  ts.wrapS = WrapRule::of(tex.wrapS, tex.width, tex.minU, tex.maxU);
  ts.wrapT = WrapRule::of(tex.wrapT, tex.height, tex.minV, tex.maxV);
}

// A triangle for the span loops, queued for the drawing workers: the
// context (a copy, as the registers move on), the edges and vertices (in
// fillTriangle's order) and the box, and its loop. Each lane sets it up for
// its own rows.
struct RowsJob {
  const GsDrawContext* c;  // shared by the jobs of one context (sharedContext)
  Edge e[3];
  Vertex vtx[3];
  Vertex flat;
  PixelBox box;
  int64_t area;
  KernelRowsFn kernel;  // untextured, plain: the span kernel; else the staged loops
  StagedRowsFn staged;
  bool blendAhead;  // blendsAhead(c) when queued
};
static_assert(sizeof(RowsJob) <= kGsJobBytes && alignof(RowsJob) <= 16);

// Sets up and draws the rows of box of the triangle of `j`: every value
// there is the whole triangle's (the set-up is exact from any first row).
void drawRowsOf(const RowsJob& j, const PixelBox& box) {
  const GsDrawContext& c = *j.c;
  const int64_t prefetched = prefetchRows(c, box);
  const Vertex* vtx[3] = {&j.vtx[0], &j.vtx[1], &j.vtx[2]};
  const Vertex& flat = j.flat;
  SpanSetup t;
  if (!setUpSpans(t, j.e, vtx, j.area, box, c.gouraud, flat.r | flat.g << 8 | flat.b << 16 | flat.a << 24)) return;
  t.prefetched = prefetched;
  if (j.kernel != nullptr) {
    j.kernel(c, t);
    return;
  }
  TextureSetup ts;
  setUpTexture(ts, c, t, j.e, vtx, flat, j.area, j.blendAhead);
  j.staged(c, t, ts);
}

// The rows of the job that lane `lane` of `lanes` owns (draw_workers.h): its
// bands, each set up on its own.
void drawRowsJob(const void* job, uint32_t lane, uint32_t lanes) {
  const RowsJob& j = *static_cast<const RowsJob*>(job);
  if (lanes == 1) {
    drawRowsOf(j, j.box);
    return;
  }
  const int64_t firstBand = j.box.py0 >> kGsBandShift, lastBand = j.box.py1 >> kGsBandShift;
  // The lane's first band at or after the box's first.
  const int64_t skip = (int64_t{lane} - firstBand % lanes + lanes) % lanes;
  for (int64_t band = firstBand + skip; band <= lastBand; band += lanes) {
    PixelBox box = j.box;
    box.py0 = std::max(box.py0, band << kGsBandShift);
    box.py1 = std::min(box.py1, ((band + 1) << kGsBandShift) - 1);
    drawRowsOf(j, box);
  }
}

// Whether primitives go to the drawing workers: not while the draw log needs
// each one's pixel count as it is drawn, nor while the writer map notes
// each pixel's writer.
bool deferring() { return gsDrawWorkers() != 0 && !gsLogEnabled() && !g_gsWriterMapOn; }

// Queued jobs up to `jobs` read the context's tables: they stay as they are until then.
void markTables(const GsDrawContext& c, uint64_t jobs) {
  c.frame->jobs = jobs;
  if (c.depth != nullptr) c.depth->jobs = jobs;
  if (c.textured) {
    c.texture.table->jobs = jobs;
    gsClutMarkJobs(c.texture.clut, jobs);
    gsTexelCopyMarkJobs(c.texture.copy, jobs);
  }
}

RowsJob g_job;  // built in place, then copied into the queue

// Copies of the drawing context that queued triangles read: one for each
// context (a rebuild, or another texture copy), not one in every job. A
// ring as deep as the queue's, so that it holds the caller back no sooner
// than the queue does; a copy is written again once the jobs that read it
// are drawn.
constexpr uint32_t kSharedContexts = 8192;
struct SharedContext {
  GsDrawContext c;
  uint64_t jobs = 0;  // jobs up to the last that reads it
  uint64_t build = ~uint64_t{0};  // g_contextBuilds when copied
};
SharedContext g_sharedContexts[kSharedContexts];
uint32_t g_sharedAt = 0;

// The shared copy of `c` for the next job, copied afresh when the context
// changed since the last.
SharedContext& sharedContext(const GsDrawContext& c) {
  SharedContext* s = &g_sharedContexts[g_sharedAt];
  if (&c == &g_context && s->build == g_contextBuilds && s->c.texture.copy == c.texture.copy) return *s;
  g_sharedAt = (g_sharedAt + 1) % kSharedContexts;
  s = &g_sharedContexts[g_sharedAt];
  gsDrawWaitFor(s->jobs);
  s->c = c;
  s->build = &c == &g_context ? g_contextBuilds : ~uint64_t{0};
  return *s;
}

// Queues the triangle in `job` (its context shared) for the lanes that own
// rows box.py0 to box.py1.
void queueRowsJob(const GsDrawContext& c, RowsJob& job, const GsJobAccess& access) {
  SharedContext& shared = sharedContext(c);
  job.c = &shared.c;
  const uint64_t jobs = gsDrawPush(drawRowsJob, &job, sizeof job, access, static_cast<uint32_t>(job.box.py0),
                                   static_cast<uint32_t>(job.box.py1)) +
                        1;
  shared.jobs = jobs;
  markTables(c, jobs);
}

[[gnu::noinline]] uint32_t fillTriangle(const GsDrawContext& c, const Vertex* pa, const Vertex* pb, const Vertex* pc,
                                        PixelBox box);
[[gnu::noinline]] uint32_t fillTriangleExact(const GsDrawContext& c, const Vertex* pa, const Vertex* pb,
                                             const Vertex* pc, PixelBox box);

// Refuses a triangle whose box misses the scissor before any setup: the
// common case for geometry off screen, and cheap enough to stay inline.
inline uint32_t drawTriangle(const GsDrawContext& c, const Vertex* pa, const Vertex* pb, const Vertex* pc) {
  const int64_t xa = pa->x - c.offsetX, ya = pa->y - c.offsetY;
  const int64_t xb = pb->x - c.offsetX, yb = pb->y - c.offsetY;
  const int64_t xc = pc->x - c.offsetX, yc = pc->y - c.offsetY;
  auto minOf = [](int64_t a, int64_t b, int64_t d) { return a < b ? (a < d ? a : d) : (b < d ? b : d); };
  auto maxOf = [](int64_t a, int64_t b, int64_t d) { return a > b ? (a > d ? a : d) : (b > d ? b : d); };
  PixelBox box{ceilDiv16(minOf(xa, xb, xc) - 8), floorDiv16(maxOf(xa, xb, xc) - 8), ceilDiv16(minOf(ya, yb, yc) - 8),
               floorDiv16(maxOf(ya, yb, yc) - 8)};
  if (box.px0 < c.scissorX0) box.px0 = c.scissorX0;
  if (box.px1 > c.scissorX1) box.px1 = c.scissorX1;
  if (box.py0 < c.scissorY0) box.py0 = c.scissorY0;
  if (box.py1 > c.scissorY1) box.py1 = c.scissorY1;
  if (box.px0 > box.px1 || box.py0 > box.py1) return 0;
  return g_exactTriangles ? fillTriangleExact(c, pa, pb, pc, box) : fillTriangle(c, pa, pb, pc, box);
}

uint32_t fillTriangle(const GsDrawContext& c, const Vertex* pa, const Vertex* pb, const Vertex* pc, PixelBox box) {
  const Vertex& flat = *pc;
  int64_t xa = pa->x - c.offsetX, ya = pa->y - c.offsetY;
  int64_t xb = pb->x - c.offsetX, yb = pb->y - c.offsetY;
  int64_t xc = pc->x - c.offsetX, yc = pc->y - c.offsetY;
  const int64_t px0 = box.px0, px1 = box.px1, py0 = box.py0, py1 = box.py1;
  int64_t area = (xb - xa) * (yc - ya) - (yb - ya) * (xc - xa);
  if (area == 0) return 0;
  if (area < 0) {
    std::swap(pb, pc);
    std::swap(xb, xc);
    std::swap(yb, yc);
    area = -area;
  }
  // Edge i lies opposite vertex i; its function over the area is that vertex's weight.
  const Edge e[3] = {edgeOf(xb, yb, xc, yc), edgeOf(xc, yc, xa, ya), edgeOf(xa, ya, xb, yb)};
  const Vertex* vtx[3] = {pa, pb, pc};
  // The writer map notes each pixel as the general pipeline writes it.
  const bool kernel = area < (int64_t{1} << 31) && spanKernelFits(c) && !g_gsWriterMapOn;
  if (kernel || (area < (int64_t{1} << 31) && !g_gsWriterMapOn && stagedKernelFits(c, box))) {
    // The job's bytes over the whole scissor rectangle: the same for every
    // triangle of a context, so that the queue checks them once.
    const ScissorAccess* whole = deferring() ? &scissorAccessOf(c) : nullptr;
    if (whole != nullptr && whole->ok) {
      // Set up and drawn by the lanes that own its rows.
      RowsJob& job = g_job;
      for (int i = 0; i < 3; ++i) {
        job.e[i] = e[i];
        job.vtx[i] = *vtx[i];
      }
      job.flat = flat;
      job.box = box;
      job.area = area;
      job.kernel = kernel ? kernelRowsFor(c) : nullptr;
      job.staged = kernel ? nullptr : stagedRowsFor(c);
      job.blendAhead = !kernel && blendsAhead(c);
      queueRowsJob(c, job, whole->access);
      return 0;
    }
    gsDrawDrain();
    const int64_t prefetched = prefetchRows(c, box);
    SpanSetup t;
    if (!setUpSpans(t, e, vtx, area, box, c.gouraud, flat.r | flat.g << 8 | flat.b << 16 | flat.a << 24)) return 0;
    t.prefetched = prefetched;
    if (kernel) return kernelRowsFor(c)(c, t);
    TextureSetup ts;
    setUpTexture(ts, c, t, e, vtx, flat, area, blendsAhead(c));
    return stagedRowsFor(c)(c, t, ts);
  }
  gsDrawDrain();  // pixel by pixel, here

  const bool uv = c.textured && c.uvCoords;
  const bool stq = c.textured && !c.uvCoords;
  const bool gouraud = c.gouraud;
  const double inv = 1.0 / static_cast<double>(area);
  const int64_t cy0 = 16 * py0 + 8;
  const int64_t w0[3] = {e[0].at(px0, cy0), e[1].at(px0, cy0), e[2].at(px0, cy0)};
  auto interp = [&](Interp& it, auto attr) {
    __int128 num = 0;
    int64_t sx = 0, sy = 0;
    for (int i = 0; i < 3; ++i) {
      const int64_t a = static_cast<int64_t>(attr(*vtx[i]));
      num += static_cast<__int128>(w0[i]) * a;
      sx += e[i].stepX() * a;
      sy += e[i].stepY() * a;
    }
    it.start(num, sx, sy, area, inv);
  };
  Interp iz, ir, ig, ib, ia, ifog, iu, iv;
  interp(iz, [](const Vertex& v) { return v.z; });
  if (gouraud) {
    interp(ir, [](const Vertex& v) { return v.r; });
    interp(ig, [](const Vertex& v) { return v.g; });
    interp(ib, [](const Vertex& v) { return v.b; });
    interp(ia, [](const Vertex& v) { return v.a; });
    if (c.fogged) interp(ifog, [](const Vertex& v) { return v.fog; });
  }
  if (uv) {
    interp(iu, [](const Vertex& v) { return v.u; });
    interp(iv, [](const Vertex& v) { return v.v; });
  }
  double stepS = 0, stepT = 0, stepQ = 0;
  for (int i = 0; i < 3; ++i) {
    stepS += static_cast<double>(e[i].stepX()) * vtx[i]->s;
    stepT += static_cast<double>(e[i].stepX()) * vtx[i]->t;
    stepQ += static_cast<double>(e[i].stepX()) * vtx[i]->q;
  }

  GsFragment f = fragmentOf(c, flat);
  int64_t rowW[3] = {w0[0], w0[1], w0[2]};
  const int64_t sx[3] = {e[0].stepX(), e[1].stepX(), e[2].stepX()};
  double invSx[3];
  for (int i = 0; i < 3; ++i) invSx[i] = sx[i] != 0 ? 1.0 / static_cast<double>(sx[i] < 0 ? -sx[i] : sx[i]) : 0.0;
  uint32_t written = 0;
  for (int64_t py = py0; py <= py1; ++py) {
    const Span span = spanOf(rowW, sx, invSx, e, px1 - px0);
    if (span.first <= span.last) {
      const int64_t skip = span.first;
      Interp z = iz, r = ir, g = ig, b = ib, a = ia, fog = ifog, u = iu, v = iv;
      z.skipX(skip, inv);
      if (gouraud) {
        r.skipX(skip, inv);
        g.skipX(skip, inv);
        b.skipX(skip, inv);
        a.skipX(skip, inv);
        if (c.fogged) fog.skipX(skip, inv);
      }
      const int64_t spanStart = px0 + span.first, spanEnd = px0 + span.last;
      if (uv) {
        u.skipX(skip, inv);
        v.skipX(skip, inv);
      }
      double rowS = 0, rowT = 0, rowQ = 0;
      if (stq) {
        for (int i = 0; i < 3; ++i) {
          const double w = static_cast<double>(rowW[i] + skip * sx[i]);
          rowS += w * vtx[i]->s;
          rowT += w * vtx[i]->t;
          rowQ += w * vtx[i]->q;
        }
      }
      for (int64_t px = spanStart; px <= spanEnd; ++px) {
        f.z = static_cast<uint32_t>(z.value());
        z.stepX();
        if (gouraud) {
          f.r = static_cast<uint32_t>(r.value());
          f.g = static_cast<uint32_t>(g.value());
          f.b = static_cast<uint32_t>(b.value());
          f.a = static_cast<uint32_t>(a.value());
          r.stepX();
          g.stepX();
          b.stepX();
          a.stepX();
          if (c.fogged) {
            f.fog = static_cast<uint32_t>(fog.value());
            fog.stepX();
          }
        }
        if (uv) {
          f.u16 = static_cast<int32_t>(u.value());
          f.v16 = static_cast<int32_t>(v.value());
          u.stepX();
          v.stepX();
        } else if (stq) {
          const double k = static_cast<double>(px - spanStart);
          const double q = (rowQ + stepQ * k) * inv;
          f.u16 = stqToFixed((rowS + stepS * k) * inv, q, c.texture.width);
          f.v16 = stqToFixed((rowT + stepT * k) * inv, q, c.texture.height);
        }
        if (gsShadeFragment(c, static_cast<uint32_t>(px), static_cast<uint32_t>(py), f)) ++written;
      }
    }
    for (int i = 0; i < 3; ++i) rowW[i] += e[i].stepY();
    iz.stepY();
    if (gouraud) {
      ir.stepY();
      ig.stepY();
      ib.stepY();
      ia.stepY();
      if (c.fogged) ifog.stepY();
    }
    if (uv) {
      iu.stepY();
      iv.stepY();
    }
  }
  return written;
}

// The reference: each row walked from the box's left edge, each pixel through
// the general pipeline.
uint32_t fillTriangleExact(const GsDrawContext& c, const Vertex* pa, const Vertex* pb, const Vertex* pc, PixelBox box) {
  gsDrawDrain();
  const Vertex& flat = *pc;
  int64_t xa = pa->x - c.offsetX, ya = pa->y - c.offsetY;
  int64_t xb = pb->x - c.offsetX, yb = pb->y - c.offsetY;
  int64_t xc = pc->x - c.offsetX, yc = pc->y - c.offsetY;
  const int64_t px0 = box.px0, px1 = box.px1, py0 = box.py0, py1 = box.py1;
  int64_t area = (xb - xa) * (yc - ya) - (yb - ya) * (xc - xa);
  if (area == 0) return 0;
  if (area < 0) {
    std::swap(pb, pc);
    std::swap(xb, xc);
    std::swap(yb, yc);
    area = -area;
  }
  // Edge i lies opposite vertex i; its function over the area is that vertex's weight.
  const Edge e[3] = {edgeOf(xb, yb, xc, yc), edgeOf(xc, yc, xa, ya), edgeOf(xa, ya, xb, yb)};
  const Vertex* vtx[3] = {pa, pb, pc};

  const bool uv = c.textured && c.uvCoords;
  const bool stq = c.textured && !c.uvCoords;
  const bool gouraud = c.gouraud;
  const double inv = 1.0 / static_cast<double>(area);
  const int64_t cy0 = 16 * py0 + 8;
  const int64_t w0[3] = {e[0].at(px0, cy0), e[1].at(px0, cy0), e[2].at(px0, cy0)};
  auto interp = [&](Interp& it, auto attr) {
    __int128 num = 0;
    int64_t sx = 0, sy = 0;
    for (int i = 0; i < 3; ++i) {
      const int64_t a = static_cast<int64_t>(attr(*vtx[i]));
      num += static_cast<__int128>(w0[i]) * a;
      sx += e[i].stepX() * a;
      sy += e[i].stepY() * a;
    }
    it.start(num, sx, sy, area, inv);
  };
  Interp iz, ir, ig, ib, ia, ifog, iu, iv;
  interp(iz, [](const Vertex& v) { return v.z; });
  if (gouraud) {
    interp(ir, [](const Vertex& v) { return v.r; });
    interp(ig, [](const Vertex& v) { return v.g; });
    interp(ib, [](const Vertex& v) { return v.b; });
    interp(ia, [](const Vertex& v) { return v.a; });
    if (c.fogged) interp(ifog, [](const Vertex& v) { return v.fog; });
  }
  if (uv) {
    interp(iu, [](const Vertex& v) { return v.u; });
    interp(iv, [](const Vertex& v) { return v.v; });
  }
  double stepS = 0, stepT = 0, stepQ = 0;
  for (int i = 0; i < 3; ++i) {
    stepS += static_cast<double>(e[i].stepX()) * vtx[i]->s;
    stepT += static_cast<double>(e[i].stepX()) * vtx[i]->t;
    stepQ += static_cast<double>(e[i].stepX()) * vtx[i]->q;
  }

  GsFragment f = fragmentOf(c, flat);
  uint32_t written = 0;
  int64_t rowW[3] = {w0[0], w0[1], w0[2]};
  const int64_t sx[3] = {e[0].stepX(), e[1].stepX(), e[2].stepX()};
  for (int64_t py = py0; py <= py1; ++py) {
    // Walk to the first covered pixel; a convex span then runs to the first uncovered one.
    int64_t w[3] = {rowW[0], rowW[1], rowW[2]};
    int64_t px = px0;
    auto inside = [&]() { return w[0] >= e[0].bias && w[1] >= e[1].bias && w[2] >= e[2].bias; };
    while (px <= px1 && !inside()) {
      for (int i = 0; i < 3; ++i) w[i] += sx[i];
      ++px;
    }
    if (px <= px1) {
      const int64_t skip = px - px0;
      Interp z = iz, r = ir, g = ig, b = ib, a = ia, fog = ifog, u = iu, v = iv;
      z.skipX(skip, inv);
      if (gouraud) {
        r.skipX(skip, inv);
        g.skipX(skip, inv);
        b.skipX(skip, inv);
        a.skipX(skip, inv);
        if (c.fogged) fog.skipX(skip, inv);
      }
      if (uv) {
        u.skipX(skip, inv);
        v.skipX(skip, inv);
      }
      double rowS = 0, rowT = 0, rowQ = 0;
      if (stq) {
        for (int i = 0; i < 3; ++i) {
          rowS += static_cast<double>(w[i]) * vtx[i]->s;
          rowT += static_cast<double>(w[i]) * vtx[i]->t;
          rowQ += static_cast<double>(w[i]) * vtx[i]->q;
        }
      }
      const int64_t spanStart = px;
      for (; px <= px1 && inside(); ++px) {
        f.z = static_cast<uint32_t>(z.value());
        z.stepX();
        if (gouraud) {
          f.r = static_cast<uint32_t>(r.value());
          f.g = static_cast<uint32_t>(g.value());
          f.b = static_cast<uint32_t>(b.value());
          f.a = static_cast<uint32_t>(a.value());
          r.stepX();
          g.stepX();
          b.stepX();
          a.stepX();
          if (c.fogged) {
            f.fog = static_cast<uint32_t>(fog.value());
            fog.stepX();
          }
        }
        if (uv) {
          f.u16 = static_cast<int32_t>(u.value());
          f.v16 = static_cast<int32_t>(v.value());
          u.stepX();
          v.stepX();
        } else if (stq) {
          const double k = static_cast<double>(px - spanStart);
          const double q = (rowQ + stepQ * k) * inv;
          f.u16 = stqToFixed((rowS + stepS * k) * inv, q, c.texture.width);
          f.v16 = stqToFixed((rowT + stepT * k) * inv, q, c.texture.height);
        }
        if (gsShadeFragment(c, static_cast<uint32_t>(px), static_cast<uint32_t>(py), f)) ++written;
        for (int i = 0; i < 3; ++i) w[i] += sx[i];
      }
    }
    for (int i = 0; i < 3; ++i) rowW[i] += e[i].stepY();
    iz.stepY();
    if (gouraud) {
      ir.stepY();
      ig.stepY();
      ib.stepY();
      ia.stepY();
      if (c.fogged) ifog.stepY();
    }
    if (uv) {
      iu.stepY();
      iv.stepY();
    }
  }
  return written;
}

Vertex vertexFromRegisters(uint32_t address) {
  const GsRegisterFile& r = gsRegs();
  const uint64_t xyz = r.reg[address];
  const uint64_t rgbaq = r.reg[GS_RGBAQ];
  const uint64_t st = r.reg[GS_ST];
  const uint64_t uv = r.reg[GS_UV];
  Vertex v;
  // XYZ2/3: X 0-15, Y 16-31, Z 32-63. XYZF2/3: Z 32-55, F 56-63 (else F from FOG bits 56-63).
  v.x = static_cast<int32_t>(gsBits(xyz, 0, 16));
  v.y = static_cast<int32_t>(gsBits(xyz, 16, 16));
  const bool withFog = address == GS_XYZF2 || address == GS_XYZF3;
  v.z = withFog ? gsBits(xyz, 32, 24) : gsBits(xyz, 32, 32);
  v.fog = withFog ? gsBits(xyz, 56, 8) : gsBits(r.reg[GS_FOG], 56, 8);
  // RGBAQ: R 0-7, G 8-15, B 16-23, A 24-31, Q 32-63 (float). ST: S 0-31, T 32-63. UV: U 0-13, V 16-29.
  v.r = gsBits(rgbaq, 0, 8);
  v.g = gsBits(rgbaq, 8, 8);
  v.b = gsBits(rgbaq, 16, 8);
  v.a = gsBits(rgbaq, 24, 8);
  v.q = floatBits(gsBits(rgbaq, 32, 32));
  v.s = floatBits(gsBits(st, 0, 32));
  v.t = floatBits(gsBits(st, 32, 32));
  v.u = static_cast<int32_t>(gsBits(uv, 0, 14));
  v.v = static_cast<int32_t>(gsBits(uv, 16, 14));
  return v;
}

// PRIM as drawing uses it: with PRMODECONT AC 0 the attributes come from PRMODE.
uint32_t effectivePrim() {
  const GsRegisterFile& r = gsRegs();
  const uint32_t prim = gsBits(r.reg[GS_PRIM], 0, 11);
  if (gsBits(r.reg[GS_PRMODECONT], 0, 1) != 0) return prim;
  return (prim & 7) | (gsBits(r.reg[GS_PRMODE], 0, 11) & ~7u);
}

// The window pixels the primitive's vertices fall on, for the draw log.
GsLogBox windowBox(const GsDrawContext& c, uint32_t prim, const Vertex* v0, const Vertex* v1, const Vertex* v2) {
  const Vertex* vs[3] = {v0, v1, v2};
  const uint32_t type = prim & 7;
  const int n = type == kPoint ? 1 : (type == kLine || type == kLineStrip || type == kSprite) ? 2 : 3;
  GsLogBox box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int i = 0; i < n; ++i) {
    const auto px = static_cast<int32_t>(floorDiv(vs[i]->x - c.offsetX, 16));
    const auto py = static_cast<int32_t>(floorDiv(vs[i]->y - c.offsetY, 16));
    box.x0 = std::min(box.x0, px);
    box.y0 = std::min(box.y0, py);
    box.x1 = std::max(box.x1, px);
    box.y1 = std::max(box.y1, py);
  }
  return box;
}

// A point, line or sprite for the workers: drawn whole by one of them (a
// barrier), or a sprite whose texels lie apart from what it draws drawn by
// the lanes that own its rows, each through a scissor cut to its bands.
struct PrimJob {
  GsDrawContext c;
  Vertex a, b;
  uint32_t type;
};
static_assert(sizeof(PrimJob) <= kGsJobBytes && alignof(PrimJob) <= 16);
PrimJob g_primJob;

void drawSpriteRowsJob(const void* job, uint32_t lane, uint32_t lanes) {
  const PrimJob& j = *static_cast<const PrimJob*>(job);
  if (lanes == 1) {
    drawSprite(j.c, j.a, j.b);
    return;
  }
  const int64_t firstBand = j.c.scissorY0 >> kGsBandShift, lastBand = j.c.scissorY1 >> kGsBandShift;
  const int64_t skip = (int64_t{lane} - firstBand % lanes + lanes) % lanes;
  GsDrawContext c = j.c;
  for (int64_t band = firstBand + skip; band <= lastBand; band += lanes) {
    c.scissorY0 = static_cast<int32_t>(std::max<int64_t>(j.c.scissorY0, band << kGsBandShift));
    c.scissorY1 = static_cast<int32_t>(std::min<int64_t>(j.c.scissorY1, ((band + 1) << kGsBandShift) - 1));
    drawSprite(c, j.a, j.b);
  }
}

void drawPrimJob(const void* job, uint32_t, uint32_t) {
  const PrimJob& j = *static_cast<const PrimJob*>(job);
  switch (j.type) {
    case kPoint:
      drawPoint(j.c, j.a);
      break;
    case kLine:
    case kLineStrip:
      drawLine(j.c, j.a, j.b);
      break;
    default:
      drawSprite(j.c, j.a, j.b);
      break;
  }
}

void draw(uint32_t prim, const Vertex* a, const Vertex* b, const Vertex* c) {
  GsRegisterFile& r = gsRegs();
  if (r.changed || !g_contextBuilt || g_context.prim != prim) {
    g_contextOk = gsBuildDrawContext(g_context, prim);
    g_contextBuilt = true;
    ++g_contextBuilds;
    r.changed = false;
  }
  if (!g_contextOk) return;
  // The texture's decoded copy, brought up to date with what was written since.
  gsTexelCopyNoteDraw(g_context, g_contextBuilds);
  if (g_context.textured) g_context.texture.copy = gsTexelCopyFor(g_context);
  uint32_t written = 0;
  // Points, lines and sprites go to the workers whole, one at a time (a
  // barrier), or are drawn here after what the workers hold.
  if ((prim & 7) < kTriangle || (prim & 7) == kSprite) {
    const ScissorAccess* whole = deferring() ? &scissorAccessOf(g_context) : nullptr;
    if (whole != nullptr && whole->ok) {
      PrimJob& job = g_primJob;
      job.c = g_context;
      job.type = prim & 7;
      job.a = *a;
      if (b != nullptr) job.b = *b;
      if (job.type == kSprite && (!g_context.textured || readsApart(whole->access))) {
        // The sprite's rows, cut to the scissor (the job's scissor: each lane cuts it again).
        const int64_t y0 = a->y - g_context.offsetY, y1 = b->y - g_context.offsetY;
        const int64_t py0 = std::max<int64_t>(ceilDiv(std::min(y0, y1) - 8, 16), g_context.scissorY0);
        const int64_t py1 = std::min<int64_t>(ceilDiv(std::max(y0, y1) - 8, 16) - 1, g_context.scissorY1);
        if (py0 > py1) return;  // no row: nothing drawn
        job.c.scissorY0 = static_cast<int32_t>(py0);
        job.c.scissorY1 = static_cast<int32_t>(py1);
        markTables(g_context, gsDrawPush(drawSpriteRowsJob, &job, sizeof job, whole->access, static_cast<uint32_t>(py0),
                                         static_cast<uint32_t>(py1)) +
                                  1);
        return;
      }
      markTables(g_context, gsDrawPushBarrier(drawPrimJob, &job, sizeof job, whole->access) + 1);
      return;
    }
    gsDrawDrain();
  }
  switch (prim & 7) {
    case kPoint:
      written = drawPoint(g_context, *a);
      break;
    case kLine:
    case kLineStrip:
      written = drawLine(g_context, *a, *b);
      break;
    case kSprite:
      written = drawSprite(g_context, *a, *b);
      break;
    default:
      written = drawTriangle(g_context, a, b, c);
      break;
  }
  if (gsLogEnabled()) gsLogPrimitive(g_context, prim, windowBox(g_context, prim, a, b, c), written);
}

}  // namespace

void gsVertexKick(uint32_t address) {
  const bool drawing = address == GS_XYZ2 || address == GS_XYZF2;
  const uint32_t prim = effectivePrim();
  const uint32_t type = prim & 7;
  if (type == 7) {
    gsFault(kGsFaultBadPrimitive, 1, "vertex for reserved primitive type 7 ignored");
    g_queued = 0;
    return;
  }
  queued(g_queued++) = vertexFromRegisters(address);
  switch (type) {
    case kPoint:
      if (drawing) draw(prim, &queued(0), nullptr, nullptr);
      g_queued = 0;
      return;
    case kLine:
    case kSprite:
      if (g_queued < 2) return;
      if (drawing) draw(prim, &queued(0), &queued(1), nullptr);
      g_queued = 0;
      return;
    case kLineStrip:
      if (g_queued < 2) return;
      if (drawing) draw(prim, &queued(0), &queued(1), nullptr);
      std::swap(g_order[0], g_order[1]);  // the second becomes the first
      g_queued = 1;
      return;
    case kTriangle:
      if (g_queued < 3) return;
      if (drawing) draw(prim, &queued(0), &queued(1), &queued(2));
      g_queued = 0;
      return;
    case kTriangleStrip: {
      if (g_queued < 3) return;
      if (drawing) draw(prim, &queued(0), &queued(1), &queued(2));
      const uint8_t oldest = g_order[0];  // the second and third move up; the first's slot takes the next
      g_order[0] = g_order[1];
      g_order[1] = g_order[2];
      g_order[2] = oldest;
      g_queued = 2;
      return;
    }
    default:  // fan: the first vertex stays
      if (g_queued < 3) return;
      if (drawing) draw(prim, &queued(0), &queued(1), &queued(2));
      std::swap(g_order[1], g_order[2]);
      g_queued = 2;
      return;
  }
}

void gsVertexQueueRestart() { g_queued = 0; }

void gsRasteriserSetExact(bool exact) { g_exactTriangles = exact; }

void gsRasteriserReset() {
  gsDrawDrain();
  g_queued = 0;
  g_contextOk = false;
  g_contextBuilt = false;
}
