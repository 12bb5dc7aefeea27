// RaycastFrictionSolver: the raycast vehicle's front end to the tyre friction
// solve (vehicle_friction_solver.h). The vehicle fills the parameters every
// step (one record per axle, the chassis, the axis indices and the tuning
// factors) and calls `solveRaycastFriction`; the per-axle status (slip, skid,
// side force) stays between steps for the wheels to report. Exactly two axles
// are solved.
#pragma once

#include <cstdint>
#include <vector>

#include "physics/vehicle/vehicle_friction_solver.h"

namespace Phys {

struct RaycastFrictionSolverParams {
  float m_fastYawSteeringAngle = 0.0f;  // rad
  std::vector<RaycastFrictionSolverAxleParams> m_axleParams;
  uint32_t m_numAxles = 0;
  RigidBody* m_chassis = nullptr;
  RigidBody* m_ground = nullptr;  // null: immovable ground
  uint32_t m_upAxisIndex = 2;
  uint32_t m_forwardAxisIndex = 1;
  uint32_t m_rightAxisIndex = 0;
  float m_torquePitchFactor = 0.0f;
  float m_torqueRollFactor = 0.0f;
  float m_torqueYawFactor = 0.0f;
  float m_frictionEqualizer = 0.0f;
  float m_extraAngularImpulseFactor = 0.0f;
  float m_extraTorqueFactor = 0.0f;
};

class RaycastFrictionSolver {
 public:
  struct Implementation {
    ph_Vehicle_Friction_Params m_params;
    ph_Vehicle_Friction_Status m_status;
  };

  explicit RaycastFrictionSolver(const uint32_t& numAxles);
  ~RaycastFrictionSolver();
  RaycastFrictionSolver(const RaycastFrictionSolver&) = delete;
  RaycastFrictionSolver& operator=(const RaycastFrictionSolver&) = delete;

  // Decays the stored slip by max(0.2, 1 - 2 dt), then one solve of dt (s).
  void solveRaycastFriction(const float& dt);

  // Status of an axle (0 or 1; others read 0).
  float getForwardSlipVelocity(const uint32_t& axle) const;
  float getSkidEnergyDensity(const uint32_t& axle) const;
  float getSideForce(const uint32_t& axle) const;

  RaycastFrictionSolverParams m_params;
  Implementation* m_implementation;  // owned
};

}  // namespace Phys
