// Phys::TTintersection: closest points between two triangles, and between a
// point and a triangle, in one common frame (the callers pass world points).
//
// Both first try the edges (segment against segment, or the point against each
// edge), each candidate checked by a slab test that can prove it final, then
// the faces (a vertex projected into the other triangle's plane and tested
// against its three edges). When neither proves an answer, the best edge
// candidate is taken if some test showed the shapes apart; otherwise the
// result is 0, which callers treat as touching or overlapping. A triangle
// whose normal has squared length at most 1e-10 skips its face test; zero
// length edges and parallel edges fall back to an end point, never a division
// by zero. No allocation, no state.
//
// Feature codes of `closestPointTri` (type + 3 first + 9 second): vertex 0, 1,
// 2 give 0, 3, 6; edges 0-1, 1-2, 2-0 give 10, 22, 7; the face gives 2. The
// type is code mod 3 (0 vertex, 1 edge, 2 face), the first vertex (code / 3)
// mod 3, the second (code / 9) mod 3.
#pragma once

#include "physics/math/vector3.h"

namespace Phys {

class TTintersection {
 public:
  // Distance between triangles S and T (three points each); on a positive
  // result P lies on S and Q on T, |P - Q| is the result and P - Q points from
  // T towards S. 0: touching or crossing (P and Q then mean nothing).
  static float closestTriTri(const Vector3* S, const Vector3* T, Vector3& P, Vector3& Q);
  // Distance from p to the triangle; out is the nearest point and feature its
  // code. 0: the point lies on the triangle (or no test showed it apart).
  static float closestPointTri(Vector3 p, const Vector3* triangle, Vector3& out, int& feature);
};

}  // namespace Phys
