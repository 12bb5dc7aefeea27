// The nine lines of a kind's track as the world's spline block: line 0
// through points `spacing` apart from the grid (point 0) round the lap, one
// more on point 0 and the last on point 1, loop connect 1, lap way point 2
// (the finish line about 20 m on), started lapped; w 100 on straights and 70
// in bends; y on the ground. Lines 1-8 run beside line 0 as
// qmbuild::trackLineOffset says (the levels' lines 1, 3 and 5 on it, 2, 4
// and 6 150 to its right); no tweaks. The writer refuses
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
