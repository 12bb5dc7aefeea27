#include "tools/qmbuild/tracks/cameras.h"

#include <algorithm>
#include <cmath>

#include "tools/qmbuild/tracks/heights.h"

namespace tracks {

std::vector<double> trackCameraPlaces(const TrackPlan& plan) {
  const int n = std::clamp(int(std::ceil(plan.length / kCameraSpacing)), 6, 12);
  std::vector<double> places;
  for (int i = 0; i < n; ++i) places.push_back(kWideAhead + kNarrowing + 500.0 + double(i) * plan.length / n);
  return places;
}

std::vector<CAM_INFO> trackCameras(const TrackPlan& plan) {
  std::vector<CAM_INFO> cameras;
  int i = 0;
  for (double s : trackCameraPlaces(plan)) {
    // The left (inside the loop's bends) unless another stretch of the track comes too near there.
    const double half = plan.halfWidthAt(s);
    double x = 0, z = 0, lx, lz, clearest = -1.0;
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
