// The ground of a track's world (world units, upward): the kind's base
// height, on a grown Baja or outdoor track with its country (open_hills.h)
// and, on a grown Baja, sunk into its sand wash and raised by its whoops
// (open_sections.h), elsewhere rolling with the layout's hills (none within kFlatRound of the
// grid, eased in over kHillEase beyond; none under a jump and its shoulders,
// eased in over kHillJumpEase beyond), leaning through the banked and
// off-camber turns, with each jump's face, table top and landing raised
// across the track and eased back to the ground over 22 m beyond its edges
// (a smoothstep, so its sides stay under 20 in 100 for the highest table);
// a drop's landing falls on below the ground and the track climbs back out
// at kClimbGrade, its pit's sides easing the same way. Where two jumps'
// sides meet, the higher raise and the deeper pit hold. A grown park's
// start zone stands on its drop-in's deck (freestyle_park.h). Line 0's points and
// the grid stand on this ground.
#pragma once

#include "tools/qmbuild/tracks/centre_line.h"

namespace tracks {

constexpr double kShoulder = 2200;  // a jump's sides ease to the ground over this
constexpr double kFlatRound = 7000, kHillEase = 20000;
constexpr double kHillJumpEase = 12000;  // beyond a jump's shoulders the hills come back over this

// Over how far a jump's sides ease to the ground: kShoulder, twice that on
// the Baja and outdoor tracks, whose slanting straights would otherwise
// meet a 2.5 m table's side and its landing (or a drop's pit) at more than
// 20 in 100.
double shoulderOf(const TrackKind& kind);
// The ground's level away from the jumps.
double baseHeight(const TrackKind& kind);
double groundHeight(const TrackPlan& plan, double x, double z);

}  // namespace tracks
