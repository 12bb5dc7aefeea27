// Which pixel centres a triangle covers, worked out before it is drawn: the
// kick's test for a triangle that covers none, dropped before its texture's
// copy is looked up or anything of it is set up, and the draw log's count of
// the centres a triangle covers and of those the depth test refuses.
//
// Both hold the rasteriser's own coverage rule: the edges triangle_setup
// builds (edgesOf, the vertices in its counter-clockwise order), each pixel
// centre of the box cut to the scissor inside every edge, on an edge only
// where the top-left rule lets it. The reference path never takes the
// kick's test (it draws every triangle whose box holds a centre), so the
// equality tests of the span path against it fail on any triangle the test
// drops wrongly.
#pragma once

#include <cstdint>

#include "platform/gs/draw/rasteriser_parts.h"
#include "platform/gs/draw/triangle_setup.h"
#include "platform/gs/draw_log.h"
#include "platform/gs/pixel_pipeline.h"

namespace gs_detail {

// Boxes of up to this many pixel centres are searched at the kick for one
// the triangle covers, centre by centre; so are boxes of up to
// kCoverSearchLines rows or columns of more, line by line. A triangle that
// covers none is mostly a speck whose box holds a centre or two or a sliver
// along a row or column; any other box is drawn, where the row walk finds
// its spans empty.
constexpr int64_t kCoverSearchCentres = 16;
constexpr int64_t kCoverSearchLines = 2;

// The searches, for a triangle with area: over a box of at most
// kCoverSearchCentres centres, and over one of at most kCoverSearchLines
// rows or columns.
bool coversNoCentreOfBox(const GsDrawContext& c, const Vertex* pa, const Vertex* pb, const Vertex* pc,
                         int64_t signedArea, const PixelBox& box);
bool coversNoCentreOfLines(const GsDrawContext& c, const Vertex* pa, const Vertex* pb, const Vertex* pc,
                           int64_t signedArea, const PixelBox& box);

// Whether the triangle covers no pixel centre of `box` (boxInScissor's, not
// empty): it has no area, or its box is one to search and holds no centre
// inside its edges. False when the box is not searched.
inline bool coversNoCentre(const GsDrawContext& c, const Vertex* pa, const Vertex* pb, const Vertex* pc,
                           const PixelBox& box) {
  const int64_t area = signedAreaOf(pa, pb, pc);
  if (area == 0) return true;
  const int64_t columns = box.px1 - box.px0 + 1, rows = box.py1 - box.py0 + 1;
  if (columns * rows <= kCoverSearchCentres) return coversNoCentreOfBox(c, pa, pb, pc, area, box);
  if (columns <= kCoverSearchLines || rows <= kCoverSearchLines) return coversNoCentreOfLines(c, pa, pb, pc, area, box);
  return false;
}

// For the draw log: what the GS finds of the triangle before drawing it
// (GsLogTriangle), `box` its box cut to the scissor or null when that holds
// no centre. Reads the depth buffer, with the drawing workers drained. Walks
// every centre of the box: for the log alone, never on the drawing's path.
GsLogTriangle triangleFound(const GsDrawContext& c, const Vertex* pa, const Vertex* pb, const Vertex* pc,
                            const PixelBox* box);

}  // namespace gs_detail
