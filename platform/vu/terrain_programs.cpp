#include "platform/vu/terrain_programs.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "platform/gs/gs.h"
#include "platform/vu/clip.h"
#include "platform/vu/gif_emitter.h"
#include "platform/vu/gs_xyz.h"

using namespace terrain_vu;

namespace {

struct Mem {
  uint8_t* data;
  uint32_t size;
  uint8_t* qw(uint32_t a) const { return data + 16 * (a % size); }
  float f(uint32_t a, int w) const {
    float v;
    std::memcpy(&v, qw(a) + 4 * w, 4);
    return v;
  }
  uint32_t u(uint32_t a, int w) const {
    uint32_t v;
    std::memcpy(&v, qw(a) + 4 * w, 4);
    return v;
  }
  void matrix(uint32_t a, float m[4][4]) const {
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) m[r][c] = f(a + uint32_t(r), c);
  }
  uint64_t tagLo(uint32_t a) const { return uint64_t(u(a, 0)) | uint64_t(u(a, 1)) << 32; }
};

enum class Pass { kTerrain, kDetail };

// What every vertex of a call is made from.
struct Frame {
  float l2s[4][4], l2c[4][4];
  float grid, scaleHeight, xOrigin, zOrigin, colour, uvStep;
  float detailAlpha, detailScale;
};

Frame readFrame(const Mem& m) {
  Frame f;
  m.matrix(0, f.l2s);
  m.matrix(4, f.l2c);
  f.grid = m.f(kConsts, 0);
  f.scaleHeight = m.f(kConsts, 1);
  f.xOrigin = m.f(kConsts + 1, 0);
  f.colour = m.f(kConsts + 1, 1);
  f.zOrigin = m.f(kConsts + 1, 2);
  f.uvStep = m.f(kConsts + 1, 3);
  f.detailAlpha = m.f(kConsts + 3, 0);
  f.detailScale = m.f(kConsts + 3, 2);
  return f;
}

void transform(const float p[3], const float m[4][4], float out[4]) {
  for (int c = 0; c < 4; ++c) out[c] = p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c] + m[3][c];
}

// The one vertex function of every terrain program, in two steps: the
// position (screen and clip) and what a pass draws with it (texture
// coordinates and colour). Level 0 draws one strip in both passes, so it
// places each vertex once.
void placeVertex(const Frame& f, uint32_t column, uint32_t row, uint32_t raw, ClipVertex& v) {
  const float gx = f.xOrigin + float(column), gz = f.zOrigin + float(row);
  const float p[3] = {gx * f.grid, float(raw) * f.scaleHeight, gz * f.grid};
  transform(p, f.l2s, v.screen);
  transform(p, f.l2c, v.clip);
}

void passValues(const Frame& f, Pass pass, uint32_t column, uint32_t row, ClipVertex& v) {
  if (pass == Pass::kTerrain) {
    v.st[0] = float(column) * f.uvStep;
    v.st[1] = float(row) * f.uvStep;
    for (float& c : v.rgba) c = f.colour;
  } else {
    const float gx = f.xOrigin + float(column), gz = f.zOrigin + float(row);
    const float inv = f.detailScale != 0.0f ? 1.0f / f.detailScale : 0.0f;
    v.st[0] = gx * inv;
    v.st[1] = gz * inv;
    v.rgba[0] = v.rgba[1] = v.rgba[2] = f.colour;
    v.rgba[3] = f.detailAlpha;
  }
}

ClipVertex makeVertex(const Frame& f, Pass pass, uint32_t column, uint32_t row, uint32_t raw) {
  ClipVertex v;
  placeVertex(f, column, row, raw, v);
  passValues(f, pass, column, row, v);
  return v;
}

bool behind(const ClipVertex& v) { return !(v.screen[3] > 0.0f); }
bool behind(const VuEmitVertex& v) { return behind(v.v); }

uint64_t primOf(uint64_t tagLo) { return (tagLo >> 47) & 0x7FF; }
uint64_t asList(uint64_t prim) { return (prim & ~uint64_t{7}) | 3; }

