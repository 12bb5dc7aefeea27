// Points, lines and sprites: each cut to the scissor and drawn pixel by
// pixel through the general pipeline, or (sprites) whole rows and
// rectangles copied, filtered or filled where the texels reach the frame
// unchanged.
#pragma once

#include <cstdint>

#include "platform/gs/draw/rasteriser_parts.h"

namespace gs_detail {

// Kept out of line so the per-primitive dispatch in draw() stays small.
[[gnu::noinline]] uint32_t drawPoint(const GsDrawContext& c, const Vertex& v);
uint32_t drawLine(const GsDrawContext& c, const Vertex& v0, const Vertex& v1);
uint32_t drawSprite(const GsDrawContext& c, const Vertex& v0, const Vertex& v1);

}  // namespace gs_detail
