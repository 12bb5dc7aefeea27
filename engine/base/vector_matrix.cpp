/*
 * Implements 3-vector and 4x4 matrix arithmetic for row vectors. Full matrix products go through
 * product(), which takes its factors in the order they are applied, so functions that name them
 * the other way swap them; the *On rotations instead update two columns through rotateColumns.
 * Where a result component needs several input components, the values are held in locals before
 * storing, which is what lets a destination be one of the inputs. Scalar helpers supply the roots,
 * sines and the vector unit's division.
 */
#include "engine/base/vector_matrix.h"

#include <utility>

#include "engine/base/scalar_math.h"

namespace {

// The 4x4 product in the row-vector sense: out = first second (first applied first).
// Everything is read into `out` before the caller stores it, so any argument may alias.
_matrix4 product(const _matrix4& first, const _matrix4& second) {
  _matrix4 out;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      out.M[r][c] = first.M[r][0] * second.M[0][c] + first.M[r][1] * second.M[1][c] +
                    first.M[r][2] * second.M[2][c] + first.M[r][3] * second.M[3][c];
    }
  }
  return out;
}

// Columns i and j of m turned by the table angle: the right-hand factor of every *On
// rotation touches only these two columns.
void rotateColumns(_matrix4* m, int i, int j, float c, float s) {
  for (int r = 0; r < 4; ++r) {
    // Both old values are needed for both new ones, so they are saved before column i is
    // overwritten.
    const float a = m->M[r][i];
    const float b = m->M[r][j];
    m->M[r][i] = a * c - b * s;
    m->M[r][j] = a * s + b * c;
  }
}

}  // namespace

void V3_Zero(_vector3d* v) { v->x = v->y = v->z = 0.0f; }

void V3_Set(_vector3d* v, float x, float y, float z) {
  v->x = x;
  v->y = y;
  v->z = z;
}

void V3_Copy(_vector3d* dst, const _vector3d* src) { *dst = *src; }

void V3_Add(_vector3d* dst, const _vector3d* a, const _vector3d* b) {
  dst->x = a->x + b->x;
  dst->y = a->y + b->y;
  dst->z = a->z + b->z;
}

void V3_Sub(_vector3d* dst, const _vector3d* a, const _vector3d* b) {
  dst->x = a->x - b->x;
  dst->y = a->y - b->y;
  dst->z = a->z - b->z;
}

void V3_Scale(_vector3d* dst, const _vector3d* v, float s) {
  dst->x = v->x * s;
  dst->y = v->y * s;
  dst->z = v->z * s;
}

