// Scalar math: the fast table sine, accurate sine, arc functions, rounding
// helpers and the double-precision logarithm, exponential and power.
//
// Angles are radians. x_sin, x_cos and x_sincos read `x_SinTable` (4096 entries,
// one per 1/4096 of a turn, built by x_InitMATH inside x_Init): the angle is
// truncated to its entry, never interpolated, and any angle wraps modulo a turn.
// The accurate forms go to the C library. The arc functions are fixed
// polynomials: x_asin and x_acos good to about 1.3e-4, x_atan to about 1e-7.
// Square roots behave like the vector unit's: a negative argument gives the root
// of its magnitude. Float-to-int conversions truncate toward zero and saturate
// (NaN gives 0), so no input is undefined behaviour. The double functions report
// overflow and invalid arguments with `kMathOverflow` (negated where the result
// is negative) rather than infinities; x_pow of a negative base takes odd roots
// (y = 1 / m, m odd, to within 1e-6 of m) and gives -kMathOverflow for any other
// power that is not whole. No state beyond the table; one thread.
#pragma once

#include <bit>
#include <cstdint>

// Sine times 32000, truncated toward zero; entry i is the angle i x 2 pi / 4096.
constexpr int kSinTableSize = 4096;
extern int16_t x_SinTable[kSinTableSize];

// The double functions' overflow and invalid-argument value (not DBL_MAX).
inline constexpr double kMathOverflow = std::bit_cast<double>(0x47E0E7C9E0000000ull);

// Builds the sine table; run once by x_Init before any fast sine is used.
void x_InitMATH();

float x_sin(float a);
float x_cos(float a);
void x_sincos(float a, float* s, float* c);

// The C library's single-precision functions, as the vector unit's macros name them.
float ovMathSin(float a);
float ovMathCos(float a);
// The vector unit's square root: of the magnitude for a negative argument.
float ovMathSqrt(float x);
// The vector unit's quotient: a zero divisor or an overflow gives the largest float
// with the quotient's sign, never an infinity or NaN.
float ovMathDivide(float num, float den);
// The vector unit's reciprocal square root, of the magnitude: 1 / sqrt(|x|), 0 giving
// the largest float.
float ovMathRecipSqrt(float x);

float x_accurateSin(float a);
void x_accurateSincos(float a, float* s, float* c);

float x_asin(float x);  // argument clamped to [-1, 1]
float x_acos(float x);
float x_atan(float x);
float x_atan2(float y, float x);  // y first; components within 1e-6 of 0 count as 0

float x_sqrt(float x);
float x_fabs(float x);
int x_abs(int n);  // the most negative int stays itself (two's complement)
// Rounding by truncation after an offset of 0.99999988: a fraction below about 1.2e-7
// counts as whole (x_floor(-1e-8) is 0). Results beyond the int range saturate.
float x_floor(float x);
float x_ceil(float x);
float x_fmod(float x, float y);
int32_t f32_to_s32(float x);

double x_log(double x);
double x_exp(double x);
double x_pow(double x, double y);
double x_ldexp(double x, int n);
double x_frexp(double x, int* e);
