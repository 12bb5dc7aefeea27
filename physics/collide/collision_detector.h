// Phys::CollisionDetector: the collision detector a simulation is given, with
// its tolerance (m) fixed at construction.
//
// This is the detector's front with its list bookkeeping: the contact,
// interpenetration, phantom and bad lists, the penetration threshold the step
// sets, the bad-list and interpenetration-event handling, and the phantom
// start/end events. It holds no collidables yet: `addRigidBody` registers
// nothing, so every pass (`collide`, `collideSet`, `collidePair`) finds
// nothing, as the full pipeline does when no collidable is awake. The broad
// and narrow phase complete this class in place. Not copyable; owns its lists,
// none of the collidables or the event pipe they name.
#pragma once

#include <vector>

#include "physics/collide/detector_interface.h"

namespace Phys {

class CollisionDetector : public DetectorInterface {
 public:
  explicit CollisionDetector(float tolerance);
  ~CollisionDetector() override;
  CollisionDetector(const CollisionDetector&) = delete;
  CollisionDetector& operator=(const CollisionDetector&) = delete;

  float getTolerance() const override { return m_tolerance; }
  void addRigidBody(RigidBody* body) override;
  void resetCollisionLists() override;
  void collide(bool stopAtFirstPenetration) override;
  std::vector<CollisionDetails>& getRRCollisionList() override { return m_RRCollisionList; }
  std::vector<CollidablePair>& getInterpenetrations() override { return m_interpenetrations; }
  std::vector<CollidablePair>& getPhantomPenetrations() override { return m_phantomPenetrations; }
  void collideSet(const std::vector<RigidBody*>& bodies, std::vector<CollidablePair>& interpenetrations,
                  std::vector<CollisionDetails>& contacts, std::vector<CollidablePair>& phantoms) override;
  void collidePair(RigidBody* a, RigidBody* b, bool& interpenetrating,
                   std::vector<CollisionDetails>& contacts) override;
  void setPenetrationEventPipe(EventPipe* pipe) override { m_penetrationEventPipe = pipe; }
  void setPenetrationThreshold(float threshold) override { m_penetrationThreshold = threshold; }
  float getPenetrationThreshold() const override { return m_penetrationThreshold; }
  void rebuildInactivePhantomPairs() override;
  void firePhantomEvents() override;
  void handleNewInterpenetrations() override;
  void addToBadList(const CollidablePair& pair) override;
  std::vector<CollidablePair>& getBadList() override { return m_badList; }
  void updateActivations(std::vector<CollisionDetails>& contacts) override;
  void activateEntity(Entity* e) override;
  void deactivateEntity(Entity* e) override;

  float m_tolerance;                                          // m
  float m_penetrationThreshold;                               // m; 0 between steps
  EventPipe* m_penetrationEventPipe;                          // not owned
  std::vector<CollisionDetails> m_RRCollisionList;            // contacts of the last pass
  std::vector<CollidablePair> m_interpenetrations;            // pairs closer than the threshold
  std::vector<CollidablePair> m_phantomPenetrations;          // overlaps with a phantom
  std::vector<CollidablePair> m_previousPhantomPenetrations;  // the last pass's, sorted by key
  std::vector<CollidablePair> m_inactivePhantomPairs;         // both entities asleep
  std::vector<CollidablePair> m_badList;                      // pairs known to interpenetrate
};

}  // namespace Phys
