// Collision-event filtering and delivery: the chain between the contact
// resolver and the application.
//
// The resolver raises one CollisionEvent per contact into a
// CollisionEventFilter. The filter passes only collisions the application
// registered interest in (a collidable, optionally its partner), at most once
// per period and at or above a normal-speed threshold, relabelled with the id
// the interest chose and turned so that the registered collidable is
// `m_objectA`; it reads the time from its subspace (`m_lastTime`, s). An
// EventDelegator hands each event to the callbacks registered for its id, in
// ascending address order; events of an unregistered id are dropped. An
// EventCallbackProxy<T> turns a callback into a member call on an object of
// the application. Nothing here owns the pipes or callbacks it points at, and
// nothing reports failures: events that cannot be read are stopped.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "physics/dynamics/event.h"
#include "physics/dynamics/event_pipe.h"
#include "physics/dynamics/reference_object.h"

namespace Phys {

class Collidable;
class Subspace;

// One registered interest; the chain of one collidable's interests is owned
// by its first pair.
struct EventPair {
  EventPair(Collidable* c, Collidable* p, float per, float thr, int32_t id)
      : collidable(c), partner(p), period(per), lastReportTime(0.0f), threshold(thr), eventID(id), next(nullptr) {}
  ~EventPair() { delete next; }
  // A copy would share the owned rest of the chain and free it twice.
  EventPair(const EventPair&) = delete;
  EventPair& operator=(const EventPair&) = delete;

  Collidable* collidable;  // the map key
  Collidable* partner;     // null: any partner
  float period;            // s, minimum time between two reports
  float lastReportTime;    // s, 0 at registration
  float threshold;         // m/s, minimum normal speed
  int32_t eventID;         // the id a passed event is given
  EventPair* next;         // owned
};

class CollisionEventFilter : public FilteredEventPipe {
 public:
  CollisionEventFilter(EventPipe* child, Subspace& subspace);
  ~CollisionEventFilter() override;
  CollisionEventFilter(const CollisionEventFilter&) = delete;
  CollisionEventFilter& operator=(const CollisionEventFilter&) = delete;

  // Collisions of a with b (b null: with anything) pass at most `rate` times a
  // second (0: every one), at a normal speed of at least `speedThreshold`, as
  // events of id `eventID`. Appended after a's earlier interests.
  void registerInterest(Collidable* a, Collidable* b, float rate, float speedThreshold, int32_t eventID);
  // True stops the event. Only collisions (id 2) are read; anything else stops.
  bool filter(Event& event) override;

  struct Impl {
    Subspace& subspace;
    std::map<Collidable*, EventPair*> interests;  // first pair of each collidable's chain
  };
  std::unique_ptr<Impl> m_impl;
};

class EventCallback : public PhysObject {
 public:
  virtual void receiveEvent(Event& event) = 0;
};

class EventDelegator : public EventPipe {
 public:
  // Adds cb to the callbacks of `eventID`; a repeated pair changes nothing.
  void registerCallbackObject(EventCallback* cb, int32_t eventID);
  void raiseEvent(Event& event) override;

  std::map<int32_t, std::set<EventCallback*>> m_registeredCallbacks;  // callbacks not owned
};

// Calls (object->*method)(event) for each event it receives.
template <typename T>
class EventCallbackProxy : public EventCallback {
 public:
  using Method = void (T::*)(Event&);

  EventCallbackProxy(T* object, Method method) : m_object(object), m_method(method) {}

  void receiveEvent(Event& event) override {
    if (m_object != nullptr && m_method != nullptr) (m_object->*m_method)(event);
  }

  T* m_object;  // not owned
  Method m_method;
};

}  // namespace Phys
