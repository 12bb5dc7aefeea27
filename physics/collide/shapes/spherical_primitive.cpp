// Phys::SphericalPrimitive (see spherical_primitive.h).
#include "physics/collide/shapes/spherical_primitive.h"

#include "physics/dynamics/rigid_body.h"

namespace Phys {

namespace {

// Represents a solid sphere placed in a rigid body, giving its bounds, containment test, mass
// properties and farthest point in a direction. Since a sphere looks the same from every side,
// only the translation of its placement matters to these results. World queries refresh the cached
// transforms first, while the local ones work from the placement alone.
constexpr float kFourThirdsPi = 4.1887903f;
constexpr float kFourPi = 12.566371f;

// x, y, z of v with w 1.0, as every box and centre here keeps it.
Vector3 asPoint(const Vector3& v) { return Vector3(v.x, v.y, v.z); }

}  // namespace

SphericalPrimitive::SphericalPrimitive(RigidBody* body, float radius, const Transform& bodyToLocal, float mass)
    : CXImplicitPrimitive(CD_CXIMPLICIT, body, bodyToLocal, mass), m_radius(radius) {
  // A starting box about the sphere's own origin; precomputeCDinfo replaces it with the world box.
  m_AABB = AABB(Vector3(-radius, -radius, -radius), Vector3(radius, radius, radius));
}

SphericalPrimitive::~SphericalPrimitive() { notifyDependants(GOING_AWAY); }

void SphericalPrimitive::precomputeCDinfo(float tolerance) {
  recomputeWorldTransforms();
  // The margin is a quarter of the tolerance: radius 1 with tolerance 0.2 gives a half extent of
  // 1.05.
  const float half = m_radius + tolerance / 4.0f;
  const Vector3 worldCentre = asPoint(m_bodyToWorldTransform.getTranslation());
  const Vector3 extent(half, half, half);
  m_AABB = AABB(worldCentre - extent, worldCentre + extent);
  if (m_localToWorldTransform != nullptr)
    m_centre = m_localToWorldTransform->getInverse().getTransformedPos(worldCentre);
}

bool SphericalPrimitive::insideBody(const Vector3& point) const {
  const Vector3 q = m_localToBodyTransform.getTransformedPos(point);
  // Squared lengths avoid a root, and the strict comparison leaves surface points outside: at
  // distance 2 from the centre of a sphere of radius 2, 4 < 4 is false.
  return q.dot(q) < m_radius * m_radius;
}

AABB SphericalPrimitive::computeLocalAABB() const {
  const Vector3 c = asPoint(m_bodyToLocalTransform.getTranslation());
  const Vector3 r(m_radius, m_radius, m_radius);
  return AABB(c - r, c + r);
}

Primitive* SphericalPrimitive::clone(RigidBody* body) const {
  SphericalPrimitive* copy = new SphericalPrimitive(body, m_radius, m_bodyToLocalTransform, m_mass);
  // The copy has the same radius and placement, so results already computed hold for it as well.
  copy->copyMassProperties(this);
  copy->m_userInfo = m_userInfo;
  copy->m_isPhantom = m_isPhantom;
  copy->m_collisionGroups = m_collisionGroups;
  return copy;
}

bool SphericalPrimitive::computeMassProperties() {
  const float r = m_radius;
  const float r3 = r * r * r;
  const float r5 = r3 * r * r;
  m_volume = kFourThirdsPi * r3;
  // A sphere of radius 0 is a point mass: no rotational inertia, not 0/0.
  const float moment = m_volume != 0.0f ? (2.0f * kFourPi * r5 / 15.0f) / m_volume : 0.0f;
  m_unitInertia = Matrix3_Zero;
  // The quotient reduces to 2/5 of the radius squared, 1.6 for radius 2. It is equal about every
  // axis, so the placement's rotation need not be applied.
  m_unitInertia(0, 0) = moment;
  m_unitInertia(1, 1) = moment;
  m_unitInertia(2, 2) = moment;
  m_centreOfMass = m_bodyToLocalTransform.getTranslation();
  return true;
}

Vector3 SphericalPrimitive::getSupportingVertex(const Vector3& direction) const {
  recomputeWorldTransforms();
  const Vector3 centre = m_bodyToWorldTransform.getTranslation();
  // Normalising makes the result independent of the direction's length; a zero direction stays
  // zero and yields the centre.
  return centre + direction.getNormalized() * m_radius;
}

}  // namespace Phys
