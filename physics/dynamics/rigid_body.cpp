// Phys::RigidBody: construction, copying, mass, inertia and pose (see rigid_body.h).
#include "physics/dynamics/rigid_body.h"

#include <cfloat>
#include <cmath>

#include "physics/collide/shapes/primitive.h"

namespace Phys {

namespace {

// FLT_MAX in every coordinate marks a sample that holds no real position yet.
RigidBody::Sample unarmedSample() {
  return RigidBody::Sample{Vector3(FLT_MAX, FLT_MAX, FLT_MAX), Quaternion()};
}

}  // namespace

// Mass and its inverse start as a matching pair, but all inertia matrices are zero, so impulses
// cause no rotation until setInertia is called and the pose is then set or recomputed.
RigidBody::RigidBody()
    : m_position(),
      m_rotation(),
      m_linearVelocity(),
      m_angularVelocity(),
      m_startPosition(),
      m_startRotation(),
      m_startLinearVelocity(),
      m_startAngularVelocity(),
      m_timestep(0.0f),
      m_volume(0.0f),
      m_mass(1.0f),
      m_massInv(1.0f),
      m_inertia(Matrix3_Zero),
      m_inertiaInv(Matrix3_Zero),
      m_restitution(0.2f),
      m_friction(0.5f),
      m_unitInertia(Matrix3_Zero),
      m_transformation(Transform_Identity),
      m_worldInertiaInv(Matrix3_Zero),
      m_forceAccum(),
      m_torqueAccum(),
      m_longFreq(unarmedSample()),
      m_shortFreq(unarmedSample()),
      m_radiusSqrd(-1.0f),
      m_justActivated(0),
      m_primitives(),
      m_serialNumber(0),
      m_local_to_display_translation() {}

RigidBody::~RigidBody() {
  // Must come before the primitives are deleted, so dependants still see a complete RigidBody; it
  // also empties the list, which leaves the base destructor nobody to tell again.
  notifyDependants(GOING_AWAY);
  for (Primitive* p : m_primitives) delete p;
  m_primitives.clear();
}

RigidBody* RigidBody::clone() const {
  RigidBody* body = new RigidBody(*this);
  body->m_primitives.clear();  // the copied pointers belong to this body
  body->m_linearVelocity = Vector3();
  body->m_angularVelocity = Vector3();
  body->m_forceAccum = Vector3();
  body->m_torqueAccum = Vector3();
  // No collection holds the clone; it must not act on this body's.
  body->m_collection = nullptr;
  for (const Primitive* p : m_primitives) {
    // Null entries are dropped, so a primitive's index in the clone can be lower than in this
    // body.
    if (p == nullptr) continue;
    Primitive* copy = p->clone(body);
    copy->setParentBody(body);
    body->m_primitives.push_back(copy);
  }
  return body;
}

// An exact comparison: a tiny non-zero element, or NaN, makes the matrix count as non-zero.
bool RigidBody::isZeroMatrix(const Matrix3& m) {
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r)
      if (m(r, c) != 0.0f) return false;
  return true;
}

// Rescales the primitives and inertia in proportion: going from mass 2 to 6 triples each
// primitive's mass. The world inverse inertia is not touched here; it follows at the next
// setTransform or recomputeTransform.
void RigidBody::setMass(float mass) {
  // Mass 0 is final: a fixed body cannot be made movable again through here, and the ratio below
  // never divides by zero.
  if (m_mass == 0.0f) return;
  const float ratio = mass / m_mass;
  m_mass = mass;
  if (mass == 0.0f) {
    m_massInv = 0.0f;
    m_flags.fixed = 1;
    m_flags.active = 0;
    m_inertiaInv.makeZero();
    for (Primitive* p : m_primitives)
      if (p != nullptr) p->m_mass = 0.0f;
    return;
  }
  m_massInv = 1.0f / mass;
  for (Primitive* p : m_primitives)
    if (p != nullptr) p->m_mass *= ratio;
  m_inertia = m_unitInertia * mass;
  // A zero inertia has no inverse, so the stored inverse is left as it was.
  if (!isZeroMatrix(m_inertia)) m_inertiaInv = m_inertia.getInverse();
}

void RigidBody::setFixed() { setMass(0.0f); }

