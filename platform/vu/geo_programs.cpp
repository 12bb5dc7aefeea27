/*
 * Runs the VU1 geometry programs and the VU0 skinning program in ordinary code on the emulated
 * data memory. A VU1 call looks its program id up in a table that gives its record layout,
 * colouring and triangle test, then gathers the matrices, shades the whole batch into a local
 * array and draws it run by run through the GIF emitter. A motion record sent ahead of a batch
 * draws nothing but leaves its matrix in a file-wide latch, which later skinned calls read until
 * an entry call clears it. Instanced programs shade and draw one fixed batch again for each
 * matrix. The VU0 program shares the vertex reading and skinning but writes its vertices back to
 * memory.
 */
#include "platform/vu/geo_programs.h"

#include <cmath>
#include <cstring>
#include <optional>

#include "platform/vu/clip.h"
#include "platform/vu/gif_emitter.h"
#include "platform/vu/geo_payload.h"
#include "platform/vu/gs_xyz.h"

// The engine's program ids (engine/frame/microcode.h names them); the platform keeps its own copy of the numbers.
namespace {

enum : uint32_t {
  kIdVertexCacheInst = 1,
  kIdVertexCache = 2,
  kIdVertexCacheLit = 3,
  kIdPreLitSCull = 5,
  kIdPreLitTCull = 6,
  kIdPreLitTClip = 7,
  kIdOverWrite = 8,
  kIdScale = 9,
  kIdPreLit = 10,
  kIdPreLitTClip32 = 11,
  kIdNoLight = 12,
  kIdLitTCull = 13,
  kIdLit = 14,
  kIdLit32 = 15,
  kIdIPreLitTCull = 16,
  kIdIPreLit = 17,
  // Registered on VU0 and absent from kKinds, so kindOf does not find it.
  kIdVu0Deform = 64,
};

enum class Treat { kPlain, kSCull, kTCull, kTClip };
enum class Colour { kStored, kLit, kOverWrite, kScale };

struct Kind {
  uint32_t id;
  bool boned;  // the boned record: L2S 0, light 4, colour 8, palette 12
  Colour colour;
  Treat treat;
  bool instanced;
};

// One row per VU1 program. geoRegisterPrograms walks this table and kindOf searches it, so a new
// program needs an id and a row here.
constexpr Kind kKinds[] = {
    {kIdVertexCacheInst, true, Colour::kStored, Treat::kTClip, false},
    {kIdVertexCache, true, Colour::kStored, Treat::kPlain, false},
    {kIdVertexCacheLit, true, Colour::kLit, Treat::kPlain, false},
    {kIdPreLitSCull, false, Colour::kStored, Treat::kSCull, false},
    {kIdPreLitTCull, false, Colour::kStored, Treat::kTCull, false},
    {kIdPreLitTClip, false, Colour::kStored, Treat::kTClip, false},
    {kIdOverWrite, false, Colour::kOverWrite, Treat::kTCull, false},
    {kIdScale, false, Colour::kScale, Treat::kTCull, false},
    {kIdPreLit, false, Colour::kStored, Treat::kPlain, false},
    {kIdPreLitTClip32, false, Colour::kStored, Treat::kTClip, false},
    {kIdNoLight, false, Colour::kStored, Treat::kPlain, false},
    {kIdLitTCull, false, Colour::kLit, Treat::kTCull, false},
    {kIdLit, false, Colour::kLit, Treat::kPlain, false},
    {kIdLit32, false, Colour::kLit, Treat::kPlain, false},
    {kIdIPreLitTCull, false, Colour::kStored, Treat::kTCull, true},
    {kIdIPreLit, false, Colour::kStored, Treat::kPlain, true},
};

// A motion record's local-to-clip matrix, kept from its MSCNT to the next entry call.
struct Latch {
  // While false, l2c is stale or zero and must not be used; the entry call clears this flag and
  // leaves the matrix alone.
  bool held;
  float l2c[4][4];
};
Latch g_latch;

// A view of data memory addressed in quadwords. The size must not be zero, because an address out
// of range is reduced modulo it: 1025 in a memory of 1024 becomes 1. The wrap works per quadword,
// so anything longer has to ask qw for each of its quadwords, as matrix does.
struct Mem {
  uint8_t* data;
  uint32_t size;
  // Addresses are nearly always in range already: the wrap divides only when they are not.
  uint8_t* qw(uint32_t a) const { return data + 16 * (a < size ? a : a % size); }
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
  int32_t i(uint32_t a, int w) const { return static_cast<int32_t>(u(a, w)); }
  void matrix(uint32_t a, float m[4][4]) const {
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) m[r][c] = f(a + static_cast<uint32_t>(r), c);
  }
  void put(uint32_t a, const void* src) { std::memcpy(qw(a), src, 16); }
};

