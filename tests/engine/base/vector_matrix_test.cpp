/*
 * Checks vector and matrix routines against hand-worked values and against each other. Points
 * behave as rows multiplied by the matrix: rows 0 to 2 hold the images of the axes and row 3 the
 * translation. Small helpers build known transforms and push points through them, so a matrix is
 * often judged by where it sends a point. Several tests repeat a call with the destination
 * aliasing an input. A tolerance of zero marks results that must be reproduced exactly, and small
 * tolerances allow for rounding or table angles.
 */
#include "engine/base/vector_matrix.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>

#include "engine/base/scalar_math.h"

#include "math_expect.h"
namespace {

// Given by its bits because the V3_ZToVecRot test compares an angle with it for exact equality.
const float kHalfPi = std::bit_cast<float>(0x3FC90FDBu);

// p is a copy, so transforming it in place leaves the caller's point alone.
_vector3d transformed(const _matrix4& m, _vector3d p) {
  M4_TransformVerts(&m, &p, &p, 1);
  return p;
}

// A rotation and translation with every element distinct, so swapped indices show.
_matrix4 sampleTransform() {
  _matrix4 m;
  M4_Identity(&m);
  M4_RotateXOn(&m, 0.4f);
  M4_RotateYOn(&m, -1.1f);
  M4_RotateZOn(&m, 2.3f);
  const _vector3d t = {3.0f, -2.0f, 5.0f};
  // Written after the turns, the translation stays exactly (3, -2, 5). The tests on the origin and
  // on M4_GetTranslation compare against those numbers without tolerance.
  M4_SetTranslation(&m, &t);
  return m;
}

_matrix4 translation(float x, float y, float z) {
  _matrix4 m;
  M4_Identity(&m);
  const _vector3d t = {x, y, z};
  M4_SetTranslation(&m, &t);
  return m;
}

TEST(VectorMath, ArithmeticWritesIntoAnInput) {
  _vector3d a = {1.0f, 2.0f, 3.0f};
  const _vector3d b = {-4.0f, 0.5f, 2.0f};
  // Each step works on the previous result: a goes to (-3, 2.5, 5), back to (1, 2, 3), then to
  // (-2, -4, -6). These values are exact in binary, so no tolerance is needed.
  V3_Add(&a, &a, &b);
  expectVecNear(a, {-3.0f, 2.5f, 5.0f}, 0.0f, "add");
  V3_Sub(&a, &a, &b);
  expectVecNear(a, {1.0f, 2.0f, 3.0f}, 0.0f, "sub");
  V3_Scale(&a, &a, -2.0f);
  expectVecNear(a, {-2.0f, -4.0f, -6.0f}, 0.0f, "scale");
  EXPECT_EQ(V3_Dot(&a, &b), 8.0f - 2.0f - 12.0f);
  const _vector3d o = {0.0f, 0.0f, 0.0f}, p = {3.0f, 4.0f, 12.0f};
  EXPECT_EQ(V3_Distance(&o, &p), 13.0f);
}

TEST(VectorMath, CrossIntoAnInputMatchesASeparateResult) {
  const _vector3d a0 = {1.0f, 2.0f, 3.0f}, b = {-2.0f, 0.5f, 4.0f};
  _vector3d separate;
  V3_Cross(&separate, &a0, &b);
  _vector3d a = a0;
  // Storing the new a.x too early would spoil the other two components, since both read the old
  // one. The expected product is (6.5, -10, 4.5).
  V3_Cross(&a, &a, &b);
  expectVecNear(a, separate, 0.0f, "dst = a");
  _vector3d bb = b;
  V3_Cross(&bb, &a0, &bb);
  expectVecNear(bb, separate, 0.0f, "dst = b");
  expectVecNear(separate, {2.0f * 4.0f - 3.0f * 0.5f, 3.0f * -2.0f - 1.0f * 4.0f, 1.0f * 0.5f - 2.0f * -2.0f}, 0.0f);
}

TEST(VectorMath, RotationsTurnAsTheMatrixRotationsDo) {
  const _vector3d v = {0.3f, -1.2f, 2.5f};
  for (float a : {0.7f, -2.2f, 4.0f}) {
    _matrix4 m;
    _vector3d r;
    // The On routines build on what the matrix already holds, so it is reset before each axis.
    M4_Identity(&m);
    M4_RotateXOn(&m, a);
    V3_RotateX(&r, &v, a);
    expectVecNear(r, transformed(m, v), 1e-6f, "X");
    M4_Identity(&m);
    M4_RotateYOn(&m, a);
    V3_RotateY(&r, &v, a);
    expectVecNear(r, transformed(m, v), 1e-6f, "Y");
    M4_Identity(&m);
    M4_RotateZOn(&m, a);
    r = v;
    V3_RotateZ(&r, &r, a);  // in place
    expectVecNear(r, transformed(m, v), 1e-6f, "Z");
  }
  // Positive angles turn y toward z, z toward x and x toward y.
  _vector3d r;
  const _vector3d ex = {1, 0, 0}, ey = {0, 1, 0}, ez = {0, 0, 1};
  // The loop above only shows that the two families agree, which they would also do if both turned
  // backwards. These three quarter turns pin the direction itself.
  V3_RotateX(&r, &ey, kHalfPi);
  expectVecNear(r, ez, 1e-6f, "X turns y to z");
  V3_RotateY(&r, &ez, kHalfPi);
  expectVecNear(r, ex, 1e-6f, "Y turns z to x");
  V3_RotateZ(&r, &ex, kHalfPi);
  expectVecNear(r, ey, 1e-6f, "Z turns x to y");
}

TEST(VectorMath, ZToVecRotTurnsZOntoTheDirection) {
  // Starting from 1 shows that the zeros expected below were really written.
  float rx = 1.0f, ry = 1.0f;
  const _vector3d z = {0, 0, 1}, x = {1, 0, 0};
  V3_ZToVecRot(&z, &rx, &ry);
  EXPECT_EQ(rx, 0.0f);
  EXPECT_EQ(ry, 0.0f);
  V3_ZToVecRot(&x, &rx, &ry);
  EXPECT_EQ(rx, 0.0f);
  EXPECT_EQ(ry, kHalfPi);
  const _vector3d dirs[] = {{0.3f, 0.4f, 0.5f}, {-2.0f, 1.0f, -0.5f}, {0.1f, -3.0f, 0.2f}, {5.0f, 0.0f, -5.0f}};
  for (const _vector3d& d : dirs) {
    V3_ZToVecRot(&d, &rx, &ry);
    _vector3d v = z;
    // The angles only work in this order: X tilts +Z out of the xz plane, then Y swings it round
    // to the heading. Positive X turns z toward -y, so a direction with positive y, such as (0.3,
    // 0.4, 0.5), needs a negative rx.
    V3_RotateX(&v, &v, rx);
    V3_RotateY(&v, &v, ry);
    _vector3d unit;
    // Rotation keeps the unit length of +Z, so the direction is normalized before the two are
    // compared.
    V3_Scale(&unit, &d, 1.0f / std::sqrt(V3_Dot(&d, &d)));
    expectVecNear(v, unit, 3e-3f, "turned +Z");  // table angles
  }
}

TEST(MatrixMath, MultAppliesItsSecondArgumentFirst) {
  const _matrix4 m = sampleTransform();
  const _matrix4 r = translation(10.0f, 20.0f, 30.0f);
  const _vector3d p = {1.0f, 2.0f, 3.0f};
  const _vector3d moved = {11.0f, 22.0f, 33.0f};

  _matrix4 before = m;
  M4_Mult(&before, &before, &r);  // r first: the point moves, then m's transform
  expectVecNear(transformed(before, p), transformed(m, moved), 1e-4f, "M4_Mult(m, m, r)");

  _matrix4 after = m;
  // Here dst is the second factor, while above it was the first. Either way the product must be
  // formed from the old elements.
  M4_Mult(&after, &r, &after);  // m first, then the move
  _vector3d want = transformed(m, p);
  want = {want.x + 10.0f, want.y + 20.0f, want.z + 30.0f};
  expectVecNear(transformed(after, p), want, 1e-4f, "M4_Mult(m, r, m)");

  _matrix4 separate;
  M4_Mult(&separate, &m, &r);
  EXPECT_EQ(std::memcmp(&separate, &before, sizeof separate), 0) << "dst aliasing a changes nothing";

  _matrix4 pre = m;
  M4_PreMultOn(&pre, &r);
  EXPECT_EQ(std::memcmp(&pre, &after, sizeof pre), 0) << "M4_PreMultOn(m, r) is m then r";

  _matrix4 by = m;
  const _vector3d t = {10.0f, 20.0f, 30.0f};
  // Adding the translation is a different computation from the full product, hence a tolerance
  // where the comparisons above were bitwise.
  M4_TranslateBy(&by, &t);
  expectMatNear(by, after, 1e-5f, "M4_TranslateBy");
}

TEST(MatrixMath, ZeroRotationLeavesTheMatrixUntouched) {
  _matrix4 m = sampleTransform();
  // Negative zeros beside negative elements: turning by the identity would flip them.
  m.M[0][1] = -0.0f, m.M[0][2] = -0.5f;  // the columns X turns
  m.M[1][2] = -0.0f, m.M[1][0] = -0.5f;  // Y
  m.M[2][0] = -0.0f, m.M[2][1] = -0.5f;  // Z
  const _matrix4 before = m;
  M4_RotateXOn(&m, 0.0f);
  M4_RotateYOn(&m, 0.0f);
  M4_RotateZOn(&m, 0.0f);
  // memcmp can tell -0.0 from +0.0, which == cannot. Turning by the identity would compute -0.0 *
  // 1 - (-0.5 * 0), which is +0.0, so the bytes match only if a zero angle skips the product.
  EXPECT_EQ(std::memcmp(&m, &before, sizeof m), 0);
  // A tiny angle falls in entry 0: a product with the identity, the same values.
  M4_RotateXOn(&m, 1e-5f);
  M4_RotateYOn(&m, -1e-5f);
  M4_RotateZOn(&m, 1e-5f);
  expectMatNear(m, before, 0.0f, "tiny angles");
}

TEST(MatrixMath, ScaleRowsAndTranslationTouchOnlyTheirElements) {
  const _matrix4 base = sampleTransform();
  _matrix4 m = base;
  const _vector3d s = {2.0f, 3.0f, 4.0f};
  M4_SetScale(&m, &s);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      // M4_SetScale replaces the diagonal instead of multiplying it, so the expected value is s
      // itself. (&s.x)[r] reads x, y and z by row and is reached only for r below 3.
      const float want = (r == c && r < 3) ? (&s.x)[r] : base.M[r][c];
      EXPECT_EQ(m.M[r][c], want) << r << "," << c;
    }
  }
  M4_SetUniScale(&m, 5.0f);
  EXPECT_EQ(m.M[0][0], 5.0f);
  EXPECT_EQ(m.M[1][1], 5.0f);
  EXPECT_EQ(m.M[2][2], 5.0f);
  EXPECT_EQ(m.M[0][1], base.M[0][1]);

  const _vector3d a = {1, 2, 3}, b = {4, 5, 6}, c = {7, 8, 9};
  m = base;
  M4_SetRows(&m, &a, &b, &c);
  // The point (1, 0, 0) picks out row 0 and adds row 3. Row 0 turns out to be (a.x, b.x, c.x) =
  // (1, 4, 7), so each vector fills a column of the upper 3x3, and the point lands on (4, 2, 12).
  expectVecNear(transformed(m, {1, 0, 0}), {a.x + base.M[3][0], b.x + base.M[3][1], c.x + base.M[3][2]}, 0.0f);
  EXPECT_EQ(m.M[0][3], base.M[0][3]);
  M4_ClearTranslations(&m);
  expectVecNear(transformed(m, {1, 0, 0}), {a.x, b.x, c.x}, 0.0f, "M4_SetRows then (1, 0, 0)");
  EXPECT_EQ(m.M[3][3], base.M[3][3]);
  _vector3d t = {1, 1, 1};
  M4_GetTranslation(&base, &t);
  expectVecNear(t, {3.0f, -2.0f, 5.0f}, 0.0f);
}

