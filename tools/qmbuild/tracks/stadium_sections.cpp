#include "tools/qmbuild/tracks/stadium_sections.h"

#include <algorithm>
#include <cmath>

#include "tools/qmbuild/tracks/layout.h"

namespace tracks {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kGravity = 1510.74;      // the physics world's, units/s^2
constexpr double kRacingSpeed = 2650.0;   // a computer rider's speed off a stadium face (centre_line.cpp)
constexpr double kGapFloor = 200;         // the least flat ground in a gap's bottom
constexpr double kClearOfJumps = 1000;    // a mound run keeps this far from a jump and from a corner
constexpr double kRollerShoulder = 1000;  // the mounds ease to the ground beside the track over this

// The rhythm section's mounds: 60 cm high, so that a double fits a short straight.
constexpr double kRhythmHeight = 60;
constexpr double kRhythmFlat = 200;  // between one double's landing mound and the next take-off mound
// The whoops: rollers 60 cm high, 10 m apart (their steepest slope pi h / pitch stays under kSectionSlope);
// the hand-laid i04 keeps its 30 cm ones 5 m apart, which the races' recorded figures were measured on.
constexpr double kWhoopHeight = 60, kWhoopPitch = 1000;
constexpr double kHandLaidWhoopHeight = 30, kHandLaidWhoopPitch = 500;

double side(double height) { return height / kSectionSlope; }

// How long a table the shape needs between the lip and the landing's top.
double tableNeeded(JumpShape shape, double height) {
  switch (shape) {
    case JumpShape::doubleGap:
      return 2 * side(height) + kGapFloor;
    case JumpShape::tripleGap:
      return 2 * side(height) + 2 * side(kTripleMound) + 2 * kGapFloor;
    case JumpShape::stepUp:
      return side(height - kStepUpRise) + side(height) + kGapFloor;
    case JumpShape::stepDown:
      return side(height) + side(height - kStepDownFall) + kGapFloor;
    default:
      return 0.0;
  }
}

double farSide(double height) { return height / kRhythmLandingSlope; }

// Where a throw at racing speed off a take-off mound's top comes down over a
// landing mound whose top lies `pitch` ahead (from the take-off top).
double rhythmTouchdown(double pitch) {
  const double angle = std::atan(kSectionSlope), vx = kRacingSpeed * std::cos(angle),
               vy = kRacingSpeed * std::sin(angle);
  for (double t = 0.01; t < 3.0; t += 0.001) {
    const double x = vx * t, y = vy * t - kGravity * t * t / 2;  // from the top
    const double ground =
        x < pitch ? -kSectionSlope * (pitch - x) : -std::min(kRhythmHeight, kRhythmLandingSlope * (x - pitch));
    if (x > side(kRhythmHeight) && y <= ground) return x;
  }
  return 1e30;
}

// A rhythm double's tops' spacing: the throw off a take-off mound's top at
// racing speed comes down half way down the landing mound's far side.
double rhythmPitch() {
  double low = side(kRhythmHeight), high = 4000;
  for (int k = 0; k < 40; ++k) {
    const double mid = (low + high) / 2;
    (rhythmTouchdown(mid) - mid > farSide(kRhythmHeight) / 2 ? low : high) = mid;
  }
  return low;
}
double rhythmDoubleLength() { return side(kRhythmHeight) + rhythmPitch() + farSide(kRhythmHeight); }
double rhythmLength(int doubles) { return doubles * rhythmDoubleLength() + (doubles - 1) * kRhythmFlat; }

// A run's raise at arc length `along` from its start (0 outside it).
double runRaise(const RollerRun& run, double along) {
  if (along <= 0.0 || along >= run.s1 - run.s0) return 0.0;
  if (run.whoops) return run.height * (1.0 - std::cos(2 * kPi * along / run.pitch)) / 2;
  const double each = side(run.height) + run.pitch + farSide(run.height) + kRhythmFlat;
  const double in = std::fmod(along, each);
  const double top0 = side(run.height), top1 = top0 + run.pitch;
  const double landing =
      in < top1 ? run.height - kSectionSlope * (top1 - in) : run.height - kRhythmLandingSlope * (in - top1);
  return std::max({0.0, run.height - kSectionSlope * std::fabs(in - top0), landing});
}

}  // namespace

bool bigJumpFlies(const TrackPlan& plan) {
  if (plan.kind == nullptr || !stadiumTrack(*plan.kind)) return true;
  for (const JumpPlan& j : plan.jumps) {
    if (j.skill != 4) continue;
    if (j.landing0 - j.table0 < wantedTable(*plan.kind, 4) - 1.0 || j.drop <= 0.0) return false;
    for (const TrackLine::Span& span : plan.line.spans()) {
      if (!span.straight || j.face0 < span.s0 || j.face0 >= span.s0 + span.length) continue;
      for (const JumpPlan& other : plan.jumps)
        if (&other != &j && other.face0 >= span.s0 && other.face0 < span.s0 + span.length) return false;
      return true;
    }
  }
  return false;
}

