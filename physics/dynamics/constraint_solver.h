// Phys::ConstraintSolver and Phys::FastConstraintSolver: the action that
// solves joints (Phys::Constraint, constraint.h) during every inner step.
//
// A FastConstraintSolver is added to a rigid collection as an action and
// given constraints. It builds each constraint's core constraint in its one
// ph_Local_Constraint_System and, each time the collection evaluates its
// actions, runs one step of that system over the subspace's outer step
// (`m_deltaT`, s) from `m_lastTime`. Its constrained bodies (fixed ones
// excepted) form a group deactivator, which the first subspace that applies
// the solver runs as a step action: the group sleeps and wakes as a whole,
// each body is kept from the spatial deactivator by its keep-awake count, and
// while the group sleeps nothing is solved. The solver is a dependant of its
// constraints: a constraint that goes away is removed, and when none is left
// the solver itself announces GOING_AWAY (it is not deleted). It owns the
// constraint system and the group deactivator, not the constraints.
#pragma once

#include <memory>
#include <vector>

#include "physics/dynamics/action.h"

namespace Phys {

class Constraint;
class GroupDeactivator;
class ph_Local_Constraint_System;

class ConstraintSolver : public Action {
 public:
  virtual void addConstraint(Constraint* c) = 0;
  virtual void removeConstraint(Constraint* c) = 0;
  virtual int getNumConstraints() const = 0;
  virtual Constraint* getConstraint(int i) const = 0;
};

class FastConstraintSolver : public ConstraintSolver {
 public:
  struct Implementation {
    Implementation();
    ~Implementation();
    Implementation(const Implementation&) = delete;
    Implementation& operator=(const Implementation&) = delete;

    ph_Local_Constraint_System* m_constraintSystem;  // owned, without an environment
    GroupDeactivator* m_groupDeactivator;            // owned, threshold 10
    bool m_addedToSubspace;                          // the group deactivator is a step action
  };

  FastConstraintSolver();
  ~FastConstraintSolver() override;

  void apply(Subspace& subspace, float time) override;
  void addConstraint(Constraint* c) override;
  // Nothing happens for a constraint the solver does not hold.
  void removeConstraint(Constraint* c) override;
  int getNumConstraints() const override { return static_cast<int>(m_constraints.size()); }
  Constraint* getConstraint(int i) const override { return m_constraints[static_cast<std::size_t>(i)]; }
  // Scales the group's rest tolerances (0: the group never sleeps).
  void setDeactivationThreshold(float threshold);

  int getNumReferences() const override { return getNumConstraints(); }
  ReferenceObject* getReference(int i) const override;
  int onNotify(ReferenceObject* object, int id, Message message) override;

  std::unique_ptr<Implementation> m_impl;
  std::vector<Constraint*> m_constraints;  // in order of addition; not owned
};

}  // namespace Phys