// Also stores the inertia per unit mass, from which setMass rebuilds it: mass 2 with a moment of 4
// stores 2, and a later setMass(3) gives 6.
void RigidBody::setInertia(const Matrix3& inertia) {
  if (m_mass == 0.0f) return;
  m_inertia = inertia;
  m_inertiaInv = inertia;
  // The inverse already holds the zero matrix copied above, which means no rotational response.
  if (isZeroMatrix(inertia)) {
    m_unitInertia.makeZero();
    return;
  }
  m_inertiaInv.makeInverse();
  if (!std::isfinite(m_inertiaInv(0, 0)) || !std::isfinite(m_inertiaInv(1, 1)) ||
      !std::isfinite(m_inertiaInv(2, 2))) {
    // A singular axis (a zero principal moment) gets no rotational response.
    m_inertiaInv.makeZero();
    // Only the diagonal is used: moments (2, 0, 4) give (0.5, 0, 0.25).
    for (int i = 0; i < 3; ++i) m_inertiaInv(i, i) = inertia(i, i) == 0.0f ? 0.0f : 1.0f / inertia(i, i);
  }
  m_unitInertia = m_inertia / m_mass;
}

// Unlike recomputeTransform, this also resets the start pose, so the body has no displacement left
// over from its earlier place.
void RigidBody::setTransform(const Transform& t) {
  m_position = t.getTranslation();
  m_rotation.set(t);
  m_startPosition = m_position;
  m_startRotation = m_rotation;
  m_transformation = t;
  m_worldInertiaInv = t.getTransformedMatrix(m_inertiaInv);
  ++m_serialNumber;
}

// Call after changing m_position, m_rotation or m_inertiaInv directly; the transform and world
// inverse inertia are derived from them and go stale otherwise.
void RigidBody::recomputeTransform() {
  m_transformation.setRotation(m_rotation);
  m_transformation.setTranslation(m_position);
  m_worldInertiaInv = m_transformation.getTransformedMatrix(m_inertiaInv);
  ++m_serialNumber;
}

void RigidBody::setDisplayToWorldTransform(const Vector3& displayPosition, const Quaternion& q) {
  const Vector3& d = m_local_to_display_translation;
  // Equals displayPosition plus the rotated d. With d = (1, 0, 0), a quarter turn about z and the
  // display origin at zero, the position becomes (0, 1, 0).
  m_position = (displayPosition + d) + (q.getRotatedPos(d) - d);
  m_startPosition = m_position;
  recomputeTransform();
  recomputeBoundingVolumes();

  // The pass above combined the new position with the old rotation; from here on both are new.
  m_rotation = q;
  m_startRotation = q;
  recomputeTransform();
  recomputeBoundingVolumes();

  recomputeTransform();
  recomputeBoundingVolumes();
}

void RigidBody::getDisplayToWorldTransform(Vector3& displayPosition, Quaternion& q) const {
  displayPosition = m_position - m_rotation.getRotatedPos(m_local_to_display_translation);
  q = m_rotation;
}

// Moves the centre of mass while the shape stays put in the world: for offset (1, 0, 0) the
// primitives move by (-1, 0, 0) in the body frame and the position moves by the rotated offset.
// Passing by value keeps the offset constant even if the caller hands in one of the fields changed
// here.
void RigidBody::shiftCentreOfMass(Vector3 offset) {
  for (Primitive* p : m_primitives) {
    if (p == nullptr) continue;
    p->translateWithinLocalSpace(-offset);
    p->m_centreOfMass -= offset;
  }
  Vector3 position;
  Quaternion rotation;
  // The display pose must be read before the translation changes, because it is computed from the
  // old value.
  getDisplayToWorldTransform(position, rotation);
  m_local_to_display_translation += offset;
  setDisplayToWorldTransform(position, rotation);
}

// For a spin of (0, 0, 2) and a point 3 m along x from the centre, the rotation adds (0, 6, 0).
// The fixed flag is not consulted; callers do that.
Vector3 RigidBody::getPointVelocity(const Vector3& point) const {
  return m_linearVelocity + m_angularVelocity.cross(point - m_position);
}

// Builds K, which maps an impulse at the point to the velocity change there. At the centre of mass
// only the inverse mass remains, so mass 2 gives 0.5 on the diagonal. The second parameter is
// ignored.
Matrix3 RigidBody::getCollisionMatrix(const Vector3& point, const Matrix3*) const {
  Matrix3 skew;
  skew.makeSkewSymetric(point - m_position);
  Matrix3 k = Matrix3_Identity * m_massInv;
  const Matrix3 angular = skew * m_worldInertiaInv * skew;
  // The skew matrix applied on both sides gives a negative contribution, so subtracting it adds
  // the rotational compliance.
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) k(r, c) = k(r, c) - angular(r, c);
  return k;
}

}  // namespace Phys
