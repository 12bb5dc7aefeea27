#include "tools/qmbuild/tracks/centre_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "game/world/terrain_type.h"
#include "tools/qmbuild/byte_writer.h"
#include "tools/qmbuild/tracks/cameras.h"
#include "tools/qmbuild/tracks/freestyle_park.h"
#include "tools/qmbuild/tracks/heights.h"
#include "tools/qmbuild/tracks/jump_rules.h"
#include "tools/qmbuild/tracks/likeness.h"
#include "tools/qmbuild/tracks/open_country.h"
#include "tools/qmbuild/tracks/open_hills.h"
#include "tools/qmbuild/tracks/open_sections.h"
#include "tools/qmbuild/tracks/stadium_sections.h"

namespace tracks {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The signed turn (degrees, left positive) from heading a to heading b.
double turn(double ax, double az, double bx, double bz) {
  return std::atan2(ax * bz - az * bx, ax * bx + az * bz) * 180.0 / kPi;
}

bool buildLine(const Layout& shape, TrackLine& line, double& startBehind, double& startAhead,
               std::vector<TrackPlan::Turn>& turns, std::string* error) {
  const size_t n = shape.corners.size();
  if (n < 3) return qmbuild::fail(error, "the layout has fewer than three corners");
  std::vector<double> ex(n), ez(n), len(n), tangent(n), degrees(n), r(n);
  for (size_t i = 0; i < n; ++i) {
    const LayoutCorner& a = shape.corners[i];
    const LayoutCorner& b = shape.corners[(i + 1) % n];
    len[i] = std::hypot(b.x - a.x, b.z - a.z) * 100.0;
    ex[i] = (b.x - a.x) * 100.0 / len[i];
    ez[i] = (b.z - a.z) * 100.0 / len[i];
  }
  for (size_t i = 0; i < n; ++i) {
    const size_t before = (i + n - 1) % n;
    r[i] = shape.corners[i].radius * 100.0;
    degrees[i] = turn(ex[before], ez[before], ex[i], ez[i]);
    tangent[i] = r[i] * std::tan(std::fabs(degrees[i]) * kPi / 360.0);
  }
  for (size_t i = 0; i < n; ++i) {
    if (len[i] - tangent[i] - tangent[(i + 1) % n] < 0.0)
      return qmbuild::fail(error, "edge " + std::to_string(i) + " is too short for its corners");
  }
  startBehind = shape.startAfter * 100.0;
  const double along = tangent[0] + startBehind;
  startAhead = len[0] - tangent[1] - along;
  if (startAhead <= 0.0) return qmbuild::fail(error, "the start straight is too short");
  const LayoutCorner& c0 = shape.corners[0];
  line = TrackLine(c0.x * 100.0 + ex[0] * along, c0.z * 100.0 + ez[0] * along, ex[0], ez[0]);
  line.straight(startAhead);
  turns.clear();
  for (size_t k = 1; k <= n; ++k) {
    const size_t i = k % n;
    const double s0 = line.length();
    line.arc(r[i], degrees[i]);
    if (shape.corners[i].bank != 0.0)
      turns.push_back({s0, line.length(), shape.corners[i].bank * (degrees[i] > 0 ? -1.0 : 1.0)});
    if (i == 0) {
      line.straight(startBehind);
    } else {
      line.straight(len[i] - tangent[i] - tangent[(i + 1) % n]);
    }
  }
  return true;
}

// Whether the plan is a grown stadium's (a supercross floor: layout.h).
bool grownFloor(const TrackPlan& plan) {
  return plan.kind != nullptr && plan.kind->seed != 0 && stadiumTrack(*plan.kind);
}

// Whether a strip from s would meet the start zone, a jump, the clear stretch after a landing or the hole shot.
bool stripBlocked(const TrackPlan& plan, double s) {
  const double s1 = s + kStripThickness;
  if (s < kWideAhead + kNarrowing || s1 > plan.length - kWideBehind - kNarrowing) return true;
  for (const JumpPlan& j : plan.jumps)
    if (s1 > j.preload0 - 200.0 && s < j.end + kLandingClear) return true;
  if (s1 > plan.holeShot0 - 200.0 && s < plan.holeShot1 + 200.0) return true;
  if (grownFloor(plan)) {
    // A grown stadium's strip reaches past the border (19 m either side): across a hairpin's arc, whose
    // centre lies about as near, its inner end would narrow to nothing. It stays on the straights, and
    // off the big jump's run-up, which the nitro stretch takes.
    for (const TrackLine::Span& span : plan.line.spans())
      if (!span.straight && s1 > span.s0 - 100.0 && s < span.s0 + span.length + 100.0) return true;
    for (const JumpPlan& j : plan.jumps)
      if (bigJump(*plan.kind, j.skill) && s1 > j.preload0 - kNitroLength - 600.0 && s < j.preload0) return true;
  }
  return false;
}

bool placeCheckpoints(const TrackKind& kind, TrackPlan& plan, std::string* error) {
  const double first = kWideAhead + kNarrowing, last = plan.length - kWideBehind - kNarrowing;
  double previous = first - 1000.0;
  for (int k = 0; k < kind.checkpoints; ++k) {
    const double target = first + (double(k) + 0.5) * (last - first) / double(kind.checkpoints);
    double found = -1.0;
    for (double d = 0.0; d < last - first && found < 0.0; d += 50.0) {
      for (double s : {target + d, target - d}) {
        if (s > previous + 1000.0 && s < last && !stripBlocked(plan, s)) {
          found = s;
          break;
        }
      }
    }
    if (found < 0.0) return qmbuild::fail(error, "no room for checkpoint " + std::to_string(k));
    plan.checkpoints.push_back(found);
    previous = found;
  }
  return true;
}

// The nitro stretch: on the longest straight but the start straight (the
// start straight past its start zone where no other has room; on a park the
// straights without a jump first and the big kicker's last), the first
// kNitroLength clear of the jumps, the checkpoint strips and the hole shot,
// each with 2 m to spare.
bool placeNitro(TrackPlan& plan, std::string* error) {
  std::vector<TrackLine::Span> straights;
  for (const TrackLine::Span& span : plan.line.spans())
    if (span.straight && span.s0 != 0.0 && span.s0 + span.length < plan.length - 1.0) straights.push_back(span);
  std::stable_sort(straights.begin(), straights.end(),
                   [](const TrackLine::Span& a, const TrackLine::Span& b) { return a.length > b.length; });
  for (const TrackLine::Span& span : plan.line.spans())
    if (span.straight && span.s0 == 0.0)
      straights.push_back({kWideAhead + kNarrowing - 500.0, span.length - (kWideAhead + kNarrowing - 500.0), true});
  const auto clear = [&](double s0, double s1) {
    for (const JumpPlan& j : plan.jumps)
      if (s1 > j.preload0 - 200.0 && s0 < j.end + 200.0) return false;
    for (double c : plan.checkpoints)
      if (s1 > c - 200.0 && s0 < c + kStripThickness + 200.0) return false;
    return !(s1 > plan.holeShot0 - 200.0 && s0 < plan.holeShot1 + 200.0);
  };
  // On a grown stadium the last 30 m clear: on the big jump's straight, right before its take-off,
  // so that the boost still pushes at the lip.
  const bool late = grownFloor(plan);
  if (late)
    std::stable_partition(straights.begin(), straights.end(), [&](const TrackLine::Span& span) {
      return std::any_of(plan.jumps.begin(), plan.jumps.end(), [&](const JumpPlan& j) {
        return j.skill == 4 && j.face0 >= span.s0 && j.face0 < span.s0 + span.length;
      });
    });
  // On a park, a straight with no jump first, the big kicker's last: a nitro fired on the kicker's run-up
  // (where the riders' look along their heading may miss its face) carried them into it at 43 m/s, far past
  // its landing.
  if (plan.kind->bigKicker) {
    const auto holds = [&](const TrackLine::Span& span, bool kickerOnly) {
      return std::any_of(plan.jumps.begin(), plan.jumps.end(), [&](const JumpPlan& j) {
        return (!kickerOnly || j.shape == JumpShape::knoll) && j.face0 >= span.s0 && j.face0 < span.s0 + span.length;
      });
    };
    std::stable_partition(straights.begin(), straights.end(),
                          [&](const TrackLine::Span& span) { return !holds(span, false); });
    std::stable_partition(straights.begin(), straights.end(),
                          [&](const TrackLine::Span& span) { return !holds(span, true); });
  }
  for (const TrackLine::Span& span : straights) {
    if (late) {
      for (double s = span.s0 + span.length - 500.0 - kNitroLength; s >= span.s0 + 500.0; s -= 50.0) {
        if (!clear(s, s + kNitroLength)) continue;
        plan.nitro0 = s;
        plan.nitro1 = s + kNitroLength;
        return true;
      }
      continue;
    }
    for (double s = span.s0 + 500.0; s + kNitroLength <= span.s0 + span.length - 500.0; s += 50.0) {
      if (!clear(s, s + kNitroLength)) continue;
      plan.nitro0 = s;
      plan.nitro1 = s + kNitroLength;
      return true;
    }
  }
  return qmbuild::fail(error, "no straight has 30 m clear for the nitro stretch");
}

}  // namespace

