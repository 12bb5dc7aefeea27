// Phys::Constraint and Phys::AngularConstraint1D: the front end of the
// constraint system, the objects an application builds and a constraint
// solver takes in.
//
// A constraint ties one or two rigid bodies (the second may be null: tied to
// the world) and is a dependant of each, so it hears when one goes away; it
// then detaches from both and tells its own dependants (its solver). It does
// no maths itself: a solver's `internalInit` makes it build its core
// constraint in the solver's ph_Local_Constraint_System, and `internalDeInit`
// deletes that core constraint again. `m_tau` and `m_strength` reach the core
// only through `internalInit` (from `applyChanges` or `setAxis`); later writes
// change nothing until then. Every rebuild resets the target angle to 0, so
// `setAngle` comes after `setAxis` or `applyChanges`. The core constraint
// never outlives its front end, and a system deleting it first clears the
// front end's pointer.
#pragma once

#include <cstdint>

#include "physics/dynamics/reference_object.h"
#include "physics/math/vector3.h"

namespace Phys {

class RigidBody;
class ph_Constraint;
class ph_Local_Constraint_System;

enum ConstraintType : int32_t {
  PH_CONSTRAINT_ERROR = 0,
  PH_CONSTRAINT_POINTTOPOINT = 1,
  PH_CONSTRAINT_HINGE = 2,
  PH_CONSTRAINT_STIFFSPRING = 3,
  PH_CONSTRAINT_PRISMATIC = 4,
  PH_CONSTRAINT_CARWHEEL = 5,
  PH_CONSTRAINT_LIMITEDPOINTTOPOINT = 6,
  PH_CONSTRAINT_RAGDOLL = 7,
  PH_CONSTRAINT_ANGULAR1D = 8,
  PH_CONSTRAINT_LAST = 9
};

class Constraint : public PhysObject {
 public:
  Constraint(RigidBody* a, RigidBody* b, ConstraintType type);
  // Withdraws from the bodies, tells its dependants, then deletes its core constraint.
  ~Constraint() override;
  Constraint(const Constraint&) = delete;
  Constraint& operator=(const Constraint&) = delete;

  // The non-null bodies, in order.
  int getNumReferences() const override;
  ReferenceObject* getReference(int i) const override;
  // A body going away: detach from both, tell the dependants, drop the core constraint.
  int onNotify(ReferenceObject* object, int id, Message message) override;

  // Builds (or re-initialises) the core constraint in `system`.
  virtual void internalInit(ph_Local_Constraint_System* system) = 0;
  // Deletes the core constraint (it leaves its system).
  virtual void internalDeInit();
  // Rebuilds an existing core constraint from the current fields.
  void applyChanges();

  ph_Constraint* m_internal_constraint;  // null until internalInit and after internalDeInit
  ConstraintType m_type;
  RigidBody* m_bodies[2];  // the second may be null
  float m_tau;             // stiffness of the position correction
  float m_strength;        // weight of the velocity correction
};

class AngularConstraint1D : public Constraint {
 public:
  explicit AngularConstraint1D(RigidBody* body);
  ~AngularConstraint1D() override = default;

  // Up vector (world axes), impulse axis and measured direction (body axes);
  // rebuilds an existing core constraint.
  void setAxis(const Vector3& up, const Vector3& impulseAxis, const Vector3& measuredDir);
  // The target roll angle (radians); ignored until the constraint is initialised.
  void setAngle(float angle);
  void internalInit(ph_Local_Constraint_System* system) override;

  Vector3 m_dir_os[2];  // body axes: the impulse axis, the measured direction
  Vector3 m_up_ws;      // world axes
};

}  // namespace Phys
