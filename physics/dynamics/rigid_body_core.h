// ph_Rigid_Body_Core: how the constraint core reads and changes a rigid body.
//
// A constraint describes each of its rows for one body by a row record: the
// row's linear and angular parts (world axes) and the row's index into the
// constraint's result arrays and matrix. Through the body core a constraint
// adds the body's row velocities (J v), accumulates the constraint-space
// inverse mass matrix J W J^T (W the inverse mass and the inverse inertia in
// the body's own axes, as the core always used it) and applies impulses.
// Every operation leaves a fixed or pinned body and the outputs untouched.
// Velocities in m/s and rad/s, world frame; impulses in N s.
#pragma once

#include <cstdint>

#include "physics/dynamics/dense_matrix.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/math/vector3.h"

namespace Phys {

// The core's names for the physics types (same objects and layouts).
using ph_Vector3 = Vector3;
using ph_Matrix3 = Matrix3;
using ph_Rotation = Matrix3;
using ph_Transform = Transform;
using ph_Entity = Entity;
using ph_Rigid_Body = RigidBody;

// One row of a constraint for one body.
struct ph_Core_VMQ_Row {
  ph_Vector3 m_linear;  // w = 1.0
  ph_Vector3 m_angular;
  int32_t m_zero = 0;
  int32_t m_index = 0;  // into the constraint's velocities, impulses and matrix
};

// One body's rows: `m_n_rows` records from `m_rows`, and as many
// inertia-weighted angular rows at `m_weighted` (written by add_to_mass_matrix_inv).
struct ph_Core_VMQ_Input {
  int32_t m_n_rows;
  ph_Core_VMQ_Row* m_rows;
  ph_Vector3* m_weighted;
};

class ph_Rigid_Body_Core {
 public:
  explicit ph_Rigid_Body_Core(ph_Rigid_Body* body) : m_body(body) {}

  // out[index] += angular . w + linear . v, per row.
  void add_to_velocities(const ph_Core_VMQ_Input& input, float* out) const;
  // Adds the rows' velocities to `velocities` and J W J^T to M; writes the weighted rows.
  void add_to_mass_matrix_inv(const ph_Core_VMQ_Input& input, ph_Dense_Matrix& M, float* velocities) const;
  // w += impulse * weighted row; v += (1/m) impulse * linear row, per row.
  void apply_impulses(const ph_Core_VMQ_Input& input, const float* impulses) const;

  ph_Rigid_Body* m_body;  // not owned
 private:
  bool moves() const { return m_body != nullptr && !m_body->isFixed() && !m_body->isPinned(); }
};

// The velocity results at the start of a constraint's storage.
template <int N>
struct ph_VMQ_Storage {
  // Sets the first four floats (the velocity results) to 0.
  static void clear_velocities(float* velocities) {
    for (int i = 0; i < 4; ++i) velocities[i] = 0.0f;
  }
};

}  // namespace Phys
