#include "engine/base/scalar_math.h"

#include <cmath>
#include <cstdint>
#include <limits>

int16_t x_SinTable[kSinTableSize];

namespace {

constexpr float bitsToFloat(uint32_t bits) { return std::bit_cast<float>(bits); }

// Written by bit pattern: the table and every caller depend on these exact floats.
constexpr float kTableStep = bitsToFloat(0x3AC90FDB);     // 2 pi / 4096
constexpr float kAngleToIndex = bitsToFloat(0x4422F983);  // 4096 / 2 pi
constexpr float kEntryToValue = bitsToFloat(0x3803126F);  // 1 / 32000
constexpr float kEntryScale = 32000.0f;
constexpr float kHalfPi = bitsToFloat(0x3FC90FDB);
constexpr float kPi = bitsToFloat(0x40490FDB);
constexpr float kQuarterPi = bitsToFloat(0x3F490FDB);
constexpr float kFloorOffset = bitsToFloat(0x3F7FFFFE);  // just below 1, so whole negatives stay put
constexpr float kAtan2Snap = bitsToFloat(0x358637BD);    // 1e-6
constexpr unsigned kQuarterTurn = kSinTableSize / 4;
constexpr unsigned kIndexMask = kSinTableSize - 1;

constexpr float kAsin[6] = {bitsToFloat(0x3FC90FDA), bitsToFloat(0xBE5BBFCA), bitsToFloat(0x3DB63A9E),
                            bitsToFloat(0xBD4D8392), bitsToFloat(0x3CFD10F8), bitsToFloat(0xBC3F5FAF)};
constexpr float kAtan[8] = {bitsToFloat(0x3F7FFFF5), bitsToFloat(0xBEAAA61C), bitsToFloat(0x3E4C40A6),
                            bitsToFloat(0xBE0E6C63), bitsToFloat(0x3DC577DF), bitsToFloat(0xBD6501C4),
                            bitsToFloat(0x3CB31652), bitsToFloat(0xBB84D7E7)};

// Cody and Waite's coefficients, rounded to single precision and held as doubles.
constexpr double single(float f) { return static_cast<double>(f); }
constexpr double kLogA0 = single(-64.124947f), kLogA1 = single(16.383944f), kLogA2 = single(-0.78956115f);
constexpr double kLogB0 = single(-769.49933f), kLogB1 = single(312.03223f), kLogB2 = single(-35.667976f);
constexpr double kSqrtHalf = single(0.70710677f);
constexpr double kExpP0 = 0.25, kExpP1 = single(0.0069435998f), kExpP2 = single(1.6520329e-05f);
constexpr double kExpQ0 = 0.5, kExpQ1 = single(0.055553868f), kExpQ2 = single(4.9586286e-04f);
// ln 2 split in two so that n x kLn2High is exact for any exponent n.
constexpr double kLn2High = 0.693359375;
constexpr double kLn2Low = single(-2.1219444e-04f);
constexpr double kLog2e = 1.4426950;
constexpr double kExpTiny = 2.7105049e-20;  // 2^-65: exp is 1 to double precision
// Beyond these, exp leaves the double range: the result is the overflow value or zero
// whatever the reduction gives, and the exponent could not be held in an int.
constexpr double kExpMaxArg = 710.0;
constexpr double kExpMinArg = -746.0;
// How close 1 / y must come to a whole number for a negative base to take an odd root.
constexpr double kOddRootTolerance = 1e-6;

unsigned tableIndex(float a) { return static_cast<unsigned>(f32_to_s32(a * kAngleToIndex)); }

// Unsigned, so that a saturated index plus a quarter turn wraps instead of overflowing.
float entryValue(unsigned index) { return static_cast<float>(x_SinTable[index & kIndexMask]) * kEntryToValue; }

}  // namespace

void x_InitMATH() {
  for (int i = 0; i < kSinTableSize; ++i) {
    const float s = x_accurateSin(static_cast<float>(i) * kTableStep);
    x_SinTable[i] = static_cast<int16_t>(f32_to_s32(s * kEntryScale));
  }
}

float x_sin(float a) { return entryValue(tableIndex(a)); }

float x_cos(float a) { return entryValue(tableIndex(a) + kQuarterTurn); }

void x_sincos(float a, float* s, float* c) {
  const unsigned i = tableIndex(a);
  *s = entryValue(i);
  *c = entryValue(i + kQuarterTurn);
}

float ovMathSin(float a) { return std::sin(a); }
float ovMathCos(float a) { return std::cos(a); }
float ovMathSqrt(float x) { return std::sqrt(std::fabs(x)); }

float ovMathDivide(float num, float den) {
  // The vector unit has no infinities: its quotients saturate at the largest float.
  constexpr float kMax = std::numeric_limits<float>::max();
  if (den == 0.0f) return std::signbit(num) != std::signbit(den) ? -kMax : kMax;
  const float q = num / den;
  if (std::isinf(q)) return std::signbit(q) ? -kMax : kMax;
  return q;
}

float ovMathRecipSqrt(float x) { return ovMathDivide(1.0f, ovMathSqrt(x)); }

float x_accurateSin(float a) { return ovMathSin(a); }

void x_accurateSincos(float a, float* s, float* c) {
  *s = ovMathSin(a);
  *c = ovMathCos(a);
}

float x_asin(float x) {
  if (x > 1.0f) x = 1.0f;
  if (x < -1.0f) x = -1.0f;
  const float t = x_fabs(x);
  const float p = kAsin[0] + t * (kAsin[1] + t * (kAsin[2] + t * (kAsin[3] + t * (kAsin[4] + t * kAsin[5]))));
  const float r = kHalfPi - x_sqrt(1.0f - t) * p;
  return x < 0.0f ? -r : r;
}

