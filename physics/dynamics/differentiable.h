// Phys::Differentiable: a system of equations as an ODE solver sees it, its
// state as one flat float array, the state's derivative, and a way to load a
// state or derivatives back. Entity collections are the only implementers; the
// layout of the arrays belongs to the implementer.
#pragma once

#include "physics/math/vector_n.h"

namespace Phys {

class Differentiable {
 public:
  virtual ~Differentiable() = default;

  // Writes the current state into out (sized by the caller).
  virtual void getArrayFromState(VectorN& out) const = 0;
  // Loads a state.
  virtual void setStateFromArray(const VectorN& state) = 0;
  // The derivative at time t (s) of the given state, into out.
  virtual void getDerivativeArray(float t, const VectorN& state, VectorN& out) = 0;
  // Loads derivatives (forces) saved earlier; the default ignores them.
  virtual void setDerivativesFromArray(const VectorN&) {}
};

}  // namespace Phys
