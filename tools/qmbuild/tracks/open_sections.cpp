#include "tools/qmbuild/tracks/open_sections.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "tools/qmbuild/tracks/heights.h"

namespace tracks {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kClearOfJumps = 2000;  // from the corners and the jumps
constexpr double kSectionsApart = 2000;
static_assert(kPi * kWashDepth / kWashWidth <= kWashSlope, "the wash's sides keep under their bound");
static_assert(kPi * kBajaWhoopHeight / kBajaWhoopPitch <= kWashSlope, "the whoops' sides too");

double smoothstep(double f) {
  f = std::clamp(f, 0.0, 1.0);
  return f * f * (3.0 - 2.0 * f);
}

size_t longest(const std::vector<std::pair<double, double>>& stretches, double room) {
  size_t best = stretches.size();
  for (size_t k = 0; k < stretches.size(); ++k) {
    const double length = stretches[k].second - stretches[k].first;
    if (length >= room && (best == stretches.size() || length > stretches[best].second - stretches[best].first))
      best = k;
  }
  return best;
}

// The wash's frame at its s: its middle on the line and the line's heading there.
void washFrame(const TrackPlan& plan, const TrackPlan::Wash& w, double& cx, double& cz, double& hx, double& hz) {
  double ax, az, bx, bz;
  plan.line.at(w.s - 100.0, 0.0, ax, az);
  plan.line.at(w.s + 100.0, 0.0, bx, bz);
  plan.line.at(w.s, 0.0, cx, cz);
  const double l = std::hypot(bx - ax, bz - az);
  hx = (bx - ax) / l;
  hz = (bz - az) / l;
}

// Whether the wash's bed keeps off every other stretch of track and every jump's sides.
bool bedClear(const TrackPlan& plan, const TrackPlan::Wash& w) {
  double cx, cz, hx, hz;
  washFrame(plan, w, cx, cz, hx, hz);
  const double out = w.reach + kWashFade;
  for (double along = -w.width / 2; along <= w.width / 2; along += w.width / 4) {
    for (double across = -out; across <= out; across += 100.0) {
      const double x = cx + along * hx - across * hz, z = cz + along * hz + across * hx;
      double s, offset;
      // Another stretch's track or border, or any jump's sides, within reach of this point of the bed.
      if (plan.line.projectNear(x, z, kReach, s, offset)) {
        const double apart = std::fabs(plan.wrap(s - w.s + plan.length / 2) - plan.length / 2);
        if (apart > w.width && std::fabs(offset) < plan.halfWidthAt(s) + kBorderWidth + 500.0) return false;
        if (plan.jumpAt(s) != nullptr) return false;
      }
    }
  }
  return true;
}

// The wash's depth share at (x, z): 1 on its floor, easing to 0 up its sides and beyond its reach.
double washShareOf(const TrackPlan& plan, const TrackPlan::Wash& w, double x, double z) {
  double cx, cz, hx, hz;
  washFrame(plan, w, cx, cz, hx, hz);
  const double along = (x - cx) * hx + (z - cz) * hz;
  if (std::fabs(along) >= w.width / 2) return 0.0;
  const double across = std::fabs(-(x - cx) * hz + (z - cz) * hx);
  if (across >= w.reach + kWashFade) return 0.0;
  return (1.0 + std::cos(2 * kPi * along / w.width)) / 2 * (1.0 - smoothstep((across - w.reach) / kWashFade));
}

// Whether the ground along the line over [s0, s1) is gentle enough for a section.
bool gentle(const TrackPlan& plan, double s0, double s1) {
  double x, z;
  plan.line.at(s0, 0.0, x, z);
  double previous = groundHeight(plan, x, z);
  for (double s = s0 + 500.0; s <= s1; s += 500.0) {
    plan.line.at(s, 0.0, x, z);
    const double h = groundHeight(plan, x, z);
    if (std::fabs(h - previous) > kSectionHill * 500.0) return false;
    previous = h;
  }
  return true;
}

}  // namespace

