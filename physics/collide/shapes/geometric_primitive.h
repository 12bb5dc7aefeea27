// Phys::GeometricPrimitive: a shared Geometry (geometry.h) placed in a rigid
// body as a triangle-mesh shape, convex (CD_CXGEOMETRIC) or a general soup
// (CD_GEOMETRIC); convexity is the caller's claim and never tested.
//
// Frames: vertices are in the mesh's own frame ("body");
// `m_bodyToLocalTransform` places them in the rigid body's frame ("local").
// Mass properties are exact for a closed mesh of uniform density
// (inertial_tensor.h); a mesh that encloses no volume gets centre 0 and unit
// inertia 16/3 on the diagonal instead of non-finite values.
//
// Bounding data (`precomputeCDinfo`): on a fixed body the world box of the
// world vertices grown by half the tolerance; otherwise a cube around the
// vertices' bounding sphere (r + tolerance/2), valid under every rotation.
// Then, from the shared registry (bv_data_registry.h): a convex mesh holds its
// OBB and connectivity, a soup on a fixed body its 14-DOP tree, a soup on a
// moving body its OBB tree. Each is a counted reference given back by the
// destructor; a clone takes references to the same structures.
//
// Segment casts: a convex mesh clips the segment face by face (a segment in
// front of any face cannot reach the solid); a soup takes its candidate
// triangles from its tree, or all of them. Zero-area triangles and a segment
// lying in a triangle's plane never hit.
#pragma once

#include "physics/collide/shapes/geometry.h"
#include "physics/collide/shapes/primitive.h"
#include "physics/collide/volumes/bv_data_registry.h"

namespace Phys {

class GeometricPrimitive : public Primitive {
 public:
  // type is CD_CXGEOMETRIC or CD_GEOMETRIC; the geometry is shared, not owned.
  GeometricPrimitive(RigidBody* body, Geometry* geometry, const Transform& bodyToLocal, float mass, CDType type);
  ~GeometricPrimitive() override;

  void precomputeCDinfo(float tolerance) override;
  // p in the rigid body's frame; the ray-parity test along +x in the mesh's frame.
  bool insideBody(const Vector3& point) const override;
  // The vertices' box in the rigid body's frame.
  AABB computeLocalAABB() const override;
  Primitive* clone(RigidBody* body) const override;
  bool computeMassProperties() override;
  // Casts the test's segment against the triangles (queries/segment_test.cpp).
  bool intersectionTest(SegmentTest& test) const override;

  // Vertex i in world coordinates (refreshes the world transforms first).
  Vector3 getWorldVertex(int i) const;
  // Corner k (0 to 2) of the triangle, in world coordinates.
  Vector3 getWorldFaceVertex(int triangle, unsigned char k) const;
  // Vertex i in the rigid body's frame.
  Vector3 getLocalVertex(int i) const;

  // Each takes a reference to the registry's structure unless one is held.
  void buildKDOPTree();
  void buildOBBTree();
  void buildOBB();
  void buildConnectivity();

  // inverse(m_OBB->m_BVToBodyTransform) * m_worldToBodyTransform, the first
  // half of the broad phase's oriented-box test, made again only when either
  // factor's bits differ from those it was made from. Needs m_OBB.
  const Transform& getWorldToOBBTransform() const;

  Geometry* m_geometry;          // shared, not owned
  KDOPTree* m_KDOPTree;          // registry reference or null
  BVTree<OBB>* m_OBBTree;        // registry reference or null
  OBB* m_OBB;                    // registry reference or null
  Connectivity* m_connectivity;  // registry reference or null

 private:
  mutable Transform m_worldToOBB;
  mutable Transform m_worldToOBBFactors[2];  // the box-to-mesh and world-to-mesh transforms it came from
  mutable bool m_worldToOBBKept = false;
};

}  // namespace Phys
