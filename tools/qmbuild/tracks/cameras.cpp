#include "tools/qmbuild/tracks/cameras.h"

#include <algorithm>
#include <cmath>

#include "tools/qmbuild/tracks/heights.h"

namespace tracks {

namespace {

// The camera's spot beside s: the left (inside the loop's bends) unless
// another stretch of the track comes too near there; false where the spot
// is not 8-15 m from the nearest track edge (inside a tight arc, past its centre).
bool cameraSpot(const TrackPlan& plan, double s, double& x, double& z) {
  const double half = plan.halfWidthAt(s);
  double clearest = -1.0;
  for (double side : {1.0, -1.0}) {
    double cx, cz, cs, offset;
    plan.line.at(s, side * (half + kCameraOffTrack), cx, cz);
    plan.line.project(cx, cz, cs, offset);
    if (std::fabs(offset) > clearest + 50.0) {
      clearest = std::fabs(offset);
      x = cx;
      z = cz;
    }
  }
  const double off = clearest - plan.kind->halfWidth;
  return off >= 850.0 && off <= 1450.0;
}

}  // namespace

std::vector<double> trackCameraPlaces(const TrackPlan& plan) {
  const int n = std::clamp(int(std::ceil(plan.length / kCameraSpacing)), 6, 12);
  std::vector<double> places;
  for (int i = 0; i < n; ++i) {
    const double s = kWideAhead + kNarrowing + 500.0 + double(i) * plan.length / n;
    double x, z, chosen = s;
    // Where the spot is no good, the nearest good one within 15 m along the line.
    for (double shift : {0.0, 300.0, -300.0, 600.0, -600.0, 900.0, -900.0, 1200.0, -1200.0, 1500.0, -1500.0}) {
      if (cameraSpot(plan, s + shift, x, z)) {
        chosen = s + shift;
        break;
      }
    }
    places.push_back(chosen);
  }
  return places;
}

std::vector<CAM_INFO> trackCameras(const TrackPlan& plan) {
  std::vector<CAM_INFO> cameras;
  int i = 0;
  for (double s : trackCameraPlaces(plan)) {
    double x = 0, z = 0, lx, lz;
    cameraSpot(plan, s, x, z);
    plan.line.at(s + 1000.0, 0.0, lx, lz);  // looks at the line 10 m on
    const double y = -(groundHeight(plan, x, z) + kCameraHeight);
    const double ly = -groundHeight(plan, lx, lz);
    const double dx = lx - x, dy = ly - y, dz = lz - z, d = std::sqrt(dx * dx + dy * dy + dz * dz);
    CAM_INFO c{};
    c.camPos[0] = float(x);
    c.camPos[1] = float(y);
    c.camPos[2] = float(z);
    c.camPos[3] = 1.0f;
    c.camDir[0] = float(dx / d);
    c.camDir[1] = float(dy / d);
    c.camDir[2] = float(dz / d);
    c.camType = i % 2 == 0 ? 1 : 2;
    cameras.push_back(c);
    ++i;
  }
  return cameras;
}

}  // namespace tracks

namespace tracks {

bool camerasCover(const TrackPlan& plan) {
  const std::vector<CAM_INFO> cameras = trackCameras(plan);
  const std::vector<double> places = trackCameraPlaces(plan);
  for (double s : places) {
    double x, z;
    if (!cameraSpot(plan, s, x, z)) return false;
  }
  for (double s = 0.0; s < plan.length; s += 100.0) {
    double x, z;
    plan.line.at(s, 0.0, x, z);
    const double y = -groundHeight(plan, x, z);
    double best = 1e30;
    for (const CAM_INFO& c : cameras)
      best = std::min(best, std::sqrt((x - c.camPos[0]) * (x - c.camPos[0]) + (y - c.camPos[1]) * (y - c.camPos[1]) +
                                      (z - c.camPos[2]) * (z - c.camPos[2])));
    if (best > kCameraReach) return false;
  }
  return true;
}

}  // namespace tracks