void placeOpenSections(TrackPlan& plan) {
  plan.washes.clear();
  if (plan.kind == nullptr || plan.kind->seed == 0 || plan.kind->type != TRACKTYPE_BAJA) return;
  LayoutRandom random(uint64_t(plan.kind->seed) ^ 0xba1a5ec7u);
  auto stretches = freeStretches(plan, kClearOfJumps);
  // The whoops at the head of the longest stretch with room for the fewest, moved along it onto gentle ground.
  const int drawn = random.between(kBajaWhoopsMin, kBajaWhoopsMax);
  size_t k = longest(stretches, kBajaWhoopsMin * kBajaWhoopPitch);
  while (k != stretches.size()) {
    const auto [s0, s1] = stretches[k];
    const int rollers = std::min(drawn, int((s1 - s0) / kBajaWhoopPitch));
    double start = s0;
    while (start + rollers * kBajaWhoopPitch <= s1 && !gentle(plan, start, start + rollers * kBajaWhoopPitch))
      start += 200.0;
    const double end = start + rollers * kBajaWhoopPitch;
    if (end > s1) {
      stretches[k].second = stretches[k].first;  // no gentle ground on it: none of it for the whoops
      k = longest(stretches, kBajaWhoopsMin * kBajaWhoopPitch);
      continue;
    }
    plan.rollers.push_back({start, end, rollers, kBajaWhoopHeight, kBajaWhoopPitch, true});
    break;
  }
  // The stretches left by the whoops (lap order) and their ground, for the wash.
  stretches = freeStretches(plan, kClearOfJumps);
  for (const RollerRun& run : plan.rollers) {
    std::vector<std::pair<double, double>> left;
    for (const auto& [a, b] : stretches) {
      if (b <= run.s0 - kSectionsApart || a >= run.s1 + kSectionsApart) {
        left.push_back({a, b});
        continue;
      }
      if (run.s0 - kSectionsApart > a) left.push_back({a, run.s0 - kSectionsApart});
      if (run.s1 + kSectionsApart < b) left.push_back({run.s1 + kSectionsApart, b});
    }
    stretches = left;
  }
  // The wash in the middle of the longest stretch left with room, moved along it until its bed is clear.
  const double reach = plan.kind->halfWidth + kBorderWidth + 500.0;
  const double room = kWashWidth;
  while ((k = longest(stretches, room)) != stretches.size()) {
    const auto [s0, s1] = stretches[k];
    const double middle = (s0 + s1) / 2, free = (s1 - s0 - room) / 2;
    for (double d = 0.0; d <= free; d += 200.0) {
      for (const double s : {middle + d, middle - d}) {
        const TrackPlan::Wash w{s, kWashWidth, kWashDepth, reach};
        if (!gentle(plan, s - kWashWidth / 2, s + kWashWidth / 2) || !bedClear(plan, w)) continue;
        plan.washes.push_back(w);
        std::sort(plan.rollers.begin(), plan.rollers.end(),
                  [](const RollerRun& a, const RollerRun& b) { return a.s0 < b.s0; });
        return;
      }
    }
    stretches.erase(stretches.begin() + long(k));
  }
  std::sort(plan.rollers.begin(), plan.rollers.end(), [](const RollerRun& a, const RollerRun& b) { return a.s0 < b.s0; });
}

double washShare(const TrackPlan& plan, double x, double z) {
  double share = 0.0;
  for (const TrackPlan::Wash& w : plan.washes) share = std::max(share, washShareOf(plan, w, x, z));
  return share;
}

double washSink(const TrackPlan& plan, double x, double z) {
  double sink = 0.0;
  for (const TrackPlan::Wash& w : plan.washes) sink = std::max(sink, w.depth * washShareOf(plan, w, x, z));
  return sink;
}

}  // namespace tracks
