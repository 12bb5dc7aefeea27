// A grown freestyle park's big kicker (tools/qmbuild/tracks/freestyle_park.h)
// thrown over the ground its plan lays. The kicker's own bounds (lip,
// length, knoll, pit, sides) are checked beside the other jumps' in
// track_worlds_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/qmbuild/tracks/centre_line.h"
#include "tools/qmbuild/tracks/freestyle_park.h"
#include "tools/qmbuild/tracks/heights.h"
#include "tools/qmbuild/tracks/track_kinds.h"

namespace {

using namespace tracks;

// A grown park's big kicker, thrown over the ground the plan lays (sampled
// along the line, in steps of a sixtieth of a second) from its lip at the
// angle and speed riders leave it at, and 15% faster: the rider stays up 3 s
// and comes down on the knoll's falling landing, past its top and before its
// bottom, where the ground falls at least half the landing's slope.
TEST(TrackLayouts, TheParkKickerKeepsRidersUpThreeSeconds) {
  constexpr double kG = 1510.74, kDegree = 3.14159265358979 / 180.0;
  int parks = 0;
  for (const TrackKind& track : trackKinds()) {
    if (!grownPark(track)) continue;
    SCOPED_TRACE(track.code);
    ++parks;
    const TrackPlan& plan = trackPlan(track);
    const auto kicker = std::find_if(plan.jumps.begin(), plan.jumps.end(),
                                     [](const JumpPlan& j) { return j.shape == JumpShape::knoll; });
    ASSERT_NE(kicker, plan.jumps.end()) << "no big kicker";
    const JumpPlan& j = *kicker;
    const auto groundAt = [&](double s) {
      double x, z;
      plan.line.at(s, 0.0, x, z);
      return groundHeight(plan, x, z);
    };
    const double lip = baseHeight(track) + j.height, a = kKickerThrowDegrees * kDegree;
    for (const double faster : {1.0, 1.15}) {
      SCOPED_TRACE(faster);
      const double vx = faster * kKickerSpeed * std::cos(a), vy = faster * kKickerSpeed * std::sin(a);
      double t = 10.0;
      for (int tick = 1; tick < 600; ++tick) {
        const double u = tick / 60.0;
        if (lip + vy * u - kG * u * u / 2 <= groundAt(j.table0 + vx * u)) {
          t = u;
          break;
        }
      }
      const double s = j.table0 + vx * t, fall = (groundAt(s - 50.0) - groundAt(s + 50.0)) / 100.0;
      std::printf("%s x%.2f: %.2f s, touchdown %.1f m past the lip, ground falling %.2f\n", track.code, faster, t,
                  (s - j.table0) / 100.0, fall);
      EXPECT_GE(t, 3.0) << "the kicker's air";
      EXPECT_GE(s, j.landing0) << "short of the landing";
      EXPECT_GE(fall, kKnollLanding / 2) << "past the landing's slope, " << (s - j.table0) / 100.0 << " m past the lip";
    }
  }
  EXPECT_GE(parks, 3);
}

}  // namespace
