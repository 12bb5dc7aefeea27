// The split rule that both bounding-volume tree builders (KDOPTree and
// BVTree<OBB>) apply at every node: take each triangle's centroid, find the
// centroids' per-axis mean and variance, and cut at the mean on the axis of
// strictly greatest variance (else z). A centroid below the mean goes to the
// first list, the rest (ties included) to the second; when one list comes out
// empty the other's last triangle moves over, so neither side is ever empty.
// Kept in one place so the two trees cannot drift apart: they must cut a mesh
// the same way for the tree figures the tests pin.
#pragma once

#include <vector>

#include "physics/collide/shapes/geometry.h"
#include "physics/math/vector3.h"

namespace Phys {

// One third as the trees have always rounded it: centroids are the sum of the
// corners times this, not a division by 3.
inline constexpr float kCentroidThird = 0.33333334f;

// The centroid of a triangle of the vertex array.
inline Vector3 triangleCentroid(const Vector3* vertices, const TriangleIndices& t) {
  return (vertices[t.m_verts[0]] + vertices[t.m_verts[1]] + vertices[t.m_verts[2]]) * kCentroidThird;
}

// Component 0 (x), 1 (y) or anything else (z) of v.
inline float vectorComponent(const Vector3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

// Per-axis variance of the triangles' centroids, E[c^2] - E[c]^2; writes their
// mean. The list must not be empty.
inline Vector3 centroidVariance(const Vector3* vertices, const std::vector<const TriangleIndices*>& triangles,
                                Vector3& mean) {
  Vector3 sum(0.0f, 0.0f, 0.0f);
  Vector3 sumSq(0.0f, 0.0f, 0.0f);
  for (const TriangleIndices* t : triangles) {
    const Vector3 c = triangleCentroid(vertices, *t);
    sum += c;
    sumSq += c * c;
  }
  const float n = static_cast<float>(triangles.size());
  mean = sum / n;
  const Vector3 meanSq = sumSq / n;
  return Vector3(meanSq.x - mean.x * mean.x, meanSq.y - mean.y * mean.y, meanSq.z - mean.z * mean.z);
}

// x when its variance is strictly greatest, else y when strictly greatest, else z.
inline int splitAxis(const Vector3& variance) {
  if (variance.x > variance.y && variance.x > variance.z) return 0;
  if (variance.y > variance.x && variance.y > variance.z) return 1;
  return 2;
}

// Appends each triangle (at least two) to `below` or `rest` by the rule above.
inline void splitAtCentroidMean(const Vector3* vertices, const std::vector<const TriangleIndices*>& triangles,
                                std::vector<const TriangleIndices*>& below, std::vector<const TriangleIndices*>& rest) {
  Vector3 mean;
  const int axis = splitAxis(centroidVariance(vertices, triangles, mean));
  const float at = vectorComponent(mean, axis);
  for (const TriangleIndices* t : triangles)
    (vectorComponent(triangleCentroid(vertices, *t), axis) < at ? below : rest).push_back(t);
  if (rest.empty()) {
    rest.push_back(below.back());
    below.pop_back();
  }
  if (below.empty()) {
    below.push_back(rest.back());
    rest.pop_back();
  }
}

}  // namespace Phys
