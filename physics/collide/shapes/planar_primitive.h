// Phys::PlanarPrimitive: an infinite plane, the points x of its own frame with
// normal . x = distance (m); the solid side lies behind the normal. Shape code
// CD_IMPLICIT, placement always the identity, mass 0: a plane makes its body
// fixed and supplies no mass properties. The normal is stored normalised (a
// zero normal stays zero). Its world box is set once by `precomputeCDinfo`
// (unbounded, cut to the solid half space grown by half the tolerance when the
// world normal is exactly an axis) and never moves. A segment lying in the
// plane does not cross it and reports nothing.
#pragma once

#include "physics/collide/shapes/primitive.h"

namespace Phys {

class PlanarPrimitive : public Primitive {
 public:
  PlanarPrimitive(RigidBody* body, const Vector3& normal, float distance);
  ~PlanarPrimitive() override;

  void precomputeCDinfo(float tolerance) override;
  // Always false: nothing is inside an implicit half space for this test.
  bool insideBody(const Vector3& point) const override;
  // A thin slab for the axis normals (1,0,0), (0,1,0), (0,0,1); otherwise unbounded.
  AABB computeLocalAABB() const override;
  Primitive* clone(RigidBody* body) const override;
  // Casts the test's segment against the plane (queries/segment_test.cpp).
  bool intersectionTest(SegmentTest& test) const override;

  Vector3 m_normal;  // unit, the plane's own frame
  float m_distance;  // m, from the frame's origin along the normal
};

}  // namespace Phys
