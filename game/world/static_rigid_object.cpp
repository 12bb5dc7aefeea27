/*
 * Puts the rigid bodies of track objects into the two places that need them, the physics world and
 * the ray solver, and takes them out again. A static object's constructor builds and pins its body
 * from the description's first collision mesh; `updateModelWorld` then lists it in both, and
 * `cleanup` or the destructor withdraws it. The body's user pointer doubles as the state shared by
 * those two: removal nulls it, and the destructor skips removal when it finds it null.
 */
#include "game/world/static_rigid_object.h"

#include <algorithm>

#include "game/model/intersection.h"
#include "game/model/model.h"
#include "game/model/phys_collide.h"
#include "game/model/resource_storage.h"
#include "physics/collide/shapes/primitive.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/dynamics/toolkit.h"

namespace track_objects {

void setGroupMask(Phys::RigidBody* body, uint32_t mask) {
  if (body == nullptr) return;
  for (Phys::Primitive* p : body->m_primitives) p->m_collisionGroups = mask;
}

void addBodyToWorld(Phys::RigidBody* body) {
  if (body == nullptr) return;
  const Phys::Quaternion unrotated(1.0f, 0.0f, 0.0f, 0.0f);  // cos 0, sin 0 x (1, 0, 0)
  CModel::getModelPtr()->physToolkit->addRigidBody(body, Phys::Vector3(0.0f, 0.0f, 0.0f), unrotated);
}

void addBodyToRayTests(Phys::RigidBody* body) {
  if (body == nullptr) return;
  Phys::IntersectionSolver& solver = CIntersection::getIntersectionPtr()->m_raycaster;
  // The id is the index the body is about to get, so it has to be read before the push: with three
  // bodies listed, the new one gets 3.
  const int id = static_cast<int>(solver.m_rigid_bodies.size());
  if (!body->checkCycle(&solver)) body->m_dependants.emplace_back(id, &solver);
  solver.m_rigid_bodies.push_back(body);
}

void removeBodyFromWorld(Phys::RigidBody* body) {
  if (body == nullptr) return;
  body->m_userInfo = nullptr;
  // Neither singleton is made here: a body cannot be in a world or a solver that does not exist.
  if (CModel::modelPtr != nullptr && CModel::modelPtr->physToolkit != nullptr)
    CModel::modelPtr->physToolkit->removeRigidBody(body);
  if (CIntersection::intersectionPtr == nullptr) return;
  Phys::IntersectionSolver& solver = CIntersection::intersectionPtr->m_raycaster;
  auto& list = solver.m_rigid_bodies;
  // The dependency is undone just for a listed body, and before the erase, which then drops each
  // entry of it should it be listed twice.
  if (std::find(list.begin(), list.end(), body) != list.end()) {
    body->removeAllDependancy(&solver);
    list.erase(std::remove(list.begin(), list.end(), body), list.end());
  }
}

}  // namespace track_objects

CObjectDescription* trackDescription(int descriptionId) {
  return CResourceStorage<CObjectDescription>::instance.get(descriptionId);
}

CPhysCollide* trackCollision(const CObjectDescription* description) {
  if (description == nullptr || description->collisionIdList.empty()) return nullptr;
  return CResourceStorage<CPhysCollide>::instance.get(description->collisionIdList.front());
}

CPhysStaticRigidObject::CPhysStaticRigidObject() { setRigidBody(new Phys::RigidBody()); }

CPhysStaticRigidObject::CPhysStaticRigidObject(int descriptionId) : PhysRigidObject(descriptionId) {
  const CObjectDescription* d = trackDescription(descriptionId);
  auto* body = new Phys::RigidBody();
  uint32_t mask = track_objects::kStaticMask;
  collide = trackCollision(d);
  if (collide != nullptr) {
    // `d` cannot be null here, because `trackCollision` gives null for a null description.
    if (const _Info* info = d->typeInfo) {
      collide->addCollisionToRigidBody(body, static_cast<float>(info->massInKg), info->elasticity, info->friction);
      if (info->objType == track_objects::kBarrierObjType) mask = track_objects::kBarrierMask;
    } else {
      collide->addCollisionToRigidBody(body, track_objects::kDefaultMass, track_objects::kDefaultRestitution,
                                       track_objects::kDefaultFriction);
    }
  }
  body->setPinned(true);
  // Runs after the mesh is added, since the mask goes only to primitives the body already has.
  track_objects::setGroupMask(body, mask);
  setRigidBody(body);
  body->m_userInfo = this;
}

CPhysStaticRigidObject::~CPhysStaticRigidObject() {
  // A rider's record may be switched on again once this object is gone.
  if (switchMarker != nullptr) *switchMarker &= ~switchBit;
  // Not virtual here: this class's own (first) body.
  Phys::RigidBody* body = CPhysStaticRigidObject::getRigidBody(0);
  if (body != nullptr && body->m_userInfo != nullptr) track_objects::removeBodyFromWorld(body);
  delete body;
  // Keeps the base class's destructor from finding a pointer to the freed body.
  rigidBody = nullptr;
}

void CPhysStaticRigidObject::cleanup() {
  if (Phys::RigidBody* body = getRigidBody(0)) track_objects::removeBodyFromWorld(body);
}

void CPhysStaticRigidObject::updateModelWorld() {
  const int n = getRigidBodyCount();
  for (int i = 0; i < n; ++i) {
    Phys::RigidBody* body = getRigidBody(i);
    track_objects::addBodyToWorld(body);
    track_objects::addBodyToRayTests(body);
  }
  // Comes last: `addBodyToWorld` places each body at the origin, unrotated, and this step gives it
  // the object's pose.
  updatePhysFromModelObject();
}
