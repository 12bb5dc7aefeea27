// The one-dimensional curve under the track lines: the clamped fit's slopes
// and values, the monotonic rule, the ends of the parameter range, refused
// knots and the segment hint.
#include "game/world/parametric_spline.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

// Checks a curve that is built in two steps, knots through AddPoint and then a fit by
// MakeCurrentPointsIntoSpline, and sampled afterwards. AddPoint takes the value first and the
// parameter second. A lookup returns false outside the range; otherwise it gives the value and,
// except on a nearly flat segment, the index of the knot ending the segment and the fraction of
// the way through it. Several tests use the line value = t, where the expected numbers are easy to
// follow.
constexpr float kTol = 1e-4f;

// value = t at t = 0..n-1, clamped fit with slopes (1, 1).
void makeIdentity(CParametricSpline& s, int n) {
  // A failing ASSERT leaves only this helper; the calling test runs on.
  for (int k = 0; k < n; ++k) ASSERT_TRUE(s.AddPoint(float(k), float(k)));
  ASSERT_TRUE(s.MakeCurrentPointsIntoSpline(1.0f, 1.0f, false, nullptr));
}

float at(const CParametricSpline& s, float t) {
  float v = -99.0f, f = 0.0f;
  int i = 0;
  // A refused lookup is reported with its t by EXPECT, since ASSERT needs a function returning
  // void.
  EXPECT_TRUE(s.OptimizedGetPointOnSpline(t, v, i, f)) << t;
  return v;
}