// One triangle of a triangle list: unclipped ones drop it when a vertex is behind the eye.
void triangle(VuGifEmitter& e, bool clip, const ClipVertex& a, const ClipVertex& b, const ClipVertex& c) {
  if (clip) {
    vuEmitClippedTriangle(e, a, b, c);
    return;
  }
  if (behind(a) || behind(b) || behind(c)) return;
  e.vertex(a, false);
  e.vertex(b, false);
  e.vertex(c, false);
}

// A strip of n vertices (each packed once, with its outcode): sent as a strip when nothing needs
// work, else triangle by triangle.
void strip(VuGifEmitter& e, uint64_t prim, bool clip, const VuEmitVertex* v, uint32_t n) {
  bool plain = true;
  for (uint32_t i = 0; i < n && plain; ++i) plain = clip ? v[i].outcode == 0 : !behind(v[i]);
  if (plain) {
    e.begin(prim, true);
    for (uint32_t i = 0; i < n; ++i) e.vertex(v[i].v, i < 2);  // each sent once
    return;
  }
  if (!clip) {
    e.begin(prim, true);
    for (uint32_t i = 0; i < n; ++i)
      e.vertex(v[i].v, i < 2 || behind(v[i]) || behind(v[i - 1]) || behind(v[i - 2]));
    return;
  }
  e.begin(asList(prim), false);
  for (uint32_t i = 2; i < n; ++i) vuEmitClippedTriangle(e, v[i - 2], v[i - 1], v[i]);
}

// ---- Level 0: rows streamed through 39 and 446.

// The last row a call placed (its samples, and the frame they were placed
// in): the next call's previous row, taken again when nothing of it changed,
// so each row is transformed once, not twice.
struct PlacedRow {
  bool valid = false;
  uint32_t row = 0;
  Frame frame;
  uint32_t raw[kRowSamples];
  ClipVertex v[kRowSamples];
  uint32_t outcode[kRowSamples];
};

struct Lod0State {
  uint32_t previous = kRowEven;  // where the previous row lies
  uint32_t row = 0;              // its number
  PlacedRow placed;
};
Lod0State g_lod0;
TerrainLod0Stats g_lod0Stats;

uint32_t rowSample(const Mem& m, uint32_t rowAddr, uint32_t column) { return m.u(rowAddr + column / 4, int(column % 4)); }

// ---- A strip that surely sends nothing.
//
// The strip between two rows lies in a box: columns 0-55 across, its two
// rows deep, from its lowest to its highest sample up. Each transformed
// coordinate is linear in the position, so every vertex, and every vertex
// clipping makes between them, takes a value between the box corners'
// (up to rounding, allowed for below). When all of them lie outside one
// plane of the frustum, clipping drops every triangle; when all of them lie
// in front of the eye and project beyond one side of a pass's scissor, the
// emitter would drop every triangle of that pass. Either way the strip is
// not transformed at all.

struct Box {
  float lo[3], hi[3];
};

Box stripBox(const Mem& m, const Frame& f, uint32_t previous, uint32_t next, uint32_t row) {
  uint32_t least = 0xFFFFFFFFu, most = 0;
  for (uint32_t at : {previous, next}) {
    for (uint32_t c = 0; c < kRowSamples; ++c) {
      const uint32_t raw = rowSample(m, at, c);
      least = raw < least ? raw : least;
      most = raw > most ? raw : most;
    }
  }
  // Made as placeVertex makes them: rounding keeps their order, so each vertex lies between.
  const float x[2] = {(f.xOrigin + 0.0f) * f.grid, (f.xOrigin + float(kRowSamples - 1)) * f.grid};
  const float y[2] = {float(least) * f.scaleHeight, float(most) * f.scaleHeight};
  const float z[2] = {(f.zOrigin + float(row)) * f.grid, (f.zOrigin + float(row + 1)) * f.grid};
  Box b;
  const float* axes[3] = {x, y, z};
  for (int a = 0; a < 3; ++a) {
    b.lo[a] = axes[a][0] < axes[a][1] ? axes[a][0] : axes[a][1];
    b.hi[a] = axes[a][0] < axes[a][1] ? axes[a][1] : axes[a][0];
  }
  return b;
}

