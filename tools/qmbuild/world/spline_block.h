// The spline block of a world file (docs/formats.md, "Spline block"): nine
// records, one per track line, in the file's own units (x and z in grid
// units with z mirrored, y in hundredths downward). The writer refuses a
// point the game's loader would skip, so that every point loads and the
// stored indices (loop connect, lap way point, tweaks) keep their meaning.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qmbuild {

struct SplineRecord {
  bool present = false;                      // false: stored with a count of -1
  int loopConnect = 1;                       // the point after the last
  int lapWayPoint = 0;                       // line 0 only
  bool startLapped = false;                  // line 0 only
  std::vector<std::array<float, 4>> points;  // x, y, z (file units) and the speed weight w
  std::vector<std::array<float, 3>> tweaks;  // tangent overrides; zero when missing
};

// File units of a world point: x / g, -y / 100, extent - z / g, extent the
// world's width in grid units (448, 672, 896 for 4, 9, 16 tiles).
float splineExtent(int numTiles);
std::array<float, 4> toFileUnits(float x, float y, float z, float w, float gridSize, int numTiles);

// Where a track's line `line` (0-8) runs beside its centre line, in world
// units to the left: the lines the levels ride (1, 3, 5) and lines 0, 7 and
// 8 on the centre, so a rider's swings about its line take in both halves of
// the track alike; lines 2, 4 and 6, which no level rides, 150 to the right.
double trackLineOffset(int line);

// The nine records (missing ones stored empty) as a block; false, with the
// reason, for a weight <= 0, points under 1.0 apart in world units, or a
// loop connect or lap way point that names no point.
bool writeSplineBlock(const std::vector<SplineRecord>& records, float gridSize, int numTiles, std::vector<uint8_t>& out,
                      std::string* error);

}  // namespace qmbuild