bool floorComplete(const TrackPlan& plan) {
  if (!std::any_of(plan.rollers.begin(), plan.rollers.end(), [](const RollerRun& r) { return r.whoops; })) return false;
  for (const JumpPlan& j : plan.jumps) {
    if (j.skill != 4 || plan.nitro1 > j.preload0 || plan.nitro1 < j.preload0 - 500.0) continue;
    for (const TrackLine::Span& span : plan.line.spans())
      if (span.straight && j.face0 >= span.s0 && j.face0 < span.s0 + span.length)
        return plan.nitro0 >= span.s0 && plan.nitro0 < span.s0 + span.length;
  }
  return false;
}

bool hasRightHander(const TrackPlan& plan) {
  for (const TrackLine::Span& span : plan.line.spans()) {
    if (span.straight || span.length <= 0.0) continue;
    // The heading's turn from just before the arc to just after it.
    double ax, az, bx, bz, cx, cz, dx, dz;
    plan.line.at(span.s0 - 1.0, 0.0, ax, az);
    plan.line.at(span.s0, 0.0, bx, bz);
    plan.line.at(span.s0 + span.length, 0.0, cx, cz);
    plan.line.at(span.s0 + span.length + 1.0, 0.0, dx, dz);
    const double hx = bx - ax, hz = bz - az, kx = dx - cx, kz = dz - cz;
    if (std::atan2(hx * kz - hz * kx, hx * kx + hz * kz) * 180.0 / kPi < -10.0) return true;
  }
  return false;
}

double throwReach(double speed, double angle) { return speed * speed * std::sin(2 * angle) / kGravity; }

bool stadiumTrack(const TrackKind& kind) { return kind.type == TRACKTYPE_INDOOR; }

void stadiumSkills(TrackKind& kind) {
  if (!stadiumTrack(kind) || kind.aiJumps.empty()) return;
  for (int& skill : kind.jumpSkills) skill = std::min(skill, 3);
  kind.jumpSkills[size_t(kind.aiJumps[0]) % kind.jumpSkills.size()] = 4;
  // Its pit may take the big jump to a later straight than the others (so to
  // another place in lap order than the drawn mark's): the mark follows it,
  // from a plan made without marks (which lays the same jumps).
  TrackKind unmarked = kind;
  unmarked.aiJumps.clear();
  TrackPlan plan;
  if (!makeTrackPlan(unmarked, plan, nullptr)) return;
  for (size_t j = 0; j < plan.jumps.size(); ++j)
    if (plan.jumps[j].skill == 4) kind.aiJumps = {int(j)};
}

bool bigJump(const TrackKind& kind, int skill) { return stadiumTrack(kind) && skill == 4; }

int bigJumpIndex(const TrackKind& kind) {
  if (!stadiumTrack(kind) || kind.jumpSkills.empty()) return -1;
  for (int j = 0; j < kind.jumps; ++j)
    if (bigJump(kind, kind.jumpSkills[size_t(j) % kind.jumpSkills.size()])) return j;
  return -1;
}

bool bigJumpMarked(const TrackKind& kind, const TrackPlan& plan) {
  if (!stadiumTrack(kind) || kind.aiJumps.empty()) return true;
  const size_t marked = size_t(kind.aiJumps[0]);
  return marked < plan.jumps.size() && plan.jumps[marked].skill == 4;
}

void shapeStadiumJumps(const TrackKind& kind, TrackPlan& plan) {
  for (JumpPlan& j : plan.jumps) j.landingTop = j.height;
  if (!stadiumTrack(kind)) return;
  LayoutRandom random(kind.seed ^ 0x5ec7104eu);
  const std::vector<JumpShape> order = {JumpShape::doubleGap, JumpShape::stepUp, JumpShape::stepDown};
  size_t next = size_t(random.below(int(order.size())));
  const auto fits = [](const JumpPlan& j, JumpShape s) { return j.landing0 - j.table0 >= tableNeeded(s, j.height); };
  // A big jump sized for the speed riders leave its face at has too short a
  // table for a gap: it stays a table top, and the first other jump with room
  // for a triple takes one.
  bool triple = false;
  for (JumpPlan& j : plan.jumps) {
    if (j.skill != 4) continue;
    j.shape = fits(j, JumpShape::tripleGap)   ? JumpShape::tripleGap
              : fits(j, JumpShape::doubleGap) ? JumpShape::doubleGap
                                              : JumpShape::tableTop;
    triple = triple || j.shape == JumpShape::tripleGap;
  }
  for (JumpPlan& j : plan.jumps) {
    if (j.skill == 4) continue;
    if (!triple && fits(j, JumpShape::tripleGap)) {
      j.shape = JumpShape::tripleGap;
      triple = true;
      continue;
    }
    // The other jumps take the shapes in turn, from a place drawn from the
    // seed: each the next its table has room for (a table top where none fits).
    j.shape = JumpShape::tableTop;
    for (size_t k = 0; k < order.size(); ++k) {
      const JumpShape s = order[(next + k) % order.size()];
      if (!fits(j, s)) continue;
      j.shape = s;
      next = (next + k + 1) % order.size();
      break;
    }
  }
  for (JumpPlan& j : plan.jumps) {
    if (j.shape == JumpShape::stepUp) {
      // The lip comes down; the face keeps its angle (so its throw) and starts later.
      const double lip = j.height - kStepUpRise;
      j.face0 = j.table0 - (j.table0 - j.face0) * lip / j.height;
      j.landingTop = j.height;
      j.height = lip;
    } else if (j.shape == JumpShape::stepDown) {
      j.landingTop = j.height - kStepDownFall;
    }
  }
}

