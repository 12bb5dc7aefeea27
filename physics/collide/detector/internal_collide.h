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
// the detection pass and its dispatch, sleeping and waking: what needs all of
// the detector's lists at once), broad_phase/broad_phase.{h,cpp} (the sweep),
// narrow_phase/pair_routines.{h,cpp} (the narrow phase of convex shapes and
// the fast height field), detector/penetration_events.{h,cpp} (the bad list
// and the events); the pairs met triangle by triangle call the routines of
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

#include "physics/collide/broad_phase/box_grid.h"
#include "physics/collide/broad_phase/broad_phase.h"
#include "physics/collide/detector/contact.h"
#include "physics/collide/narrow_phase/cache_manager.h"
#include "physics/collide/narrow_phase/pair_memo.h"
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

class InternalCollide : public PhysObject {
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

  // Broad phase (broad_phase.cpp).
  bool isPossibleCollision(Collidable* a, Collidable* b);
  void possible(Collidable* a, Collidable* b);
  static void appendNormalOrder(PairList& list, Collidable* a, Collidable* b);
  void aabbSweep();
  void initAABB();
  // Rebuilds and sorts the sleeping extents when their list has changed.
  void refreshInactiveExtents();
  void sweep();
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

  // Narrow phase (pair_routines.cpp; A has the higher shape code). Each only appends.
  void ImplicitGeometric(PlanarPrimitive* a, GeometricPrimitive* b, PairList& interpenetrations, PairList& phantoms,
                         ContactList& contacts);
  void CXGeometricImplicit(GeometricPrimitive* a, PlanarPrimitive* b, PairList& interpenetrations, PairList& phantoms,
                           ContactList& contacts);
  void CXGeometricCXGeometric(GeometricPrimitive* a, GeometricPrimitive* b, PairList& interpenetrations,
                              PairList& phantoms, ContactList& contacts);
  void FastCXGeometricHeightField(GeometricPrimitive* a, HeightFieldPrimitive* b, PairList& interpenetrations,
                                  PairList& phantoms, ContactList& contacts);
  void CXImplicitImplicit(CXImplicitPrimitive* a, PlanarPrimitive* b, PairList& interpenetrations, PairList& phantoms,
                          ContactList& contacts);
  void CXImplicitCXGeometric(CXImplicitPrimitive* a, GeometricPrimitive* b, PairList& interpenetrations,
                             PairList& phantoms, ContactList& contacts);
  void CXImplicitCXImplicit(CXImplicitPrimitive* a, CXImplicitPrimitive* b, PairList& interpenetrations,
                            PairList& phantoms, ContactList& contacts);

  // The outcome rule's first two steps (pair_routines.cpp): d < 0 lists the pair (phantom or
  // interpenetration) and answers false; otherwise whether a contact may be
  // made (d below the tolerance and neither side a phantom).
  bool outcome(float d, Collidable* a, Collidable* b, PairList& interpenetrations, PairList& phantoms) const;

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
  bool m_fixedExtentsValid;
  bool m_inactiveExtentsDirty;
  Vector3 m_sweepAxis;
  std::vector<SweepExtent> m_activeExtents;
  std::vector<SweepExtent> m_inactiveExtents;
  std::vector<SweepExtent> m_fixedExtents;
  std::vector<AABB> m_liveBoxes;  // the sweeps' copy of the awake extents' live boxes
  BoxGrid m_boxGrid;              // over m_liveBoxes, while a sweep runs
  bool m_indexBands = true;       // false: the sweeps walk every band box by box (same pairs, same order)
  std::vector<uint32_t> m_overlaps;
  std::vector<AABB> m_setBoxes;  // the set sweep's copy of the set's boxes
  BoxGrid m_setGrid;             // over m_setBoxes
  // The awake extents by collidable address (empty when stale) and, during a
  // set sweep, which of them belong to the set.
  std::vector<std::pair<Collidable*, uint32_t>> m_activeByAddress;
  std::vector<uint8_t> m_inSet;
  CacheManager<int64_t, GJKCache> m_GJKCacheManager;
  CacheManager<int64_t, ManifoldCache> m_manifoldCacheManager;
  // Narrow-phase answers kept for pairs asked again unchanged within one
  // step (pair_memo.h); false: every query runs its routine (same answers).
  bool m_reuseNarrowPhase = true;
  PairMemo m_pairMemo;
  // While a covered routine runs: its entry, whether the entry matched the
  // present transforms, whether the routine fetched its line, and whether it
  // answered from the entry.
  PairMemo::Entry* m_memoEntry = nullptr;
  bool m_memoSame = false;
  bool m_memoFetched = false;
  bool m_memoReplayed = false;
  bool m_memoActive = false;  // in the set and pair queries
  // collidePair's working lists.
  std::vector<Collidable*> m_pairQueryA;
  std::vector<Collidable*> m_pairQueryB;
  PairList m_pairQueryPairs;
  PairList m_pairQueryPhantoms;
  std::vector<float> m_fastHFDistances;
  std::vector<Vector3> m_fastHFNormals;
  std::vector<Vector3> m_fastHFPoints;
  // While events are raised: where removals are recorded (else null).
  std::vector<const Collidable*>* m_removedWhileRaising = nullptr;
};

// Whether the list holds the pair in either order.
bool containsPair(const PairList& list, const CollidablePair& pair);

}  // namespace Phys
