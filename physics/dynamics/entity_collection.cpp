// Phys::EntityCollection (see entity_collection.h).
#include "physics/dynamics/entity_collection.h"

#include <algorithm>

#include "physics/dynamics/action.h"
#include "physics/dynamics/entity.h"
#include "physics/dynamics/subspace.h"

namespace Phys {

namespace {

// Keeps a subspace's entities and sorted actions in step with two saved-state slots, so that a
// step can be undone. addEntity and addAction register the collection with what they list, and the
// id given there routes a later GOING_AWAY through onNotify to the matching drop. Adding or
// dropping an entity ends in init, which sizes both slots again and discards what they held.
// During a step, evaluateActions tolerates a list that changes under it.
int slotIndex(int32_t current) { return current == 1 ? 1 : 0; }

}  // namespace

EntityCollection::EntityCollection(EntityType type)
    : m_type(type),
      m_previousTimestamps{0.0f, 0.0f},
      m_lastRefresh(0.0f),
      m_savedStates(1),
      m_currentState(0),
      m_parent(nullptr) {}

EntityCollection::~EntityCollection() {
  // Entities outlive their collection: none may keep pointing at it.
  for (Entity* e : m_entities)
    if (e->m_collection == this) e->m_collection = nullptr;
  destroyReferences();
  // The qualified name fixes which version runs, since overrides in a derived class are out of
  // reach during this destructor.
  EntityCollection::deallocatePreviousStates();
  m_entities.clear();
  m_activeEntities.clear();
  m_actionList.clear();
  notifyDependants(GOING_AWAY);
}

bool EntityCollection::rollBack() {
  // With slot 1 current at 0.02 s and slot 0 stamped 0.01 s, this selects slot 0 and the clock
  // returns to 0.01 s. A second call would flip forward again.
  m_currentState = 1 - slotIndex(m_currentState);
  Differentiable& system = *this;
  system.setStateFromArray(m_previousStates[m_currentState]);
  // Loading a state clears the forces; the slot's derivatives hold the forces
  // of the step's start, which a retried step needs (gravity, actions).
  system.setDerivativesFromArray(m_previousDerivs[m_currentState]);
  m_lastRefresh = m_previousTimestamps[m_currentState];
  return true;
}

void EntityCollection::update(float) {}

void EntityCollection::updateBoundingVolumes() {}

void EntityCollection::allocatePreviousStates() {
  int n = 0;
  for (int i = 0; i < static_cast<int>(m_entities.size()); ++i) n += numVariables(i);
  for (int slot = 0; slot < 2; ++slot) {
    m_previousStates[slot].resize(n);
    m_previousDerivs[slot].resize(n);
  }
}

void EntityCollection::deallocatePreviousStates() {
  for (int slot = 0; slot < 2; ++slot) {
    m_previousStates[slot].resize(0);
    m_previousDerivs[slot].resize(0);
  }
}

void EntityCollection::evaluateActions(float t) {
  if (m_parent == nullptr) return;
  applyGravity(m_parent->getGravity());
  // An action's apply may remove actions from this list (or go away itself),
  // so each step re-finds the action just applied instead of trusting an index.
  for (std::size_t i = 0; i < m_actionList.size();) {
    Action* action = m_actionList[i].m_action;
    action->apply(*m_parent, t);
    // If B in the list A, B, C removes A, B is found at 0 and i becomes 1, which is C; stepping
    // from the old index would skip C.
    std::size_t pos = 0;
    while (pos < m_actionList.size() && m_actionList[pos].m_action != action) ++pos;
    // Until this search succeeds the pointer is only compared, never dereferenced, because the
    // action may already be destroyed.
    if (pos == m_actionList.size()) continue;  // it went away; the next item slid into place i
    action->m_lastRefresh = t;
    i = pos + 1;
  }
}

void EntityCollection::applyGravity(const Vector3&) {}

void EntityCollection::init() {
  deallocatePreviousStates();
  allocatePreviousStates();
}

void EntityCollection::addEntity(Entity* e) {
  if (e == nullptr) return;
  if (std::find(m_entities.begin(), m_entities.end(), e) != m_entities.end()) return;
  m_entities.push_back(e);
  e->m_collection = this;
  // Appending to both lists keeps the active one in entity order, which findBrokenInvariant
  // checks.
  if (e->isActive()) m_activeEntities.push_back(e);
  if (!e->checkCycle(this)) e->m_dependants.emplace_back(0, this);
  // The entity must already be listed here, because init adds up numVariables over m_entities.
  init();
}

void EntityCollection::addAction(Action* a, int priority) {
  if (a == nullptr) return;
  m_actionList.push_back(ActionItem{a, priority});
  // Sorting on insertion lets evaluateActions simply walk the list from front to back.
  sortActions();
  if (!a->checkCycle(this)) a->m_dependants.emplace_back(1, this);
}

void EntityCollection::removeAction(Action* a) {
  if (a == nullptr) return;
  auto it = std::find_if(m_actionList.begin(), m_actionList.end(),
                         [a](const ActionItem& item) { return item.m_action == a; });
  if (it != m_actionList.end()) m_actionList.erase(it);
  sortActions();
  a->removeAllDependancy(this);
}

void EntityCollection::refresh(float t) {
  m_lastRefresh = t;
  // The current slot is stamped too, so a later rollBack to it restores this time and not an older
  // one.
  m_previousTimestamps[slotIndex(m_currentState)] = t;
}

void EntityCollection::rebuildActiveEntities() {
  m_activeEntities.clear();
  for (Entity* e : m_entities)
    if (e->isActive()) m_activeEntities.push_back(e);
}

int EntityCollection::getNumReferences() const {
  return static_cast<int>(m_entities.size() + m_actionList.size());
}

ReferenceObject* EntityCollection::getReference(int i) const {
  if (i < 0) return nullptr;
  // Entities are numbered first and actions follow: with 3 entities and 2 actions, index 4 is the
  // second action and 5 gives null.
  const std::size_t index = static_cast<std::size_t>(i);
  if (index < m_entities.size()) return m_entities[index];
  if (index - m_entities.size() < m_actionList.size()) return m_actionList[index - m_entities.size()].m_action;
  return nullptr;
}

int EntityCollection::onNotify(ReferenceObject* object, int id, Message message) {
  if (message != GOING_AWAY) return 0;
  if (id == 1) dropAction(object);
  if (id == 0) dropEntity(object);
  return 0;
}

void EntityCollection::dropAction(ReferenceObject* action) {
  // Every item of an action that goes away, so that none is left dangling.
  m_actionList.erase(std::remove_if(m_actionList.begin(), m_actionList.end(),
                                    [action](const ActionItem& item) {
                                      return static_cast<ReferenceObject*>(item.m_action) == action;
                                    }),
                     m_actionList.end());
  sortActions();
  action->removeAllDependancy(this);
}

void EntityCollection::dropEntity(ReferenceObject* object) {
  auto it = std::find_if(m_entities.begin(), m_entities.end(),
                         [object](Entity* e) { return static_cast<ReferenceObject*>(e) == object; });
  if (it == m_entities.end()) return;
  // The pointer is copied out because erase invalidates the iterator. It is still written through
  // below, which works during destruction because Entity sends its notice from its own destructor.
  Entity* e = *it;
  m_entities.erase(it);
  m_activeEntities.erase(std::remove(m_activeEntities.begin(), m_activeEntities.end(), e), m_activeEntities.end());
  // A living entity leaves the world this way: it belongs to no collection now.
  if (e->m_collection == this) e->m_collection = nullptr;
  // This follows the erase so that the slots are sized for the remaining entities only.
  init();
  object->removeAllDependancy(this);
}

void EntityCollection::sortActions() {
  // Selection sort: for each position, swap the first item of lowest priority
  // among the rest into it. Lists of one priority keep their order.
  const std::size_t n = m_actionList.size();
  // Writing i + 1 < n avoids n - 1, which would wrap to a huge unsigned value for an empty list.
  // With mixed priorities a swap can reorder equals: A2, B2, C1 becomes C1, B2, A2.
  for (std::size_t i = 0; i + 1 < n; ++i) {
    std::size_t lowest = i;
    for (std::size_t j = i + 1; j < n; ++j)
      if (m_actionList[j] < m_actionList[lowest]) lowest = j;
    if (lowest != i) std::swap(m_actionList[i], m_actionList[lowest]);
  }
}

const char* EntityCollection::findBrokenInvariant() const {
  if (m_currentState != 0 && m_currentState != 1) return "current slot is neither 0 nor 1";
  for (std::size_t i = 0; i < m_entities.size(); ++i) {
    if (m_entities[i] == nullptr) return "null entity listed";
    if (m_entities[i]->m_collection != this) return "listed entity names another collection";
    for (std::size_t j = i + 1; j < m_entities.size(); ++j)
      if (m_entities[i] == m_entities[j]) return "entity listed twice";
  }
  // Both lists are walked once, and next moves past each match, so a repeated active entity fails
  // as well. For entities A, B, C, the active list A, C passes and C, A does not. Membership and
  // order are tested here, not the active flag.
  std::size_t next = 0;
  for (const Entity* e : m_activeEntities) {
    while (next < m_entities.size() && m_entities[next] != e) ++next;
    if (next == m_entities.size()) return "active list is not an ordered subset of the entities";
    ++next;
  }
  int n = 0;
  for (int i = 0; i < static_cast<int>(m_entities.size()); ++i) n += numVariables(i);
  for (int slot = 0; slot < 2; ++slot)
    if (m_previousStates[slot].getSize() != n || m_previousDerivs[slot].getSize() != n)
      return "saved states are not sized for the entities";
  // Comparing neighbours is enough to prove the whole list ascending; equal priorities pass.
  for (std::size_t i = 1; i < m_actionList.size(); ++i)
    if (m_actionList[i] < m_actionList[i - 1]) return "actions out of priority order";
  return nullptr;
}

}  // namespace Phys
