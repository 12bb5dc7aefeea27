// An event pipe for tests that keeps a copy of what each raised event said.
#pragma once

#include <functional>
#include <vector>

#include "physics/dynamics/event.h"
#include "physics/dynamics/event_pipe.h"
#include "physics/dynamics/rigid_body_sensor_event.h"

namespace phys_test {

class RecordingEventPipe : public Phys::EventPipe {
 public:
  struct Record {
    int id = 0;
    bool isSensorEvent = false;
    Phys::RigidBody* body = nullptr;
    Phys::RigidBodySensorEvent::Monitor monitoring = Phys::RigidBodySensorEvent::LINEAR_VELOCITY;
    float current = 0.0f;
    // Collision events: a copy of the event as it arrived.
    bool isCollisionEvent = false;
    Phys::CollisionEvent collision;
  };

  void raiseEvent(Phys::Event& event) override {
    Record r;
    r.id = event.m_eventID;
    if (const auto* sensor = dynamic_cast<const Phys::RigidBodySensorEvent*>(&event)) {
      r.isSensorEvent = true;
      r.body = sensor->body;
      r.monitoring = sensor->monitoring;
      r.current = sensor->current;
    }
    if (const auto* collision = dynamic_cast<const Phys::CollisionEvent*>(&event)) {
      r.isCollisionEvent = true;
      r.collision = *collision;
    }
    if (onRaise) onRaise(event);
    records.push_back(r);
  }

  // Called with each event as it is raised (optional).
  std::function<void(Phys::Event&)> onRaise;

  std::vector<Record> records;
};

}  // namespace phys_test
