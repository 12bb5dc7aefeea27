#include "tools/qmbuild/tracks/heights.h"

#include <algorithm>
#include <cmath>

#include "tools/qmbuild/tracks/freestyle_park.h"
#include "tools/qmbuild/tracks/open_country.h"
#include "tools/qmbuild/tracks/open_hills.h"
#include "tools/qmbuild/tracks/open_sections.h"
#include "tools/qmbuild/tracks/stadium_sections.h"

namespace tracks {

double baseHeight(const TrackKind& kind) { return 20.0 * kind.scaleY; }  // a fifth of the height range

double shoulderOf(const TrackKind& kind) {
  return openCountry(kind) ? 2 * kShoulder : kShoulder;
}

namespace {

// A jump's raise at (x, z), in the frame of the straight it lies on.
double jumpRaise(const TrackPlan& plan, const JumpPlan& j, double x, double z) {
  double px, pz, qx, qz;
  plan.line.at(j.preload0, 0.0, px, pz);
  plan.line.at(j.end, 0.0, qx, qz);
  const double length = std::hypot(qx - px, qz - pz);
  const double hx = (qx - px) / length, hz = (qz - pz) / length;
  const double s = j.preload0 + (x - px) * hx + (z - pz) * hz;
  const double across = std::fabs((x - px) * -hz + (z - pz) * hx) - plan.kind->halfWidth;
  const double shoulder = j.shape == JumpShape::knoll ? kKnollShoulder : shoulderOf(*plan.kind);
  if (s < j.face0 || s >= j.end || across >= shoulder) return 0.0;
  double along = j.height;
  if (j.shape == JumpShape::knoll && s >= j.table0) {
    along = knollRaise(j, s);  // a grown park's kicker: its knoll, pit and climb out
  } else if (s >= j.landing1) {
    along = -j.drop * (j.end - s) / (j.end - j.landing1);  // a drop's climb back to the ground
  } else if (s >= j.landing0) {
    along = j.landingTop - (j.landingTop + j.drop) * (s - j.landing0) / (j.landing1 - j.landing0);
  } else if (s < j.table0) {
    along = faceRaise(j.height, (s - j.face0) / (j.table0 - j.face0));
  } else {
    along = gapRaise(j, s);
  }
  if (across > 0.0) {
    const double f = across / shoulder;
    along *= 1.0 - f * f * (3.0 - 2.0 * f);
  }
  return along;
}

double smoothstep(double f) {
  f = std::clamp(f, 0.0, 1.0);
  return f * f * (3.0 - 2.0 * f);
}

// The rolling ground: the layout's waves, eased away to nothing round the grid.
double hillsAt(const TrackPlan& plan, double x, double z) {
  if (plan.hillLift > 0.0) return openHillsAt(plan, x, z);  // a grown Baja or outdoor track's country, its benches level
  if (plan.hills.empty()) return 0.0;
  double h = 0.0;
  for (const Layout::Wave& w : plan.hills) h += w.amplitude * std::sin(w.kx * x + w.kz * z + w.phase);
  const double fromGrid = std::hypot(x - plan.gridX, z - plan.gridZ);
  double f = smoothstep((fromGrid - kFlatRound) / kHillEase);
  for (const JumpPlan& j : plan.jumps) {
    if (f <= 0.0) break;
    // The distance from the jump's stretch of line, beyond its shoulders.
    double px, pz, qx, qz;
    plan.line.at(j.preload0, 0.0, px, pz);
    plan.line.at(j.end, 0.0, qx, qz);
    const double lx = qx - px, lz = qz - pz, l2 = lx * lx + lz * lz;
    const double u = std::clamp(((x - px) * lx + (z - pz) * lz) / l2, 0.0, 1.0);
    const double d = std::hypot(x - px - u * lx, z - pz - u * lz) - plan.kind->halfWidth - shoulderOf(*plan.kind);
    f = std::min(f, smoothstep(d / kHillJumpEase));
  }
  return h * f;
}

// A leaning turn's raise: the cross grade times the offset out to the
// border's edge, back to nothing as far again beyond it; eased in and out
// over the arc's first and last 30 in 100.
double leanAt(const TrackPlan& plan, double x, double z) {
  if (plan.turns.empty()) return 0.0;
  const double edge = plan.kind->halfWidth + kBorderWidth;
  double s, offset;
  if (!plan.line.projectNear(x, z, 2 * edge, s, offset)) return 0.0;
  s = plan.wrap(s);
  for (const TrackPlan::Turn& t : plan.turns) {
    if (s < t.s0 || s >= t.s1) continue;
    const double into = std::min(s - t.s0, t.s1 - s) / (0.3 * (t.s1 - t.s0));
    const double across = std::fabs(offset) <= edge ? offset : std::copysign(2 * edge - std::fabs(offset), offset);
    return t.cross * across * smoothstep(into);
  }
  return 0.0;
}

}  // namespace

double groundHeight(const TrackPlan& plan, double x, double z) {
  const double base = baseHeight(*plan.kind) + hillsAt(plan, x, z) - washSink(plan, x, z);
  if (!plan.nearLine(x, z)) return base;
  // Where two jumps' sides meet, the higher raise and the deeper drop hold.
  double raise = 0.0, sink = 0.0;
  for (const JumpPlan& j : plan.jumps) {
    const double r = jumpRaise(plan, j, x, z);
    raise = std::max(raise, r);
    sink = std::min(sink, r);
  }
  raise = std::max({raise, rollerRaise(plan, x, z), deckRaise(plan, x, z)});
  return base + raise + sink + leanAt(plan, x, z);
}

}  // namespace tracks
