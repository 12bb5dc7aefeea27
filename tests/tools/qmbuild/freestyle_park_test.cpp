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
// over the ground its plan lays (sampled along the line, in steps of a
// sixtieth of a second) from its lip at the angle riders leave it at, at the
// park's racing speed, 10 % slower and 15 % faster: each comes down on the
// knoll's landing, past its top and before its bottom curve's end, along the
// ground: no faster into it (along its normal) than kKnollInto, where the
// knoll that eased from 40 to 24 degrees took them at 20-25 m/s and sank a
// wheel. The racing speed stays up 2.2 s or more, the faster rider 2.7 s (a
// computer bike's speed cap in the air stretches the fastest riders' flights
// to the award's 3 s and more).
TEST(TrackLayouts, TheParkKickerLandsRidersAlongItsKnoll) {
  constexpr double kG = 1510.74, kDegree = 3.14159265358979 / 180.0;
  constexpr double kKnollInto = 1550.0;  // units/s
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
    struct Throw {
      double speed, air;  // times the racing speed; the least air (s)
    };
    for (const Throw& th : {Throw{0.9, 1.9}, Throw{1.0, 2.2}, Throw{1.15, 2.7}}) {
      SCOPED_TRACE(th.speed);
      const double vx = th.speed * kKickerSpeed * std::cos(a), vy = th.speed * kKickerSpeed * std::sin(a);
      double t = 10.0;
      for (int tick = 1; tick < 600; ++tick) {
        const double u = tick / 60.0;
        if (lip + vy * u - kG * u * u / 2 <= groundAt(j.table0 + vx * u)) {
          t = u;
          break;
        }
      }
      const double s = j.table0 + vx * t, fall = (groundAt(s - 50.0) - groundAt(s + 50.0)) / 100.0;
      const double slope = std::atan(fall), down = kG * t - vy;
      const double into = down * std::cos(slope) - vx * std::sin(slope);
      std::printf("%s x%.2f: %.2f s, touchdown %.1f m past the lip, ground falling %.2f, %.1f m/s into it\n",
                  track.code, th.speed, t, (s - j.table0) / 100.0, fall, into / 100.0);
      EXPECT_GE(t, th.air) << "the kicker's air";
      EXPECT_GE(s, j.landing0) << "short of the landing";
      EXPECT_LT(s, j.landing1) << "past the landing's bottom";
      EXPECT_LE(into, kKnollInto) << "into the ground, " << (s - j.table0) / 100.0 << " m past the lip";
    }
  }
  EXPECT_EQ(parks, 4) << "f01-f04";
}

// A nitro fired on the big kicker's run-up carried riders into its face at
// 43 m/s (their look along the heading for a face ahead can miss it) and far
// past its landing: every park's nitro stretch lies off the kicker's straight.
TEST(TrackLayouts, TheParkNitroStretchLiesOffTheKickersStraight) {
  int parks = 0;
  for (const TrackKind& track : trackKinds()) {
    if (track.type != TRACKTYPE_FREESTYLE) continue;
    SCOPED_TRACE(track.code);
    ++parks;
    const TrackPlan& plan = trackPlan(track);
    ASSERT_LT(plan.nitro0, plan.nitro1) << "no nitro stretch";
    for (const JumpPlan& j : plan.jumps) {
      if (j.shape != JumpShape::knoll) continue;
      for (const TrackLine::Span& span : plan.line.spans()) {
        if (!span.straight || span.s0 > j.face0 || j.face0 >= span.s0 + span.length) continue;
        EXPECT_FALSE(plan.nitro1 > span.s0 && plan.nitro0 < span.s0 + span.length)
            << "the nitro at " << plan.nitro0 << " on the kicker's straight from " << span.s0;
      }
    }
  }
  EXPECT_EQ(parks, 4) << "f01-f04";
}

// A park's computer riders' marks lie on jumps other than its kicker (a stunt
// picked off the kicker's face is never performed), the first two of its
// kicker line, and those keep their wanted tables, the way from its lip to its landing's end
// a rider weighs a stunt against. Every park is a park: its big kicker, a
// kicker line of two or three table tops in a row on one straight (20 m
// apart), and a spine whose far face, its landing, reaches its throw.
TEST(TrackLayouts, EveryParkHasAKickerLineAndASpine) {
  constexpr double kG = 1510.74;
  int parks = 0;
  for (const TrackKind& track : trackKinds()) {
    if (track.type != TRACKTYPE_FREESTYLE) continue;
    SCOPED_TRACE(track.code);
    ++parks;
    const TrackPlan& plan = trackPlan(track);
    ASSERT_FALSE(plan.jumps.empty()) << "the plan failed";
    ASSERT_EQ(track.aiJumps.size(), 2u);
    for (const int m : track.aiJumps) {
      ASSERT_LT(size_t(m), plan.jumps.size());
      const JumpPlan& j = plan.jumps[size_t(m)];
      EXPECT_TRUE(j.aiMarked);
      EXPECT_EQ(j.shape, JumpShape::tableTop) << "a mark off the kicker line";
      EXPECT_GE(j.landing0 - j.table0, wantedTable(track, j.skill) - 1.0) << "a marked jump's table cut";
    }
    const JumpPlan& marked = plan.jumps[size_t(track.aiJumps[0])];
    EXPECT_GE(track.kickerLine, 2);
    EXPECT_LE(track.kickerLine, 3);
    ASSERT_EQ(int(plan.jumps.size()), track.kickerLine + 2);
    int kickers = 0, spines = 0, line = 0;
    for (const JumpPlan& j : plan.jumps) {
      kickers += j.shape == JumpShape::knoll ? 1 : 0;
      line += j.shape == JumpShape::tableTop ? 1 : 0;
      if (j.shape != JumpShape::spine) continue;
      ++spines;
      EXPECT_EQ(j.skill, kSpineSkill);
      EXPECT_NEAR(j.landing0 - j.table0, kSpineCrest, 1e-6) << "the spine's crest";
      // Thrown off the face at the park's take-off speed: down on the far face, before its foot.
      const double angle = std::atan(j.height / ((j.table0 - j.face0) * (1.0 - kFaceCurve / 2.0)));
      const double reach = j.table0 + 2350.0 * 2350.0 * std::sin(2 * angle) / kG;
      EXPECT_GT(reach, j.landing0);
      EXPECT_LT(reach, j.landing1);
    }
    EXPECT_EQ(kickers, 1);
    EXPECT_EQ(spines, 1);
    EXPECT_EQ(line, track.kickerLine);
    // The line: its table tops one after another on one straight, kJumpMargin or more apart.
    double s0 = -1.0, s1 = -1.0;
    for (const TrackLine::Span& span : plan.line.spans())
      if (span.straight && span.s0 <= marked.preload0 && marked.end <= span.s0 + span.length)
        s0 = span.s0, s1 = span.s0 + span.length;
    ASSERT_GE(s0, 0.0) << "the marked jump off a straight";
    int onIt = 0;
    for (const JumpPlan& j : plan.jumps)
      if (j.shape == JumpShape::tableTop && j.preload0 >= s0 && j.end <= s1) ++onIt;
    EXPECT_EQ(onIt, track.kickerLine) << "the kicker line in a row on one straight";
  }
  EXPECT_EQ(parks, 4) << "f01-f04";
}

}  // namespace
