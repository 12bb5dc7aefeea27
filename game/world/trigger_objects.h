// Trigger objects: static track objects whose primitives are phantoms, so the
// physics engine reports overlaps with them and pushes nothing away. Only a
// bike's overlaps count (trigger_target.h: the lookup the bike module
// installs); a crash body, a loose object or anything else is ignored.
//
// CPhysPickupObject (objType 22-26): the first bike to start overlapping it
// gets one more `pickupsFound` and its bonus-pickup event bit, "Bonus picked
// up!!" is printed, and the pickup takes itself out of the model (its body
// leaves the physics world at once) and hands itself to the model to be
// deleted after the update (CModel::deleteAfterUpdate).
// CPhysLandObject (8) and CPhysJumpObject (7): a bike's `inTargetLandArea` /
// `inTargetJumpArea` becomes 1 when an overlap starts and 0 when one ends.
//
// `updateModelWorld` adds the bodies to the physics world at the object's
// pose; unlike the plain static object they are not in the ray tests.
#pragma once

#include <cstdint>

#include "game/world/static_rigid_object.h"

namespace track_objects {
constexpr uint32_t kBonusPickupFlag = 1u << 20;  // the bike's one-frame bonus-pickup event bit
}  // namespace track_objects

class CPhysTriggerObject : public CPhysStaticRigidObject {
 public:
  // The static object with every primitive of its body made a phantom.
  explicit CPhysTriggerObject(int descriptionId);
  void updateModelWorld() override;
};

class CPhysPickupObject : public CPhysTriggerObject {
 public:
  explicit CPhysPickupObject(int descriptionId) : CPhysTriggerObject(descriptionId) {}
  void phantomCollisionHandler(CModelObject* other, const Phys::PhantomPenetrationEvent& event) override;
};

class CPhysLandObject : public CPhysTriggerObject {
 public:
  explicit CPhysLandObject(int descriptionId) : CPhysTriggerObject(descriptionId) {}
  void phantomCollisionHandler(CModelObject* other, const Phys::PhantomPenetrationEvent& event) override;
};

class CPhysJumpObject : public CPhysTriggerObject {
 public:
  explicit CPhysJumpObject(int descriptionId) : CPhysTriggerObject(descriptionId) {}
  void phantomCollisionHandler(CModelObject* other, const Phys::PhantomPenetrationEvent& event) override;
};
