// Phys::OBB and Phys::BVTree<OBB>: oriented bounding boxes fitted to triangles
// along the principal directions of their area-weighted spread, and a binary
// tree of them over the triangles of one mesh, one triangle per leaf.
//
// Frames: an OBB's `m_BVToBodyTransform` maps the box's own frame (axes =
// rotation columns, right-handed; centre = translation) into the mesh's own
// frame ("body" frame of the primitive); `m_extent` holds the half extents
// (m) along the box's axes. A tree node also keeps its box frame relative to
// its parent's box frame (parent^-1 * own; the root's own), so a
// simultaneous descent of two trees composes one transform per step.
//
// `isDisjointFrom` is the separating-axis test of two boxes grown by a
// tolerance (15 axes, 1e-6 padding on the rotation terms); a distance equal to
// its radius does not separate. The single OBB of a convex mesh and the tree
// of a mesh on a movable body are built once per geometry by the registry
// (bv_data_registry.h), which frees them; the tree points into the geometry's
// triangle array and must not outlive it. Build and destruction keep their
// own work stacks, so a degenerate mesh cannot exhaust the call stack. The
// segment descent is the segment queries' (segment_slabs.cpp).
#pragma once

#include <vector>

#include "physics/collide/shapes/geometry.h"
#include "physics/math/matrix3.h"
#include "physics/math/transform.h"
#include "physics/math/vector3.h"

namespace Phys {

struct OBB {
  // Zero extent at the body origin, unrotated; every fourth float 1.0.
  OBB() : m_extent(0.0f, 0.0f, 0.0f), m_BVToBodyTransform() {}

  // Fits this box to the geometry's triangles (no triangles: unchanged).
  void makeOBBOfHull(const Geometry* geometry);
  void makeOBBOfHull(const Vector3* vertices, const TriangleIndices* triangles, unsigned int triangleCount);
  // Replaces covariance by its eigenvectors and reads them out as a
  // right-handed frame; false when the decomposition did not converge.
  static bool getAxesFromCovariance(Matrix3& covariance, Vector3& axis0, Vector3& axis1, Vector3& axis2);
  // Fits this box with the given unit axes.
  void makeOBBUsingAxes(const Vector3* vertices, const TriangleIndices* triangles, unsigned int triangleCount,
                        const Vector3& axis0, const Vector3& axis1, const Vector3& axis2);

  // Box B (extentB) placed by relative (B's frame in A's frame) against box A
  // (extentA), both grown by tolerance (m): true when some axis separates them.
  bool isDisjointFrom(const Transform& relative, const Vector3& extentA, const Vector3& extentB, float tolerance) const;
  // The same test on transform1 * transform2; when not disjoint, that product
  // is written to relativeOut (left alone otherwise).
  bool isDisjointFrom(const Transform& transform1, const Transform& transform2, Transform& relativeOut,
                      const Vector3& extentA, const Vector3& extentB, float tolerance) const;

  Vector3 m_extent;               // m, half extents along the box axes
  Transform m_BVToBodyTransform;  // box frame -> the mesh's own frame
};

struct Segment;

template <typename BV>
struct BVNode;

template <>
struct BVNode<OBB> {
  BVNode* m_left = nullptr;   // owned
  BVNode* m_right = nullptr;  // owned
  OBB m_bv;
  const TriangleIndices* m_triangle = nullptr;  // leaves only; in the geometry's array
  Transform m_relativeTransform;                // this box frame -> the parent's box frame
};

template <typename BV>
class BVTree;

template <>
class BVTree<OBB> {
 public:
  using Node = BVNode<OBB>;

  // The tree over all triangles in stored order (none: no root).
  BVTree(const Vector3* vertices, const TriangleIndices* triangles, int triangleCount);
  ~BVTree();
  BVTree(const BVTree&) = delete;
  BVTree& operator=(const BVTree&) = delete;

  Node* getRoot() const { return m_root; }

  // Appends every leaf triangle whose box, and every ancestor's, may meet the
  // segment (mesh frame), from the root or from node; true when any was
  // appended. A conservative filter (segment_slabs.cpp).
  bool intersect(const Segment& segment, std::vector<const TriangleIndices*>& out) const;
  bool intersect(const Segment& segment, std::vector<const TriangleIndices*>& out, const Node* node) const;

  // A new subtree over the listed triangles (null for an empty list); each
  // node's box is fitted to exactly its triangles.
  static Node* buildTree(const Vector3* vertices, const std::vector<const TriangleIndices*>& triangles, Node* parent);
  // Splits at the centroids' mean on the axis of strictly greatest variance
  // (else z): below the mean to lower, the rest to upper; neither left empty.
  static void split(const Vector3* vertices, const std::vector<const TriangleIndices*>& triangles,
                    std::vector<const TriangleIndices*>& upper, std::vector<const TriangleIndices*>& lower);
  static void calcVariance(const Vector3* vertices, const std::vector<const TriangleIndices*>& triangles, Vector3& mean,
                           Vector3& variance);
  static void destroy(Node* node);

  Node* m_root;  // owned
};

}  // namespace Phys
