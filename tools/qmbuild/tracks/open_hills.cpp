#include "tools/qmbuild/tracks/open_hills.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "tools/qmbuild/tracks/heights.h"
#include "tools/qmbuild/tracks/open_country.h"

namespace tracks {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A kind's rolling country: its two waves' amplitudes (world units) and
// wavelengths (metres, drawn between the bounds), the steepest grade the lap
// may climb over 10 m where the benches ease in, the relief the lap is
// looked for with (and the climb and the descent at kHillGrade it looks for),
// the steepest grade a jump's bench follows the hill at, the turns and
// shifts of the big wave tried, how near benches share a level
// (kBenchShare below), and whether a jump's bench reaches only past the
// border (else over its sides) and the ground round the turns and jumps is
// held under kGentleGround.
struct Country {
  double big, bigWaveMin, bigWaveMax;
  double small, smallWaveMin, smallWaveMax;
  double steepest, relief, hill, jumpGrade;
  int turns, shifts;
  double benchShare;
  bool hillside;
};
// Baja: level benches over the jumps' sides, the rolling country its washes and whoops lie on.
constexpr Country kBaja = {500, 760, 860, 150, 280, 360, 0.12, 0, 0, 0, 24, 8, 4000, false};
// Outdoor: hills to climb, some 15 m and more from the lap's foot to its
// top, up and down at 8 in 100 over 40 m or more, the jumps built into them.
constexpr Country kOutdoor = {850, 700, 800, 200, 280, 360, 0.13, 1500, 4000, 0.08, 48, 32, 2500, true};
constexpr double kHillGrade = 0.08;
// A corner off-camber on the hillside: its inside, kCamberReach from the
// line, this much (a grade) above its outside as far out.
constexpr double kOffCamber = 0.025, kCamberReach = 500;
// The lap is looked for with some way over its climb and descent: the world
// file's line, between its own points, reads them a little shorter.
constexpr double kHillSpare = 1000;

// A jump's bench reaches this far beyond the track's border: its sides ease
// down to the hillside as it leans, not to a level shelf (which, cut 44 m
// out into a hillside, took the ground beyond it steeper than the hills).
constexpr double kJumpBenchMargin = 200;

// A jump's bench counts as built into the slope from this grade on.
constexpr double kGradedBench = 0.03;
// A landing built into a downhill slope falls at its own grade and the
// hill's: together no steeper than this (the steepest ground a rider meets).
constexpr double kSteepestLanding = 0.19;

double smoothstep(double f) {
  f = std::clamp(f, 0.0, 1.0);
  return f * f * (3.0 - 2.0 * f);
}

// (x, z) from the nearest point of the bench's straight, and where along it
// that point lies (0 at (x0, z0), 1 at (x1, z1)).
struct BenchOffset {
  double dx, dz, where;
};
BenchOffset benchOffset(const TrackPlan::Bench& b, double x, double z) {
  const double lx = b.x1 - b.x0, lz = b.z1 - b.z0, l2 = lx * lx + lz * lz;
  const double u = l2 > 0.0 ? std::clamp(((x - b.x0) * lx + (z - b.z0) * lz) / l2, 0.0, 1.0) : 0.0;
  return {x - b.x0 - u * lx, z - b.z0 - u * lz, u};
}

// The distance from (x, z) to the bench's straight.
double segmentDistance(const TrackPlan::Bench& b, double x, double z) {
  const BenchOffset o = benchOffset(b, x, z);
  return std::hypot(o.dx, o.dz);
}

double benchLength(const TrackPlan::Bench& b) { return std::hypot(b.x1 - b.x0, b.z1 - b.z0); }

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

// The benches' levels on the waves: each the waves' height at its middle,
// shared by benches within `share` of each other beyond their edges
// (between them the ground has no room to climb from one to the other). A bench that shares
// with none follows the waves' climb from its one end to the other, and
// benches that share lie on one plane that climbs along their straight
// where they all lie on one; each no more than its bounds let it climb
// (`climbs`) or fall (`falls`). Elsewhere those that share stand level at
// the mean of their heights.
void levelBenches(std::vector<TrackPlan::Bench>& benches, const std::vector<double>& climbs,
                  const std::vector<double>& falls, const std::vector<Layout::Wave>& waves, double share) {
  const size_t n = benches.size();
  std::vector<size_t> group(n);
  std::iota(group.begin(), group.end(), size_t(0));
  const auto root = [&](size_t i) {
    while (group[i] != i) i = group[i];
    return i;
  };
  for (size_t i = 0; i < n; ++i)
    for (size_t k = i + 1; k < n; ++k)
      if (benchesApart(benches[i], benches[k]) < share + benches[i].reach + benches[k].reach)
        group[root(k)] = root(i);
  for (size_t r = 0; r < n; ++r) {
    if (root(r) != r) continue;
    std::vector<size_t> members;
    for (size_t i = 0; i < n; ++i)
      if (root(i) == r) members.push_back(i);
    // The first member's straight: whether every member lies along it, and how far along.
    const TrackPlan::Bench& first = benches[members[0]];
    const double ux = (first.x1 - first.x0) / benchLength(first), uz = (first.z1 - first.z0) / benchLength(first);
    const auto along = [&](double x, double z) { return (x - first.x0) * ux + (z - first.z0) * uz; };
    const auto aside = [&](double x, double z) { return std::fabs(-(x - first.x0) * uz + (z - first.z0) * ux); };
    bool inLine = true;
    double a = 1e30, b = -1e30, up = 1e30, down = 1e30;
    for (const size_t i : members) {
      const TrackPlan::Bench& m = benches[i];
      inLine = inLine && aside(m.x0, m.z0) < 100.0 && aside(m.x1, m.z1) < 100.0 && along(m.x1, m.z1) > along(m.x0, m.z0);
      a = std::min(a, along(m.x0, m.z0));
      b = std::max(b, along(m.x1, m.z1));
      up = std::min(up, i < climbs.size() ? climbs[i] : 0.0);
      down = std::min(down, i < falls.size() ? falls[i] : 0.0);
    }
    double grade = 0.0;
    if (inLine && b > a) {
      const double climb = (wavesAt(waves, first.x0 + b * ux, first.z0 + b * uz) -
                            wavesAt(waves, first.x0 + a * ux, first.z0 + a * uz)) / (b - a);
      grade = std::clamp(climb, -down, up);
    }
    // The plane (or the level) through the mean of their middles' heights.
    double mean = 0.0;
    for (const size_t i : members) {
      const TrackPlan::Bench& m = benches[i];
      const double mx = (m.x0 + m.x1) / 2, mz = (m.z0 + m.z1) / 2;
      mean += wavesAt(waves, mx, mz) - grade * along(mx, mz);
    }
    mean /= double(members.size());
    for (const size_t i : members) {
      TrackPlan::Bench& m = benches[i];
      m.grade = grade;
      m.level = mean + grade * along((m.x0 + m.x1) / 2, (m.z0 + m.z1) / 2);
    }
  }
}

// A bench's height over the kind's base where (x, z) lies nearest its straight.
double benchAt(const TrackPlan::Bench& b, double where) {
  return b.level + b.grade * (where - 0.5) * benchLength(b);
}

// The lap's longest climb (sign 1) or descent (-1) at kHillGrade: a run of
// its samples (`step` apart, closing the loop) each climbing at half that
// or more, the whole at it or more.
double longestHill(const std::vector<double>& heights, double step, double sign) {
  const size_t n = heights.size();
  double longest = 0.0;
  for (size_t a = 0; a < n; ++a) {
    double way = 0.0, up = 0.0;
    for (size_t k = 0; k < n; ++k) {
      const double rise = sign * (heights[(a + k + 1) % n] - heights[(a + k) % n]);
      if (rise < kHillGrade / 2 * step) break;
      way += step;
      up += rise;
      if (up >= kHillGrade * way) longest = std::max(longest, way);
    }
  }
  return longest;
}

// Whether the offset `o` from the bench lies surely more than kBenchEase beyond its reach, where its ease is at
// its full 1: on the squared distance, with a margin far past any rounding, before the dearer exact one.
bool clearOfBench(const TrackPlan::Bench& b, const BenchOffset& o) {
  const double out = b.reach + kBenchEase;
  if (!(out > 0.0)) return false;
  const double sure = out * (1.0 + 1e-9);
  return o.dx * o.dx + o.dz * o.dz > sure * sure;
}

double hillsOn(const std::vector<Layout::Wave>& waves, const std::vector<TrackPlan::Bench>& benches, double x,
               double z) {
  // Each bench weighs (1 - f) / f against the open hillside's 1, f easing from 0 at its edge to 1 a
  // kBenchEase beyond: on a bench its level alone, the nearest bench ruling where two ease in.
  double weights = 0.0, levels = 0.0;
  for (const TrackPlan::Bench& b : benches) {
    // A bench a full kBenchEase beyond its reach weighs nothing ((1 - f) / f with f = 1 adds exactly 0).
    const BenchOffset o = benchOffset(b, x, z);
    if (clearOfBench(b, o)) continue;
    const double f = smoothstep((std::hypot(o.dx, o.dz) - b.reach) / kBenchEase);
    const double level = benchAt(b, o.where);
    if (f <= 0.0) return level;
    weights += (1.0 - f) / f;
    levels += (1.0 - f) / f * level;
  }
  return (wavesAt(waves, x, z) + levels) / (1.0 + weights);
}

// The steepest the ground may lie round an outdoor track's turns and jumps
// and over its country, as sampled here: a margin under the 20 in 100 the
// world's height grid keeps off the faces (a landing built into a downhill
// slope falls at kSteepestLanding), for the grid's own samples between these.
// The ranked turns of the waves are tried for it in turn (a failing one
// stops at its first steep sample) before the gentlest of them is taken.
constexpr double kGentleGround = 0.195;
constexpr double kGradeStep = 128;  // two of the world's height cells

// Where the hills meet what the track lays on them: the ground round each
// leaning turn (whose lean, eased in along the arc, changes fastest on its
// inside) and each jump's sides and landing, with the raise the track lays
// there (the plan's ground with no hills); and the open country on a
// coarse grid, the hills alone. gentle() weighs a turn of the waves on them.
class HillsideSamples {
 public:
  explicit HillsideSamples(const TrackPlan& plan) {
    const TrackKind& kind = *plan.kind;
    const double base = baseHeight(kind);
    const auto laid = [&](double s0, double s1, double out, double step, bool (*skip)(const TrackPlan&, double)) {
      for (double s = s0; s <= s1; s += step) {
        if (skip != nullptr && skip(plan, s)) continue;
        for (double o = -out; o <= out; o += step) {
          double x, z;
          plan.line.at(s, o, x, z);
          near_.push_back({x, z, groundHeight(plan, x, z) - base, groundHeight(plan, x + kGradeStep, z) - base,
                           groundHeight(plan, x, z + kGradeStep) - base});
        }
      }
    };
    const double edge = kind.halfWidth + kBorderWidth;
    for (const TrackPlan::Turn& t : plan.turns)
      if (t.cross != 0.0) laid(t.s0 - 4 * kGradeStep, t.s1 + 4 * kGradeStep, 2 * edge + 2 * kGradeStep, kGradeStep, nullptr);
    // A jump's face rises as it must; the rest of it, its sides and its landing, are ground.
    const auto onFace = [](const TrackPlan& p, double s) {
      const JumpPlan* j = p.jumpAt(s);
      return j != nullptr && p.wrap(s) >= j->face0 - kGradeStep && p.wrap(s) < j->table0 + kGradeStep;
    };
    for (const JumpPlan& j : plan.jumps)
      laid(j.preload0 - 4 * kGradeStep, j.end + 4 * kGradeStep, kind.halfWidth + shoulderOf(kind) + 4 * kGradeStep,
           2 * kGradeStep, onFace);
    const double side = worldSide(kind);
    for (double z = 0.0; z + kGradeStep < side; z += 4 * kGradeStep)
      for (double x = 0.0; x + kGradeStep < side; x += 4 * kGradeStep) open_.push_back({x, z, 0, 0, 0});
  }

