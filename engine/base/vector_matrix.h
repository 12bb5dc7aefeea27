// Vectors and matrices: the engine's 3-vector and 4x4 matrix records and the
// plain functions on them.
//
// Points are row vectors: p' = p M, the translation in row 3 (elements 12, 13,
// 14). A product A B applies A first, then B; M4_Mult(dst, a, b) computes b a
// (b applied first), M4_PreMultOn and the *On rotations append to the right.
// Rotations read the fast table sine (engine/base/scalar_math.h), so their angles
// are quantised to 1/4096 of a turn. Every destination may be the same record
// as an input. The ovMath forms mirror the vector unit's macros: they divide
// like it does (a zero divisor or reciprocal root of 0 gives the largest float
// with the quotient's sign, never an infinity or NaN). Angles are radians.
#pragma once

struct _vector3d {
  float x, y, z;
};
static_assert(sizeof(_vector3d) == 12, "arrays of vectors have a 12-byte stride");

// Row by row: M[row][column], element index row x 4 + column.
struct _matrix4 {
  alignas(16) float M[4][4];
};
static_assert(sizeof(_matrix4) == 64 && alignof(_matrix4) == 16, "rows move as 16-byte units");

void V3_Zero(_vector3d* v);
void V3_Set(_vector3d* v, float x, float y, float z);
void V3_Copy(_vector3d* dst, const _vector3d* src);
void V3_Add(_vector3d* dst, const _vector3d* a, const _vector3d* b);
void V3_Sub(_vector3d* dst, const _vector3d* a, const _vector3d* b);  // a - b
void V3_Scale(_vector3d* dst, const _vector3d* v, float s);
float V3_Dot(const _vector3d* a, const _vector3d* b);
float V3_Distance(const _vector3d* a, const _vector3d* b);
void V3_Cross(_vector3d* dst, const _vector3d* a, const _vector3d* b);
// Positive angles turn y toward z (X), z toward x (Y) and x toward y (Z), as the matrices do.
void V3_RotateX(_vector3d* dst, const _vector3d* v, float a);
void V3_RotateY(_vector3d* dst, const _vector3d* v, float a);
void V3_RotateZ(_vector3d* dst, const _vector3d* v, float a);
// The angles that turn +Z toward v: rotate about X by *rx, then about Y by *ry.
void V3_ZToVecRot(const _vector3d* v, float* rx, float* ry);

void M4_Identity(_matrix4* m);
void M4_Copy(_matrix4* dst, const _matrix4* src);
void M4_ClearTranslations(_matrix4* m);
void M4_SetScale(_matrix4* m, const _vector3d* v);  // the diagonal only
void M4_SetUniScale(_matrix4* m, float s);
void M4_SetTranslation(_matrix4* m, const _vector3d* v);
void M4_GetTranslation(const _matrix4* m, _vector3d* v);
// The three vectors become the columns of the 3x3 part; nothing else changes.
void M4_SetRows(_matrix4* m, const _vector3d* a, const _vector3d* b, const _vector3d* c);
void M4_Mult(_matrix4* dst, const _matrix4* a, const _matrix4* b);  // dst = b a
void M4_PreMultOn(_matrix4* m, const _matrix4* n);                  // m = m n
void M4_TranslateBy(_matrix4* m, const _vector3d* v);               // m = m T(v)
// m = m R; an angle of exactly 0 leaves m untouched.
void M4_RotateXOn(_matrix4* m, float a);
void M4_RotateYOn(_matrix4* m, float a);
void M4_RotateZOn(_matrix4* m, float a);
// m = Rx Ry Rz (X applied first), translation zero.
void M4_SetRotationsXYZ(_matrix4* m, const _vector3d* angles);
// 0 on success; 1 when src is singular, dst then untouched.
int M4_Invert(_matrix4* dst, const _matrix4* src);
// dst_i = src_i M with the translation, for count vectors; dst may be src.
void M4_TransformVerts(const _matrix4* m, _vector3d* dst, const _vector3d* src, int count);

// Vector-unit forms.
void ovMathMatrixMultiply(_matrix4* dst, const _matrix4* a, const _matrix4* b);  // dst = b a
void ovMathSetIdentityMatrix(_matrix4* m);
void ovMathMatrixCopy(_matrix4* dst, const _matrix4* src);
// Rows 0 to 2 (all four elements) times *s; row 3 keeps its values.
void ovMathUniScaleZeroTranslation(_matrix4* m, const float* s);
// T = localToWorld camera; localToScreen = T perspective; localToClip = T clip.
void ovMathCreateLocalToScreenLocalToClip(_matrix4* localToScreen, _matrix4* localToClip,
                                          const _matrix4* localToWorld, const _matrix4* perspective,
                                          const _matrix4* clip, const _matrix4* camera);
// The unit normal of (b - a) x (c - a) into normal[0..2], 1.0 into normal[3] (four
// floats: a 16-byte vector), and into *height the Y at which the vertical line through
// p's X and Z meets the triangle's plane. A vertical triangle has no such Y: its height
// is the largest float, signed as the quotient.
void ovMathVectorTriNormalAndPoint(float* height, float* normal, const _vector3d* a, const _vector3d* b,
                                   const _vector3d* c, const _vector3d* p);