float V3_Dot(const _vector3d* a, const _vector3d* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

float V3_Distance(const _vector3d* a, const _vector3d* b) {
  _vector3d d;
  V3_Sub(&d, a, b);
  return x_sqrt(V3_Dot(&d, &d));
}

void V3_Cross(_vector3d* dst, const _vector3d* a, const _vector3d* b) {
  // Built in a temporary because each component reads two others of a and b, which may be dst
  // itself.
  const _vector3d t = {a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
  *dst = t;
}

void V3_RotateX(_vector3d* dst, const _vector3d* v, float a) {
  float s, c;
  x_sincos(a, &s, &c);
  const _vector3d t = {v->x, v->y * c - v->z * s, v->z * c + v->y * s};
  *dst = t;
}

void V3_RotateY(_vector3d* dst, const _vector3d* v, float a) {
  float s, c;
  x_sincos(a, &s, &c);
  const _vector3d t = {v->x * c + v->z * s, v->y, v->z * c - v->x * s};
  *dst = t;
}

void V3_RotateZ(_vector3d* dst, const _vector3d* v, float a) {
  float s, c;
  x_sincos(a, &s, &c);
  const _vector3d t = {v->x * c - v->y * s, v->y * c + v->x * s, v->z};
  *dst = t;
}

// The heading about Y comes from x and z, the pitch from y against the horizontal length. The
// pitch is negated because a positive turn about X carries +Z toward -Y: V3_RotateX takes (0, 0,
// 1) to y = -sin a.
void V3_ZToVecRot(const _vector3d* v, float* rx, float* ry) {
  *ry = x_atan2(v->x, v->z);
  *rx = -x_atan2(v->y, x_sqrt(v->x * v->x + v->z * v->z));
}

void M4_Identity(_matrix4* m) { ovMathSetIdentityMatrix(m); }

void M4_Copy(_matrix4* dst, const _matrix4* src) { ovMathMatrixCopy(dst, src); }

void M4_ClearTranslations(_matrix4* m) { m->M[3][0] = m->M[3][1] = m->M[3][2] = 0.0f; }

// The other elements stay as they are, so a pure scale needs M4_Identity first.
void M4_SetScale(_matrix4* m, const _vector3d* v) {
  m->M[0][0] = v->x;
  m->M[1][1] = v->y;
  m->M[2][2] = v->z;
}

void M4_SetUniScale(_matrix4* m, float s) { m->M[0][0] = m->M[1][1] = m->M[2][2] = s; }

void M4_SetTranslation(_matrix4* m, const _vector3d* v) {
  m->M[3][0] = v->x;
  m->M[3][1] = v->y;
  m->M[3][2] = v->z;
}

void M4_GetTranslation(const _matrix4* m, _vector3d* v) {
  v->x = m->M[3][0];
  v->y = m->M[3][1];
  v->z = m->M[3][2];
}

// Despite the name, a, b and c go into columns 0, 1 and 2. A point multiplied by the 3x3 part
// therefore yields its dot products with a, b and c, that is, its coordinates along those three
// axes when they are unit length and perpendicular.
void M4_SetRows(_matrix4* m, const _vector3d* a, const _vector3d* b, const _vector3d* c) {
  // Copied first so that the vectors may lie inside m.
  const _vector3d cols[3] = {*a, *b, *c};
  for (int i = 0; i < 3; ++i) {
    m->M[0][i] = cols[i].x;
    m->M[1][i] = cols[i].y;
    m->M[2][i] = cols[i].z;
  }
}

// b is applied first. With a moving by (1, 0, 0) and b scaling by 2, the point (1, 0, 0) is scaled
// to 2 and then moved to 3; the other order would give 4.
void M4_Mult(_matrix4* dst, const _matrix4* a, const _matrix4* b) { ovMathMatrixMultiply(dst, a, b); }

void M4_PreMultOn(_matrix4* m, const _matrix4* n) { *m = product(*m, *n); }

// When the fourth column is 0, 0, 0, 1, only row 3 changes and v is simply added to the
// translation. The fourth column itself is never written, so the order of the three updates does
// not matter.
void M4_TranslateBy(_matrix4* m, const _vector3d* v) {
  // m T(v): each row's fourth element carries v into the first three columns.
  for (int r = 0; r < 4; ++r) {
    m->M[r][0] += m->M[r][3] * v->x;
    m->M[r][1] += m->M[r][3] * v->y;
    m->M[r][2] += m->M[r][3] * v->z;
  }
}

void M4_RotateXOn(_matrix4* m, float a) {
  if (a == 0.0f) return;
  float s, c;
  x_sincos(a, &s, &c);
  rotateColumns(m, 1, 2, c, s);
}

void M4_RotateYOn(_matrix4* m, float a) {
  if (a == 0.0f) return;
  float s, c;
  x_sincos(a, &s, &c);
  // The pair is (2, 0), not (0, 2), because a positive angle about Y turns z toward x; swapping
  // the two would reverse the rotation.
  rotateColumns(m, 2, 0, c, s);
}

void M4_RotateZOn(_matrix4* m, float a) {
  if (a == 0.0f) return;
  float s, c;
  x_sincos(a, &s, &c);
  rotateColumns(m, 0, 1, c, s);
}

void M4_SetRotationsXYZ(_matrix4* m, const _vector3d* angles) {
  // The angles are read before m is written.
  const float ax = angles->x, ay = angles->y, az = angles->z;
  const int nonZero = (ax != 0.0f) + (ay != 0.0f) + (az != 0.0f);
  // Supplies the zero translation and the fourth column; the branches below write only the 3x3
  // part.
  ovMathSetIdentityMatrix(m);
  if (nonZero == 0) return;
  float sx, cx, sy, cy, sz, cz;
  if (nonZero == 1) {
    // One rotation alone: its four elements on the identity.
    int i, j;
    // i is the axis that turns toward j, so the sine goes to [i][j] and its negative to [j][i].
    // For Y alone that is M[2][0] = sy and M[0][2] = -sy, as the full formulas give with the X and
    // Z sines 0 and cosines 1.
    float s, c;
    if (ax != 0.0f) {
      i = 1, j = 2;
      x_sincos(ax, &s, &c);
    } else if (ay != 0.0f) {
      i = 2, j = 0;
      x_sincos(ay, &s, &c);
    } else {
      i = 0, j = 1;
      x_sincos(az, &s, &c);
    }
    m->M[i][i] = c;
    m->M[i][j] = s;
    m->M[j][i] = -s;
    m->M[j][j] = c;
    return;
  }
  x_sincos(ax, &sx, &cx);
  x_sincos(ay, &sy, &cy);
  x_sincos(az, &sz, &cz);
  // Rx Ry Rz multiplied out, used when two or three angles are non-zero.
  m->M[0][0] = cy * cz;
  m->M[0][1] = cy * sz;
  m->M[0][2] = -sy;
  m->M[1][0] = sx * sy * cz - cx * sz;
  m->M[1][1] = sx * sy * sz + cx * cz;
  m->M[1][2] = sx * cy;
  m->M[2][0] = cx * sy * cz + sx * sz;
  m->M[2][1] = cx * sy * sz - sx * cz;
  m->M[2][2] = cx * cy;
}

// Works on a copy of src and writes dst only after the last pivot has been accepted, so dst may be
// src and keeps its contents on failure.
int M4_Invert(_matrix4* dst, const _matrix4* src) {
  // Gauss-Jordan on [src | I]; rows are exchanged through `row` rather than moved.
  float w[4][8];
  int row[4] = {0, 1, 2, 3};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      w[r][c] = src->M[r][c];
      w[r][c + 4] = r == c ? 1.0f : 0.0f;
    }
  }
  for (int k = 0; k < 4; ++k) {
    // Takes the largest remaining element of column k as pivot, which limits rounding error and
    // avoids a zero on the diagonal when a lower row can supply a better one.
    int best = k;
    for (int r = k + 1; r < 4; ++r) {
      if (x_fabs(w[row[r]][k]) > x_fabs(w[row[best]][k])) best = r;
    }
    std::swap(row[k], row[best]);
    float* pivotRow = w[row[k]];
    // A copy is required: the division loop overwrites pivotRow[k] when it gets to c = k.
    const float pivot = pivotRow[k];
    // Only an exact zero counts as singular; a tiny pivot is still divided by.
    if (pivot == 0.0f) return 1;
    for (int c = 0; c < 8; ++c) pivotRow[c] /= pivot;
    pivotRow[k] = 1.0f;
    // Clears column k in the rows above as well as below, so no back substitution is needed
    // afterwards.
    for (int r = 0; r < 4; ++r) {
      if (r == k) continue;
      float* other = w[row[r]];
      const float f = other[k];
      if (f == 0.0f) continue;
      for (int c = 0; c < 8; ++c) other[c] -= f * pivotRow[c];
    }
  }
  for (int r = 0; r < 4; ++r) {
    // The left half is now the identity when read through row, so the right half must be read
    // through row too to put the inverse's rows in order.
    for (int c = 0; c < 4; ++c) dst->M[r][c] = w[row[r]][c + 4];
  }
  return 0;
}

