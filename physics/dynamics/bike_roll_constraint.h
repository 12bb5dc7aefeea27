// ph_Bike_Roll_Constraint: the core constraint that holds one rigid body (the
// bike's chassis) at a commanded roll angle.
//
// It measures how far a body-fixed direction rises along a world up vector,
// compares that with the sine of the target angle (radians) and corrects the
// body's angular velocity about a second body-fixed axis with one angular
// impulse row: one solve changes a.w from v to
// (1 - strength s_f) v + e tau t_f / dt, with e the position error (measured
// once per step, in the set-up) and a the impulse axis in world axes. It is
// built and re-initialised from a ph_Bike_Roll_BP by Phys::AngularConstraint1D
// and solved by a ph_Local_Constraint_System. Its per-step storage is 224
// bytes of offsets and values (no pointers), so any aligned slice will do.
#pragma once

#include <cstdint>

#include "physics/dynamics/constraint_core.h"

namespace Phys {

struct ph_Bike_Roll_BP {
  float m_tau = 0.3f;                           // stiffness of the angle correction
  float m_strength = 0.5f;                      // weight of the angular-velocity damping
  ph_Vector3 m_impulse_axis{1.0f, 0.0f, 0.0f};  // body axes
  ph_Vector3 m_measured_dir{0.0f, 1.0f, 0.0f};  // body axes
  ph_Vector3 m_up{0.0f, 0.0f, 1.0f};            // world axes
};

class ph_Bike_Roll_Constraint : public ph_Constraint {
 public:
  static constexpr int kStorageSize = 224;

  ph_Bike_Roll_Constraint(ph_Local_Constraint_System* system, const ph_Bike_Roll_BP& bp, ph_Rigid_Body* body);

  // Copies the blueprint's fields again; the target angle becomes 0.
  void init_constraint(const void* blueprint) override;
  void init_bike_roll_constraint(const ph_Bike_Roll_BP& bp);
  // Radians; the next set-up pass uses it.
  void set_roll_angle(float angle) { m_target_angle = angle; }

  int get_vmq_storage_size() override { return kStorageSize; }
  int setup_and_step_constraint(const ph_PSI_Info& info, void* storage, float tau_factor,
                                float strength_factor) override;
  void step_constraint(const ph_PSI_Info& info, void* storage, float tau_factor, float strength_factor) override;
  // Set-up and one solve on temporary storage with both factors 1 (systems do not call it).
  void apply_effector_PSI(const ph_PSI_Info& info, ph_Array<ph_Entity*>* entities) override;

  float m_tau;
  float m_target_angle;  // radians
  float m_strength;
  ph_Vector3 m_impulse_axis;  // body axes
  ph_Vector3 m_measured_dir;  // body axes
  ph_Vector3 m_up;            // world axes

  // The per-step storage: the same parts as the core's pointer-based layout,
  // with byte offsets from the start of the storage in place of pointers.
  struct Storage {
    struct Matrix {
      int32_t m_element_offset;
      int32_t m_n_cols;
      int32_t m_n_rows;
      int32_t m_lda;
    };
    struct Input {
      int32_t m_n_rows;
      int32_t m_rows_offset;
      int32_t m_weighted_offset;
    };
    float m_velocities[4];      // the row's velocity result (first used)
    ph_Vector3 m_weighted[2];   // inertia-weighted angular rows: the body, a spare
    ph_Core_VMQ_Row m_rows[2];  // the body's row, a spare
    Matrix m_matrix;            // 1x1, stride 4
    float m_matrix_element[4];  // after set-up the effective mass 1/(a.I^-1 a)
    Input m_inputs[2];          // the body's rows, a spare
    int32_t m_next_row_offset;
    int32_t m_n_rows;
    float m_position_error;
  };

 private:
  ph_Rigid_Body* body() const { return static_cast<ph_Rigid_Body*>(m_entities[0]); }
  float impulse(const Storage& s, float tau_factor, float strength_factor, float inv_dt) const;
};

static_assert(sizeof(ph_Bike_Roll_Constraint::Storage) <= ph_Bike_Roll_Constraint::kStorageSize,
              "the roll constraint's storage fits its 224 bytes");
static_assert(ph_Bike_Roll_Constraint::kStorageSize % 16 == 0, "storage slices stay 16-byte aligned");

}  // namespace Phys
