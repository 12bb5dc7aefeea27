// The trackside scenery of a kind's world, placed from the track's plan as
// decorations (drawn with the terrain subtile that holds them; like every
// decoration they have no body in the race, so they never stand in a
// rider's way, but each carries a collision block as every track object
// type does):
//   stadium: rows of tuff blocks lining both sides of the track beyond its
//     border, off the jumps; banners along the arena walls' inner faces and
//     grandstand sections behind the walls (sky_arena.h);
//   outdoor: fence posts with tape along both sides beyond the border, off
//     the jumps; trees scattered 16-45 m beyond the border; tents beside the
//     start zone, on the side away from the loudspeaker stack;
//   Baja: cacti scattered 16-45 m beyond the border, rocks and dry brush 4-40 m;
//   freestyle: ramps and shipping containers scattered 12-40 m beyond the border.
// Every scattered object keeps its distance from every stretch of track and
// stands inside the world; positions and turns come from the track's seed.
// The kind's decoration type of objects.h (cacti, hay bales, trees, tyre
// stacks) takes its model from here too.
#pragma once

#include <string>
#include <vector>

#include "tools/qmbuild/tracks/objects.h"
#include "tools/qmbuild/tracks/trackside_models.h"

namespace tracks {

// The kind's decoration model (levels of detail, level 0 first) and its solid part's half sizes and height.
std::vector<ModelKit> decorationModel(TrackType kind, float& halfX, float& height, float& halfZ);

// The kind's scenery types, numbered from k.
bool tracksideTypes(const TrackPlan& plan, int k, std::vector<TrackObjectType>& out, std::string* error);

}  // namespace tracks
