// A freestyle park's big kicker (tools/qmbuild/tracks/freestyle_park.h)
// thrown over the ground its plan lays. The kicker's own bounds (lip,
// length, knoll, pit, sides) are checked beside the other jumps' in
// track_worlds_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "tools/qmbuild/tracks/centre_line.h"
#include "tools/qmbuild/tracks/freestyle_park.h"
#include "tools/qmbuild/tracks/heights.h"
#include "tools/qmbuild/tracks/track_kinds.h"

namespace {

using namespace tracks;

// Every park's big kicker, the hand-laid park's as the grown ones', thrown
// over the ground the plan lays (sampled along the line, in steps of a
// sixtieth of a second) from its lip at the angle and speed riders leave it
// at, and 15% faster: the rider stays up 3 s and comes down on the knoll's
// falling landing, past its top and before its bottom, where the ground falls
// at least half the landing's slope.
TEST(TrackLayouts, TheParkKickerKeepsRidersUpThreeSeconds) {
  constexpr double kG = 1510.74, kDegree = 3.14159265358979 / 180.0;
  int parks = 0;
  for (const TrackKind& track : trackKinds()) {
    if (track.type != TRACKTYPE_FREESTYLE) continue;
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
  EXPECT_EQ(parks, 4) << "f01-f04";
}

// A park's computer riders' mark lies on a jump other than its kicker (a stunt
// picked off the kicker's face is never performed), and that jump keeps its
// wanted table, the way from its lip to its landing's end a rider weighs a
// stunt against; the hand-laid park keeps its run of two long straights, the
// kicker on the far one.
TEST(TrackLayouts, TheParksMarkLiesOnAFullTableOffTheKicker) {
  for (const TrackKind& track : trackKinds()) {
    if (track.type != TRACKTYPE_FREESTYLE) continue;
    SCOPED_TRACE(track.code);
    const TrackPlan& plan = trackPlan(track);
    ASSERT_EQ(track.aiJumps.size(), 1u);
    ASSERT_LT(size_t(track.aiJumps[0]), plan.jumps.size());
    const JumpPlan& marked = plan.jumps[size_t(track.aiJumps[0])];
    EXPECT_TRUE(marked.aiMarked);
    EXPECT_NE(marked.shape, JumpShape::knoll) << "the mark on the kicker";
    EXPECT_GE(marked.landing0 - marked.table0, wantedTable(track, marked.skill) - 1.0) << "the marked jump's table cut";
    if (track.seed != 0) continue;
    std::vector<TrackLine::Span> straights;
    for (const TrackLine::Span& span : plan.line.spans())
      if (span.straight) straights.push_back(span);
    ASSERT_EQ(straights.size(), 5u) << "four corners (the start straight in two, either side of the grid)";
    const JumpPlan& kicker = *std::find_if(plan.jumps.begin(), plan.jumps.end(),
                                           [](const JumpPlan& j) { return j.shape == JumpShape::knoll; });
    EXPECT_GE(straights[2].length, 20000.0);
    EXPECT_TRUE(kicker.preload0 >= straights[2].s0 && kicker.end <= straights[2].s0 + straights[2].length)
        << "the kicker on the far straight";
    for (const JumpPlan& j : plan.jumps) {
      if (&j != &kicker) {
        EXPECT_LE(j.end, straights[0].length) << "another jump off the start straight";
      }
    }
  }
}

}  // namespace
