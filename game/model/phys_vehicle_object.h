// PhysVehicleObject: a dynamic object driven by a physics vehicle (the bike
// derives from it). The vehicle's chassis body carries the pose, converted as
// for PhysRigidObject (phys_rigid_object.h). The vehicle and the further
// objects are the subclass's to free; the connections are held by value and
// go with the object.
#pragma once

#include <vector>

#include "game/model/model_object.h"

namespace Phys {
class RaycastVehicle;
}  // namespace Phys

class PhysVehicleObject : public CDynamicObject {
 public:
  explicit PhysVehicleObject(int descriptionId) : CDynamicObject(descriptionId) {}
  ~PhysVehicleObject() override = default;

  void update(float dt) override;
  void doAction(const CPacket& packet, float dt) override = 0;

  // Both do nothing without a vehicle or chassis.
  virtual void updatePhysFromModelObject();
  virtual void updateModelObjectFromPhys();

  Phys::RaycastVehicle* vehicle = nullptr;  // not owned
  std::vector<CDynamicObject*> objects;     // managed by the subclass
  std::vector<CObjectConnection> connections;
};
