// ph_Dense_Matrix: the constraint core's matrix over caller-owned storage, and
// the few dense operations the core and the tyre-friction solver use.
//
// Column-major with a stride: element (row r, column c) is element
// c * stride + r of the array. The matrix never owns its elements; callers
// keep at least columns * stride floats (rows * stride for `makeZero`, which
// the core only calls on square matrices). ph_Fixed_Dense_Matrix<N> carries
// its own N x N storage, each column padded to a quadword.
#pragma once

#include <cstdint>

namespace Phys {

class ph_Dense_Matrix {
 public:
  ph_Dense_Matrix(float* elements, int32_t rows, int32_t columns, int32_t stride)
      : m_matrix(elements), m_n_cols(columns), m_n_rows(rows), m_lda(stride) {}

  float& operator()(int32_t r, int32_t c) { return m_matrix[c * m_lda + r]; }
  float operator()(int32_t r, int32_t c) const { return m_matrix[c * m_lda + r]; }
  // Sets the first rows * stride floats to 0.
  void makeZero();

  float* m_matrix;  // not owned
  int32_t m_n_cols;
  int32_t m_n_rows;
  int32_t m_lda;  // stride between columns, in floats
};

template <int N>
class ph_Fixed_Dense_Matrix : public ph_Dense_Matrix {
 public:
  static constexpr int32_t kStride = (N + 3) & ~3;

  ph_Fixed_Dense_Matrix() : ph_Dense_Matrix(m_elements, N, N, kStride), m_elements() {}
  ph_Fixed_Dense_Matrix(const ph_Fixed_Dense_Matrix&) = delete;
  ph_Fixed_Dense_Matrix& operator=(const ph_Fixed_Dense_Matrix&) = delete;

  alignas(16) float m_elements[N * kStride];
};

struct ph_Dense_Matrix_Util {
  // out[r] = sum over c of A(r, c) in[c], for r below A's rows.
  static void mult(const ph_Dense_Matrix& A, const float* in, float* out);
  // Inverts a 2x2 matrix into out; returns 1 (out untouched) when det^2 < epsilon^2, else 0.
  static int invert_2x2(const ph_Dense_Matrix& A, ph_Dense_Matrix& out, float epsilon);
};

}  // namespace Phys