  // Whether the waves, on their benches, keep every sample under kGentleGround; `steepest` its steepest
  // (with `whole` false, the first over the bound, where the weighing stops).
  bool gentle(const std::vector<Layout::Wave>& waves, const std::vector<TrackPlan::Bench>& benches,
              double& steepest, bool whole) const {
    steepest = 0.0;
    for (const std::vector<Sample>* samples : {&near_, &open_}) {
      for (const Sample& p : *samples) {
        const double h = hillsOn(waves, benches, p.x, p.z) + p.laid;
        const double gx = hillsOn(waves, benches, p.x + kGradeStep, p.z) + p.laidX - h;
        const double gz = hillsOn(waves, benches, p.x, p.z + kGradeStep) + p.laidZ - h;
        steepest = std::max(steepest, std::max(std::fabs(gx), std::fabs(gz)) / kGradeStep);
        if (!whole && steepest > kGentleGround) return false;
      }
    }
    return steepest <= kGentleGround;
  }

 private:
  struct Sample {
    double x, z, laid, laidX, laidZ;  // the track's raise there, a step along x and along z
  };
  std::vector<Sample> near_, open_;
};

// The steepest a leaning turn's lean may take the ground on a hillside,
// easing in and out along its arc: on a short arc's inside, where the line's
// s runs fastest, a full lean alone came to 18 in 100, and the hill beside
// it took the ground past 20. A turn whose lean that leaves under
// kLeastLean lies flat instead, as some of the layout's do (its leans are
// 3-4.5 in 100): the hillside gives it its camber.
constexpr double kLeanGrade = 0.1, kLeastLean = 0.031;

// Each leaning turn's lean eased back to keep its grade (its raise's, apart
// from the rest of the ground) to kLeanGrade; the turns it would leave
// leaning less than kLeastLean laid flat.
void easeSteepLeans(TrackPlan& plan) {
  const double edge = plan.kind->halfWidth + kBorderWidth;
  std::vector<TrackPlan::Turn> kept;
  for (size_t t = 0; t < plan.turns.size(); ++t) {
    TrackPlan flat = plan;
    flat.turns.erase(flat.turns.begin() + long(t));
    const TrackPlan::Turn turn = plan.turns[t];
    double steepest = 0.0;
    for (double s = turn.s0 - kGradeStep; s <= turn.s1 + kGradeStep; s += kGradeStep / 2) {
      for (double o = -2 * edge - kGradeStep; o <= 2 * edge + kGradeStep; o += kGradeStep / 2) {
        double x, z;
        plan.line.at(s, o, x, z);
        const auto lean = [&](double px, double pz) { return groundHeight(plan, px, pz) - groundHeight(flat, px, pz); };
        const double h = lean(x, z);
        steepest = std::max({steepest, std::fabs(lean(x + kGradeStep, z) - h) / kGradeStep,
                             std::fabs(lean(x, z + kGradeStep) - h) / kGradeStep});
      }
    }
    TrackPlan::Turn eased = turn;
    if (steepest > kLeanGrade) eased.cross *= kLeanGrade / steepest;
    if (std::fabs(eased.cross) >= std::min(kLeastLean, std::fabs(turn.cross))) kept.push_back(eased);
  }
  plan.turns = kept;
}

}  // namespace