TEST(MatrixMath, SetRotationsXYZMatchesTheRotationsInTurn) {
  const _vector3d angles[] = {{0, 0, 0},         {0.5f, 0, 0},           {0, -1.3f, 0},   {0, 0, 2.9f},
                              {0.5f, -1.3f, 0},  {0, 0.8f, -0.2f},       {1.1f, 0, 3.0f}, {0.3f, 0.7f, -2.1f},
                              {-4.0f, 6.5f, 10.0f}, {1e-5f, 1e-5f, 1e-5f}};
  // The list covers each combination of zero and nonzero angles, then angles beyond a full turn,
  // then tiny ones.
  for (const _vector3d& a : angles) {
    _matrix4 turns;
    M4_Identity(&turns);
    M4_RotateXOn(&turns, a.x);
    M4_RotateYOn(&turns, a.y);
    M4_RotateZOn(&turns, a.z);
    _matrix4 m = sampleTransform();  // every element rewritten
    M4_SetRotationsXYZ(&m, &a);
    expectMatNear(m, turns, 1e-6f, "angles");
  }
}

TEST(MatrixMath, InvertGivesTheIdentityForWellConditionedMatrices) {
  std::mt19937 rng(20020611u);
  std::uniform_real_distribution<float> angle(-3.0f, 3.0f), scale(0.5f, 2.0f), offset(-5.0f, 5.0f),
      shear(-0.3f, 0.3f);
  _matrix4 identity;
  M4_Identity(&identity);
  for (int n = 0; n < 200; ++n) {
    _matrix4 m;
    M4_Identity(&m);
    const _vector3d s = {scale(rng), scale(rng), scale(rng)};
    // The scale goes in first because M4_SetScale overwrites the diagonal; after the rotations it
    // would replace part of their result.
    M4_SetScale(&m, &s);
    m.M[0][1] = shear(rng);
    m.M[2][0] = shear(rng);
    M4_RotateXOn(&m, angle(rng));
    M4_RotateYOn(&m, angle(rng));
    M4_RotateZOn(&m, angle(rng));
    const _vector3d t = {offset(rng), offset(rng), offset(rng)};
    M4_TranslateBy(&m, &t);
    if (n % 4 == 0) {  // not only affine matrices; kept far from singular
      m.M[0][3] = 0.1f * shear(rng);
      // This puts M[3][3] between 1.25 and 2, while M[0][3] stays within 0.03 of zero.
      m.M[3][3] = 1.0f + 0.5f * scale(rng);
    }
    _matrix4 inv;
    ASSERT_EQ(M4_Invert(&inv, &m), 0) << n;
    _matrix4 prod;
    M4_Mult(&prod, &inv, &m);
    expectMatNear(prod, identity, 1e-5f, "inverse then m");
    // The product is checked in both orders, and both must give the identity.
    M4_Mult(&prod, &m, &inv);
    expectMatNear(prod, identity, 1e-5f, "m then inverse");
    _matrix4 inPlace = m;
    ASSERT_EQ(M4_Invert(&inPlace, &inPlace), 0);
    EXPECT_EQ(std::memcmp(&inPlace, &inv, sizeof inv), 0) << "dst = src";
  }
}

