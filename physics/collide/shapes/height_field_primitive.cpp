// Phys::HeightFieldPrimitive (see height_field_primitive.h).
#include "physics/collide/shapes/height_field_primitive.h"

#include "physics/dynamics/rigid_body.h"

namespace Phys {

// Puts a shared height field into a rigid body as a collision shape. precomputeCDinfo sizes the
// world box and records its centre, and the base class later moves that box from the centre, so
// precomputeCDinfo has to run first.
HeightFieldPrimitive::HeightFieldPrimitive(RigidBody* body, HeightField& heightfield)
    : Primitive(CD_HEIGHTFIELD, body, Transform_Identity, 0.0f), m_heightfield(heightfield), m_fastCD(0) {}

HeightFieldPrimitive::~HeightFieldPrimitive() { notifyDependants(GOING_AWAY); }

void HeightFieldPrimitive::precomputeCDinfo(float tolerance) {
  recomputeWorldTransforms();
  const Vector3& s = m_heightfield.m_size;
  AABB box(Vector3(0.0f, 0.0f, 0.0f), Vector3(s.x, s.y, s.z));
  box.transformBy(m_bodyToWorldTransform);
  // The margin is added after the box reaches world space, so it lies along the world axes: a
  // tolerance of 0.1 adds 0.05 on each side.
  const float grow = tolerance / 2.0f;
  const Vector3 g(grow, grow, grow);
  m_AABB = AABB(box.m_min - g, box.m_max + g);
  if (m_localToWorldTransform != nullptr) {
    const Vector3 centre = (m_AABB.m_min + m_AABB.m_max) * 0.5f;
    // recomputeBoundingVolumes carries m_centre through the body's transform, so the centre is
    // stored in the rigid body's frame, not the world's.
    m_centre = m_localToWorldTransform->getInverse().getTransformedPos(centre);
  }
}

bool HeightFieldPrimitive::insideBody(const Vector3&) const { return false; }

AABB HeightFieldPrimitive::computeLocalAABB() const {
  const Vector3 t = m_bodyToLocalTransform.getTranslation();
  const Vector3 lo(t.x, t.y, t.z);
  const Vector3& s = m_heightfield.m_size;
  return AABB(lo, lo + Vector3(s.x, s.y, s.z));
}

Primitive* HeightFieldPrimitive::clone(RigidBody* body) const {
  // Both primitives refer to the same field, so it must outlive the copy too.
  auto* copy = new HeightFieldPrimitive(body, m_heightfield);
  copy->m_userInfo = m_userInfo;
  copy->m_isPhantom = m_isPhantom;
  copy->m_collisionGroups = m_collisionGroups;
  return copy;
}

}  // namespace Phys
