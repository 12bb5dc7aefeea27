// Phys::KDop14 and Phys::KDOPTree: 14-faced discrete oriented polytopes (an
// interval along each of seven fixed directions) and a binary tree of them
// over the triangles of one mesh, one triangle per leaf.
//
// The tree is built for meshes on fixed bodies, once per geometry, by the
// bounding-volume registry (bv_data_registry.h), which also frees it; it
// points into the geometry's triangle array and must not outlive it. Every
// 14-DOP here is in the mesh's own frame ("body" frame of the primitive): a
// query volume (a moving primitive's sphere or OBB) is brought into that
// frame by the caller. `intersect` appends the leaf triangles whose 14-DOPs
// overlap the query, depth first, left before right; callers treat it as a
// set. Touching intervals overlap. Build, bounding pass, query and
// destruction keep their own work stacks, so a degenerate mesh (a long chain
// of splits) cannot exhaust the call stack. The segment descent is the segment
// queries' (segment_slabs.cpp).
#pragma once

#include <vector>

#include "physics/collide/shapes/geometry.h"
#include "physics/math/transform.h"
#include "physics/math/vector3.h"

namespace Phys {

struct OBB;
struct Segment;

struct KDop14 {
  static constexpr int numAxes = 7;
  // Unit axes: x, y, z, then (1,1,1), (1,-1,1), (1,1,-1), (1,-1,-1) over sqrt(3).
  static inline const Vector3 axes[numAxes] = {
      Vector3(1.0f, 0.0f, 0.0f),
      Vector3(0.0f, 1.0f, 0.0f),
      Vector3(0.0f, 0.0f, 1.0f),
      Vector3(0.57735026f, 0.57735026f, 0.57735026f),
      Vector3(0.57735026f, -0.57735026f, 0.57735026f),
      Vector3(0.57735026f, 0.57735026f, -0.57735026f),
      Vector3(0.57735026f, -0.57735026f, -0.57735026f),
  };

  // The empty 14-DOP: every minimum FLT_MAX, every maximum -FLT_MAX.
  KDop14();
  // The triangle's three vertices.
  KDop14(const Vector3* vertices, const TriangleIndices& triangle);
  // A sphere of radius + tolerance (m) around centre.
  KDop14(const Vector3& centre, float radius, float tolerance);
  // The box grown by tolerance on each half extent, placed by
  // transform * box.m_BVToBodyTransform.
  KDop14(const OBB& box, const Transform& transform, float tolerance);

  // Widens the intervals to take in p.
  void include(const Vector3& p);
  // Overlap on all seven axes (touching counts).
  bool intersects(const KDop14& other) const;
  // Slab test of the segment (same frame) over the seven axes (segment_slabs.cpp).
  bool intersects(const Segment& segment) const;

  float m_min[numAxes];
  float m_max[numAxes];
};

struct KDOPNode {
  KDOPNode* m_left = nullptr;                   // owned
  KDOPNode* m_right = nullptr;                  // owned
  const TriangleIndices* m_triangle = nullptr;  // leaves only; in the geometry's array
  KDop14 m_kdop;
};

class KDOPTree {
 public:
  KDOPTree() = default;
  ~KDOPTree() { destroy(m_root); }
  KDOPTree(const KDOPTree&) = delete;
  KDOPTree& operator=(const KDOPTree&) = delete;

  // A new subtree over the listed triangles (null for an empty list). Each
  // node splits its centroids at their mean on the axis of strictly greatest
  // variance (else z); ties go right; neither side is ever left empty.
  static KDOPNode* buildTree(const Vector3* vertices, const std::vector<const TriangleIndices*>& triangles,
                             KDOPNode* parent);
  // Fills the interior 14-DOPs below node, bottom up; returns node's.
  static KDop14 buildVols(KDOPNode* node);
  // Per-axis variance of the triangles' centroids; writes their mean.
  static Vector3 calcVariance(const Vector3* vertices, const std::vector<const TriangleIndices*>& triangles,
                              Vector3& mean);
  // Appends every leaf triangle overlapping query; true when any was appended.
  static bool intersect(const KDop14& query, std::vector<const TriangleIndices*>& out, const KDOPNode* node);
  // Appends every leaf triangle whose 14-DOP, and every ancestor's, the
  // segment (mesh frame) crosses; true when any was appended (segment_slabs.cpp).
  static bool intersect(const Segment& segment, std::vector<const TriangleIndices*>& out, const KDOPNode* node);
  // Frees the subtree (not the triangles).
  static void destroy(KDOPNode* node);

  KDOPNode* m_root = nullptr;  // owned
};

}  // namespace Phys
