// RaycastVehicle: the kit's concrete vehicle. The chassis is one rigid body of
// the physics engine; each wheel is a segment cast from its suspension
// hardpoint along the suspension direction against the ground the
// intersection solver lists (fixed bodies). Each step it reads the chassis and
// casts the rays (`updateBodiesInfo`); after the components have run it changes
// the chassis velocities directly by the aerodynamic force, the suspension
// impulses and, through the tyre friction solver, the friction impulses
// (`doSimulationStep`). The friction solver handles exactly two axles; a
// vehicle with another count runs without tyre friction. A blueprint that
// cannot make a working vehicle is reported once and the vehicle never steps.
#pragma once

#include <cstdint>
#include <vector>

#include "physics/vehicle/phys_vehicle.h"
#include "physics/vehicle/raycast_friction_solver.h"

namespace Phys {

class BaseIntersectionSolver;
class RigidBody;

class RaycastVehicle : public PhysVehicle {
 public:
  // Takes over the components and the controllers; the chassis body and the
  // intersection solver stay the builder's.
  explicit RaycastVehicle(const phRaycastVehicleBP& bp);
  ~RaycastVehicle() override;
  // Tuning factors, axis indices, chassis mass and inertia from the blueprint.
  void reinitializeInternal(const phRaycastVehicleBP& bp);

  void updateBodiesInfo() override;
  void doSimulationStep() override;

  BaseIntersectionSolver* m_intersectionSolver;  // not owned
  RaycastFrictionSolver m_frictionSolver;
  uint32_t m_numExternalVehicleControllers;
  std::vector<ExternalVehicleController*> m_externalVehicleControllers;  // owned
  RigidBody* m_chassisRigidBody;                                         // not owned
  bool m_frictionSolverEnabled = true;

 private:
  bool checkBlueprint(const phRaycastVehicleBP& bp) const;
};

}  // namespace Phys
