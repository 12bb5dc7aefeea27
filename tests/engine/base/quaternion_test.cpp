/*
 * Checks the quaternion routines largely by reaching one rotation in two ways, such as through a
 * matrix and directly on a point, and comparing the results. The fixture's generator starts from a
 * fixed seed, so a failing random case comes back on the next run, while other tests use chosen
 * angles with known answers. A tolerance of zero asks for equal values, as in the checks that a
 * destination may also be an input. Braced quaternions list the scalar first, but Q_Set takes it
 * last.
 */
#include "engine/base/quaternion.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>

#include "engine/base/scalar_math.h"

#include "math_expect.h"
namespace {

const float kPi = std::bit_cast<float>(0x40490FDBu);
// Pi / 2048, one entry of the sine table, so 4096 steps make a full turn.
const float kTableStep = std::bit_cast<float>(0x3AC90FDBu);

// Compares component by component, so q and -q count as different although they turn points alike.
// Callers must settle the sign first.
void expectQuatNear(const _quaternion& got, const _quaternion& want, float tol, const char* what = "") {
  EXPECT_NEAR(got.S, want.S, tol) << what;
  EXPECT_NEAR(got.Axis.x, want.Axis.x, tol) << what;
  EXPECT_NEAR(got.Axis.y, want.Axis.y, tol) << what;
  EXPECT_NEAR(got.Axis.z, want.Axis.z, tol) << what;
}

// Unit quaternions spread over the whole sphere, from a fixed seed.
class QuaternionRandom : public ::testing::Test {
 protected:
  // Four independent normal draws have no preferred direction, so scaling them to length 1 spreads
  // the results evenly. Uniform draws would crowd towards the corners of a cube.
  _quaternion randomUnit() {
    std::normal_distribution<float> n(0.0f, 1.0f);
    _quaternion q;
    Q_Set(&q, n(rng_), n(rng_), n(rng_), n(rng_));
    Q_Normalize(&q);
    return q;
  }
  _vector3d randomPoint() {
    std::uniform_real_distribution<float> u(-10.0f, 10.0f);
    return {u(rng_), u(rng_), u(rng_)};
  }
  // The fixture is built anew for each test, so every test starts at the same point of the
  // sequence, whatever ran before it.
  std::mt19937 rng_{1108u};
};

TEST_F(QuaternionRandom, MatrixAndTransformVectTurnPointsAlike) {
  for (int n = 0; n < 200; ++n) {
    const _quaternion q = randomUnit();
    _matrix4 m;
    Q_SetupMatrix(&q, &m);
    EXPECT_EQ(m.M[0][3], 0.0f);
    EXPECT_EQ(m.M[1][3], 0.0f);
    EXPECT_EQ(m.M[2][3], 0.0f);
    EXPECT_EQ(m.M[3][0], 0.0f);
    EXPECT_EQ(m.M[3][3], 1.0f);
    _vector3d p = randomPoint();
    _vector3d byMatrix;
    M4_TransformVerts(&m, &byMatrix, &p, 1);
    _vector3d byQuat;
    Q_TransformVect(&q, &byQuat, &p);
    expectVecNear(byQuat, byMatrix, 2e-5f, "matrix against quaternion");
    // Has to come last, because it overwrites the point that both earlier results were made from.
    Q_TransformVect(&q, &p, &p);  // in place
    expectVecNear(p, byQuat, 0.0f, "in place");
  }
}

TEST_F(QuaternionRandom, ProductRotatesByTheRightFactorFirst) {
  for (int n = 0; n < 100; ++n) {
    const _quaternion a = randomUnit(), b = randomUnit();
    const _vector3d p = randomPoint();
    _quaternion ab;
    Q_Mult(&ab, &a, &b);
    _vector3d once, twice;
    Q_TransformVect(&ab, &once, &p);
    Q_TransformVect(&b, &twice, &p);
    // Source and destination are the same vector here, so this step also relies on Q_TransformVect
    // working in place.
    Q_TransformVect(&a, &twice, &twice);
    expectVecNear(once, twice, 5e-5f, "a b = b, then a");
    // In matrices: a b is M4_Mult(dst, ma, mb), b applied first.
    _matrix4 ma, mb, mab, prod;
    Q_SetupMatrix(&a, &ma);
    Q_SetupMatrix(&b, &mb);
    Q_SetupMatrix(&ab, &mab);
    M4_Mult(&prod, &ma, &mb);
    expectMatNear(mab, prod, 1e-5f, "matrix of a b");
  }
}

// A product that stored one component before reading all its inputs would mix old and new values.
// Each aliased call must therefore equal the product written to a separate record, with no
// tolerance.
TEST_F(QuaternionRandom, MultWritesIntoAnInput) {
  for (int n = 0; n < 20; ++n) {
    const _quaternion a = randomUnit(), b = randomUnit();
    _quaternion want;
    Q_Mult(&want, &a, &b);
    _quaternion q = a;
    Q_Mult(&q, &q, &b);
    expectQuatNear(q, want, 0.0f, "dst = a");
    q = b;
    Q_Mult(&q, &a, &q);
    expectQuatNear(q, want, 0.0f, "dst = b");
    q = a;
    Q_PostMultOn(&q, &b);
    expectQuatNear(q, want, 0.0f, "Q_PostMultOn");
    _quaternion square;
    Q_Mult(&square, &a, &a);
    q = a;
    Q_Mult(&q, &q, &q);
    expectQuatNear(q, square, 0.0f, "Q_Mult(q, q, q)");
  }
}

TEST_F(QuaternionRandom, MatrixRoundTrips) {
  for (int n = 0; n < 300; ++n) {
    _quaternion q = randomUnit();
    // Both q and -q give the same matrix, so the sign cannot be recovered from it. Without this
    // step, draws with a negative S would come back with all signs flipped.
    if (q.S < 0.0f) Q_Negate(&q, &q);  // the set-up keeps S non-negative
    _matrix4 m;
    Q_SetupMatrix(&q, &m);
    _quaternion back;
    Q_SetupFromMatrix(&back, &m);
    expectQuatNear(back, q, 1e-5f, "quaternion, matrix, quaternion");
    EXPECT_NEAR(Q_Length(&back), 1.0f, 1e-6f);
    _matrix4 again;
    Q_SetupMatrix(&back, &again);
    expectMatNear(again, m, 2e-5f, "matrix, quaternion, matrix");
  }
}

// For a rotation matrix, 1 plus the diagonal sum is 4 S². The diagonal 1, -1, -1 gives 0 for that,
// so dividing by S would fail, while 1 + 1 + 1 + 1 = 4 is 4 x² and yields x = 1.
TEST(Quaternion, SetupFromMatrixPicksTheLargestComponent) {
  const float h = std::sqrt(0.5f);
  auto diagonal = [](float a, float b, float c) {
    _matrix4 m;
    M4_Identity(&m);
    m.M[0][0] = a;
    m.M[1][1] = b;
    m.M[2][2] = c;
    return m;
  };
  auto turn = [](_vector3d axis, float angle) {
    _quaternion q;
    Q_SetupFromAxisAngle(&q, &axis, angle);
    _matrix4 m;
    Q_SetupMatrix(&q, &m);
    return m;
  };
  struct Case {
    const char* what;
    _matrix4 m;
    _quaternion want;  // S, x, y, z
  };
  // The wanted values are the cosine and sine of half the angle. At 1.5 pi the half angle is 135
  // degrees, giving S = -h and z = h, which is negated to h and -h. At 2 pi / 3 it is 60 degrees,
  // so S is 0.5 and each axis part is 0.866 / 1.732 = 0.5.
  const Case cases[] = {
      {"identity", diagonal(1, 1, 1), {1, {0, 0, 0}}},
      // Half turns: the S candidate is 0 and the axis's own candidate wins.
      {"half turn about X", diagonal(1, -1, -1), {0, {1, 0, 0}}},
      {"half turn about Y", diagonal(-1, 1, -1), {0, {0, 1, 0}}},
      {"half turn about Z", diagonal(-1, -1, 1), {0, {0, 0, 1}}},
      {"quarter turn about Y", turn({0, 1, 0}, kPi / 2), {h, {0, h, 0}}},
      {"three-quarter turn about Z", turn({0, 0, 1}, 1.5f * kPi), {h, {0, 0, -h}}},  // S made non-negative
      {"two-thirds turn about the diagonal", turn({1 / std::sqrt(3.0f), 1 / std::sqrt(3.0f), 1 / std::sqrt(3.0f)},
                                                  2.0f * kPi / 3.0f),
       {0.5f, {0.5f, 0.5f, 0.5f}}},
  };
  for (const Case& c : cases) {
    _matrix4 m = c.m;
    m.M[3][0] = 7.0f;  // the translation is no part of the rotation
    _quaternion q;
    Q_SetupFromMatrix(&q, &m);
    expectQuatNear(q, c.want, 1e-6f, c.what);
  }
}

TEST(Quaternion, XRotationMatchesTheMatrixRotation) {
  // Angles on table entries, where the table and accurate sines agree to 1/32000.
  const _vector3d axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // Entry 1024 is a quarter turn, and 2500 and 4000 lie past the half turn, where the sine is
  // negative.
  for (int k : {1, 300, 1024, 2500, 4000}) {
    const float a = static_cast<float>(k) * kTableStep;
    for (int ax = 0; ax < 3; ++ax) {
      _quaternion q;
      Q_SetupFromAxisAngle(&q, &axes[ax], a);
      _matrix4 fromQuat, rotated;
      Q_SetupMatrix(&q, &fromQuat);
      M4_Identity(&rotated);
      if (ax == 0) M4_RotateXOn(&rotated, a);
      if (ax == 1) M4_RotateYOn(&rotated, a);
      if (ax == 2) M4_RotateZOn(&rotated, a);
      expectMatNear(fromQuat, rotated, 1e-4f, "axis rotation");
    }
  }
}

TEST(Quaternion, SetupFromAnglesMatchesSetRotationsXYZ) {
  std::mt19937 rng(4096u);
  std::uniform_real_distribution<float> angle(-3.2f, 3.2f);
  for (int n = 0; n < 200; ++n) {
    _vector3d a = {angle(rng), angle(rng), angle(rng)};
    // Zeroed angles cover turns about fewer axes: y goes at every tenth case, x and z at every
    // fifteenth, and so all three at every thirtieth.
    if (n % 10 == 0) a.y = 0.0f;
    if (n % 15 == 0) a.x = a.z = 0.0f;
    _quaternion q;
    Q_SetupFromAngles(&q, a.x, a.y, a.z);
    EXPECT_NEAR(Q_Length(&q), 1.0f, 1e-6f);
    _matrix4 fromQuat, fromAngles;
    Q_SetupMatrix(&q, &fromQuat);
    M4_SetRotationsXYZ(&fromAngles, &a);
    // Each angle can lose up to one table step, about 0.00153, so three of them can add up to
    // about 0.0046, just inside the tolerance.
    expectMatNear(fromQuat, fromAngles, 5e-3f, "angles");  // the table quantises the matrix's angles
  }
  _quaternion q;
  Q_SetupFromAngles(&q, 0.0f, 0.0f, 0.0f);
  expectQuatNear(q, {1, {0, 0, 0}}, 0.0f, "zero angles");
}

TEST(Quaternion, BlendSpherical) {
  const _vector3d up = {0, 1, 0};
  _quaternion a, b;
  Q_SetupFromAxisAngle(&a, &up, 0.2f);
  Q_SetupFromAxisAngle(&b, &up, 1.4f);
  _quaternion q;
  Q_BlendSpherical(&q, &a, &b, 0.0f);
  expectQuatNear(q, a, 1e-6f, "t = 0");
  Q_BlendSpherical(&q, &a, &b, 1.0f);
  expectQuatNear(q, b, 1e-6f, "t = 1");
  Q_BlendSpherical(&q, &a, &b, 0.25f);
  _quaternion want;
  // A quarter of the way from 0.2 to 1.4 is 0.2 + 0.25 * 1.2 = 0.5.
  Q_SetupFromAxisAngle(&want, &up, 0.5f);
  expectQuatNear(q, want, 1e-6f, "a quarter of the way");
  EXPECT_NEAR(Q_Length(&q), 1.0f, 1e-6f);

  // The far way round is not taken: the blend goes to -b.
  _quaternion far;
  // The same rotation as b with every sign flipped, which puts it on the opposite side of the
  // sphere from a.
  Q_Negate(&far, &b);
  Q_BlendSpherical(&q, &a, &far, 1.0f);
  expectQuatNear(q, b, 1e-6f, "t = 1 against -b");
  Q_BlendSpherical(&q, &a, &far, 0.25f);
  expectQuatNear(q, want, 1e-6f, "shorter way");

  // Closer than the blend can resolve: a itself for any t.
  _quaternion near;
  Q_SetupFromAxisAngle(&near, &up, 0.2f + 0.0015f);
  for (float t : {0.0f, 0.5f, 1.0f, 3.0f}) {
    Q_BlendSpherical(&q, &a, &near, t);
    // Compares bytes, which is stricter than a zero tolerance: even a zero with the other sign
    // would fail. At t = 3 it also shows that nothing is extrapolated.
    EXPECT_EQ(std::memcmp(&q, &a, sizeof q), 0) << t;
  }

  // Into one of its inputs.
  q = a;
  Q_BlendSpherical(&q, &q, &b, 0.25f);
  expectQuatNear(q, want, 1e-6f, "dst = a");
  q = b;
  Q_BlendSpherical(&q, &a, &q, 0.25f);
  expectQuatNear(q, want, 1e-6f, "dst = b");
}

TEST(Quaternion, LengthNormalizeAndFixedPoint) {
  _quaternion q;
  Q_Set(&q, 2.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(q.Axis.x, 2.0f);  // the scalar comes last in the arguments
  Q_Set(&q, 1.0f, 2.0f, 2.0f, 4.0f);
  EXPECT_EQ(Q_Length(&q), 5.0f);
  Q_Normalize(&q);
  expectQuatNear(q, {0.8f, {0.2f, 0.4f, 0.4f}}, 1e-7f, "normalised");
  // Dividing by a length of zero would give NaN in every component.
  _quaternion zero = {0, {0, 0, 0}};
  Q_Normalize(&zero);
  expectQuatNear(zero, {0, {0, 0, 0}}, 0.0f, "zero stays zero");
  EXPECT_FALSE(std::isnan(zero.S));

  struct Fixed {
    int16_t values[4];
    _quaternion want;
  };
  // The scalar comes first and 16384 stands for 1, so 8192 becomes 0.5 and the range runs from -2
  // to just under 2. These quotients are exact in a float, hence the zero tolerance. The values
  // are taken as they are, without normalising.
  const Fixed fixed[] = {{{16384, 0, 0, 0}, {1, {0, 0, 0}}},
                         {{-16384, 0, 0, 0}, {-1, {0, 0, 0}}},
                         {{8192, -8192, 4096, 32767}, {0.5f, {-0.5f, 0.25f, 32767.0f / 16384.0f}}},
                         {{-32768, 1, 0, 0}, {-2.0f, {1.0f / 16384.0f, 0, 0}}}};
  for (const Fixed& f : fixed) {
    Q_SetupFromFixed(&q, f.values);
    expectQuatNear(q, f.want, 0.0f, "fixed point");
  }
}

TEST(Quaternion, AxisAndAngle) {
  const _vector3d axis = {0.6f, 0.0f, -0.8f};
  for (float a : {0.3f, 1.7f, 3.0f}) {
    _quaternion q;
    Q_SetupFromAxisAngle(&q, &axis, a);
    // The angle is twice an arc cosine, so the polynomial's error of up to about 1.5e-4 doubles.
    EXPECT_NEAR(Q_GetAngle(&q), a, 3e-4f) << a;  // through the arc-sine polynomial
    _vector3d v;
    Q_GetAxis(&q, &v);
    expectVecNear(v, axis, 1e-5f, "axis back");
  }
  _quaternion id;
  Q_Identity(&id);
  EXPECT_EQ(Q_GetAngle(&id), 0.0f);
  EXPECT_EQ(ovMathQuaternionOneOverSin(&id), FLT_MAX);
  // Filled with fives so that a call that leaves the vector untouched is noticed.
  _vector3d v = {5, 5, 5};
  Q_GetAxis(&id, &v);
  expectVecNear(v, {0, 0, 0}, 0.0f, "identity's axis");
  // Rounding above 1 is no error.
  _quaternion over = {1.0000001f, {0, 0, 0}};
  EXPECT_EQ(Q_GetAngle(&over), 0.0f);
  const _quaternion under = {-1.0000001f, {0, 0, 0}};
  EXPECT_NEAR(Q_GetAngle(&under), 2.0f * kPi, 1e-6f);
  // Not normalised at S = 1: huge, but never infinite.
  _quaternion bad = {1.0f, {1e-3f, -2.0f, 0.0f}};
  Q_GetAxis(&bad, &v);
  EXPECT_EQ(v.x, 1e-3f * FLT_MAX);
  EXPECT_EQ(v.y, -FLT_MAX);
  EXPECT_EQ(v.z, 0.0f);
}

TEST(Quaternion, ComponentwiseOperations) {
  // These components and their results are exact in a float, so the comparisons need no tolerance.
  const _quaternion a = {1.0f, {2.0f, 3.0f, 4.0f}}, b = {-0.5f, {0.25f, 1.0f, -2.0f}};
  _quaternion q;
  Q_Add(&q, &a, &b);
  expectQuatNear(q, {0.5f, {2.25f, 4.0f, 2.0f}}, 0.0f, "add");
  Q_Scale(&q, &a, 2.0f);
  expectQuatNear(q, {2.0f, {4.0f, 6.0f, 8.0f}}, 0.0f, "scale");
  Q_Negate(&q, &a);
  expectQuatNear(q, {-1.0f, {-2.0f, -3.0f, -4.0f}}, 0.0f, "negate");
  Q_Copy(&q, &b);
  expectQuatNear(q, b, 0.0f, "copy");
  ovMathQuaternionCopy(&q, &a);
  expectQuatNear(q, a, 0.0f, "vector-unit copy");
  Q_Identity(&q);
  expectQuatNear(q, {1, {0, 0, 0}}, 0.0f, "identity");
}

// A mirror in the plane x = 0 keeps the x part of a rotation's axis and flips y and z, giving S,
// x, -y, -z. Negating all four leaves the rotation unchanged and gives -S, -x, y, z, the form
// tested here.
TEST_F(QuaternionRandom, NegateXMirrorsInThePlaneXZero) {
  for (int n = 0; n < 50; ++n) {
    const _quaternion q = randomUnit();
    _quaternion mirrored = q;
    Q_NegateX(&mirrored, &mirrored);
    expectQuatNear(mirrored, {-q.S, {-q.Axis.x, q.Axis.y, q.Axis.z}}, 0.0f, "in place");
    // The nines would show up in any component that the call failed to write.
    _quaternion separate = {9, {9, 9, 9}};
    Q_NegateX(&separate, &q);
    expectQuatNear(separate, mirrored, 0.0f, "into a separate record");
    // Mirroring: turn the mirror image of p, then mirror back.
    const _vector3d p = randomPoint();
    _vector3d want = {-p.x, p.y, p.z};
    Q_TransformVect(&q, &want, &want);
    want.x = -want.x;
    _vector3d got;
    Q_TransformVect(&mirrored, &got, &p);
    expectVecNear(got, want, 2e-5f, "mirrored rotation");
  }
}

}  // namespace
