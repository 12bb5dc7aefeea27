// A kind's trackside cameras: one every lap / N of line 0 (N the fewest of
// 6-12 that keep cameras at most 115 m apart, 90 m in a park), the first 5 m past the start
// zone, in lap order; each 7 m above the ground, 9 m beyond the track's left
// edge (inside the loop's left-hand bends, where a camera sees most of the
// line), or its right edge where another stretch of track comes nearer on the
// left; types 1 (fixed) and 2 (panning) in turn. The race cuts to a camera
// when the bike's point on the line comes nearer to it than to the camera
// before, while the bike is still coming; each camera looks back up the line,
// halfway in angle between a bike's middle (1 m up) at that point and 10 m
// on, so that a fixed camera, which never turns, frames the bike coming.
// Where that spot is not 8-15 m from the track (inside a tight arc), the
// camera moves along the line to the nearest spot that is, 3 m at a time.
#pragma once

#include <vector>

#include "game/world/world_file.h"
#include "tools/qmbuild/tracks/centre_line.h"

namespace tracks {

constexpr double kCameraHeight = 700;
constexpr double kCameraSpacing = 11500;
constexpr double kParkCameraSpacing = 9000;  // a park's (its kicker's pit lies far below the ground)
constexpr double kCameraOffTrack = 900;        // from the track's edge
constexpr double kCameraFramedPastCut = 1000;  // along the line from where the race cuts to the camera
constexpr double kCameraLookHeight = 100;      // above the ground: a bike's middle
constexpr double kCameraReach = 5900;          // every point of line 0 lies this near a camera (the rule: 60 m)
constexpr double kLongestCameraLap = 12 * kCameraSpacing;  // the longest lap twelve cameras are sure to cover

std::vector<CAM_INFO> trackCameras(const TrackPlan& plan);
// The s along the line of each camera, in list order.
std::vector<double> trackCameraPlaces(const TrackPlan& plan);
// Whether every camera stands 8.5-14.5 m off the track and every point of line 0 within kCameraReach of one;
// on a grown stadium, also whether each fixed camera frames the bike over the 10 m it looks along from its cut.
bool camerasCover(const TrackPlan& plan);

}  // namespace tracks