double TrackPlan::wrap(double s) const {
  s = std::fmod(s, length);
  return s < 0.0 ? s + length : s;
}

bool TrackPlan::within(double s, double a, double b) const {
  s = wrap(s);
  if (a < 0.0) return s >= length + a || s < b;
  return s >= a && s < b;
}

double TrackPlan::halfWidthAt(double s) const {
  s = wrap(s);
  const double normal = kind != nullptr ? kind->halfWidth : 700.0;
  // Distance outside the wide zone [-kWideBehind, kWideAhead].
  const double behind = s > length / 2 ? length - s : -s;  // > 0 before the grid
  double outside = 0.0;
  if (behind > kWideBehind) outside = behind - kWideBehind;
  if (s < length / 2 && s > kWideAhead) outside = s - kWideAhead;
  if (outside >= kNarrowing) return normal;
  return kWideHalfWidth + (normal - kWideHalfWidth) * outside / kNarrowing;
}

bool TrackPlan::nearLine(double x, double z) const {
  const int cx = int(std::floor(x / kNearCell)), cz = int(std::floor(z / kNearCell));
  if (cx < 0 || cz < 0 || cx >= nearSide || cz >= nearSide) return true;
  return near[size_t(cz) * size_t(nearSide) + size_t(cx)] != 0;
}

