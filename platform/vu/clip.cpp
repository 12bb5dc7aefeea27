#include "platform/vu/clip.h"

namespace {

// Signed distance to plane p (inside >= 0): w - x, w + x, w - y, w + y, w - z, w + z.
float distance(const ClipVertex& v, int plane) {
  const float coord = v.clip[plane / 2];
  return plane % 2 == 0 ? v.clip[3] - coord : v.clip[3] + coord;
}

ClipVertex lerp(const ClipVertex& a, const ClipVertex& b, float t) {
  ClipVertex r;
  for (int i = 0; i < 4; ++i) {
    r.clip[i] = a.clip[i] + (b.clip[i] - a.clip[i]) * t;
    r.screen[i] = a.screen[i] + (b.screen[i] - a.screen[i]) * t;
    r.rgba[i] = a.rgba[i] + (b.rgba[i] - a.rgba[i]) * t;
  }
  for (int i = 0; i < 2; ++i) r.st[i] = a.st[i] + (b.st[i] - a.st[i]) * t;
  return r;
}

}  // namespace

int clipTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, ClipVertex out[kClipMaxVerts]) {
  // Each plane adds at most one vertex: 3 + 6 = 9, so two buffers of 9 suffice.
  ClipVertex buf[kClipMaxVerts];
  ClipVertex* src = out;
  ClipVertex* dst = buf;
  src[0] = a;
  src[1] = b;
  src[2] = c;
  int n = 3;
  for (int plane = 0; plane < 6 && n > 0; ++plane) {
    int m = 0;
    for (int i = 0; i < n; ++i) {
      const ClipVertex& p = src[i];
      const ClipVertex& q = src[(i + 1) % n];
      const float dp = distance(p, plane), dq = distance(q, plane);
      if (dp >= 0.0f && m < kClipMaxVerts) dst[m++] = p;
      if ((dp >= 0.0f) != (dq >= 0.0f) && m < kClipMaxVerts) dst[m++] = lerp(p, q, dp / (dp - dq));
    }
    n = m;
    ClipVertex* t = src;
    src = dst;
    dst = t;
  }
  if (n < 3) return 0;
  if (src != out)
    for (int i = 0; i < n; ++i) out[i] = src[i];
  return n;
}
