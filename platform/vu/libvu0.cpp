/*
 * Zeroes the matrix first, so a direction skipped for its length leaves a zero column.
 */
#include "platform/vu/libvu0.h"

#include <cmath>

void sceVu0NormalLightMatrix(sceVu0FMATRIX m, const sceVu0FVECTOR d0, const sceVu0FVECTOR d1, const sceVu0FVECTOR d2) {
  const float* d[3] = {d0, d1, d2};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float len = std::sqrt(d[i][0] * d[i][0] + d[i][1] * d[i][1] + d[i][2] * d[i][2]);
    // A length can overflow to infinity even from finite components; NaN fails the first test.
    if (!(len > 0.0f) || !std::isfinite(len)) continue;
    for (int j = 0; j < 3; ++j) m[j][i] = -d[i][j] / len;
  }
}
