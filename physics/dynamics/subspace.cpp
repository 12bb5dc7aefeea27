// Phys::Subspace and Phys::World (see subspace.h).
#include "physics/dynamics/subspace.h"

#include <algorithm>

#include "physics/collide/detector/detector_interface.h"
#include "physics/dynamics/complex_friction_resolver.h"
#include "physics/dynamics/deactivation.h"
#include "physics/dynamics/entity_collection.h"
#include "physics/dynamics/events.h"
#include "physics/dynamics/frictionless_resolver.h"
#include "physics/dynamics/perf_timer.h"
#include "physics/dynamics/step_action.h"
#include "platform/kernel/timing_zones.h"

namespace Phys {

namespace {

// s: the shortest retried step, and how close to the target counts as there.
constexpr float kMinStep = 1e-5f;
// Counted per tryStep call, not per sub-step: once 30 are used up, each later sub-step of that
// call accepts its first result, overlapping or not.
constexpr int kMaxRetries = 30;

// The function-local static registers the timer on first use and keeps its index, so repeated
// calls do not create a second timer of the same name.
int totalTimer() {
  static const int index = ITimerBank::getInstance()->newTimer("Total");
  return index;
}
int dynamicsTimer() {
  static const int index = ITimerBank::getInstance()->newTimer("Dynamics");
  return index;
}
int detectionTimer() {
  static const int index = ITimerBank::getInstance()->newTimer("Detection");
  return index;
}

// Compares addresses only and never dereferences object, which may be in the middle of its
// destruction. An object that is not listed leaves the list unchanged.
template <typename T>
void eraseFirst(std::vector<T*>& list, const ReferenceObject* object) {
  const auto it = std::find_if(list.begin(), list.end(),
                               [object](T* item) { return static_cast<const ReferenceObject*>(item) == object; });
  if (it != list.end()) list.erase(it);
}

}  // namespace

Subspace::Subspace()
    : m_active(true),
      m_gravity(0.0f, -9.8f, 0.0f),
      m_eventDelegator(nullptr),
      m_lastTime(0.0f),
      m_midIntegration(false),
      m_deltaT(0.0f),
      m_collisionDetector(nullptr),
      m_RRResolver(nullptr),
      m_deactivator(nullptr) {
  // Deletes whatever m_RRResolver holds, so the initialiser list must have set it to null first.
  setRRResolverType(COMPLEXFRICTION);
  m_eventDelegator = new EventDelegator();
  m_deactivator = new SpatialDeactivator(5.0f, 0.1f);
  addStepAction(m_deactivator);
}

Subspace::~Subspace() {
  // Collections outlive their subspace: none may keep pointing at it.
  for (EntityCollection* c : m_entityCollections)
    if (c->getSubspace() == this) c->setSubspace(nullptr);
  destroyReferences();
  notifyDependants(GOING_AWAY);
  delete m_eventDelegator;
  m_eventDelegator = nullptr;
  delete m_RRResolver;
  m_RRResolver = nullptr;
  // The member is cleared before the delete, so anything reached from the deactivator's destructor
  // sees null here instead of a dying object.
  SpatialDeactivator* deactivator = m_deactivator;
  m_deactivator = nullptr;
  delete deactivator;
  // These lists hold borrowed pointers, so clearing them frees nothing; the one owned step action,
  // the deactivator, is already deleted.
  m_entityCollections.clear();
  m_zOrderActions.clear();
  m_stepActions.clear();
}

StepAction* Subspace::addStepAction(StepAction* a) {
  if (a == nullptr) return a;
  // Refusing a duplicate keeps stepApply at one call per outer step for each action.
  if (std::find(m_stepActions.begin(), m_stepActions.end(), a) != m_stepActions.end()) return a;
  m_stepActions.push_back(a);
  // The id stored here comes back in onNotify and selects the list to clean. If checkCycle returns
  // true, the action stays listed but no dependency is recorded.
  if (!a->checkCycle(this)) a->m_dependants.emplace_back(STEP_ACTION_ID, this);
  return a;
}

void Subspace::addEntityCollection(EntityCollection* c, bool atFront) {
  if (c == nullptr) return;
  c->setSubspace(this);
  m_entityCollections.push_back(c);
  if (!c->checkCycle(this)) c->m_dependants.emplace_back(COLLECTION_ID, this);
  // Only the new last element moves: A, B, C with C just appended becomes C, A, B.
  if (atFront) std::rotate(m_entityCollections.begin(), m_entityCollections.end() - 1, m_entityCollections.end());
}

void Subspace::registerCallbackObject(EventCallback* cb, int eventId) {
  m_eventDelegator->registerCallbackObject(cb, eventId);
}

void Subspace::setPenetrationEventPipe(EventPipe* pipe) {
  if (m_collisionDetector != nullptr) m_collisionDetector->setPenetrationEventPipe(pipe);
}

void Subspace::setEntityActive(Entity* e, bool active) {
  if (m_collisionDetector == nullptr || e == nullptr) return;
  if (active)
    m_collisionDetector->activateEntity(e);
  else
    m_collisionDetector->deactivateEntity(e);
}

// The new resolver is built before the old one is deleted, and an unknown type returns before
// either happens, so a working resolver is kept.
void Subspace::setRRResolverType(RRResolverType t) {
  RRResolver* resolver = nullptr;
  switch (t) {
    case NAIVE:
      resolver = new NaiveResolver();
      break;
    case FRICTIONLESS:
      resolver = new FrictionlessRRResolver();
      break;
    case SIMPLEFRICTION:
      resolver = new SimpleFrictionRRResolver();
      break;
    case COMPLEXFRICTION:
      resolver = new ComplexFrictionRRResolver();
      break;
    default:
      return;
  }
  delete m_RRResolver;
  m_RRResolver = resolver;
}

bool Subspace::detect(bool flag) {
  if (m_collisionDetector == nullptr) return false;
  // Without the reset, pairs from an earlier pass would still count in the result below.
  m_collisionDetector->resetCollisionLists();
  m_collisionDetector->collide(flag);
  return !m_collisionDetector->getInterpenetrations().empty();
}

void Subspace::resolve() {
  if (m_RRResolver == nullptr || m_collisionDetector == nullptr) return;
  m_RRResolver->resolve(m_collisionDetector->getRRCollisionList(), m_collisionDetector->getTolerance());
}

void Subspace::applyStepActions() {
  // A step action may go away while applied (the subspace then drops it):
  // re-find the one just applied instead of trusting an index.
  for (std::size_t i = 0; i < m_stepActions.size();) {
    StepAction* action = m_stepActions[i];
    action->stepApply(*this, m_lastTime);
    const auto it = std::find(m_stepActions.begin(), m_stepActions.end(), action);
    // With A, B, C and i = 1: if B removes itself it is not found, i stays 1 and C is next; if B
    // removes A, B is found at 0 and i becomes 1, again C.
    i = it == m_stepActions.end() ? i : static_cast<std::size_t>(it - m_stepActions.begin()) + 1;
  }
}

void Subspace::stepTo(float t, int n) {
  // No step for n <= 0 (and no division by it); the step actions still run.
  if (n > 0) m_deltaT = (t - m_lastTime) / static_cast<float>(n);
  // From 1.0 to 1.1 s with n = 2 the targets are about 1.05 and 1.1. If t is not later than the
  // clock, the step is zero or negative and tryStep returns at once.
  for (int i = 0; i < n; ++i) tryStep(m_lastTime + m_deltaT);
  applyStepActions();
}

// Leaves m_lastTime alone, so tryStep can roll back and call this again from the same start with a
// smaller dt. Bounding volumes come last because the z-order actions may still change what they
// enclose.
void Subspace::integrate(float dt) {
  const float t = m_lastTime + dt;
  m_midIntegration = true;
  for (std::size_t i = 0; i < m_entityCollections.size(); ++i) m_entityCollections[i]->update(t);
  m_midIntegration = false;
  for (std::size_t i = 0; i < m_zOrderActions.size(); ++i) m_zOrderActions[i]->apply(*this, t);
  for (std::size_t i = 0; i < m_entityCollections.size(); ++i) m_entityCollections[i]->updateBoundingVolumes();
}

void Subspace::evaluateActions(float t) {
  for (std::size_t i = 0; i < m_entityCollections.size(); ++i) m_entityCollections[i]->evaluateActions(t);
}

void Subspace::refreshCollections(float target) {
  for (std::size_t i = 0; i < m_entityCollections.size(); ++i) m_entityCollections[i]->refresh(target);
}

void Subspace::tryStep(float target) {
  // Written as a negation so that a NaN target also returns here.
  if (!(m_lastTime < target)) return;
  if (!m_active) {
    refreshCollections(target);
    m_lastTime = target;
    return;
  }

  ITimerBank* timers = ITimerBank::getInstance();
  const int dynamics = dynamicsTimer();
  const int detection = detectionTimer();
  timers->start(dynamics);
  DetectorInterface* detector = m_collisionDetector;
  float dt = target - m_lastTime;
  int retries = 0;
  if (detector != nullptr) detector->rebuildInactivePhantomPairs();
  // Starts at the full tolerance and is never reset within the call, so later sub-steps go on from
  // the reduced value: 0.1 gives 0.05, 0.025 and so on.
  float threshold = detector != nullptr ? detector->getTolerance() : 0.0f;

  while (true) {
    // Runs once per accepted sub-step, outside the retry loop, on the contacts left by the latest
    // detection pass.
    resolve();
    bool penetrating = false;
    while (true) {
      // Each pass, the first of a retry included, looks for deeper overlaps at half the last threshold.
      threshold *= 0.5f;
      if (detector != nullptr) detector->setPenetrationThreshold(threshold);
      integrate(dt);

      // Dynamics is paused while detection runs, so the same time is not charged to both timers.
      timers->stop(dynamics);
      timers->start(detection);
      penetrating = detect(false);
      timers->stop(detection);
      timers->start(dynamics);

      // The pass is accepted when nothing overlaps, when dt is already at the minimum, or when the
      // retries are spent. Without a detector, detect returns false and the first pass is
      // accepted.
      if (!(penetrating && dt > kMinStep && retries < kMaxRetries)) break;
      // Must come before the next integrate, which would otherwise start from the overlapping
      // state.
      for (std::size_t i = 0; i < m_entityCollections.size(); ++i) m_entityCollections[i]->rollBack();
      dt *= 0.5f;
      // A step of 0.000016 s would halve to 0.000008 s and is raised to 0.00001 s; the next pass
      // then fails the dt test above and ends the retries.
      if (dt < kMinStep) dt = kMinStep;
      ++retries;
    }

    // True only when detect found a detector, so the pointer needs no null check here.
    if (penetrating) {
      // Accepted as it is: report the pairs found at the accepted positions.
      detector->resetCollisionLists();
      detector->collide(false);
      detector->handleNewInterpenetrations();
    }
    // Takes the accepted end time explicitly because the clock moves only on the next line.
    evaluateActions(m_lastTime + dt);
    m_lastTime += dt;
    const float remaining = target - m_lastTime;
    // A remainder under the minimum step is absorbed by moving the clock to the target, so no
    // sliver step is integrated for it.
    if (remaining < kMinStep) m_lastTime = target;
    if (!(m_lastTime < target)) break;
    // The next sub-step tries the whole remainder: after 0.004 s of a 0.016 s step is accepted, it
    // starts at 0.012 s, not 0.004 s.
    dt = remaining;
  }

  if (detector != nullptr) detector->firePhantomEvents();
  timers->stop(dynamics);
}

int Subspace::getNumReferences() const {
  return static_cast<int>(m_entityCollections.size() + m_zOrderActions.size() + m_stepActions.size());
}

// The index runs over the three lists laid end to end, in the order getNumReferences adds them.
// With 2 collections, no z-order actions and 3 step actions, index 3 becomes 1 in the step
// actions. Out of range gives null.
ReferenceObject* Subspace::getReference(int i) const {
  if (i < 0) return nullptr;
  std::size_t index = static_cast<std::size_t>(i);
  if (index < m_entityCollections.size()) return m_entityCollections[index];
  index -= m_entityCollections.size();
  if (index < m_zOrderActions.size()) return m_zOrderActions[index];
  index -= m_zOrderActions.size();
  if (index < m_stepActions.size()) return m_stepActions[index];
  return nullptr;
}

int Subspace::onNotify(ReferenceObject* object, int id, Message message) {
  if (message != GOING_AWAY) return 0;
  if (id == COLLECTION_ID) {
    // Every occurrence: a collection added twice must not be left dangling.
    m_entityCollections.erase(
        std::remove_if(m_entityCollections.begin(), m_entityCollections.end(),
                       [object](EntityCollection* c) { return static_cast<ReferenceObject*>(c) == object; }),
        m_entityCollections.end());
  } else if (id == ZORDER_ACTION_ID) {
    eraseFirst(m_zOrderActions, object);
  } else if (id == STEP_ACTION_ID) {
    // One removal is enough, since addStepAction refuses duplicates.
    eraseFirst(m_stepActions, object);
  } else {
    return 0;
  }
  object->removeAllDependancy(this);
  return 0;
}

void World::stepTo(float t, int n) {
  const TimingZoneScope zone(TimingZone::Physics);
  ITimerBank* timers = ITimerBank::getInstance();
  const int total = totalTimer();
  timers->start(total);
  // Set before the subspaces step, so code running inside a step already reads the target time
  // here.
  m_currentTime = t;
  for (std::size_t i = 0; i < m_subspaces.size(); ++i) m_subspaces[i]->stepTo(t, n);
  timers->stop(total);
}

}  // namespace Phys