// The box's corners through a matrix, with a bound on how far rounding may
// move a coordinate of a vertex made between them (the transform's own
// rounding, the corner's, and clipping's interpolations: far less than the
// 1e-5 of the terms' magnitude allowed).
struct Corners {
  float c[8][4];
  float slack[4];
};

Corners cornersThrough(const Box& b, const float m[4][4]) {
  Corners k;
  for (int i = 0; i < 8; ++i) {
    const float p[3] = {(i & 1) ? b.hi[0] : b.lo[0], (i & 2) ? b.hi[1] : b.lo[1], (i & 4) ? b.hi[2] : b.lo[2]};
    transform(p, m, k.c[i]);
  }
  for (int c = 0; c < 4; ++c) {
    float terms = std::fabs(m[3][c]);
    for (int a = 0; a < 3; ++a) terms += std::fmax(std::fabs(b.lo[a]), std::fabs(b.hi[a])) * std::fabs(m[a][c]);
    k.slack[c] = 2e-5f * terms;
  }
  return k;
}

// Every vertex outside one clip plane (the outcode's strict tests), or false.
bool outsideOnePlane(const Corners& k) {
  for (int plane = 0; plane < 6; ++plane) {
    const int axis = plane / 2;
    const float margin = k.slack[axis] + k.slack[3];
    bool all = true;
    for (int i = 0; i < 8 && all; ++i) {
      // Bits 0, 2, 4: coordinate > w; bits 1, 3, 5: coordinate < -w.
      const float beyond = plane % 2 == 0 ? k.c[i][axis] - k.c[i][3] : -k.c[i][axis] - k.c[i][3];
      all = beyond > margin;  // false for NaN
    }
    if (all) return true;
  }
  return false;
}

// Whether a pass's triangles all miss its scissor's pixel centres, given
// the range every vertex's x / w (and y / w) lies in, in pixels.
bool passMissesScissor(uint64_t prim, const float lo[2], const float hi[2]) {
  if ((prim & 7) != 4) return false;  // only strips and lists cull (a strip's rows go out as either)
  const GsDrawBounds b = gsDrawBounds(static_cast<uint32_t>(prim & 0x7FF));
  const int32_t first[2] = {b.x0, b.y0}, last[2] = {b.x1, b.y1};
  for (int a = 0; a < 2; ++a) {
    // One pixel (16 units) to spare beyond the fixed point's rounding; the field clamps at 0 and 0xFFFF.
    if (first[a] > 0 && hi[a] * 16.0f + 16.0f < float(first[a])) return true;
    if (last[a] < 0xFFFF && lo[a] * 16.0f - 16.0f > float(last[a])) return true;
  }
  return false;
}

bool stripSendsNothing(const Mem& m, const Frame& f, uint32_t previous, uint32_t next, uint32_t row) {
  const Box box = stripBox(m, f, previous, next, row);
  if (outsideOnePlane(cornersThrough(box, f.l2c))) return true;
  const Corners s = cornersThrough(box, f.l2s);
  float lo[2], hi[2];
  for (int a = 0; a < 2; ++a) {
    lo[a] = 3.0e38f;
    hi[a] = -3.0e38f;
  }
  for (int i = 0; i < 8; ++i) {
    const float w = s.c[i][3];
    if (!(w - s.slack[3] > 0.0f)) return false;  // near or behind the eye (or NaN): no bound
    for (int a = 0; a < 2; ++a) {
      // x' / w' for x' within slack of the corners' hull and w' likewise (a mediant bound).
      const float up = (s.c[i][a] + s.slack[a]) / (w - s.slack[3]);
      const float down = (s.c[i][a] - s.slack[a]) / (w + s.slack[3]);
      if (!(up == up) || !(down == down)) return false;
      hi[a] = up > hi[a] ? up : hi[a];
      lo[a] = down < lo[a] ? down : lo[a];
    }
  }
  return passMissesScissor(primOf(m.tagLo(kTagTerrain)), lo, hi) &&
         passMissesScissor(primOf(m.tagLo(kTagDetail)), lo, hi);
}

