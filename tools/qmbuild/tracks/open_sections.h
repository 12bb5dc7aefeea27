// A grown Baja track's rough ground between its jumps: a row of whoops (the
// stadium's rounded rollers, RollerRun in centre_line.h, raised by
// rollerRaise) and a sand wash, a dry stream bed crossing the track at right
// angles: a dip `depth` deep and `width` long along the line (its sides a
// half cosine, under kWashSlope), full depth out to `reach` either side of
// the line and easing back to the ground over kWashFade beyond, its bed
// loose sand. Both lie on straights where the hill climbs or falls no more
// than kSectionHill over any 5 m, off the start zone, 20 m clear of the
// corners and the jumps, 2 m of the strips, the
// hole shot and the nitro stretch; the whoops at the head of the longest
// stretch that holds them, the wash in the middle of the longest stretch
// left, so that the rest of those straights stays open and fast. A bed
// that would come within 5 m of another stretch's border, or reach a
// jump's sides, moves along its stretch, else to the next longest.
#pragma once

#include "tools/qmbuild/tracks/centre_line.h"

namespace tracks {

constexpr double kBajaWhoopHeight = 50, kBajaWhoopPitch = 1250;  // 0.5 m rollers, 12.5 m apart
constexpr int kBajaWhoopsMin = 5, kBajaWhoopsMax = 8;
constexpr double kWashWidth = 2600, kWashDepth = 100;  // 26 m along the line, 1 m deep
constexpr double kWashFade = 2000;                     // beyond its reach the bed eases out over this
constexpr double kWashSlope = 0.13;                    // its sides' steepest: pi depth / width
// The hill a section may lie on: its sides and the hill's grade together
// stay under the 19 in 100 a landing keeps.
constexpr double kSectionHill = 0.19 - kWashSlope;

// Lays the whoops and the wash of `plan` (its jumps, strips and nitro
// stretch placed). Elsewhere than on a grown Baja track, nothing.
void placeOpenSections(TrackPlan& plan);
// How far down the plan's washes take the ground at (x, z) (0 off them, up to `depth`).
double washSink(const TrackPlan& plan, double x, double z);
// How much of a wash's bed (x, z) lies in: 1 on its floor, 0 off it.
double washShare(const TrackPlan& plan, double x, double z);

}  // namespace tracks
