// Phys::EventPipe: where events are raised into. A pipe consumes an event,
// filters it and passes it on, or dispatches it to registered receivers.
// The event belongs to the caller and is gone when `raiseEvent` returns.
// Phys::FilteredEventPipe passes what its `filter` lets through to a child
// pipe it does not own (none set: the event ends there).
#pragma once

#include "physics/dynamics/event.h"

namespace Phys {

class EventPipe {
 public:
  EventPipe() = default;
  virtual ~EventPipe() = default;
  EventPipe(const EventPipe&) = delete;
  EventPipe& operator=(const EventPipe&) = delete;

  virtual void raiseEvent(Event& event) = 0;
};

class FilteredEventPipe : public EventPipe {
 public:
  explicit FilteredEventPipe(EventPipe* child) : m_childPipe(child) {}

  void raiseEvent(Event& event) override {
    if (filter(event)) return;
    if (m_childPipe != nullptr) m_childPipe->raiseEvent(event);
  }
  // True stops the event; the filter may rewrite it before passing it on.
  virtual bool filter(Event& event) = 0;

  EventPipe* m_childPipe;  // not owned
};

}  // namespace Phys
