// Phys::BVTreeIntersect<OBB> and Phys::BVTreeDetect (see bv_tree_detect.h).
#include "physics/collide/narrow_phase/bv_tree_detect.h"

#include "physics/collide/narrow_phase/tri_tri.h"
#include "physics/collide/shapes/geometric_primitive.h"

namespace Phys {

namespace {

// World distance below which detect reports two triangles as interpenetrating instead of returning
// how far apart they are.
constexpr float kTouching = 1e-5f;

// A node with a single child is not a leaf, which is why the descents below test each child for
// null before pushing it.
bool isLeaf(const BVNode<OBB>* n) { return n->m_left == nullptr && n->m_right == nullptr; }
bool isLeaf(const KDOPNode* n) { return n->m_left == nullptr && n->m_right == nullptr; }

// Takes half extents, hence the factor 8: (1, 2, 3) gives 48, the volume of a 2 x 4 x 6 box. This
// puts it on the same scale as size(), which works on full widths.
float volume(const Vector3& halfExtent) { return 8.0f * halfExtent.x * halfExtent.y * halfExtent.z; }

// Product of the first three intervals; the k-DOP's other intervals are left out. It is an
// estimate for choosing which side to split, not the true volume.
float size(const KDop14& k) {
  return (k.m_max[0] - k.m_min[0]) * (k.m_max[1] - k.m_min[1]) * (k.m_max[2] - k.m_min[2]);
}

// One pending node pair of the two-tree descent. The product t1 * t2 takes b's box frame to a's
// box frame; keeping two factors lets a child step be formed without multiplying first.
struct PairStep {
  const BVNode<OBB>* a;
  const BVNode<OBB>* b;
  Transform t1;
  Transform t2;
};

bool isPhantom(const Collidable* c) { return c->m_isPhantom != 0; }

// A contact of the list lies within a squared distance of limit of p.
bool nearExisting(const std::vector<CollisionDetails>& contacts, const Vector3& p, float limit) {
  // A linear search over the whole list passed in, including records that were there before the
  // current call.
  for (const CollisionDetails& c : contacts)
    if ((c.m_contact.m_position - p).lengthSqrd() < limit) return true;
  return false;
}

// Measures the candidate pairs in order (see the header).
void measure(GeometricPrimitive* A, GeometricPrimitive* B, const std::vector<const TriangleIndices*>& listA,
             const std::vector<const TriangleIndices*>& listB, std::vector<CollidablePair>& interpenetrations,
             std::vector<CollisionDetails>& contacts, float tolerance) {
  // A squared distance, to match lengthSqrd. With a tolerance of 0.1 it is 0.00001, so contacts
  // closer than about 0.0032 merge, roughly 3% of the tolerance.
  const float duplicate = 0.001f * tolerance * tolerance;
  // Entry i of listA belongs with entry i of listB; the lists are parallel and of equal length.
  for (std::size_t i = 0; i < listA.size(); ++i) {
    CollisionDetails record;
    record.m_objectA = A;
    record.m_objectB = B;
    const float d = BVTreeDetect::detect(record, A->m_geometry->m_vertices, *listA[i], B->m_geometry->m_vertices,
                                         *listB[i], A->m_bodyToWorldTransform, B->m_bodyToWorldTransform);
    // The exact comparison works because detect returns the literal -1. One touching pair settles
    // the matter for the two bodies, so they are listed once per call and the remaining candidates
    // are skipped; contacts already appended stay. Phantoms are checked further down, so their
    // overlaps are listed here too.
    if (d == -1.0f) {
      interpenetrations.push_back({A, B});
      return;
    }
    // Written as a negation so that a NaN distance is dropped as well. A phantom never yields a
    // contact.
    if (!(d < tolerance) || isPhantom(A) || isPhantom(B)) continue;
    if (nearExisting(contacts, record.m_contact.m_position, duplicate)) continue;
    contacts.push_back(record);
  }
}

}  // namespace

void BVTreeIntersect<OBB>::FAST_find_intersections(const BVTree<OBB>& treeA, const BVTree<OBB>& treeB,
                                                   const Transform& bToA, TriangleList& listA, TriangleList& listB,
                                                   float tolerance) {
  const Node* rootA = treeA.getRoot();
  const Node* rootB = treeB.getRoot();
  if (rootA == nullptr || rootB == nullptr) return;
  // bToA maps between body frames, while the descent works between box frames. Undoing root A's
  // placement on the left and applying root B's on the right makes the product run from root B's
  // box to root A's box.
  FAST_find_intersections_recurse(treeA, treeB, rootA, rootB, rootA->m_relativeTransform.getInverse() * bToA,
                                  rootB->m_relativeTransform, listA, listB, tolerance);
}

// Depth-first with an explicit stack, despite the name. Leaf pairs are appended to both lists
// together, which keeps them parallel. The visiting order matters to measure, which stops at the
// first penetration and keeps the earlier of two near-equal contacts.
void BVTreeIntersect<OBB>::FAST_find_intersections_recurse(const BVTree<OBB>&, const BVTree<OBB>&, const Node* nodeA,
                                                           const Node* nodeB, const Transform& transform1,
                                                           const Transform& transform2, TriangleList& listA,
                                                           TriangleList& listB, float tolerance) {
  std::vector<PairStep> stack;
  stack.push_back({nodeA, nodeB, transform1, transform2});
  while (!stack.empty()) {
    // Copied, not referenced: the pop and the pushes below would invalidate a reference into the
    // stack.
    const PairStep step = stack.back();
    stack.pop_back();
    Transform M;
    // M has to leave this test holding t1 * t2, b's frame to a's, because the child steps below
    // build on it.
    if (step.a->m_bv.isDisjointFrom(step.t1, step.t2, M, step.a->m_bv.m_extent, step.b->m_bv.m_extent, tolerance))
      continue;
    const bool leafA = isLeaf(step.a);
    const bool leafB = isLeaf(step.b);
    if (leafA && leafB) {
      listA.push_back(step.a->m_triangle);
      listB.push_back(step.b->m_triangle);
      continue;
    }
    // A leaf is never split; otherwise the larger box is, and a tie goes to B. With half extents
    // (1, 1, 1) against (1, 1, 2) the volumes are 8 and 16, so B is opened.
    const bool splitA = leafB || (!leafA && volume(step.a->m_bv.m_extent) > volume(step.b->m_bv.m_extent));
    // Right child pushed first, so the left one is taken first.
    if (splitA) {
      // The child's placement is relative to its parent, so its inverse times M takes b's frame to
      // the child's frame.
      for (const Node* c : {step.a->m_right, step.a->m_left})
        if (c != nullptr) stack.push_back({c, step.b, c->m_relativeTransform.getInverse(), M});
    } else {
      // Here the child is on the right-hand side: M times its placement takes the child's frame to
      // a's frame.
      for (const Node* c : {step.b->m_right, step.b->m_left})
        if (c != nullptr) stack.push_back({step.a, c, M, c->m_relativeTransform});
    }
  }
}

void BVTreeIntersect<OBB>::all_intersect(const KDOPTree& kdopTree, const BVTree<OBB>& obbTree,
                                         const Transform& obbToKdop, TriangleList& kdopList, TriangleList& obbList,
                                         float tolerance) {
  all_intersect(kdopTree.m_root, obbTree.getRoot(), obbToKdop, kdopList, obbList, tolerance);
}

void BVTreeIntersect<OBB>::all_intersect(const KDOPNode* kdopNode, const Node* obbNode, const Transform& obbToKdop,
                                         TriangleList& kdopList, TriangleList& obbList, float tolerance) {
  if (kdopNode == nullptr || obbNode == nullptr) return;
  // No transforms are carried, unlike PairStep: obbToKdop serves for each OBB node whatever its
  // depth.
  struct Step {
    const KDOPNode* k;
    const Node* o;
  };
  std::vector<Step> stack;
  stack.push_back({kdopNode, obbNode});
  while (!stack.empty()) {
    const Step step = stack.back();
    stack.pop_back();
    // The OBB is wrapped in a temporary k-DOP in the other tree's frame, so both sides are
    // compared along the same axes. The tolerance goes into this temporary one alone.
    if (!step.k->m_kdop.intersects(KDop14(step.o->m_bv, obbToKdop, tolerance))) continue;
    const bool leafK = isLeaf(step.k);
    const bool leafO = isLeaf(step.o);
    if (leafK && leafO) {
      kdopList.push_back(step.k->m_triangle);
      obbList.push_back(step.o->m_triangle);
      continue;
    }
    // Same rule as in the two-OBB descent, with ties going to the OBB: a 2 x 2 x 2 k-DOP and half
    // extents (1, 1, 1) both measure 8, so the OBB is opened.
    const bool splitO = leafK || (!leafO && size(step.k->m_kdop) <= volume(step.o->m_bv.m_extent));
    if (splitO) {
      for (const Node* c : {step.o->m_right, step.o->m_left})
        if (c != nullptr) stack.push_back({step.k, c});
    } else {
      for (const KDOPNode* c : {step.k->m_right, step.k->m_left})
        if (c != nullptr) stack.push_back({c, step.o});
    }
  }
}

void BVTreeIntersect<OBB>::SINGLE_find_intersections(const AABB& query, const BVTree<OBB>& tree,
                                                     const Transform& treeToQuery, TriangleList& list,
                                                     float tolerance) {
  // Just the half size is carried over: corners (1, 0, 0) and (3, 2, 4) give (1, 1, 2). The box's
  // position is not, so treeToQuery must lead to a frame centred on the query box.
  OBB box;
  box.m_extent = Vector3((query.m_max.x - query.m_min.x) * 0.5f, (query.m_max.y - query.m_min.y) * 0.5f,
                         (query.m_max.z - query.m_min.z) * 0.5f);
  SINGLE_find_intersections(box, tree, treeToQuery, list, tolerance);
}

void BVTreeIntersect<OBB>::SINGLE_find_intersections(const OBB& query, const BVTree<OBB>& tree,
                                                     const Transform& treeToQuery, TriangleList& list,
                                                     float tolerance) {
  const Node* root = tree.getRoot();
  if (root == nullptr) return;
  SINGLE_find_intersections_recurse(query, root, treeToQuery * root->m_relativeTransform, list, tolerance);
}

// The query stays whole and just the tree is opened. Each step's t takes the node's box frame to
// the query's, so a child multiplies its own placement on the right and no inverse is needed.
void BVTreeIntersect<OBB>::SINGLE_find_intersections_recurse(const OBB& query, const Node* node,
                                                             const Transform& nodeToQuery, TriangleList& list,
                                                             float tolerance) {
  struct Step {
    const Node* n;
    Transform t;
  };
  std::vector<Step> stack;
  stack.push_back({node, nodeToQuery});
  while (!stack.empty()) {
    const Step step = stack.back();
    stack.pop_back();
    if (query.isDisjointFrom(step.t, query.m_extent, step.n->m_bv.m_extent, tolerance)) continue;
    if (isLeaf(step.n)) {
      list.push_back(step.n->m_triangle);
      continue;
    }
    for (const Node* c : {step.n->m_right, step.n->m_left})
      if (c != nullptr) stack.push_back({c, step.t * c->m_relativeTransform});
  }
}

// Both triangles are brought to world space first, so the recorded position and normal are in
// world coordinates. The record is filled in even when -1 is returned, and its m_distance then
// keeps the measured value.
float BVTreeDetect::detect(CollisionDetails& record, const Vector3* verticesA, const TriangleIndices& triangleA,
                           const Vector3* verticesB, const TriangleIndices& triangleB, const Transform& bodyToWorldA,
                           const Transform& bodyToWorldB) {
  Vector3 S[3];
  Vector3 T[3];
  for (int k = 0; k < 3; ++k) {
    S[k] = bodyToWorldA.getTransformedPos(verticesA[triangleA.m_verts[k]]);
    T[k] = bodyToWorldB.getTransformedPos(verticesB[triangleB.m_verts[k]]);
  }
  Vector3 cA;
  Vector3 cB;
  const float d = TTintersection::closestTriTri(S, T, cA, cB);
  // Points from B towards A: closest points (0, 0, 1) on A and the origin on B give (0, 0, 1). The
  // recorded position is the point on A.
  Vector3 n = cA - cB;
  n.normalize();
  record.m_contact.m_distance = d;
  record.m_contact.m_normal = Vector3(n.x, n.y, n.z);
  record.m_contact.m_position = Vector3(cA.x, cA.y, cA.z);
  // For example 0.000005 becomes -1, while 0.00002 is returned as it is.
  return d < kTouching ? -1.0f : d;
}

// The result tells whether the test could be run, not whether anything was hit: false means a tree
// is absent and the output lists are untouched.
bool BVTreeDetect::FindAllCollisionsUsingBVTree(GeometricPrimitive* A, GeometricPrimitive* B,
                                                std::vector<CollidablePair>& interpenetrations,
                                                std::vector<CollisionDetails>& contacts, float tolerance) {
  if (A->m_OBBTree == nullptr || B->m_OBBTree == nullptr) return false;
  // Must precede the query, since both the tree descent and measure read the world transforms.
  A->recomputeWorldTransforms();
  B->recomputeWorldTransforms();
  std::vector<const TriangleIndices*> listA;
  std::vector<const TriangleIndices*> listB;
  // B's body to world, then world to A's body. The lists start empty and receive candidates only;
  // measure does the exact distances.
  BVTreeIntersect<OBB>::FAST_find_intersections(*A->m_OBBTree, *B->m_OBBTree,
                                                A->m_bodyToWorldTransform.getInverse() * B->m_bodyToWorldTransform,
                                                listA, listB, 0.5f * tolerance);
  measure(A, B, listA, listB, interpenetrations, contacts, tolerance);
  return true;
}

// The roles are not interchangeable: A needs the k-DOP tree and B the OBB tree, or false is
// returned before anything is computed.
bool BVTreeDetect::FindAllKDOPtoOBBCollisions(GeometricPrimitive* A, GeometricPrimitive* B,
                                              std::vector<CollidablePair>& interpenetrations,
                                              std::vector<CollisionDetails>& contacts, float tolerance) {
  if (A->m_KDOPTree == nullptr || B->m_OBBTree == nullptr) return false;
  A->recomputeWorldTransforms();
  B->recomputeWorldTransforms();
  std::vector<const TriangleIndices*> listA;
  std::vector<const TriangleIndices*> listB;
  // The k-DOP side fills listA, so its triangles are later looked up in A's vertices. A's
  // world-to-body transform is read after the recompute above.
  BVTreeIntersect<OBB>::all_intersect(*A->m_KDOPTree, *B->m_OBBTree,
                                      A->m_worldToBodyTransform * B->m_bodyToWorldTransform, listA, listB, tolerance);
  measure(A, B, listA, listB, interpenetrations, contacts, tolerance);
  return true;
}

}  // namespace Phys
