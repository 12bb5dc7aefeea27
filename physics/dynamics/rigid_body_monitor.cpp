// Phys::RigidBodyMonitor (see rigid_body_monitor.h).
#include "physics/dynamics/rigid_body_monitor.h"

#include <algorithm>

#include "physics/dynamics/event_pipe.h"
#include "physics/dynamics/rigid_body.h"

namespace Phys {

// Keeps a list of records, each tying a body to one quantity, a band and a timer, and turns values
// inside the band into events on every step. Registering fills the list and makes the monitor a
// dependant of the body; a GOING_AWAY message empties it of that body again. The reference queries
// answer from the same list, so the destructor calls destroyReferences before clearing it.
RigidBodyMonitor::~RigidBodyMonitor() {
  destroyReferences();
  m_registered.clear();
}

void RigidBodyMonitor::registerBody(RigidBody* body, Monitor monitoring, float min, float max, float period,
                                    int32_t eventID) {
  if (body == nullptr) return;
  Registered record{RigidBodySensorEvent(eventID), period, 0.0f};
  record.event.body = body;
  record.event.monitoring = monitoring;
  record.event.m_min = min;
  record.event.m_max = max;
  // Repeated calls for one body add separate records, each with its own band and timer.
  m_registered.push_back(record);
  if (!body->checkCycle(this)) body->m_dependants.emplace_back(0, this);
}

namespace {

float monitoredValue(const RigidBody& body, RigidBodySensorEvent::Monitor monitoring) {
  switch (monitoring) {
    case RigidBodySensorEvent::LINEAR_VELOCITY:
      return body.m_linearVelocity.length();
    case RigidBodySensorEvent::ANGULAR_VELOCITY:
      return body.m_angularVelocity.length();
    case RigidBodySensorEvent::TORQUE:
      return body.m_torqueAccum.length();
    case RigidBodySensorEvent::FORCE:
      return body.m_forceAccum.length();
  }
  // A length is never negative, so -1 for an unknown quantity falls below a band whose minimum is
  // 0 or more.
  return -1.0f;
}

}  // namespace

void RigidBodyMonitor::stepApply(Subspace&, float time) {
  if (m_eventPipe == nullptr) return;
  for (std::size_t i = 0; i < m_registered.size(); ++i) {
    Registered& record = m_registered[i];
    const float value = monitoredValue(*record.event.body, record.event.monitoring);
    if (value < record.event.m_min || value > record.event.m_max) continue;
    // The comparison is strict and lastShout starts at 0: with period 2, a step at time 2.0 is
    // still skipped, one at 2.1 raises the event, and the next must come after 4.1.
    if (time <= record.lastShout + record.period) continue;
    record.lastShout = time;
    record.event.current = value;
    m_eventPipe->raiseEvent(record.event);
  }
}

int RigidBodyMonitor::getNumReferences() const { return static_cast<int>(m_registered.size()); }

ReferenceObject* RigidBodyMonitor::getReference(int i) const {
  if (i < 0 || i >= getNumReferences()) return nullptr;
  return m_registered[static_cast<std::size_t>(i)].event.body;
}

int RigidBodyMonitor::onNotify(ReferenceObject* object, int, Message message) {
  if (message != GOING_AWAY) return 0;
  // One body may own several records, so all of them are removed before the dependency is dropped.
  m_registered.erase(std::remove_if(m_registered.begin(), m_registered.end(),
                                    [object](const Registered& record) {
                                      return static_cast<ReferenceObject*>(record.event.body) == object;
                                    }),
                     m_registered.end());
  object->removeAllDependancy(this);
  return 0;
}

}  // namespace Phys
