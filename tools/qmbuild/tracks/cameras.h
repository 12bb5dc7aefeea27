// A kind's trackside cameras: one every lap / N of line 0 (N the fewest of
// 6-12 that keep cameras at most 115 m apart), the first 5 m past the start
// zone, in lap order; each 7 m above the ground, on the line's left at the
// track's edge plus 2.5 m (8.5-14.5 m from line 0), types 1 (fixed, looking at
// the line) and 2 (panning) in turn.
#pragma once

#include <vector>

#include "game/world/world_file.h"
#include "tools/qmbuild/tracks/centre_line.h"

namespace tracks {

constexpr double kCameraHeight = 700;
constexpr double kCameraSpacing = 11500;

std::vector<CAM_INFO> trackCameras(const TrackPlan& plan);
// The s along the line of each camera, in list order.
std::vector<double> trackCameraPlaces(const TrackPlan& plan);

}  // namespace tracks
