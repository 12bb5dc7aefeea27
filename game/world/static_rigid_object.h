// Track objects on pinned or free rigid bodies, built from an object
// description (its first collision mesh resource and its `_Info` type record).
//
// CPhysStaticRigidObject: an immovable object on one pinned body (pinned, not
// fixed: mass from `massInKg`, or 100 without a type record; restitution and
// friction from the record, or 0.25 and 1.0). Its primitives collide in group
// mask 2, or 4 for `objType` 29; the body's user pointer is the object.
// `updateModelWorld` puts the body into the model's physics world at the
// object's pose and lists it with CIntersection's ray solver, so the wheel
// rays find it. `cleanup` takes the body out of both; the destructor does so
// too unless cleanup already ran, then frees the body. `update` does nothing:
// a static object never reads its pose back.
//
// An object switched on by the world model around a rider (world_update.cpp)
// remembers its placement record's marker word and its rider's bit; the
// destructor clears that bit, so the record can be switched on again.
#pragma once

#include <cstdint>

#include "game/model/phys_rigid_object.h"

class CPhysCollide;

namespace track_objects {
constexpr uint32_t kStaticMask = 2;      // group 2
constexpr uint32_t kBarrierMask = 4;     // group 3: static objects of objType 29
constexpr uint32_t kDynamicMask = 8;     // group 4
constexpr uint8_t kBarrierObjType = 29;  // the always-colliding static physics objects
constexpr float kDefaultMass = 100.0f;
constexpr float kDefaultRestitution = 0.25f;
constexpr float kDefaultFriction = 1.0f;

// Sets the group mask of every primitive of the body.
void setGroupMask(Phys::RigidBody* body, uint32_t mask);
// Adds the body to the model's physics world at the origin, unrotated.
void addBodyToWorld(Phys::RigidBody* body);
// Lists the body with CIntersection's ray solver (made if missing).
void addBodyToRayTests(Phys::RigidBody* body);
// Nulls the body's user pointer and takes it out of the physics world and
// the ray solver (those that exist; neither is made); the body stays the caller's.
void removeBodyFromWorld(Phys::RigidBody* body);
}  // namespace track_objects

class CPhysStaticRigidObject : public PhysRigidObject {
 public:
  // A new body with no collision, no pinning and no groups; collide null.
  CPhysStaticRigidObject();
  explicit CPhysStaticRigidObject(int descriptionId);
  ~CPhysStaticRigidObject() override;
  CPhysStaticRigidObject(const CPhysStaticRigidObject&) = delete;
  CPhysStaticRigidObject& operator=(const CPhysStaticRigidObject&) = delete;

  void update(float) override {}
  // Takes the first body out of the physics world and the ray tests; the body stays.
  void cleanup() override;
  void doAction(const CPacket&, float) override {}
  void phantomCollisionHandler(CModelObject*, const Phys::PhantomPenetrationEvent&) override {}

  // Bodies into the physics world (and the ray tests) at the object's pose;
  // the creator sets position and qOrientation first and calls it once.
  virtual void updateModelWorld();

  CPhysCollide* collide = nullptr;  // the store's; null without a collision mesh

  // Set by the world model for an object switched on around rider r: the
  // record's marker word (in the world model's side table) and bit r.
  uint32_t* switchMarker = nullptr;
  uint32_t switchBit = 0;
};

// The description of an id and its first collision mesh resource (null when
// any link is missing: no description, an empty list, an id outside the store).
class CObjectDescription;
CObjectDescription* trackDescription(int descriptionId);
CPhysCollide* trackCollision(const CObjectDescription* description);
