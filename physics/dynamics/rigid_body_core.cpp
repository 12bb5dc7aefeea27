// ph_Rigid_Body_Core (see rigid_body_core.h).
#include "physics/dynamics/rigid_body_core.h"

namespace Phys {

// Moves row velocities and impulses between a constraint's arrays and one body. Results are added,
// not overwritten, so several bodies can share the arrays, which must start cleared. Both
// add_to_velocities and add_to_mass_matrix_inv add the row velocities, so using both for one body
// counts them twice. The latter must run before apply_impulses, which reads the m_weighted rows it
// fills.
void ph_Rigid_Body_Core::add_to_velocities(const ph_Core_VMQ_Input& input, float* out) const {
  if (!moves()) return;
  for (int32_t k = 0; k < input.m_n_rows; ++k) {
    const ph_Core_VMQ_Row& row = input.m_rows[k];
    out[row.m_index] += row.m_angular.dot(m_body->m_angularVelocity) + row.m_linear.dot(m_body->m_linearVelocity);
  }
}

void ph_Rigid_Body_Core::add_to_mass_matrix_inv(const ph_Core_VMQ_Input& input, ph_Dense_Matrix& M,
                                                float* velocities) const {
  if (!moves()) return;
  const float massInv = m_body->m_massInv;
  for (int32_t k = 0; k < input.m_n_rows; ++k) {
    const ph_Core_VMQ_Row& rk = input.m_rows[k];
    velocities[rk.m_index] += rk.m_angular.dot(m_body->m_angularVelocity) + rk.m_linear.dot(m_body->m_linearVelocity);
    const ph_Vector3 weighted = m_body->m_inertiaInv * rk.m_angular;
    input.m_weighted[k] = weighted;
    // Each pair of rows is computed once and mirrored, which relies on a symmetric inverse
    // inertia. Three rows give (1,0), (2,0) and (2,1); the diagonal is added apart so that it is
    // not doubled.
    for (int32_t j = 0; j < k; ++j) {
      const ph_Core_VMQ_Row& rj = input.m_rows[j];
      const float e = weighted.dot(rj.m_angular) + massInv * rk.m_linear.dot(rj.m_linear);
      M(rj.m_index, rk.m_index) += e;
      M(rk.m_index, rj.m_index) += e;
    }
    M(rk.m_index, rk.m_index) += weighted.dot(rk.m_angular) + massInv * rk.m_linear.lengthSqrd();
  }
}

void ph_Rigid_Body_Core::apply_impulses(const ph_Core_VMQ_Input& input, const float* impulses) const {
  if (!moves()) return;
  for (int32_t k = 0; k < input.m_n_rows; ++k) {
    const ph_Core_VMQ_Row& row = input.m_rows[k];
    const float lambda = impulses[row.m_index];
    // The weighted row already contains the inverse inertia, while the linear row still needs the
    // inverse mass.
    m_body->m_angularVelocity += input.m_weighted[k] * lambda;
    m_body->m_linearVelocity += row.m_linear * (m_body->m_massInv * lambda);
  }
}

}  // namespace Phys
