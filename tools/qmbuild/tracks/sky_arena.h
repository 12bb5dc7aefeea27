// The sky (world file label 2, sub-file 1): a pre-lit dome, pale at the
// horizon and deeper blue overhead, seen from inside, with a skirt reaching
// 22.5 degrees below the horizon. The race places it at the world's centre,
// so its radius must keep every point above the world inside it: the world's
// side (more than its half diagonal) does.
//
// The stadium's arena (label 7): four walls round the track, each a box 1 m
// thick and 3 m high standing on the ground with its inner face at least
// 10 m beyond the track's border; sub-file 0 the walls' pre-lit geometry
// (world units), sub-file 1 their collision block, one convex box mesh per
// wall in physics units (world units / 100, the same axes). The race sets the
// collision up as one fixed body, as it does the terrain.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/qmbuild/geo_writer.h"
#include "tools/qmbuild/tracks/centre_line.h"

namespace tracks {

constexpr double kArenaClearance = 1000;  // from the track's marked border to a wall
constexpr double kWallThickness = 100, kWallHeight = 300;

GeoMesh skyMesh(double radius);

// A wall's box in world units: x, z ranges and the ground height under it (upward).
struct ArenaWall {
  double x0, z0, x1, z1, ground;
};
std::vector<ArenaWall> arenaWalls(const TrackPlan& plan);

// The label 7 sub-files: geometry, collision. False with a reason when a writer refuses.
bool arenaFiles(const TrackPlan& plan, std::vector<std::vector<uint8_t>>& out, std::string* error);

}  // namespace tracks
