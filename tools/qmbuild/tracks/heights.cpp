#include "tools/qmbuild/tracks/heights.h"

#include <cmath>

namespace tracks {

double baseHeight(const TrackKind& kind) { return 20.0 * kind.scaleY; }  // a fifth of the height range

double groundHeight(const TrackPlan& plan, double x, double z) {
  const double base = baseHeight(*plan.kind);
  if (plan.jumps.empty()) return base;
  double s, offset;
  if (!plan.nearLine(x, z) || !plan.line.projectNear(x, z, plan.kind->halfWidth + kShoulder, s, offset)) return base;
  const JumpPlan* j = plan.jumpAt(s);
  if (j == nullptr) return base;
  s = plan.wrap(s);
  double along = 0.0;
  if (s >= j->landing0) {
    along = j->height * (j->landing1 - s) / (j->landing1 - j->landing0);
  } else if (s >= j->table0) {
    along = j->height;
  } else if (s >= j->face0) {
    along = j->height * (s - j->face0) / (j->table0 - j->face0);
  }
  const double across = std::fabs(offset) - plan.halfWidthAt(s);
  if (across > 0.0) {
    const double f = across >= kShoulder ? 1.0 : across / kShoulder;
    along *= 1.0 - f * f * (3.0 - 2.0 * f);
  }
  return base + along;
}

}  // namespace tracks