const JumpPlan* TrackPlan::jumpAt(double s) const {
  s = wrap(s);
  for (const JumpPlan& j : jumps)
    if (s >= j.preload0 && s < j.end) return &j;
  return nullptr;
}

namespace {

bool planFromLayout(const TrackKind& kind, const Layout& layout, TrackPlan& plan, std::string* error) {
  plan = TrackPlan();
  plan.kind = &kind;
  double behind = 0, ahead = 0;
  if (!buildLine(layout, plan.line, behind, ahead, plan.turns, error)) return false;
  plan.hills = layout.hills;
  plan.line.at(0.0, 0.0, plan.gridX, plan.gridZ);
  plan.length = plan.line.length();
  plan.startStraight0 = -behind;
  plan.startStraight1 = ahead;
  if (behind < kWideBehind + kNarrowing || ahead < kWideAhead + kNarrowing)
    return qmbuild::fail(error, "the start straight does not hold the start zone");
  plan.points = int(std::lround(plan.length / 1000.0));
  plan.spacing = plan.length / plan.points;
  if (kind.holeShot) {
    for (const TrackLine::Span& span : plan.line.spans()) {
      if (span.straight) continue;
      plan.holeShot0 = span.s0;
      plan.holeShot1 = span.s0 + std::min(span.length, 1500.0);
      break;
    }
  }
  return true;
}

// Whether two points lie nearer than `need`: most pairs a line's samples make
// lie far apart, and their squared distance (held a hair above need's square,
// past any rounding) rules them out before the exact distance is read, which
// alone decides the rest.
bool nearer(double ax, double az, double bx, double bz, double need) {
  const double dx = ax - bx, dz = az - bz;
  if (dx * dx + dz * dz > need * need * (1.0 + 1e-9)) return false;
  return std::hypot(dx, dz) < need;
}

// A grown stadium's crowded stretches (TrackPlan::crowded): where a jump's
// sides would come nearer another part of the line than the clearance
// layoutClear holds them to.
void markCrowded(TrackPlan& plan) {
  plan.crowded.clear();
  if (!grownFloor(plan)) return;
  constexpr double kStep = 400;
  const TrackKind& kind = *plan.kind;
  const double beside = jumpClearance(kind) - 2 * kind.halfWidth;
  struct Point {
    double s, x, z, half;
  };
  std::vector<Point> points;
  for (double s = 0; s < plan.length; s += kStep) {
    Point p{s, 0, 0, plan.halfWidthAt(s)};
    plan.line.at(s, 0.0, p.x, p.z);
    points.push_back(p);
  }
  for (const Point& a : points) {
    bool near = false;
    for (const Point& b : points) {
      const double need = a.half + b.half + beside, along = std::fabs(a.s - b.s);
      if (std::min(along, plan.length - along) <= need * kPi / 2) continue;
      if (nearer(a.x, a.z, b.x, b.z, need)) {
        near = true;
        break;
      }
    }
    if (!near) continue;
    if (!plan.crowded.empty() && plan.crowded.back().second >= a.s - kStep / 2)
      plan.crowded.back().second = a.s + kStep;
    else
      plan.crowded.push_back({a.s - kStep, a.s + kStep});
  }
}

void markNear(TrackPlan& plan) {
  plan.nearSide = int(std::ceil(worldSide(*plan.kind) / kNearCell));
  plan.near.assign(size_t(plan.nearSide) * size_t(plan.nearSide), 0);
  for (int cz = 0; cz < plan.nearSide; ++cz) {
    for (int cx = 0; cx < plan.nearSide; ++cx) {
      double s, offset;
      plan.near[size_t(cz) * size_t(plan.nearSide) + size_t(cx)] =
          plan.line.projectNear((cx + 0.5) * kNearCell, (cz + 0.5) * kNearCell, kReach + kNearCell * 0.7072, s, offset);
    }
  }
}

// Whether a grown line keeps to the world and clear of itself: every
// sample at least `margin` inside the world's edges, and any two samples
// farther apart along the line than around a hairpin at least the track's
// clearance apart (the jump clearance where either lies on a jump or its
// shoulders). With `jumps`, the jumps' stretches count; before they are placed, not.
bool layoutClear(const TrackPlan& plan, bool jumps, std::string* error) {
  const TrackKind& kind = *plan.kind;
  constexpr double kStep = 400;
  const double side = worldSide(kind);
  const double margin = std::max(kind.halfWidth + shoulderOf(kind), kWideHalfWidth + kBorderWidth) + 800.0;
  struct Sample {
    double s, x, z, half;
    bool jump, kicker;
  };
  std::vector<Sample> samples;
  for (double s = 0; s < plan.length; s += kStep) {
    Sample p{s, 0, 0, plan.halfWidthAt(s), false, false};
    plan.line.at(s, 0.0, p.x, p.z);
    if (p.x < margin || p.z < margin || p.x > side - margin || p.z > side - margin)
      return qmbuild::fail(error, "the line leaves the world");
    if (jumps)
      for (const JumpPlan& j : plan.jumps)
        if (plan.within(s, j.face0 - shoulderOf(kind), j.end + shoulderOf(kind))) {
          p.jump = true;
          p.kicker = p.kicker || j.shape == JumpShape::knoll;
        }
    samples.push_back(p);
  }
  const double apart = trackClearance(kind) - 2 * kind.halfWidth, beside = jumpClearance(kind) - 2 * kind.halfWidth,
               pit = kickerClearance(kind) - 2 * kind.halfWidth;
  for (size_t i = 0; i < samples.size(); ++i) {
    for (size_t k = i + 1; k < samples.size(); ++k) {
      const Sample &a = samples[i], &b = samples[k];
      const double need = a.half + b.half + (a.kicker || b.kicker ? pit : a.jump || b.jump ? beside : apart);
      const double along = std::min(b.s - a.s, plan.length - (b.s - a.s));
      if (along <= need * kPi / 2) continue;
      if (nearer(a.x, a.z, b.x, b.z, need)) return qmbuild::fail(error, "the line comes too close to itself");
    }
  }
  return true;
}

// The jumps (those in `reach` with landings that may reach their throws),
// checkpoints and nitro stretch, kept where the plan keeps the rules and,
// since the jumps' wide sides and pits could reach another part of the line,
// the line's clearance.
bool tryJumps(const TrackKind& kind, double share, uint32_t reach, int dropJump, TrackPlan& plan, std::string* error,
              double bigShare = -1.0) {
  plan.jumps.clear();
  plan.checkpoints.clear();
  if (!placeJumps(kind, share, bigShare, reach, dropJump, plan, error) || !placeCheckpoints(kind, plan, error) ||
      !placeNitro(plan, error))
    return false;
  placeStadiumRollers(kind, plan);
  return layoutClear(plan, true, error);
}

// The jumps, checkpoints and nitro stretch; where long tables leave no room
// for a strip or the nitro stretch, or bring a jump too near another part of
// the line, shorter ones, down to the shortest (a stadium's big jump
// keeps its full table while the others are cut, where it can). In the
// stadium, where even those do, the steepest landings, then a landing that
// reaches its throw again for each jump in turn that keeps the rules with one
// (so that a dented stadium's short straights still hold its jumps; elsewhere
// the next attempt's layout has room for them).
bool finishPlan(const TrackKind& kind, TrackPlan& plan, std::string* error) {
  constexpr double kShares[] = {1.0, 0.85, 0.7, 0.55, 0.4, 0.25, 0.0};
  const uint32_t all = ~0u;
  // The drop, where the kind has one: at the longest tables that keep the
  // rules, the first jump of the highest skill whose drop keeps them too,
  // else of the next skill down; else none (a drop never costs table).
  std::vector<int> drops;
  if (stadiumTrack(kind)) drops.push_back(bigJumpIndex(kind));  // the stadium's pit: under its big jump only
  if (dropDepth(kind) > 0.0 && !stadiumTrack(kind))
    for (int skill = 4; skill >= 2; --skill)
      for (int j = 0; j < kind.jumps; ++j)
        if (kind.jumpSkills[size_t(j) % kind.jumpSkills.size()] == skill) drops.push_back(j);
  drops.push_back(-1);
  drops = openCountryDrops(kind, drops);
  // A stadium's big jump keeps its full table first, the others cut as far as need be; with its
  // pit where the straights have room for it, else with its long landing alone.
  if (stadiumTrack(kind)) {
    for (const int pit : {bigJumpIndex(kind), -1}) {
      for (double share : kShares) {
        if (tryJumps(kind, share, all, pit, plan, error, 1.0)) {
          markNear(plan);
          return true;
        }
      }
    }
  }
  for (double share : kShares) {
    for (const int drop : drops) {
      if (tryJumps(kind, share, all, drop, plan, error)) {
        markNear(plan);
        return true;
      }
    }
  }
  if (!stadiumTrack(kind)) return false;
  for (const double big : {1.0, -1.0}) {
    for (double share : kShares) {
      if (!tryJumps(kind, share, 0, -1, plan, error, big)) continue;
      uint32_t reach = 0;
      for (int j = 0; j < kind.jumps && j < 32; ++j)
        if (tryJumps(kind, share, reach | (1u << j), -1, plan, nullptr, big)) reach |= 1u << j;
      if (!tryJumps(kind, share, reach, -1, plan, error, big)) return false;  // kept a moment ago: never happens
      markNear(plan);
      return true;
    }
  }
  return false;
}

// Attempt `attempt` of a grown track's line, scaled to its lap, with its
// jumps, checkpoints and nitro stretch: whether it keeps those rules (else why
// not). Its ground is laid after (grownGround).
bool grownLine(const TrackKind& kind, int attempt, TrackPlan& plan, std::string& why) {
  const double target = targetLap(kind, attempt);
  double scale = 0.7;
  for (int round = 0; round < 4; ++round) {
    const Layout layout = grownLayout(kind, attempt, scale);
    if (layout.corners.empty() || !planFromLayout(kind, layout, plan, &why)) return false;
    scale *= target / plan.length;
  }
  if (plan.length < kind.lapMin || plan.length > kind.lapMax) {
    why = "the lap misses the kind's window";
    return false;
  }
  if (!layoutClear(plan, false, &why)) return false;
  markCrowded(plan);
  std::string placed;
  if (!finishPlan(kind, plan, &placed)) {
    why = placed;
    return false;
  }
  return true;
}

// The ground of attempt `attempt`'s plan, its line kept (grownLine): its hills
// and sections; whether the cameras then cover the line (else why not).
// `taken` where the track takes it whatever its tables (open_hills.h).
bool grownGround(int attempt, TrackPlan& plan, std::string& why, bool taken) {
  layOpenHills(plan, taken);
  placeOpenSections(plan);
  if (camerasCover(plan)) {
    plan.attempt = attempt;
    return true;
  }
  why = "the cameras do not cover the line";
  return false;
}

// Attempt `attempt` of a grown track's layout, scaled to its lap: whether its plan keeps every rule (else why
// not); `taken` where the track takes it whatever its tables (open_hills.h).
bool grownAttempt(const TrackKind& kind, int attempt, TrackPlan& plan, std::string& why, bool taken = false) {
  return grownLine(kind, attempt, plan, why) && grownGround(attempt, plan, why, taken);
}

// The grown stadiums' and parks' outlines, each kept as its first plan is
// made (the track list makes them in code order): a floor's or park's plan
// must be unlike those of its kind's worlds whose codes come before its own,
// so that no two share an outline turned or mirrored (narrowed to hairpins,
// two draws of a block can come out alike; two parks' loops round the
// centre can too).
class FloorOutlines {
 public:
  // The most the plan's outline is like an earlier world's of its kind (0 for none).
  double likeness(const TrackKind& kind, const TrackPlan& plan) const {
    const RibbonGrid grid = ribbonGrid(planRibbon(plan));
    double most = 0.0;
    for (const Kept& other : kept_)
      if (other.type == kind.type && other.code < kind.code) most = std::max(most, ribbonLikeness(grid, other.grid));
    return most;
  }
  void keep(const TrackKind& kind, const TrackPlan& plan) {
    for (const Kept& other : kept_)
      if (other.code == kind.code) return;
    kept_.push_back({kind.code, kind.type, ribbonGrid(planRibbon(plan))});
  }

