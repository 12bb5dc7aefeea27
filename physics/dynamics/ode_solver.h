// The ODE solvers that advance a rigid collection (all its awake bodies as one
// system, see rigid_collection.h) by one step: explicit Euler and the classic
// fourth-order Runge-Kutta method (fixed step, no error estimate, whatever its
// class name says).
//
// `step` (t, h, y, dydx, system, yout, n) advances the first n variables of y,
// whose derivative at time t (s) is dydx, over h (s) into yout. yout must be a
// different array from y and dydx; every array holds at least n elements. The
// solver changes none of its inputs and keeps nothing between steps but the
// Runge-Kutta stage arrays, which grow to the largest n seen. Runge-Kutta
// evaluates the system three times per step (also when n is 0); Euler never.
#pragma once

#include <cstdint>

#include "physics/dynamics/differentiable.h"
#include "physics/math/vector_n.h"

namespace Phys {

enum ODESolverType : int32_t { EULER = 0, RK45 = 1 };

class ODESolver {
 public:
  ODESolver() = default;
  virtual ~ODESolver() = default;
  ODESolver(const ODESolver&) = delete;
  ODESolver& operator=(const ODESolver&) = delete;

  virtual void step(float t, float h, const VectorN& y, const VectorN& dydx, Differentiable* system, VectorN& yout,
                    int n) = 0;
  virtual ODESolverType getType() const = 0;
};

class EulerODESolver : public ODESolver {
 public:
  // yout = y + h dydx; t and the system are not used.
  void step(float t, float h, const VectorN& y, const VectorN& dydx, Differentiable* system, VectorN& yout,
            int n) override;
  ODESolverType getType() const override { return EULER; }
};

class RK45ODESolver : public ODESolver {
 public:
  void step(float t, float h, const VectorN& y, const VectorN& dydx, Differentiable* system, VectorN& yout,
            int n) override;
  ODESolverType getType() const override { return RK45; }

  VectorN m_k2;  // stage derivatives
  VectorN m_k3;
  VectorN m_k4;
};

}  // namespace Phys
