// An event pipe for tests that keeps a copy of what each raised event said.
#pragma once

#include <vector>

#include "physics/dynamics/event_pipe.h"
#include "physics/dynamics/rigid_body_sensor_event.h"

namespace phys_test {

class RecordingEventPipe : public Phys::EventPipe {
 public:
  struct Record {
    int id;
    bool isSensorEvent;
    Phys::RigidBody* body;
    Phys::RigidBodySensorEvent::Monitor monitoring;
    float current;
  };

  void raiseEvent(Phys::Event& event) override {
    Record r{event.m_eventID, false, nullptr, Phys::RigidBodySensorEvent::LINEAR_VELOCITY, 0.0f};
    if (const auto* sensor = dynamic_cast<const Phys::RigidBodySensorEvent*>(&event)) {
      r.isSensorEvent = true;
      r.body = sensor->body;
      r.monitoring = sensor->monitoring;
      r.current = sensor->current;
    }
    records.push_back(r);
  }

  std::vector<Record> records;
};

}  // namespace phys_test