float x_acos(float x) { return kHalfPi - x_asin(x); }

float x_atan(float x) {
  const float ax = x_fabs(x);
  const float t = (ax - 1.0f) / (ax + 1.0f);
  const float u = t * t;
  const float q =
      kAtan[0] +
      u * (kAtan[1] + u * (kAtan[2] + u * (kAtan[3] + u * (kAtan[4] + u * (kAtan[5] + u * (kAtan[6] + u * kAtan[7]))))));
  const float r = kQuarterPi + t * q;
  return x < 0.0f ? -r : r;
}

float x_atan2(float y, float x) {
  if (x > -kAtan2Snap && x < kAtan2Snap) x = 0.0f;
  if (y > -kAtan2Snap && y < kAtan2Snap) y = 0.0f;
  if (x == 0.0f && y == 0.0f) return 0.0f;
  if (x == 0.0f) return y > 0.0f ? kHalfPi : -kHalfPi;
  if (y == 0.0f) return x > 0.0f ? 0.0f : kPi;
  static constexpr float kQuadrantOffset[4] = {0.0f, kPi, 0.0f, -kPi};
  const int k = (x < 0.0f ? 1 : 0) + (y < 0.0f ? 2 : 0);
  const float ratio = y / x;
  if (x_fabs(ratio) < kAtan2Snap) return kQuadrantOffset[k];
  return x_atan(ratio) + kQuadrantOffset[k];
}

float x_sqrt(float x) { return ovMathSqrt(x); }

float x_fabs(float x) { return std::fabs(x); }

int x_abs(int n) { return n < 0 ? static_cast<int>(0u - static_cast<unsigned>(n)) : n; }

namespace {

// The offset sums are formed exactly. The console's FPU truncated every sum, which kept
// 2 + 0.99999988 below 3; rounded to nearest in single precision it would become 3 and
// turn whole numbers into the next one (x_ceil(2) = 3, x_floor(-2) = -3).
int32_t truncToInt(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483648.0) return std::numeric_limits<int32_t>::max();
  if (x <= -2147483649.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(x);
}

float floorOf(double x) {
  if (x >= 0.0) return static_cast<float>(truncToInt(x));
  return static_cast<float>(truncToInt(x - static_cast<double>(kFloorOffset)));
}

}  // namespace

float x_floor(float x) { return floorOf(static_cast<double>(x)); }

float x_ceil(float x) { return floorOf(static_cast<double>(x) + static_cast<double>(kFloorOffset)); }

float x_fmod(float x, float y) {
  const float q = x / y;
  return x - y * (q < 0.0f ? x_ceil(q) : x_floor(q));
}

int32_t f32_to_s32(float x) {
  // The processor's conversion clamps out-of-range values; C++ would leave them undefined.
  if (std::isnan(x)) return 0;
  if (x >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (x < -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(x);
}

double x_frexp(double x, int* e) { return std::frexp(x, e); }

double x_ldexp(double x, int n) {
  const double r = std::ldexp(x, n);
  if (std::isinf(r)) return std::signbit(r) ? -kMathOverflow : kMathOverflow;
  return r;
}

double x_log(double x) {
  if (std::isnan(x)) return x;
  if (x <= 0.0) return -kMathOverflow;
  if (std::isinf(x)) return kMathOverflow;
  int n = 0;
  const double f = x_frexp(x, &n);
  double znum;
  double zden;
  if (f > kSqrtHalf) {
    znum = (f - 0.5) - 0.5;
    zden = f * 0.5 + 0.5;
  } else {
    --n;
    znum = f - 0.5;
    zden = znum * 0.5 + 0.5;
  }
  const double z = znum / zden;
  const double w = z * z;
  const double a = (kLogA2 * w + kLogA1) * w + kLogA0;
  const double b = ((w + kLogB2) * w + kLogB1) * w + kLogB0;
  const double r = z + z * (w * a / b);
  const double dn = static_cast<double>(n);
  return (dn * kLn2Low + r) + dn * kLn2High;
}

double x_exp(double x) {
  if (std::isnan(x)) return x;
  if (std::fabs(x) < kExpTiny) return 1.0;
  if (x > kExpMaxArg) return kMathOverflow;
  if (x < kExpMinArg) return 0.0;
  const double xn = std::round(x * kLog2e);
  const int n = static_cast<int>(xn);
  const double g = (x - xn * kLn2High) - xn * kLn2Low;
  const double z = g * g;
  const double gp = g * ((kExpP2 * z + kExpP1) * z + kExpP0);
  const double q = (kExpQ2 * z + kExpQ1) * z + kExpQ0;
  return x_ldexp(0.5 + gp / (q - gp), n + 1);
}

double x_pow(double x, double y) {
  if (y == 0.0) return 1.0;
  if (x == 0.0) return y >= 0.0 ? 0.0 : kMathOverflow;
  if (x > 0.0) return x_exp(y * x_log(x));
  if (std::trunc(y) == y) {
    const double r = x_exp(y * x_log(-x));
    return std::fmod(y, 2.0) != 0.0 ? -r : r;
  }
  // A negative base has a real power only for an odd root (y = 1 / m, m odd): the root
  // of the magnitude, negated. Anything else has no real value.
  const double inv = 1.0 / y;
  const double m = std::round(inv);
  const bool oddWhole = std::fabs(inv - m) <= kOddRootTolerance * std::fabs(m) && std::fmod(m, 2.0) != 0.0;
  if (oddWhole) return -x_exp(y * x_log(-x));
  return -kMathOverflow;
}
