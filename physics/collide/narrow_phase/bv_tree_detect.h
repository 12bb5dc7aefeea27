// Phys::BVTreeIntersect<OBB> and Phys::BVTreeDetect: triangle meshes against
// triangle meshes through their bounding-volume trees.
//
// `BVTreeIntersect<OBB>` finds the pairs of triangles whose volumes overlap:
// two OBB trees (both meshes movable), a 14-DOP tree (fixed mesh) against an
// OBB tree, or one query box against an OBB tree. Candidates come back as two
// parallel lists (entry i of each forms a pair), depth first, left before
// right. The OBB-OBB descent splits the larger box by volume (B on a tie; the
// non-leaf when one is a leaf); the 14-DOP-OBB descent splits the OBB unless
// the 14-DOP's x, y, z extent product is larger. Only OBB sides grow by the
// tolerance; the fixed mesh's 14-DOPs are used as built. A single-box query
// uses only the query's half extents, centred on the origin of the frame the
// given transform leads into: the caller folds the query's placement in.
// Descents run on work stacks of their own, so a degenerate (chain-like) tree
// cannot exhaust the call stack.
//
// `BVTreeDetect` measures each candidate pair with the triangle closest-point
// routine (tri_tri.h), in candidate order: a pair closer than 1e-5 makes the
// two primitives interpenetrate and ends the search (contacts found before it
// stay); a pair closer than the tolerance adds a contact (normal from B
// towards A, position on A) unless a primitive is a phantom or a contact of
// the list, from any pair, already lies within a squared distance of
// 0.001 tolerance^2 of it. Phantoms still report interpenetration.
#pragma once

#include <vector>

#include "physics/collide/detector/contact.h"
#include "physics/collide/shapes/geometry.h"
#include "physics/collide/volumes/kdop14.h"
#include "physics/collide/volumes/obb.h"
#include "physics/math/aabb.h"
#include "physics/math/transform.h"

namespace Phys {

class GeometricPrimitive;

template <typename BV>
class BVTreeIntersect;

template <>
class BVTreeIntersect<OBB> {
 public:
  using TriangleList = std::vector<const TriangleIndices*>;
  using Node = BVNode<OBB>;

  // bToA: B's mesh frame into A's; each box grows by tolerance.
  static void FAST_find_intersections(const BVTree<OBB>& treeA, const BVTree<OBB>& treeB, const Transform& bToA,
                                      TriangleList& listA, TriangleList& listB, float tolerance);
  // From node A and node B, where transform1 * transform2 places B's box in A's box frame.
  static void FAST_find_intersections_recurse(const BVTree<OBB>& treeA, const BVTree<OBB>& treeB, const Node* nodeA,
                                              const Node* nodeB, const Transform& transform1,
                                              const Transform& transform2, TriangleList& listA, TriangleList& listB,
                                              float tolerance);
  // obbToKdop: the OBB tree's mesh frame into the 14-DOP tree's.
  static void all_intersect(const KDOPTree& kdopTree, const BVTree<OBB>& obbTree, const Transform& obbToKdop,
                            TriangleList& kdopList, TriangleList& obbList, float tolerance);
  static void all_intersect(const KDOPNode* kdopNode, const Node* obbNode, const Transform& obbToKdop,
                            TriangleList& kdopList, TriangleList& obbList, float tolerance);
  // treeToQuery: the tree's mesh frame into the query box's frame.
  static void SINGLE_find_intersections(const AABB& query, const BVTree<OBB>& tree, const Transform& treeToQuery,
                                        TriangleList& list, float tolerance);
  static void SINGLE_find_intersections(const OBB& query, const BVTree<OBB>& tree, const Transform& treeToQuery,
                                        TriangleList& list, float tolerance);
  // nodeToQuery places the node's box in the query frame.
  static void SINGLE_find_intersections_recurse(const OBB& query, const Node* node, const Transform& nodeToQuery,
                                                TriangleList& list, float tolerance);
};

class BVTreeDetect {
 public:
  // Two meshes with OBB trees; false (nothing added) when a tree is missing.
  static bool FindAllCollisionsUsingBVTree(GeometricPrimitive* A, GeometricPrimitive* B,
                                           std::vector<CollidablePair>& interpenetrations,
                                           std::vector<CollisionDetails>& contacts, float tolerance);
  // A with a 14-DOP tree, B with an OBB tree; false when either is missing.
  static bool FindAllKDOPtoOBBCollisions(GeometricPrimitive* A, GeometricPrimitive* B,
                                         std::vector<CollidablePair>& interpenetrations,
                                         std::vector<CollisionDetails>& contacts, float tolerance);
  // Measures one triangle pair (vertices in each mesh's frame) into the
  // record: distance, normal from B towards A, position on A. -1 when closer
  // than 1e-5 (touching or crossing), else the distance.
  static float detect(CollisionDetails& record, const Vector3* verticesA, const TriangleIndices& triangleA,
                      const Vector3* verticesB, const TriangleIndices& triangleB, const Transform& bodyToWorldA,
                      const Transform& bodyToWorldB);
};

}  // namespace Phys
