// Phys::Event: the base of everything the physics engine reports to the
// application (collisions, interpenetrations, phantom overlaps, sensor values).
//
// An event is created by whoever raises it, lives on the raiser's stack and is
// valid only during the `raiseEvent` call that carries it. `m_eventID` tells
// receivers what it is; each event class has a global default id (Event 1),
// and a filter may relabel an event with an id a receiver registered.
#pragma once

#include <cstdint>

namespace Phys {

class Event {
 public:
  static constexpr int32_t defaultID = 1;

  explicit Event(int32_t id = defaultID) : m_eventID(id) {}
  virtual ~Event() = default;
  Event(const Event&) = default;
  Event& operator=(const Event&) = default;

  int32_t m_eventID;
};

}  // namespace Phys
