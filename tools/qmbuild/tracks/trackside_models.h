// Trackside models made from code: boxes, upright prisms and cones, and
// flat fans of triangles, gathered into one pre-lit plain geometry block per
// level of detail. The model frame is the track objects' (world units, x
// along the track, y down, z to the left, origin at the object's foot).
// Each face is shaded once from a light above and a little ahead, so that
// a model's sides read apart from its top; triangles wind as the engine's
// culling wants them (the cross product of the first two edges pointing
// into the model), judged against the centre the caller names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/qmbuild/geo_writer.h"

namespace tracks {

struct Rgb {
  uint8_t r, g, b;
};

struct V3 {
  float x, y, z;
};

class ModelKit {
 public:
  // An axis-aligned box from (x0, y0, z0) to (x1, y1, z1).
  ModelKit& box(float x0, float y0, float z0, float x1, float y1, float z1, Rgb colour);
  // An upright prism of `sides` sides round (cx, cz), from y `bottom` (the
  // larger y, lower) to `top`, radius r0 at the bottom and r1 at the top (0:
  // a cone); closed top and bottom where they have a radius. `turn` (radians)
  // turns its corners about the axis.
  ModelKit& prism(int sides, float cx, float cz, float bottom, float top, float r0, float r1, Rgb colour,
                  float turn = 0.0f);
  // A leaning prism from centre `a` (its bottom) to centre `b`, square in section, half side `h`.
  ModelKit& beam(V3 a, V3 b, float h, Rgb colour);
  // A flat quad drawn from both sides.
  ModelKit& panel(V3 a, V3 b, V3 c, V3 d, Rgb colour);
  // A triangle facing away from `inside`.
  ModelKit& triangle(V3 a, V3 b, V3 c, V3 inside, Rgb colour);

  int triangles() const { return int(run_.vertices.size() / 3); }
  const GeoRun& run() const { return run_; }

 private:
  GeoRun run_;
};

// One pre-lit plain geometry block per kit, level 0 first.
bool modelLevels(const std::vector<ModelKit>& levels, std::vector<std::vector<uint8_t>>& out, std::string* error);

}  // namespace tracks
