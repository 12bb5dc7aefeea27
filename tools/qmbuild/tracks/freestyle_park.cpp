#include "tools/qmbuild/tracks/freestyle_park.h"

#include <algorithm>
#include <cmath>

#include "tools/qmbuild/tracks/heights.h"

namespace tracks {

namespace {

constexpr double kRadPerDeg = 3.14159265358979323846 / 180.0;

// The knoll's profile past the lip, x along the straight from the lip, y
// from the lip's height (negative below it): the knuckle, steepening evenly
// from kKnollTopDegrees to the landing's slope by x1, the landing to x2, the bottom curve to x3 (its
// lowest point kKickerHeight + kKnollDepth below the lip) and the climb to
// the ground by x5, easing to level over its last kKnollClimbTop from x4
// (a climb that ended in a kink threw riders coming out of the pit fast into
// the air and wide of the next turn).
struct Knoll {
  double a = std::tan(kKnollTopDegrees * kRadPerDeg);
  double x1 = kKnollCurve, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0, x4 = 0, y4 = 0, x5 = 0;
  Knoll() {
    const double l = kKnollLanding, k = kKnollClimb, b = kKnollBottom;
    y1 = -(a + l) / 2.0 * x1;
    y2 = -(kKickerHeight + kKnollDepth) + l * l * b / (2.0 * (l + k));
    x2 = x1 + (y1 - y2) / l;
    x3 = x2 + b;
    y3 = y2 - l * b + (l + k) * b / 2.0;
    y4 = -kKickerHeight - k * kKnollClimbTop / 2.0;
    x4 = x3 + (y4 - y3) / k;
    x5 = x4 + kKnollClimbTop;
  }
  double at(double x) const {
    const double l = kKnollLanding, k = kKnollClimb, b = kKnollBottom;
    if (x < x1) return -(a * x - (a - l) * x * x / (2.0 * x1));
    if (x < x2) return y1 - l * (x - x1);
    if (x < x3) {
      const double u = x - x2;
      return y2 - l * u + (l + k) * u * u / (2.0 * b);
    }
    if (x < x4) return y3 + k * (x - x3);
    if (x < x5) {
      const double u = x - x4;
      return y4 + k * u - k * u * u / (2.0 * kKnollClimbTop);
    }
    return -kKickerHeight;
  }
};

const Knoll& knoll() {
  static const Knoll k;
  return k;
}

}  // namespace

bool grownPark(const TrackKind& kind) { return kind.seed != 0 && kind.type == TRACKTYPE_FREESTYLE; }

bool parkKicker(const TrackKind& kind, int j) { return kind.bigKicker && j == 0; }
bool parkLine(const TrackKind& kind, int j) { return kind.bigKicker && j >= 1 && j <= kind.kickerLine; }
bool parkSpine(const TrackKind& kind, int j) {
  return kind.bigKicker && kind.kickerLine > 0 && j == kind.kickerLine + 1;
}

TrackKind withBigKicker(const TrackKind& kind) {
  TrackKind k = kind;
  if (k.jumps < 4) k.jumps = 4;  // the kicker, a line of two, the spine
  k.kickerLine = k.jumps - 2;
  k.jumpSkills.resize(size_t(k.jumps), 3);
  k.jumpSkills.back() = kSpineSkill;
  k.aiJumps = {1, 2};
  k.scaleY = kParkScaleY;
  k.tilesASide = kParkTiles;
  k.lapMin = kParkLapMin;
  k.lapMax = kParkLapMax;
  k.bigKicker = true;
  TrackPlan plan;
  if (!makeTrackPlan(k, plan, nullptr)) return kind;
  // The computer riders' marks (two: the park has four jumps or more) go on the kicker line's first two
  // jumps in lap order: a stunt picked off the kicker's face, where the time to landing reads nothing, is
  // never performed, and a spine has no table to weigh it on.
  k.aiJumps.clear();
  for (size_t j = 0; j < plan.jumps.size() && k.aiJumps.size() < 2; ++j)
    if (plan.jumps[j].shape == JumpShape::tableTop) k.aiJumps.push_back(int(j));
  return k;
}

double kickerFaceLength() {
  return kKickerHeight / std::tan(kKickerLipDegrees * kRadPerDeg) / (1.0 - kFaceCurve / 2.0);
}

double kickerLength() { return kPreloadLength + kickerFaceLength() + knoll().x5; }

void layKicker(JumpPlan& jp, double s) {
  jp.height = kKickerHeight;
  jp.preload0 = s;
  jp.face0 = s + kPreloadLength;
  jp.table0 = jp.face0 + kickerFaceLength();
  jp.landing0 = jp.table0 + 200.0;  // the knoll falls from the lip; its landing code 2 m on, after plain track
  jp.landing1 = jp.table0 + knoll().x3;
  jp.end = jp.table0 + knoll().x5;
  jp.drop = kKnollDepth;
  jp.landingTop = kKickerHeight;
  jp.shape = JumpShape::knoll;
}

double kickerFlight(const TrackPlan& plan, const JumpPlan& jp, double s) {
  const double x = s - jp.table0;
  if (x < 0.0) return 0.0;
  const double a = kKickerThrowDegrees * kRadPerDeg, vx = kKickerSpeed * std::cos(a), vy = kKickerSpeed * std::sin(a);
  const double t = x / vx;
  return baseHeight(*plan.kind) + kKickerHeight + vy * t - 1510.74 * t * t / 2.0;
}

bool kickerParkTablesWhole(const TrackPlan& plan) {
  for (const JumpPlan& j : plan.jumps)
    if (j.shape == JumpShape::tableTop && j.landing0 - j.table0 < wantedTable(*plan.kind, j.skill) - 1.0) return false;
  return true;
}

double kickerClearance(const TrackKind& kind) {
  return 2 * kind.halfWidth + kKnollShoulder + kKnollRunWide;
}

double knollRaise(const JumpPlan& jp, double s) { return kKickerHeight + knoll().at(s - jp.table0); }

// The roll-in's foot lies where the start straight has its track's width again, before any jump's room.
static_assert(kRollInKnuckle + kRollInFoot <= kNarrowing);

double deckRaiseAlong(double along) {
  if (along < -(kWideBehind + kDeckClimb)) return 0.0;
  if (along < -kWideBehind) {
    const double f = (along + kWideBehind + kDeckClimb) / kDeckClimb;
    return kDeckHeight * f * f * (3.0 - 2.0 * f);
  }
  const double u = along - kWideAhead;
  if (u < 0.0) return kDeckHeight;
  if (u < kRollInKnuckle) return kDeckHeight - kRollInSlope * u * u / (2.0 * kRollInKnuckle);
  const double w = u - kRollInKnuckle;
  if (w < kRollInFoot) return kRollInSlope * (kRollInFoot - w) * (kRollInFoot - w) / (2.0 * kRollInFoot);
  return 0.0;
}

double deckRaise(const TrackPlan& plan, double x, double z) {
  if (!grownPark(*plan.kind)) return 0.0;
  // In the frame of the start straight, which holds the whole drop-in (its climb and its roll-in).
  double ax, az;
  plan.line.at(100.0, 0.0, ax, az);
  const double hx = (ax - plan.gridX) / 100.0, hz = (az - plan.gridZ) / 100.0;
  const double along = (x - plan.gridX) * hx + (z - plan.gridZ) * hz;
  const double across = std::fabs((z - plan.gridZ) * hx - (x - plan.gridX) * hz);
  const double f = std::clamp((across - kWideHalfWidth - kBorderWidth) / kDeckShoulder, 0.0, 1.0);
  return deckRaiseAlong(along) * (1.0 - f * f * (3.0 - 2.0 * f));
}

}  // namespace tracks
