#include "platform/gs/draw/triangle_cover.h"

#include <algorithm>

#include "platform/gs/draw/triangle_setup.h"
#include "platform/gs/draw_workers.h"
#include "platform/gs/local_memory.h"

namespace gs_detail {
namespace {

// The triangle's vertices in the rasteriser's order (the last two swapped
// when they run clockwise), its edges and its area, made positive.
struct Ordered {
  const Vertex* vtx[3];
  Edge e[3];
  int64_t area;
};

Ordered orderedOf(const GsDrawContext& c, const Vertex* pa, const Vertex* pb, const Vertex* pc, int64_t signedArea) {
  Ordered o;
  bool swapped;
  orderBySign(pa, pb, pc, signedArea, o.vtx, o.area, swapped);
  edgesOf(c, o.vtx, o.e);
  return o;
}

bool inside(const int64_t* w, const Edge* e) { return w[0] >= e[0].bias && w[1] >= e[1].bias && w[2] >= e[2].bias; }

// Whether the depth test refuses depth `z` (the exact interpolated value, before saturation) at (x, y).
bool depthRefuses(const GsDrawContext& c, uint32_t x, uint32_t y, uint32_t z) {
  if (!c.depthTest || c.depthFunc == 1) return false;  // off or ALWAYS
  if (c.depthFunc == 0) return true;                   // NEVER
  const uint32_t za = c.depth->at(x, y);
  const uint32_t zs = z > c.depthMax ? c.depthMax : z;
  const uint32_t old = c.depthBits == 16 ? gsLoad16(za) : gsLoad32(za) & c.depthMax;
  return c.depthFunc == 2 ? zs < old : zs <= old;
}

}  // namespace

bool coversNoCentreOfBox(const GsDrawContext& c, const Vertex* pa, const Vertex* pb, const Vertex* pc,
                         int64_t signedArea, const PixelBox& box) {
  const Ordered o = orderedOf(c, pa, pb, pc, signedArea);
  const int64_t cy0 = 16 * box.py0 + 8;
  int64_t row[3] = {o.e[0].at(box.px0, cy0), o.e[1].at(box.px0, cy0), o.e[2].at(box.px0, cy0)};
  for (int64_t py = box.py0; py <= box.py1; ++py) {
    int64_t w[3] = {row[0], row[1], row[2]};
    for (int64_t px = box.px0; px <= box.px1; ++px) {
      if (inside(w, o.e)) return false;
      for (int i = 0; i < 3; ++i) w[i] += o.e[i].stepX();
    }
    for (int i = 0; i < 3; ++i) row[i] += o.e[i].stepY();
  }
  return true;
}

// Line by line along the box's shorter side: on each line (a row, or a
// column), the run of centres k = 0, 1, ... each edge lets through, where
// its function w + k s is at least its bias, worked out by exact division;
// the triangle covers a centre of the line when the three runs meet.
bool coversNoCentreOfLines(const GsDrawContext& c, const Vertex* pa, const Vertex* pb, const Vertex* pc,
                           int64_t signedArea, const PixelBox& box) {
  const Ordered o = orderedOf(c, pa, pb, pc, signedArea);
  const bool rows = box.py1 - box.py0 <= box.px1 - box.px0;  // lines along rows
  const int64_t lines = rows ? box.py1 - box.py0 + 1 : box.px1 - box.px0 + 1;
  const int64_t last = rows ? box.px1 - box.px0 : box.py1 - box.py0;  // the last centre's k on a line
  const int64_t cy0 = 16 * box.py0 + 8;
  int64_t start[3], along[3], across[3];
  for (int i = 0; i < 3; ++i) {
    start[i] = o.e[i].at(box.px0, cy0);
    along[i] = rows ? o.e[i].stepX() : o.e[i].stepY();
    across[i] = rows ? o.e[i].stepY() : o.e[i].stepX();
  }
  for (int64_t line = 0; line < lines; ++line) {
    int64_t first = 0, end = last;
    for (int i = 0; i < 3 && first <= end; ++i) {
      const int64_t w = start[i] + line * across[i], s = along[i], need = o.e[i].bias - w;  // k s >= need
      if (s > 0) {
        if (need > 0) first = std::max(first, ceilDiv(need, s));
      } else if (s < 0) {
        end = need > 0 ? -1 : std::min(end, floorDiv(-need, -s));
      } else if (need > 0) {
        end = -1;
      }
    }
    if (first <= end) return false;
  }
  return true;
}

GsLogTriangle triangleFound(const GsDrawContext& c, const Vertex* pa, const Vertex* pb, const Vertex* pc,
                            const PixelBox* box) {
  GsLogTriangle found;
  const int64_t signedArea = signedAreaOf(pa, pb, pc);
  found.noArea = signedArea == 0;
  if (box == nullptr) return found;
  found.centreColumns = static_cast<uint16_t>(box->px1 - box->px0 + 1);
  found.centreRows = static_cast<uint16_t>(box->py1 - box->py0 + 1);
  if (found.noArea) return found;
  gsDrawDrain();
  const Ordered o = orderedOf(c, pa, pb, pc, signedArea);
  for (int64_t py = box->py0; py <= box->py1; ++py) {
    const int64_t cy = 16 * py + 8;
    for (int64_t px = box->px0; px <= box->px1; ++px) {
      const int64_t w[3] = {o.e[0].at(px, cy), o.e[1].at(px, cy), o.e[2].at(px, cy)};
      if (!inside(w, o.e)) continue;
      ++found.covered;
      // Depth at the centre: edge i's function over the area is vertex i's weight.
      __int128 num = 0;
      for (int i = 0; i < 3; ++i) num += static_cast<__int128>(w[i]) * o.vtx[i]->z;
      const auto z = static_cast<uint32_t>(num / o.area);  // inside, every weight is at least zero
      if (depthRefuses(c, static_cast<uint32_t>(px), static_cast<uint32_t>(py), z)) ++found.hidden;
    }
  }
  return found;
}

}  // namespace gs_detail
