// Phys::OBB and Phys::BVTree<OBB> (see obb.h).
#include "physics/collide/volumes/obb.h"

#include <cfloat>
#include <cmath>
#include <utility>

#include "physics/collide/shapes/geometry_util.h"
#include "physics/collide/volumes/centroid_split.h"
#include "physics/collide/volumes/tree_walk.h"

namespace Phys {

namespace {

// Fits an oriented box to a set of triangles, builds a binary tree of such boxes over a mesh, and
// tests two boxes for separation. Fitting takes the eigenvectors of the triangles' covariance as
// axes, projects the corners onto them, and stores half extents and a box-to-mesh transform. The
// tree builder fits each node from its own triangles and expresses it relative to its parent's
// box, so a parent must be fitted before its children. The separation test uses only its
// arguments, not the box it is called on.
constexpr float kPad = 0.000001f;

// Rebuilds the vector from x, y and z alone, so nothing else the source may hold is carried along.
Vector3 asPoint(const Vector3& v) { return Vector3(v.x, v.y, v.z); }

// R(i, j): component i of rotation column j.
float rot(const Transform& t, int i, int j) { return t.m_element[4 * j + i]; }

}  // namespace

void OBB::makeOBBOfHull(const Geometry* geometry) {
  if (geometry == nullptr) return;
  makeOBBOfHull(geometry->m_vertices, geometry->m_triangles, static_cast<unsigned int>(geometry->m_triangle_count));
}

void OBB::makeOBBOfHull(const Vector3* vertices, const TriangleIndices* triangles, unsigned int triangleCount) {
  // No triangles: no extremes to read, and a box of +-FLT_MAX would be useless.
  if (triangleCount == 0) return;
  Matrix3 covariance;
  Vector3 mean;
  GeometryUtil::getMeanAndCovariance(vertices, triangles, triangleCount, covariance, mean, false);
  Vector3 axis0, axis1, axis2;
  getAxesFromCovariance(covariance, axis0, axis1, axis2);
  makeOBBUsingAxes(vertices, triangles, triangleCount, axis0, axis1, axis2);
}

bool OBB::getAxesFromCovariance(Matrix3& covariance, Vector3& axis0, Vector3& axis1, Vector3& axis2) {
  const bool converged = covariance.makeEigenvectors();
  axis0 = asPoint(covariance.getCol(0));
  axis1 = asPoint(covariance.getCol(1));
  axis2 = asPoint(covariance.getCol(2));
  // A negative triple product means the axes are mirrored, which no rotation can represent.
  // Negating one axis repairs that without changing the fitted box, which is symmetric about its
  // centre. For x, y, -z the product is -1, so the third axis becomes +z.
  if (axis0.cross(axis1).dot(axis2) < 0.0f) axis2 = -axis2;
  return converged;
}

void OBB::makeOBBUsingAxes(const Vector3* vertices, const TriangleIndices* triangles, unsigned int triangleCount,
                           const Vector3& axis0, const Vector3& axis1, const Vector3& axis2) {
  const Vector3 axes[3] = {asPoint(axis0), asPoint(axis1), asPoint(axis2)};
  // The limits start inverted so that the first corner replaces both of them on each axis.
  float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
  float hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
  for (unsigned int t = 0; t < triangleCount; ++t)
    for (int k = 0; k < 3; ++k) {
      const Vector3& v = vertices[triangles[t].m_verts[k]];
      for (int a = 0; a < 3; ++a) {
        const float d = v.dot(axes[a]);
        if (d < lo[a]) lo[a] = d;
        if (d > hi[a]) hi[a] = d;
      }
    }
  // With no triangles the limits are still inverted, so returning here leaves the box as it was.
  if (triangleCount == 0) return;
  Matrix3 rotation;
  for (int a = 0; a < 3; ++a) {
    rotation(0, a) = axes[a].x;
    rotation(1, a) = axes[a].y;
    rotation(2, a) = axes[a].z;
  }
  // This centre is measured along the box axes, not in the mesh frame. Limits of -1 and 3 on an
  // axis give centre 1 and half extent 2.
  const Vector3 centre((lo[0] + hi[0]) / 2.0f, (lo[1] + hi[1]) / 2.0f, (lo[2] + hi[2]) / 2.0f);
  m_extent = Vector3((hi[0] - lo[0]) / 2.0f, (hi[1] - lo[1]) / 2.0f, (hi[2] - lo[2]) / 2.0f);
  // Summing the axes scaled by the centre's coordinates turns it into a mesh-frame point, as the
  // translation requires.
  m_BVToBodyTransform = Transform(rotation, asPoint(axes[0] * centre.x + axes[1] * centre.y + axes[2] * centre.z));
}

bool OBB::isDisjointFrom(const Transform& relative, const Vector3& extentA, const Vector3& extentB,
                         float tolerance) const {
  // Both boxes grow, so the tolerance counts twice along a face axis. Aligned unit half extents
  // with centres 2.5 apart are disjoint at tolerance 0.1 (reach about 2.2) but not at 0.3 (about
  // 2.6).
  const float a[3] = {extentA.x + tolerance, extentA.y + tolerance, extentA.z + tolerance};
  const float b[3] = {extentB.x + tolerance, extentB.y + tolerance, extentB.z + tolerance};
  const float T[3] = {relative.m_element[12], relative.m_element[13], relative.m_element[14]};
  float R[3][3];
  float Bf[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      R[i][j] = rot(relative, i, j);
      // When an edge of A is parallel to one of B their cross product vanishes, and distance and
      // radius both fall to about zero. The padding keeps the radius positive there, so rounding
      // noise cannot pass for a separation.
      Bf[i][j] = std::fabs(R[i][j]) + kPad;
    }
  const auto alongA = [&](int i) {
    return std::fabs(T[i]) > a[i] + b[0] * Bf[i][0] + b[1] * Bf[i][1] + b[2] * Bf[i][2];
  };
  const auto alongB = [&](int j) {
    // T is given in A's axes, so its dot product with column j of R is the centre distance along
    // B's axis j.
    const float d = T[0] * R[0][j] + T[1] * R[1][j] + T[2] * R[2][j];
    return std::fabs(d) > b[j] + a[0] * Bf[0][j] + a[1] * Bf[1][j] + a[2] * Bf[2][j];
  };
  if (alongA(0) || alongB(0) || alongA(1) || alongA(2) || alongB(1) || alongB(2)) return true;

  for (int i = 0; i < 3; ++i) {
    // A_i x B_j: the two A axes other than i are (i1, i2), in the order the
    // cross product gives them.
    const int i1 = (i + 1) % 3;
    const int i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int k = j == 0 ? 1 : 0;
      const int l = j == 2 ? 1 : 2;
      // For i = 0 the axis is (0, -R[2][j], R[1][j]), so T projects to T[2] * R[1][j] - T[1] *
      // R[2][j]. The axis is not normalised; its length scales distance and radius alike.
      const float distance = std::fabs(T[i2] * R[i1][j] - T[i1] * R[i2][j]);
      const float radius = a[i1] * Bf[i2][j] + a[i2] * Bf[i1][j] + b[k] * Bf[i][l] + b[l] * Bf[i][k];
      if (distance > radius) return true;
    }
  }
  return false;
}

