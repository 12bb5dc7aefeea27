// Phys::InternalCollide: sleeping and waking as the detector sees it. A
// sleeper's contacts with other sleepers or fixed bodies are recorded when it
// goes to sleep; waking it (by contact or by the subspace) wakes everything
// recorded as touching it and queues all their pairs for the narrow phase.
#include <algorithm>

#include "physics/collide/detector/internal_collide.h"
#include "physics/dynamics/entity.h"

namespace Phys {

namespace {

bool wakeable(const Entity* e) { return !e->isActive() && !e->isFixed() && !e->isPinned(); }

template <typename T>
void appendUnique(std::vector<T>& list, const T& item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

}  // namespace

void InternalCollide::updateActivations(ContactList& contacts) {
  // Index access: waking appends nothing to the contacts, but stay safe.
  for (std::size_t i = 0; i < contacts.size(); ++i) {
    Entity* a = contacts[i].m_objectA->m_entity;
    Entity* b = contacts[i].m_objectB->m_entity;
    if (wakeable(a)) {
      recursiveActivateEntity(a);
    } else if (wakeable(b)) {
      recursiveActivateEntity(b);
    }
  }
  const bool deactivated = std::any_of(m_deactivatedEntities.begin(), m_deactivatedEntities.end(),
                                       [](const Entity* e) { return !e->isActive(); });
  const bool activated = std::any_of(m_activatedEntities.begin(), m_activatedEntities.end(),
                                     [](const Entity* e) { return e->isActive(); });
  m_deactivatedEntities.clear();
  m_activatedEntities.clear();
  updateLists(activated, deactivated);
}

void InternalCollide::recursiveActivateEntity(Entity* e) {
  e->setActive(true, false);
  appendUnique(m_activatedEntities, e);
  std::vector<Entity*> wake;
  std::vector<Collidable*> first;
  std::vector<Collidable*> second;
  for (std::size_t i = 0; i < m_inactivePairs.size();) {
    const CollidablePair p = m_inactivePairs[i];
    Entity* ea = p.objectA->m_entity;
    Entity* eb = p.objectB->m_entity;
    if (ea != e && eb != e) {
      ++i;
      continue;
    }
    first.clear();
    second.clear();
    ea->getCollidableList(first);
    eb->getCollidableList(second);
    for (Collidable* x : first)
      for (Collidable* y : second) appendNormalOrder(m_candidatePairs, x, y);
    Entity* other = ea == e ? eb : ea;
    if (wakeable(other)) wake.push_back(other);
    m_inactivePairs[i] = m_inactivePairs.back();
    m_inactivePairs.pop_back();
  }
  for (Entity* w : wake) recursiveActivateEntity(w);
}

void InternalCollide::activateEntity(Entity* e) {
  recursiveActivateEntity(e);
  updateLists(true, false);
}

void InternalCollide::deactivateEntity(Entity* e) {
  appendUnique(m_deactivatedEntities, e);
  m_newInactivePairs.clear();
  const CollisionDetails* last = nullptr;
  for (const CollisionDetails& c : m_RRCollisionList) {
    const CollidablePair pair{c.m_objectA, c.m_objectB};
    if (last != nullptr && pair.sameAs(CollidablePair{last->m_objectA, last->m_objectB})) continue;
    last = &c;
    if (containsPair(m_newInactivePairs, pair)) continue;
    Entity* ea = c.m_objectA->m_entity;
    Entity* eb = c.m_objectB->m_entity;
    if ((ea == e && !eb->isActive()) || (eb == e && !ea->isActive())) {
      // Two sleepers going down together would each record their contact:
      // keep it once, or waking them queues the pair (and its contacts) twice.
      if (!containsPair(m_inactivePairs, pair)) m_inactivePairs.push_back(pair);
      m_newInactivePairs.push_back(pair);
    }
  }
}

}  // namespace Phys