// The form shared by both storage formats once readVertex has converted them.
struct Vertex {
  float p[3];
  uint32_t slots;
  float s, t, wb;
  float c[4];  // colour, or the normal (x, y, z)
};

// A vertex's three quadwords, each found once.
[[gnu::always_inline]] inline Vertex readVertex(const Mem& m, uint32_t a, bool isFloat, bool normals) {
  const uint8_t* q[3] = {m.qw(a), m.qw(a + 1), m.qw(a + 2)};
  Vertex v;
  if (isFloat) {
    std::memcpy(v.p, q[0], 12);
    std::memcpy(&v.s, q[1], 4);
    std::memcpy(&v.t, q[1] + 4, 4);
    std::memcpy(&v.wb, q[1] + 8, 4);
    std::memcpy(v.c, q[2], 16);
  } else {
    // VIF unpacking has already widened the 16-bit fields to 32-bit integers, so whole words are
    // read here. Positions stay in stored units, which the matrices must therefore expect; s, t
    // and wb are scaled, so 2048 becomes 0.5.
    int32_t w[3][4];
    for (int k = 0; k < 3; ++k) std::memcpy(w[k], q[k], 16);
    for (int k = 0; k < 3; ++k) v.p[k] = static_cast<float>(w[0][k]);
    v.s = static_cast<float>(w[1][0]) * geo::kFixed;
    v.t = static_cast<float>(w[1][1]) * geo::kFixed;
    v.wb = static_cast<float>(w[1][2]) * geo::kFixed;
    // The third quadword holds a normal in 1/4096 for lit programs and a colour in 0-255
    // otherwise; only the caller knows which.
    const float scale = normals ? geo::kFixed : 1.0f;
    for (int k = 0; k < 4; ++k) v.c[k] = static_cast<float>(w[2][k]) * scale;
  }
  // Copied as raw bits in both formats, since the slot word is an integer even in a float batch.
  std::memcpy(&v.slots, q[0] + 12, 4);
  return v;
}

// Row vector times matrix: rows 0 to 2 are the axes and row 3 the translation. The output must not
// overlap p, which is read again for every column.
[[gnu::always_inline]] inline void transformPoint(const float p[3], const float m[4][4], float out[4]) {
  for (int c = 0; c < 4; ++c) out[c] = p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c] + m[3][c];
}
// Leaves out row 3, so a translation does not disturb a normal.
void transformDir(const float n[3], const float m[4][4], float out[3]) {
  for (int c = 0; c < 3; ++c) out[c] = n[0] * m[0][c] + n[1] * m[1][c] + n[2] * m[2][c];
}

// A bone palette read out of data memory once for a batch, not twice for every vertex.
struct Palette {
  float bone[geo::kPaletteBones][4][4];
  Palette(const Mem& m, uint32_t at) {
    for (uint32_t k = 0; k < geo::kPaletteBones; ++k) m.matrix(at + 4 * k, bone[k]);
  }
};

// Blends the vertex between palette slots a and b (weights 1 - wb, wb); normals renormalised.
void skin(const Palette& palette, Vertex& v, bool normals) {
  // Four bits can name 16 slots but the palette has 12, so the remainder keeps the index inside
  // the array: a slot word of 0x2D picks bone 1 (13 % 12) for a and bone 2 for b.
  const float(&a)[4][4] = palette.bone[(v.slots & 15) % geo::kPaletteBones];
  const float(&b)[4][4] = palette.bone[((v.slots >> 4) & 15) % geo::kPaletteBones];
  const float wa = 1.0f - v.wb, wb = v.wb;
  float pa[4], pb[4];
  transformPoint(v.p, a, pa);
  transformPoint(v.p, b, pb);
  for (int k = 0; k < 3; ++k) v.p[k] = wa * pa[k] + wb * pb[k];
  // For an unlit vertex c is a colour, which must not be turned by the bones.
  if (!normals) return;
  float na[3], nb[3];
  transformDir(v.c, a, na);
  transformDir(v.c, b, nb);
  float n[3], len2 = 0.0f;
  for (int k = 0; k < 3; ++k) {
    n[k] = wa * na[k] + wb * nb[k];
    len2 += n[k] * n[k];
  }
  // Two opposite normals can cancel to length zero; the result then stays zero instead of dividing
  // by it, and lighting leaves just the ambient term.
  const float inv = len2 > 0.0f ? 1.0f / std::sqrt(len2) : 0.0f;
  for (int k = 0; k < 3; ++k) v.c[k] = n[k] * inv;
}

