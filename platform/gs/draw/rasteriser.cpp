#include "platform/gs/draw/rasteriser.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <utility>

#include "platform/gs/diagnostics.h"
#include "platform/gs/draw/draw_jobs.h"
#include "platform/gs/draw_log.h"
#include "platform/gs/draw_workers.h"
#include "platform/gs/draw/lines_sprites.h"
#include "platform/gs/pixel_pipeline.h"
#include "platform/gs/draw/rasteriser_parts.h"
#include "platform/gs/draw/triangle_cover.h"
#include "platform/gs/registers.h"
#include "platform/gs/texel_copy.h"
#include "platform/gs/draw/triangle_setup.h"
#include "platform/gs/writer_map.h"

namespace gs_detail {

GsDrawContext g_context;
bool g_exactTriangles = false;
uint64_t g_contextBuilds = 0;

}  // namespace gs_detail

using namespace gs_detail;

namespace {

// The vertex queue: slot k of the queue is g_store[g_order[k]].v, so a strip
// or fan moves its vertices along by renaming slots, not by copying them.
// Each slot has a cache line of its own, so that the wide stores a vertex
// is written with never straddle two lines (see writeVertexFromRegisters).
struct alignas(64) VertexSlot {
  Vertex v;
};
VertexSlot g_store[3];
// The slots' order and the count, written at every vertex: on a cache line
// of their own. Beside a variable the drawing workers read (the lane count
// was), each of these stores took the line from the workers' caches and
// waited for it to come back.
struct alignas(64) VertexOrder {
  uint8_t order[3] = {0, 1, 2};
  uint32_t queued = 0;
};
VertexOrder g_vertexOrder;
uint8_t (&g_order)[3] = g_vertexOrder.order;
uint32_t& g_queued = g_vertexOrder.queued;
Vertex& queued(uint32_t k) { return g_store[g_order[k]].v; }
bool g_contextOk = false;
bool g_contextBuilt = false;
uint64_t g_trianglesOutside = 0;
uint64_t g_trianglesUncovered = 0;

// The vertex's words in the order Vertex lays them out, four to a store.
using Words4 = uint32_t __attribute__((vector_size(16)));
static_assert(offsetof(Vertex, x) == 0 && offsetof(Vertex, r) == 16 && offsetof(Vertex, s) == 32 &&
              offsetof(Vertex, u) == 44 && offsetof(Vertex, v) == 48 && sizeof(Vertex) == 52);

// The vertex the registers describe, written into `v` sixteen bytes at a
// time: a triangle's vertices are copied whole into the drawing job right
// after the kick, and a wide load of bytes just stored a word at a time
// waits until those stores reach the cache, where a load that one store
// holds whole takes the value straight from it.
void writeVertexFromRegisters(Vertex& v, uint32_t address) {
  const GsRegisterFile& r = gsRegs();
  const uint64_t xyz = r.reg[address];
  const uint64_t rgbaq = r.reg[GS_RGBAQ];
  const uint64_t st = r.reg[GS_ST];
  const uint64_t uv = r.reg[GS_UV];
  // XYZ2/3: X 0-15, Y 16-31, Z 32-63. XYZF2/3: Z 32-55, F 56-63 (else F from FOG bits 56-63).
  const bool withFog = address == GS_XYZF2 || address == GS_XYZF3;
  const Words4 position{gsBits(xyz, 0, 16), gsBits(xyz, 16, 16), withFog ? gsBits(xyz, 32, 24) : gsBits(xyz, 32, 32),
                        withFog ? gsBits(xyz, 56, 8) : gsBits(r.reg[GS_FOG], 56, 8)};
  // RGBAQ: R 0-7, G 8-15, B 16-23, A 24-31, Q 32-63 (float). ST: S 0-31, T 32-63. UV: U 0-13, V 16-29.
  const Words4 colour{gsBits(rgbaq, 0, 8), gsBits(rgbaq, 8, 8), gsBits(rgbaq, 16, 8), gsBits(rgbaq, 24, 8)};
  const Words4 texture{gsBits(st, 0, 32), gsBits(st, 32, 32), gsBits(rgbaq, 32, 32), gsBits(uv, 0, 14)};
  const uint32_t vWord = gsBits(uv, 16, 14);
  auto* bytes = reinterpret_cast<unsigned char*>(&v);
  std::memcpy(bytes, &position, 16);
  std::memcpy(bytes + 16, &colour, 16);
  std::memcpy(bytes + 32, &texture, 16);
  std::memcpy(bytes + 48, &vWord, 4);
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

// A primitive drawn on the caller, `written` pixels: into the draw log when
// it is on (`triangle`: what was found of a triangle before it was drawn).
void logDrawn(uint32_t prim, const Vertex* a, const Vertex* b, const Vertex* c, uint32_t written,
              const GsLogTriangle* triangle = nullptr) {
  if (!gsLogEnabled()) return;
  const GsDrawContext& k = g_context;
  gsLogPrimitive(prim, k.context, k.tex0, windowBox(k, prim, a, b, c),
                 GsLogBox{k.scissorX0, k.scissorY0, k.scissorX1, k.scissorY1}, written, gsDrawTag(), triangle);
}

// A triangle that covers no pixel centre, dropped at its kick: counted, and logged.
void dropTriangle(uint32_t prim, const Vertex* a, const Vertex* b, const Vertex* c, GsLogTriangle* found,
                  uint64_t& count) {
  ++count;
  if (found == nullptr) return;
  found->dropped = true;
  logDrawn(prim, a, b, c, 0, found);
}

void draw(uint32_t prim, const Vertex* a, const Vertex* b, const Vertex* c) {
  GsRegisterFile& r = gsRegs();
  if (r.changed || !g_contextBuilt || g_context.prim != prim || (!g_contextOk && r.written)) {
    g_contextOk = gsBuildDrawContext(g_context, prim);
    g_contextBuilt = true;
    ++g_contextBuilds;
    r.changed = false;
    r.written = false;
  }
  if (!g_contextOk) return;
  const uint32_t type = prim & 7;
  const bool triangle = type >= kTriangle && type <= kTriangleFan;
  // A triangle that covers no pixel centre is dropped here, before its
  // texture's copy is looked up or anything of it is set up: one whose box
  // of centres misses the scissor, and (but on the reference path, which
  // draws every triangle its box lets through) one with no area or whose
  // box, small or of a line or two of centres, holds none inside its edges
  // (triangle_cover.h).
  GsLogTriangle found;
  GsLogTriangle* const logged = triangle && gsLogEnabled() ? &found : nullptr;
  if (triangle) {
    const bool boxed = boxInScissor(g_context, a, b, c);
    if (logged != nullptr) found = triangleFound(g_context, a, b, c, boxed ? &g_job.box : nullptr);
    if (!boxed) return dropTriangle(prim, a, b, c, logged, g_trianglesOutside);
    if (!g_exactTriangles && coversNoCentre(g_context, a, b, c, g_job.box))
      return dropTriangle(prim, a, b, c, logged, g_trianglesUncovered);
  }
  // The texture's decoded copy, brought up to date with what was written since.
  gsTexelCopyNoteDraw(g_context, g_contextBuilds);
  if (g_context.textured) g_context.texture.copy = gsTexelCopyFor(g_context, g_contextBuilds);
  uint32_t written = 0;
  // Points, lines and sprites go to the workers whole, one at a time (a
  // barrier), or are drawn here after what the workers hold.
  if ((prim & 7) < kTriangle || (prim & 7) == kSprite) {
    const ScissorAccess* whole = deferring() ? &scissorAccessOf(g_context) : nullptr;
    if (whole != nullptr && whole->ok) {
      PrimJob& job = g_primJob;
      job.type = prim & 7;
      job.a = *a;
      if (b != nullptr) job.b = *b;
      if (job.type == kSprite && (!g_context.textured || readsApart(whole->access))) {
        // The sprite's rows, cut to the scissor (each lane cuts them again to its bands).
        const int64_t y0 = a->y - g_context.offsetY, y1 = b->y - g_context.offsetY;
        const int64_t py0 = std::max<int64_t>(ceilDiv(std::min(y0, y1) - 8, 16), g_context.scissorY0);
        const int64_t py1 = std::min<int64_t>(ceilDiv(std::max(y0, y1) - 8, 16) - 1, g_context.scissorY1);
        if (py0 > py1) return;  // no row: nothing drawn
        job.rowY0 = static_cast<int32_t>(py0);
        job.rowY1 = static_cast<int32_t>(py1);
        markTables(g_context, queueSpriteRowsJob(g_context, job, whole->access));
        return;
      }
      markTables(g_context, queuePrimJob(g_context, job, whole->access));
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
      written = drawBoxedTriangle(g_context, a, b, c);
      break;
  }
  logDrawn(prim, a, b, c, written, logged);
}

// A vertex was added to the queue: the primitive drawn once it has its
// vertices (unless `drawing` is false) and the queue moved along.
[[gnu::always_inline]] inline void advanceQueue(uint32_t prim, bool drawing) {
  switch (prim & 7) {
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

// Whether the primitive type takes vertices; reported once per vertex when not.
bool kickable(uint32_t prim) {
  if ((prim & 7) != 7) return true;
  gsFault(kGsFaultBadPrimitive, 1, "vertex for reserved primitive type 7 ignored");
  g_queued = 0;
  return false;
}

// Queues a vertex straight from a vertex loop's words (position and fog,
// colour, S, T, Q and U; V apart) and moves the queue along.
[[gnu::always_inline]] inline void queueLoopVertex(const Words4& xyz, const Words4& colour, const Words4& st,
                                                   uint32_t vWord, uint32_t prim, bool drawing) {
  auto* bytes = reinterpret_cast<unsigned char*>(&queued(g_queued++));
  std::memcpy(bytes, &xyz, 16);
  std::memcpy(bytes + 16, &colour, 16);
  std::memcpy(bytes + 32, &st, 16);
  std::memcpy(bytes + 48, &vWord, 4);
  advanceQueue(prim, drawing);
}

}  // namespace

void gsVertexKick(uint32_t address) {
  const uint32_t prim = effectivePrim();
  if (!kickable(prim)) return;
  writeVertexFromRegisters(queued(g_queued++), address);
  advanceQueue(prim, address == GS_XYZ2 || address == GS_XYZF2);
}

void gsVertexKickLoop(const uint8_t* loop) {
  GsRegisterFile& r = gsRegs();
  Words4 st, colour, xyz;
  std::memcpy(&st, loop, 16);
  std::memcpy(&colour, loop + 16, 16);
  std::memcpy(&xyz, loop + 32, 16);
  // The registers as the three writes leave them. ST: S, T, Q (held for
  // RGBAQ); RGBAQ: a colour byte at the foot of each word; XYZ2: X and Y
  // in the low halves of words 0 and 1, Z word 2, ADC bit 15 of word 3.
  colour &= 0xFF;
  xyz &= Words4{0xFFFF, 0xFFFF, ~0u, 0};
  const bool adc = (loop[45] & 0x80) != 0;
  const uint32_t address = adc ? GS_XYZ3 : GS_XYZ2;
  const uint32_t q = st[2];
  std::memcpy(&r.gifQ, &q, 4);
  r.reg[GS_ST] = st[0] | uint64_t{st[1]} << 32;
  r.reg[GS_RGBAQ] = (colour[0] | colour[1] << 8 | colour[2] << 16 | colour[3] << 24) | uint64_t{q} << 32;
  r.reg[address] = (xyz[0] | xyz[1] << 16) | uint64_t{xyz[2]} << 32;
  const uint32_t prim = effectivePrim();
  if (!kickable(prim)) return;
  // The vertex straight from the loop's words, as writeVertexFromRegisters
  // would build it from the registers just written.
  const uint64_t uv = r.reg[GS_UV];
  xyz[3] = gsBits(r.reg[GS_FOG], 56, 8);
  st[3] = gsBits(uv, 0, 14);
  const uint32_t vWord = gsBits(uv, 16, 14);
  queueLoopVertex(xyz, colour, st, vWord, prim, !adc);
}

void gsVertexKickLoops(const uint8_t* loops, uint64_t count) {
  if (count == 0) return;
  // Nothing a draw does writes a register: PRIM, UV and FOG hold for the
  // whole run, and ST, RGBAQ and XYZ2/XYZ3 need only the values the last
  // loops write. A reserved primitive type is reported once a vertex, as the
  // loops one by one do.
  GsRegisterFile& r = gsRegs();
  const uint32_t prim = effectivePrim();
  if ((prim & 7) == 7) {
    for (uint64_t i = 0; i < count; ++i) gsVertexKickLoop(loops + 48 * i);
    return;
  }
  const uint64_t uv = r.reg[GS_UV];
  const uint32_t fog = gsBits(r.reg[GS_FOG], 56, 8), uWord = gsBits(uv, 0, 14), vWord = gsBits(uv, 16, 14);
  // The last loop without ADC (XYZ2) and with it (XYZ3); none yet.
  const uint8_t* lastOf[2] = {nullptr, nullptr};
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* const loop = loops + 48 * i;
    Words4 st, colour, xyz;
    std::memcpy(&st, loop, 16);
    std::memcpy(&colour, loop + 16, 16);
    std::memcpy(&xyz, loop + 32, 16);
    const bool adc = (loop[45] & 0x80) != 0;
    lastOf[adc] = loop;
    colour &= 0xFF;
    xyz &= Words4{0xFFFF, 0xFFFF, ~0u, 0};
    xyz[3] = fog;
    st[3] = uWord;
    queueLoopVertex(xyz, colour, st, vWord, prim, !adc);
  }
  // The registers as the last writes leave them: ST, Q and RGBAQ from the
  // last loop, XYZ2 and XYZ3 from the last loop that wrote each.
  const uint8_t* const last = loops + 48 * (count - 1);
  uint32_t st[3], colour[4];
  std::memcpy(st, last, 12);
  for (int k = 0; k < 4; ++k) colour[k] = last[16 + 4 * k];
  std::memcpy(&r.gifQ, &st[2], 4);
  r.reg[GS_ST] = st[0] | uint64_t{st[1]} << 32;
  r.reg[GS_RGBAQ] = (colour[0] | colour[1] << 8 | colour[2] << 16 | colour[3] << 24) | uint64_t{st[2]} << 32;
  for (int adc = 0; adc < 2; ++adc) {
    const uint8_t* const loop = lastOf[adc];
    if (loop == nullptr) continue;
    uint32_t xyz[3];
    std::memcpy(xyz, loop + 32, 12);
    r.reg[adc != 0 ? GS_XYZ3 : GS_XYZ2] = ((xyz[0] & 0xFFFF) | (xyz[1] & 0xFFFF) << 16) | uint64_t{xyz[2]} << 32;
  }
}

void gsVertexQueueRestart() { g_queued = 0; }

void gsRasteriserSetExact(bool exact) { g_exactTriangles = exact; }

uint64_t gsRasteriserContextBuilds() { return g_contextBuilds; }

uint64_t gsRasteriserTrianglesOutside() { return g_trianglesOutside; }

uint64_t gsRasteriserTrianglesUncovered() { return g_trianglesUncovered; }

void gsRasteriserReset() {
  gsDrawDrain();
  g_queued = 0;
  g_contextOk = false;
  g_contextBuilt = false;
}