void layOpenHills(TrackPlan& plan, bool taken) {
  if (plan.kind == nullptr || plan.kind->seed == 0) return;
  const TrackKind& kind = *plan.kind;
  if (kind.type != TRACKTYPE_BAJA && kind.type != TRACKTYPE_OUTDOOR) return;
  const Country c = kind.type == TRACKTYPE_BAJA ? kBaja : kOutdoor;
  plan.hills.clear();
  plan.benches.clear();
  plan.hillLift = 0.0;
  // The start zone's bench, from behind the grid to where the track narrows, and one for each jump.
  const auto bench = [&](double s0, double s1, double reach) {
    TrackPlan::Bench b{0, 0, 0, 0, reach, 0, 0};
    plan.line.at(s0, 0.0, b.x0, b.z0);
    plan.line.at(s1, 0.0, b.x1, b.z1);
    plan.benches.push_back(b);
  };
  bench(-(kWideBehind + kNarrowing), kWideAhead + kNarrowing, kWideHalfWidth + kBorderWidth);
  // On a hillside a jump's bench may follow the hill, its face, table and landing built into the slope
  // (up to the kind's grade, and downhill no steeper than leaves its landing under kSteepestLanding);
  // not a drop's, whose pit's climb out keeps its grade; the start zone stays level.
  std::vector<double> climbs = {0.0}, falls = {0.0};
  for (const JumpPlan& j : plan.jumps) {
    bench(j.preload0, j.end,
          c.hillside ? kind.halfWidth + kBorderWidth + kJumpBenchMargin : kind.halfWidth + shoulderOf(kind));
    const bool slopes = c.hillside && j.drop <= 0.0 && j.landing1 > j.landing0;
    const double landing = slopes ? j.landingTop / (j.landing1 - j.landing0) : 0.0;
    climbs.push_back(slopes ? c.jumpGrade : 0.0);
    falls.push_back(slopes ? std::clamp(kSteepestLanding - landing, 0.0, c.jumpGrade) : 0.0);
  }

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
  // Each turn and shift of the big wave whose lap keeps its steepest 10 m
  // within the kind's bound, ranked: first those whose lap keeps the kind's
  // relief, its climb and its descent, has a jump built into the slope and
  // a corner the hillside takes off-camber, then those without the corner,
  // then those with the relief and such a jump, then with such a jump, then
  // the others; within a rank, the most climb between the lap's lowest and
  // highest points. Baja takes the first of the most; outdoor the first
  // whose ground round its turns and jumps stays gentle (HillsideSamples).
  struct Candidate {
    int tier;
    double span;
    std::vector<Layout::Wave> waves;
  };
  std::vector<Candidate> candidates;
  // Through each corner's middle (outdoor), the points 5 m inside and outside the line, and how much higher
  // the turn's own lean stands inside (no more than nothing: a lean eased back later leans less).
  struct Corner {
    double ix, iz, ox, oz, lean;
  };
  std::vector<Corner> corners;
  if (c.hillside) {
    for (const TrackLine::Span& span : plan.line.spans()) {
      if (span.straight) continue;
      const double mid = span.s0 + span.length / 2;
      double ax, az, bx, bz, cx, cz;
      plan.line.at(span.s0, 0.0, ax, az);
      plan.line.at(mid, 0.0, bx, bz);
      plan.line.at(span.s0 + span.length, 0.0, cx, cz);
      const double left = (bx - ax) * (cz - bz) - (bz - az) * (cx - bx) > 0.0 ? 1.0 : -1.0;
      Corner k{};
      plan.line.at(mid, kCamberReach * left, k.ix, k.iz);
      plan.line.at(mid, -kCamberReach * left, k.ox, k.oz);
      k.lean = std::min(0.0, groundHeight(plan, k.ix, k.iz) - groundHeight(plan, k.ox, k.oz));
      corners.push_back(k);
    }
  }
  double best = -1.0;
  int bestTier = -1;
  std::vector<Layout::Wave> chosen;
  std::vector<TrackPlan::Bench> benches = plan.benches;
  for (int t = 0; t < c.turns; ++t) {
    const double heading = first + double(t) * 2 * kPi / double(c.turns);
    for (int p = 0; p < c.shifts; ++p) {
      const double phase = double(p) * 2 * kPi / double(c.shifts);
      const std::vector<Layout::Wave> waves = {
          {c.big, std::cos(heading) * 2 * kPi / bigWave, std::sin(heading) * 2 * kPi / bigWave, phase},
          {c.small, std::cos(heading + across) * 2 * kPi / smallWave, std::sin(heading + across) * 2 * kPi / smallWave,
           smallPhase}};
      levelBenches(benches, climbs, falls, waves, c.benchShare);
      double low = 1e30, high = -1e30, steepest = 0.0, previous = 0.0;
      std::vector<double> heights;
      for (size_t i = 0; i <= lap.size(); ++i) {
        const auto& [x, z] = lap[i % lap.size()];
        const double h = hillsOn(waves, benches, x, z);
        if (i < lap.size()) heights.push_back(h);
        low = std::min(low, h);
        high = std::max(high, h);
        if (i > 0) steepest = std::max(steepest, std::fabs(h - previous) / plan.spacing);
        previous = h;
      }
      if (steepest > c.steepest) continue;
      const bool graded = std::any_of(benches.begin(), benches.end(), [](const TrackPlan::Bench& b) {
        return std::fabs(b.grade) >= kGradedBench;
      });
      int tier = graded ? (high - low >= c.relief ? 2 : 1) : 0;
      if (tier == 2 && longestHill(heights, 1000.0, 1.0) >= c.hill + kHillSpare &&
          longestHill(heights, 1000.0, -1.0) >= c.hill + kHillSpare)
        tier = 3;
      // Best of all, a corner the hillside takes off-camber.
      if (tier == 3 && std::any_of(corners.begin(), corners.end(), [&](const Corner& k) {
            return hillsOn(waves, benches, k.ix, k.iz) - hillsOn(waves, benches, k.ox, k.oz) + k.lean >=
                   kOffCamber * 2 * kCamberReach;
          }))
        tier = 4;
      candidates.push_back({tier, high - low, waves});
      if (tier > bestTier || (tier == bestTier && high - low > best + 1.0)) {
        best = high - low;
        bestTier = tier;
        chosen = waves;
      }
    }
  }
  // Only a plan the track may take is weighed so: the seed's attempts are looked through for one whose
  // jumps keep their tables first (open_country.h).
  if (c.hillside && !chosen.empty() && (taken || openCountryTablesWhole(plan))) {
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
      return a.tier != b.tier ? a.tier > b.tier : a.span > b.span + 1.0;
    });
    // The first gentle one of the best ranked, else the gentlest of them.
    easeSteepLeans(plan);
    const HillsideSamples samples(plan);
    bool found = false;
    for (size_t k = 0; k < candidates.size() && !found; ++k) {
      levelBenches(benches, climbs, falls, candidates[k].waves, c.benchShare);
      double steepest = 0.0;
      found = samples.gentle(candidates[k].waves, benches, steepest, false);
      if (found) chosen = candidates[k].waves;
    }
    double gentlest = 1e30;
    for (size_t k = 0; k < candidates.size() && !found; ++k) {
      levelBenches(benches, climbs, falls, candidates[k].waves, c.benchShare);
      double steepest = 0.0;
      samples.gentle(candidates[k].waves, benches, steepest, true);
      if (steepest < gentlest) gentlest = steepest, chosen = candidates[k].waves;
    }
  }
  if (chosen.empty()) {
    plan.benches.clear();
    return;  // no turn keeps the lap's grades: level ground
  }
  plan.hills = chosen;
  levelBenches(plan.benches, climbs, falls, plan.hills, c.benchShare);
  plan.hillLift = c.big + c.small;  // the waves' trough on the base
}

double openHillsAt(const TrackPlan& plan, double x, double z) {
  if (plan.hillLift <= 0.0) return 0.0;
  return plan.hillLift + hillsOn(plan.hills, plan.benches, x, z);
}

}  // namespace tracks
