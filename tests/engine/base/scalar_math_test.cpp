/*
 * Checks the scalar maths against the standard library within measured error bounds, and against
 * exact values at the edges. The sine table is tested first on its own entries, then through the
 * functions that read it. Out-of-range input is expected to give a defined result: conversions
 * saturate, arc functions clamp, and the double functions return fixed overflow values. Where an
 * edge table holds a tolerance of zero, the result must match exactly.
 */
#include "engine/base/scalar_math.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <numbers>

namespace {

const float kPi = std::bit_cast<float>(0x40490FDBu);
const float kHalfPi = std::bit_cast<float>(0x3FC90FDBu);
const float kTableStep = std::bit_cast<float>(0x3AC90FDBu);

TEST(SinTable, HoldsTruncatedEntries) {
  struct Entry {
    int index;
    int value;
  };
  // Entry 1 is 32000 * sin(pi / 2048), about 49.09, cut to 49. Entry 4095 is its mirror and must
  // be -49, as rounding down would give -50.
  const Entry entries[] = {{0, 0}, {1, 49}, {512, 22627}, {1024, 32000}, {2048, 0}, {3072, -32000}, {4095, -49}};
  for (const Entry& e : entries) EXPECT_EQ(x_SinTable[e.index], e.value) << "entry " << e.index;
}

TEST(SinTable, EveryEntryIsTheSineCutTowardZero) {
  for (int i = 0; i < kSinTableSize; ++i) {
    // The angle is multiplied out as a float before the sine is taken in double, so it carries a
    // float's rounding. The small slack below allows for that.
    const double exact = 32000.0 * std::sin(static_cast<double>(static_cast<float>(i) * kTableStep));
    const int entry = x_SinTable[i];
    // Never rounded away from zero, and less than one unit (plus float slack) short.
    EXPECT_LE(std::abs(entry), std::abs(exact) + 0.01) << i;
    EXPECT_GT(std::abs(entry), std::abs(exact) - 1.01) << i;
    if (entry != 0) {
      EXPECT_EQ(entry > 0, exact > 0) << i;
    }
  }
}

TEST(SinTable, FastSineFollowsTheTableWithinOneStep) {
  // The stride is about eight table steps but not a whole number of them, so samples fall at
  // varying places between entries. The range covers just over three turns each way, which
  // exercises wrapping and negative angles.
  for (float a = -20.0f; a <= 20.0f; a += 0.0123f) {
    // The angle is cut to its entry: at most one step of angle plus one unit of value off.
    EXPECT_NEAR(x_sin(a), std::sin(a), 0.0016 + 1.0 / 32000) << a;
    EXPECT_NEAR(x_cos(a), std::cos(a), 0.0016 + 1.0 / 32000) << a;
    float s = 0.0f, c = 0.0f;
    x_sincos(a, &s, &c);
    EXPECT_EQ(s, x_sin(a)) << a;
    EXPECT_EQ(c, x_cos(a)) << a;
  }
}

TEST(SinTable, HugeAndNonFiniteAnglesStayInTheTable) {
  // The index conversion saturates instead of being undefined; any entry will do.
  for (float a : {1e12f, -1e12f, INFINITY, -INFINITY, NAN}) {
    EXPECT_LE(std::fabs(x_sin(a)), 1.0f) << a;
    EXPECT_LE(std::fabs(x_cos(a)), 1.0f) << a;
  }
}

TEST(ScalarMath, EdgeCases) {
  struct Case {
    const char* what;
    float got;
    float want;
    float tolerance;
  };
  // The angle -pi/2 is index -1024, which wraps to 4096 - 1024 = 3072. The remainder takes the
  // sign of the dividend: -7.5 is -3 * 2 - 1.5. Flooring 1e10 is limited by the 32-bit integer
  // range, and the wanted 2147483647 is itself rounded to 2^31 as a float.
  const Case cases[] = {
      {"x_sin(0)", x_sin(0.0f), 0.0f, 0.0f},
      {"x_sin(pi/2)", x_sin(kHalfPi), 1.0f, 0.0f},
      {"x_cos(0)", x_cos(0.0f), 1.0f, 0.0f},
      {"x_sin(-pi/2) reads entry 3072", x_sin(-kHalfPi), -1.0f, 0.0f},
      {"x_floor(-1)", x_floor(-1.0f), -1.0f, 0.0f},
      {"x_floor(-0.5)", x_floor(-0.5f), -1.0f, 0.0f},
      {"x_floor(2.7)", x_floor(2.7f), 2.0f, 0.0f},
      {"x_floor(-2.5)", x_floor(-2.5f), -3.0f, 0.0f},
      {"x_ceil(2.0)", x_ceil(2.0f), 2.0f, 0.0f},
      {"x_ceil(2.1)", x_ceil(2.1f), 3.0f, 0.0f},
      {"x_ceil(-0.5)", x_ceil(-0.5f), 0.0f, 0.0f},
      // Whole numbers stay put although a rounded float sum of the offset would reach the next.
      {"x_floor(-2.0)", x_floor(-2.0f), -2.0f, 0.0f},
      {"x_floor(-3.0)", x_floor(-3.0f), -3.0f, 0.0f},
      {"x_ceil(4.0)", x_ceil(4.0f), 4.0f, 0.0f},
      {"x_ceil(-3.0)", x_ceil(-3.0f), -3.0f, 0.0f},
      {"x_ceil(-2.5)", x_ceil(-2.5f), -2.0f, 0.0f},
      {"x_floor(1e10) saturates", x_floor(1e10f), 2147483647.0f, 0.0f},
      {"x_fmod(7.5, 2)", x_fmod(7.5f, 2.0f), 1.5f, 0.0f},
      {"x_fmod(-7.5, 2)", x_fmod(-7.5f, 2.0f), -1.5f, 0.0f},
      {"x_fmod(7.5, -2)", x_fmod(7.5f, -2.0f), 1.5f, 0.0f},
      {"x_asin(2) = x_asin(1)", x_asin(2.0f), x_asin(1.0f), 0.0f},
      {"x_asin(-2) = x_asin(-1)", x_asin(-2.0f), x_asin(-1.0f), 0.0f},
      {"x_asin(1)", x_asin(1.0f), kHalfPi, 0.0f},
      {"x_acos(1)", x_acos(1.0f), 0.0f, 1e-6f},
      {"x_atan2(1e-7, -1) snaps y", x_atan2(1e-7f, -1.0f), kPi, 0.0f},
      {"x_atan2(0, 0)", x_atan2(0.0f, 0.0f), 0.0f, 0.0f},
      {"x_atan2(1, 0)", x_atan2(1.0f, 0.0f), kHalfPi, 0.0f},
      {"x_atan2(-1, 1e-7) snaps x", x_atan2(-1.0f, 1e-7f), -kHalfPi, 0.0f},
      {"x_sqrt(9)", x_sqrt(9.0f), 3.0f, 0.0f},
      {"x_sqrt(-4) roots the magnitude", x_sqrt(-4.0f), 2.0f, 0.0f},
      {"x_fabs(-3)", x_fabs(-3.0f), 3.0f, 0.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.got, c.want, c.tolerance) << c.what;
}

TEST(ScalarMath, IntegerConversionsTruncateAndSaturate) {
  struct Case {
    float in;
    int32_t want;
  };
  // Both 3e9 and -3e9 lie outside 32 bits and stop at the nearest limit, NaN becomes 0, and -2^31
  // is exact in a float and still fits.
  const Case cases[] = {{2.9f, 2},           {-2.9f, -2},         {0.0f, 0},        {3e9f, INT32_MAX},
                        {-3e9f, INT32_MIN},  {INFINITY, INT32_MAX}, {NAN, 0},       {-2147483648.0f, INT32_MIN}};
  for (const Case& c : cases) EXPECT_EQ(f32_to_s32(c.in), c.want) << c.in;
  EXPECT_EQ(x_abs(-5), 5);
  EXPECT_EQ(x_abs(7), 7);
  EXPECT_EQ(x_abs(INT_MIN), INT_MIN);  // wraps as the processor does, no undefined negation
}

// A zero divisor hands back the dividend, where std::fmod would give NaN.
TEST(ScalarMath, FmodByZeroIsFinite) {
  EXPECT_EQ(x_fmod(5.0f, 0.0f), 5.0f);
  EXPECT_EQ(x_fmod(0.0f, 0.0f), 0.0f);
}

TEST(ScalarMath, ArcFunctionsMatchTheLibrary) {
  // The stride is exactly 1/512, so the sum gathers no rounding error and the loop reaches both -1
  // and 1, the ends of the domain.
  for (float x = -1.0f; x <= 1.0f; x += 0.001953125f) {
    // The five-term polynomial is good to about 1.3e-4 (worst near |x| = 0.76).
    EXPECT_NEAR(x_asin(x), std::asin(x), 1.5e-4) << x;
    EXPECT_NEAR(x_acos(x), std::acos(x), 1.5e-4) << x;
  }
  for (float x = -100.0f; x <= 100.0f; x += 0.37f) EXPECT_NEAR(x_atan(x), std::atan(x), 2e-6) << x;
  // Every quadrant and both axes.
  for (float a = -3.1f; a <= 3.1f; a += 0.05f) {
    // The angle depends only on the ratio of y to x, so scaling both must not change it.
    for (float r : {0.01f, 1.0f, 250.0f}) {
      const float y = r * std::sin(a), x = r * std::cos(a);
      EXPECT_NEAR(x_atan2(y, x), std::atan2(y, x), 3e-6) << "y " << y << " x " << x;
    }
  }
}

// Divides by the wanted value, which must therefore not be zero.
double relativeError(double got, double want) { return std::fabs(got - want) / std::fabs(want); }

TEST(ScalarMath, LogExpPowMatchTheLibrary) {
  // Near 1 the logarithm is close to 0, so the relative bound becomes strict: for 1.000001 it
  // allows an absolute error of only about 1e-13. The value 1 itself is checked for exact zero
  // below.
  for (double x : {1e-300, 1e-30, 1e-5, 0.1, 0.5, 0.70710677, 0.7071068, 0.9, 0.999999, 1.0, 1.000001, 1.5, 2.0,
                   std::numbers::e, 10.0, 12345.678, 1e30, 1e300}) {
    if (x != 1.0) {
      EXPECT_LT(relativeError(x_log(x), std::log(x)), 1e-7) << "log " << x;
    }
  }
  EXPECT_EQ(x_log(1.0), 0.0);
  for (double x : {-700.0, -100.0, -20.0, -1.0, -0.5, -1e-10, 1e-10, 0.3, 0.6931471805599453, 1.0, 2.5, 10.0,
                   88.0, 100.0, 700.0}) {
    EXPECT_LT(relativeError(x_exp(x), std::exp(x)), 1e-7) << "exp " << x;
  }
  struct Pow {
    double x, y;
  };
  // Negative bases are valid here because their exponents are whole numbers. An odd one keeps the
  // sign, as in -3 to the 5th = -243, and an even one drops it.
  const Pow pows[] = {{2.0, 0.5},   {2.0, 10.0}, {10.0, -3.0}, {0.5, 7.25}, {3.7, 2.2},
                      {-3.0, 4.0},  {-3.0, 5.0}, {-1.5, -3.0}, {1e10, 3.0}, {7.0, -0.125}};
  for (const Pow& p : pows) {
    EXPECT_LT(relativeError(x_pow(p.x, p.y), std::pow(p.x, p.y)), 1e-7) << "pow " << p.x << " " << p.y;
  }
}

TEST(ScalarMath, DoubleFunctionEdges) {
  struct Case {
    const char* what;
    double got;
    double want;
    double relTolerance;
  };
  // For a negative base with a fractional exponent, the wanted result follows the exponent's
  // reciprocal. For 1/3 it is 3, an odd root, so -8 gives -2. For 0.25 it is 4, and for 0.4 it is
  // 2.5, so neither has a real root here and both give -kMathOverflow. The float 1/3 must still
  // count as a cube root despite its rounding.
  const Case cases[] = {
      {"x_log(0)", x_log(0.0), -1.7976930414655149e+38, 0.0},
      {"x_log(-1)", x_log(-1.0), -1.7976930414655149e+38, 0.0},
      {"x_exp(1e-25)", x_exp(1e-25), 1.0, 0.0},
      {"x_exp(1000) overflows", x_exp(1000.0), kMathOverflow, 0.0},
      {"x_exp(-1000) underflows", x_exp(-1000.0), 0.0, 0.0},
      {"x_pow(-2, 3)", x_pow(-2.0, 3.0), -8.0, 1e-12},
      {"x_pow(-2, 2)", x_pow(-2.0, 2.0), 4.0, 1e-12},
      {"x_pow(5, 0)", x_pow(5.0, 0.0), 1.0, 0.0},
      {"x_pow(-5, 0)", x_pow(-5.0, 0.0), 1.0, 0.0},
      {"x_pow(0, 2)", x_pow(0.0, 2.0), 0.0, 0.0},
      {"x_pow(0, -1)", x_pow(0.0, -1.0), kMathOverflow, 0.0},
      {"x_pow(-8, 1/3) odd root", x_pow(-8.0, 1.0 / 3.0), -2.0, 1e-12},
      {"x_pow(-8, -1/3) odd root", x_pow(-8.0, -1.0 / 3.0), -0.5, 1e-12},
      {"x_pow(-32, 1/5) odd root", x_pow(-32.0, 0.2), -2.0, 1e-12},
      {"x_pow(-8, float 1/3)", x_pow(-8.0, static_cast<double>(1.0f / 3.0f)), -2.0, 1e-6},
      {"x_pow(-8, 0.5) has no real value", x_pow(-8.0, 0.5), -kMathOverflow, 0.0},
      {"x_pow(-8, 0.25) even root", x_pow(-8.0, 0.25), -kMathOverflow, 0.0},
      {"x_pow(-8, 0.4)", x_pow(-8.0, 0.4), -kMathOverflow, 0.0},
      {"x_ldexp overflow", x_ldexp(1.5, 2000), kMathOverflow, 0.0},
      {"x_ldexp negative overflow", x_ldexp(-1.5, 2000), -kMathOverflow, 0.0},
      {"x_ldexp(3, 4)", x_ldexp(3.0, 4), 48.0, 0.0},
  };
  for (const Case& c : cases) {
    // Exact cases need their own comparison: some want 0, which relativeError cannot divide by,
    // and no error is less than a tolerance of 0.
    if (c.relTolerance == 0.0) {
      EXPECT_EQ(c.got, c.want) << c.what;
    } else {
      EXPECT_LT(relativeError(c.got, c.want), c.relTolerance) << c.what << " gave " << c.got;
    }
  }
  // This is far below the largest double, and x_exp(700), about 1e304, exceeds it. The overflow
  // value is therefore not an upper bound on valid results.
  EXPECT_EQ(kMathOverflow, 1.7976930414655149e+38);
  // Far below the normal range: zero that keeps the sign.
  EXPECT_EQ(x_ldexp(-1.0, -2000), 0.0);
  // Negative zero equals 0.0 in a comparison, so the sign needs its own check.
  EXPECT_TRUE(std::signbit(x_ldexp(-1.0, -2000)));
  int e = 0;
  // The mantissa lies from 0.5 up to but not including 1, so 48 splits into 0.75 * 2^6.
  EXPECT_EQ(x_frexp(48.0, &e), 0.75);
  EXPECT_EQ(e, 6);
}

}  // namespace
