// Phys::InternalCollide: the collision detector's working half. It keeps every
// registered collidable in one of three lists (awake, asleep, fixed), finds
// candidate pairs with a sweep along x over their world boxes, filters them
// (same body, two sleepers, box overlap, oriented boxes of convex meshes,
// collision groups), runs the narrow phase chosen by the two shape codes and
// collects contacts, interpenetrating pairs and phantom overlaps. Around that
// it remembers which sleepers touch (so waking one wakes what rests on it),
// which pairs are known to interpenetrate (the bad list) and the last pass's
// phantom overlaps (for start and end events).
//
// Sources: internal_collide.cpp (the lists, registration and removal, groups,
// the candidate filter, the detection pass and its dispatch, sleeping and
// waking: what needs all of the detector's lists at once),
// detector/penetration_events.{h,cpp} (the bad list and the events). The
// detector owns its parts and calls them with what they need: the sweep
// (Phys::BroadPhase, broad_phase/broad_phase.h), the narrow phase of convex
// shapes and the fast height field (narrow_phase/pair_routines.h); the pairs
// met triangle by triangle call the routines of
// narrow_phase/triangle_routines.h.
//
// A collidable leaves the detector when it notifies GOING_AWAY; it is then
// purged from every list, pair list and contact. Pair keys come from ids
// (Pair::getKey), so caches and event order are the same on every run. The
// narrow phase keeps no program-wide state. Nothing here reports failures;
// callers pass registered, live collidables.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "physics/collide/broad_phase/broad_phase.h"
#include "physics/collide/detector/contact.h"
#include "physics/collide/narrow_phase/pair_memo.h"
#include "physics/collide/narrow_phase/pair_routines.h"
#include "physics/dynamics/reference_object.h"
#include "physics/math/vector3.h"

namespace Phys {

class Entity;
class EventPipe;
class RigidBody;
class Primitive;
class GeometricPrimitive;
class PlanarPrimitive;
class HeightFieldPrimitive;
class CXImplicitPrimitive;

using PairList = std::vector<CollidablePair>;
using ContactList = std::vector<CollisionDetails>;

class InternalCollide : public PhysObject, private PairSink {
 public:
  explicit InternalCollide(float tolerance);
  ~InternalCollide() override;
  InternalCollide(const InternalCollide&) = delete;
  InternalCollide& operator=(const InternalCollide&) = delete;

  // GOING_AWAY from a registered collidable removes it everywhere; returns 0.
  int onNotify(ReferenceObject* object, int id, Message message) override;

  // Registration (a second add is ignored) and removal from every list.
  void add(Collidable* c);
  void remove(Collidable* c);
  static void removeFromPairList(PairList& list, const Collidable* c);

  // Collision groups 1..32; other numbers are ignored.
  void enableCollisionGroups(uint32_t a, uint32_t b);
  void disableCollisionGroups(uint32_t a, uint32_t b);
  bool areInteracting(uint32_t maskA, uint32_t maskB) const;

  // Candidates. The sweeps (m_broadPhase) offer pairs whose boxes may
  // overlap; those passing isPossibleCollision join m_candidatePairs in normal
  // order. Cheap tests come first (same body, two sleepers, box overlap), the
  // oriented boxes of two convex meshes next, the group masks last.
  bool isPossibleCollision(Collidable* a, Collidable* b);
  void possible(Collidable* a, Collidable* b);
  static void appendNormalOrder(PairList& list, Collidable* a, Collidable* b);
  void aabbSweep();
  void sweep(const std::vector<Collidable*>& set);

  // The detection pass and its narrow entry points.
  void resetCollisionLists();
  void collide(bool stopAtFirstPenetration);
  void collideSet(const std::vector<RigidBody*>& bodies, PairList& interpenetrations, ContactList& contacts,
                  PairList& phantoms);
  void collidePair(const RigidBody* a, const RigidBody* b, bool& penetrating, ContactList& contacts);
  void dispatch(PairList& interpenetrations, ContactList& contacts, PairList& phantoms, bool stopAtFirst);
  void pairDispatch(Collidable* a, Collidable* b, PairList& interpenetrations, PairList& phantoms,
                    ContactList& contacts);

  // Sleeping and waking.
  // Moves the collidables of woken bodies to the awake list, of sleeping ones
  // to the asleep list.
  void updateLists(bool activated, bool deactivated);
  void updateActivations(ContactList& contacts);
  void activateEntity(Entity* e);
  void deactivateEntity(Entity* e);
  void recursiveActivateEntity(Entity* e);

  // Bad list and penetration events (penetration_events.cpp).
  void addToBadList(const CollidablePair& pair);
  void handleNewInterpenetrations();
  void setPenetrationEventPipe(EventPipe* pipe) { m_penetrationEventPipe = pipe; }
  void setPenetrationThreshold(float threshold) { m_penetrationThreshold = threshold; }
  float getPenetrationThreshold() const { return m_penetrationThreshold; }
  const PairList& getBadList() const { return m_badList; }
  PairList& getBadList() { return m_badList; }
  void rebuildInactivePhantomPairs();
  void firePhantomEvents();

 private:
  void offer(Collidable* a, Collidable* b) override { possible(a, b); }

 public:
  float m_tolerance;             // m
  float m_penetrationThreshold;  // m; set by the subspace step, 0 between steps
  std::vector<Collidable*> m_activeCollidables;
  std::vector<Collidable*> m_inactiveCollidables;
  std::vector<Collidable*> m_fixedCollidables;
  PairList m_candidatePairs;
  PairList m_inactivePairs;  // sleeping contacts, consumed when one side wakes
  std::vector<Entity*> m_deactivatedEntities;
  std::vector<Entity*> m_activatedEntities;
  PairList m_newInactivePairs;
  PairList m_badList;
  PairList m_badPairsThisStep;
  PairList m_phantomPenetrations;
  PairList m_previousPhantomPenetrations;  // sorted by key
  PairList m_inactivePhantomPairs;
  EventPipe* m_penetrationEventPipe;  // not owned
  PairList m_interpenetrations;
  ContactList m_RRCollisionList;
  uint32_t m_collisionGroupTable[32];
  BroadPhase m_broadPhase;
  PairRoutines m_pairs;  // the narrow phase of convex shapes, with the pairs' cache lines
  // Narrow-phase answers kept for pairs asked again unchanged within one
  // step (pair_memo.h); false: every query runs its routine (same answers).
  bool m_reuseNarrowPhase = true;
  PairMemo m_pairMemo;
  bool m_memoActive = false;  // in the set and pair queries
  // collidePair's working lists.
  std::vector<Collidable*> m_pairQueryA;
  std::vector<Collidable*> m_pairQueryB;
  PairList m_pairQueryPairs;
  PairList m_pairQueryPhantoms;
  // While events are raised: where removals are recorded (else null).
  std::vector<const Collidable*>* m_removedWhileRaising = nullptr;
};

// Whether the list holds the pair in either order.
bool containsPair(const PairList& list, const CollidablePair& pair);

}  // namespace Phys