TEST(ParametricSpline, ClampedFitOfAStraightLineFlattensAtTheKnots) {
  struct Case {
    int knots;
    std::vector<float> interior;
  };
  // The interior slopes belong to knots 1 to knots - 2, hence the k + 1 below. The two end knots
  // keep the slopes passed to the fit.
  const Case cases[] = {{3, {0.25f}}, {4, {0.4f, 0.4f}}, {5, {0.357778f, 0.568889f, 0.366667f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.knots);
    CParametricSpline s;
    makeIdentity(s, c.knots);
    EXPECT_FLOAT_EQ(s.m_n_sub_i[0], 1.0f);
    EXPECT_FLOAT_EQ(s.m_n_sub_i[c.knots - 1], 1.0f);
    for (size_t k = 0; k < c.interior.size(); ++k) EXPECT_NEAR(s.m_n_sub_i[k + 1], c.interior[k], kTol) << k;
  }

  CParametricSpline s;
  makeIdentity(s, 4);
  float v = 0.0f, f = 0.0f;
  int i = 0;
  ASSERT_TRUE(s.OptimizedGetPointOnSpline(1.25f, v, i, f));
  // This is the cubic Hermite value a quarter of the way from knot 1 to knot 2, both with slope
  // 0.4: 0.84375 * 1 + 0.15625 * 2 + 0.4 * (0.140625 - 0.046875) = 1.19375.
  EXPECT_NEAR(v, 1.19375f, kTol);
  EXPECT_EQ(i, 2);
  EXPECT_NEAR(f, 0.25f, kTol);
  // Halfway along, the two equal slopes cancel out, which leaves the mean of 1 and 2.
  EXPECT_NEAR(at(s, 1.5f), 1.5f, kTol);
  EXPECT_NEAR(at(s, 2.0f), 2.0f, kTol) << "through the knot";
}

TEST(ParametricSpline, MonotonicRuleTakesTheSignedSmallerSecant) {
  CParametricSpline s;
  const float values[] = {3.0f, 1.0f, 0.0f};
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(s.AddPoint(values[k], float(k)));
  // The end slopes of 5 must not survive the monotonic rule: the secants are -2 and -1, and each
  // end takes the secant of its only segment.
  ASSERT_TRUE(s.MakeCurrentPointsIntoSpline(5.0f, 5.0f, true, nullptr));
  EXPECT_FLOAT_EQ(s.m_n_sub_i[0], -2.0f);
  EXPECT_FLOAT_EQ(s.m_n_sub_i[1], -2.0f) << "the steeper of -2 and -1";
  EXPECT_FLOAT_EQ(s.m_n_sub_i[2], -1.0f);
  EXPECT_EQ(s.m_bMonotonic, 1);
}

TEST(ParametricSpline, EndsOfTheParameterRange) {
  CParametricSpline four;
  makeIdentity(four, 4);
  float v = 0.0f, f = 0.0f;
  int i = 0;
  EXPECT_FALSE(four.OptimizedGetPointOnSpline(0.0f, v, i, f)) << "the first knot lies outside 3+ knots";
  EXPECT_FALSE(four.OptimizedGetPointOnSpline(3.01f, v, i, f));
  // The last parameter is still inside the range, as the end of the last segment, so its fraction
  // is 1.
  ASSERT_TRUE(four.OptimizedGetPointOnSpline(3.0f, v, i, f));
  EXPECT_NEAR(v, 3.0f, kTol);
  EXPECT_NEAR(f, 1.0f, kTol);

  CParametricSpline two;
  ASSERT_TRUE(two.AddPoint(7.0f, 2.0f));
  ASSERT_TRUE(two.AddPoint(9.0f, 4.0f));
  ASSERT_TRUE(two.MakeCurrentPointsIntoSpline(0.0f, 0.0f, false, nullptr));
  // With just two knots the first one does belong to the range, here 2 to 4.
  ASSERT_TRUE(two.OptimizedGetPointOnSpline(2.0f, v, i, f));
  EXPECT_FLOAT_EQ(v, 7.0f);
  EXPECT_FALSE(two.OptimizedGetPointOnSpline(1.99f, v, i, f));

  CParametricSpline one;
  ASSERT_TRUE(one.AddPoint(1.0f, 1.0f));
  // A single knot forms no segment, so the fit fails and so does the lookup after it.
  EXPECT_FALSE(one.MakeCurrentPointsIntoSpline(0.0f, 0.0f, false, nullptr));
  EXPECT_FALSE(one.OptimizedGetPointOnSpline(1.0f, v, i, f));
}

TEST(ParametricSpline, RefusedKnotsChangeNothing) {
  CParametricSpline s;
  ASSERT_TRUE(s.AddPoint(5.0f, 2.0f));
  ASSERT_TRUE(s.AddPoint(1.0f, 0.0f));
  EXPECT_FALSE(s.AddPoint(9.0f, 2.0f)) << "a duplicate parameter";
  ASSERT_EQ(s.m_curNumPoints, 2);
  // The knot at 0 was added second but is stored first, which moves the value 5 to index 1.
  EXPECT_FLOAT_EQ(s.m_pPointArray[0].t, 0.0f) << "kept in parameter order";
  EXPECT_FLOAT_EQ(s.m_pPointArray[1].x, 5.0f);

  CParametricSpline full;
  for (int k = 0; k < 64; ++k) ASSERT_TRUE(full.AddPoint(float(k), float(k)));
  ASSERT_TRUE(full.MakeCurrentPointsIntoSpline(1.0f, 1.0f, false, nullptr));
  EXPECT_FALSE(full.AddPoint(-1.0f, -1.0f)) << "64 knots after construction";
  EXPECT_EQ(full.m_curNumPoints, 64);
  // A refused knot leaves the earlier fit usable.
  EXPECT_EQ(full.m_bSplineValid, 1);
}

TEST(ParametricSpline, GrowingKeepsTheKnots) {
  CParametricSpline s;
  for (int k = 0; k < 64; ++k) ASSERT_TRUE(s.AddPoint(float(k), float(k)));
  EXPECT_FALSE(s.AddPoint(64.0f, 64.0f));
  // AddPoint does not enlarge the array itself: the 65th knot is refused until the limit is
  // raised.
  ASSERT_TRUE(s.SetMaxNumPoints(100));
  EXPECT_TRUE(s.AddPoint(64.0f, 64.0f));
  ASSERT_EQ(s.m_curNumPoints, 65);
  ASSERT_TRUE(s.MakeCurrentPointsIntoSpline(1.0f, 1.0f, false, nullptr));
  EXPECT_NEAR(at(s, 40.0f), 40.0f, kTol);
  EXPECT_FALSE(s.SetMaxNumPoints(-1));
}

TEST(ParametricSpline, AFlatSegmentLeavesTheHintAsGiven) {
  CParametricSpline s;
  // The count before each insertion serves as the parameter, giving t = 0, 1, 2, 3. From t = 1 to
  // 2 the value rises by only 0.0005, which counts as flat.
  for (float x : {0.0f, 1.0f, 1.0005f, 2.0f}) ASSERT_TRUE(s.AddPoint(x, float(s.m_curNumPoints)));
  ASSERT_TRUE(s.MakeCurrentPointsIntoSpline(1.0f, 1.0f, false, nullptr));
  float v = 0.0f, f = 0.77f;
  // Neither 9 nor 0.77 fits a lookup at 1.5, which would give 2 and 0.5, so a write would show.
  int i = 9;
  ASSERT_TRUE(s.OptimizedGetPointOnSpline(1.5f, v, i, f));
  EXPECT_EQ(i, 9);
  EXPECT_FLOAT_EQ(f, 0.77f);
  i = 0;
  ASSERT_TRUE(s.OptimizedGetPointOnSpline(0.5f, v, i, f));
  EXPECT_EQ(i, 1);
  EXPECT_NEAR(f, 0.5f, kTol);
}

}  // namespace