// The fourth column is not used and nothing is divided by w, so this suits affine matrices and not
// projections.
void M4_TransformVerts(const _matrix4* m, _vector3d* dst, const _vector3d* src, int count) {
  const auto& M = m->M;
  for (int i = 0; i < count; ++i) {
    // A copy, because dst[i].x is stored before y and z are computed and dst may be src.
    const _vector3d p = src[i];
    dst[i].x = p.x * M[0][0] + p.y * M[1][0] + p.z * M[2][0] + M[3][0];
    dst[i].y = p.x * M[0][1] + p.y * M[1][1] + p.z * M[2][1] + M[3][1];
    dst[i].z = p.x * M[0][2] + p.y * M[1][2] + p.z * M[2][2] + M[3][2];
  }
}

void ovMathMatrixMultiply(_matrix4* dst, const _matrix4* a, const _matrix4* b) { *dst = product(*b, *a); }

void ovMathSetIdentityMatrix(_matrix4* m) {
  for (auto& r : m->M) {
    for (float& e : r) e = 0.0f;
  }
  m->M[0][0] = m->M[1][1] = m->M[2][2] = m->M[3][3] = 1.0f;
}

void ovMathMatrixCopy(_matrix4* dst, const _matrix4* src) { *dst = *src; }

void ovMathUniScaleZeroTranslation(_matrix4* m, const float* s) {
  // Read once up front, so s may point at an element of m that the loop scales.
  const float k = *s;
  for (int r = 0; r < 3; ++r) {
    for (float& e : m->M[r]) e *= k;
  }
}

void ovMathCreateLocalToScreenLocalToClip(_matrix4* localToScreen, _matrix4* localToClip,
                                          const _matrix4* localToWorld, const _matrix4* perspective,
                                          const _matrix4* clip, const _matrix4* camera) {
  // The local-to-camera product is shared by both results, and both are complete before either
  // output is stored.
  const _matrix4 t = product(*localToWorld, *camera);
  const _matrix4 screen = product(t, *perspective);
  const _matrix4 toClip = product(t, *clip);
  *localToScreen = screen;
  *localToClip = toClip;
}

// Solves n . q = n . a for the Y of q. For a = (0, 2, 0), b = (0, 2, 1), c = (1, 2, 0) the normal
// is (0, 1, 0) and the height is 2 for every p. Swapping b and c flips the normal but not the
// height.
void ovMathVectorTriNormalAndPoint(float* height, float* normal, const _vector3d* a, const _vector3d* b,
                                   const _vector3d* c, const _vector3d* p) {
  _vector3d ab, ac, n;
  V3_Sub(&ab, b, a);
  V3_Sub(&ac, c, a);
  V3_Cross(&n, &ab, &ac);
  // For a triangle without area n is zero and stays zero when scaled, so the normal comes out as
  // (0, 0, 0) and the division below has a zero divisor.
  V3_Scale(&n, &n, ovMathRecipSqrt(V3_Dot(&n, &n)));
  const float h = ovMathDivide(V3_Dot(&n, a) - n.x * p->x - n.z * p->z, n.y);
  normal[0] = n.x;
  normal[1] = n.y;
  normal[2] = n.z;
  normal[3] = 1.0f;
  *height = h;
}
