#include "tools/qmbuild/tracks/heights.h"

#include <algorithm>
#include <cmath>

namespace tracks {

double baseHeight(const TrackKind& kind) { return 20.0 * kind.scaleY; }  // a fifth of the height range

namespace {

// A jump's raise at (x, z), in the frame of the straight it lies on.
double jumpRaise(const TrackPlan& plan, const JumpPlan& j, double x, double z) {
  double px, pz, qx, qz;
  plan.line.at(j.preload0, 0.0, px, pz);
  plan.line.at(j.landing1, 0.0, qx, qz);
  const double length = std::hypot(qx - px, qz - pz);
  const double hx = (qx - px) / length, hz = (qz - pz) / length;
  const double s = j.preload0 + (x - px) * hx + (z - pz) * hz;
  const double across = std::fabs((x - px) * -hz + (z - pz) * hx) - plan.kind->halfWidth;
  if (s < j.face0 || s >= j.landing1 || across >= kShoulder) return 0.0;
  double along = j.height;
  if (s >= j.landing0) {
    along = j.height * (j.landing1 - s) / (j.landing1 - j.landing0);
  } else if (s < j.table0) {
    along = j.height * (s - j.face0) / (j.table0 - j.face0);
  }
  if (across > 0.0) {
    const double f = across / kShoulder;
    along *= 1.0 - f * f * (3.0 - 2.0 * f);
  }
  return along;
}

}  // namespace

double groundHeight(const TrackPlan& plan, double x, double z) {
  const double base = baseHeight(*plan.kind);
  if (plan.jumps.empty() || !plan.nearLine(x, z)) return base;
  double raise = 0.0;
  for (const JumpPlan& j : plan.jumps) raise = std::max(raise, jumpRaise(plan, j, x, z));
  return base + raise;
}

}  // namespace tracks
