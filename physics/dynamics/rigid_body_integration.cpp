// Phys::RigidBody: explicit Euler integration, positions within a step and the
// 13-float state and derivative blocks (see rigid_body.h).
//
// State block:      0-2 position, 3-5 rotation vector part, 6 rotation real
//                   part, 7-9 linear momentum m v, 10-12 angular momentum I w
//                   (I the body-axes inertia as stored).
// Derivative block: 0-2 velocity, 3-6 quaternion rate 1/2 (0, w) q in the same
//                   order, 7-9 force, 10-12 torque.
#include <cfloat>
#include <cmath>

#include "physics/dynamics/rigid_body.h"

namespace Phys {

namespace {

// Divides both parts by the length (a zero quaternion is left as it is).
void normalizeRotation(Quaternion& q) {
  const float len = std::sqrt(q.m_real * q.m_real + q.m_imag.dot(q.m_imag));
  if (len == 0.0f) return;
  q.m_real /= len;
  q.m_imag /= len;
}

}  // namespace

Quaternion RigidBody::quaternionRate(const Quaternion& q, const Vector3& w) {
  const Quaternion product = Quaternion(0.0f, w) * q;
  return Quaternion(0.5f * product.m_real, product.m_imag * 0.5f);
}

Quaternion RigidBody::integrateRotation(const Quaternion& q0, const Vector3& w, float h) {
  const Quaternion rate = quaternionRate(q0, w);
  Quaternion q = q0;
  q.m_real += h * rate.m_real;
  q.m_imag += rate.m_imag * h;
  normalizeRotation(q);
  return q;
}

void RigidBody::setStartState() {
  m_startPosition = m_position;
  m_startRotation = m_rotation;
  m_startLinearVelocity = m_linearVelocity;
  m_startAngularVelocity = m_angularVelocity;
}

void RigidBody::eulerIntegrate(float dt) {
  m_position += m_linearVelocity * dt;
  m_rotation = integrateRotation(m_rotation, m_angularVelocity, dt);
  m_linearVelocity += (m_forceAccum * dt) * m_massInv;
  // The body-axes inverse as stored, not m_worldInertiaInv: the same body-axes
  // inertia as the angular momentum of the state arrays.
  m_angularVelocity += (m_inertiaInv * m_torqueAccum) * dt;
  m_forceAccum = Vector3();
  m_torqueAccum = Vector3();
  recomputeTransform();
}

void RigidBody::setStepPosition(float s) {
  if (isFixed() || isPinned() || s == m_stepPosition) return;
  if (s == 0.0f) {
    m_position = m_startPosition;
    m_rotation = m_startRotation;
  } else {
    const float h = s * m_timestep;
    m_position = m_startPosition + m_startLinearVelocity * h;
    m_rotation = integrateRotation(m_startRotation, m_startAngularVelocity, h);
  }
  recomputeTransform();
  recomputeBoundingVolumes();
  m_stepPosition = s;
}

void RigidBody::convertToArray(float* a) const {
  a[0] = m_position.x;
  a[1] = m_position.y;
  a[2] = m_position.z;
  a[3] = m_rotation.m_imag.x;
  a[4] = m_rotation.m_imag.y;
  a[5] = m_rotation.m_imag.z;
  a[6] = m_rotation.m_real;
  const Vector3 linear = m_linearVelocity * m_mass;
  a[7] = linear.x;
  a[8] = linear.y;
  a[9] = linear.z;
  const Vector3 angular = m_inertia * m_angularVelocity;
  a[10] = angular.x;
  a[11] = angular.y;
  a[12] = angular.z;
}

void RigidBody::convertFromArray(const float* a) {
  m_position = Vector3(a[0], a[1], a[2]);
  m_rotation.m_imag.x = a[3];
  m_rotation.m_imag.y = a[4];
  m_rotation.m_imag.z = a[5];
  m_rotation.m_real = a[6];
  normalizeRotation(m_rotation);
  m_linearVelocity = Vector3(a[7], a[8], a[9]) * m_massInv;
  m_angularVelocity = m_inertiaInv * Vector3(a[10], a[11], a[12]);
  recomputeTransform();
  m_forceAccum = Vector3();
  m_torqueAccum = Vector3();
}

void RigidBody::convertDerivativeToArray(float* d) const {
  d[0] = m_linearVelocity.x;
  d[1] = m_linearVelocity.y;
  d[2] = m_linearVelocity.z;
  const Quaternion rate = quaternionRate(m_rotation, m_angularVelocity);
  d[3] = rate.m_imag.x;
  d[4] = rate.m_imag.y;
  d[5] = rate.m_imag.z;
  d[6] = rate.m_real;
  d[7] = m_forceAccum.x;
  d[8] = m_forceAccum.y;
  d[9] = m_forceAccum.z;
  d[10] = m_torqueAccum.x;
  d[11] = m_torqueAccum.y;
  d[12] = m_torqueAccum.z;
}

void RigidBody::convertFromDerivativeArray(const float* d) {
  m_forceAccum = Vector3(d[7], d[8], d[9]);
  m_torqueAccum = Vector3(d[10], d[11], d[12]);
}

void RigidBody::setActive(bool active, bool notifySubspace) {
  if (active && notifySubspace) {
    // The first deactivation check of each sample after waking cannot pass.
    m_longFreq.refPosition = Vector3(FLT_MAX, FLT_MAX, FLT_MAX);
    m_shortFreq.refPosition = Vector3(FLT_MAX, FLT_MAX, FLT_MAX);
  }
  Entity::setActive(active, notifySubspace);
}

void RigidBody::setPinned(bool pinned) {
  m_linearVelocity = Vector3();
  m_angularVelocity = Vector3();
  m_forceAccum = Vector3();
  m_torqueAccum = Vector3();
  Entity::setPinned(pinned);
}

}  // namespace Phys
