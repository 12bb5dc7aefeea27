// Phys::KDop14 and Phys::KDOPTree (see kdop14.h).
#include "physics/collide/volumes/kdop14.h"

#include <cfloat>
#include <utility>

#include "physics/collide/volumes/centroid_split.h"
#include "physics/collide/volumes/obb.h"
#include "physics/collide/volumes/tree_walk.h"

namespace Phys {

// Inverted intervals let the first included point set both ends, and an empty volume overlaps
// nothing.
KDop14::KDop14() {
  for (int i = 0; i < numAxes; ++i) {
    m_min[i] = FLT_MAX;
    m_max[i] = -FLT_MAX;
  }
}

KDop14::KDop14(const Vector3* vertices, const TriangleIndices& triangle) : KDop14() {
  for (int k = 0; k < 3; ++k) include(vertices[triangle.m_verts[k]]);
}

// Writes both ends directly, so it needs no empty start. The squared axis length is about 1, so a
// projected centre of 2 with radius 0.5 and tolerance 0.1 gives about 1.4 to 2.6.
KDop14::KDop14(const Vector3& centre, float radius, float tolerance) {
  const float r = radius + tolerance;
  for (int i = 0; i < numAxes; ++i) {
    const float c = centre.dot(axes[i]);
    const float h = r * axes[i].dot(axes[i]);
    m_min[i] = c - h;
    m_max[i] = c + h;
    // Keeps the interval ordered when radius + tolerance is negative.
    if (m_min[i] > m_max[i]) std::swap(m_min[i], m_max[i]);
  }
}

KDop14::KDop14(const OBB& box, const Transform& transform, float tolerance) : KDop14() {
  const Vector3 e(box.m_extent.x + tolerance, box.m_extent.y + tolerance, box.m_extent.z + tolerance);
  const Transform placement = transform * box.m_BVToBodyTransform;
  // The bits of k choose the signs: k = 5 is (-x, +y, -z). Corners suffice because a box reaches
  // its extremes along any direction at a corner.
  for (int k = 0; k < 8; ++k) {
    const Vector3 corner((k & 1) ? -e.x : e.x, (k & 2) ? -e.y : e.y, (k & 4) ? -e.z : e.z);
    include(placement.getTransformedPos(corner));
  }
}

void KDop14::include(const Vector3& p) {
  for (int i = 0; i < numAxes; ++i) {
    const float d = p.dot(axes[i]);
    if (d < m_min[i]) m_min[i] = d;
    // Not an else: the first point put into an empty volume must move both ends.
    if (d > m_max[i]) m_max[i] = d;
  }
}

// One separating axis proves the volumes apart. Overlap on all seven does not prove the shapes
// inside touch, so a hit is only a candidate.
bool KDop14::intersects(const KDop14& other) const {
  for (int i = 0; i < numAxes; ++i)
    if (m_max[i] < other.m_min[i] || m_min[i] > other.m_max[i]) return false;
  return true;
}

Vector3 KDOPTree::calcVariance(const Vector3* vertices, const std::vector<const TriangleIndices*>& triangles,
                               Vector3& mean) {
  return centroidVariance(vertices, triangles, mean);
}

KDOPNode* KDOPTree::buildTree(const Vector3* vertices, const std::vector<const TriangleIndices*>& triangles,
                              KDOPNode*) {
  if (triangles.empty()) return nullptr;
  // Work items: a list still to be turned into the node at *slot.
  struct Work {
    // The list is owned by the work item, while slot points at the local root or at a child
    // pointer inside a heap node, so it stays valid when the stack reallocates.
    std::vector<const TriangleIndices*> list;
    KDOPNode** slot;
  };
  KDOPNode* root = nullptr;
  std::vector<Work> stack;
  stack.push_back({triangles, &root});
  while (!stack.empty()) {
    Work work = std::move(stack.back());
    stack.pop_back();
    KDOPNode* node = new KDOPNode;
    *work.slot = node;
    if (work.list.size() == 1) {
      node->m_triangle = work.list[0];
      node->m_kdop = KDop14(vertices, *work.list[0]);
      continue;
    }
    std::vector<const TriangleIndices*> left;
    std::vector<const TriangleIndices*> right;
    // Both halves are non-empty and so smaller than the list, which guarantees the loop ends. n
    // triangles give n leaves and n - 1 interior nodes.
    splitAtCentroidMean(vertices, work.list, left, right);
    // Right is pushed first so the left subtree is built first.
    stack.push_back({std::move(right), &node->m_right});
    stack.push_back({std::move(left), &node->m_left});
  }
  return root;
}

// Must run after buildTree: until then interior nodes hold the empty volume, which would make a
// query reject the whole tree.
KDop14 KDOPTree::buildVols(KDOPNode* node) {
  if (node == nullptr) return KDop14();
  // Pre-order, then reversed: every child comes before its parent.
  std::vector<KDOPNode*> order;
  std::vector<KDOPNode*> stack{node};
  while (!stack.empty()) {
    KDOPNode* n = stack.back();
    stack.pop_back();
    order.push_back(n);
    if (n->m_right != nullptr) stack.push_back(n->m_right);
    if (n->m_left != nullptr) stack.push_back(n->m_left);
  }
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    KDOPNode* n = *it;
    if (n->m_left == nullptr || n->m_right == nullptr) continue;  // a leaf keeps its triangle's
    const KDop14& l = n->m_left->m_kdop;
    const KDop14& r = n->m_right->m_kdop;
    for (int i = 0; i < KDop14::numAxes; ++i) {
      // The union of the children's intervals encloses both, so a query that misses a parent can
      // skip everything below it.
      n->m_kdop.m_min[i] = l.m_min[i] < r.m_min[i] ? l.m_min[i] : r.m_min[i];
      n->m_kdop.m_max[i] = l.m_max[i] > r.m_max[i] ? l.m_max[i] : r.m_max[i];
    }
  }
  return node->m_kdop;
}

bool KDOPTree::intersect(const KDop14& query, std::vector<const TriangleIndices*>& out, const KDOPNode* node) {
  return collectLeafTriangles(
      node, [&](const KDOPNode& n) { return n.m_kdop.intersects(query); }, out);
}

void KDOPTree::destroy(KDOPNode* node) { destroyTree(node); }

}  // namespace Phys
