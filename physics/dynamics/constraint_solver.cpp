// Phys::FastConstraintSolver (see constraint_solver.h).
#include "physics/dynamics/constraint_solver.h"

#include <algorithm>

#include "physics/dynamics/constraint.h"
#include "physics/dynamics/constraint_core.h"
#include "physics/dynamics/deactivation.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/dynamics/subspace.h"

namespace Phys {

namespace {

// Runs a set of constraints as one action and lets their movable bodies sleep together.
// addConstraint builds the core in the shared system, subscribes to the constraint and enters its
// bodies in the group; removeConstraint takes the same steps back. apply registers the group
// deactivator on its first call, then solves one step if the group is awake and the step length is
// positive. The constraint list, the core system and the group therefore have to change together,
// through those two functions.
constexpr float kGroupThreshold = 10.0f;

// Used when adding and when removing; a body must give the same answer both times, or its
// keep-awake count is raised without being lowered again.
bool grouped(const RigidBody* body) { return body != nullptr && !body->isFixed(); }

}  // namespace

FastConstraintSolver::Implementation::Implementation()
    : m_constraintSystem(new ph_Local_Constraint_System(nullptr, nullptr)),
      m_groupDeactivator(new GroupDeactivator()),
      m_addedToSubspace(false) {
  m_groupDeactivator->setDeactivationThreshold(kGroupThreshold);
}

FastConstraintSolver::Implementation::~Implementation() {
  // Deleting the system deletes the core constraints left in it (each clears
  // its front end's pointer); the group deactivator announces GOING_AWAY, so
  // its subspace drops it.
  delete m_constraintSystem;
  m_constraintSystem = nullptr;
  delete m_groupDeactivator;
  m_groupDeactivator = nullptr;
}

FastConstraintSolver::FastConstraintSolver() : m_impl(std::make_unique<Implementation>()) {}

FastConstraintSolver::~FastConstraintSolver() {
  // m_impl is null from here on, so nothing below may lead back into apply or addConstraint.
  m_impl.reset();
  destroyReferences();
  notifyDependants(GOING_AWAY);
  m_constraints.clear();
}

void FastConstraintSolver::apply(Subspace& subspace, float) {
  if (!m_impl->m_addedToSubspace) {
    subspace.addStepAction(m_impl->m_groupDeactivator);
    m_impl->m_addedToSubspace = true;
  }
  if (!m_impl->m_groupDeactivator->isActive()) return;
  // A subspace that has taken no outer step has no step length: solving over
  // 0 s would divide by it and write infinities into the bodies.
  if (!(subspace.m_deltaT > 0.0f)) return;
  ph_PSI_Info info;
  info.m_reserved = 0;
  // The step comes from the subspace, not from the time argument: m_deltaT 0.02 and m_lastTime 1.0
  // give an inverse of 50 and a span from 1.0 to 1.02.
  info.m_delta_time = subspace.m_deltaT;
  info.m_inv_delta_time = 1.0f / subspace.m_deltaT;
  info.m_time_start = subspace.m_lastTime;
  info.m_time_end = subspace.m_lastTime + subspace.m_deltaT;
  m_impl->m_constraintSystem->apply_effector_PSI(info, nullptr);
}

void FastConstraintSolver::addConstraint(Constraint* c) {
  if (c == nullptr) return;
  m_constraints.push_back(c);
  c->internalInit(m_impl->m_constraintSystem);
  if (!c->checkCycle(this)) c->m_dependants.emplace_back(0, this);
  for (RigidBody* body : c->m_bodies) {
    if (!grouped(body)) continue;
    m_impl->m_groupDeactivator->addRigidBody(body);
    // This is a count, so a body shared by two constraints is raised twice and stays out of the
    // spatial deactivator until both are removed.
    body->setNeverDeactivate(true);
  }
}

void FastConstraintSolver::removeConstraint(Constraint* c) {
  const auto it = std::find(m_constraints.begin(), m_constraints.end(), c);
  if (it == m_constraints.end()) return;
  // c is a copy of the pointer, so it stays usable although the erase invalidates the iterator
  // that onNotify took it from.
  m_constraints.erase(it);
  c->removeAllDependancy(this);
  c->internalDeInit();
  std::vector<RigidBody*>& group = m_impl->m_groupDeactivator->m_rigidBodies;
  for (RigidBody* body : c->m_bodies) {
    if (!grouped(body)) continue;
    const auto entry = std::find(group.begin(), group.end(), body);
    if (entry != group.end()) group.erase(entry);
    body->setNeverDeactivate(false);
  }
}

void FastConstraintSolver::setDeactivationThreshold(float threshold) {
  m_impl->m_groupDeactivator->setDeactivationThreshold(threshold);
}

ReferenceObject* FastConstraintSolver::getReference(int i) const {
  if (i < 0 || i >= getNumConstraints()) return nullptr;
  return m_constraints[static_cast<std::size_t>(i)];
}

int FastConstraintSolver::onNotify(ReferenceObject* object, int, Message message) {
  if (message != GOING_AWAY) return 0;
  const auto it = std::find_if(m_constraints.begin(), m_constraints.end(),
                               [object](Constraint* c) { return static_cast<ReferenceObject*>(c) == object; });
  // The constraint may be in its destructor at this point, but its base part and m_bodies are
  // still alive, which is all removeConstraint uses.
  if (it != m_constraints.end()) removeConstraint(*it);
  // Only a notice leads to this announcement; emptying the solver through removeConstraint
  // directly tells nobody.
  if (m_constraints.empty()) {
    destroyReferences();
    notifyDependants(GOING_AWAY);
  }
  return 0;
}

}  // namespace Phys