// Between 0 and 255 the value is positive, so truncation gives its floor.
float clampColour(float c) {
  // Written as a negated test so that a NaN also gives 0 and never reaches the integer conversion.
  if (!(c > 0.0f)) return 0.0f;
  return c >= 255.0f ? 255.0f : static_cast<float>(static_cast<int32_t>(c));
}
struct Matrices {
  float l2s[4][4];
  float l2c[4][4];
  // When false, l2c is not read, and a treatment that tests takes its outcodes from the screen
  // position instead.
  bool haveClip;
  // Each of the first three columns is dotted with the normal to give one light's cosine; row 3 is
  // not read.
  float light[4][4];
  // Lit programs use rows 0 to 2 as the three lights' colours and row 3 as the ambient; overwrite
  // and scale use row 0 alone.
  float colour[4][4];
  float instance[4];  // instanced colour (128 = 1.0)
  bool instanced;
};

// Works out each vertex of the batch; false when the batch is malformed.
// Clip coordinates are worked out only for a treatment that tests them (a plain one reads none).
bool shade(const Mem& m, const Kind& kind, Treat treat, uint32_t top, const Matrices& mx, VuEmitVertex* out,
           uint32_t* n, uint32_t* tags) {
  if (m.u(top, 0) != geo::kBatch) return false;
  *n = m.u(top, 1);
  *tags = m.u(top, 2);
  const uint32_t flags = m.u(top, 3);
  // The callers' arrays hold kMaxVerts vertices, so this bound must come before the loop that
  // fills them.
  if (*n == 0 || *n > geo::kMaxVerts || *tags == 0 || *tags > geo::kMaxTags) return false;
  const bool isFloat = (flags & geo::kFlagFloat) != 0;
  // The flag counts only for boned programs: in the other record, quadword 12 onwards holds the
  // light and colour matrices, not a palette.
  const bool skinned = (flags & geo::kFlagSkinned) != 0 && kind.boned;
  const bool lit = kind.colour == Colour::kLit;
  const bool clip = mx.haveClip && treat != Treat::kPlain;
  std::optional<Palette> palette;
  if (skinned) palette.emplace(m, geo::kBonedPalette);
  for (uint32_t i = 0; i < *n; ++i) {
    // Vertices follow the header and the tags, three quadwords apart: with TOP 64 and two tags,
    // vertex 1 starts at 64 + 1 + 2 + 3 = 70.
    Vertex v = readVertex(m, top + 1 + *tags + 3 * i, isFloat, lit);
    if (skinned) skin(*palette, v, lit);
    ClipVertex& o = out[i].v;
    transformPoint(v.p, mx.l2s, o.screen);
    if (clip) {
      transformPoint(v.p, mx.l2c, o.clip);
    } else if (treat != Treat::kPlain) {
      for (int k = 0; k < 4; ++k) o.clip[k] = o.screen[k];
    }
    o.st[0] = v.s;
    o.st[1] = v.t;
    switch (kind.colour) {
      case Colour::kLit: {
        float cosines[3];
        transformDir(v.c, mx.light, cosines);
        for (int k = 0; k < 3; ++k) {
          float c = mx.colour[3][k];
          // max(0, cosine) as fmax gives it (+0 for a NaN or a zero of either sign), without the library call.
          for (int l = 0; l < 3; ++l) c += (cosines[l] > 0.0f ? cosines[l] : 0.0f) * mx.colour[l][k];
          o.rgba[k] = c;
        }
        o.rgba[3] = 128.0f;
        break;
      }
      case Colour::kOverWrite:
        for (int k = 0; k < 4; ++k) o.rgba[k] = mx.colour[0][k];
        break;
      case Colour::kScale:
        for (int k = 0; k < 4; ++k) o.rgba[k] = v.c[k] * mx.colour[0][k];
        break;
      case Colour::kStored:
        // An instance colour of 128 leaves the vertex colour alone; 64 turns 200 into 100.
        for (int k = 0; k < 4; ++k) o.rgba[k] = mx.instanced ? v.c[k] * mx.instance[k] / 128.0f : v.c[k];
        break;
    }
    for (float& c : o.rgba) c = clampColour(c);
    // Packed once, when first sent: a strip sent as a list sends most vertices three times.
    out[i].outcode = treat != Treat::kPlain ? clipOutcode(o.clip) : 0;
    // drawInstanced reuses one array for all its instances, so a vertex packed for the previous
    // instance must be marked stale here.
    out[i].packed = false;
  }
  return true;
}

