// Phys::CollisionDetector: the collision detector a simulation is given, with
// its tolerance (m) fixed at construction. A thin front over one owned
// InternalCollide (internal_collide.h), which does the work: every operation
// forwards to it. Primitives register through `addRigidBody` and leave by
// notifying GOING_AWAY; there is no removal call. Group relations change at
// any time and take effect at the next broad phase. Not copyable.
#pragma once

#include <cstdint>
#include <vector>

#include "physics/collide/detector/detector_interface.h"
#include "physics/collide/detector/internal_collide.h"

namespace Phys {

class CollisionDetector : public DetectorInterface {
 public:
  explicit CollisionDetector(float tolerance);
  ~CollisionDetector() override;
  CollisionDetector(const CollisionDetector&) = delete;
  CollisionDetector& operator=(const CollisionDetector&) = delete;

  float getTolerance() const override { return m_internal->m_tolerance; }
  // Registers every primitive of the body, in order.
  void addRigidBody(RigidBody* body) override;
  void resetCollisionLists() override { m_internal->resetCollisionLists(); }
  void collide(bool stopAtFirstPenetration) override { m_internal->collide(stopAtFirstPenetration); }
  std::vector<CollisionDetails>& getRRCollisionList() override { return m_internal->m_RRCollisionList; }
  std::vector<CollidablePair>& getInterpenetrations() override { return m_internal->m_interpenetrations; }
  std::vector<CollidablePair>& getPhantomPenetrations() override { return m_internal->m_phantomPenetrations; }
  void collideSet(const std::vector<RigidBody*>& bodies, std::vector<CollidablePair>& interpenetrations,
                  std::vector<CollisionDetails>& contacts, std::vector<CollidablePair>& phantoms) override {
    m_internal->collideSet(bodies, interpenetrations, contacts, phantoms);
  }
  void collidePair(RigidBody* a, RigidBody* b, bool& interpenetrating,
                   std::vector<CollisionDetails>& contacts) override {
    m_internal->collidePair(a, b, interpenetrating, contacts);
  }
  void setPenetrationEventPipe(EventPipe* pipe) override { m_internal->setPenetrationEventPipe(pipe); }
  void setPenetrationThreshold(float threshold) override { m_internal->setPenetrationThreshold(threshold); }
  float getPenetrationThreshold() const override { return m_internal->getPenetrationThreshold(); }
  void rebuildInactivePhantomPairs() override { m_internal->rebuildInactivePhantomPairs(); }
  void firePhantomEvents() override { m_internal->firePhantomEvents(); }
  void handleNewInterpenetrations() override { m_internal->handleNewInterpenetrations(); }
  void addToBadList(const CollidablePair& pair) override { m_internal->addToBadList(pair); }
  std::vector<CollidablePair>& getBadList() override { return m_internal->getBadList(); }
  void updateActivations(std::vector<CollisionDetails>& contacts) override { m_internal->updateActivations(contacts); }
  void activateEntity(Entity* e) override { m_internal->activateEntity(e); }
  void deactivateEntity(Entity* e) override { m_internal->deactivateEntity(e); }

  // Groups 1..32; other numbers are ignored.
  void enableCollisionGroups(uint32_t a, uint32_t b) { m_internal->enableCollisionGroups(a, b); }
  void disableCollisionGroups(uint32_t a, uint32_t b) { m_internal->disableCollisionGroups(a, b); }

  InternalCollide* getInternal() const { return m_internal; }

  InternalCollide* m_internal;  // owned
};

}  // namespace Phys
