// Near-equality checks for the engine's math records, shared by the math tests.
#pragma once

#include <gtest/gtest.h>

#include "engine/base/vector_matrix.h"

inline void expectVecNear(const _vector3d& got, const _vector3d& want, float tol, const char* what = "") {
  EXPECT_NEAR(got.x, want.x, tol) << what;
  EXPECT_NEAR(got.y, want.y, tol) << what;
  EXPECT_NEAR(got.z, want.z, tol) << what;
}

inline void expectMatNear(const _matrix4& got, const _matrix4& want, float tol, const char* what = "") {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got.M[r][c], want.M[r][c], tol) << what << " [" << r << "][" << c << "]";
  }
}
