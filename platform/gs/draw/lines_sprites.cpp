#include "platform/gs/draw/lines_sprites.h"

namespace gs_detail {
namespace {

bool scissorRow(const GsDrawContext& c, int64_t py) { return py >= c.scissorY0 && py <= c.scissorY1; }
bool scissorCol(const GsDrawContext& c, int64_t px) { return px >= c.scissorX0 && px <= c.scissorX1; }

}  // namespace

// Kept out of line so the per-primitive dispatch in draw() stays small.
[[gnu::noinline]] uint32_t drawPoint(const GsDrawContext& c, const Vertex& v) {
  const int64_t px = floorDiv(v.x - c.offsetX, 16);
  const int64_t py = floorDiv(v.y - c.offsetY, 16);
  if (!scissorCol(c, px) || !scissorRow(c, py)) return 0;
  return gsShadeFragment(c, static_cast<uint32_t>(px), static_cast<uint32_t>(py), fragmentOf(c, v)) ? 1 : 0;
}

namespace {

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

}  // namespace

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

namespace {

// Whether texels reach the frame unchanged: a plain 32-bit context whose
// texture function gives back the texel (DECAL, or MODULATE by 128) with alpha.
bool copyAsIs(const GsDrawContext& c, const GsFragment& f) {
  const GsTexture& t = c.texture;
  if (!c.plain || c.fba || c.frameBits != 32 || t.psm != PSMCT32 || !t.tcc || t.wrapS > 1 || t.wrapT > 1) return false;
  return t.tfx == 1 || (t.tfx == 0 && f.r == 128 && f.g == 128 && f.b == 128 && f.a == 128);
}

}  // namespace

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

}  // namespace gs_detail
