/*
 * Converts track points between world and file units and writes the nine line records as one
 * block. The block is built in a local buffer and replaces the caller's only when every record has
 * passed, so a failure leaves the output untouched. Spacing is measured after converting points
 * back to world units, where the limit of 1.0 applies.
 */
#include "tools/qmbuild/world/spline_block.h"

#include <cmath>

#include "tools/qmbuild/byte_writer.h"

namespace qmbuild {

double trackLineOffset(int line) { return line == 2 || line == 4 || line == 6 ? -150.0 : 0.0; }

float splineExtent(int numTiles) { return numTiles == 9 ? 672.0f : numTiles == 4 ? 448.0f : 896.0f; }

std::array<float, 4> toFileUnits(float x, float y, float z, float w, float gridSize, int numTiles) {
  // With grid 64 and 4 tiles, world (10336, -488.29, 10336) becomes about (161.5, 4.88, 286.5), z
  // being 448 - 161.5.
  return {x / gridSize, -y / 100.0f, splineExtent(numTiles) - z / gridSize, w};
}

namespace {

// The world point the game's loader makes of a stored one, in its arithmetic.
std::array<float, 3> toWorld(const std::array<float, 4>& p, float gridSize, float extent) {
  return {p[0] * gridSize, -100.0f * p[1], gridSize * (extent - p[2])};
}

}  // namespace

bool writeSplineBlock(const std::vector<SplineRecord>& records, float gridSize, int numTiles, std::vector<uint8_t>& out,
                      std::string* error) {
  if (records.size() > 9) return fail(error, "a spline block holds nine lines");
  const float extent = splineExtent(numTiles);
  std::vector<uint8_t> block;
  for (size_t s = 0; s < 9; ++s) {
    const SplineRecord empty;
    const SplineRecord& r = s < records.size() ? records[s] : empty;
    const std::string line = "spline " + std::to_string(s) + ": ";
    if (!r.present) {
      // 0xFFFF reads as -1 in a signed 16-bit count; an absent record is just these two words,
      // without lap fields or points.
      put16(block, 0xFFFF);
      put16(block, 0);
      continue;
    }
    const int n = static_cast<int>(r.points.size());
    if (n > 32767) return fail(error, line + "too many points");
    // A line with a single point must set loopConnect to 0, as the default of 1 is refused here.
    if (n >= 1 && (r.loopConnect < 0 || r.loopConnect >= n)) return fail(error, line + "loop connect names no point");
    if (s == 0 && n >= 1 && (r.lapWayPoint < 0 || r.lapWayPoint >= n))
      return fail(error, line + "lap way point names no point");
    for (int i = 0; i < n; ++i) {
      // The negated test also refuses a NaN weight.
      if (!(r.points[i][3] > 0.0f)) return fail(error, line + "point " + std::to_string(i) + " has weight <= 0");
      if (i == 0) continue;
      const std::array<float, 3> a = toWorld(r.points[i - 1], gridSize, extent),
                                 b = toWorld(r.points[i], gridSize, extent);
      const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
      if (std::sqrt(dx * dx + dy * dy + dz * dz) < 1.0f)
        return fail(error, line + "point " + std::to_string(i) + " lies under 1.0 from the one before");
    }
    put16(block, static_cast<uint32_t>(n));
    put16(block, static_cast<uint32_t>(r.loopConnect));
    put16(block, static_cast<uint32_t>(r.lapWayPoint));
    put16(block, r.startLapped ? 1 : 0);
    for (const std::array<float, 4>& p : r.points)
      for (float v : p) putFloat(block, v);
    // Tweaks follow after all the points, three floats for each point: missing ones are written as
    // zeros and surplus ones are ignored.
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < 3; ++c) putFloat(block, size_t(i) < r.tweaks.size() ? r.tweaks[i][c] : 0.0f);
  }
  out = std::move(block);
  return true;
}

}  // namespace qmbuild
