// The raycast vehicle's friction front end (see raycast_friction_solver.h).
#include "physics/vehicle/raycast_friction_solver.h"

namespace Phys {

// Hands the vehicle's axle records to the tyre solve and keeps what the solve reports. m_params is
// the caller's side, refilled before each solve, while m_implementation holds the solver's own
// copy and the status that lasts from one step to the next. The getters read that status, so they
// give the result of the latest solve.
RaycastFrictionSolver::RaycastFrictionSolver(const uint32_t& numAxles) : m_implementation(new Implementation()) {
  m_params.m_numAxles = numAxles;
  m_params.m_axleParams.resize(numAxles);
}

RaycastFrictionSolver::~RaycastFrictionSolver() { delete m_implementation; }

void RaycastFrictionSolver::solveRaycastFriction(const float& dt) {
  ph_Vehicle_Friction_Params& p = m_implementation->m_params;
  ph_Vehicle_Friction_Status& status = m_implementation->m_status;
  // The solver's side has room for two axles, so further records are not copied.
  for (uint32_t i = 0; i < m_params.m_numAxles && i < 2; ++i) p.m_axis[i] = m_params.m_axleParams[i];
  p.m_chassis = m_params.m_chassis;
  p.m_ground = m_params.m_ground;
  p.m_up_axis = m_params.m_upAxisIndex;
  p.m_forward_axis = m_params.m_forwardAxisIndex;
  p.m_right_axis = m_params.m_rightAxisIndex;
  p.m_torque_pitch_factor = m_params.m_torquePitchFactor;
  p.m_torque_roll_factor = m_params.m_torqueRollFactor;
  p.m_torque_yaw_factor = m_params.m_torqueYawFactor;
  p.m_friction_equalizer = m_params.m_frictionEqualizer;
  p.m_extra_angular_impulse_factor = m_params.m_extraAngularImpulseFactor;
  p.m_fast_yaw_steering_angle = m_params.m_fastYawSteeringAngle;
  p.m_extra_torque_factor = m_params.m_extraTorqueFactor;

  float decay = 1.0f - 2.0f * dt;
  // Without the floor a long step would turn the slip's sign: at dt = 0.6 the factor would be
  // -0.2. At 1/60 s it is about 0.967.
  if (decay < 0.2f) decay = 0.2f;
  // Done before the solve, which takes the same status and so starts from the faded slip.
  for (ph_Axis_Friction_Status& axis : status.m_axis) axis.m_forward_slip_velocity *= decay;

  ph_PSI_Info info;
  info.m_delta_time = dt;
  // dt must be above 0; the vehicle action skips steps that are not.
  info.m_inv_delta_time = 1.0f / dt;
  ph_Vehicle_Friction_Solver solver;
  solver.apply_vehicle_friction(info, p, status);
}

float RaycastFrictionSolver::getForwardSlipVelocity(const uint32_t& axle) const {
  return axle < 2 ? m_implementation->m_status.m_axis[axle].m_forward_slip_velocity : 0.0f;
}

float RaycastFrictionSolver::getSkidEnergyDensity(const uint32_t& axle) const {
  return axle < 2 ? m_implementation->m_status.m_axis[axle].m_skid_energy_density : 0.0f;
}

float RaycastFrictionSolver::getSideForce(const uint32_t& axle) const {
  return axle < 2 ? m_implementation->m_status.m_axis[axle].m_side_force : 0.0f;
}

}  // namespace Phys
