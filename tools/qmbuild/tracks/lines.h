// The nine lines of a kind's track as the world's spline block: line 0
// through points `spacing` apart from the grid (point 0) round the lap, one
// more on point 0 and the last on point 1, loop connect 1, lap way point 2
// (the finish line about 20 m on), started lapped; w 100 on straights and 70
// in bends; y on the ground. Lines 1-6 are line 0 shifted 150 sideways (odd
// left, even right), 7 and 8 copies of line 0; no tweaks. The writer refuses
// any point the game's loader would skip.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/qmbuild/tracks/centre_line.h"

namespace tracks {

constexpr int kLapWayPoint = 2;

bool trackLineBlock(const TrackPlan& plan, std::vector<uint8_t>& out, std::string* error);

}  // namespace tracks