bool OBB::isDisjointFrom(const Transform& transform1, const Transform& transform2, Transform& relativeOut,
                         const Vector3& extentA, const Vector3& extentB, float tolerance) const {
  // The product is held in a local, so relativeOut may be the same object as either input.
  const Transform relative = transform1 * transform2;
  if (isDisjointFrom(relative, extentA, extentB, tolerance)) return true;
  relativeOut = relative;
  return false;
}

BVTree<OBB>::BVTree(const Vector3* vertices, const TriangleIndices* triangles, int triangleCount) : m_root(nullptr) {
  std::vector<const TriangleIndices*> list;
  for (int i = 0; i < triangleCount; ++i) list.push_back(&triangles[i]);
  m_root = buildTree(vertices, list, nullptr);
}

BVTree<OBB>::~BVTree() { destroy(m_root); }

void BVTree<OBB>::calcVariance(const Vector3* vertices, const std::vector<const TriangleIndices*>& triangles,
                               Vector3& mean, Vector3& variance) {
  variance = centroidVariance(vertices, triangles, mean);
}

void BVTree<OBB>::split(const Vector3* vertices, const std::vector<const TriangleIndices*>& triangles,
                        std::vector<const TriangleIndices*>& upper, std::vector<const TriangleIndices*>& lower) {
  splitAtCentroidMean(vertices, triangles, lower, upper);
}

BVTree<OBB>::Node* BVTree<OBB>::buildTree(const Vector3* vertices, const std::vector<const TriangleIndices*>& triangles,
                                          Node* parent) {
  if (triangles.empty()) return nullptr;
  struct Work {
    std::vector<const TriangleIndices*> list;
    Node* parent;
    // Address of the pointer that will receive the new node: the local root, or a child field of a
    // heap node. Neither moves when the work stack reallocates.
    Node** slot;
  };
  Node* root = nullptr;
  std::vector<Work> stack;
  stack.push_back({triangles, parent, &root});
  std::vector<TriangleIndices> fitted;
  while (!stack.empty()) {
    // The entry is moved out before the pop, because the pushes below may reuse or reallocate its
    // storage.
    Work work = std::move(stack.back());
    stack.pop_back();
    Node* node = new Node;
    *work.slot = node;
    fitted.clear();
    // The fit needs a contiguous array, so the listed triangles are copied. Leaves still point at
    // the originals, since this buffer is overwritten for the next node.
    for (const TriangleIndices* t : work.list) fitted.push_back(*t);
    node->m_bv.makeOBBOfHull(vertices, fitted.data(), static_cast<unsigned int>(fitted.size()));
    node->m_relativeTransform =
        work.parent != nullptr ? work.parent->m_bv.m_BVToBodyTransform.getInverse() * node->m_bv.m_BVToBodyTransform
                               : node->m_bv.m_BVToBodyTransform;
    // A single triangle ends the descent. Longer lists rely on split leaving neither half empty;
    // otherwise the same list would come back forever.
    if (work.list.size() == 1) {
      node->m_triangle = work.list[0];
      continue;
    }
    std::vector<const TriangleIndices*> upper;
    std::vector<const TriangleIndices*> lower;
    split(vertices, work.list, upper, lower);
    // Upper (the right child) is pushed first so the left subtree is built first.
    stack.push_back({std::move(upper), node, &node->m_right});
    stack.push_back({std::move(lower), node, &node->m_left});
  }
  return root;
}

void BVTree<OBB>::destroy(Node* node) { destroyTree(node); }

}  // namespace Phys
