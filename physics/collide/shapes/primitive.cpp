// Phys::Primitive (see primitive.h).
#include "physics/collide/shapes/primitive.h"

#include <cmath>

#include "physics/dynamics/rigid_body.h"

namespace Phys {

// Holds what the collision shapes share: placement in a rigid body, cached world transforms,
// cached mass properties and the movement of the world box. Shapes supply the geometry through
// their overrides, and this code calls computeMassProperties when values are first requested.
// recomputeBoundingVolumes shifts the box without resizing it, so precomputeCDinfo must have set
// both m_AABB and m_centre beforehand.
Primitive::Primitive(CDType type, RigidBody* body, const Transform& bodyToLocal, float mass)
    : Collidable(type, body),
      m_bodyToLocalTransform(bodyToLocal),
      m_localToBodyTransform(),
      m_localToWorldTransform(body != nullptr ? &body->m_transformation : nullptr),
      m_unitInertia(Matrix3_Zero),
      m_centreOfMass(),
      m_volume(0.0f),
      m_mass(mass),
      m_massPropertiesCalculated(0),
      m_worldSerialNumber(-1),
      m_timestamp(-1.0f),
      m_bodyToWorldTransform(),
      m_worldToBodyTransform(),
      m_userInfo(nullptr) {
  recomputeLocalTransforms();
}

Primitive::~Primitive() { notifyDependants(GOING_AWAY); }

// The unchecked cast relies on m_entity holding a RigidBody, which is what the constructor and
// setParentBody store.
RigidBody* Primitive::parentBody() const { return static_cast<RigidBody*>(m_entity); }

bool Primitive::getMassProperties(Vector3& centreOfMass, Matrix3& inertia, float& volume) {
  if (m_massPropertiesCalculated == 0) {
    if (!computeMassProperties()) return false;
    // Set only after success, so a shape without mass properties is asked again on the next call.
    m_massPropertiesCalculated = 1;
  }
  centreOfMass = m_centreOfMass;
  // The stored inertia is per unit mass, so a new m_mass needs no recomputation: 0.4 at 5 kg gives
  // 2.
  inertia = m_unitInertia * m_mass;
  volume = m_volume;
  return true;
}

Vector3 Primitive::getSupportingVertex(const Vector3&) const {
  recomputeWorldTransforms();
  return m_bodyToWorldTransform.getTranslation();
}

void Primitive::recomputeLocalTransforms() {
  RigidBody* body = parentBody();
  m_localToWorldTransform = body != nullptr ? &body->m_transformation : nullptr;
  m_localToBodyTransform = m_bodyToLocalTransform.getInverse();
  m_timestamp = -1.0f;
}

void Primitive::setBodyToLocalTransform(const Transform& bodyToLocal) {
  m_bodyToLocalTransform = bodyToLocal;
  recomputeLocalTransforms();
  RigidBody* body = parentBody();
  // Comes last, so the body sees the new placement and its inverse.
  if (body != nullptr) body->computeMassProperties();
}

void Primitive::recomputeWorldTransforms() const {
  const RigidBody* body = parentBody();
  if (body == nullptr || m_localToWorldTransform == nullptr) return;
  if (m_worldSerialNumber == body->m_serialNumber) return;
  m_worldSerialNumber = body->m_serialNumber;
  // The right-hand transform applies first: primitive to rigid body, then rigid body to world. The
  // inverse below therefore multiplies in the opposite order.
  m_bodyToWorldTransform = *m_localToWorldTransform * m_bodyToLocalTransform;
  m_worldToBodyTransform = m_localToBodyTransform * m_localToWorldTransform->getInverse();
}

void Primitive::translateWithinLocalSpace(const Vector3& d) {
  m_bodyToLocalTransform.setTranslation(m_bodyToLocalTransform.getTranslation() + d);
  m_localToBodyTransform = m_bodyToLocalTransform.getInverse();
  // m_centre is in the rigid body's frame, as d is, so it shifts without any rotation.
  m_centre += d;
}

void Primitive::setParentBody(RigidBody* body) {
  m_entity = body;
  m_localToWorldTransform = body != nullptr ? &body->m_transformation : nullptr;
  recomputeWorldTransforms();
}

void Primitive::recomputeBoundingVolumes() {
  if (m_type == CD_IMPLICIT) return;  // a plane's box never moves
  if (m_localToWorldTransform == nullptr) return;
  const Vector3 c = m_localToWorldTransform->getTransformedPos(m_centre);
  // A NaN or infinite pose must not reach the box, which keeps its last position while the body is
  // deactivated.
  if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) {
    if (m_entity != nullptr) m_entity->setActive(false, true);
    return;
  }
  // The extents come from the current box, so only its position changes: 1 to 3 re-centred on 5
  // becomes 4 to 6.
  const Vector3 half = (m_AABB.m_max - m_AABB.m_min) * 0.5f;
  m_AABB.m_min = c - half;
  m_AABB.m_max = c + half;
}

void Primitive::copyMassProperties(const Primitive* other) {
  if (other == nullptr) return;
  // The flag is taken even when it is 0; any values held here then count as stale and are computed
  // afresh on the next request.
  m_massPropertiesCalculated = other->m_massPropertiesCalculated;
  if (m_massPropertiesCalculated == 0) return;
  m_unitInertia = other->m_unitInertia;
  m_centreOfMass = other->m_centreOfMass;
  m_volume = other->m_volume;
  m_mass = other->m_mass;
}

}  // namespace Phys
