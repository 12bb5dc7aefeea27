// Quaternions: the engine's rotation record and its operations, for animation
// poses and the game's object orientations.
//
// `_quaternion` holds the scalar part first. A rotation by angle a about the
// unit axis u is (cos(a/2), u sin(a/2)); the product is Hamilton's, and a b
// rotates by b first, then by a. Q_SetupMatrix writes the matrix in the
// row-vector convention of engine/base/vector_matrix.h, so a quaternion's matrix and
// Q_TransformVect turn points the same way. Set-up from angles and blending use
// the accurate sine, not the table. Operations expect unit quaternions unless
// they say otherwise; every destination may be the same record as an input.
#pragma once

#include <cstdint>

#include "engine/base/vector_matrix.h"

struct _quaternion {
  float S;
  _vector3d Axis;
};
static_assert(sizeof(_quaternion) == 16, "a quaternion moves as one 16-byte unit");

void Q_Copy(_quaternion* dst, const _quaternion* q);
void Q_Set(_quaternion* q, float x, float y, float z, float s);  // the scalar last
void Q_Identity(_quaternion* q);
void Q_Add(_quaternion* dst, const _quaternion* a, const _quaternion* b);
void Q_Scale(_quaternion* dst, const _quaternion* q, float s);
void Q_Negate(_quaternion* dst, const _quaternion* q);  // the same rotation
// S and x negated, y and z kept: the rotation mirrored in the plane x = 0.
void Q_NegateX(_quaternion* dst, const _quaternion* q);
void Q_Mult(_quaternion* dst, const _quaternion* a, const _quaternion* b);  // dst = a b
void Q_PostMultOn(_quaternion* q, const _quaternion* r);                    // q = q r
void Q_TransformVect(const _quaternion* q, _vector3d* dst, const _vector3d* v);
float Q_Length(const _quaternion* q);
void Q_Normalize(_quaternion* q);  // a length of exactly 0 leaves q unchanged
// The axis is taken as given (unit length expected).
void Q_SetupFromAxisAngle(_quaternion* q, const _vector3d* axis, float a);
// X applied first, then Y, then Z, as M4_SetRotationsXYZ.
void Q_SetupFromAngles(_quaternion* q, float ax, float ay, float az);
// The rotation of m's 3x3 part, scalar part made non-negative, normalised.
void Q_SetupFromMatrix(_quaternion* q, const _matrix4* m);
// The rotation matrix of q: translation 0, elements 3, 7 and 11 zero, element 15 one.
void Q_SetupMatrix(const _quaternion* q, _matrix4* m);
// The rotation axis (Axis / sin(angle / 2)); the identity gives (0, 0, 0).
void Q_GetAxis(const _quaternion* q, _vector3d* v);
float Q_GetAngle(const _quaternion* q);  // S clamped to [-1, 1]
// Four signed 16-bit values in the order S, x, y, z, each the component times 16384.
void Q_SetupFromFixed(_quaternion* q, const int16_t* values);
// Spherical blend from a (t = 0) to b (t = 1) the shorter way; not normalised.
void Q_BlendSpherical(_quaternion* dst, const _quaternion* a, const _quaternion* b, float t);

void ovMathQuaternionCopy(_quaternion* dst, const _quaternion* q);
// 1 / sqrt(1 - S S) as the vector unit computes it: S = +-1 gives the largest float.
float ovMathQuaternionOneOverSin(const _quaternion* q);
