// The list bookkeeping every test detector shares: the contact,
// interpenetration, phantom and bad lists, the penetration threshold (each
// value set is recorded), the event pipe, bad-listing with interpenetration
// events, and waking through contacts and the subspace. Doubles derive from it
// and answer the passes (`collide`, `collideSet`, `collidePair`) their way.
#pragma once

#include <algorithm>
#include <vector>

#include "physics/collide/detector/detector_interface.h"
#include "physics/dynamics/entity.h"
#include "physics/dynamics/event.h"
#include "physics/dynamics/event_pipe.h"
#include "physics/dynamics/rigid_body.h"

namespace phys_test {

// The members are public so that tests can fill the lists and read the counters directly. The pipe
// and the collidables are plain pointers that are not deleted here, so they must outlive their use
// by the detector.
class DetectorDouble : public Phys::DetectorInterface {
 public:
  explicit DetectorDouble(float tolerance) : m_tolerance(tolerance) {}
  // The notice goes out in the destructor body, while the lists still exist, so a dependant that
  // reacts to it can still reach them.
  ~DetectorDouble() override { notifyDependants(GOING_AWAY); }

  float getTolerance() const override { return m_tolerance; }
  void addRigidBody(Phys::RigidBody* body) override {
    if (body != nullptr) body->getCollidableList(m_collidables);
  }
  // Only the results of a pass are emptied. The bad list, the threshold, the collidables and the
  // recorded counts survive a reset.
  void resetCollisionLists() override {
    m_interpenetrations.clear();
    m_contacts.clear();
    m_phantoms.clear();
  }
  std::vector<Phys::CollisionDetails>& getRRCollisionList() override { return m_contacts; }
  std::vector<Phys::CollidablePair>& getInterpenetrations() override { return m_interpenetrations; }
  std::vector<Phys::CollidablePair>& getPhantomPenetrations() override { return m_phantoms; }
  void setPenetrationEventPipe(Phys::EventPipe* pipe) override { m_pipe = pipe; }
  // Repeated values are recorded too, so a test can check the whole sequence of settings and not
  // just the last one.
  void setPenetrationThreshold(float threshold) override {
    m_threshold = threshold;
    thresholdsSet.push_back(threshold);
  }
  float getPenetrationThreshold() const override { return m_threshold; }
  void rebuildInactivePhantomPairs() override { m_phantoms.clear(); }
  void firePhantomEvents() override {}
  // Each pair is bad-listed before its event is raised, so a receiver already finds it on the bad
  // list. Without a pipe the pairs are still bad-listed, just silently. The list is walked in
  // place and not emptied, so a receiver must not add to or clear the interpenetrations during the
  // call.
  void handleNewInterpenetrations() override {
    ++handleNewCalls;
    for (const Phys::CollidablePair& p : m_interpenetrations) {
      addToBadList(p);
      if (m_pipe == nullptr) continue;
      Phys::InterpenetrationEvent event;
      event.m_objectA = p.objectA;
      event.m_objectB = p.objectB;
      m_pipe->raiseEvent(event);
    }
  }
  void addToBadList(const Phys::CollidablePair& pair) override {
    if (!onList(m_badList, pair)) m_badList.push_back(pair);
  }
  std::vector<Phys::CollidablePair>& getBadList() override { return m_badList; }
  // Wakes at most one entity per contact: the first side, A before B, that is asleep and neither
  // fixed nor pinned. With A fixed and B asleep, B wakes; with both asleep, only A does. A
  // collidable may lack an entity, but neither collidable pointer may be null.
  void updateActivations(std::vector<Phys::CollisionDetails>& contacts) override {
    for (const Phys::CollisionDetails& c : contacts) {
      for (Phys::Collidable* side : {c.m_objectA, c.m_objectB}) {
        Phys::Entity* e = side->m_entity;
        if (e == nullptr || e->isActive() || e->isFixed() || e->isPinned()) continue;
        e->setActive(true, false);
        break;
      }
    }
  }
  // The call is counted even when the entity is null, so the counter tells how often the detector
  // was asked, not how many entities woke.
  void activateEntity(Phys::Entity* e) override {
    ++activateCalls;
    if (e != nullptr) e->setActive(true, false);
  }
  void deactivateEntity(Phys::Entity*) override { ++deactivateCalls; }

  static bool onList(const std::vector<Phys::CollidablePair>& list, const Phys::CollidablePair& pair) {
    return std::any_of(list.begin(), list.end(), [&pair](const Phys::CollidablePair& p) { return p.sameAs(pair); });
  }

  float m_tolerance;
  float m_threshold = 0.0f;
  Phys::EventPipe* m_pipe = nullptr;
  std::vector<Phys::Collidable*> m_collidables;  // every primitive of the bodies added
  std::vector<Phys::CollisionDetails> m_contacts;
  std::vector<Phys::CollidablePair> m_interpenetrations;
  std::vector<Phys::CollidablePair> m_phantoms;
  std::vector<Phys::CollidablePair> m_badList;

  std::vector<float> thresholdsSet;
  int handleNewCalls = 0;
  int activateCalls = 0;
  int deactivateCalls = 0;
};

}  // namespace phys_test
