// Collision-event filter and event delegator (see events.h).
#include "physics/dynamics/events.h"

#include <cmath>

#include "physics/collide/shapes/collidable.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/dynamics/subspace.h"

namespace Phys {

namespace {

// Velocity (m/s, world) of the collidable's body at p; a collidable without a
// body counts as still.
Vector3 pointVelocity(const Collidable* c, const Vector3& p) {
  // The zero vector returned here lets filter subtract without further checks: the relative
  // velocity is then the other body's alone.
  if (c == nullptr || c->m_entity == nullptr) return Vector3();
  return static_cast<const RigidBody*>(c->m_entity)->getPointVelocity(p);
}

bool partnerMatches(const EventPair& pair, const Collidable* other) {
  return pair.partner == nullptr || pair.partner == other;
}

}  // namespace

// Impl keeps a reference to the subspace, so the subspace must outlive this filter.
CollisionEventFilter::CollisionEventFilter(EventPipe* child, Subspace& subspace)
    : FilteredEventPipe(child), m_impl(new Impl{subspace, {}}) {}

CollisionEventFilter::~CollisionEventFilter() {
  // Each map value heads a chain and ~EventPair deletes next in turn, so one delete per key frees
  // the whole chain.
  for (auto& entry : m_impl->interests) delete entry.second;
}

void CollisionEventFilter::registerInterest(Collidable* a, Collidable* b, float rate, float speedThreshold,
                                            int32_t eventID) {
  // A rate of 4 gives a period of 0.25 s; 0 is tested first because it would divide by zero.
  const float period = rate == 0.0f ? 0.0f : 1.0f / rate;
  EventPair* pair = new EventPair(a, b, period, speedThreshold, eventID);
  // The reference is to the map's own slot, which operator[] creates as null for a new collidable,
  // so assigning it stores the head.
  EventPair*& first = m_impl->interests[a];
  if (first == nullptr) {
    first = pair;
    return;
  }
  // Appending at the tail keeps registration order, which decides in filter: the first interest
  // that accepts a collision takes it.
  EventPair* last = first;
  while (last->next != nullptr) last = last->next;
  last->next = pair;
}

bool CollisionEventFilter::filter(Event& event) {
  // The id check must come before the cast, which relies on it. A collision already relabelled
  // with another id stops here too.
  if (event.m_eventID != CollisionEvent::defaultID) return true;
  CollisionEvent& c = static_cast<CollisionEvent&>(event);
  const float now = m_impl->subspace.m_lastTime;
  const Vector3 relative = pointVelocity(c.m_objectB, c.m_point) - pointVelocity(c.m_objectA, c.m_point);
  // The magnitude is the same whichever object is called A, so the reversed search below can use
  // it unchanged.
  const float speed = std::fabs(relative.dot(c.m_normal));

  // Forward: a's own interests; an elapsed time equal to the period reports.
  const auto forward = m_impl->interests.find(c.m_objectA);
  if (forward != m_impl->interests.end()) {
    for (EventPair* p = forward->second; p != nullptr; p = p->next) {
      if (!partnerMatches(*p, c.m_objectB)) continue;
      // With a period of 0.25 s and a last report at 1.0 s, a contact at 1.2 s waits and one at
      // 1.25 s passes. A refused interest does not end the search; the next in the chain is tried.
      if (now - p->lastReportTime < p->period || speed < p->threshold) continue;
      c.m_nrv = speed;
      p->lastReportTime = now;
      c.m_eventID = p->eventID;
      return false;
    }
  }
  // Reversed: b's interests, delivered with b as object A; here an elapsed
  // time equal to the period still waits.
  const auto reversed = m_impl->interests.find(c.m_objectB);
  if (reversed != m_impl->interests.end()) {
    for (EventPair* p = reversed->second; p != nullptr; p = p->next) {
      if (!partnerMatches(*p, c.m_objectA)) continue;
      if (now - p->lastReportTime <= p->period || speed < p->threshold) continue;
      c.m_nrv = speed;
      Collidable* const a = c.m_objectA;
      c.m_objectA = c.m_objectB;
      c.m_objectB = a;
      // The normal runs from B towards A, so swapping the objects must also flip it. The contact
      // point and speed stay as they are.
      c.m_normal = -c.m_normal;
      c.m_eventID = p->eventID;
      p->lastReportTime = now;
      return false;
    }
  }
  // Fields are written only once an interest accepts, so an event stopped here is unchanged.
  return true;
}

void EventDelegator::registerCallbackObject(EventCallback* cb, int32_t eventID) {
  if (cb == nullptr) return;
  m_registeredCallbacks[eventID].insert(cb);
}

void EventDelegator::raiseEvent(Event& event) {
  const auto it = m_registeredCallbacks.find(event.m_eventID);
  // Looking up with find keeps ids without receivers from adding empty sets to the map.
  if (it == m_registeredCallbacks.end()) return;
  for (EventCallback* cb : it->second) cb->receiveEvent(event);
}

}  // namespace Phys
