#include "tools/qmbuild/tracks/lines.h"

#include <algorithm>
#include <cmath>

#include "tools/qmbuild/tracks/freestyle_park.h"
#include "tools/qmbuild/tracks/heights.h"
#include "tools/qmbuild/world/spline_block.h"

namespace tracks {

namespace {

// Line 0's grade over a park's big kicker: its points stay within the
// readers' way-point spacing where the ground climbs the face and falls into
// the knoll.
constexpr double kLineZeroGrade = 0.4;

// The lines' speed weight over a park's big kicker: the computer riders' throttle (100 full, more a boost).
// Its run-up is taken boosted; from kKickerEaseBefore before the face's foot to 10 m past the lip the riders
// ease to half throttle, so that they leave the lip near the speed the knoll is shaped for. Boosted up the
// face they left it at 25-27 m/s and flew 3.4 s and more, past the knoll's landing onto its bottom curve,
// where they sank a wheel at 30 m/s (12-16 % of the kicker's passes crashed).
constexpr float kKickerRunUpWeight = 200.0f;
constexpr float kKickerFaceWeight = 50.0f;
constexpr double kKickerEaseBefore = 1000.0;
// A park's table tops without the computer riders' mark are sized for a take-off at the park's speed
// (23.5 m/s), yet at full throttle up their faces the riders left them at 24-25 m/s, and the fastest came
// down past the landing's foot onto flat ground and sank a wheel (up to a fifth of a jump's passes). Half
// throttle from only 10 m before the face's foot left them still pulling up the face: they left the lip
// at about their speed at the foot, 22 m/s (the fastest 25-26), came down 4-7 m along the 13 m landing
// (the median) and the longest at its foot or past it, where a wheel sank (up to 3 of a race's 24 passes
// on f03's last table). Eased from kParkTableEaseBefore before the foot, they climb the face off the
// throttle and leave near 20-21 m/s, down near the landing's top. The marked ones' riders leave at
// 20-21 m/s already.
constexpr double kParkTableEaseBefore = 2000.0;
constexpr float kParkTableFaceWeight = 50.0f;
// A park's spine was ridden at full throttle as plain track: the riders met its face at 26-28 m/s, left the
// lip at 23-26 (its far face lands them to its foot at the park's speed) and a third to four fifths of them
// came down past the foot onto flat ground, where some sank a wheel 6-13 m on (up to 3 of a race's 24
// passes). Half throttle from kKickerEaseBefore before its face's foot to the lip: they leave near 21 m/s
// and come down 24-29 m along its 35 m far face.
constexpr float kParkSpineFaceWeight = 50.0f;

// The lines' speed weight at s: a bend's or a straight's, eased or boosted over a park's jumps.
float lineWeight(const TrackPlan& plan, double s) {
  float w = plan.line.onArc(plan.wrap(s)) ? 70.0f : 100.0f;
  for (const JumpPlan& j : plan.jumps) {
    if (j.shape == JumpShape::knoll) {
      if (plan.within(s, j.face0 - kKickerEaseBefore, j.table0 + 1000.0))
        w = kKickerFaceWeight;
      else if (plan.within(s, j.preload0 - 2000.0, j.table0 + 1000.0))
        w = kKickerRunUpWeight;
    } else if (plan.kind->type == TRACKTYPE_FREESTYLE && j.shape == JumpShape::tableTop && !j.aiMarked &&
               plan.within(s, j.face0 - kParkTableEaseBefore, j.table0)) {
      w = kParkTableFaceWeight;
    } else if (j.shape == JumpShape::spine && plan.within(s, j.face0 - kKickerEaseBefore, j.table0)) {
      w = kParkSpineFaceWeight;
    }
  }
  return w;
}

// Whether the line's point at s lies on or near a big kicker (from before its
// pre-load zone to past its climb out).
bool nearKicker(const TrackPlan& plan, double s) {
  for (const JumpPlan& j : plan.jumps)
    if (j.shape == JumpShape::knoll && plan.within(s, j.preload0 - 3000.0, j.end + 1000.0)) return true;
  return false;
}

}  // namespace

bool trackLineBlock(const TrackPlan& plan, std::vector<uint8_t>& out, std::string* error) {
  const int tiles = plan.kind->tilesASide * plan.kind->tilesASide;
  std::vector<qmbuild::SplineRecord> records(9);
  for (int line = 0; line < 9; ++line) {
    qmbuild::SplineRecord& r = records[size_t(line)];
    r.present = true;
    r.loopConnect = 1;
    const double offset = qmbuild::trackLineOffset(line);
    const int n = plan.points + 2;
    std::vector<double> xs(static_cast<size_t>(n)), zs(xs), ys(xs);
    std::vector<float> ws(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      const double s = double(i) * plan.spacing;
      double x, z;
      plan.line.at(s, offset, x, z);
      const float w = lineWeight(plan, s);
      double y = groundHeight(plan, x, z);
      // The riders' lines run along the kicker's throw over its knoll; line 0 keeps to the ground.
      if (const JumpPlan* j = plan.jumpAt(s))
        if (line != 0 && j->shape == JumpShape::knoll) y = std::max(y, kickerFlight(plan, *j, plan.wrap(s)));
      xs[size_t(i)] = x;
      zs[size_t(i)] = z;
      ys[size_t(i)] = y;
      ws[size_t(i)] = w;
    }
    if (line == 0) {
      // Over a big kicker line 0 bridges the face and the pit: the ground's upper envelope at
      // kLineZeroGrade (each point the highest of the ground's heights near the kicker less the grade
      // times the way between), so no chord climbs or falls steeper than that.
      std::vector<double> bridged = ys;
      for (int i = 0; i < n; ++i) {
        if (!nearKicker(plan, double(i) * plan.spacing)) continue;
        for (int k = 0; k < n; ++k)
          if (nearKicker(plan, double(k) * plan.spacing))
            bridged[size_t(i)] =
                std::max(bridged[size_t(i)], ys[size_t(k)] - kLineZeroGrade * std::fabs(double(i - k)) * plan.spacing);
      }
      ys = bridged;
    }
    for (int i = 0; i < n; ++i)
      r.points.push_back(qmbuild::toFileUnits(float(xs[size_t(i)]), float(-ys[size_t(i)]), float(zs[size_t(i)]),
                                              ws[size_t(i)], float(kGridSize), tiles));
  }
  records[0].lapWayPoint = kLapWayPoint;
  records[0].startLapped = true;
  return qmbuild::writeSplineBlock(records, float(kGridSize), tiles, out, error);
}

}  // namespace tracks
