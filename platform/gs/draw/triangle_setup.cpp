#include "platform/gs/draw/triangle_setup.h"

#include <algorithm>
#include <utility>

#include "platform/gs/draw/draw_jobs.h"
#include "platform/gs/draw_workers.h"
#include "platform/gs/writer_map.h"

namespace gs_detail {
namespace {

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

}  // namespace

// Asks for the frame and depth lines of the box's first rows, so that they
// arrive while the triangle is set up: triangles land anywhere in buffers
// larger than the cache, and each row of a small one needs lines of its own.
// A 64-byte line holds two rows of a block (an even row and the next: 8
// pixels of 32 bits or 16 of 16 to a block row), so every other row is
// asked for, each block column of the box's width from the one holding x0
// (a box wider than kWide pixels: only its first and last columns). Returns
// the last row whose whole width is now asked for, or one above the box.
int64_t prefetchRows(const GsDrawContext& c, const PixelBox& box) {
  constexpr int64_t kRows = 16, kWide = 32, kBlock = 8;
  const GsSwizzle& fb = *c.frame;
  const GsSwizzle* zb = (c.depthTest || c.depthWrite) ? c.depth : nullptr;
  const bool whole = box.px1 - box.px0 < kWide;
  const int64_t x0 = whole ? box.px0 & ~(kBlock - 1) : box.px0;
  const int64_t step = whole ? kBlock : std::max<int64_t>(box.px1 - box.px0, 1);
  const int64_t last = std::min(box.py1, box.py0 + kRows - 1);
  for (int64_t py = box.py0 & ~int64_t{1}; py <= last; py += 2) {
    const uint32_t y = static_cast<uint32_t>(py);
    for (int64_t px = x0; px <= box.px1; px += step) {
      const uint32_t x = static_cast<uint32_t>(px);
      __builtin_prefetch(gsMem() + fb.at(x, y), 1);
      if (zb != nullptr) __builtin_prefetch(gsMem() + zb->at(x, y), 1);
    }
  }
  return whole ? (last | 1) : box.py0 - 1;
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
  // span from the left, 2-3 from the right. Each edge's walker goes into its
  // lane by a select in registers: lanes stored a word at a time and loaded
  // whole would wait for the stores.
  using Lanes = EdgeLanes::Lanes;
  EdgeLanes walkers{Lanes{-(1 << 30), -(1 << 30), 1 << 30, 1 << 30}, Lanes{0, 0, 0, 0}, Lanes{1, 1, 1, 1},
                    Lanes{-1, -1, -1, -1}, Lanes{1, 1, 1, 1}};
  const Lanes laneIndex{0, 1, 2, 3};
  // The reciprocals of the three edges' steps across (1 for a step of
  // zero, unused) and of the area in one division of four lanes: each lane
  // rounds as its own division would, without waiting for the one before.
  using Doubles = double __attribute__((vector_size(32)));
  int64_t across[3];
  for (int i = 0; i < 3; ++i) {
    const int64_t s = e[i].stepX();
    across[i] = s > 0 ? s : (s < 0 ? -s : 1);
  }
  const Doubles inverses = Doubles{1.0, 1.0, 1.0, 1.0} / Doubles{static_cast<double>(across[0]),
                                                                 static_cast<double>(across[1]),
                                                                 static_cast<double>(across[2]),
                                                                 static_cast<double>(area)};
  int lowers = 0, uppers = 2;
  for (int i = 0; i < 3; ++i) {
    const int64_t s = e[i].stepX(), down = e[i].stepY();
    if (s == 0) continue;
    // Inside where w + k s >= bias: k >= ceil((bias - w) / s) for s > 0,
    // k <= floor((w - bias) / -s) for s < 0.
    const int64_t d = across[i];
    const double inv = inverses[i];
    const int64_t m = s > 0 ? e[i].bias - w0[i] + s - 1 : w0[i] - e[i].bias;
    const int64_t dm = s > 0 ? -down : down;
    // |m| < 2^34 + 2^20, |dm| < 2^20: within divFloorNear's reach.
    const Div64 at = divFloorNear(m, d, inv), step = divFloorNear(dm, d, inv);
    const int k = s > 0 ? lowers++ : uppers++;
    const Lanes here = laneIndex == k;  // all ones in lane k
    const auto put = [&](Lanes& lanes, int64_t v) {
      lanes = (lanes & ~here) | ((Lanes{} + static_cast<int32_t>(v)) & here);
    };
    put(walkers.q, at.q);
    put(walkers.r, at.r);
    put(walkers.dq1, step.q + 1);
    put(walkers.drd, step.r - d);
    put(walkers.d, d);
  }
  t.walkers = walkers;
  const double inv = inverses[3];
  t.invArea = inv;
  for (int i = 0; i < 3; ++i) t.w0[i] = w0[i];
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

// The texture's and fog's part of a triangle set up by setUpSpans (same
// edges, vertices and area: its 1 / area and first-pixel edge functions are
// taken from `t`); untextured, only the fog.
void setUpTexture(TextureSetup& ts, const GsDrawContext& c, const SpanSetup& t, const Edge* e, const Vertex* const* vtx,
                  const Vertex& flat, int64_t area, bool blendAhead) {
  const double inv = t.invArea;
  const int64_t* const w0 = t.w0;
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

void edgesOf(const GsDrawContext& c, const Vertex* const* vtx, Edge* e) {
  const int64_t xa = vtx[0]->x - c.offsetX, ya = vtx[0]->y - c.offsetY;
  const int64_t xb = vtx[1]->x - c.offsetX, yb = vtx[1]->y - c.offsetY;
  const int64_t xc = vtx[2]->x - c.offsetX, yc = vtx[2]->y - c.offsetY;
  e[0] = edgeOf(xb, yb, xc, yc);
  e[1] = edgeOf(xc, yc, xa, ya);
  e[2] = edgeOf(xa, ya, xb, yb);
}

namespace {

// How the triangles of a context go: the span kernel or the staged loops
// (and which rows function), and whether a blended run reads ahead. Each
// answer reads the context alone, so the vertex queue's is worked out once
// a context build rather than once a triangle.
struct Route {
  uint64_t build = ~uint64_t{0};
  bool kernel = false;      // spanKernelFits
  int8_t staged = 0;        // stagedKernelFits: 1 yes, 0 no, -1 the box decides (texels near the drawing)
  bool blendAhead = false;  // blendsAhead, for the staged loops
  KernelRowsFn kernelRows = nullptr;
  StagedRowsFn stagedRows = nullptr;
};
Route g_route;

Route routeOf(const GsDrawContext& c) {
  Route r;
  r.kernel = spanKernelFits(c);
  if (r.kernel) {
    r.kernelRows = kernelRowsFor(c);
    return r;
  }
  if (c.depthTest && c.depthFunc == 0) return r;  // NEVER: pixel by pixel
  if (c.textured) {
    const ScissorAccess& s = scissorAccessOf(c);
    r.staged = s.ok && readsApart(s.access) ? 1 : -1;
  } else {
    r.staged = 1;
  }
  r.blendAhead = blendsAhead(c);
  r.stagedRows = stagedRowsFor(c);
  return r;
}

// The route of c: the vertex queue's kept while its context stays, any other's worked out into `local`.
const Route& routeFor(const GsDrawContext& c, Route& local) {
  if (&c != &g_context) return local = routeOf(c);
  if (g_route.build != g_contextBuilds) {
    g_route = routeOf(c);
    g_route.build = g_contextBuilds;
  }
  return g_route;
}

}  // namespace

namespace {

// The triangle's area (twice it, in 12.4 units squared; positive) and its
// vertices in vtx counter-clockwise, the last two swapped when they came
// clockwise; false when it has no area.
[[gnu::always_inline]] inline bool orderVertices(const GsDrawContext&, const Vertex* pa, const Vertex* pb,
                                                 const Vertex* pc, const Vertex** vtx, int64_t& area, bool& swapped) {
  const int64_t signedArea = signedAreaOf(pa, pb, pc);  // the window offset falls out of the differences
  if (signedArea == 0) return false;
  orderBySign(pa, pb, pc, signedArea, vtx, area, swapped);
  return true;
}

// Pixel by pixel through the general pipeline, every attribute exact at
// each pixel: the path of the contexts the span loops do not take and the
// reference they are held to. `runOf(rowW, sx)` gives a row's covered
// pixels as offsets [first, last] from the box's left column (first > last
// when none) from the edge functions rowW there and their steps sx across.
template <typename RunOf>
uint32_t shadePixels(const GsDrawContext& c, const Vertex* const* vtx, const Edge* e, const Vertex& flat, int64_t area,
                     const PixelBox& box, RunOf runOf) {
  const int64_t px0 = box.px0, py0 = box.py0, py1 = box.py1;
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
  uint32_t written = 0;
  for (int64_t py = py0; py <= py1; ++py) {
    const Span span = runOf(static_cast<const int64_t*>(rowW), sx);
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

}  // namespace

uint32_t fillTriangle(const GsDrawContext& c, const Vertex* pa, const Vertex* pb, const Vertex* pc,
                      const PixelBox& box) {
  const Vertex& flat = *pc;
  const Vertex* vtx[3];
  int64_t area;
  bool swapped;
  if (!orderVertices(c, pa, pb, pc, vtx, area, swapped)) return 0;
  Route local;
  const Route& route = routeFor(c, local);
  // The writer map notes each pixel as the general pipeline writes it.
  const bool fits = area < (int64_t{1} << 31) && !g_gsWriterMapOn;
  const bool kernel = fits && route.kernel;
  const bool spans = kernel || (fits && route.staged != 0 && (route.staged > 0 || stagedKernelFits(c, box)));
  if (spans) {
    // The job's bytes over the whole scissor rectangle: the same for every
    // triangle of a context, so that the queue checks them once.
    const ScissorAccess* whole = deferring() ? &scissorAccessOf(c) : nullptr;
    if (whole != nullptr && whole->ok) {
      // Set up and drawn by the lanes that own its rows, edges and all: the
      // caller copies only the vertices (job.box holds the box already).
      RowsJob& job = g_job;
      for (int i = 0; i < 3; ++i) job.vtx[i] = *vtx[i];
      job.flat = swapped ? 1 : 2;  // where the last vertex given went
      job.area = area;
      job.kernel = kernel ? route.kernelRows : nullptr;
      job.staged = kernel ? nullptr : route.stagedRows;
      job.blendAhead = !kernel && route.blendAhead;
      queueRowsJob(c, job, whole->access);
      return 0;
    }
  }
  gsDrawDrain();
  // Edge i lies opposite vertex i; its function over the area is that vertex's weight.
  Edge e[3];
  edgesOf(c, vtx, e);
  if (spans) {
    const int64_t prefetched = prefetchRows(c, box);
    SpanSetup t;
    if (!setUpSpans(t, e, vtx, area, box, c.gouraud, flat.r | flat.g << 8 | flat.b << 16 | flat.a << 24)) return 0;
    t.prefetched = prefetched;
    if (kernel) return route.kernelRows(c, t);
    TextureSetup ts;
    setUpTexture(ts, c, t, e, vtx, flat, area, route.blendAhead);
    return route.stagedRows(c, t, ts);
  }

  // Pixel by pixel, here: each row's run worked out from the edges.
  double invSx[3];
  for (int i = 0; i < 3; ++i) {
    const int64_t sx = e[i].stepX();
    invSx[i] = sx != 0 ? 1.0 / static_cast<double>(sx < 0 ? -sx : sx) : 0.0;
  }
  const int64_t lastOffset = box.px1 - box.px0;
  return shadePixels(c, vtx, e, flat, area, box,
                     [&](const int64_t* rowW, const int64_t* sx) { return spanOf(rowW, sx, invSx, e, lastOffset); });
}

// The reference: each row walked from the box's left edge to its first
// covered pixel, and on while pixels are covered.
uint32_t fillTriangleExact(const GsDrawContext& c, const Vertex* pa, const Vertex* pb, const Vertex* pc,
                           const PixelBox& box) {
  gsDrawDrain();
  const Vertex& flat = *pc;
  const Vertex* vtx[3];
  int64_t area;
  bool swapped;
  if (!orderVertices(c, pa, pb, pc, vtx, area, swapped)) return 0;
  // Edge i lies opposite vertex i; its function over the area is that vertex's weight.
  Edge e[3];
  edgesOf(c, vtx, e);
  const int64_t lastOffset = box.px1 - box.px0;
  return shadePixels(c, vtx, e, flat, area, box, [&](const int64_t* rowW, const int64_t* sx) {
    int64_t w[3] = {rowW[0], rowW[1], rowW[2]};
    auto inside = [&]() { return w[0] >= e[0].bias && w[1] >= e[1].bias && w[2] >= e[2].bias; };
    auto step = [&]() {
      for (int i = 0; i < 3; ++i) w[i] += sx[i];
    };
    int64_t k = 0;
    for (; k <= lastOffset && !inside(); ++k) step();
    const int64_t first = k;
    for (; k <= lastOffset && inside(); ++k) step();
    return Span{first, k - 1};
  });
}

}  // namespace gs_detail