// The negated test counts a NaN w as behind too.
bool behind(const VuEmitVertex& v) { return !(v.v.screen[3] > 0.0f); }

void emitTriangle(VuGifEmitter& e, Treat treat, const VuEmitVertex& a, const VuEmitVertex& b, const VuEmitVertex& c) {
  if (treat == Treat::kTClip) {
    vuEmitClippedTriangle(e, a, b, c);
    return;
  }
  if (treat == Treat::kPlain) {
    if (behind(a) || behind(b) || behind(c)) return;
  } else {
    const uint32_t oa = a.outcode, ob = b.outcode, oc = c.outcode;
    // The AND is non-zero only when all three vertices lie outside the same plane: codes 1, 1 and
    // 5 give 1 and are dropped, while 1, 2 and 1 give 0 and are kept.
    if (treat == Treat::kSCull && ((oa & ob & oc) != 0 || behind(a) || behind(b) || behind(c))) return;
    // The OR is non-zero as soon as one vertex is outside any plane.
    if (treat == Treat::kTCull && (oa | ob | oc) != 0) return;
  }
  e.vertex(a.gif(), false);
  e.vertex(b.gif(), false);
  e.vertex(c.gif(), false);
}

// Draws the shaded vertices run by run as the batch's tags say.
void drawRuns(Mem& m, uint32_t top, uint32_t n, uint32_t tags, Treat treat, const VuEmitVertex* v) {
  VuGifEmitter e(m.data, m.size, geo::kOutput, true);
  uint32_t first = 0;
  for (uint32_t t = 0; t < tags && first < n; ++t) {
    uint64_t lo;
    std::memcpy(&lo, m.qw(top + 1 + t), 8);
    uint32_t run = static_cast<uint32_t>(lo & 0x7FFF);
    // The tags' counts are held to the vertices shaded: with n = 10, runs of 6 and 8 draw 6 and 4.
    if (run > n - first) run = n - first;
    // The 11-bit PRIM field of the GIF tag; its low three bits are the primitive type and the rest
    // are drawing flags.
    const uint64_t prim = (lo >> 47) & 0x7FF;
    const bool strip = (prim & 7) == 4;
    if (treat == Treat::kPlain && strip) {
      e.begin(prim, true);
      for (uint32_t i = 0; i < run; ++i) {
        // The first two vertices complete no triangle. A later one is dropped if any of its
        // triangle's three vertices is behind, yet it is still sent, because the strip needs it
        // for the triangles that follow.
        const bool dropped = i < 2 || behind(v[first + i]) || behind(v[first + i - 1]) || behind(v[first + i - 2]);
        e.vertex(v[first + i].v, dropped);  // each sent once
      }
    } else {
      // Changes the type to triangle list and keeps the material's flags. Dropping or clipping
      // single triangles breaks a strip's chain, so each one is sent whole.
      e.begin((prim & ~uint64_t{7}) | 3, false);
      if (strip) {
        // A strip of 5 vertices becomes 3 separate triangles; a run shorter than 3 draws nothing.
        for (uint32_t i = 2; i < run; ++i) emitTriangle(e, treat, v[first + i - 2], v[first + i - 1], v[first + i]);
      } else {
        for (uint32_t i = 0; i + 2 < run; i += 3)
          emitTriangle(e, treat, v[first + i], v[first + i + 1], v[first + i + 2]);
      }
    }
    first += run;
  }
  // begin sends what the previous run left, but nothing follows the last run, so its packet has to
  // be kicked here.
  e.flush();
}

const Kind* kindOf(uint32_t id) {
  for (const Kind& k : kKinds)
    if (k.id == id) return &k;
  return nullptr;
}

