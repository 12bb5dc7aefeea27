// The vector-unit library's light-matrix helper, as the lit VU1 programs read
// its result.
//
// sceVu0NormalLightMatrix(m, d0, d1, d2): column i of m (rows 0-2) holds the
// normalised light direction di negated, every other element 0. Matrices are
// stored row by row (m[row][column]) like the engine's _matrix4, and a normal
// n taken as a row vector gives n m = the cosines between n and the three
// light rays (positive when the ray, travelling along di, meets the surface
// from the side n faces). A zero direction gives a zero column, never NaN.
#pragma once

using sceVu0FVECTOR = float[4];
using sceVu0FMATRIX = float[4][4];

void sceVu0NormalLightMatrix(sceVu0FMATRIX m, const sceVu0FVECTOR d0, const sceVu0FVECTOR d1,
                             const sceVu0FVECTOR d2);
