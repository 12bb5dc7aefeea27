// Phys::EulerODESolver and Phys::RK45ODESolver (see ode_solver.h).
#include "physics/dynamics/ode_solver.h"

namespace Phys {

void EulerODESolver::step(float, float h, const VectorN& y, const VectorN& dydx, Differentiable*, VectorN& yout,
                          int n) {
  for (int i = 0; i < n; ++i) yout[i] = y[i] + h * dydx[i];
}

void RK45ODESolver::step(float t, float h, const VectorN& y, const VectorN& dydx, Differentiable* system, VectorN& yout,
                         int n) {
  // Work arrays only ever grow: the largest system seen keeps its storage.
  for (VectorN* k : {&m_k2, &m_k3, &m_k4})
    if (k->getSize() < n) k->resize(n);

  const float hh = 0.5f * h;
  // yout doubles as scratch space for the trial states. Each stage starts again from y, which is
  // why the two arrays must differ.
  for (int i = 0; i < n; ++i) yout[i] = y[i] + hh * dydx[i];
  if (system != nullptr) system->getDerivativeArray(t + hh, yout, m_k2);
  for (int i = 0; i < n; ++i) yout[i] = y[i] + hh * m_k2[i];
  if (system != nullptr) system->getDerivativeArray(t + hh, yout, m_k3);
  // The last trial state spans the full step, using the second midpoint slope.
  for (int i = 0; i < n; ++i) yout[i] = y[i] + h * m_k3[i];
  if (system != nullptr) system->getDerivativeArray(t + h, yout, m_k4);
  const float h3 = h / 3.0f;
  // The weights are the usual 1, 2, 2, 1 over 6, halved inside and doubled in h3. A constant slope
  // of 3 with h = 0.1 adds 0.1 / 3 * 9 = 0.3.
  for (int i = 0; i < n; ++i) yout[i] = y[i] + h3 * (0.5f * dydx[i] + m_k2[i] + m_k3[i] + 0.5f * m_k4[i]);
}

}  // namespace Phys
