// Phys::Event and the contact events: everything the physics engine reports
// to the application (collisions, interpenetrations, phantom overlaps, sensor
// values).
//
// An event is created by whoever raises it, lives on the raiser's stack and is
// valid only during the `raiseEvent` call that carries it. `m_eventID` tells
// receivers what it is; each event class has a global default id (Event 1,
// CollisionEvent 2, InterpenetrationEvent 3, PhantomPenetrationEvent 5), and a
// filter may relabel an event with an id a receiver registered. Receivers
// choose by `m_eventID`; a relabelled collision is still a CollisionEvent.
#pragma once

#include <cstdint>

#include "physics/math/vector3.h"

namespace Phys {

class Collidable;

class Event {
 public:
  static constexpr int32_t defaultID = 1;

  explicit Event(int32_t id = defaultID) : m_eventID(id) {}
  virtual ~Event() = default;
  Event(const Event&) = default;
  Event& operator=(const Event&) = default;

  int32_t m_eventID;
};

// A contact the resolver is about to resolve. The normal points from B
// towards A; `m_nrv` is 0 as raised and the normal speed (m/s) once a
// collision filter passed it.
class CollisionEvent : public Event {
 public:
  static constexpr int32_t defaultID = 2;

  explicit CollisionEvent(int32_t id = defaultID)
      : Event(id), m_objectA(nullptr), m_objectB(nullptr), m_point(), m_normal(), m_nrv(0.0f) {}

  Collidable* m_objectA;  // not owned
  Collidable* m_objectB;
  Vector3 m_point;   // m, world: the contact point
  Vector3 m_normal;  // unit, world: from B towards A
  float m_nrv;       // m/s: normal relative speed
};

// Two collidables found interpenetrating by the collision pipeline.
class InterpenetrationEvent : public Event {
 public:
  static constexpr int32_t defaultID = 3;

  explicit InterpenetrationEvent(int32_t id = defaultID) : Event(id), m_objectA(nullptr), m_objectB(nullptr) {}

  Collidable* m_objectA;  // not owned
  Collidable* m_objectB;
};

// The start (flag 0) or end (flag 1) of an overlap with a phantom collidable.
class PhantomPenetrationEvent : public InterpenetrationEvent {
 public:
  static constexpr int32_t defaultID = 5;
  enum : int32_t { START = 0, END = 1 };

  explicit PhantomPenetrationEvent(int32_t id = defaultID) : InterpenetrationEvent(id), m_flag(START) {}

  int32_t m_flag;
};

}  // namespace Phys
