// Phys::TTintersection (see tri_tri.h).
#include "physics/collide/narrow_phase/tri_tri.h"

#include <algorithm>
#include <cmath>

namespace Phys {

namespace {

constexpr float kMinNormalSqrd = 1.00000001e-10f;

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

Vector3 point(const Vector3& v) { return Vector3(v.x, v.y, v.z); }

// Closest points X = a0 + t a and Y = b0 + u b of two segments (t, u in [0, 1]).
void segmentPoints(const Vector3& a0, const Vector3& a, const Vector3& b0, const Vector3& b, Vector3& X, Vector3& Y) {
  const Vector3 r = b0 - a0;
  const float aa = a.dot(a);
  const float bb = b.dot(b);
  const float ab = a.dot(b);
  const float ar = a.dot(r);
  const float br = b.dot(r);
  const float denom = aa * bb - ab * ab;
  float t = denom == 0.0f ? 0.0f : clamp01((ar * bb - br * ab) / denom);
  float u = 0.0f;
  bool refit = true;
  if (bb != 0.0f) {
    u = (t * ab - br) / bb;
    if (u < 0.0f) {
      u = 0.0f;
    } else if (u > 1.0f) {
      u = 1.0f;
    } else {
      refit = false;
    }
  }
  if (refit) t = aa == 0.0f ? 0.0f : clamp01((u * ab + ar) / aa);
  X = point(a0 + a * t);
  Y = point(b0 + b * u);
}

// The face step of closestTriTri: the vertex of `other` nearest the plane of
// `face`, when all three lie strictly on one side, projected onto it; true
// with onFace/onOther when the foot lies inside the face. Sets disjoint when a
// side was found.
bool faceStep(const Vector3* face, const Vector3* faceEdges, const Vector3* other, Vector3& onFace, Vector3& onOther,
              bool& disjoint) {
  const Vector3 N = faceEdges[0].cross(faceEdges[1]);
  const float L = N.dot(N);
  if (!(L > kMinNormalSqrd)) return false;
  float d[3];
  for (int k = 0; k < 3; ++k) d[k] = (face[0] - other[k]).dot(N);
  int k = -1;
  if (d[0] > 0.0f && d[1] > 0.0f && d[2] > 0.0f) {
    k = d[0] < d[1] ? 0 : 1;
    if (d[2] < d[k]) k = 2;
  } else if (d[0] < 0.0f && d[1] < 0.0f && d[2] < 0.0f) {
    k = d[0] > d[1] ? 0 : 1;
    if (d[2] > d[k]) k = 2;
  } else {
    return false;
  }
  disjoint = true;
  for (int m = 0; m < 3; ++m)
    if (!((other[k] - face[m]).dot(N.cross(faceEdges[m])) > 0.0f)) return false;
  onOther = point(other[k]);
  onFace = point(other[k] + N * (d[k] / L));
  return true;
}

}  // namespace

float TTintersection::closestTriTri(const Vector3* S, const Vector3* T, Vector3& P, Vector3& Q) {
  Vector3 Sv[3];
  Vector3 Tv[3];
  for (int i = 0; i < 3; ++i) {
    Sv[i] = S[(i + 1) % 3] - S[i];
    Tv[i] = T[(i + 1) % 3] - T[i];
  }
  Vector3 bestP = point(S[0]);
  Vector3 bestQ = point(T[0]);
  float best = (S[0] - T[0]).lengthSqrd() + 100.0f;
  bool disjoint = false;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      segmentPoints(S[i], Sv[i], T[j], Tv[j], P, Q);
      const Vector3 V = Q - P;
      const float dd = V.dot(V);
      if (!(dd < best)) continue;
      bestP = P;
      bestQ = Q;
      best = dd;
      const float a = (S[(i + 2) % 3] - P).dot(V);
      const float b = (T[(j + 2) % 3] - Q).dot(V);
      // The slab between the two points' planes across V excludes both
      // off-edge vertices: this pair is the answer.
      if (a <= 0.0f && b >= 0.0f) return std::sqrt(dd);
      if (std::max(a, 0.0f) + std::max(-b, 0.0f) < dd) disjoint = true;
    }
  if (faceStep(S, Sv, T, P, Q, disjoint)) return (P - Q).length();
  if (faceStep(T, Tv, S, Q, P, disjoint)) return (P - Q).length();
  if (disjoint) {
    P = bestP;
    Q = bestQ;
    return (P - Q).length();
  }
  return 0.0f;
}

float TTintersection::closestPointTri(Vector3 p, const Vector3* V, Vector3& out, int& feature) {
  const Vector3 e[3] = {V[1] - V[0], V[2] - V[1], V[0] - V[2]};
  float best = (p - V[0]).lengthSqrd() + 100.0f;
  Vector3 bestPoint;
  int bestFeature = 0;
  bool found = false;
  for (int i = 0; i < 3; ++i) {
    const int next = (i + 1) % 3;
    const float len = e[i].dot(e[i]);
    float t = 0.0f;
    int code = 1 + 3 * i + 9 * next;  // an interior point of the edge
    if (len != 0.0f) {
      t = (p - V[i]).dot(e[i]) / len;
      if (t < 0.0f) {
        t = 0.0f;
        code = 3 * i;
      } else if (t > 1.0f) {
        t = 1.0f;
        code = 3 * next;
      }
    }
    const Vector3 q = point(V[i] + e[i] * t);
    out = q;
    const float dd = (q - p).lengthSqrd();
    if (!(dd < best)) continue;
    bestPoint = q;
    bestFeature = code;
    best = dd;
    const float s = (V[(i + 2) % 3] - q).dot(p - q);
    if (s < 0.0f) {
      // p lies beyond this edge, away from the triangle.
      feature = code;
      return std::sqrt(dd);
    }
    if (s < dd) found = true;
  }
  const Vector3 N = e[0].cross(e[1]);
  const float L = N.dot(N);
  if (L > kMinNormalSqrd) {
    found = true;
    bool inside = true;
    for (int m = 0; m < 3 && inside; ++m) inside = N.cross(e[m]).dot(p - V[m]) > 0.0f;
    if (inside) {
      out = point(p + N * (N.dot(V[0] - p) / L));
      feature = 2;
      return (p - out).length();
    }
  }
  if (!found) return 0.0f;
  out = bestPoint;
  feature = bestFeature;
  return (p - out).length();
}

}  // namespace Phys
