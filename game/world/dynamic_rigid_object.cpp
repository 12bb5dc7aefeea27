/*
 * Ties a track object to one movable body and puts that body to rest once it has been slow for
 * long enough. The pose flows from object to body when the object enters the world, and from body
 * to object on each update after that.
 */
#include "game/world/dynamic_rigid_object.h"

#include "game/model/model.h"
#include "game/model/phys_collide.h"
#include "game/world/static_rigid_object.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/dynamics/toolkit.h"

CPhysDynamicRigidObject::CPhysDynamicRigidObject(int descriptionId) : PhysRigidObject(descriptionId) {
  const CObjectDescription* d = trackDescription(descriptionId);
  auto* body = new Phys::RigidBody();
  collide = trackCollision(d);
  if (collide != nullptr && d->typeInfo != nullptr) {
    const _Info* info = d->typeInfo;
    collide->addCollisionToRigidBody(body, static_cast<float>(info->massInKg), info->elasticity, info->friction);
  }
  body->setPinned(false);
  track_objects::setGroupMask(body, track_objects::kDynamicMask);
  body->m_userInfo = this;
  setRigidBody(body);
}

CPhysDynamicRigidObject::~CPhysDynamicRigidObject() {
  Phys::RigidBody* body = CPhysDynamicRigidObject::getRigidBody(0);
  if (body != nullptr) {
    // The user pointer is cleared first, so nothing that looks at the body during removal can
    // reach the dying object.
    body->m_userInfo = nullptr;
    if (CModel::modelPtr != nullptr && CModel::modelPtr->physToolkit != nullptr)
      CModel::modelPtr->physToolkit->removeRigidBody(body);
  }
  delete body;
  rigidBody = nullptr;
}

void CPhysDynamicRigidObject::update(float) {
  --activeTime;
  Phys::RigidBody* body = getRigidBody(0);
  // The reset comes between the countdown and the test for 0. An object still moving on its 60th
  // update goes from 0 back to 60 and is not pinned.
  if (body != nullptr && body->m_linearVelocity.length() > kRestSpeed) activeTime = kActiveUpdates;
  if (activeTime == 0 && body != nullptr && !body->isPinned()) body->setPinned(true);
  updateModelObjectFromPhys();
}

void CPhysDynamicRigidObject::updateModelWorld() {
  // The body is added first and only then given the object's pose.
  track_objects::addBodyToWorld(getRigidBody(0));
  updatePhysFromModelObject();
}