// Places a row's samples, or takes them from the last call's next row when that was this row in this frame.
void placeRow(const Mem& m, const Frame& f, uint32_t at, uint32_t row, VuEmitVertex* v, bool keep) {
  PlacedRow& p = g_lod0.placed;
  uint32_t raw[kRowSamples];
  for (uint32_t c = 0; c < kRowSamples; ++c) raw[c] = rowSample(m, at, c);
  if (!keep && p.valid && p.row == row && std::memcmp(&p.frame, &f, sizeof f) == 0 &&
      std::memcmp(p.raw, raw, sizeof raw) == 0) {
    for (uint32_t c = 0; c < kRowSamples; ++c) {
      v[2 * c].v = p.v[c];
      v[2 * c].outcode = p.outcode[c];
    }
    return;
  }
  ++g_lod0Stats.rowsPlaced;
  for (uint32_t c = 0; c < kRowSamples; ++c) {
    placeVertex(f, c, row, raw[c], v[2 * c].v);
    v[2 * c].outcode = clipOutcode(v[2 * c].v.clip);
  }
  if (!keep) return;
  p.valid = true;
  p.row = row;
  p.frame = f;
  std::memcpy(p.raw, raw, sizeof raw);
  for (uint32_t c = 0; c < kRowSamples; ++c) {
    p.v[c] = v[2 * c].v;
    p.outcode[c] = v[2 * c].outcode;
  }
}

void lod0Row(Mem& m) {
  const uint32_t next = g_lod0.previous == kRowEven ? kRowOdd : kRowEven;
  const Frame f = readFrame(m);
  if (stripSendsNothing(m, f, g_lod0.previous, next, g_lod0.row)) {
    ++g_lod0Stats.stripsSkipped;
    g_lod0.placed.valid = false;
  } else {
    ++g_lod0Stats.stripsDrawn;
    // Vertex 2c is column c of the previous row, 2c + 1 of the next; placed
    // once, each pass then sets its own values on them.
    VuEmitVertex v[2 * kRowSamples];
    placeRow(m, f, g_lod0.previous, g_lod0.row, v, false);
    placeRow(m, f, next, g_lod0.row + 1, v + 1, true);
    VuGifEmitter e(m.data, m.size, kOutput, true);
    for (Pass pass : {Pass::kTerrain, Pass::kDetail}) {
      for (uint32_t c = 0; c < kRowSamples; ++c) {
        passValues(f, pass, c, g_lod0.row, v[2 * c].v);
        passValues(f, pass, c, g_lod0.row + 1, v[2 * c + 1].v);
        v[2 * c].packed = v[2 * c + 1].packed = false;
      }
      strip(e, primOf(m.tagLo(pass == Pass::kTerrain ? kTagTerrain : kTagDetail)), true, v, 2 * kRowSamples);
    }
  }
  g_lod0.previous = next;
  ++g_lod0.row;
}

// ---- Levels 1 and 2: a low-detail batch at 40, all of it V4-8.

uint32_t byteWord(const Mem& m, uint32_t a) {
  return (m.u(a, 0) & 0xFF) | (m.u(a, 1) & 0xFF) << 8 | (m.u(a, 2) & 0xFF) << 16 | (m.u(a, 3) & 0xFF) << 24;
}

void lod1Batch(Mem& m, uint32_t top, bool clip) {
  const Frame f = readFrame(m);
  const uint32_t tags = byteWord(m, top);
  if (tags == 0 || 4 + 4 * tags > kMaxBatchVectors) return;
  uint32_t vertex = top + 4 + 4 * tags;
  const uint32_t end = top + kMaxBatchVectors;
  VuGifEmitter e(m.data, m.size, kOutput, true);
  VuEmitVertex v[kMaxBatchVectors];
  for (uint32_t t = 0; t < tags; ++t) {
    const uint32_t tagAt = top + 4 + 4 * t;
    const uint64_t lo = uint64_t(byteWord(m, tagAt)) | uint64_t(byteWord(m, tagAt + 1)) << 32;
    uint32_t n = uint32_t(lo & 0x7FFF);
    if (n > end - vertex) n = end - vertex;
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t a = vertex + i;
      vuEmitVertexSet(
          v[i],
          makeVertex(f, Pass::kTerrain, m.u(a, 0) & 0xFF, m.u(a, 2) & 0xFF, (m.u(a, 1) & 0xFF) | (m.u(a, 3) & 0xFF) << 8),
          true);
    }
    if (n >= 3) strip(e, primOf(lo) & ~uint64_t{0x200}, clip, v, n);  // context 1: the terrain bitmap
    vertex += n;
  }
}

