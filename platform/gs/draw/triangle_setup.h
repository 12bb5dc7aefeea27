// Triangles: the box cut to the scissor, the edges, and the set-up of the
// exact steps the span loops walk (spans, depth, colour, UV or STQ, fog);
// the triangle drawn through the span loops, queued for the drawing
// workers, or pixel by pixel; and the reference path, each row walked from
// the box's left edge and each pixel through the general pipeline.
#pragma once

#include <cstdint>

#include "platform/gs/draw/draw_jobs.h"
#include "platform/gs/draw/rasteriser_parts.h"
#include "platform/gs/draw/span/staged_rows.h"

namespace gs_detail {

// Asks for the frame and depth lines of the box's first rows, so that they
// arrive while the triangle is set up: triangles land anywhere in buffers
// larger than the cache, and each row of a small one needs lines of its own.
// A 64-byte line holds two rows of a block (an even row and the next: 8
// pixels of 32 bits or 16 of 16 to a block row), so every other row is
// asked for. Returns the last row whose whole width is now asked for (the
// box's columns x0 and x1 reach every block of a box at most 9 pixels
// wide), or one above the box.
int64_t prefetchRows(const GsDrawContext& c, const PixelBox& box);
// Twice the triangle's signed area, in 12.4 units squared: positive when
// its vertices run counter-clockwise on the window (y down, as the
// rasteriser orders them), zero when they lie on one line.
inline int64_t signedAreaOf(const Vertex* pa, const Vertex* pb, const Vertex* pc) {
  const int64_t xa = pa->x, ya = pa->y;
  return (int64_t{pb->x} - xa) * (int64_t{pc->y} - ya) - (int64_t{pb->y} - ya) * (int64_t{pc->x} - xa);
}
// The vertices of a triangle of signed area `signedArea` (not zero) in
// fillTriangle's order, in vtx: the last two swapped (`swapped`) when they
// run clockwise; its area, made positive, in `area`.
inline void orderBySign(const Vertex* pa, const Vertex* pb, const Vertex* pc, int64_t signedArea, const Vertex** vtx,
                        int64_t& area, bool& swapped) {
  swapped = signedArea < 0;
  vtx[0] = pa;
  vtx[1] = swapped ? pc : pb;
  vtx[2] = swapped ? pb : pc;
  area = swapped ? -signedArea : signedArea;
}
// The edges of the triangle vtx (in fillTriangle's order: counter-clockwise
// once its area is made positive) relative to the context's offset; edge i
// lies opposite vertex i.
void edgesOf(const GsDrawContext& c, const Vertex* const* vtx, Edge* e);
// Sets up `t` for a triangle of area below 2^31 (edges e, vertices vtx as in
// fillTriangle); false when no row is left.
bool setUpSpans(SpanSetup& t, const Edge* e, const Vertex* const* vtx, int64_t area, const PixelBox& box, bool gouraud,
                uint32_t flatRgba);
// The texture's and fog's part of a triangle set up by setUpSpans (same
// edges, vertices and area); untextured, only the fog.
void setUpTexture(TextureSetup& ts, const GsDrawContext& c, const SpanSetup& t, const Edge* e, const Vertex* const* vtx,
                  const Vertex& flat, int64_t area, bool blendAhead);

[[gnu::noinline]] uint32_t fillTriangle(const GsDrawContext& c, const Vertex* pa, const Vertex* pb, const Vertex* pc,
                                        const PixelBox& box);
[[gnu::noinline]] uint32_t fillTriangleExact(const GsDrawContext& c, const Vertex* pa, const Vertex* pb,
                                             const Vertex* pc, const PixelBox& box);

// The triangle's box of pixel centres cut to the scissor, written where a
// queued job takes it from (g_job.box, see fillTriangle); false when the box
// misses the scissor, so that the triangle covers no pixel: the common case
// for geometry off screen, and cheap enough to stay inline.
inline bool boxInScissor(const GsDrawContext& c, const Vertex* pa, const Vertex* pb, const Vertex* pc) {
  const int64_t xa = pa->x - c.offsetX, ya = pa->y - c.offsetY;
  const int64_t xb = pb->x - c.offsetX, yb = pb->y - c.offsetY;
  const int64_t xc = pc->x - c.offsetX, yc = pc->y - c.offsetY;
  auto minOf = [](int64_t a, int64_t b, int64_t d) { return a < b ? (a < d ? a : d) : (b < d ? b : d); };
  auto maxOf = [](int64_t a, int64_t b, int64_t d) { return a > b ? (a > d ? a : d) : (b > d ? b : d); };
  PixelBox& box = g_job.box;
  box.px0 = ceilDiv16(minOf(xa, xb, xc) - 8);
  box.px1 = floorDiv16(maxOf(xa, xb, xc) - 8);
  box.py0 = ceilDiv16(minOf(ya, yb, yc) - 8);
  box.py1 = floorDiv16(maxOf(ya, yb, yc) - 8);
  if (box.px0 < c.scissorX0) box.px0 = c.scissorX0;
  if (box.px1 > c.scissorX1) box.px1 = c.scissorX1;
  if (box.py0 < c.scissorY0) box.py0 = c.scissorY0;
  if (box.py1 > c.scissorY1) box.py1 = c.scissorY1;
  return box.px0 <= box.px1 && box.py0 <= box.py1;
}

// Draws a triangle whose box boxInScissor has just written.
inline uint32_t drawBoxedTriangle(const GsDrawContext& c, const Vertex* pa, const Vertex* pb, const Vertex* pc) {
  const PixelBox& box = g_job.box;
  return g_exactTriangles ? fillTriangleExact(c, pa, pb, pc, box) : fillTriangle(c, pa, pb, pc, box);
}

}  // namespace gs_detail
