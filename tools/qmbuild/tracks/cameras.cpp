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
  // A park's kicker pit lies far below its cameras' ground: they stand closer together there.
  const double spacing = plan.kind->bigKicker ? kParkCameraSpacing : kCameraSpacing;
  const int n = std::clamp(int(std::ceil(plan.length / spacing)), 6, 12);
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

namespace {

// Whether each fixed camera frames the bike over the way it looks along
// from its cut (as trackCameras finds it): inside the trackside view's
// picture (1400 to the view plane, 640 x 448 less 5 %, 0.9 vertical aspect).
// A grown stadium's hairpins can bring the cut near a camera, where the bike
// crosses the picture faster than it frames.
bool fixedCamerasFrame(const TrackPlan& plan, const std::vector<CAM_INFO>& cameras, const std::vector<double>& places) {
  const size_t n = cameras.size();
  const auto bikeAt = [&](double s, double& x, double& y, double& z) {
    plan.line.at(plan.wrap(s), 0.0, x, z);
    y = -(groundHeight(plan, x, z) + kCameraLookHeight);
  };
  for (size_t i = 0; i < n; ++i) {
    const CAM_INFO& c = cameras[i];
    if (c.camType != 1) continue;
    const CAM_INFO& before = cameras[(i + n - 1) % n];
    const auto distance = [](const CAM_INFO& cam, double x, double y, double z) {
      return std::sqrt((x - cam.camPos[0]) * (x - cam.camPos[0]) + (y - cam.camPos[1]) * (y - cam.camPos[1]) +
                       (z - cam.camPos[2]) * (z - cam.camPos[2]));
    };
    double cut = i == 0 ? places.back() - plan.length : places[i - 1], x, y, z;
    for (; cut < places[i]; cut += 100.0) {
      bikeAt(cut, x, y, z);
      if (distance(c, x, y, z) < distance(before, x, y, z)) break;
    }
    const double fx = c.camDir[0], fy = c.camDir[1], fz = c.camDir[2];
    const double rl = std::hypot(fz, fx), rx = fz / rl, rz = -fx / rl;
    const double ux = fy * rz, uy = fz * rx - fx * rz, uz = -fy * rx;
    for (double s = cut; s <= cut + kCameraFramedPastCut; s += 100.0) {
      bikeAt(s, x, y, z);
      const double dx = x - c.camPos[0], dy = y - c.camPos[1], dz = z - c.camPos[2];
      const double depth = dx * fx + dy * fy + dz * fz;
      if (depth <= 0.0) return false;
      if (std::fabs(1400.0 * (dx * rx + dz * rz) / depth) > 0.95 * 320.0 ||
          std::fabs(0.9 * 1400.0 * (dx * ux + dy * uy + dz * uz) / depth) > 0.95 * 224.0)
        return false;
    }
  }
  return true;
}

}  // namespace

bool camerasCover(const TrackPlan& plan) {
  const std::vector<CAM_INFO> cameras = trackCameras(plan);
  const std::vector<double> places = trackCameraPlaces(plan);
  for (double s : places) {
    double x, z;
    if (!cameraSpot(plan, s, x, z)) return false;
  }
  if (plan.kind->type == TRACKTYPE_INDOOR && plan.kind->seed != 0 && !fixedCamerasFrame(plan, cameras, places))
    return false;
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
