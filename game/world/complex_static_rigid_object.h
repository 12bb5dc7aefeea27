// CPhysComplexStaticRigidObject: an immovable object of several rigid bodies,
// one per collision mesh of its description's collision resource, in mesh
// order (the arena). Every body is pinned and fixed, collides in group mask 2
// and carries the object as its user pointer; `updateModelWorld` (the static
// object's) puts each into the physics world and the ray tests at the
// object's pose. Mass, restitution and friction come from the type record,
// or 100, 0.25 and 1.0 without one. `cleanup` takes only the first body out;
// the destructor takes out and frees them all.
#pragma once

#include <vector>

#include "game/world/static_rigid_object.h"

class CPhysComplexStaticRigidObject : public CPhysStaticRigidObject {
 public:
  explicit CPhysComplexStaticRigidObject(int descriptionId);
  ~CPhysComplexStaticRigidObject() override;

  // Appends to the list.
  void setRigidBody(Phys::RigidBody* body) override { rigidBodyList.push_back(body); }
  // Entry i; null outside the list.
  Phys::RigidBody* getRigidBody(int i) override {
    return i >= 0 && static_cast<std::size_t>(i) < rigidBodyList.size() ? rigidBodyList[static_cast<std::size_t>(i)]
                                                                        : nullptr;
  }
  int getRigidBodyCount() override { return static_cast<int>(rigidBodyList.size()); }

  std::vector<Phys::RigidBody*> rigidBodyList;  // owned
};
