#include "tools/qmbuild/tracks/open_hills.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "tools/qmbuild/tracks/heights.h"

namespace tracks {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A kind's rolling country: its two waves' amplitudes (world units) and
// wavelengths (metres, drawn between the bounds), and the steepest grade
// the lap may climb over 10 m where the benches ease in.
struct Country {
  double big, bigWaveMin, bigWaveMax;
  double small, smallWaveMin, smallWaveMax;
  double steepest;
};
constexpr Country kBaja = {500, 760, 860, 150, 280, 360, 0.12};
constexpr Country kOutdoor = {550, 760, 860, 150, 280, 360, 0.13};  // taller hills, steeper climbs

double smoothstep(double f) {
  f = std::clamp(f, 0.0, 1.0);
  return f * f * (3.0 - 2.0 * f);
}

double segmentDistance(const TrackPlan::Bench& b, double x, double z) {
  const double lx = b.x1 - b.x0, lz = b.z1 - b.z0, l2 = lx * lx + lz * lz;
  const double u = l2 > 0.0 ? std::clamp(((x - b.x0) * lx + (z - b.z0) * lz) / l2, 0.0, 1.0) : 0.0;
  return std::hypot(x - b.x0 - u * lx, z - b.z0 - u * lz);
}

// The least distance between two benches' straights (their ends against the other; straights never cross).
double benchesApart(const TrackPlan::Bench& a, const TrackPlan::Bench& b) {
  return std::min({segmentDistance(a, b.x0, b.z0), segmentDistance(a, b.x1, b.z1), segmentDistance(b, a.x0, a.z0),
                   segmentDistance(b, a.x1, a.z1)});
}

double wavesAt(const std::vector<Layout::Wave>& waves, double x, double z) {
  double h = 0.0;
  for (const Layout::Wave& w : waves) h += w.amplitude * std::sin(w.kx * x + w.kz * z + w.phase);
  return h;
}

// Benches nearer than this (beyond their edges) share one level: between
// them the ground has no room to climb from one to the other.
constexpr double kBenchShare = 4000;

// The benches' levels on the waves: each the waves' height at its middle,
// shared (their mean) by benches within kBenchShare of each other.
void levelBenches(std::vector<TrackPlan::Bench>& benches, const std::vector<Layout::Wave>& waves) {
  const size_t n = benches.size();
  std::vector<size_t> group(n);
  std::iota(group.begin(), group.end(), size_t(0));
  const auto root = [&](size_t i) {
    while (group[i] != i) i = group[i];
    return i;
  };
  for (size_t i = 0; i < n; ++i)
    for (size_t k = i + 1; k < n; ++k)
      if (benchesApart(benches[i], benches[k]) < kBenchShare + benches[i].reach + benches[k].reach)
        group[root(k)] = root(i);
  std::vector<double> sum(n, 0.0), count(n, 0.0);
  for (size_t i = 0; i < n; ++i) {
    const TrackPlan::Bench& b = benches[i];
    sum[root(i)] += wavesAt(waves, (b.x0 + b.x1) / 2, (b.z0 + b.z1) / 2);
    count[root(i)] += 1.0;
  }
  for (size_t i = 0; i < n; ++i) benches[i].level = sum[root(i)] / count[root(i)];
}

double hillsOn(const std::vector<Layout::Wave>& waves, const std::vector<TrackPlan::Bench>& benches, double x,
               double z) {
  // Each bench weighs (1 - f) / f against the open hillside's 1, f easing from 0 at its edge to 1 a
  // kBenchEase beyond: on a bench its level alone, the nearest bench ruling where two ease in.
  double weights = 0.0, levels = 0.0;
  for (const TrackPlan::Bench& b : benches) {
    const double f = smoothstep((segmentDistance(b, x, z) - b.reach) / kBenchEase);
    if (f <= 0.0) return b.level;
    weights += (1.0 - f) / f;
    levels += (1.0 - f) / f * b.level;
  }
  return (wavesAt(waves, x, z) + levels) / (1.0 + weights);
}

}  // namespace

