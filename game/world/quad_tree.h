// CQuadTree<T, F>: a quadtree of objects by their x-z boxes, every decision
// (containment, quadrant, containers, culling, destruction) left to the
// functor F. A node owns its object and its four children; quadrant q holds
// objects whose minimum corner lies in that quarter of the node's box (bit 0
// the upper x half, bit 1 the upper z half), and a node's box contains, in x
// and z, the boxes of everything below it. The one exception: of two boxes
// that overlap without either holding the other and whose corners share a
// quadrant of their container, the later takes another free quadrant of it.
//
// The functor gives: IsContained(a, b) (b inside a), WhichChild(parent,
// child), MakeContainer(a, b), IsIntersecting(obj), DoIt(obj) and
// DestroyData(obj).
#pragma once

#include <utility>

template <typename T, typename F>
class CQuadTree {
 public:
  explicit CQuadTree(T data) : m_Data(data), m_Children{nullptr, nullptr, nullptr, nullptr} {}
  CQuadTree(const CQuadTree&) = delete;
  CQuadTree& operator=(const CQuadTree&) = delete;

  void setLocal(T data) { m_Data = data; }

  void Add(T data, F& f) { Add(new CQuadTree(data), f); }

  void Add(CQuadTree* node, F& f) {
    if (f.IsContained(m_Data, node->m_Data)) {
      AddContained(node, f);
    } else if (f.IsContained(node->m_Data, m_Data)) {
      // The newcomer is the larger: this node takes its object (and whatever
      // hangs below it), and the old object with its subtree goes one level down.
      std::swap(m_Data, node->m_Data);
      for (int q = 0; q < 4; ++q) std::swap(m_Children[q], node->m_Children[q]);
      AddContained(node, f);
    } else {
      AddAtThisLevel(node, f);
    }
  }

  void AddContained(CQuadTree* node, F& f) {
    const int q = f.WhichChild(m_Data, node->m_Data);
    if (m_Children[q] == nullptr) {
      m_Children[q] = node;
    } else {
      m_Children[q]->Add(node, f);
    }
  }

  void AddAtThisLevel(CQuadTree* node, F& f) {
    auto* old = new CQuadTree(m_Data);
    m_Data = f.MakeContainer(m_Data, node->m_Data);
    CQuadTree* taken[4];
    for (int q = 0; q < 4; ++q) {
      taken[q] = m_Children[q];
      m_Children[q] = nullptr;
    }
    const int oldQuadrant = f.WhichChild(m_Data, old->m_Data);
    Add(old, f);
    if (f.WhichChild(m_Data, node->m_Data) == oldQuadrant) {
      // Two boxes that overlap without either holding the other, their minimum corners in one
      // quadrant of the container: every container of both would part them no better, so
      // passing the newcomer down would repeat this step without end. It takes the next free
      // quadrant instead; the container still holds it, so culling stays right.
      f.IsContained(m_Data, node->m_Data);
      int q = (oldQuadrant + 1) % 4;
      while (m_Children[q] != nullptr) q = (q + 1) % 4;
      m_Children[q] = node;
    } else {
      Add(node, f);
    }
    for (CQuadTree* subtree : taken) {
      if (subtree != nullptr) Add(subtree, f);
    }
  }

  // Visits the nodes whose objects the functor finds in view, parent before
  // children, skipping whole subtrees out of view; whether any DoIt said true.
  bool DoIt(F& f) {
    if (!f.IsIntersecting(m_Data)) return false;
    bool r = f.DoIt(m_Data);
    for (CQuadTree* child : m_Children) {
      if (child != nullptr) r = child->DoIt(f) || r;
    }
    return r;
  }

  // Deletes root and everything below it, children before their parent.
  static void DelTree(CQuadTree* root, F& f) {
    if (root == nullptr) return;
    for (CQuadTree* child : root->m_Children) DelTree(child, f);
    f.DestroyData(root->m_Data);
    delete root;
  }

  T m_Data;
  CQuadTree* m_Children[4];
};