TEST(MatrixMath, InvertNeedsAPivotForEveryColumn) {
  _matrix4 dst = sampleTransform();
  const _matrix4 before = dst;
  _matrix4 zeroRow = sampleTransform();
  zeroRow.M[1][0] = zeroRow.M[1][1] = zeroRow.M[1][2] = zeroRow.M[1][3] = 0.0f;
  // A row of zeros leaves some column without a usable pivot. The return value 1 reports that, and
  // dst must keep its old contents, so a caller can still use them after a failure.
  EXPECT_EQ(M4_Invert(&dst, &zeroRow), 1);
  EXPECT_EQ(std::memcmp(&dst, &before, sizeof dst), 0) << "dst untouched";
  _matrix4 zeroes = {};
  EXPECT_EQ(M4_Invert(&dst, &zeroes), 1);
  EXPECT_EQ(std::memcmp(&dst, &before, sizeof dst), 0);
  // A permutation needs row exchanges at every column.
  _matrix4 perm = {};
  // The diagonal is all zeros, so elimination cannot start without an exchange: column 0 has its
  // only 1 in row 1. With nothing but zeros and ones the result is exact.
  perm.M[0][2] = perm.M[1][0] = perm.M[2][3] = perm.M[3][1] = 1.0f;
  _matrix4 inv;
  ASSERT_EQ(M4_Invert(&inv, &perm), 0);
  _matrix4 prod, identity;
  M4_Identity(&identity);
  M4_Mult(&prod, &perm, &inv);
  expectMatNear(prod, identity, 0.0f, "permutation");
}

