// Phys::EntityCollection: the simulated objects of one kind that a subspace
// integrates together, with the actions that apply forces to them, the
// double-buffered saved states that make a step undoable, and the clock of the
// last integrated time (s). It is also the Differentiable an ODE solver
// integrates; the concrete collection (rigid bodies) defines the array layout.
//
// Entities and actions are not owned. The collection registers as a dependant
// of each entity (id 0) and action (id 1) and forgets them when they announce
// GOING_AWAY. An entity's `m_collection` names this collection exactly while
// it is listed here: set on `addEntity`, cleared when the entity is dropped and
// when the collection is destroyed, so no entity is left pointing at a
// collection that no longer holds it.
//
// Saved states: slot `m_currentState` holds the state at `m_lastRefresh`; an
// integrator writes the state it reaches into the other slot and flips.
// `rollBack` flips back and reloads that slot's state and then its saved
// derivatives, so a retried step starts with the forces it started with.
// Actions run after gravity, in ascending priority (a selection sort, which
// keeps the insertion order of a list of equal priorities). Without a subspace
// `evaluateActions` does nothing. Nothing is reported.
#pragma once

#include <cstdint>
#include <vector>

#include "physics/dynamics/action_item.h"
#include "physics/dynamics/differentiable.h"
#include "physics/dynamics/entity_type.h"
#include "physics/dynamics/reference_object.h"
#include "physics/math/vector3.h"
#include "physics/math/vector_n.h"

namespace Phys {

class Action;
class Entity;
class Subspace;

class EntityCollection : public PhysObject, public Differentiable {
 public:
  explicit EntityCollection(EntityType type);
  ~EntityCollection() override;
  EntityCollection(const EntityCollection&) = delete;
  EntityCollection& operator=(const EntityCollection&) = delete;

  // Flips to the other saved slot, reloads its state and derivatives and
  // takes its time. Returns true.
  virtual bool rollBack();
  // Integrates to time t (s); the base does nothing.
  virtual void update(float t);
  virtual void updateBoundingVolumes();
  // Sizes both slots' states and derivatives to the entities' total of variables (zeros).
  virtual void allocatePreviousStates();
  virtual void deallocatePreviousStates();
  // Gravity from the subspace, then every action's apply at time t (s).
  virtual void evaluateActions(float t);
  // Adds gravity g (m/s^2, world) to the entities' forces; the base does nothing.
  virtual void applyGravity(const Vector3& g);
  // Floats entity i occupies in a state array.
  virtual int numVariables(int i) const = 0;
  // The derivatives of the current state into out; count grows by the variables written.
  virtual void getCurrentDerivativeArray(VectorN& out, int& count) = 0;
  // Re-sizes the saved states for the current entities (their contents are discarded).
  virtual void init();

  Subspace* getSubspace() const { return m_parent; }
  void setSubspace(Subspace* subspace) { m_parent = subspace; }

  // Adds an entity once; it becomes this collection's.
  void addEntity(Entity* e);
  // Adds an action with a priority (lower runs first).
  void addAction(Action* a, int priority);
  // Removes the first item of a and withdraws from a's dependants.
  void removeAction(Action* a);
  // Brings the clock to t (s) without integrating.
  void refresh(float t);
  // Lists the active entities again, in entity order.
  void rebuildActiveEntities();

  int getNumReferences() const override;
  ReferenceObject* getReference(int i) const override;
  int onNotify(ReferenceObject* object, int id, Message message) override;

  // The first broken invariant (entity ownership, active list, saved-state
  // sizes, action order), or null when the collection is consistent.
  const char* findBrokenInvariant() const;

  EntityType m_type;
  std::vector<Entity*> m_entities;        // insertion order; not owned
  std::vector<Entity*> m_activeEntities;  // awake ones, in m_entities order
  float m_previousTimestamps[2];          // s, time of each saved slot
  VectorN m_previousStates[2];
  VectorN m_previousDerivs[2];
  float m_lastRefresh;                    // s
  int32_t m_savedStates;                  // carried, read by nothing
  int32_t m_currentState;                 // 0 or 1: the slot holding the state at m_lastRefresh
  Subspace* m_parent;                     // not owned
  std::vector<ActionItem> m_actionList;   // ascending priority

 private:
  void sortActions();
  void dropAction(ReferenceObject* action);
  void dropEntity(ReferenceObject* entity);
};

}  // namespace Phys
