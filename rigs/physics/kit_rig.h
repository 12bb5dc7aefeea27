// KitRig: the bike's raycast vehicle on a chassis body in a physics world,
// without the rest of the bike. The chassis is one small convex box (clear of
// the ground at ride height) turned 90 degrees about x, so that it faces +z
// with its up along -y (the game's world frame), its centre of mass shifted
// as the bike's. Two angular constraints hold its roll and pitch at 0: two
// wheels in line fall over, and without a rider full drive lifts the front.
// Inputs are written straight into the driver input; each step first hands the
// engine the chassis speed, as the bike does. The ground must be in the world
// before the rig is made (the wheel rays see the fixed bodies listed then).
#pragma once

#include <cmath>
#include <memory>

#include "physics/collide/queries/intersection_solver.h"
#include "physics/dynamics/constraint.h"
#include "physics/dynamics/constraint_solver.h"
#include "physics/dynamics/primitive_blueprint.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/dynamics/rigid_collection.h"
#include "physics/dynamics/subspace.h"
#include "physics/dynamics/toolkit.h"
#include "physics/vehicle/raycast_vehicle.h"
#include "rigs/physics/mesh_builders.h"
#include "rigs/physics/bike_parts.h"

namespace vehicle_test {

// Chassis turned 90 degrees about x: body y (forward) to world +z, body z (up) to world -y.
inline Phys::Quaternion chassisFacingZ() {
  const float h = std::sqrt(0.5f);
  return Phys::Quaternion(h, h, 0.0f, 0.0f);
}

class KitRig {
 public:
  static constexpr float kDt = 1.0f / 60.0f;
  // The chassis box (`box`, kept by the caller while the world lives) with its
  // centre of mass at `centreOfMass` (m, world).
  KitRig(Phys::Toolkit& toolkit, Phys::Geometry* box, const Phys::Vector3& centreOfMass) : m_toolkit(toolkit) {
    chassis = new Phys::RigidBody();
    Phys::GeometricPrimitiveBlueprint shape;
    shape.m_geometry = box;
    shape.m_mass = 100.0f;
    shape.m_isConvex = 1;
    chassis->addPrimitive(shape);
    chassis->shiftCentreOfMass(Phys::bikeCentreOfMassShift());
    toolkit.addRigidBody(chassis, Phys::Vector3(), chassisFacingZ());
    placeCentreOfMass(centreOfMass);

    for (Phys::AngularConstraint1D*& c : holds) c = new Phys::AngularConstraint1D(chassis);
    holds[0]->m_tau = 0.075f;  // roll: about forward, measured along right
    holds[0]->setAxis(Phys::Vector3(0, -1, 0), Phys::Vector3(0, 1, 0), Phys::Vector3(1, 0, 0));
    // Pitch: about -right, measured along forward (the same handedness as the roll's pair).
    holds[1]->m_tau = 0.075f;
    holds[1]->setAxis(Phys::Vector3(0, -1, 0), Phys::Vector3(-1, 0, 0), Phys::Vector3(0, 1, 0));
    for (Phys::AngularConstraint1D* c : holds) constraintSolver.addConstraint(c);
    collection().addAction(&constraintSolver, 0);
    constraintSolver.setDeactivationThreshold(0.0f);
    for (Phys::AngularConstraint1D* c : holds) {
      c->m_tau = 0.5f;
      c->setAngle(0.0f);
      c->m_strength = 1.0f;
    }

    intersection.addBodiesFromSubspace(toolkit.m_defaultSubspace, true);
    Phys::phRaycastVehicleBP bp(0);
    fillBikeComponents(bp);
    bp.m_chassisRigidBody = chassis;
    bp.m_intersectionSolver = &intersection;
    Phys::setBikeVehicleTuning(bp);
    vehicle = std::make_unique<Phys::RaycastVehicle>(bp);
    steering().setSteeringAnglePercent(0, 1.0f);
    steering().setSteeringAnglePercent(1, 0.0f);
    // With the throttle closed the bike zeroes the engine boost, so a standing
    // engine does not drag it backwards; scenes that drive set it.
    engine().setEngineBoost(0.0f);
    action = std::make_unique<Phys::PhysVehicleAction>(vehicle.get());
    collection().addAction(action.get(), 0);
  }
  ~KitRig() {
    action.reset();
    vehicle.reset();
    for (Phys::AngularConstraint1D* c : holds) {
      constraintSolver.removeConstraint(c);
      delete c;
    }
  }
  KitRig(const KitRig&) = delete;
  KitRig& operator=(const KitRig&) = delete;

  Phys::RigidCollection& collection() { return *m_toolkit.m_defaultRigidCollection; }
  void placeCentreOfMass(const Phys::Vector3& com) {
    const Phys::Quaternion q = chassisFacingZ();
    chassis->setDisplayToWorldTransform(com - q.getRotatedPos(chassis->m_local_to_display_translation), q);
  }

  // One 1/60 s frame to frame k's time.
  void step(int k) {
    engine().setVelocity(chassis->m_linearVelocity.length());
    m_toolkit.m_defaultWorld->stepTo(static_cast<float>(k) * kDt, 1);
  }

  // m/s along the chassis forward axis (world +z while upright).
  float forwardSpeed() const {
    return chassis->m_linearVelocity.dot(chassis->m_transformation.getRotatedDir(Phys::Vector3(0, 1, 0)));
  }
  float compression(int wheel) {
    const Phys::CBikeSuspension& s = suspension();
    return s.getSuspensionRestLength(static_cast<uint32_t>(wheel)) - s.suspensionCurrentLength[wheel];
  }

  Phys::DriverInputComponent& input() { return *vehicle->m_driverInput; }
  Phys::CBikeEngine& engine() { return *static_cast<Phys::CBikeEngine*>(vehicle->m_engine); }
  Phys::CBikeTransmission& transmission() { return *static_cast<Phys::CBikeTransmission*>(vehicle->m_transmission); }
  Phys::CBikeSuspension& suspension() { return *static_cast<Phys::CBikeSuspension*>(vehicle->m_suspension); }
  Phys::CBikeSteering& steering() { return *static_cast<Phys::CBikeSteering*>(vehicle->m_steering); }

  Phys::Toolkit& m_toolkit;
  Phys::RigidBody* chassis;  // the toolkit's
  Phys::AngularConstraint1D* holds[2];
  Phys::FastConstraintSolver constraintSolver;
  Phys::IntersectionSolver intersection;
  std::unique_ptr<Phys::RaycastVehicle> vehicle;
  std::unique_ptr<Phys::PhysVehicleAction> action;
};

}  // namespace vehicle_test
