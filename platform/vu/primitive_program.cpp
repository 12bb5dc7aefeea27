#include "platform/vu/primitive_program.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gs/gs.h"
#include "platform/vu/gs_xyz.h"

namespace {

float floatAt(const uint8_t* q, int word) {
  float f;
  std::memcpy(&f, q + 4 * word, 4);
  return f;
}
uint32_t wordAt(const uint8_t* q, int word) {
  uint32_t w;
  std::memcpy(&w, q + 4 * word, 4);
  return w;
}
void putFloat(uint8_t* q, int word, float f) { std::memcpy(q + 4 * word, &f, 4); }
void putWord(uint8_t* q, int word, uint32_t w) { std::memcpy(q + 4 * word, &w, 4); }

// Whether the triangles of a tag (PRE set; a list of whole triangles, a
// strip or a fan) surely draw nothing: the box of all its vertices holds no
// pixel centre of the scissor (gsDrawBounds), so neither does any of its
// triangles' boxes, and the GS would drop each at its kick. Points, lines
// and sprites are drawn by other rules and always go.
bool trianglesMissScissor(uint64_t tagLo, uint32_t n, const uint32_t* x, const uint32_t* y) {
  if (((tagLo >> 46) & 1) == 0) return false;
  const uint32_t prim = static_cast<uint32_t>((tagLo >> 47) & 0x7FF), type = prim & 7;
  const bool whole = (type == 3 && n % 3 == 0) || ((type == 4 || type == 5) && n >= 3);
  if (!whole || n == 0) return false;
  uint32_t x0 = x[0], x1 = x[0], y0 = y[0], y1 = y[0];
  for (uint32_t i = 1; i < n; ++i) {
    x0 = x[i] < x0 ? x[i] : x0;
    x1 = x[i] > x1 ? x[i] : x1;
    y0 = y[i] < y0 ? y[i] : y0;
    y1 = y[i] > y1 ? y[i] : y1;
  }
  const GsDrawBounds b = gsDrawBounds(prim);
  // The first centre at or after the least, and the last at or before the most (as the terrain's emitter asks).
  const auto none = [](int32_t least, int32_t most, int32_t lo, int32_t hi) {
    const int32_t first = std::max((least - lo + 15) >> 4, 0), last = std::min((most - lo) >> 4, (hi - lo) >> 4);
    return first > last;
  };
  return none(int32_t(x0), int32_t(x1), b.x0, b.x1) || none(int32_t(y0), int32_t(y1), b.y0, b.y1);
}

}  // namespace

void vu1PrimitiveProgram(VuProgramCall& call) {
  const uint32_t size = call.dataQwords;
  if (size == 0) return;
  auto qw = [&](uint32_t addr) { return call.data + 16 * (addr % size); };
  float m[4][4];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] = floatAt(qw(static_cast<uint32_t>(r)), c);

  const uint32_t tagAddr = call.top + 2;
  const uint32_t n = wordAt(qw(tagAddr), 0) & 0x7FFF;
  if (n == 0 || 3 * n + 3 > size) return;
  // Work out every vertex first: a primitive with one vertex behind the eye is dropped whole.
  struct Out {
    float s, t, q;
    uint32_t r, g, b, a, x, y, z;
  };
  Out out[16];
  if (n > 16) return;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* p = qw(call.top + 3 + 3 * i);
    const uint8_t* st = qw(call.top + 4 + 3 * i);
    const uint8_t* col = qw(call.top + 5 + 3 * i);
    const float in[4] = {floatAt(p, 0), floatAt(p, 1), floatAt(p, 2), 1.0f};
    float v[4];
    for (int c = 0; c < 4; ++c) v[c] = in[0] * m[0][c] + in[1] * m[1][c] + in[2] * m[2][c] + in[3] * m[3][c];
    if (!(v[3] > 0.0f)) return;
    const float invW = 1.0f / v[3];
    out[i] = {floatAt(st, 0) * invW,   floatAt(st, 1) * invW, floatAt(st, 2) * invW, wordAt(col, 0) & 0xFF,
              wordAt(col, 1) & 0xFF,   wordAt(col, 2) & 0xFF, wordAt(col, 3) & 0xFF, gsXyFixed4(v[0] * invW),
              gsXyFixed4(v[1] * invW), gsDepth24(v[2] * invW)};
  }
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t* st = qw(call.top + 3 + 3 * i);
    uint8_t* col = qw(call.top + 4 + 3 * i);
    uint8_t* xyz = qw(call.top + 5 + 3 * i);
    putFloat(st, 0, out[i].s);
    putFloat(st, 1, out[i].t);
    putFloat(st, 2, out[i].q);
    putWord(st, 3, 0);
    putWord(col, 0, out[i].r);
    putWord(col, 1, out[i].g);
    putWord(col, 2, out[i].b);
    putWord(col, 3, out[i].a);
    putWord(xyz, 0, out[i].x);
    putWord(xyz, 1, out[i].y);
    putWord(xyz, 2, out[i].z);
    putWord(xyz, 3, 0);  // ADC clear: every vertex draws
  }
  uint32_t xs[16], ys[16];
  for (uint32_t i = 0; i < n; ++i) {
    xs[i] = out[i].x;
    ys[i] = out[i].y;
  }
  const uint8_t* tag = qw(tagAddr);
  const uint64_t tagLo = uint64_t(wordAt(tag, 0)) | uint64_t(wordAt(tag, 1)) << 32;
  if (trianglesMissScissor(tagLo, n, xs, ys)) return;
  vu1XgKick(tagAddr);
}
