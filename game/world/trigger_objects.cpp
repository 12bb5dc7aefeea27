/*
 * Turns overlap events into writes to the bike that touched the object. The constructor marks the
 * primitives, updateModelWorld puts the bodies into the physics world, and each handler then asks
 * triggerTargetOf for the other object's bike and does nothing without one. The two area handlers
 * share setAreaFlag, while the pickup acts on a start alone and removes itself.
 */
#include "game/world/trigger_objects.h"

#include <algorithm>

#include "engine/base/device_table.h"
#include "game/model/model.h"
#include "game/world/trigger_target.h"
#include "physics/collide/shapes/primitive.h"
#include "physics/dynamics/event.h"
#include "physics/dynamics/rigid_body.h"

namespace {
// 1 when an overlap starts, 0 when it ends, unchanged for any other flag.
void setAreaFlag(uint8_t* area, const Phys::PhantomPenetrationEvent& event) {
  if (event.m_flag == Phys::PhantomPenetrationEvent::START) *area = 1;
  if (event.m_flag == Phys::PhantomPenetrationEvent::END) *area = 0;
}
}  // namespace

CPhysTriggerObject::CPhysTriggerObject(int descriptionId) : CPhysStaticRigidObject(descriptionId) {
  // An object without a rigid body has no primitives to mark and stays as the base constructor
  // left it.
  if (Phys::RigidBody* body = rigidBody)
    for (Phys::Primitive* p : body->m_primitives) p->m_isPhantom = 1;
}

void CPhysTriggerObject::updateModelWorld() {
  const int n = getRigidBodyCount();
  for (int i = 0; i < n; ++i) track_objects::addBodyToWorld(getRigidBody(i));
  updatePhysFromModelObject();
}

void CPhysPickupObject::phantomCollisionHandler(CModelObject* other, const Phys::PhantomPenetrationEvent& event) {
  const TriggerTarget bike = triggerTargetOf(other);
  // isBike has checked all four addresses, so the writes below need no null test.
  if (!bike.isBike() || event.m_flag != Phys::PhantomPenetrationEvent::START) return;
  ++*bike.pickupsFound;
  x_printf("Bonus picked up!!\n");
  CModel* model = CModel::modelPtr;
  const bool held =
      model != nullptr && std::find(model->objects.begin(), model->objects.end(), this) != model->objects.end();
  if (held) {
    // Cleanup now (no more events); deletion once the update is over.
    model->removeObject(this);
    // The handler is still running on this object, so deleting it here would free it under its own
    // call.
    model->deleteAfterUpdate(this);
  } else {
    cleanup();
  }
  *bike.flags |= track_objects::kBonusPickupFlag;
}

void CPhysLandObject::phantomCollisionHandler(CModelObject* other, const Phys::PhantomPenetrationEvent& event) {
  const TriggerTarget bike = triggerTargetOf(other);
  if (bike.isBike()) setAreaFlag(bike.inTargetLandArea, event);
}

void CPhysJumpObject::phantomCollisionHandler(CModelObject* other, const Phys::PhantomPenetrationEvent& event) {
  const TriggerTarget bike = triggerTargetOf(other);
  if (bike.isBike()) setAreaFlag(bike.inTargetJumpArea, event);
}
