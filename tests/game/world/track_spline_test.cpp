// Track lines: refused points, times, the fitted shape, the look-ahead
// direction, tangent tweaks, and matching a rider's position to a time.
#include "game/world/track_spline.h"

#include <gtest/gtest.h>

#include <cmath>

namespace track_spline_test {
namespace {

// Puts CQMSpline through its order of use: points are added, MakeCurrentPointsIntoSpline turns
// them into a line with a time at each point, and only then are positions, directions and matches
// asked for. The lines are simple enough to work by hand; on the straight one a point's time
// equals its z. Matching takes an acceptance callback, so two stubs with fixed answers stand in
// for it. Binding needs both lines fitted first.
constexpr float kTol = 1e-4f;

bool acceptAlways(float&, float&, float, float, int) { return true; }
bool refuseAlways(float&, float&, float, float, int) { return false; }

// (0, 0, 0), (300, 0, 400), (300, 0, 1400), w 100: times 0, 500, 1500.
void makeBend(CQMSpline& s) {
  // The chords are sqrt(300² + 400²) = 500 and 1000, which add up to the times 500 and 1500. The
  // helper returns void because ASSERT macros need that.
  ASSERT_TRUE(s.AddPoint(0, 0, 0, 100));
  ASSERT_TRUE(s.AddPoint(300, 0, 400, 100));
  ASSERT_TRUE(s.AddPoint(300, 0, 1400, 100));
  ASSERT_TRUE(s.MakeCurrentPointsIntoSpline());
}

// (0, 0, 1000k), k = 0..10, w 100, loop connect 1.
void makeStraight(CQMSpline& s) {
  for (int k = 0; k <= 10; ++k) ASSERT_TRUE(s.AddPoint(0, 0, 1000.0f * k, 100));
  ASSERT_TRUE(s.MakeCurrentPointsIntoSpline());
  // Matching that runs off the end at 10000 goes on from point 1, whose time is 1000.
  s.m_LoopConnect = 1;
}

TEST(TrackSpline, AddPointRefusals) {
  CQMSpline s;
  EXPECT_FALSE(s.AddPoint(0, 0, 0, 0.0f));
  EXPECT_FALSE(s.AddPoint(0, 0, 0, -1.0f));
  ASSERT_TRUE(s.AddPoint(0, 0, 0, 1.0f));
  // The refused point takes no slot, so the loop below still has to add 62 points to reach 64.
  EXPECT_FALSE(s.AddPoint(0.999f, 0, 0, 1.0f)) << "closer than 1.0";
  EXPECT_TRUE(s.AddPoint(1.0f, 0, 0, 1.0f));
  for (int k = 2; k < 64; ++k) ASSERT_TRUE(s.AddPoint(float(k), 0, 0, 1.0f));
  EXPECT_FALSE(s.AddPoint(100.0f, 0, 0, 1.0f)) << "full";
  EXPECT_EQ(s.m_curNumPoints, 64);
  ASSERT_TRUE(s.SetMaxNumPoints(80));
  EXPECT_EQ(s.m_curNumPoints, 64) << "growing keeps the points";
  EXPECT_TRUE(s.AddPoint(100.0f, 0, 0, 1.0f));
}

TEST(TrackSpline, TwoPointsTakeDistanceOverMeanWeight) {
  CQMSpline s;
  ASSERT_TRUE(s.AddPoint(0, 0, 0, 2));
  ASSERT_TRUE(s.AddPoint(300, 0, 400, 2));
  ASSERT_TRUE(s.MakeCurrentPointsIntoSpline());
  // The chord is 500 and the mean weight 2, so 500 / 2 = 250. With three points the weight does
  // not divide the times.
  EXPECT_NEAR(s.GetPointTime(1), 250.0f, kTol);
}

TEST(TrackSpline, ThreePointsFollowTheChords) {
  CQMSpline s;
  makeBend(s);
  EXPECT_FLOAT_EQ(s.GetPointTime(0), 0.0f);
  EXPECT_FLOAT_EQ(s.GetPointTime(1), 500.0f);
  EXPECT_FLOAT_EQ(s.GetPointTime(2), 1500.0f);
  EXPECT_FLOAT_EQ(s.GetPointTime(3), 0.0f) << "an unwritten slot";
  EXPECT_FLOAT_EQ(s.GetPointTime(64), -1.0f);
  EXPECT_NEAR(s.m_Splines[CQMSpline::kX].m_n_sub_i[1], 0.1f, kTol) << "fitted by parameter spacing";

  float x, y, z, dx, dy, dz;
  ASSERT_TRUE(s.GetVControlledPointNDir(250.0f, 1.0f, x, y, z, dx, dy, dz));
  // A cubic from 0 to 300 over a time of 500 with end slopes 0.6 and 0.1 has 150 + 500 / 8 * (0.6
  // - 0.1) = 181.25 at its middle.
  EXPECT_NEAR(x, 181.25f, kTol);
  EXPECT_NEAR(y, 0.0f, kTol);
  EXPECT_NEAR(z, 236.4583f, 1e-3f);
  EXPECT_NEAR(dx, 60.40501f, 1e-3f);
  EXPECT_NEAR(dy, 0.0f, kTol);
  EXPECT_NEAR(dz, 79.69463f, 1e-3f);
  // The direction has the length of the points' weight, 100, and is not a unit vector.
  EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 100.0f, 1e-3f);
  EXPECT_FALSE(s.GetVControlledPointNDir(0.0f, 1.0f, x, y, z, dx, dy, dz)) << "time 0 of three points";
  EXPECT_FALSE(s.GetVControlledPointNDir(1500.5f, 1.0f, x, y, z, dx, dy, dz));
}

// At a line's very end time the look-ahead has nowhere to go: halving it towards the time stalls one
// float step past it, where the midpoint rounds back up. The answer must come back, whichever way
// the end time's last bit lies.
TEST(TrackSpline, TheLookAheadAtTheLinesEndTimeEnds) {
  // Three neighbouring floats, about 0.00012 apart, give both an even and an odd last bit, which
  // decides how a midpoint rounds.
  for (const float end : {1500.0f, std::nextafter(1500.0f, 2000.0f), std::nextafter(std::nextafter(1500.0f, 2000.0f), 2000.0f)}) {
    SCOPED_TRACE(end);
    CQMSpline s;
    ASSERT_TRUE(s.AddPoint(0, 0, 0, 1));
    ASSERT_TRUE(s.AddPoint(0, 0, 500, 1));
    ASSERT_TRUE(s.AddPoint(0, 0, end, 1));
    ASSERT_TRUE(s.MakeCurrentPointsIntoSpline());
    // The equality must be exact: one float step off, and the query below would no longer sit on
    // the end time.
    ASSERT_EQ(s.GetPointTime(2), end);
    float x, y, z, dx, dy, dz;
    EXPECT_FALSE(s.GetVControlledPointNDir(end, 1.0f, x, y, z, dx, dy, dz));
    EXPECT_TRUE(s.GetVControlledPointNDir(end - 100.0f, 1.0f, x, y, z, dx, dy, dz)) << "short of the end: a direction";
  }
}

TEST(TrackSpline, TweakSetsTheTangentAtTheLinesSpeed) {
  CQMSpline s;
  makeBend(s);
  s.TweakPoint(1, 0.6f, 0.0f, 0.8f);
  // The direction (0.6, 0, 0.8) has length 1, so dividing each slope by its component gives back
  // the speed, which must agree on both axes.
  const float vx = s.m_Splines[CQMSpline::kX].m_n_sub_i[1] / 0.6f;
  const float vz = s.m_Splines[CQMSpline::kZ].m_n_sub_i[1] / 0.8f;
  EXPECT_NEAR(vx, vz, kTol);
  EXPECT_NEAR(vx, 0.2386f, 0.02f * 0.2386f);
  EXPECT_FLOAT_EQ(s.m_Splines[CQMSpline::kY].m_n_sub_i[1], 0.0f);
  s.TweakPoint(3, 1.0f, 1.0f, 1.0f);  // past the points: nothing
  s.TweakPoint(-1, 1.0f, 1.0f, 1.0f);
}

TEST(TrackSpline, MatchingARider) {
  CQMSpline s;
  makeStraight(s);
  struct Case {
    const char* what;
    float t, z, result, tol;
  };
  // The step starts at 15 and grows by 1.072 each time. 1719.891 is 1200 plus 18 such steps, and
  // 2353.168 is 1200 plus 27. From 9900 five steps reach 9986.6; the sixth, 21.24, would pass
  // 10000 and is added to the loop point's 1000 instead.
  const Case cases[] = {
      {"walks to the rider", 1200.0f, 1800.0f, 1719.891f, 1e-2f},
      {"walks further with a growing step", 1200.0f, 2400.0f, 2353.168f, 1e-2f},
      {"past the middle of the next segment: the segment's end", 1200.0f, 2600.0f, 2000.0f, kTol},
      {"behind: stays", 1000.0f, 900.0f, 1000.0f, kTol},
      {"off the end: the loop point's time plus the grown step", 9900.0f, 10500.0f,
       1000.0f + 15.0f * std::pow(1.072f, 5.0f), 1e-2f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(s.GetNewMatchTimeXZ(c.t, 15.0f, 0.0f, c.z, acceptAlways, 0), c.result, c.tol);
  }
  // The rider is 600 ahead, far enough to walk to, so only the refusal keeps the time where it
  // was.
  for (float t : {1200.0f, 5000.0f})
    EXPECT_FLOAT_EQ(s.GetNewMatchTimeXZ(t, 15.0f, 0.0f, t + 600.0f, refuseAlways, 0), t);
}

TEST(TrackSpline, BindMapsTheControlsTimeOntoAParallelLine) {
  CQMSpline control, beside;
  makeStraight(control);
  // Same z values as the control, 150 to the side, so equal times mark points abreast and the
  // mapping should return its input.
  for (int k = 0; k <= 10; ++k) ASSERT_TRUE(beside.AddPoint(150.0f, 0, 1000.0f * k, 100));
  ASSERT_TRUE(beside.MakeCurrentPointsIntoSpline());
  ASSERT_TRUE(beside.Bind(&control));
  EXPECT_FLOAT_EQ(control.m_bind_interval, 1.0f);
  for (float t : {1000.0f, 4500.0f, 9000.0f}) {
    SCOPED_TRACE(t);
    EXPECT_NEAR(beside.GetMyTimeFromControl(t), t, 2.0f);
  }
  // Just past the control's end time of 10000, where -1 stands for no match.
  EXPECT_FLOAT_EQ(beside.GetMyTimeFromControl(10001.0f), -1.0f);
  CQMSpline empty;
  EXPECT_FALSE(beside.Bind(&empty));
}

}  // namespace

}  // namespace track_spline_test
