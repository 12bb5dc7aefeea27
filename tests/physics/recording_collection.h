// A small rigid-body collection for tests of the collection base.
//
// Every entity is a Phys::RigidBody with a 13-float block, laid out in entity
// order. It logs the calls the base makes through its virtual face (state and
// derivative loads with the first float of the array, gravity), and its
// `update` is a minimal integrator that keeps the saved-state protocol: it
// saves the start state and derivatives into the current slot, moves every
// active body by one Euler step, writes the reached state into the other slot
// and flips to it.
#pragma once

#include <string>
#include <vector>

#include "physics/dynamics/entity_collection.h"
#include "physics/dynamics/rigid_body.h"

namespace phys_test {

class RecordingCollection : public Phys::EntityCollection {
 public:
  struct Call {
    std::string what;  // "state", "derivs" or "gravity"
    int size;          // array size (0 for gravity)
    float first;       // first float of the array, or the gravity's y
  };

  RecordingCollection() : Phys::EntityCollection(Phys::RIGIDBODY) {}

  Phys::RigidBody* body(std::size_t i) const { return static_cast<Phys::RigidBody*>(m_entities[i]); }

  int numVariables(int) const override { return Phys::RigidBody::kStateSize; }

  void getArrayFromState(Phys::VectorN& out) const override {
    for (std::size_t i = 0; i < m_entities.size(); ++i) body(i)->convertToArray(&out[13 * static_cast<int>(i)]);
  }
  void setStateFromArray(const Phys::VectorN& state) override {
    calls.push_back({"state", state.getSize(), state.getSize() > 0 ? state[0] : 0.0f});
    if (state.getSize() < 13 * static_cast<int>(m_entities.size())) return;
    for (std::size_t i = 0; i < m_entities.size(); ++i) body(i)->convertFromArray(state.m_elt + 13 * i);
  }
  void setDerivativesFromArray(const Phys::VectorN& derivs) override {
    calls.push_back({"derivs", derivs.getSize(), derivs.getSize() > 0 ? derivs[0] : 0.0f});
    if (derivs.getSize() < 13 * static_cast<int>(m_entities.size())) return;
    for (std::size_t i = 0; i < m_entities.size(); ++i)
      body(i)->convertFromDerivativeArray(derivs.m_elt + 13 * i);
  }
  void getCurrentDerivativeArray(Phys::VectorN& out, int& count) override {
    for (std::size_t i = 0; i < m_entities.size(); ++i) {
      body(i)->convertDerivativeToArray(&out[13 * static_cast<int>(i)]);
      count += 13;
    }
  }
  void getDerivativeArray(float t, const Phys::VectorN& state, Phys::VectorN& out) override {
    setStateFromArray(state);
    evaluateActions(t);
    int count = 0;
    getCurrentDerivativeArray(out, count);
  }
  void applyGravity(const Phys::Vector3& g) override {
    calls.push_back({"gravity", 0, g.y});
    for (Phys::Entity* e : m_activeEntities) {
      auto* b = static_cast<Phys::RigidBody*>(e);
      b->m_forceAccum += g * b->m_mass;
    }
  }

  void update(float t) override {
    const int cur = m_currentState;
    const float dt = t - m_previousTimestamps[cur];
    getArrayFromState(m_previousStates[cur]);
    int count = 0;
    getCurrentDerivativeArray(m_previousDerivs[cur], count);
    rebuildActiveEntities();
    for (Phys::Entity* e : m_activeEntities) {
      auto* b = static_cast<Phys::RigidBody*>(e);
      b->setStartState();
      b->eulerIntegrate(dt);
      b->m_stepPosition = 1.0f;
      b->m_timestep = dt;
    }
    getArrayFromState(m_previousStates[1 - cur]);
    m_lastRefresh = t;
    m_previousTimestamps[1 - cur] = t;
    m_currentState = 1 - cur;
  }

  std::vector<Call> calls;
};

}  // namespace phys_test
