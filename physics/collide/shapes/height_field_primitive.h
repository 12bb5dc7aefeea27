// Phys::HeightFieldPrimitive: a height field (height_field.h) placed in a
// fixed rigid body as a collision shape, code CD_HEIGHTFIELD. The field is
// shared, not owned, and must outlive the primitive. `m_fastCD` selects the
// batched point routine of the mesh pair test. No mass properties: a height
// field always makes its body fixed. Its world box is the field's box
// (0 .. m_size) carried by the primitive's world transform and grown by half
// the detector's tolerance; only the translation of the placement moves the
// local box. Nothing is inside it.
#pragma once

#include <cstdint>

#include "physics/collide/shapes/height_field.h"
#include "physics/collide/shapes/primitive.h"

namespace Phys {

class HeightFieldPrimitive : public Primitive {
 public:
  // Identity placement, m_fastCD 0; the body's builder then sets both.
  HeightFieldPrimitive(RigidBody* body, HeightField& heightfield);
  ~HeightFieldPrimitive() override;

  void precomputeCDinfo(float tolerance) override;
  bool insideBody(const Vector3& point) const override;
  // From t to t + m_size, t the placement's translation (rigid body frame).
  AABB computeLocalAABB() const override;
  // A fresh primitive on the same field (identity placement, m_fastCD 0).
  Primitive* clone(RigidBody* body) const override;
  // Casts the test's segment against the field (queries/segment_test.cpp).
  bool intersectionTest(SegmentTest& test) const override;

  HeightField& m_heightfield;  // shared, not owned
  uint8_t m_fastCD;            // 1: fast mesh-against-field routine
};

}  // namespace Phys
