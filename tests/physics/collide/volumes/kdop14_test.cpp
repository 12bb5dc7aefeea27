/*
 * Checks the 14-DOP, a volume given by a min and max along seven fixed axes, and the binary tree
 * that sorts triangles by such volumes. buildTree() splits a list of triangle pointers down to
 * single-triangle leaves, buildVols() then fills in the volumes, and intersect() walks down from a
 * node and collects the leaves that overlap a query. The volumes must be built before a query. The
 * nodes keep pointers into the caller's triangle array, so that array has to stay in place as long
 * as the tree is used.
 */
#include "physics/collide/volumes/kdop14.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "rigs/heap_guard.h"
#include "rigs/physics/mesh_builders.h"
#include "physics/collide/volumes/obb.h"

namespace {

using Phys::KDop14;
using Phys::KDOPNode;
using Phys::KDOPTree;
using Phys::TriangleIndices;
using Phys::Vector3;

// The pointers lead into the geometry's own array, so they are good for as long as that array is
// neither moved nor freed.
std::vector<const TriangleIndices*> allTriangles(const Phys::Geometry& g) {
  std::vector<const TriangleIndices*> list;
  for (int i = 0; i < g.m_triangle_count; ++i) list.push_back(&g.m_triangles[i]);
  return list;
}

TEST(PhysKDop14, AxesAreTheNormalisedDirections) {
  const Vector3 raw[] = {Vector3(1, 0, 0),  Vector3(0, 1, 0),  Vector3(0, 0, 1),  Vector3(1, 1, 1),
                         Vector3(1, -1, 1), Vector3(1, 1, -1), Vector3(1, -1, -1)};
  for (int i = 0; i < KDop14::numAxes; ++i) {
    const Vector3 n = raw[i].getNormalized();
    // Compared exactly, without a tolerance: the stored axes must be bit for bit what
    // getNormalized() yields.
    EXPECT_EQ(KDop14::axes[i].x, n.x);
    EXPECT_EQ(KDop14::axes[i].y, n.y);
    EXPECT_EQ(KDop14::axes[i].z, n.z);
    EXPECT_EQ(KDop14::axes[i].w, 1.0f);
  }
}

TEST(PhysKDop14, OfAnUnrotatedBox) {
  Phys::OBB box;
  // Half extents of 0.5 around (0.5, 0.5, 0.5) give the unit cube from 0 to 1.
  box.m_extent = Vector3(0.5f, 0.5f, 0.5f);
  box.m_BVToBodyTransform.setTranslation(Vector3(0.5f, 0.5f, 0.5f));
  const KDop14 k(box, Phys::Transform(), 0.0f);
  const float r3 = std::sqrt(3.0f);
  // The extremes lie at cube corners. Along (1, -1, 1) / sqrt(3), index 4, the corner (0, 1, 0)
  // gives -1 / sqrt(3) and (1, 0, 1) gives 2 / sqrt(3).
  const float lo[7] = {0, 0, 0, 0, -1 / r3, -1 / r3, -2 / r3};
  const float hi[7] = {1, 1, 1, r3, 2 / r3, 2 / r3, 1 / r3};
  for (int i = 0; i < 7; ++i) {
    EXPECT_NEAR(k.m_min[i], lo[i], 1e-6f) << "axis " << i + 1;
    EXPECT_NEAR(k.m_max[i], hi[i], 1e-6f) << "axis " << i + 1;
  }
}

TEST(PhysKDop14, SphereAndOverlap) {
  const KDop14 a(Vector3(0, 0, 0), 1.0f, 0.0f);
  // Index 3 is the diagonal (1, 1, 1). The axes have unit length, so a sphere reaches exactly its
  // radius along this one too.
  EXPECT_NEAR(a.m_min[3], -1.0f, 1e-6f);
  EXPECT_NEAR(a.m_max[3], 1.0f, 1e-6f);
  // Touching on x only still overlaps; a hair further does not.
  EXPECT_TRUE(a.intersects(KDop14(Vector3(2, 0, 0), 1.0f, 0.0f)));
  // The x intervals are [-1, 1] and [1.001, 3.001]; one axis with a gap is enough to rule out an
  // overlap.
  EXPECT_FALSE(a.intersects(KDop14(Vector3(2.001f, 0, 0), 1.0f, 0.0f)));
  // The tolerance grows the sphere.
  EXPECT_TRUE(a.intersects(KDop14(Vector3(2.1f, 0, 0), 1.0f, 0.1f)));
  // A negative radius is swapped into a valid interval.
  const KDop14 neg(Vector3(0, 0, 0), -1.0f, 0.0f);
  EXPECT_LE(neg.m_min[0], neg.m_max[0]);
  // The empty 14-DOP overlaps nothing.
  EXPECT_FALSE(KDop14().intersects(a));
}

TEST(PhysKDOPTree, SplitAxisAndDegenerateLists) {
  // Centroids at x = 0, 1, 2 (variance 2/3) and z = 0, 0, 1.5 (variance 0.5):
  // x wins. With z = 0, 0, 2.5 (variance > 2/3) z wins.
  std::vector<Vector3> v;
  std::vector<TriangleIndices> t;
  // Puts three equal vertices at (x, 0, z), so the triangle's centroid is that very point.
  const auto add = [&](float x, float z) {
    const auto n = static_cast<uint16_t>(v.size());
    v.emplace_back(x, 0, z);
    v.emplace_back(x, 0, z);
    v.emplace_back(x, 0, z);
    t.push_back({{n, static_cast<uint16_t>(n + 1), static_cast<uint16_t>(n + 2)}});
  };
  add(0, 0);
  add(1, 0);
  add(2, 1.5f);
  // The addresses are taken after the last add(), because push_back may move the vector's
  // elements.
  std::vector<const TriangleIndices*> list = {&t[0], &t[1], &t[2]};
  Vector3 mean;
  const Vector3 variance = KDOPTree::calcVariance(v.data(), list, mean);
  EXPECT_NEAR(variance.x, 2.0f / 3, 1e-6f);
  KDOPNode* root = KDOPTree::buildTree(v.data(), list, nullptr);
  ASSERT_NE(root, nullptr);
  // The mean x is 1. The triangle at exactly 1 goes right with the one at 2, which leaves a single
  // triangle, and thus a leaf, on the left.
  EXPECT_EQ(root->m_left->m_triangle, &t[0]);  // split on x at 1: only x = 0 below
  KDOPTree::destroy(root);

  // Two triangles with equal centroids: both go right, the last moves left.
  std::vector<const TriangleIndices*> same = {&t[0], &t[0]};
  root = KDOPTree::buildTree(v.data(), same, nullptr);
  ASSERT_NE(root, nullptr);
  ASSERT_NE(root->m_left, nullptr);
  ASSERT_NE(root->m_right, nullptr);
  EXPECT_NE(root->m_left->m_triangle, nullptr);
  EXPECT_NE(root->m_right->m_triangle, nullptr);
  KDOPTree::destroy(root);

  // An empty list gives a null root, and a query on a null root reports no hit.
  EXPECT_EQ(KDOPTree::buildTree(v.data(), {}, nullptr), nullptr);
  std::vector<const TriangleIndices*> out;
  EXPECT_FALSE(KDOPTree::intersect(KDop14(Vector3(), 100.0f, 0.0f), out, nullptr));
}

TEST(PhysKDOPTree, EqualVariancesSplitOnZ) {
  // Centroid variances (2, 2, 1): neither x nor y is strictly greatest, so z.
  const float s = std::sqrt(2.0f);
  std::vector<Vector3> v;
  std::vector<TriangleIndices> t;
  // On x and y the values lie sqrt(2) either side of the mean, a variance of 2; on z they lie 1
  // either side, a variance of 1.
  const Vector3 centroids[] = {Vector3(0, 0, 0), Vector3(2 * s, 2 * s, 0), Vector3(0, 2 * s, 2), Vector3(2 * s, 0, 2)};
  for (const Vector3& c : centroids) {
    const auto n = static_cast<uint16_t>(v.size());
    for (int k = 0; k < 3; ++k) v.push_back(c);
    t.push_back({{n, static_cast<uint16_t>(n + 1), static_cast<uint16_t>(n + 2)}});
  }
  std::vector<const TriangleIndices*> list = {&t[0], &t[1], &t[2], &t[3]};
  Vector3 mean;
  const Vector3 variance = KDOPTree::calcVariance(v.data(), list, mean);
  EXPECT_NEAR(variance.x, 2.0f, 1e-5f);
  EXPECT_NEAR(variance.y, 2.0f, 1e-5f);
  EXPECT_NEAR(variance.z, 1.0f, 1e-5f);
  KDOPNode* root = KDOPTree::buildTree(v.data(), list, nullptr);
  // Split on z at 1: triangles 0 and 1 (z = 0) go left.
  std::vector<const TriangleIndices*> out;
  // Needed before the query, which reads the nodes' volumes.
  KDOPTree::buildVols(root);
  // The huge sphere overlaps everything, so starting at the left child lists exactly the triangles
  // of that subtree. A split on x would give 0 and 2 there, one on y 0 and 3.
  KDOPTree::intersect(KDop14(Vector3(), 1e6f, 0.0f), out, root->m_left);
  EXPECT_EQ(std::set<const TriangleIndices*>(out.begin(), out.end()), (std::set<const TriangleIndices*>{&t[0], &t[1]}));
  KDOPTree::destroy(root);
}

TEST(PhysKDOPTree, QueryReturnsExactlyTheOverlappingTriangles) {
  HeapGuard guard;
  auto soup = phys_test::makeSoup(500, 77u);
  Phys::KDOPTree tree;
  tree.m_root = KDOPTree::buildTree(soup->m_vertices, allTriangles(*soup), nullptr);
  KDOPTree::buildVols(tree.m_root);

  Phys::QuickRandom random(5u);
  for (int q = 0; q < 50; ++q) {
    const KDop14 query(Vector3(random.nextUnit() * 10, random.nextUnit() * 10, random.nextUnit() * 10),
                       random.nextUnit() * 2.0f, 0.1f);
    std::vector<const TriangleIndices*> found;
    const bool any = KDOPTree::intersect(query, found, tree.m_root);
    // The reference answer tests each triangle's own 14-DOP without the tree. Being a multiset, it
    // also catches a triangle reported twice.
    std::multiset<const TriangleIndices*> expected;
    for (int i = 0; i < soup->m_triangle_count; ++i)
      if (KDop14(soup->m_vertices, soup->m_triangles[i]).intersects(query)) expected.insert(&soup->m_triangles[i]);
    EXPECT_EQ(std::multiset<const TriangleIndices*>(found.begin(), found.end()), expected) << "query " << q;
    EXPECT_EQ(any, !expected.empty());
  }

  // Every leaf holds one triangle, each triangle is in exactly one leaf, and
  // every node's 14-DOP holds its subtree's.
  std::multiset<const TriangleIndices*> leaves;
  // Visits the nodes with an explicit stack instead of recursion.
  std::vector<const KDOPNode*> stack{tree.m_root};
  while (!stack.empty()) {
    const KDOPNode* n = stack.back();
    stack.pop_back();
    // A node without a left child is a leaf and must have no right child either; inner nodes have
    // both.
    if (n->m_left == nullptr) {
      ASSERT_EQ(n->m_right, nullptr);
      leaves.insert(n->m_triangle);
      continue;
    }
    for (const KDOPNode* child : {n->m_left, n->m_right}) {
      for (int i = 0; i < KDop14::numAxes; ++i) {
        // No tolerance is allowed: a parent even slightly smaller than its child could make a
        // query skip a leaf that overlaps it.
        EXPECT_LE(n->m_kdop.m_min[i], child->m_kdop.m_min[i]);
        EXPECT_GE(n->m_kdop.m_max[i], child->m_kdop.m_max[i]);
      }
      stack.push_back(child);
    }
  }
  const auto list = allTriangles(*soup);
  EXPECT_EQ(leaves, std::multiset<const TriangleIndices*>(list.begin(), list.end()));
}

TEST(PhysKDOPTree, AQueryMissingEveryLeafFindsNothing) {
  // Two far-apart triangles: the root's volume spans the gap between them.
  const Vector3 v[] = {Vector3(0, 0, 0),  Vector3(1, 0, 0),  Vector3(0, 1, 0),
                       Vector3(10, 0, 0), Vector3(11, 0, 0), Vector3(10, 1, 0)};
  const TriangleIndices t[] = {{{0, 1, 2}}, {{3, 4, 5}}};
  std::vector<const TriangleIndices*> list = {&t[0], &t[1]};
  KDOPNode* root = KDOPTree::buildTree(v, list, nullptr);
  KDOPTree::buildVols(root);
  // Covers x from 4.5 to 5.5, while the triangles lie in 0 to 1 and 10 to 11. The root spans 0 to
  // 11 and overlaps the query, so the search has to go down to the children.
  const KDop14 gap(Vector3(5, 0.2f, 0), 0.5f, 0.0f);
  EXPECT_TRUE(root->m_kdop.intersects(gap));
  std::vector<const TriangleIndices*> out;
  // The result must come from the leaves: an overlap with the root alone is not a hit.
  EXPECT_FALSE(KDOPTree::intersect(gap, out, root));
  EXPECT_TRUE(out.empty());
  KDOPTree::destroy(root);
}

}  // namespace
