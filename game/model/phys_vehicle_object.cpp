/*
 * Keeps a vehicle-driven object's pose in step with the chassis body, using the shared pose
 * conversions.
 */
#include "game/model/phys_vehicle_object.h"

#include "game/model/phys_rigid_object.h"
#include "physics/vehicle/raycast_vehicle.h"

void PhysVehicleObject::update(float) { updateModelObjectFromPhys(); }

void PhysVehicleObject::updateModelObjectFromPhys() {
  // Without a chassis there is no pose to read, so the object keeps its last one.
  if (vehicle == nullptr || vehicle->m_chassisRigidBody == nullptr) return;
  physpose::physToModel(*vehicle->m_chassisRigidBody, *this);
}

void PhysVehicleObject::updatePhysFromModelObject() {
  if (vehicle == nullptr || vehicle->m_chassisRigidBody == nullptr) return;
  physpose::placeBody(*this, *vehicle->m_chassisRigidBody);
}
