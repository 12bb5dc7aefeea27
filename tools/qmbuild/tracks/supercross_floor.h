// A grown stadium's supercross floor (metres, its own frame): the track runs
// round the outline of a block of cells, a grid of columns and rows 41-53 m
// a side, from which the seed carves cells (notches and steps) down from the
// top and in from the sides, the bottom row whole. Its outline's every
// corner is square, of 9-12 m radius; where two corners of the same hand lie
// a cell apart the track turns through a 180 (a left-handed one round a
// one-cell arm, a right-handed one at a notch's foot), one hairpin of
// 11.1-12 m radius: the column or row it crosses narrows to twice that, its
// legs running 22-24 m apart. Any other two corners of a hand keep 40 m of
// straight between them (nearer, a rider would take them as a 180). The
// bottom row's whole width is the long straight that holds the nitro
// stretch and the big jump; the start straight is the outline's longest
// other side, the lap running round it anticlockwise, then mirrored and
// turned by a quarter turn or more as the seed draws. Which cells go, how
// many columns and rows and how wide each, so how many legs and which way
// they run, come from the seed: no two floors share an outline.
//
// Empty when the seed's draw makes no floor (no long enough side for the
// start straight, no 180 of either hand, a corner in two 180s, two corners
// of a hand too near, a lap out of the window): the plan then tries the next
// attempt.
#pragma once

#include <vector>

#include "tools/qmbuild/tracks/layout.h"

namespace tracks {

// The corners in race order (corner 0 to corner 1 the start straight), not yet placed in the world.
std::vector<LayoutCorner> supercrossFloor(const TrackKind& track, LayoutRandom& random);

}  // namespace tracks
