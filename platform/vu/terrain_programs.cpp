#include "platform/vu/terrain_programs.h"

#include <cstring>
#include <initializer_list>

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

struct Lod0State {
  uint32_t previous = kRowEven;  // where the previous row lies
  uint32_t row = 0;              // its number
};
Lod0State g_lod0;

uint32_t rowSample(const Mem& m, uint32_t rowAddr, uint32_t column) { return m.u(rowAddr + column / 4, int(column % 4)); }

void lod0Row(Mem& m) {
  const uint32_t next = g_lod0.previous == kRowEven ? kRowOdd : kRowEven;
  const Frame f = readFrame(m);
  // Vertex 2c is column c of the previous row, 2c + 1 of the next; placed
  // once, each pass then sets its own values on them.
  VuEmitVertex v[2 * kRowSamples];
  for (uint32_t c = 0; c < kRowSamples; ++c) {
    placeVertex(f, c, g_lod0.row, rowSample(m, g_lod0.previous, c), v[2 * c].v);
    placeVertex(f, c, g_lod0.row + 1, rowSample(m, next, c), v[2 * c + 1].v);
    v[2 * c].outcode = clipOutcode(v[2 * c].v.clip);
    v[2 * c + 1].outcode = clipOutcode(v[2 * c + 1].v.clip);
  }
  VuGifEmitter e(m.data, m.size, kOutput, true);
  for (Pass pass : {Pass::kTerrain, Pass::kDetail}) {
    for (uint32_t c = 0; c < kRowSamples; ++c) {
      passValues(f, pass, c, g_lod0.row, v[2 * c].v);
      passValues(f, pass, c, g_lod0.row + 1, v[2 * c + 1].v);
      v[2 * c].packed = v[2 * c + 1].packed = false;
    }
    strip(e, primOf(m.tagLo(pass == Pass::kTerrain ? kTagTerrain : kTagDetail)), true, v, 2 * kRowSamples);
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

void terrainRegisterPrograms() {
  for (uint32_t id : {kLod0ClipNew, kLod1New, kLod1Clip, kStitching0, kStitchingCull, kStitchingMultiTexture})
    vuRegisterProgram(1, id, vu1TerrainProgram, nullptr);
  g_lod0 = Lod0State{};
}