TEST(MatrixMath, TransformVertsInPlaceMatchesSeparate) {
  const _matrix4 m = sampleTransform();
  _vector3d src[3] = {{1, 2, 3}, {-4, 0, 0.5f}, {0, 0, 0}};
  _vector3d dst[3];
  M4_TransformVerts(&m, dst, src, 3);
  expectVecNear(dst[2], {3.0f, -2.0f, 5.0f}, 0.0f, "origin lands on the translation");
  M4_TransformVerts(&m, src, src, 3);
  for (int i = 0; i < 3; ++i) expectVecNear(src[i], dst[i], 0.0f, "in place");
  // src[0] already holds its transformed value. Processing even one vertex here would transform it
  // a second time and move it away from dst[0].
  M4_TransformVerts(&m, src, src, 0);
  expectVecNear(src[0], dst[0], 0.0f, "count 0 writes nothing");
}

TEST(MatrixMath, VectorUnitForms) {
  const _matrix4 base = sampleTransform();
  _matrix4 m = base;
  const float s = 3.0f;
  // The factor is passed by address. It multiplies all four columns of rows 0 to 2, and row 3,
  // with the translation, must stay as it was.
  ovMathUniScaleZeroTranslation(&m, &s);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(m.M[r][c], r < 3 ? base.M[r][c] * s : base.M[r][c]) << r << "," << c;
  }

  const _matrix4 world = sampleTransform();
  _matrix4 camera, perspective, clip;
  M4_Identity(&camera);
  M4_RotateYOn(&camera, 0.9f);
  const _vector3d eye = {0.0f, -1.0f, 20.0f};
  M4_TranslateBy(&camera, &eye);
  M4_Identity(&perspective);
  // With these two elements w becomes the point's z, as in a perspective projection.
  perspective.M[2][3] = 1.0f;
  perspective.M[3][3] = 0.0f;
  M4_Identity(&clip);
  clip.M[0][0] = 0.5f;
  // M[3][3] stays 1 here, so w is z + 1 and x is halved. Because this differs from the perspective
  // matrix, swapped outputs would show.
  clip.M[2][3] = 1.0f;
  _matrix4 toScreen, toClip, t, want;
  ovMathCreateLocalToScreenLocalToClip(&toScreen, &toClip, &world, &perspective, &clip, &camera);
  // The second factor applies first, so t takes a point through world and then camera. Each
  // projection is then applied after t.
  M4_Mult(&t, &camera, &world);
  M4_Mult(&want, &perspective, &t);
  expectMatNear(toScreen, want, 1e-5f, "local to screen");
  M4_Mult(&want, &clip, &t);
  expectMatNear(toClip, want, 1e-5f, "local to clip");
}

