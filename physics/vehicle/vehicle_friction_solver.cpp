// The tyre friction solve (see vehicle_friction_solver.h).
#include "physics/vehicle/vehicle_friction_solver.h"

#include <cmath>

#include "physics/dynamics/dense_matrix.h"

namespace Phys {

namespace {

// Computes the tyre impulses of two axles and applies them to the chassis and, if there is one, to
// the ground body. A step enters through `apply_vehicle_friction`, which applies the forward
// impulses left by the previous step, adds the steering yaw, measures the contact velocities,
// solves both side impulses together and limits each axle to its grip. Side impulses act at once,
// while new forward impulses wait in the status for the next step. `m_axis` holds one step's
// working values; the status carries impulses, slip, yaw and wheel base across steps.
bool bodyMoves(const RigidBody* body) { return body != nullptr && !body->isFixed() && !body->isPinned(); }

// Any axis other than 0 or 1 means z, here and in `setComponent`.
float component(const Vector3& v, uint32_t axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

void setComponent(Vector3& v, uint32_t axis, float value) {
  if (axis == 0) {
    v.x = value;
  } else if (axis == 1) {
    v.y = value;
  } else {
    v.z = value;
  }
}

// World direction d in the chassis axes (R^T d) and back (R a).
Vector3 toChassis(const Transform& t, const Vector3& d) {
  return Vector3(t.getCol(0).dot(d), t.getCol(1).dot(d), t.getCol(2).dot(d));
}
Vector3 toWorld(const Transform& t, const Vector3& a) {
  return t.getCol(0) * a.x + t.getCol(1) * a.y + t.getCol(2) * a.z;
}

}  // namespace

ph_Vehicle_Friction_Solver::ph_Vehicle_Friction_Solver()
    : m_side_matrix(m_side_matrix_storage, 2, 2, 4), m_side_inverse(m_side_inverse_storage, 2, 2, 4) {}

// Sets up one forward constraint row per axle. The ground row has the opposite direction, so a
// single impulse pushes the two bodies apart equally and the summed row velocity is the contact's
// speed relative to the ground. The rows are reused by the next steps, so this has to run first.
void ph_Vehicle_Friction_Solver::build_forward_rows(const ph_Vehicle_Friction_Params& params) {
  const ph_Rigid_Body_Core chassis(params.m_chassis);
  for (int i = 0; i < 2; ++i) {
    const ph_Axis_Friction_Params& a = params.m_axis[i];
    ph_Vehicle_Friction_Axis_Tmp& w = m_axis[i];
    // Scaling the whole arm changes how strongly drive and braking turn the chassis, but not the
    // push along the forward direction.
    const Vector3 arm = (a.m_contactPointWS - params.m_chassis->m_position) * params.m_torque_pitch_factor;
    w.m_chassis_row.m_linear = a.m_forwardDirWS;
    w.m_chassis_row.m_angular = arm.cross(a.m_forwardDirWS);
    w.m_chassis_row.m_index = 0;
    ph_Core_VMQ_Input in{1, &w.m_chassis_row, &w.m_chassis_weighted};
    // `m_row_velocity` is taken before any impulse of this step; `apply_extra_yaw` uses it as the
    // driving speed.
    chassis.add_to_mass_matrix_inv(in, w.m_forward_matrix, w.m_row_velocity);
    if (params.m_ground != nullptr) {
      const Vector3 groundArm = (a.m_contactPointWS - params.m_ground->m_position) * params.m_torque_pitch_factor;
      w.m_ground_row.m_linear = -a.m_forwardDirWS;
      w.m_ground_row.m_angular = groundArm.cross(-a.m_forwardDirWS);
      w.m_ground_row.m_index = 0;
      ph_Core_VMQ_Input gin{1, &w.m_ground_row, &w.m_ground_weighted};
      ph_Rigid_Body_Core(params.m_ground).add_to_mass_matrix_inv(gin, w.m_forward_matrix, w.m_row_velocity);
    }
  }
}

// Applies what `calc_force` worked out in the previous step, but along the rows of the current
// contacts. An axle with no stored impulse is skipped.
void ph_Vehicle_Friction_Solver::apply_deferred_forward_impulses(const ph_Vehicle_Friction_Params& params,
                                                                 const ph_Vehicle_Friction_Status& status) {
  for (int i = 0; i < 2; ++i) {
    const float impulse[1] = {status.m_axis[i].m_forward_impulse};
    if (impulse[0] == 0.0f) continue;
    ph_Vehicle_Friction_Axis_Tmp& w = m_axis[i];
    ph_Core_VMQ_Input in{1, &w.m_chassis_row, &w.m_chassis_weighted};
    ph_Rigid_Body_Core(params.m_chassis).apply_impulses(in, impulse);
    if (params.m_ground != nullptr) {
      ph_Core_VMQ_Input gin{1, &w.m_ground_row, &w.m_ground_weighted};
      ph_Rigid_Body_Core(params.m_ground).apply_impulses(gin, impulse);
    }
  }
}

void ph_Vehicle_Friction_Solver::apply_extra_yaw(const ph_PSI_Info& info, const ph_Vehicle_Friction_Params& params,
                                                 ph_Vehicle_Friction_Status& status) {
  // With no load on either axle the steering cannot turn the vehicle, and the stored yaw amount
  // stays as it was.
  if (params.m_axis[0].m_wheelDownForce + params.m_axis[1].m_wheelDownForce == 0.0f) return;
  const float angle = params.m_fast_yaw_steering_angle;
  // Only the change since the last step acts, so a held angle adds nothing through this term. With
  // angle 0.2, factor 0.5 and a stored 0.06, delta is 0.04 and the stored value becomes 0.1. At 14
  // m/s and a wheel base of 1.4 m that adds 0.4 rad/s. The wheel base is still the previous
  // step's.
  const float delta = angle * params.m_extra_angular_impulse_factor - status.m_extra_angular_impulse;
  status.m_extra_angular_impulse += delta;
  // A wheel base of 0 (both contacts level) cannot scale the steering change: no turn from it.
  const float steerTerm =
      status.m_wheel_base != 0.0f ? delta * m_axis[0].m_row_velocity[0] / status.m_wheel_base : 0.0f;
  const float yawRateChange = steerTerm + angle * params.m_extra_torque_factor * info.m_delta_time;
  if (yawRateChange == 0.0f) return;

  ph_Core_VMQ_Row row;
  row.m_linear = Vector3(0.0f, 0.0f, 0.0f);
  row.m_angular = params.m_chassis->m_transformation.getCol(static_cast<int>(params.m_up_axis));
  ph_Vector3 weighted;
  float storage[4] = {};
  ph_Dense_Matrix k(storage, 1, 1, 4);
  float velocity[4] = {};
  ph_Core_VMQ_Input in{1, &row, &weighted};
  const ph_Rigid_Body_Core chassis(params.m_chassis);
  chassis.add_to_mass_matrix_inv(in, k, velocity);
  // A chassis that cannot turn has no inertia to divide by.
  if (k(0, 0) == 0.0f) return;
  // The row is purely angular, so k is the yaw rate gained per unit of impulse, and dividing by it
  // gives the impulse for the wanted change.
  const float impulse[1] = {yawRateChange / k(0, 0)};
  chassis.apply_impulses(in, impulse);
}

// Reads the velocities again because the deferred impulses and the extra yaw have changed them
// since `build_forward_rows`. The rows themselves still hold.
void ph_Vehicle_Friction_Solver::measure_forward_velocities(const ph_Vehicle_Friction_Params& params) {
  for (int i = 0; i < 2; ++i) {
    ph_Vehicle_Friction_Axis_Tmp& w = m_axis[i];
    float v[4] = {};
    ph_Core_VMQ_Input in{1, &w.m_chassis_row, &w.m_chassis_weighted};
    ph_Rigid_Body_Core(params.m_chassis).add_to_velocities(in, v);
    if (params.m_ground != nullptr) {
      ph_Core_VMQ_Input gin{1, &w.m_ground_row, &w.m_ground_weighted};
      ph_Rigid_Body_Core(params.m_ground).add_to_velocities(gin, v);
    }
    w.m_forward_velocity = v[0];
  }
}

// Finds the two side impulses that together stop the sideways motion at both contacts. An impulse
// at one axle also moves the other, which the off-diagonal terms of K express, so the axles cannot
// be solved one by one. Grip is not considered yet.
void ph_Vehicle_Friction_Solver::solve_side_system(const ph_Vehicle_Friction_Params& params, float sideImpulses[2]) {
  float v[4] = {};
  for (int i = 0; i < 2; ++i) {
    const ph_Axis_Friction_Params& a = params.m_axis[i];
    m_side_chassis_rows[i].m_linear = a.m_constraintNormalWS;
    m_side_chassis_rows[i].m_angular =
        (a.m_contactPointWS - params.m_chassis->m_position).cross(a.m_constraintNormalWS);
    m_side_chassis_rows[i].m_index = i;
    if (params.m_ground != nullptr) {
      m_side_ground_rows[i].m_linear = -a.m_constraintNormalWS;
      m_side_ground_rows[i].m_angular =
          (a.m_contactPointWS - params.m_ground->m_position).cross(-a.m_constraintNormalWS);
      m_side_ground_rows[i].m_index = i;
    }
  }
  ph_Core_VMQ_Input in{2, m_side_chassis_rows, m_side_chassis_weighted};
  ph_Rigid_Body_Core(params.m_chassis).add_to_mass_matrix_inv(in, m_side_matrix, v);
  if (params.m_ground != nullptr) {
    ph_Core_VMQ_Input gin{2, m_side_ground_rows, m_side_ground_weighted};
    ph_Rigid_Body_Core(params.m_ground).add_to_mass_matrix_inv(gin, m_side_matrix, v);
  }
  m_axis[0].m_side_velocity = v[0];
  m_axis[1].m_side_velocity = v[1];

  // Nothing that moves, or two rows that say the same: K has no inverse and
  // nothing can be stopped, so no side impulse (rather than NaN).
  const ph_Dense_Matrix& K = m_side_matrix;
  const float det = K(0, 0) * K(1, 1) - K(0, 1) * K(1, 0);
  if ((!bodyMoves(params.m_chassis) && !bodyMoves(params.m_ground)) || det == 0.0f ||
      ph_Dense_Matrix_Util::invert_2x2(K, m_side_inverse, 0.0f) != 0) {
    sideImpulses[0] = 0.0f;
    sideImpulses[1] = 0.0f;
    return;
  }
  float s[4] = {};
  // Solves K s = v. With 0.01 on the diagonal, 0.002 beside it and side velocities 1 and 0.5, s is
  // 93.75 and 31.25; the impulses are the negatives, as they oppose the motion.
  ph_Dense_Matrix_Util::mult(m_side_inverse, v, s);
  sideImpulses[0] = -s[0];
  sideImpulses[1] = -s[1];
}

void ph_Vehicle_Friction_Solver::set_normal_forces(const ph_Vehicle_Friction_Params& params,
                                                   const ph_Vehicle_Friction_Status& status) {
  const float n0 = params.m_axis[0].m_wheelDownForce;
  const float n1 = params.m_axis[1].m_wheelDownForce;
  const float e = params.m_friction_equalizer;
  const float base = status.m_wheel_base;
  // The static split needs the axles' lever arms; with a wheel base of 0 the
  // measured forces are all there is.
  if (e != 0.0f && base != 0.0f) {
    const float total = n0 + n1;
    const uint32_t f = params.m_forward_axis;
    // Each axle's static share follows from the other axle's arm. With arms 0.6 and -0.8, base 1.4
    // and a total of 1400 N, the shares are 800 and 600. An equalizer of 0.5 blends these with
    // measured forces of 1000 and 400 into 900 and 500, so the total is kept.
    m_axis[0].m_normal_force = e * (-total * component(m_local_arm[1], f) / base) + (1.0f - e) * n0;
    m_axis[1].m_normal_force = e * (total * component(m_local_arm[0], f) / base) + (1.0f - e) * n1;
  } else {
    m_axis[0].m_normal_force = n0;
    m_axis[1].m_normal_force = n1;
  }
}

// Limits one axle's forward and side impulse to its grip and returns whether the wanted side
// impulse `s` may not have been applied in full. It can run twice for an axle in one step: the
// rolling branch only reads the slip velocity, and the blocked branch overwrites it with the same
// value.
bool ph_Vehicle_Friction_Solver::calc_force(const ph_PSI_Info& info, const ph_Vehicle_Friction_Params& params,
                                            ph_Vehicle_Friction_Status& status, int axle, float s) {
  const ph_Axis_Friction_Params& a = params.m_axis[axle];
  ph_Vehicle_Friction_Axis_Tmp& w = m_axis[axle];
  ph_Axis_Friction_Status& st = status.m_axis[axle];
  const float dt = info.m_delta_time;
  const float invDt = info.m_inv_delta_time;

  if (a.m_wheelFixed) {
    // A blocked wheel cannot roll, so both impulses simply oppose the contact velocity and `s` is
    // not used.
    const float k = 0.03f * params.m_chassis->m_mass * invDt;
    float f = -w.m_forward_velocity * k;
    float g = -w.m_side_velocity * k;
    const float u = std::sqrt(w.m_forward_velocity * w.m_forward_velocity + w.m_side_velocity * w.m_side_velocity);
    // Grip rises with sliding speed: coefficient 1, viscosity 0.1, 2 m/s, 1000 N and a step of
    // 0.01 s allow an impulse of 12.
    const float limit = (a.m_frictionCoefficient + u * a.m_viscosityFrictionCoefficient) * w.m_normal_force * dt;
    if (f * f + g * g <= limit * limit) {
      w.m_skid_energy = 0.0f;
      w.m_lost_impulse = 0.0f;
    } else {
      const float q = limit / std::sqrt(f * f + g * g);
      w.m_lost_impulse = f * (1.0f - q);
      w.m_skid_energy = u > 0.01f ? limit : 0.0f;
      f *= q;
      g *= q;
    }
    st.m_side_force = g * invDt;
    st.m_forward_slip_velocity = -w.m_forward_velocity;
    w.m_forward_impulse = f;
    w.m_side_impulse = g;
    // Reported as clipped even within the limit, because the side impulse is not the jointly
    // solved one and the other axle must be solved again.
    return true;
  }

  // Slip left from earlier steps is momentum stored in the wheel, so it is added to the drive
  // impulse. If grip can pass all of it on, `lost` cancels the slip exactly at the end of the
  // step.
  float lost = -st.m_forward_slip_velocity * a.m_rotationInertia;
  float f = a.m_forwardForce * dt - lost;
  float g = s;
  const float u =
      std::sqrt(st.m_forward_slip_velocity * st.m_forward_slip_velocity + w.m_side_velocity * w.m_side_velocity);
  const float z = std::sqrt(w.m_forward_velocity * w.m_forward_velocity + w.m_side_velocity * w.m_side_velocity);
  const float limit = (a.m_frictionCoefficient + u * a.m_viscosityFrictionCoefficient) * w.m_normal_force * dt;
  bool clipped = false;
  if (f * f + g * g <= limit * limit) {
    w.m_skid_energy = 0.0f;
  } else {
    // Both parts shrink by the same factor, which keeps the direction: 30 and 40 against a limit
    // of 25 become 15 and 20. A zero limit with zero impulses takes the branch above, so this
    // never divides by zero.
    const float q = limit / std::sqrt(f * f + g * g);
    lost += f * (1.0f - q);
    w.m_skid_energy = z > 0.01f ? u * limit / z : 0.0f;
    f *= q;
    g *= q;
    clipped = true;
  }
  st.m_side_force = g * invDt;
  w.m_lost_impulse = lost;
  w.m_forward_impulse = f;
  w.m_side_impulse = g;
  return clipped;
}

// The joint solution holds only if both side impulses act in full. Otherwise the clipped axle is
// solved alone first, axle 1 if both are clipped, and the other then answers to what the first
// really delivered.
void ph_Vehicle_Friction_Solver::resolve_clipped(const ph_PSI_Info& info, const ph_Vehicle_Friction_Params& params,
                                                 ph_Vehicle_Friction_Status& status, bool clipped0, bool clipped1) {
  if (!clipped0 && !clipped1) return;
  const int j = clipped1 ? 1 : 0;
  const int o = 1 - j;
  const ph_Dense_Matrix& K = m_side_matrix;
  // An axle whose row nothing can move takes no side impulse.
  const float sj = K(j, j) != 0.0f ? -m_axis[j].m_side_velocity / K(j, j) : 0.0f;
  calc_force(info, params, status, j, sj);
  // With the figures above, axle 1 alone wants -50; if grip leaves -20, axle 0's side velocity
  // falls from 1 to 0.96 and it asks for -96.
  m_axis[o].m_side_velocity += m_axis[j].m_side_impulse * K(o, j);
  const float so = K(o, o) != 0.0f ? -m_axis[o].m_side_velocity / K(o, o) : 0.0f;
  calc_force(info, params, status, o, so);
}

// The ground takes the impulses through the true arms of `solve_side_system`, while the chassis
// uses scaled ones. Only the turning effect differs; a roll factor of 0 removes the contact's
// height from the arm.
void ph_Vehicle_Friction_Solver::apply_side_impulses(const ph_Vehicle_Friction_Params& params) {
  const float impulses[4] = {m_axis[0].m_side_impulse, m_axis[1].m_side_impulse, 0.0f, 0.0f};
  if (params.m_ground != nullptr) {
    ph_Core_VMQ_Input gin{2, m_side_ground_rows, m_side_ground_weighted};
    ph_Rigid_Body_Core(params.m_ground).apply_impulses(gin, impulses);
  }
  // The chassis takes the impulses through arms scaled per chassis axis, which
  // tunes how much the tyres roll, yaw and pitch it.
  const Transform& t = params.m_chassis->m_transformation;
  ph_Core_VMQ_Row rows[2];
  ph_Vector3 weighted[2];
  for (int i = 0; i < 2; ++i) {
    Vector3 arm = m_local_arm[i];
    setComponent(arm, params.m_up_axis, component(arm, params.m_up_axis) * params.m_torque_roll_factor);
    setComponent(arm, params.m_forward_axis, component(arm, params.m_forward_axis) * params.m_torque_yaw_factor);
    setComponent(arm, params.m_right_axis, component(arm, params.m_right_axis) * params.m_torque_pitch_factor);
    rows[i].m_linear = params.m_axis[i].m_constraintNormalWS;
    rows[i].m_angular = toWorld(t, arm).cross(params.m_axis[i].m_constraintNormalWS);
    rows[i].m_index = i;
  }
  float storage[8] = {};
  ph_Dense_Matrix scratch(storage, 2, 2, 4);
  float v[4] = {};
  ph_Core_VMQ_Input in{2, rows, weighted};
  const ph_Rigid_Body_Core chassis(params.m_chassis);
  // Called for the weighted rows that `apply_impulses` needs; the matrix and velocities are not
  // used.
  chassis.add_to_mass_matrix_inv(in, scratch, v);
  chassis.apply_impulses(in, impulses);
}

void ph_Vehicle_Friction_Solver::apply_vehicle_friction(const ph_PSI_Info& info, ph_Vehicle_Friction_Params& params,
                                                        ph_Vehicle_Friction_Status& status) {
  if (params.m_chassis == nullptr) return;
  const Transform& t = params.m_chassis->m_transformation;
  for (int i = 0; i < 2; ++i)
    m_local_arm[i] = toChassis(t, params.m_axis[i].m_contactPointWS - params.m_chassis->m_position);

  build_forward_rows(params);
  apply_deferred_forward_impulses(params, status);
  apply_extra_yaw(info, params, status);
  measure_forward_velocities(params);
  float side[2];
  solve_side_system(params, side);
  // Stored after the yaw step and before `set_normal_forces`, which divides by it together with
  // this step's arms.
  status.m_wheel_base =
      component(m_local_arm[0], params.m_forward_axis) - component(m_local_arm[1], params.m_forward_axis);
  set_normal_forces(params, status);
  const bool clipped0 = calc_force(info, params, status, 0, side[0]);
  const bool clipped1 = calc_force(info, params, status, 1, side[1]);
  resolve_clipped(info, params, status, clipped0, clipped1);
  for (int i = 0; i < 2; ++i) {
    ph_Axis_Friction_Status& st = status.m_axis[i];
    st.m_forward_impulse = m_axis[i].m_forward_impulse;
    st.m_skid_energy_density = m_axis[i].m_skid_energy;
    // Impulse the tyre could not pass on becomes wheel slip: 6 lost at an inertia of 3 adds 2 m/s,
    // which the next step tries to pass on again.
    st.m_forward_slip_velocity += m_axis[i].m_lost_impulse / params.m_axis[i].m_rotationInertia;
  }
  apply_side_impulses(params);
}

}  // namespace Phys
