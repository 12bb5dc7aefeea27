// A grown Baja track's loop: open country, a few long fast legs rather than
// a blob of corners. The start straight runs across the bottom of the
// world; a long leg climbs the right side to a hairpin that throws the
// track back down and in, a right-hander (esses with the hairpin) sends it
// out across the top, and two sweeping left-handers bring it down the left
// side to the start straight. The seed picks every corner's place within
// its band, so each world's legs run their own lengths and angles.
#pragma once

#include <utility>
#include <vector>

#include "tools/qmbuild/tracks/layout.h"

namespace tracks {

// The loop's corners in race order, in a unit square ([-1, 1] a side, z up
// the world), the start straight from corner 0 to corner 1.
std::vector<std::pair<double, double>> bajaLoop(LayoutRandom& random);

}  // namespace tracks
