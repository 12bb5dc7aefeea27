// Dense-matrix operations of the constraint core (see dense_matrix.h).
#include "physics/dynamics/dense_matrix.h"

namespace Phys {

// Clears, multiplies and inverts small matrices directly in the arrays their callers supply,
// allocating nothing.
void ph_Dense_Matrix::makeZero() {
  const int32_t n = m_n_rows * m_lda;
  for (int32_t i = 0; i < n; ++i) m_matrix[i] = 0.0f;
}

void ph_Dense_Matrix_Util::mult(const ph_Dense_Matrix& A, const float* in, float* out) {
  for (int32_t r = 0; r < A.m_n_rows; ++r) {
    // Each result is stored before later rows read the input again, so out must not overlap in.
    float sum = 0.0f;
    for (int32_t c = 0; c < A.m_n_cols; ++c) sum += A(r, c) * in[c];
    out[r] = sum;
  }
}

int ph_Dense_Matrix_Util::invert_2x2(const ph_Dense_Matrix& A, ph_Dense_Matrix& out, float epsilon) {
  const float det = A(0, 0) * A(1, 1) - A(1, 0) * A(0, 1);
  // Comparing squares tests the determinant's magnitude whatever its sign.
  if (det * det < epsilon * epsilon) return 1;
  const float r = 1.0f / det;
  out(0, 0) = A(1, 1) * r;
  out(1, 1) = A(0, 0) * r;
  out(0, 1) = -A(1, 0) * r;
  out(1, 0) = -A(0, 1) * r;
  return 0;
}

}  // namespace Phys
