// The kit's vehicle and its step action (see phys_vehicle.h).
#include "physics/vehicle/phys_vehicle.h"

#include <cstdio>

#include "physics/dynamics/subspace.h"

namespace Phys {

// Ties nine separate components into one vehicle and runs them in a fixed order. The constructor
// gives each component a pointer back to the vehicle, through which they read one another's
// results during a step. PhysVehicleAction::apply sets the time, refreshes the body data, updates
// the components and then has the concrete vehicle apply the outcome.
PhysVehicle::PhysVehicle(const phPhysVehicleBP& bp)
    : m_wheels(bp.m_wheels),
      m_chassis(bp.m_chassis),
      m_driverInput(bp.m_driverInput),
      m_steering(bp.m_steering),
      m_engine(bp.m_engine),
      m_transmission(bp.m_transmission),
      m_brake(bp.m_brake),
      m_suspension(bp.m_suspension),
      m_aerodynamics(bp.m_aerodynamics) {
  VehicleComponent* const inOrder[] = {m_chassis,      m_wheels, m_driverInput, m_steering,    m_engine,
                                       m_transmission, m_brake,  m_suspension,  m_aerodynamics};
  const char* const names[] = {"m_chassis",      "m_wheels", "m_driverInput", "m_steering",    "m_engine",
                               "m_transmission", "m_brake",  "m_suspension",  "m_aerodynamics"};
  for (int i = 0; i < 9; ++i) {
    if (inOrder[i] != nullptr) {
      inOrder[i]->m_vehicle = this;
    } else {
      // The loop goes on after a gap, so one run names every missing component.
      std::fprintf(stderr, "PhysVehicle: blueprint component %s is missing; the vehicle will not move\n", names[i]);
      m_isValid = false;
    }
  }
}

PhysVehicle::~PhysVehicle() {
  // A component missing from the blueprint is null here, and deleting null does nothing.
  delete m_chassis;
  delete m_wheels;
  delete m_driverInput;
  delete m_steering;
  delete m_engine;
  delete m_transmission;
  delete m_brake;
  delete m_suspension;
  delete m_aerodynamics;
}

void PhysVehicleAction::apply(Subspace& subspace, float time) {
  PhysVehicle* const v = m_physVehicle;
  if (v == nullptr || !v->m_isValid) return;
  const float dt = time - subspace.m_lastTime;
  // The engine only steps forwards; a step of no length would divide by zero.
  if (!(dt > 0.0f)) return;
  v->m_timeInfo.m_currentTime = time;
  v->m_timeInfo.m_deltaTime = dt;
  v->m_timeInfo.m_deltaTimeInv = 1.0f / dt;
  // Must come first: the suspension and gearbox work from the chassis and wheel data read here.
  v->updateBodiesInfo();
  v->m_chassis->updateComponent();
  v->m_wheels->updateComponent();
  v->m_driverInput->updateComponent();
  v->m_steering->updateComponent();
  // The engine runs before the gearbox, which multiplies this step's engine torque by its ratios.
  v->m_engine->updateComponent();
  v->m_transmission->updateComponent();
  v->m_brake->updateComponent();
  v->m_suspension->updateComponent();
  v->m_aerodynamics->updateComponent();
  // Needs the steering, drive, brake, suspension and air results of this same step, so it follows
  // all the updates.
  v->doSimulationStep();
  v->m_wheels->postUpdateWheels();
}

}  // namespace Phys
