// Lights: three directional lights and an ambient colour for the lit VU1
// programs.
//
// The game sets the directions (as given, not normalised) and the colours
// (GS scale, 128 = full intensity); the geometry senders take the colour
// matrix (rows: colour 0, 1, 2, ambient) and, per object, the normal-light
// matrix: the three directions brought into the object's own space by its
// local-to-world matrix, normalised and arranged by sceVu0NormalLightMatrix
// (platform/vu/libvu0.h), so a local normal n (row vector) times it gives the
// three cosines. Indices other than 0-2 are ignored. Values persist for the
// whole run. Initial values: light0 (0, 0.5, 0.5), light1 and light2 zero,
// colours 102.4, 76.8 grey and (0, 128, 0), ambient 19.2 grey.
#pragma once

#include "engine/base/vector_matrix.h"

struct alignas(16) _ov_light_vector {
  float x, y, z, w;
};

extern _ov_light_vector light0, light1, light2;
extern _ov_light_vector color0, color1, color2, ambient;
extern _matrix4 colorMatrix, lightMatrix;

void ovLightSetLightDirection(int index, const float direction[4]);
void ovLightSetColor(int index, const float colour[4]);
void ovLightSetAmbient(const float colour[4]);
void ovLightCreateLightColorMatrix();
// The normal-light matrix for an object with this local-to-world matrix.
void ovLightCreateNormalizedLightMatrix(const _matrix4* matrix);
_matrix4* ovLightGetLightMatrix();
_matrix4* ovLightGetColorMatrix();
