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
  const std::vector<double> places = trackCameraPlaces(plan);
  struct Spot {
    double x, y, z;
  };
  std::vector<Spot> spots;
  for (double s : places) {
    Spot c{};
    cameraSpot(plan, s, c.x, c.z);
    c.y = -(groundHeight(plan, c.x, c.z) + kCameraHeight);
    spots.push_back(c);
  }
  // A bike's middle over the line at s.
  auto bikeAt = [&](double s) {
    Spot b{};
    plan.line.at(plan.wrap(s), 0.0, b.x, b.z);
    b.y = -(groundHeight(plan, b.x, b.z) + kCameraLookHeight);
    return b;
  };
  auto distance = [](const Spot& a, const Spot& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
  };
  std::vector<CAM_INFO> cameras;
  const size_t n = places.size();
  for (size_t i = 0; i < n; ++i) {
    const Spot& c = spots[i];
    const Spot& before = spots[(i + n - 1) % n];
    // The race cuts to this camera where the bike's point on the line first comes nearer to
    // it than to the camera before; a fixed camera never turns, so each looks back up the
    // line halfway (in angle) between the bike's middle at that point and 10 m on, and frames
    // the bike coming over those 10 m.
    double cut = i == 0 ? places.back() - plan.length : places[i - 1];
    while (cut < places[i] && distance(bikeAt(cut), c) >= distance(bikeAt(cut), before)) cut += 100.0;
    const Spot first = bikeAt(cut), last = bikeAt(cut + kCameraFramedPastCut);
    const double d0 = distance(first, c), d1 = distance(last, c);
    const double dx = (first.x - c.x) / d0 + (last.x - c.x) / d1, dy = (first.y - c.y) / d0 + (last.y - c.y) / d1,
                 dz = (first.z - c.z) / d0 + (last.z - c.z) / d1, d = std::sqrt(dx * dx + dy * dy + dz * dz);
    CAM_INFO cam{};
    cam.camPos[0] = float(c.x);
    cam.camPos[1] = float(c.y);
    cam.camPos[2] = float(c.z);
    cam.camPos[3] = 1.0f;
    cam.camDir[0] = float(dx / d);
    cam.camDir[1] = float(dy / d);
    cam.camDir[2] = float(dz / d);
    cam.camType = i % 2 == 0 ? 1 : 2;
    cameras.push_back(cam);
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
