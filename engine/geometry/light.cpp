/*
 * Keeps the light directions, colours and ambient term in globals and builds from them the two
 * matrices the geometry senders upload. The setters change only the vectors, so each matrix holds
 * its old contents until its create function runs again. The getters hand out the shared matrices
 * themselves, not copies.
 */
#include "engine/geometry/light.h"

#include <cstring>

#include "platform/vu/libvu0.h"

_ov_light_vector light0 = {0.0f, 0.5f, 0.5f, 0.0f};
_ov_light_vector light1 = {0.0f, 0.0f, 0.0f, 0.0f};
_ov_light_vector light2 = {0.0f, 0.0f, 0.0f, 0.0f};
_ov_light_vector color0 = {102.4f, 102.4f, 102.4f, 0.0f};
_ov_light_vector color1 = {76.8f, 76.8f, 76.8f, 0.0f};
_ov_light_vector color2 = {0.0f, 128.0f, 0.0f, 0.0f};
_ov_light_vector ambient = {19.2f, 19.2f, 19.2f, 0.0f};
_matrix4 colorMatrix;
_matrix4 lightMatrix;

namespace {

_ov_light_vector* pick(_ov_light_vector* a, _ov_light_vector* b, _ov_light_vector* c, int index) {
  switch (index) {
    case 0:
      return a;
    case 1:
      return b;
    case 2:
      return c;
    default:
      return nullptr;
  }
}

// A null target (index outside 0 to 2) or a null source leaves the old value in place.
void copyIn(_ov_light_vector* to, const float v[4]) {
  if (to != nullptr && v != nullptr) *to = {v[0], v[1], v[2], v[3]};
}

void setRow(_matrix4& m, int row, const _ov_light_vector& v) {
  m.M[row][0] = v.x;
  m.M[row][1] = v.y;
  m.M[row][2] = v.z;
  m.M[row][3] = v.w;
}

}  // namespace

void ovLightSetLightDirection(int index, const float direction[4]) {
  copyIn(pick(&light0, &light1, &light2, index), direction);
}

void ovLightSetColor(int index, const float colour[4]) { copyIn(pick(&color0, &color1, &color2, index), colour); }

void ovLightSetAmbient(const float colour[4]) { copyIn(&ambient, colour); }

void ovLightCreateLightColorMatrix() {
  setRow(colorMatrix, 0, color0);
  setRow(colorMatrix, 1, color1);
  setRow(colorMatrix, 2, color2);
  setRow(colorMatrix, 3, ambient);
}

void ovLightCreateNormalizedLightMatrix(const _matrix4* matrix) {
  if (matrix == nullptr) return;
  const _ov_light_vector* lights[3] = {&light0, &light1, &light2};
  float local[3][4];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const float* row = matrix->M[j];
      // A dot product with each axis row multiplies by the transposed 3 x 3, which undoes a
      // rotation without an inverse; uniform scale only changes the length. The translation row is
      // not read. Row (0, 0, -1) with direction (0, 0.5, 0.5) gives -0.5.
      local[i][j] = lights[i]->x * row[0] + lights[i]->y * row[1] + lights[i]->z * row[2];
    }
    local[i][3] = 0.0f;
  }
  sceVu0NormalLightMatrix(lightMatrix.M, local[0], local[1], local[2]);
}

_matrix4* ovLightGetLightMatrix() { return &lightMatrix; }
_matrix4* ovLightGetColorMatrix() { return &colorMatrix; }