void layOpenHills(TrackPlan& plan) {
  if (plan.kind == nullptr || plan.kind->seed == 0) return;
  const TrackKind& kind = *plan.kind;
  if (kind.type != TRACKTYPE_BAJA && kind.type != TRACKTYPE_OUTDOOR) return;
  const Country c = kind.type == TRACKTYPE_BAJA ? kBaja : kOutdoor;
  plan.hills.clear();
  plan.benches.clear();
  // The start zone's bench, from behind the grid to where the track narrows, and one for each jump.
  const auto bench = [&](double s0, double s1, double reach) {
    TrackPlan::Bench b{0, 0, 0, 0, reach, 0};
    plan.line.at(s0, 0.0, b.x0, b.z0);
    plan.line.at(s1, 0.0, b.x1, b.z1);
    plan.benches.push_back(b);
  };
  bench(-(kWideBehind + kNarrowing), kWideAhead + kNarrowing, kWideHalfWidth + kBorderWidth);
  for (const JumpPlan& j : plan.jumps) bench(j.preload0, j.end, kind.halfWidth + shoulderOf(kind));

  // The lap's samples, 10 m apart, for weighing the waves' turns.
  std::vector<std::pair<double, double>> lap;
  for (double s = 0.0; s < plan.length; s += 1000.0) {
    double x, z;
    plan.line.at(s, 0.0, x, z);
    lap.emplace_back(x, z);
  }
  LayoutRandom random(uint64_t(kind.seed) * 31u + 7u);
  const double bigWave = random.range(c.bigWaveMin, c.bigWaveMax) * 100.0;
  const double smallWave = random.range(c.smallWaveMin, c.smallWaveMax) * 100.0;
  const double across = random.range(0.35, 1.2) * (random.unit() < 0.5 ? 1.0 : -1.0);
  const double smallPhase = random.range(0.0, 2 * kPi);
  const double first = random.range(0.0, 2 * kPi);
  // The turn and shift of the big wave that gives the lap the most climb
  // between its lowest and highest points, its steepest 10 m within the kind's bound.
  double best = -1.0;
  std::vector<Layout::Wave> chosen;
  std::vector<TrackPlan::Bench> benches = plan.benches;
  for (int t = 0; t < 24; ++t) {
    const double heading = first + double(t) * kPi / 12.0;
    for (int p = 0; p < 8; ++p) {
      const double phase = double(p) * kPi / 4.0;
      const std::vector<Layout::Wave> waves = {
          {c.big, std::cos(heading) * 2 * kPi / bigWave, std::sin(heading) * 2 * kPi / bigWave, phase},
          {c.small, std::cos(heading + across) * 2 * kPi / smallWave, std::sin(heading + across) * 2 * kPi / smallWave,
           smallPhase}};
      levelBenches(benches, waves);
      double low = 1e30, high = -1e30, steepest = 0.0, previous = 0.0;
      for (size_t i = 0; i <= lap.size(); ++i) {
        const auto& [x, z] = lap[i % lap.size()];
        const double h = hillsOn(waves, benches, x, z);
        low = std::min(low, h);
        high = std::max(high, h);
        if (i > 0) steepest = std::max(steepest, std::fabs(h - previous) / plan.spacing);
        previous = h;
      }
      if (steepest <= c.steepest && high - low > best + 1.0) {
        best = high - low;
        chosen = waves;
      }
    }
  }
  if (chosen.empty()) {
    plan.benches.clear();
    return;  // no turn keeps the lap's grades: level ground
  }
  plan.hills = chosen;
  levelBenches(plan.benches, plan.hills);
  plan.hillLift = c.big + c.small;  // the waves' trough on the base
}

double openHillsAt(const TrackPlan& plan, double x, double z) {
  if (plan.hillLift <= 0.0) return 0.0;
  return plan.hillLift + hillsOn(plan.hills, plan.benches, x, z);
}

}  // namespace tracks