TEST(MatrixMath, TriNormalAndPointOnAFlatTriangle) {
  // The triangle lies in the plane y = 2. The height is taken from that plane at the point's x and
  // z, so it is 2 even for points outside the triangle, and the point's own y plays no part.
  const _vector3d a = {0, 2, 0}, b = {1, 2, 0}, c = {0, 2, 1};
  const _vector3d points[] = {{0, 0, 0}, {100, 5, -30}, {-0.5f, -9, 0.25f}};
  for (const _vector3d& p : points) {
    float h = 0.0f;
    float n[4] = {};
    ovMathVectorTriNormalAndPoint(&h, n, &a, &b, &c, &p);
    EXPECT_EQ(h, 2.0f);
    EXPECT_EQ(n[0], 0.0f);
    EXPECT_EQ(n[1], -1.0f);  // (b - a) x (c - a) = (1,0,0) x (0,0,1)
    EXPECT_EQ(n[2], 0.0f);
    EXPECT_EQ(n[3], 1.0f);
    // Swapping two corners reverses the normal but leaves the plane, and so the height, unchanged.
    ovMathVectorTriNormalAndPoint(&h, n, &a, &c, &b, &p);
    EXPECT_EQ(h, 2.0f);
    EXPECT_EQ(n[1], 1.0f) << "the other winding";
  }
}

