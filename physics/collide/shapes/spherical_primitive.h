// Phys::SphericalPrimitive: a solid sphere of radius `m_radius` (m) centred on
// the origin of its own frame, so its centre in the rigid body's frame is the
// translation of its placement. Shape code CD_CXIMPLICIT, sub-type 0. It always
// supplies mass properties: volume 4/3 pi r^3, unit inertia 2/5 r^2 on the
// diagonal. Its world box is a cube around the sphere grown by a quarter of
// the detector's tolerance, valid under every rotation of its body.
#pragma once

#include "physics/collide/shapes/cx_implicit_primitive.h"

namespace Phys {

class SphericalPrimitive : public CXImplicitPrimitive {
 public:
  // bodyToLocal places the sphere's centre in the rigid body; mass in kg.
  SphericalPrimitive(RigidBody* body, float radius, const Transform& bodyToLocal, float mass);
  ~SphericalPrimitive() override;

  void precomputeCDinfo(float tolerance) override;
  // Strictly inside: |p - centre|^2 < r^2, p in the rigid body's frame.
  bool insideBody(const Vector3& point) const override;
  AABB computeLocalAABB() const override;
  Primitive* clone(RigidBody* body) const override;
  bool computeMassProperties() override;
  // World centre plus r times the normalised world direction (a zero direction gives the centre).
  Vector3 getSupportingVertex(const Vector3& direction) const override;
  int getSubType() const override { return 0; }
  // Casts the test's segment against the sphere (queries/segment_test.cpp).
  bool intersectionTest(SegmentTest& test) const override;

  float m_radius;  // m
};

}  // namespace Phys
