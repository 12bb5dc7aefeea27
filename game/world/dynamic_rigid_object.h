// CPhysDynamicRigidObject: a loose track object (a cone) on one free rigid
// body that the bikes push around. Mass, restitution and friction come from
// the description's type record (a description without one, like one without
// a collision mesh, gives a body with no primitive); its primitives collide
// in group mask 8 and the body's user pointer is the object.
//
// Rest rule, once per model update: the object counts down from 60 and is
// pinned (stopped, out of the simulation) on the update that reaches 0; a
// linear speed above 0.1 m/s sets the count back to 60. A pinned object is
// never pinned again, and these objects never unpin themselves.
// `updateModelWorld` adds the body to the physics world at the object's pose
// (not to the ray tests); the destructor takes it out and frees it.
#pragma once

#include <cstdint>

#include "game/model/phys_rigid_object.h"

class CPhysCollide;

class CPhysDynamicRigidObject : public PhysRigidObject {
 public:
  static constexpr int32_t kActiveUpdates = 60;
  static constexpr float kRestSpeed = 0.1f;  // m/s

  explicit CPhysDynamicRigidObject(int descriptionId);
  ~CPhysDynamicRigidObject() override;
  CPhysDynamicRigidObject(const CPhysDynamicRigidObject&) = delete;
  CPhysDynamicRigidObject& operator=(const CPhysDynamicRigidObject&) = delete;

  // The rest rule, then the pose from physics.
  void update(float dt) override;
  void doAction(const CPacket&, float) override {}
  void collisionHandler(CModelObject*, const Phys::CollisionEvent&) override {}
  void phantomCollisionHandler(CModelObject*, const Phys::PhantomPenetrationEvent&) override {}

  virtual void updateModelWorld();

  CPhysCollide* collide = nullptr;  // the store's
  int32_t activeTime = kActiveUpdates;
};
