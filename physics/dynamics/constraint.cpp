// Phys::Constraint and Phys::AngularConstraint1D (see constraint.h).
#include "physics/dynamics/constraint.h"

#include <new>

#include "physics/dynamics/bike_roll_constraint.h"
#include "physics/dynamics/rigid_body.h"

namespace Phys {

// Ties rigid bodies to a core constraint that lives inside a solver's system. Construction only
// registers the object with its non-null bodies; the core appears once internalInit is given a
// system, while the same function called with null just refreshes a core that already exists. Both
// ways out, the destructor and a body's GOING_AWAY, withdraw from the bodies, tell the dependants
// and then drop the core. A null m_internal_constraint means no core exists, and the setters rely
// on that.
Constraint::Constraint(RigidBody* a, RigidBody* b, ConstraintType type)
    : m_internal_constraint(nullptr), m_type(type), m_bodies{a, b}, m_tau(1.0f), m_strength(1.0f) {
  for (RigidBody* body : m_bodies)
    if (body != nullptr && !body->checkCycle(this)) body->m_dependants.emplace_back(0, this);
}

Constraint::~Constraint() {
  destroyReferences();
  notifyDependants(GOING_AWAY);
  // Left in its system, the core constraint would go on correcting a body it
  // no longer hears about.
  Constraint::internalDeInit();
}

int Constraint::getNumReferences() const { return (m_bodies[0] != nullptr ? 1 : 0) + (m_bodies[1] != nullptr ? 1 : 0); }

// When the first body is null, index 0 yields the second: bodies {null, b} count as 1 reference,
// and index 0 gives b.
ReferenceObject* Constraint::getReference(int i) const {
  if (i != 0) return m_bodies[1];
  return m_bodies[0] != nullptr ? m_bodies[0] : m_bodies[1];
}

int Constraint::onNotify(ReferenceObject*, int, Message message) {
  if (message != GOING_AWAY) return 0;
  for (RigidBody* body : m_bodies)
    if (body != nullptr) body->removeAllDependancy(this);
  destroyReferences();
  notifyDependants(GOING_AWAY);
  // Cleared only after the notification, because a solver that hears it runs removeConstraint,
  // which reads m_bodies to take them out of its group.
  m_bodies[0] = nullptr;
  m_bodies[1] = nullptr;
  // A solver that heard the news has done this already.
  internalDeInit();
  return 0;
}

void Constraint::internalDeInit() {
  ph_Constraint* core = m_internal_constraint;
  // Cleared before the delete, so the core's destructor finds that the slot no longer points at
  // it; a second call deletes null, which does nothing.
  m_internal_constraint = nullptr;
  delete core;
}

void Constraint::applyChanges() {
  if (m_internal_constraint != nullptr) internalInit(nullptr);
}

AngularConstraint1D::AngularConstraint1D(RigidBody* body)
    : Constraint(body, nullptr, PH_CONSTRAINT_ANGULAR1D),
      m_dir_os{Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f)},
      m_up_ws(0.0f, 0.0f, 0.0f) {}

void AngularConstraint1D::setAxis(const Vector3& up, const Vector3& impulseAxis, const Vector3& measuredDir) {
  m_up_ws = up;
  m_dir_os[0] = impulseAxis;
  m_dir_os[1] = measuredDir;
  applyChanges();
}

void AngularConstraint1D::setAngle(float angle) {
  if (m_internal_constraint == nullptr) return;
  static_cast<ph_Bike_Roll_Constraint*>(m_internal_constraint)->set_roll_angle(angle);
}

void AngularConstraint1D::internalInit(ph_Local_Constraint_System* system) {
  ph_Bike_Roll_BP bp;
  bp.m_tau = m_tau;
  bp.m_strength = m_strength;
  bp.m_impulse_axis = m_dir_os[0];
  bp.m_measured_dir = m_dir_os[1];
  bp.m_up = m_up_ws;
  if (m_internal_constraint != nullptr) {
    m_internal_constraint->init_constraint(&bp);
    return;
  }
  // Nothing to build in, or no body left to hold.
  if (system == nullptr || m_bodies[0] == nullptr) return;
  ph_Bike_Roll_Constraint* core = new (std::nothrow) ph_Bike_Roll_Constraint(system, bp, m_bodies[0]);
  if (core == nullptr) return;
  core->m_front_end_slot = &m_internal_constraint;
  m_internal_constraint = core;
}

}  // namespace Phys
