// The ground a grown Baja or outdoor track rides over: rolling country
// rather than a level field. Two long waves across the world (Baja some
// 13 m between crests and troughs, grades up to about 7 in 100; outdoor
// some 21 m, up to about 12), turned and shifted so that the lap climbs and
// falls over as much of them as it can (outdoor: 15 m or more, with a climb
// and a descent at 8 in 100 over 40 m or more, a jump built into a slope
// and a corner the hillside takes off-camber). The start zone and each jump
// stand on a bench cut into the hillside at the hill's height there, level
// across, the hills easing back over kBenchEase beyond a bench's edge;
// benches near each other share one level. On Baja every bench is level
// and reaches over the jump's sides; outdoor a jump's bench reaches just
// past the border and follows the hill along its straight (a jump that
// climbs with the hill, or lands down it), and the waves are turned until
// the ground round the turns and the jumps stays under 20 in 100, each
// leaning turn's lean eased back where it alone would take most of that.
// Everything stands the plan's hillLift or more above the kind's base, so
// that a drop's pit stays within the height range.
//
// The field is laid once the jumps are placed (layOpenHills) and read by
// groundHeight in place of the rolling waves the other tracks carry.
#pragma once

#include "tools/qmbuild/tracks/centre_line.h"

namespace tracks {

constexpr double kBenchEase = 10000;  // world units: from a bench's edge to the open hillside

// Lays `plan`'s hills and benches (its jumps placed). Elsewhere than on a
// grown Baja or outdoor track, nothing. An outdoor track's ground round its
// turns and jumps is weighed (which costs) only on a plan the track may
// take: one whose jumps keep their tables (open_country.h), or `taken`.
void layOpenHills(TrackPlan& plan, bool taken = false);
// The hills' raise at (x, z) over the kind's base: the waves, the benches
// eased in; 0 where the plan has none (no hillLift).
double openHillsAt(const TrackPlan& plan, double x, double z);

}  // namespace tracks