// ---- Stitching: the band between two polylines.

struct Polyline {
  uint32_t at;  // first vertex
  uint32_t n;
};

Polyline polyline(const Mem& m, uint32_t countAt, uint32_t key, uint32_t last) {
  uint32_t n = m.u(countAt, 0);
  if (n > kMaxStripVerts) n = kMaxStripVerts;
  // Vertices past the last index take no part.
  uint32_t kept = 0;
  while (kept < n && (m.u(countAt + 1 + kept, int(key)) & 0xFF) <= last) ++kept;
  return {countAt + 1, kept};
}

ClipVertex stripVertex(const Mem& m, const Frame& f, Pass pass, uint32_t a) {
  return makeVertex(f, pass, m.u(a, 0) & 0xFF, m.u(a, 2) & 0xFF, (m.u(a, 1) & 0xFF) | (m.u(a, 3) & 0xFF) << 8);
}

void stitch(Mem& m, uint32_t passes, bool clip) {
  const Frame f = readFrame(m);
  const uint32_t key = m.u(kConsts + 3, 1) == 1 ? 0 : 2;  // word of the vertex quadword walked along
  const uint32_t last = m.u(kConsts + 2, 3);
  const Polyline a = polyline(m, kOwnStrip, key, last), b = polyline(m, kNeighbourStrip, key, last);
  if (a.n == 0 || b.n == 0 || a.n + b.n < 3) return;
  VuGifEmitter e(m.data, m.size, kOutput, true);
  for (uint32_t p = 0; p < passes; ++p) {
    const Pass pass = p == 0 ? Pass::kTerrain : Pass::kDetail;
    e.begin(asList(primOf(m.tagLo(p == 0 ? kTagTerrain : kTagDetail))), false);
    auto keyOf = [&](uint32_t at) { return m.u(at, int(key)) & 0xFF; };
    uint32_t i = 0, j = 0;
    // Zip the two walks: each step advances the one whose next vertex comes first.
    while (i + 1 < a.n || j + 1 < b.n) {
      const ClipVertex va = stripVertex(m, f, pass, a.at + i), vb = stripVertex(m, f, pass, b.at + j);
      const bool advanceA = j + 1 >= b.n || (i + 1 < a.n && keyOf(a.at + i + 1) <= keyOf(b.at + j + 1));
      if (advanceA) {
        triangle(e, clip, va, stripVertex(m, f, pass, a.at + i + 1), vb);
        ++i;
      } else {
        triangle(e, clip, va, vb, stripVertex(m, f, pass, b.at + j + 1));
        ++j;
      }
    }
  }
}

}  // namespace

void vu1TerrainProgram(VuProgramCall& call) {
  if (call.unit != 1 || call.dataQwords == 0) return;
  Mem m{call.data, call.dataQwords};
  if (call.entry && call.entryOffset == 0) return;  // entry 0 draws nothing
  switch (call.programId) {
    case kLod0ClipNew:
      if (call.entry) {
        g_lod0 = Lod0State{};  // the row just sent to 39 is row 0
      } else if (g_lod0.row + 1 < kRowSamples) {
        lod0Row(m);
      }
      return;
    case kLod1New:
    case kLod1Clip:
      if (call.entry) lod1Batch(m, call.top, call.programId == kLod1Clip);
      return;
    case kStitchingMultiTexture:
      if (call.entry) stitch(m, 2, true);
      return;
    case kStitching0:
      if (call.entry) stitch(m, 1, false);
      return;
    case kStitchingCull:
      if (call.entry) stitch(m, 1, true);
      return;
    default:
      return;
  }
}

TerrainLod0Stats terrainLod0Stats() { return g_lod0Stats; }

void terrainRegisterPrograms() {
  for (uint32_t id : {kLod0ClipNew, kLod1New, kLod1Clip, kStitching0, kStitchingCull, kStitchingMultiTexture})
    vuRegisterProgram(1, id, vu1TerrainProgram, nullptr);
  g_lod0 = Lod0State{};
}
