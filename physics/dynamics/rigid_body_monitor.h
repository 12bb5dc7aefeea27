// Phys::RigidBodyMonitor: a step action that watches chosen quantities of
// chosen bodies and raises a RigidBodySensorEvent into its event pipe when a
// value lies within its band (both ends inclusive), at most once per period.
//
// Values are vector lengths: linear velocity (m/s), angular velocity (rad/s),
// torque accumulator (N m) or force accumulator (N). Without an event pipe the
// monitor does nothing. The monitor registers as a dependant of each watched
// body and drops the body's records when the body goes away, so it never
// follows a pointer to a body that is gone. The pipe is not owned.
#pragma once

#include <vector>

#include "physics/dynamics/rigid_body_sensor_event.h"
#include "physics/dynamics/step_action.h"

namespace Phys {

class EventPipe;
class RigidBody;

class RigidBodyMonitor : public StepAction {
 public:
  using Monitor = RigidBodySensorEvent::Monitor;

  struct Registered {
    RigidBodySensorEvent event;  // the event raised, with the body, quantity and band
    float period;                // s, shortest time between two events of this record
    float lastShout;             // s, time of the last event of this record
  };

  RigidBodyMonitor() : m_eventPipe(nullptr) {}
  ~RigidBodyMonitor() override;

  // Watches `monitoring` of body within [min, max], at most once per period
  // (s), raising events with the given id. The record's last event counts as
  // at time 0. A null body is ignored.
  void registerBody(RigidBody* body, Monitor monitoring, float min, float max, float period,
                    int32_t eventID = Event::defaultID);
  void setEventPipe(EventPipe* pipe) { m_eventPipe = pipe; }

  void stepApply(Subspace& subspace, float time) override;

  // The watched bodies, one reference per record.
  int getNumReferences() const override;
  ReferenceObject* getReference(int i) const override;
  int onNotify(ReferenceObject* object, int id, Message message) override;

  std::vector<Registered> m_registered;
  EventPipe* m_eventPipe;
};

}  // namespace Phys
