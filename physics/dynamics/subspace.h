// Phys::Subspace: one independent simulation space, and Phys::World, the list
// of subspaces the application steps together.
//
// A subspace holds its entity collections (in step order), the z-order
// actions applied after they integrate, the step actions run once per outer
// step, its gravity (m/s^2, world frame, default (0, -9.8, 0)), its clock
// (`m_lastTime`, s), a contact resolver, an event delegator and a spatial
// deactivator, and the collision detector its owner hands it. It owns only the
// resolver, the delegator and the deactivator; collections, actions and the
// detector are the owner's, and the subspace drops any of them that announces
// GOING_AWAY.
//
// `stepTo` (t, n) advances to t in n equal steps through the virtual
// `tryStep`. The plain step integrates every collection, detects, and while
// bodies end up interpenetrating rolls the collections back and retries with
// half the step (at least 1e-5 s, at most 30 retries per call), then takes the
// rest of the interval in further sub-steps; interpenetration that survives is
// accepted and handed to the detector's bad list. The penetration threshold it
// sets on the detector starts at half the tolerance and halves on every pass.
// Without a detector there is no detection and no roll-back; without a
// resolver or detector no resolving. Phases are timed as "Dynamics" and
// "Detection" (perf_timer.h), the world step as "Total". Nothing is reported.
#pragma once

#include <cstdint>
#include <vector>

#include "physics/dynamics/action.h"
#include "physics/dynamics/reference_object.h"
#include "physics/dynamics/resolver.h"
#include "physics/math/vector3.h"

namespace Phys {

class DetectorInterface;
class Entity;
class EntityCollection;
class EventCallback;
class EventDelegator;
class EventPipe;
class SpatialDeactivator;
class StepAction;

// An action a subspace applies after its collections integrate (none in this program).
class ZOrderAction : public Action {};

class Subspace : public PhysObject {
 public:
  // Reference ids under which the subspace registers with what it holds.
  enum : int { COLLECTION_ID = 0, ZORDER_ACTION_ID = 1, STEP_ACTION_ID = 2 };

  Subspace();
  ~Subspace() override;
  Subspace(const Subspace&) = delete;
  Subspace& operator=(const Subspace&) = delete;

  // Appends c (no duplicate check) and tells it its subspace; atFront moves it
  // to the front, the others keeping their order.
  virtual void addEntityCollection(EntityCollection* c, bool atFront);
  // Advances to target (s); see the file comment.
  virtual void tryStep(float target);

  // Appends a once; returns a.
  StepAction* addStepAction(StepAction* a);

  void setGravity(const Vector3& g) { m_gravity = g; }  // all four floats
  const Vector3& getGravity() const { return m_gravity; }
  int getNumEntityCollections() const { return static_cast<int>(m_entityCollections.size()); }
  EntityCollection* getEntityCollection(int i) const { return m_entityCollections[static_cast<std::size_t>(i)]; }

  void registerCallbackObject(EventCallback* cb, int eventId);
  EventDelegator* getEventDelegator() const { return m_eventDelegator; }
  // Hands the detector (if any) the pipe for interpenetration and phantom events.
  void setPenetrationEventPipe(EventPipe* pipe);
  // Asks the collision detector to wake e with everything asleep in contact
  // with it (true) or to queue it to sleep (false); nothing without a detector.
  void setEntityActive(Entity* e, bool active);
  // Replaces the resolver by a new one of type t; other values change nothing.
  void setRRResolverType(RRResolverType t);
  void setCollisionDetector(DetectorInterface* detector) { m_collisionDetector = detector; }
  DetectorInterface* getCollisionDetector() const { return m_collisionDetector; }

  // A fresh detection pass; true when bodies interpenetrate (false without a detector).
  bool detect(bool flag);
  // The resolver on the detector's contacts and tolerance.
  void resolve();
  void applyStepActions();
  // n steps of (t - m_lastTime) / n, then the step actions (also when n <= 0).
  void stepTo(float t, int n);

  int getNumReferences() const override;
  ReferenceObject* getReference(int i) const override;
  int onNotify(ReferenceObject* object, int id, Message message) override;

  bool m_active;                                       // false: steps only carry the clocks forward
  Vector3 m_gravity;                                   // m/s^2, world
  std::vector<EntityCollection*> m_entityCollections;  // step order; not owned
  std::vector<ZOrderAction*> m_zOrderActions;          // not owned
  std::vector<StepAction*> m_stepActions;              // not owned except m_deactivator
  EventDelegator* m_eventDelegator;                    // owned
  float m_lastTime;                                    // s, the time stepped to
  bool m_midIntegration;                               // true while the collections integrate
  float m_deltaT;                                      // s, the outer step of the last stepTo
  DetectorInterface* m_collisionDetector;              // not owned; null until the owner sets one
  RRResolver* m_RRResolver;                            // owned
  SpatialDeactivator* m_deactivator;                   // owned; also the first step action

 protected:
  // The integration pass of one (sub-)step of dt (s) from m_lastTime.
  void integrate(float dt);
  // Each collection's evaluateActions at t (s).
  void evaluateActions(float t);
  // Each collection jumps to target without integrating.
  void refreshCollections(float target);
};

class World : public PhysObject {
 public:
  World() : m_currentTime(0.0f) {}
  ~World() override = default;
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // Appends (no duplicate check, no registration).
  void addSubspace(Subspace* s) { m_subspaces.push_back(s); }
  // Every subspace's stepTo (t, n), in order, timed as "Total".
  void stepTo(float t, int n);

  std::vector<Subspace*> m_subspaces;  // not owned
  float m_currentTime;                 // s
};

}  // namespace Phys
