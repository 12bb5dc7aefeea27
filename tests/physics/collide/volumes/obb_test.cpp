/*
 * Checks the oriented box on poses whose answers can be worked out by hand, then the triangle tree
 * built from such boxes. The box tests cover the overlap query, with and without the combined
 * transform as output, and the fit to a hull. The tree tests walk the nodes from the root with an
 * explicit stack, comparing each stored frame with the one derived from its parent and testing the
 * triangles below against the node's box. Boxes are a frame plus half extents, and transforms are
 * column-major with the translation from element 12.
 */
#include "physics/collide/volumes/obb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "rigs/heap_guard.h"
#include "rigs/physics/mesh_builders.h"
#include "phys_expect.h"

namespace {

using Phys::BVNode;
using Phys::BVTree;
using Phys::OBB;
using Phys::Transform;
using Phys::TriangleIndices;
using Phys::Vector3;

Transform at(float x, float y, float z) {
  Transform t;
  t.setTranslation(Vector3(x, y, z));
  return t;
}

// A point of the mesh frame inside the box grown by tol.
bool holds(const OBB& box, const Vector3& p, float tol) {
  // The inverse frame takes p into box coordinates, where the box is axis-aligned and centred on
  // the origin, so one comparison per axis with the half extents is enough.
  const Vector3 q = box.m_BVToBodyTransform.getInverse().getTransformedPos(p);
  return std::fabs(q.x) <= box.m_extent.x + tol && std::fabs(q.y) <= box.m_extent.y + tol &&
         std::fabs(q.z) <= box.m_extent.z + tol;
}

struct DisjointCase {
  const char* name;
  Transform relative;
  // The tolerance widens the contact range by more than its own value: with 0.1, a gap of 0.15
  // still counts as touching while 0.25 does not. That fits both boxes growing by the tolerance, a
  // reach of 0.2.
  float tolerance;
  bool disjoint;
};

TEST(PhysOBB, SeparatingAxisTest) {
  const Vector3 half(0.5f, 0.5f, 0.5f);
  Transform turned = at(0, 0, 0);
  // 45 degrees about z, 1.2 apart along x: the corner reaches 0.5 + 0.707 > 1.2.
  const float c = std::cos(0.7853982f), s = std::sin(0.7853982f);
  turned.m_element[0] = c;
  turned.m_element[1] = s;
  turned.m_element[4] = -s;
  turned.m_element[5] = c;
  Transform turnedNear = turned;
  turnedNear.setTranslation(Vector3(1.2f, 0, 0));
  // The turned box reaches 0.7071 along x and the upright one 0.5, 1.2071 together, so centres
  // 1.25 apart leave a gap of about 0.04.
  Transform turnedFar = turned;
  turnedFar.setTranslation(Vector3(1.25f, 0, 0));
  const DisjointCase cases[] = {
      {"faces touching", at(1.0f, 0, 0), 0.0f, false},
      {"a hair apart", at(1.0001f, 0, 0), 0.0f, true},
      {"gap 0.15 within tolerance 0.1", at(1.15f, 0, 0), 0.1f, false},
      {"gap 0.25 beyond tolerance 0.1", at(1.25f, 0, 0), 0.1f, true},
      {"apart along z", at(0, 0, 1.5f), 0.0f, true},
      {"rotated corner reaches", turnedNear, 0.0f, false},
      {"rotated corner falls short", turnedFar, 0.0f, true},
  };
  const OBB box;
  for (const DisjointCase& d : cases) {
    SCOPED_TRACE(d.name);
    EXPECT_EQ(box.isDisjointFrom(d.relative, half, half, d.tolerance), d.disjoint);
    // The 9s mark an output nobody wrote. The first transform is the identity, so a written
    // product equals d.relative and its x translation can be compared directly.
    Transform out = at(9, 9, 9);
    EXPECT_EQ(box.isDisjointFrom(at(0, 0, 0), d.relative, out, half, half, d.tolerance), d.disjoint);
    // The product is written only when the boxes may touch.
    EXPECT_EQ(out.m_element[12], d.disjoint ? 9.0f : d.relative.m_element[12]);
  }
}

TEST(PhysOBB, SeparatedOnlyByAnEdgeAxis) {
  // Two unit boxes turned 45 degrees about different axes, edge to edge: no
  // face axis separates them but the cross product of the two edges does.
  const float c = std::cos(0.7853982f), s = std::sin(0.7853982f);
  Transform a;  // about z
  a.m_element[0] = c, a.m_element[1] = s, a.m_element[4] = -s, a.m_element[5] = c;
  Transform b;  // about x
  b.m_element[5] = c, b.m_element[6] = s, b.m_element[9] = -s, b.m_element[10] = c;
  b.setTranslation(Vector3(0, 1.45f, 0));
  // The query wants the second box in the frame of the first, hence the inverse of a. The facing
  // edges run along z and x, so their cross product is y; each box reaches 0.7071 along it, 1.4142
  // together. Centres 1.45 apart are therefore disjoint and 1.35 apart are not.
  const Transform relative = a.getInverse() * b;
  const Vector3 half(0.5f, 0.5f, 0.5f);
  const OBB box;
  EXPECT_TRUE(box.isDisjointFrom(relative, half, half, 0.0f));
  b.setTranslation(Vector3(0, 1.35f, 0));
  EXPECT_FALSE(box.isDisjointFrom(a.getInverse() * b, half, half, 0.0f));
}

TEST(PhysOBB, FitsABoxAlongItsPrincipalAxes) {
  auto box = phys_test::makeBox(Vector3(1, 1, 1), Vector3(3, 5, 7));  // 2 x 4 x 6
  OBB obb;
  obb.makeOBBOfHull(box.get());
  // The fit may assign the box's axes in any order, so the half extents are sorted before they are
  // compared with 1, 2, 3.
  std::multiset<float> extents = {obb.m_extent.x, obb.m_extent.y, obb.m_extent.z};
  const float expected[] = {1, 2, 3};
  int i = 0;
  for (float e : extents) EXPECT_NEAR(e, expected[i++], 1e-5f);
  phys_test::expectVec(obb.m_BVToBodyTransform.getTranslation(), 2, 3, 4, 1e-5f);
  const Vector3 x = obb.m_BVToBodyTransform.getCol(0), y = obb.m_BVToBodyTransform.getCol(1),
                z = obb.m_BVToBodyTransform.getCol(2);
  // For unit columns a triple product of +1 means perpendicular and right-handed; a mirrored frame
  // would give -1.
  EXPECT_NEAR(x.cross(y).dot(z), 1.0f, 1e-5f);
  EXPECT_NEAR(x.dot(y), 0.0f, 1e-5f);

  // Whatever order the eigenvectors come in, the frame is right-handed.
  Vector3 a0, a1, a2;
  Phys::Matrix3 diagonal = phys_test::diag(3, 2, 1);
  EXPECT_TRUE(OBB::getAxesFromCovariance(diagonal, a0, a1, a2));
  EXPECT_GT(a0.cross(a1).dot(a2), 0.0f);

  // No triangles: the box is left as it was.
  OBB untouched;
  untouched.makeOBBOfHull(box->m_vertices, box->m_triangles, 0);
  phys_test::expectVec(untouched.m_extent, 0, 0, 0);
}

TEST(PhysOBBTree, NodesBoundTheirTrianglesAndChainTheirFrames) {
  HeapGuard guard;
  auto soup = phys_test::makeSoup(500, 4242u);
  BVTree<OBB> tree(soup->m_vertices, soup->m_triangles, soup->m_triangle_count);
  ASSERT_NE(tree.getRoot(), nullptr);

  struct Item {
    const BVNode<OBB>* node;
    // Null for the root, whose relative transform is then its whole frame.
    const BVNode<OBB>* parent;
  };
  std::vector<Item> stack{{tree.getRoot(), nullptr}};
  std::multiset<const TriangleIndices*> leaves;
  int nodes = 0;
  while (!stack.empty()) {
    const Item item = stack.back();
    stack.pop_back();
    ++nodes;
    const BVNode<OBB>* n = item.node;
    // The frame chain: parent frame x relative frame = own frame.
    const Transform own = item.parent != nullptr ? item.parent->m_bv.m_BVToBodyTransform * n->m_relativeTransform
                                                 : n->m_relativeTransform;
    // Elements 3, 7, 11 and 15 form the constant bottom row and are skipped; the rest are rotation
    // and translation.
    for (int e = 0; e < 16; ++e) {
      if ((e & 3) != 3) {
        ASSERT_NEAR(own.m_element[e], n->m_bv.m_BVToBodyTransform.m_element[e], 1e-4f);
      }
    }
    // Every triangle of the subtree inside the node's box.
    std::vector<const BVNode<OBB>*> sub{n};
    // This inner walk repeats for each node, so an inner node is tested against its whole subtree
    // and not just against its children's boxes.
    while (!sub.empty()) {
      const BVNode<OBB>* s = sub.back();
      sub.pop_back();
      if (s->m_triangle != nullptr) {
        for (int k = 0; k < 3; ++k) ASSERT_TRUE(holds(n->m_bv, soup->m_vertices[s->m_triangle->m_verts[k]], 1e-5f));
      }
      if (s->m_left != nullptr) sub.push_back(s->m_left);
      if (s->m_right != nullptr) sub.push_back(s->m_right);
    }
    // A node has either two children and no triangle, or one triangle and no children. The leaf
    // count below relies on this.
    if (n->m_left == nullptr) {
      ASSERT_EQ(n->m_right, nullptr);
      ASSERT_NE(n->m_triangle, nullptr);
      leaves.insert(n->m_triangle);
    } else {
      ASSERT_NE(n->m_right, nullptr);
      EXPECT_EQ(n->m_triangle, nullptr);
      stack.push_back({n->m_left, n});
      stack.push_back({n->m_right, n});
    }
  }
  // A binary tree with one triangle per leaf has n leaves and n - 1 inner nodes: 500 + 499 = 999.
  EXPECT_EQ(nodes, 2 * 500 - 1);
  std::multiset<const TriangleIndices*> all;
  // Compared by address: leaves point into the soup's own triangle array, so it must outlive the
  // tree. The multiset also exposes a triangle stored twice.
  for (int i = 0; i < soup->m_triangle_count; ++i) all.insert(&soup->m_triangles[i]);
  EXPECT_EQ(leaves, all);
}

TEST(PhysOBBTree, SingleTriangleAndEmptyMesh) {
  const Vector3 v[] = {Vector3(0, 0, 2), Vector3(1, 0, 2), Vector3(0, 1, 2)};
  const TriangleIndices t[] = {{{0, 1, 2}}};
  BVTree<OBB> one(v, t, 1);
  ASSERT_NE(one.getRoot(), nullptr);
  EXPECT_EQ(one.getRoot()->m_triangle, &t[0]);
  // Flat along the triangle's normal (z): one extent is zero.
  const Vector3 e = one.getRoot()->m_bv.m_extent;
  // The flat direction can land on any of the three axes, so the smallest extent is the one
  // tested.
  EXPECT_NEAR(std::fmin(e.x, std::fmin(e.y, e.z)), 0.0f, 1e-6f);

  BVTree<OBB> none(v, t, 0);
  EXPECT_EQ(none.getRoot(), nullptr);
}

}  // namespace