 private:
  struct Kept {
    std::string code;
    TrackType type;
    RibbonGrid grid;
  };
  std::vector<Kept> kept_;
};

FloorOutlines& floorOutlines() {
  static FloorOutlines outlines;
  return outlines;
}

}  // namespace

bool makeTrackPlan(const TrackKind& kind, TrackPlan& plan, std::string* error) {
  if (kind.seed == 0) {
    if (!planFromLayout(kind, handLaidLayout(kind.type), plan, error) || !finishPlan(kind, plan, error)) return false;
    layOpenHills(plan);
    return true;
  }
  // A grown track: the seed's attempts in turn until one keeps every rule. A grown stadium looks on, over
  // kFloorAttempts (a floor's sides seldom have the room), for one whose big jump flies, that has
  // right-handers where that first one has, whoops and the nitro stretch into the big jump, and whose
  // outline is unlike the earlier floors' (FloorOutlines); it takes the least alike of those where none is
  // unlike enough, else the first whose big jump flies, else the first (stadium_sections.h). A
  // park is laid round its big kicker, for one whose other jumps keep their full tables and whose outline is
  // unlike the earlier parks' (else the least alike of those, else the first: freestyle_park.h);
  // a Baja or outdoor track, whose hairpin and esses cost straight, for one whose jumps all keep them
  // (open_country.h).
  constexpr int kAttempts = 400, kFloorAttempts = 800;
  std::string why = "no attempt";
  // A floor's or park's outline may be like an earlier one's up to this (FloorOutlines); else the least alike
  // is taken.
  constexpr double kFloorsAlike = 0.55;
  int first = -1, flies = -1, unlike = -1;
  double leastAlike = 1.0;
  bool dented = false;
  const int attempts = stadiumTrack(kind) ? kFloorAttempts : kAttempts;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (!grownLine(kind, attempt, plan, why)) continue;
    // Past the first attempt that keeps the rules (the fallback), a Baja or outdoor one whose jumps lose
    // table is passed over whatever its ground: the ground, most of an attempt's cost, is not laid. Laying
    // it moves no jump, so the tables read the same before it as after.
    if (openCountry(kind) && first >= 0 && !openCountryTablesWhole(plan)) continue;
    if (!grownGround(attempt, plan, why, false)) continue;
    if (!stadiumTrack(kind) && !kind.bigKicker && !openCountry(kind)) return true;
    if (first < 0) {
      first = attempt;
      dented = hasRightHander(plan);
    }
    if (kind.bigKicker) {
      if (!kickerParkTablesWhole(plan)) continue;
      const double alike = floorOutlines().likeness(kind, plan);
      if (alike <= kFloorsAlike) {
        floorOutlines().keep(kind, plan);
        return true;
      }
      if (alike < leastAlike) leastAlike = alike, unlike = attempt;
      continue;
    }
    if (openCountry(kind)) {
      if (openCountryTablesWhole(plan)) return true;
      continue;
    }
    if (!bigJumpFlies(plan) || hasRightHander(plan) != dented) continue;
    if (floorComplete(plan)) {
      const double alike = floorOutlines().likeness(kind, plan);
      if (alike <= kFloorsAlike) {
        floorOutlines().keep(kind, plan);
        return true;
      }
      if (alike < leastAlike) leastAlike = alike, unlike = attempt;
    }
    if (flies < 0) flies = attempt;
  }
  for (const int fallback : {unlike, flies, first}) {
    if (fallback >= 0 && grownAttempt(kind, fallback, plan, why, true)) {
      if (stadiumTrack(kind) || kind.bigKicker) floorOutlines().keep(kind, plan);
      return true;
    }
  }
  plan = TrackPlan();
  return qmbuild::fail(error, "no layout of " + std::to_string(attempts) + " keeps the rules (the last: " + why + ")");
}

