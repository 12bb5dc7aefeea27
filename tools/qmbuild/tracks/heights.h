// The ground of a kind's world (world units, upward): level everywhere at
// the kind's base height, with each jump's face, table top and landing raised
// across the track and eased back to the ground over 22 m beyond its edges
// (a smoothstep, so its sides stay under 20 in 100 for the highest table).
// Where two jumps' sides meet, the higher ground holds. Line 0's points and
// the grid stand on this ground.
#pragma once

#include "tools/qmbuild/tracks/centre_line.h"

namespace tracks {

constexpr double kShoulder = 2200;  // a jump's sides ease to the ground over this

// The ground's level away from the jumps.
double baseHeight(const TrackKind& kind);
double groundHeight(const TrackPlan& plan, double x, double z);

}  // namespace tracks
