/*
 * Builds one immovable body per collision mesh and keeps them in a list that it owns. Construction
 * fills the list and then fixes every body in it; entering the physics world is a separate, later
 * step.
 */
#include "game/world/complex_static_rigid_object.h"

#include "game/model/phys_collide.h"
#include "physics/dynamics/rigid_body.h"

CPhysComplexStaticRigidObject::CPhysComplexStaticRigidObject(int id) {
  // The base's own body (from its default constructor) never enters the world.
  descriptionId = id;
  setBoundingBox(id);
  const CObjectDescription* d = trackDescription(id);
  collide = trackCollision(d);
  if (collide != nullptr) {
    const _Info* info = d->typeInfo;
    const float mass = info != nullptr ? static_cast<float>(info->massInKg) : track_objects::kDefaultMass;
    const float restitution = info != nullptr ? info->elasticity : track_objects::kDefaultRestitution;
    const float friction = info != nullptr ? info->friction : track_objects::kDefaultFriction;
    for (std::size_t i = 0; i < collide->geometry.size(); ++i) {
      auto* body = new Phys::RigidBody();
      // In a constructor this virtual call runs this class's version, which appends, so list index
      // i matches geometry i.
      setRigidBody(body);
      collide->addSingleCollisionToRigidBody(static_cast<int>(i), body, mass, restitution, friction);
    }
  }
  // Without a collision resource the list is empty, and the object simply has no bodies.
  for (Phys::RigidBody* body : rigidBodyList) {
    body->setPinned(true);
    body->setFixed();
    track_objects::setGroupMask(body, track_objects::kStaticMask);
    body->m_userInfo = this;
  }
}

CPhysComplexStaticRigidObject::~CPhysComplexStaticRigidObject() {
  for (Phys::RigidBody* body : rigidBodyList) {
    // Each body leaves the world before it is freed, so the world keeps no pointer to deleted
    // memory.
    track_objects::removeBodyFromWorld(body);
    delete body;
  }
  rigidBodyList.clear();
}
