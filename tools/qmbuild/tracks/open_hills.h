// The ground a grown Baja or outdoor track rides over: rolling country
// rather than a level field. Two long waves across the world (Baja some
// 13 m between crests and troughs, outdoor 14 m, grades up to about 7 in
// 100), turned and shifted so that the lap climbs and falls over as much of
// them as it can. The start zone and each jump stand on a level bench cut
// into the hillside at the hill's height there, the hills easing back over
// kBenchEase beyond a bench's edge; benches near each other share one
// level, so that a jump's face, table and landing and the grid stay level
// whatever lies beside them. Everything stands the plan's hillLift or more
// above the kind's base, so that a drop's pit stays within the height range.
//
// The field is laid once the jumps are placed (layOpenHills) and read by
// groundHeight in place of the rolling waves the other tracks carry.
#pragma once

#include "tools/qmbuild/tracks/centre_line.h"

namespace tracks {

constexpr double kBenchEase = 10000;  // world units: from a bench's edge to the open hillside

// Lays `plan`'s hills and benches (its jumps placed). Elsewhere than on a
// grown Baja or outdoor track, nothing.
void layOpenHills(TrackPlan& plan);
// The hills' raise at (x, z) over the kind's base: the waves, the benches
// eased in; 0 where the plan has none (no hillLift).
double openHillsAt(const TrackPlan& plan, double x, double z);

}  // namespace tracks
