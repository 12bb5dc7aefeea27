/*
 * Runs the dense matrix helpers on small matrices wrapped around plain float arrays and compares
 * the results with values worked out by hand. The wrappers write through to the arrays, so the
 * tests also read the raw elements, including the padding that a stride larger than the row count
 * leaves between columns.
 */
#include "physics/dynamics/dense_matrix.h"

#include <gtest/gtest.h>

namespace {

using Phys::ph_Dense_Matrix;
using Phys::ph_Dense_Matrix_Util;

TEST(PhysDenseMatrix, Invert2x2InvertsOrRefusesBelowEpsilon) {
  // Stride 4: column c starts at element 4c.
  float a[8] = {2, 1, 0, 0, 1, 3, 0, 0};
  // The nines are markers: any element the inversion should leave alone must still read 9
  // afterwards.
  float out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  ph_Dense_Matrix A(a, 2, 2, 4);
  ph_Dense_Matrix O(out, 2, 2, 4);
  ASSERT_EQ(ph_Dense_Matrix_Util::invert_2x2(A, O, 0.0f), 0);
  // The determinant is 2 * 3 - 1 * 1 = 5, so the inverse is (3, -1; -1, 2) / 5. Returning 0 means
  // the inverse was written, 1 means it was refused.
  EXPECT_FLOAT_EQ(O(0, 0), 0.6f);
  EXPECT_FLOAT_EQ(O(0, 1), -0.2f);
  EXPECT_FLOAT_EQ(O(1, 0), -0.2f);
  EXPECT_FLOAT_EQ(O(1, 1), 0.4f);
  EXPECT_EQ(out[2], 9.0f) << "the padding between columns is not written";

  // det 2, epsilon 3: refused, output untouched.
  float b[8] = {2, 0, 0, 0, 0, 1, 0, 0};
  float untouched[8] = {7, 7, 7, 7, 7, 7, 7, 7};
  ph_Dense_Matrix B(b, 2, 2, 4);
  ph_Dense_Matrix U(untouched, 2, 2, 4);
  EXPECT_EQ(ph_Dense_Matrix_Util::invert_2x2(B, U, 3.0f), 1);
  for (const float v : untouched) EXPECT_EQ(v, 7.0f);
}

TEST(PhysDenseMatrix, MultAndMakeZeroRespectTheStride) {
  Phys::ph_Fixed_Dense_Matrix<3> m;  // stride 4
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) m(r, c) = static_cast<float>(1 + r + 3 * c);  // columns 1 2 3, 4 5 6, 7 8 9
  const float in[3] = {1, -1, 2};
  float out[3] = {};
  ph_Dense_Matrix_Util::mult(m, in, out);
  // Row 0 holds 1 4 7, so its product with (1, -1, 2) is 1 - 4 + 14 = 11.
  EXPECT_EQ(out[0], 1 - 4 + 14.0f);
  EXPECT_EQ(out[1], 2 - 5 + 16.0f);
  EXPECT_EQ(out[2], 3 - 6 + 18.0f);
  m.makeZero();
  for (const float v : m.m_elements) EXPECT_EQ(v, 0.0f);

  Phys::ph_Fixed_Dense_Matrix<1> one;  // its zeroing stays inside its own quadword
  one(0, 0) = 5.0f;
  one.makeZero();
  EXPECT_EQ(one(0, 0), 0.0f);
}

}  // namespace
