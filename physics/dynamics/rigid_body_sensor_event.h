// Phys::RigidBodySensorEvent: raised by the rigid-body monitor when a watched
// quantity of a body lies within its band. `current` is the value that was
// found: a length in m/s (linear velocity), rad/s (angular velocity), N m
// (torque) or N (force), world frame.
#pragma once

#include "physics/dynamics/event.h"

namespace Phys {

class RigidBody;

class RigidBodySensorEvent : public Event {
 public:
  enum Monitor : int32_t { LINEAR_VELOCITY = 0, ANGULAR_VELOCITY = 1, TORQUE = 2, FORCE = 3 };

  explicit RigidBodySensorEvent(int32_t id = Event::defaultID)
      : Event(id), body(nullptr), monitoring(LINEAR_VELOCITY), m_min(0.0f), m_max(0.0f), current(0.0f) {}

  RigidBody* body;     // the watched body
  Monitor monitoring;  // which quantity
  float m_min;         // band, both ends inclusive
  float m_max;
  float current;       // the value last reported
};

}  // namespace Phys