void drawInstanced(Mem& m, const Kind& kind) {
  const uint32_t count = m.u(geo::kInstCount, 0);
  // The T cull variant stores two matrices per instance, local-to-screen and then local-to-clip;
  // the plain one stores just the first.
  const uint32_t stride = kind.treat == Treat::kTCull ? 8 : 4;
  VuEmitVertex v[geo::kMaxVerts];
  // The count comes from data memory, so it is bounded twice: at 54, past which a colour would be
  // read out of the matrices, and where the matrices would run into the batch.
  for (uint32_t k = 0; k < count && k < geo::kInstMax && geo::kInstMatrices + stride * (k + 1) <= geo::kInstBatch;
       ++k) {
    Matrices mx{};
    mx.instanced = true;
    m.matrix(geo::kInstMatrices + stride * k, mx.l2s);
    mx.haveClip = stride == 8;
    if (mx.haveClip) m.matrix(geo::kInstMatrices + stride * k + 4, mx.l2c);
    for (int c = 0; c < 4; ++c) mx.instance[c] = m.f(geo::kInstColours + k, c);
    uint32_t n = 0, tags = 0;
    // All instances share this batch, so if it is malformed for one it is malformed for the rest.
    if (!shade(m, kind, kind.treat, geo::kInstBatch, mx, v, &n, &tags)) return;
    drawRuns(m, geo::kInstBatch, n, tags, kind.treat, v);
  }
}

}  // namespace

void vu1GeometryProgram(VuProgramCall& call) {
  if (call.entry) {  // MSCAL 0: nothing to draw; a motion record ends here
    g_latch.held = false;
    return;
  }
  const Kind* kind = kindOf(call.programId);
  if (kind == nullptr || call.dataQwords == 0) return;
  Mem m{call.data, call.dataQwords};
  // Tested before TOP is looked at, because these programs take their batch from a fixed address
  // and no motion record.
  if (kind->instanced) {
    drawInstanced(m, *kind);
    return;
  }
  const uint32_t top = call.top;
  // Must come before shade, which accepts nothing but kBatch in this word.
  if (m.u(top, 0) == geo::kMotion) {
    g_latch.held = true;
    m.matrix(top + 1, g_latch.l2c);
    return;
  }
  Matrices mx{};
  m.matrix(geo::kViewL2S, mx.l2s);
  Treat treat = kind->treat;
  // The boned record has its light matrix at 4, where the other layout keeps local-to-clip, so its
  // clip matrix can come only from the latch.
  if (kind->boned) {
    m.matrix(geo::kBonedLight, mx.light);
    m.matrix(geo::kBonedColour, mx.colour);
    mx.haveClip = g_latch.held;
    if (g_latch.held) std::memcpy(mx.l2c, g_latch.l2c, sizeof mx.l2c);
    if (treat == Treat::kTClip && !g_latch.held) treat = Treat::kPlain;  // nothing to clip with
  } else {
    m.matrix(geo::kViewL2C, mx.l2c);
    mx.haveClip = true;
    m.matrix(geo::kViewLight, mx.light);
    m.matrix(geo::kViewColour, mx.colour);
  }
  VuEmitVertex v[geo::kMaxVerts];
  uint32_t n = 0, tags = 0;
  if (!shade(m, *kind, treat, top, mx, v, &n, &tags)) return;
  drawRuns(m, top, n, tags, treat, v);
}

void vu0Deform16Program(VuProgramCall& call) {
  // Works on the entry call, where the VU1 programs draw nothing. The size check covers the
  // highest address used: 32 bind-pose vertices end at 144 + 96 = 240.
  if (!call.entry || call.dataQwords < 256) return;
  Mem m{call.data, call.dataQwords};
  uint32_t n = call.itop;
  // With 32 vertices the results end at 48 + 96 = 144, exactly where the bind pose starts; one
  // more would overwrite input not yet read.
  if (n > geo::kMaxVu0Verts) n = geo::kMaxVu0Verts;
  // The results (48 on) lie past the palette (0 to 47): it stays as read.
  const Palette palette(m, geo::kVu0Palette);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t in = geo::kVu0BindPose + 3 * i, out = geo::kVu0Results + 3 * i;
    Vertex v = readVertex(m, in, true, true);
    skin(palette, v, true);
    const float p[4] = {v.p[0], v.p[1], v.p[2], 0.0f};
    // Only 12 bytes, since the fourth word of this quadword is the slot word written next.
    std::memcpy(m.qw(out), p, 12);
    std::memcpy(m.qw(out) + 12, &v.slots, 4);
    // The texture coordinates and weight pass through unchanged, which keeps the result in the
    // batch's float vertex layout.
    std::memcpy(m.qw(out + 1), m.qw(in + 1), 16);
    const float nrm[4] = {v.c[0], v.c[1], v.c[2], 0.0f};
    m.put(out + 2, nrm);
  }
}

void geoRegisterPrograms() {
  for (const Kind& k : kKinds) vuRegisterProgram(1, k.id, vu1GeometryProgram, nullptr);
  vuRegisterProgram(0, kIdVu0Deform, vu0Deform16Program, nullptr);
  // Starts with no motion matrix, so a skinned clip program draws as plain until a record arrives.
  g_latch.held = false;
}
