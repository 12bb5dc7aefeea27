// Phys::RigidCollection: the entity collection of type RIGIDBODY that holds a
// subspace's rigid bodies and advances them in time.
//
// It presents its awake bodies to an ODE solver (ode_solver.h) as one flat
// state array, 13 floats per body in `m_activeEntities` order (position,
// rotation vector part then real part, linear momentum, angular momentum) with
// the matching derivative (velocity, quaternion rate, force, torque). A fixed
// or pinned body keeps its slot but is written as zeros and never read back.
// In a fast subspace with the Euler method (`m_fastUpdate`) it skips the
// solver and the saved states and lets every body integrate itself.
//
// `update` (t) integrates from the time of the current saved slot to t (s) and
// commits into the other slot, so `rollBack` can return to the start; the
// fast path commits nothing (the slot stays, only its time moves). Forces come
// from the accumulators: loading a state clears them, and every solver stage
// refills them through `evaluateActions`. Gravity (m/s^2, world) is added as
// mass times g to every awake body. Nothing is reported.
#pragma once

#include "physics/dynamics/entity_collection.h"
#include "physics/dynamics/ode_solver.h"

namespace Phys {

class RigidBody;

class RigidCollection : public EntityCollection {
 public:
  RigidCollection();
  ~RigidCollection() override;

  // Replaces the solver: RK45 a Runge-Kutta solver; EULER in a fast subspace
  // the per-body path (no solver object), otherwise an Euler solver. RK45 is
  // refused once the collection is in a fast subspace (nothing changes): that
  // subspace integrates each body with Euler, so the solver would never run.
  void setODESolver(ODESolverType type);
  ODESolverType getODESolverType() const { return m_ODESolverType; }
  // Marks the collection as part of a fast subspace (true) or not.
  void setUsingFastSubspace(bool fast);

  void update(float t) override;
  void updateBoundingVolumes() override;
  void allocatePreviousStates() override;
  void deallocatePreviousStates() override;
  void applyGravity(const Vector3& g) override;
  int numVariables(int i) const override;
  void getCurrentDerivativeArray(VectorN& out, int& count) override;

  void getArrayFromState(VectorN& out) const override;
  void setStateFromArray(const VectorN& state) override;
  void getDerivativeArray(float t, const VectorN& state, VectorN& out) override;
  void setDerivativesFromArray(const VectorN& derivs) override;

  ODESolver* m_ODESolver;         // owned; null on the fast path
  ODESolverType m_ODESolverType;  // the method last chosen
  float m_maxIntegrationStep;     // s; -1.0, carried (every step goes to the solver whole)
  bool m_fastSubspace;            // belongs to a fast subspace
  bool m_fastUpdate;              // update integrates per body, without the solver

 private:
  RigidBody* activeBody(std::size_t k) const;
  // Fixed and pinned bodies keep their slot but take no part in the arrays.
  static bool frozen(const RigidBody* body);
};

}  // namespace Phys