TEST(MatrixMath, TriNormalAndPointOnASlope) {
  // The plane y = 1 + 0.5 x - 0.25 z.
  const _vector3d a = {0, 1, 0}, b = {0, 0.75f, 1}, c = {2, 2, 0};
  const _vector3d p = {3.0f, 1000.0f, -4.0f};
  float h = 0.0f, n[4] = {};
  ovMathVectorTriNormalAndPoint(&h, n, &a, &b, &c, &p);
  // The plane gives 1 + 1.5 + 1 = 3.5 at x = 3, z = -4. The y of 1000 must not enter the result.
  EXPECT_NEAR(h, 1.0f + 0.5f * 3.0f + 0.25f * 4.0f, 1e-5f);
  EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-6f);
  // The normal is parallel to (0.5, -1, -0.25), and the ratio of two components is the same for
  // either winding.
  EXPECT_NEAR(n[0] / n[1], -0.5f, 1e-6f);
}

TEST(MatrixMath, TriNormalAndPointOnDegenerateTrianglesStaysFinite) {
  // A vertical triangle: no height, the largest float signed as the quotient.
  const _vector3d a = {0, 0, 0}, b = {0, 1, 0}, c = {0, 0, 1};
  // The triangle lies in the plane x = 0 with normal (1, 0, 0). Solving for the height divides by
  // the normal's y, which is zero, and this point makes the numerator -(1 * -2) = 2.
  const _vector3d p = {-2.0f, 0.0f, 0.0f};
  float h = 0.0f, n[4] = {};
  ovMathVectorTriNormalAndPoint(&h, n, &a, &b, &c, &p);
  EXPECT_EQ(n[0], 1.0f);
  EXPECT_EQ(n[1], 0.0f);
  EXPECT_EQ(h, FLT_MAX) << "2 / +0";
  const _vector3d q = {2.0f, 0.0f, 0.0f};
  ovMathVectorTriNormalAndPoint(&h, n, &a, &b, &c, &q);
  EXPECT_EQ(h, -FLT_MAX) << "-2 / +0";
  // All three corners on one point: zero normal, still no infinity or NaN.
  ovMathVectorTriNormalAndPoint(&h, n, &a, &a, &a, &p);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(n[i], 0.0f);
  // Only the magnitude is checked, since a zero normal gives the quotient no meaningful sign.
  EXPECT_EQ(std::fabs(h), FLT_MAX);
}

}  // namespace
