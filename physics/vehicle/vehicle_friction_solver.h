// ph_Vehicle_Friction_Solver: the tyre friction of a two-axle vehicle on its
// chassis body, once per physics step, closed-form. Per axle there is one
// contact point, a side (constraint) direction, a forward direction, a friction
// coefficient, a down force and a driving force. The side slip of both axles
// is stopped together by a 2x2 impulse system; each axle's forward and side
// impulse is clipped to its friction circle and clipped axles are re-solved
// one at a time. The forward impulse of a step is applied at the start of the
// next. What persists between steps (slip, skid, side force, the deferred
// impulse) is the status. Impulses in N s, velocities in m/s, world frame.
//
// A chassis that cannot move (fixed or pinned, as the bike's is through a
// crash) or a degenerate pair of side rows gives no side impulse: the side
// system is then singular and its inverse would fill the status with NaN.
#pragma once

#include <cstdint>

#include "physics/dynamics/constraint_core.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/dynamics/rigid_body_core.h"
#include "physics/math/vector3.h"

namespace Phys {

// One axle as the vehicle gathers it each step.
struct RaycastFrictionSolverAxleParams {
  Vector3 m_contactPointWS;      // m, world
  Vector3 m_constraintNormalWS;  // unit side direction
  Vector3 m_forwardDirWS;        // unit
  float m_frictionCoefficient = 0.0f;
  float m_viscosityFrictionCoefficient = 0.0f;  // per m/s of slip
  float m_wheelDownForce = 0.0f;                // N
  float m_forwardForce = 0.0f;                  // N, driving (+) or braking
  float m_rotationInertia = 0.0f;               // kg, the wheels' spin inertia per m^2 of radius
  bool m_wheelFixed = false;                    // the axle's wheel is blocked
};

using ph_Axis_Friction_Params = RaycastFrictionSolverAxleParams;

struct ph_Vehicle_Friction_Params {
  ph_Axis_Friction_Params m_axis[2];
  RigidBody* m_chassis = nullptr;
  RigidBody* m_ground = nullptr;  // null: immovable ground
  uint32_t m_up_axis = 2;         // chassis-space axis indices
  uint32_t m_forward_axis = 1;
  uint32_t m_right_axis = 0;
  float m_torque_pitch_factor = 0.0f;
  float m_torque_roll_factor = 0.0f;
  float m_torque_yaw_factor = 0.0f;
  float m_friction_equalizer = 0.0f;
  float m_extra_angular_impulse_factor = 0.0f;
  float m_fast_yaw_steering_angle = 0.0f;  // rad
  float m_extra_torque_factor = 0.0f;
};

struct ph_Axis_Friction_Status {
  float m_forward_impulse = 0.0f;        // N s, applied at the next solve
  float m_forward_slip_velocity = 0.0f;  // m/s, wheel rim against the ground
  float m_skid_energy_density = 0.0f;
  float m_side_force = 0.0f;  // N
};

struct ph_Vehicle_Friction_Status {
  float m_extra_angular_impulse = 0.0f;
  float m_wheel_base = 1000000.0f;  // m, forward distance from axle 1 to axle 0 at the last solve
  ph_Axis_Friction_Status m_axis[2];
};

// One axle's working values for one solve.
struct ph_Vehicle_Friction_Axis_Tmp {
  ph_Vehicle_Friction_Axis_Tmp() : m_forward_matrix(m_forward_matrix_storage, 2, 2, 4) {}

  ph_Core_VMQ_Row m_chassis_row;
  ph_Core_VMQ_Row m_ground_row;
  ph_Vector3 m_chassis_weighted;
  ph_Vector3 m_ground_weighted;
  float m_forward_matrix_storage[8] = {};
  ph_Dense_Matrix m_forward_matrix;
  float m_row_velocity[4] = {};  // along the forward rows as built

  float m_forward_velocity = 0.0f;
  float m_side_velocity = 0.0f;
  float m_normal_force = 0.0f;
  float m_forward_impulse = 0.0f;
  float m_side_impulse = 0.0f;
  float m_lost_impulse = 0.0f;
  float m_skid_energy = 0.0f;
};

class ph_Vehicle_Friction_Solver {
 public:
  ph_Vehicle_Friction_Solver();
  ph_Vehicle_Friction_Solver(const ph_Vehicle_Friction_Solver&) = delete;
  ph_Vehicle_Friction_Solver& operator=(const ph_Vehicle_Friction_Solver&) = delete;

  // One solve: applies this step's side impulses and the previous step's
  // forward impulses to the chassis (and ground), and updates the status.
  void apply_vehicle_friction(const ph_PSI_Info& info, ph_Vehicle_Friction_Params& params,
                              ph_Vehicle_Friction_Status& status);

  ph_Vehicle_Friction_Axis_Tmp m_axis[2];
  ph_Core_VMQ_Row m_side_chassis_rows[2];
  ph_Core_VMQ_Row m_side_ground_rows[2];
  ph_Vector3 m_side_chassis_weighted[2];
  ph_Vector3 m_side_ground_weighted[2];
  float m_side_matrix_storage[8] = {};
  float m_side_inverse_storage[8] = {};
  ph_Dense_Matrix m_side_matrix;
  ph_Dense_Matrix m_side_inverse;

 private:
  void build_forward_rows(const ph_Vehicle_Friction_Params& params);
  void apply_deferred_forward_impulses(const ph_Vehicle_Friction_Params& params,
                                       const ph_Vehicle_Friction_Status& status);
  void apply_extra_yaw(const ph_PSI_Info& info, const ph_Vehicle_Friction_Params& params,
                       ph_Vehicle_Friction_Status& status);
  void measure_forward_velocities(const ph_Vehicle_Friction_Params& params);
  void solve_side_system(const ph_Vehicle_Friction_Params& params, float sideImpulses[2]);
  void set_normal_forces(const ph_Vehicle_Friction_Params& params, const ph_Vehicle_Friction_Status& status);
  // Fills the working record of `axle` for side impulse s; true when clipped to the friction circle.
  bool calc_force(const ph_PSI_Info& info, const ph_Vehicle_Friction_Params& params, ph_Vehicle_Friction_Status& status,
                  int axle, float s);
  void resolve_clipped(const ph_PSI_Info& info, const ph_Vehicle_Friction_Params& params,
                       ph_Vehicle_Friction_Status& status, bool clipped0, bool clipped1);
  void apply_side_impulses(const ph_Vehicle_Friction_Params& params);

  Vector3 m_local_arm[2];  // chassis axes, centre of mass to contact point
};

}  // namespace Phys
