// Phys::RigidCollection (see rigid_collection.h).
#include "physics/dynamics/rigid_collection.h"

#include "physics/dynamics/rigid_body.h"

namespace Phys {

namespace {

// Advances the active bodies by one step, either with each body's own Euler step or through a
// solver working on flat arrays. In those arrays active body k owns floats 13k to 13k+12, so the
// active list must keep its order between writing and reading them. Two state slots alternate: the
// current one holds the start of the step and the other receives the result. Forces gathered in
// the accumulators before a step drive it, and loading a state clears them.
constexpr int kSlot = RigidBody::kStateSize;

void writeZeros(VectorN& out, int start) {
  for (int i = 0; i < kSlot; ++i) out[start + i] = 0.0f;
}

}  // namespace

RigidCollection::RigidCollection()
    : EntityCollection(RIGIDBODY),
      m_ODESolver(nullptr),
      m_ODESolverType(EULER),
      m_maxIntegrationStep(-1.0f),
      m_fastSubspace(false),
      m_fastUpdate(false) {
  setODESolver(EULER);
}

RigidCollection::~RigidCollection() {
  delete m_ODESolver;
  m_ODESolver = nullptr;
}

void RigidCollection::setODESolver(ODESolverType type) {
  if (type == RK45 && m_fastSubspace) return;  // a fast subspace integrates each body with Euler itself
  delete m_ODESolver;
  m_ODESolver = nullptr;
  m_ODESolverType = type;
  if (type == RK45) {
    m_ODESolver = new RK45ODESolver();
  } else if (m_fastSubspace) {
    // The fast path needs no solver object, so m_ODESolver stays null here.
    m_fastUpdate = true;
  } else {
    m_ODESolver = new EulerODESolver();
  }
}

void RigidCollection::setUsingFastSubspace(bool fast) {
  m_fastSubspace = fast;
  // A collection already set to RK45 keeps its solver and the slower path. With Euler the solver
  // object is kept though bypassed, so switching fast off returns to it.
  m_fastUpdate = fast && m_ODESolver != nullptr && m_ODESolver->getType() == EULER;
}

RigidBody* RigidCollection::activeBody(std::size_t k) const { return static_cast<RigidBody*>(m_activeEntities[k]); }

bool RigidCollection::frozen(const RigidBody* body) { return body->isFixed() || body->isPinned(); }

void RigidCollection::update(float t) {
  const int cur = m_currentState == 1 ? 1 : 0;
  // The step length must be read before the slot's timestamp is overwritten below.
  const float dt = t - m_previousTimestamps[cur];
  rebuildActiveEntities();

  if (m_fastUpdate) {
    m_lastRefresh = t;
    m_previousTimestamps[cur] = t;
    for (std::size_t k = 0; k < m_activeEntities.size(); ++k) {
      RigidBody* body = activeBody(k);
      // The start state has to be saved before integrating, because setStepPosition later rebuilds
      // intermediate poses from it.
      body->setStartState();
      body->eulerIntegrate(dt);
      body->m_stepPosition = 1.0f;
      body->m_timestep = dt;
    }
    return;
  }

  for (std::size_t k = 0; k < m_activeEntities.size(); ++k) activeBody(k)->setStartState();

  // The timestamp advances even with nothing to integrate, so the next dt does not include this
  // interval.
  if (m_ODESolver == nullptr || m_activeEntities.empty()) {
    m_lastRefresh = t;
    m_previousTimestamps[cur] = t;
  } else {
    // The forces in the accumulators (from the evaluateActions that ended the
    // previous step) are the derivative at the start.
    getArrayFromState(m_previousStates[cur]);
    // getCurrentDerivativeArray adds to count, so it must start at 0; three active bodies give 39.
    int count = 0;
    getCurrentDerivativeArray(m_previousDerivs[cur], count);
    m_ODESolver->step(m_previousTimestamps[cur], dt, m_previousStates[cur], m_previousDerivs[cur], this,
                      m_previousStates[1 - cur], count);
    setStateFromArray(m_previousStates[1 - cur]);
    // Slot cur keeps the start for rollBack.
    m_lastRefresh = t;
    m_previousTimestamps[1 - cur] = t;
    // If the step began in slot 0, the result is in slot 1 and the next step starts there.
    m_currentState = 1 - cur;
  }

  for (std::size_t k = 0; k < m_activeEntities.size(); ++k) {
    RigidBody* body = activeBody(k);
    // Position 1 marks the body as standing at the end of the step. setStepPosition scales
    // m_timestep by its fraction: with dt 0.02, a fraction of 0.5 moves the body 0.01 s from its
    // start state.
    body->m_stepPosition = 1.0f;
    body->m_timestep = dt;
  }
}

void RigidCollection::updateBoundingVolumes() {
  for (std::size_t k = 0; k < m_activeEntities.size(); ++k) activeBody(k)->recomputeBoundingVolumes();
}

void RigidCollection::allocatePreviousStates() { EntityCollection::allocatePreviousStates(); }

void RigidCollection::deallocatePreviousStates() { EntityCollection::deallocatePreviousStates(); }

void RigidCollection::applyGravity(const Vector3& g) {
  for (std::size_t k = 0; k < m_activeEntities.size(); ++k) {
    RigidBody* body = activeBody(k);
    // Gravity is stored as a force, so the inverse mass cancels the mass on integration: 2 kg at
    // -10 m/s^2 adds -20 N, which gives -10 m/s^2 again.
    if (body->isActive()) body->m_forceAccum += g * body->m_mass;
  }
}

int RigidCollection::numVariables(int) const { return kSlot; }

void RigidCollection::getArrayFromState(VectorN& out) const {
  for (std::size_t k = 0; k < m_activeEntities.size(); ++k) {
    const int start = kSlot * static_cast<int>(k);
    const RigidBody* body = activeBody(k);
    // A frozen body still takes up its slot, so that the bodies after it keep their offsets.
    if (frozen(body))
      writeZeros(out, start);
    else
      body->convertToArray(&out[start]);
  }
}

void RigidCollection::setStateFromArray(const VectorN& state) {
  for (std::size_t k = 0; k < m_activeEntities.size(); ++k) {
    RigidBody* body = activeBody(k);
    // The zeros written for a frozen body must not be loaded back, as they would move it to the
    // origin.
    if (!frozen(body)) body->convertFromArray(state.m_elt + kSlot * static_cast<int>(k));
  }
}

void RigidCollection::getCurrentDerivativeArray(VectorN& out, int& count) {
  for (std::size_t k = 0; k < m_activeEntities.size(); ++k) {
    const int start = kSlot * static_cast<int>(k);
    const RigidBody* body = activeBody(k);
    if (frozen(body))
      writeZeros(out, start);
    else
      body->convertDerivativeToArray(&out[start]);
    count += kSlot;
  }
}

void RigidCollection::getDerivativeArray(float t, const VectorN& state, VectorN& out) {
  // The order matters: loading the state clears the accumulators, evaluateActions then gathers
  // forces for that state, and only then are they read out. The bodies are left in the trial state
  // until another state is loaded.
  setStateFromArray(state);
  evaluateActions(t);
  int count = 0;
  getCurrentDerivativeArray(out, count);
}

void RigidCollection::setDerivativesFromArray(const VectorN& derivs) {
  for (std::size_t k = 0; k < m_activeEntities.size(); ++k) {
    RigidBody* body = activeBody(k);
    // Only force and torque are taken from each slot; pose and velocities stay as they are.
    if (!frozen(body)) body->convertFromDerivativeArray(derivs.m_elt + kSlot * static_cast<int>(k));
  }
}

}  // namespace Phys
