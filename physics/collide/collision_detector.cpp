// Phys::CollisionDetector (see collision_detector.h).
#include "physics/collide/collision_detector.h"

#include <algorithm>

#include "physics/dynamics/entity.h"
#include "physics/dynamics/event.h"
#include "physics/dynamics/event_pipe.h"

namespace Phys {

namespace {

// Keeps the pair lists between passes and turns them into wake-ups and events. Phantom overlaps
// are compared with those of the previous firing, so that starting and ending pairs each raise an
// event while continuing pairs stay silent. A pair with both sides asleep is set aside by
// rebuildInactivePhantomPairs and merged back by firePhantomEvents, so the rebuild must run before
// a pass refills the phantom list and the firing after it. Interpenetrating pairs enter the bad
// list once, whether or not an event pipe is set.
bool asleep(const Collidable* c) { return c->m_entity == nullptr || !c->m_entity->isActive(); }

bool containsPair(const std::vector<CollidablePair>& list, const CollidablePair& pair) {
  return std::any_of(list.begin(), list.end(), [&pair](const CollidablePair& p) { return p.sameAs(pair); });
}

void raisePhantomEvent(EventPipe* pipe, const CollidablePair& pair, int32_t flag) {
  PhantomPenetrationEvent event;
  event.m_objectA = pair.objectA;
  event.m_objectB = pair.objectB;
  event.m_flag = flag;
  pipe->raiseEvent(event);
}

}  // namespace

CollisionDetector::CollisionDetector(float tolerance)
    : m_tolerance(tolerance), m_penetrationThreshold(0.0f), m_penetrationEventPipe(nullptr) {}

CollisionDetector::~CollisionDetector() { notifyDependants(GOING_AWAY); }

void CollisionDetector::addRigidBody(RigidBody*) {}

// Clears just the results of a pass. The bad list, the set-aside sleeping pairs and the previous
// phantom overlaps survive, because later calls compare against them.
void CollisionDetector::resetCollisionLists() {
  m_interpenetrations.clear();
  m_RRCollisionList.clear();
  m_phantomPenetrations.clear();
}

// No collidable is registered, so no pass finds anything: the lists keep what
// the caller left in them.
void CollisionDetector::collide(bool) {}

void CollisionDetector::collideSet(const std::vector<RigidBody*>&, std::vector<CollidablePair>&,
                                   std::vector<CollisionDetails>&, std::vector<CollidablePair>&) {}

void CollisionDetector::collidePair(RigidBody*, RigidBody*, bool& interpenetrating, std::vector<CollisionDetails>&) {
  interpenetrating = false;
}

// Sleeping pairs must be copied out before the clear, or the next firing would miss them and
// report their overlaps as ended. A collidable without an entity counts as asleep.
void CollisionDetector::rebuildInactivePhantomPairs() {
  m_inactivePhantomPairs.clear();
  for (const CollidablePair& p : m_phantomPenetrations)
    if (asleep(p.objectA) && asleep(p.objectB)) m_inactivePhantomPairs.push_back(p);
  m_phantomPenetrations.clear();
}

void CollisionDetector::firePhantomEvents() {
  if (m_penetrationEventPipe == nullptr) return;
  m_phantomPenetrations.insert(m_phantomPenetrations.end(), m_inactivePhantomPairs.begin(),
                               m_inactivePhantomPairs.end());
  // The merge below needs both lists in key order. With current keys 2, 5 and previous keys 2, 3,
  // it passes over 2, raises END for 3 and then START for 5.
  std::sort(m_phantomPenetrations.begin(), m_phantomPenetrations.end());
  // Receivers may remove bodies (and so purge these lists): walk copies.
  const std::vector<CollidablePair> current = m_phantomPenetrations;
  const std::vector<CollidablePair> previous = m_previousPhantomPenetrations;
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < current.size() || j < previous.size()) {
    if (j == previous.size() || (i < current.size() && current[i].getKey() < previous[j].getKey())) {
      raisePhantomEvent(m_penetrationEventPipe, current[i++], PhantomPenetrationEvent::START);
    } else if (i == current.size() || previous[j].getKey() < current[i].getKey()) {
      raisePhantomEvent(m_penetrationEventPipe, previous[j++], PhantomPenetrationEvent::END);
    } else {
      ++i;
      ++j;
    }
  }
  // Taken from the live list after the events, not from the copy, so a pair purged by a receiver
  // is not carried into the next comparison.
  m_previousPhantomPenetrations = m_phantomPenetrations;
}

void CollisionDetector::handleNewInterpenetrations() {
  // A receiver may remove a body and so purge the live list: walk a copy.
  const std::vector<CollidablePair> pairs = m_interpenetrations;
  for (const CollidablePair& p : pairs) {
    // Recorded before the event goes out, so a receiver already finds the pair in the bad list.
    addToBadList(p);
    if (m_penetrationEventPipe == nullptr) continue;
    InterpenetrationEvent event;
    event.m_objectA = p.objectA;
    event.m_objectB = p.objectB;
    m_penetrationEventPipe->raiseEvent(event);
  }
}

void CollisionDetector::addToBadList(const CollidablePair& pair) {
  if (!containsPair(m_badList, pair)) m_badList.push_back(pair);
}

void CollisionDetector::updateActivations(std::vector<CollisionDetails>& contacts) {
  for (const CollisionDetails& c : contacts) {
    for (Collidable* side : {c.m_objectA, c.m_objectB}) {
      Entity* e = side != nullptr ? side->m_entity : nullptr;
      if (e == nullptr || e->isActive() || e->isFixed() || e->isPinned()) continue;
      activateEntity(e);
      // One contact wakes at most one side, with A tried first. If both are asleep, B stays so
      // unless another contact names it.
      break;
    }
  }
}

void CollisionDetector::activateEntity(Entity* e) {
  if (e != nullptr) e->setActive(true, false);
}

// Nothing rests on anything yet: no sleeping contacts to record.
void CollisionDetector::deactivateEntity(Entity*) {}

}  // namespace Phys
