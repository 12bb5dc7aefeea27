// Phys::DetectorInterface: everything the dynamics core asks of collision
// detection, and nothing more. The subspace step, the fast subspace's
// interpenetration repair and the toolkit reach the collision pipeline only
// through this class, so a detector (the real pipeline, or a test double) drops
// in by deriving from it.
//
// Contract, per operation (distances m, world frame; a "pair" names two
// collidables and is the same pair in either order):
// - `getTolerance`: the distance below which the detector reports contacts.
// - `addRigidBody`: registers every primitive of the body.
// - `resetCollisionLists`: empties the contact, interpenetration and phantom
//   lists before a pass.
// - `collide`: one full pass over the awake collidables; fills the three lists.
//   A contact closer than the penetration threshold makes its pair an
//   interpenetration. The step always passes false.
// - `getRRCollisionList`, `getInterpenetrations`, `getPhantomPenetrations`:
//   the detector's own lists; callers may remove and append entries.
// - `collideSet`: collides only the given bodies with what they can touch, at
//   their current positions, appending (never emptying) to the caller's three
//   lists; here the threshold is scaled by the larger step position of a pair.
// - `collidePair`: the same for two bodies; `interpenetrating` says whether
//   they do, contacts are appended to the caller's list.
// - `setPenetrationEventPipe`: receiver (not owned) of interpenetration and
//   phantom events.
// - `setPenetrationThreshold`/`getPenetrationThreshold`: the threshold the
//   subspace step sets (0 between steps).
// - `rebuildInactivePhantomPairs`, `firePhantomEvents`: keep the phantom pairs
//   of sleeping entities across a pass, then raise start/end events.
// - `handleNewInterpenetrations`: bad-lists every interpenetrating pair and
//   raises an InterpenetrationEvent for each.
// - `addToBadList`/`getBadList`: pairs known to interpenetrate; the repair
//   skips them.
// - `updateActivations`: wakes the sleeping, unfixed, unpinned entity of each
//   contact with what rests on it.
// - `activateEntity`/`deactivateEntity`: wake an entity with what sleeps in
//   contact with it / queue it to sleep (the subspace's setEntityActive).
//
// A detector is a PhysObject so that a clean-up registry can own it. Nothing
// here reports failures.
#pragma once

#include <vector>

#include "physics/collide/detector/contact.h"
#include "physics/dynamics/reference_object.h"

namespace Phys {

class Entity;
class EventPipe;
class RigidBody;

class DetectorInterface : public PhysObject {
 public:
  ~DetectorInterface() override = default;

  virtual float getTolerance() const = 0;
  virtual void addRigidBody(RigidBody* body) = 0;
  virtual void resetCollisionLists() = 0;
  virtual void collide(bool stopAtFirstPenetration) = 0;
  virtual std::vector<CollisionDetails>& getRRCollisionList() = 0;
  virtual std::vector<CollidablePair>& getInterpenetrations() = 0;
  virtual std::vector<CollidablePair>& getPhantomPenetrations() = 0;
  virtual void collideSet(const std::vector<RigidBody*>& bodies, std::vector<CollidablePair>& interpenetrations,
                          std::vector<CollisionDetails>& contacts, std::vector<CollidablePair>& phantoms) = 0;
  virtual void collidePair(RigidBody* a, RigidBody* b, bool& interpenetrating,
                           std::vector<CollisionDetails>& contacts) = 0;
  virtual void setPenetrationEventPipe(EventPipe* pipe) = 0;
  virtual void setPenetrationThreshold(float threshold) = 0;
  virtual float getPenetrationThreshold() const = 0;
  virtual void rebuildInactivePhantomPairs() = 0;
  virtual void firePhantomEvents() = 0;
  virtual void handleNewInterpenetrations() = 0;
  virtual void addToBadList(const CollidablePair& pair) = 0;
  virtual std::vector<CollidablePair>& getBadList() = 0;
  virtual void updateActivations(std::vector<CollisionDetails>& contacts) = 0;
  virtual void activateEntity(Entity* e) = 0;
  virtual void deactivateEntity(Entity* e) = 0;

 protected:
  DetectorInterface() = default;
};

}  // namespace Phys
