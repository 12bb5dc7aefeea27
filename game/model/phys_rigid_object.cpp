/*
 * Copies poses between game objects and physics bodies through one pair of conversions. An update
 * pulls the pose from the body into the object, while the push the other way happens only when it
 * is called for.
 */
#include "game/model/phys_rigid_object.h"

#include <cmath>

#include "physics/dynamics/rigid_body.h"

namespace physpose {

const Phys::Quaternion& halfTurnX() {
  static const Phys::Quaternion r(std::cos(1.5707964f), std::sin(1.5707964f), 0.0f, 0.0f);
  return r;
}

void modelToPhys(const CModelObject& o, Phys::Vector3& p, Phys::Quaternion& q) {
  p = toPhys(o.position) * kModelToPhys;
  q = toPhys(o.qOrientation) * halfTurnX();
}

void physToModel(const Phys::RigidBody& body, CModelObject& o) {
  Phys::Vector3 p;
  Phys::Quaternion q;
  body.getDisplayToWorldTransform(p, q);
  // The same right-hand factor undoes the turn because a half turn is its own inverse up to sign,
  // and q and −q are one rotation.
  const Phys::Quaternion model = q * halfTurnX();
  o.qOrientation.S = model.m_real;
  o.qOrientation.Axis.x = model.m_imag.x;
  o.qOrientation.Axis.y = model.m_imag.y;
  o.qOrientation.Axis.z = model.m_imag.z;
  o.position.x = p.x * kPhysToModel;
  o.position.y = p.y * kPhysToModel;
  o.position.z = p.z * kPhysToModel;
}

void placeBody(const CModelObject& o, Phys::RigidBody& body) {
  Phys::Vector3 p;
  Phys::Quaternion q;
  modelToPhys(o, p, q);
  body.setDisplayToWorldTransform(p, q);
}

}  // namespace physpose

void PhysRigidObject::update(float) { updateModelObjectFromPhys(); }

void PhysRigidObject::updateModelObjectFromPhys() {
  const int n = getRigidBodyCount();
  // Each body overwrites the whole pose, so with several bodies the last non-null one decides it.
  for (int i = 0; i < n; ++i) {
    if (Phys::RigidBody* body = getRigidBody(i)) physpose::physToModel(*body, *this);
  }
}

void PhysRigidObject::updatePhysFromModelObject() {
  const int n = getRigidBodyCount();
  for (int i = 0; i < n; ++i) {
    if (Phys::RigidBody* body = getRigidBody(i)) physpose::placeBody(*this, *body);
  }
}