const TrackPlan& trackPlan(const TrackKind& kind) {
  static std::map<const TrackKind*, TrackPlan> plans;
  auto it = plans.find(&kind);
  if (it == plans.end()) {
    TrackPlan plan;
    std::string error;
    if (!makeTrackPlan(kind, plan, &error)) std::fprintf(stderr, "qmbuild: track %s: %s\n", kind.code, error.c_str());
    it = plans.emplace(&kind, std::move(plan)).first;
  }
  return it->second;
}

std::vector<std::pair<double, double>> freeStretches(const TrackPlan& plan, double clear) {
  std::vector<std::pair<double, double>> blocked;
  for (const JumpPlan& j : plan.jumps) blocked.push_back({j.preload0 - clear, j.end + clear});
  for (double c : plan.checkpoints) blocked.push_back({c - kClearOfMarks, c + kStripThickness + kClearOfMarks});
  blocked.push_back({plan.holeShot0 - kClearOfMarks, plan.holeShot1 + kClearOfMarks});
  blocked.push_back({plan.nitro0 - kClearOfMarks, plan.nitro1 + kClearOfMarks});
  std::sort(blocked.begin(), blocked.end());
  std::vector<std::pair<double, double>> out;
  for (const TrackLine::Span& span : plan.line.spans()) {
    if (!span.straight) continue;
    if (span.s0 + span.length >= plan.length - 1.0) continue;  // the start straight's tail: the grid
    double s0 = span.s0 + clear;
    const double s1 = span.s0 + span.length - clear;
    if (span.s0 == 0.0) s0 = kWideAhead + kNarrowing + kClearOfMarks;  // past the start zone
    for (const auto& [b0, b1] : blocked) {
      if (b1 <= s0 || b0 >= s1) continue;
      if (b0 > s0) out.push_back({s0, b0});
      s0 = std::max(s0, b1);
    }
    if (s1 > s0) out.push_back({s0, s1});
  }
  return out;
}

}  // namespace tracks
