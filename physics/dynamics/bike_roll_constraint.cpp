// ph_Bike_Roll_Constraint (see bike_roll_constraint.h).
#include "physics/dynamics/bike_roll_constraint.h"

#include <cmath>
#include <cstddef>

namespace Phys {

namespace {

using Storage = ph_Bike_Roll_Constraint::Storage;

// Computes and applies one angular impulse per solve on a single body, about an axis fixed in that
// body. The set-up pass measures the angle error, builds the row and its effective mass in the
// caller's storage, and solves once. Later steps reuse all of that and refresh only the velocity,
// so they need storage already set up in the same time step. The storage keeps byte offsets, which
// these helpers turn into pointers on every use, so its contents do not depend on its address.
template <typename T>
T* at(Storage& s, int32_t offset) {
  return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(&s) + offset);
}

ph_Dense_Matrix matrixOf(Storage& s) {
  return ph_Dense_Matrix(at<float>(s, s.m_matrix.m_element_offset), s.m_matrix.m_n_rows, s.m_matrix.m_n_cols,
                         s.m_matrix.m_lda);
}

ph_Core_VMQ_Input inputOf(Storage& s, int i) {
  const Storage::Input& in = s.m_inputs[i];
  return ph_Core_VMQ_Input{in.m_n_rows, at<ph_Core_VMQ_Row>(s, in.m_rows_offset),
                           at<ph_Vector3>(s, in.m_weighted_offset)};
}

}  // namespace

ph_Bike_Roll_Constraint::ph_Bike_Roll_Constraint(ph_Local_Constraint_System* system, const ph_Bike_Roll_BP& bp,
                                                 ph_Rigid_Body* b)
    : ph_Constraint(system, b, nullptr, PH_EFFECTOR_PRIORITY_DEFAULT, kStorageSize),
      m_tau(bp.m_tau),
      m_target_angle(0.0f),
      m_strength(bp.m_strength),
      m_impulse_axis(bp.m_impulse_axis),
      m_measured_dir(bp.m_measured_dir),
      m_up(bp.m_up) {}

void ph_Bike_Roll_Constraint::init_constraint(const void* blueprint) {
  // The pointer is untyped, so it must really refer to a ph_Bike_Roll_BP; null leaves the
  // constraint unchanged.
  if (blueprint != nullptr) init_bike_roll_constraint(*static_cast<const ph_Bike_Roll_BP*>(blueprint));
}

void ph_Bike_Roll_Constraint::init_bike_roll_constraint(const ph_Bike_Roll_BP& bp) {
  m_tau = bp.m_tau;
  m_strength = bp.m_strength;
  m_impulse_axis = bp.m_impulse_axis;
  m_measured_dir = bp.m_measured_dir;
  m_up = bp.m_up;
  m_target_angle = 0.0f;
}

// Velocity change wanted, times effective mass. With error 0.1, tau 0.3, inverse step 60, velocity
// 0.4, strength 0.5, factors 1 and mass 2, this is (1.8 - 0.2) * 2 = 3.2.
float ph_Bike_Roll_Constraint::impulse(const Storage& s, float tau_factor, float strength_factor, float inv_dt) const {
  return (s.m_position_error * (m_tau * tau_factor) * inv_dt - s.m_velocities[0] * (m_strength * strength_factor)) *
         s.m_matrix_element[0];
}

int ph_Bike_Roll_Constraint::setup_and_step_constraint(const ph_PSI_Info& info, void* storage, float tau_factor,
                                                       float strength_factor) {
  if (storage == nullptr || body() == nullptr) return kStorageSize;
  Storage& s = *static_cast<Storage*>(storage);
  s.m_matrix = Storage::Matrix{static_cast<int32_t>(offsetof(Storage, m_matrix_element)), 1, 1, 4};

  const ph_Transform& t = body()->m_transformation;
  const ph_Vector3 a = t.getRotatedDir(m_impulse_axis);
  const ph_Vector3 b = t.getRotatedDir(m_measured_dir);
  // For unit vectors the dot product is the sine of the measured direction's elevation, hence the
  // sine of the target. A dot product of 0.5 with target 0 gives an error of 0.5.
  s.m_position_error = m_up.dot(b) - std::sin(m_target_angle);

  s.m_n_rows = 0;
  s.m_next_row_offset = 0;
  // The matrix element and the velocities must start at zero because the core adds the body's
  // contribution to them.
  s.m_matrix_element[0] = 0.0f;
  ph_VMQ_Storage<1>::clear_velocities(s.m_velocities);

  ph_Core_VMQ_Row& row = s.m_rows[0];
  // A zero linear part makes the row purely angular, so the impulse leaves the linear velocity
  // alone.
  row.m_linear = ph_Vector3(0.0f, 0.0f, 0.0f);
  row.m_angular = a * 1.0f;
  row.m_zero = 0;
  row.m_index = 0;
  s.m_n_rows = 1;
  s.m_next_row_offset += static_cast<int32_t>(sizeof(ph_Core_VMQ_Row));
  s.m_inputs[0] = Storage::Input{1, static_cast<int32_t>(offsetof(Storage, m_rows)),
                                 static_cast<int32_t>(offsetof(Storage, m_weighted))};

  const ph_Rigid_Body_Core core(body());
  ph_Dense_Matrix m = matrixOf(s);
  const ph_Core_VMQ_Input input = inputOf(s, 0);
  // This yields both the inverse effective mass and the current velocity along the row, which the
  // first impulse needs.
  core.add_to_mass_matrix_inv(input, m, s.m_velocities);
  // A body that cannot turn about a (fixed, pinned or a zero inverse inertia
  // there) gets no impulse rather than an unbounded one.
  s.m_matrix_element[0] = s.m_matrix_element[0] == 0.0f ? 0.0f : 1.0f / s.m_matrix_element[0];

  const float lambda = impulse(s, tau_factor, strength_factor, info.m_inv_delta_time);
  core.apply_impulses(input, &lambda);
  return kStorageSize;
}

void ph_Bike_Roll_Constraint::step_constraint(const ph_PSI_Info& info, void* storage, float tau_factor,
                                              float strength_factor) {
  if (storage == nullptr || body() == nullptr) return;
  Storage& s = *static_cast<Storage*>(storage);
  const ph_Rigid_Body_Core core(body());
  const ph_Core_VMQ_Input input = inputOf(s, 0);
  // Earlier impulses may have changed the body's spin, so the velocity is gathered afresh. The
  // position error and effective mass stay as the set-up left them.
  s.m_velocities[0] = 0.0f;
  core.add_to_velocities(input, s.m_velocities);
  const float lambda = impulse(s, tau_factor, strength_factor, info.m_inv_delta_time);
  core.apply_impulses(input, &lambda);
}

void ph_Bike_Roll_Constraint::apply_effector_PSI(const ph_PSI_Info& info, ph_Array<ph_Entity*>*) {
  // The buffer lives only for this call, so nothing carries over to a later solve.
  alignas(16) uint8_t storage[kStorageSize] = {};
  setup_and_step_constraint(info, storage, 1.0f, 1.0f);
}

}  // namespace Phys