double gapRaise(const JumpPlan& j, double s) {
  if (j.shape == JumpShape::tableTop) return j.height;
  double raise =
      std::max({0.0, j.height - kSectionSlope * (s - j.table0), j.landingTop - kSectionSlope * (j.landing0 - s)});
  if (j.shape == JumpShape::tripleGap)
    raise = std::max(raise, kTripleMound - kSectionSlope * std::fabs(s - (j.table0 + j.landing0) / 2));
  return raise;
}

void placeStadiumRollers(const TrackKind& kind, TrackPlan& plan) {
  plan.rollers.clear();
  if (!stadiumTrack(kind)) return;
  LayoutRandom random(kind.seed ^ 0x7001e25u);
  // The rhythm section in the longest free stretch with room for three doubles
  // or four; the whoops in the longest stretch left with room for five rollers or more.
  auto stretches = freeStretches(plan, kClearOfJumps);
  const auto longest = [&]() {
    size_t best = stretches.size();
    for (size_t k = 0; k < stretches.size(); ++k)
      if (best == stretches.size() ||
          stretches[k].second - stretches[k].first > stretches[best].second - stretches[best].first)
        best = k;
    return best;
  };
  const double pitch = kind.seed == 0 ? kHandLaidWhoopPitch : kWhoopPitch;
  // The whoops come first: the rhythm section takes its stretch only where another still holds them.
  const auto whoopsFit = [&]() {
    for (const auto& [a, b] : stretches)
      if (b - a >= 5 * pitch) return true;
    return false;
  };
  size_t k = longest();
  if (k != stretches.size()) {
    const double room = stretches[k].second - stretches[k].first;
    const int doubles = room >= rhythmLength(4) ? random.between(3, 4) : 3;
    const auto kept = stretches[k];
    stretches.erase(stretches.begin() + long(k));
    if (room >= rhythmLength(doubles) && (kind.seed == 0 || whoopsFit())) {
      const double s0 = kept.first + (room - rhythmLength(doubles)) / 2;
      plan.rollers.push_back({s0, s0 + rhythmLength(doubles), doubles, kRhythmHeight, rhythmPitch(), false});
    } else {
      stretches.insert(stretches.begin() + long(k), kept);
    }
  }
  k = longest();
  if (k != stretches.size()) {
    const double room = stretches[k].second - stretches[k].first;
    const double height = kind.seed == 0 ? kHandLaidWhoopHeight : kWhoopHeight;
    const int rollers = std::min(int(room / pitch), random.between(5, 10));
    if (rollers >= 5) {
      const double s0 = stretches[k].first + (room - rollers * pitch) / 2;
      plan.rollers.push_back({s0, s0 + rollers * pitch, rollers, height, pitch, true});
    }
  }
  std::sort(plan.rollers.begin(), plan.rollers.end(),
            [](const RollerRun& a, const RollerRun& b) { return a.s0 < b.s0; });
}

double rollerRaiseAt(const TrackPlan& plan, double s) {
  s = plan.wrap(s);
  for (const RollerRun& run : plan.rollers)
    if (s > run.s0 && s < run.s1) return runRaise(run, s - run.s0);
  return 0.0;
}

double rollerRaise(const TrackPlan& plan, double x, double z) {
  double raise = 0.0;
  for (const RollerRun& run : plan.rollers) {
    // The run lies on a straight: measure along and across its chord.
    double px, pz, qx, qz;
    plan.line.at(run.s0, 0.0, px, pz);
    plan.line.at(run.s1, 0.0, qx, qz);
    const double length = std::hypot(qx - px, qz - pz);
    const double hx = (qx - px) / length, hz = (qz - pz) / length;
    const double along = (x - px) * hx + (z - pz) * hz;
    if (along <= 0.0 || along >= length) continue;
    const double across = std::fabs((x - px) * -hz + (z - pz) * hx) - plan.kind->halfWidth;
    if (across >= kRollerShoulder) continue;
    double r = runRaise(run, along);
    if (across > 0.0) {
      const double f = across / kRollerShoulder;
      r *= 1.0 - f * f * (3.0 - 2.0 * f);
    }
    raise = std::max(raise, r);
  }
  return raise;
}

}  // namespace tracks
