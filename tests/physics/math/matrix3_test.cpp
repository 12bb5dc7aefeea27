/*
 * Pins down the storage and arithmetic of the 3x3 matrix: nine elements in three columns of four
 * floats, where the fourth float of each column is a spare. The tests fill the spares with marker
 * values to see whether an operation keeps, copies or resets them. The algebra is checked by
 * identities, such as a matrix times its inverse, instead of by tables of precomputed results.
 */
#include "physics/math/matrix3.h"

#include <gtest/gtest.h>

#include "phys_expect.h"
#include "physics/math/transform.h"

namespace {

using Phys::Matrix3;
using Phys::Vector3;
using phys_test::expectMat;
using phys_test::expectVec;
using phys_test::fromRows;

// Indices 3, 7 and 11 are the slots after each column's three rows; access by row and column
// leaves them out.
void setSpares(Matrix3& m, float a, float b, float c) {
  m.m_elt[3] = a;
  m.m_elt[7] = b;
  m.m_elt[11] = c;
}

void expectSpares(const Matrix3& m, float a, float b, float c) {
  EXPECT_EQ(m.m_elt[3], a);
  EXPECT_EQ(m.m_elt[7], b);
  EXPECT_EQ(m.m_elt[11], c);
}

TEST(PhysMatrix3, StorageIsColumnMajorAndTimesVectorWeighsColumns) {
  Matrix3 m = fromRows({1, 2, 3, 4, 5, 6, 7, 8, 9});
  EXPECT_EQ(m.m_elt[1], 4.0f);  // (row 1, column 0)
  EXPECT_EQ(m.m_elt[4], 2.0f);  // (row 0, column 1)
  setSpares(m, 5, 6, 7);
  // Column 0 minus column 2: (1 - 3, 4 - 6, 7 - 9). The spares are not weighted like the rows,
  // which would give w = 5 - 7 = -2.
  const Vector3 r = m * Vector3(1, 0, -1);
  expectVec(r, -2, -2, -2);
  EXPECT_EQ(r.w, 7.0f);  // column 2's spare
  Vector3 out(9, 9, 9);
  Matrix3::assignMul(out, m, Vector3(1, 0, -1));  // the product into a kept vector, spare and all
  expectVec(out, -2, -2, -2);
  EXPECT_EQ(out.w, 7.0f);
  const Vector3 col = m.getCol(1);
  expectVec(col, 2, 5, 8);
  EXPECT_EQ(col.w, 6.0f);
  expectVec(m.getCol(3), 0, 0, 0);  // out of range: no read past the matrix
}

TEST(PhysMatrix3, FreshMatricesHaveSpareFloatsOne) {
  Matrix3 a = fromRows({1, 2, 3, 4, 5, 6, 7, 8, 10});
  Matrix3 b = fromRows({2, 0, 0, 0, 2, 0, 0, 0, 2});
  setSpares(a, 5, 5, 5);
  setSpares(b, 9, 9, 9);
  // The operands carry 5 and 9, so a spare copied from either one would show up in place of the 1.
  expectSpares(a * b, 1, 1, 1);
  expectSpares(a * 2.0f, 1, 1, 1);
  expectSpares(2.0f * a, 1, 1, 1);
  expectSpares(a / 2.0f, 1, 1, 1);
  expectSpares(a.getInverse(), 1, 1, 1);
  expectSpares(a + b, 5, 5, 5);  // the left operand's
  Matrix3 z;
  z.makeZero();
  expectSpares(z, 1, 1, 1);
  expectMat(z, {0, 0, 0, 0, 0, 0, 0, 0, 0});
  expectMat(Phys::Matrix3_Zero, {0, 0, 0, 0, 0, 0, 0, 0, 0});
  expectMat(Phys::Matrix3_Identity, {1, 0, 0, 0, 1, 0, 0, 0, 1});
  expectSpares(Phys::Matrix3_Identity, 1, 1, 1);
}

TEST(PhysMatrix3, ProductAppliesTheRightOperandFirst) {
  const Matrix3 a = fromRows({0, -1, 0, 1, 0, 0, 0, 0, 1});  // quarter turn about z
  const Matrix3 b = fromRows({2, 0, 0, 0, 1, 0, 0, 0, 1});   // stretch x
  const Vector3 v(1, 0, 0);
  // The stretch makes (2, 0, 0) and the turn then gives (0, 2, 0); the opposite order would end at
  // (0, 1, 0).
  expectVec((a * b) * v, a * (b * v));
  expectVec((a * b) * v, 0, 2, 0);
}

TEST(PhysMatrix3, SkewSymmetricMatrixIsTheCrossProduct) {
  const Vector3 cases[][2] = {
      {Vector3(1, 2, 3), Vector3(4, 5, 6)},
      {Vector3(0, 0, 1), Vector3(1, 0, 0)},
      {Vector3(-2.5f, 0.5f, 7), Vector3(3, -1, 0.25f)},
  };
  for (const auto& c : cases) {
    Matrix3 s;
    s.makeSkewSymetric(c[0]);
    expectVec(s * c[1], c[0].cross(c[1]));
  }
}

TEST(PhysMatrix3, InverseUndoesTheMatrix) {
  expectMat(Phys::Matrix3_Identity.getInverse(), {1, 0, 0, 0, 1, 0, 0, 0, 1});
  const Matrix3 a = fromRows({4, 1, 0.5f, -1, 3, 2, 0.25f, 1, 5});
  // The matrix is not symmetric, so an inverse with its rows and columns swapped would fail here.
  expectMat(a * a.getInverse(), {1, 0, 0, 0, 1, 0, 0, 0, 1});
  Matrix3 same = a;
  same.makeInverse();  // in place, through a copy
  expectMat(same * a, {1, 0, 0, 0, 1, 0, 0, 0, 1});
}

TEST(PhysMatrix3, EigenvectorsOfADiagonalMatrixAreTheAxes) {
  Matrix3 d = phys_test::diag(3, 1, 2);
  EXPECT_TRUE(d.makeEigenvectors());
  // The eigenvalues 3, 1, 2 are out of order, yet the columns stay x, y, z: the vectors are not
  // sorted by eigenvalue.
  expectMat(d, {1, 0, 0, 0, 1, 0, 0, 0, 1});
}

TEST(PhysMatrix3, EigenvectorsOfASymmetricMatrix) {
  const Matrix3 a = fromRows({2, 1, 1, 1, 3, 0.5f, 1, 0.5f, 4});
  // The call overwrites its matrix with the eigenvectors, so the original stays in a for the check
  // below.
  Matrix3 v = a;
  setSpares(v, 7, 8, 9);
  ASSERT_TRUE(v.makeEigenvectors());
  expectSpares(v, 7, 8, 9);
  for (int i = 0; i < 3; ++i) {
    const Vector3 ci = v.getCol(i);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(ci.dot(v.getCol(j)), i == j ? 1.0f : 0.0f, 1e-6f) << i << "," << j;
    const Vector3 aci = a * ci;
    // The column has unit length, so this dot product is its eigenvalue, and a * ci must equal ci
    // scaled by it.
    const float lambda = aci.dot(ci);
    expectVec(aci, ci * lambda, 1e-5f);
  }
}

TEST(PhysMatrix3, RotationPartOfATransform) {
  Phys::Transform t;
  for (int i = 0; i < 16; ++i) t.m_element[i] = static_cast<float>(i + 1);
  const Matrix3 m(t);
  // Row 0 reads elements 0, 4 and 8, which hold 1, 5 and 9. The transform's spares (4, 8, 12) and
  // its translation are left behind.
  expectMat(m, {1, 5, 9, 2, 6, 10, 3, 7, 11});
  expectSpares(m, 1, 1, 1);
}

}  // namespace
