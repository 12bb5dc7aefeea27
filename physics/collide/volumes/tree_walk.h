// Walks over the bounding-volume trees (KDOPTree, BVTree<OBB>): depth first,
// left before right, on a work stack of their own, so that a degenerate
// (chain-like) tree cannot exhaust the call stack.
#pragma once

#include <vector>

#include "physics/collide/shapes/geometry.h"

namespace Phys {

// Appends the triangles of the leaves reached through nodes that `meets`
// accepts; true when it found any.
template <class Node, class Meets>
bool collectLeafTriangles(const Node* root, Meets&& meets, std::vector<const TriangleIndices*>& out) {
  bool found = false;
  std::vector<const Node*> stack;
  if (root != nullptr) stack.push_back(root);
  while (!stack.empty()) {
    const Node* n = stack.back();
    stack.pop_back();
    if (!meets(*n)) continue;
    if (n->m_left == nullptr && n->m_right == nullptr) {
      if (n->m_triangle != nullptr) {
        out.push_back(n->m_triangle);
        found = true;
      }
      continue;
    }
    if (n->m_right != nullptr) stack.push_back(n->m_right);
    if (n->m_left != nullptr) stack.push_back(n->m_left);
  }
  return found;
}

// Deletes a tree's nodes.
template <class Node>
void destroyTree(Node* root) {
  std::vector<Node*> stack;
  if (root != nullptr) stack.push_back(root);
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    if (n->m_left != nullptr) stack.push_back(n->m_left);
    if (n->m_right != nullptr) stack.push_back(n->m_right);
    delete n;
  }
}

}  // namespace Phys
