// Phys::EventPipe: where events are raised into. A pipe consumes an event,
// filters it and passes it on, or dispatches it to registered receivers.
// The event belongs to the caller and is gone when `raiseEvent` returns.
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

}  // namespace Phys
