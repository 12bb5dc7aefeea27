// Phys::InternalCollide (see internal_collide.h): what needs all of the
// detector's lists at once. Construction, registration and removal, and the
// collision groups; the detection pass, its narrow entry points for the
// step's repair (a set of bodies, two bodies) and the dispatch by shape codes
// (the routines themselves are in pair_routines.cpp and
// triangle_routines.cpp); sleeping and waking as the detector sees it: a
// sleeper's contacts with other sleepers or fixed bodies are recorded when it
// goes to sleep, and waking it (by contact or by the subspace) wakes
// everything recorded as touching it and queues all their pairs for the
// narrow phase.
#include "physics/collide/detector/internal_collide.h"

#include <algorithm>

#include "physics/collide/detector/pair_lookup.h"
#include "physics/collide/narrow_phase/triangle_routines.h"
#include "physics/collide/shapes/collidable.h"
#include "physics/collide/shapes/cx_implicit_primitive.h"
#include "physics/collide/shapes/geometric_primitive.h"
#include "physics/collide/shapes/height_field_primitive.h"
#include "physics/collide/shapes/planar_primitive.h"
#include "physics/collide/shapes/primitive.h"
#include "physics/dynamics/entity.h"
#include "physics/dynamics/rigid_body.h"

namespace Phys {

namespace {

bool names(const CollidablePair& p, const Collidable* c) { return p.objectA == c || p.objectB == c; }

// Compares addresses only and takes out every match, leaving the rest in order; a collidable that
// is not listed changes nothing.
void eraseCollidable(std::vector<Collidable*>& list, const Collidable* c) {
  list.erase(std::remove(list.begin(), list.end(), c), list.end());
}

// Groups count from 1, and group g lives in bit g - 1 of a 32-bit mask. 0 or 33 would give a shift
// or a table index out of range, so callers drop them first.
bool validGroup(uint32_t g) { return g >= 1 && g <= 32; }

void appendUnlessPresent(PairList& list, const CollidablePair& pair) {
  if (!containsPair(list, pair)) list.push_back(pair);
}

// Lists the pair (once) when a contact appended from `first` on lies below
// the threshold.
void listIfAnyBelow(const ContactList& contacts, std::size_t first, float threshold, const CollidablePair& pair,
                    PairList& list) {
  // `first` is the contact count taken before the pair's routine ran, so older contacts are not
  // judged again. The comparison is strict: with a threshold of 0, a contact at distance 0 lists
  // nothing.
  for (std::size_t i = first; i < contacts.size(); ++i)
    if (contacts[i].m_contact.m_distance < threshold) appendUnlessPresent(list, pair);
}

float largerStepPosition(const Collidable* a, const Collidable* b) {
  return std::max(a->m_entity->m_stepPosition, b->m_entity->m_stepPosition);
}

// The inactive test also ends the recursion in recursiveActivateEntity: an entity is set active
// before its neighbours are looked at, so a ring of touching sleepers does not come round to it
// again.
bool wakeable(const Entity* e) { return !e->isActive() && !e->isFixed() && !e->isPinned(); }

template <typename T>
void appendUnique(std::vector<T>& list, const T& item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

}  // namespace

bool containsPair(const PairList& list, const CollidablePair& pair) {
  // Goes through `sameAs` and not the key, because (a, b) and (b, a) have different keys. The scan
  // is linear; dispatch builds a PairLookup for its repeated questions.
  return std::any_of(list.begin(), list.end(), [&pair](const CollidablePair& p) { return p.sameAs(pair); });
}

// The group table starts empty, so two collidables that both carry group bits do not collide until
// enableCollisionGroups links their groups. The pair routines get the same tolerance as the
// detector.
InternalCollide::InternalCollide(float tolerance)
    : m_tolerance(tolerance),
      m_penetrationThreshold(0.0f),
      m_penetrationEventPipe(nullptr),
      m_collisionGroupTable{},
      m_pairs(tolerance) {}

InternalCollide::~InternalCollide() {
  // Later notifications from the collidables must not reach a dead detector.
  for (auto* list : {&m_activeCollidables, &m_inactiveCollidables, &m_fixedCollidables})
    for (Collidable* c : *list) c->removeAllDependancy(this);
  // The base class then tells this detector's own dependants GOING_AWAY.
}

int InternalCollide::onNotify(ReferenceObject* object, int, Message message) {
  // The cast relies on the sender being a collidable, which is what `add` registers this detector
  // with. Other messages are ignored.
  if (message == GOING_AWAY) remove(static_cast<Collidable*>(object));
  return 0;
}

void InternalCollide::add(Collidable* c) {
  const bool fixed = c->m_entity->isFixed();
  auto present = [c](const std::vector<Collidable*>& l) { return std::find(l.begin(), l.end(), c) != l.end(); };
  // An unfixed collidable is looked for in both moving lists, since it may have gone to sleep or
  // woken since it was added. A repeated add returns before anything is recomputed or registered
  // again.
  if (fixed ? present(m_fixedCollidables) : (present(m_inactiveCollidables) || present(m_activeCollidables))) return;
  static_cast<Primitive*>(c)->precomputeCDinfo(m_tolerance);
  m_broadPhase.fixedChanged();
  if (fixed) {
    m_fixedCollidables.push_back(c);
  } else if (c->m_entity->isActive()) {
    m_activeCollidables.push_back(c);
  } else {
    m_inactiveCollidables.push_back(c);
  }
  if (!checkCycle(c)) c->m_dependants.emplace_back(0, this);
}

// Removes the collidable from all three lists and all extent lists, whatever
// its entity's fixed flag says now: a body fixed after it was added still sits
// in the active or inactive list, and a freed collidable left there would be
// read by the next sweep.
void InternalCollide::remove(Collidable* c) {
  if (m_removedWhileRaising != nullptr) m_removedWhileRaising->push_back(c);
  // The memo is emptied whole rather than searched for results that name this collidable; the
  // pairs concerned are simply computed again when next asked for.
  m_pairMemo.clear();
  m_broadPhase.fixedChanged();
  m_broadPhase.sleepersChanged();
  eraseCollidable(m_fixedCollidables, c);
  eraseCollidable(m_inactiveCollidables, c);
  eraseCollidable(m_activeCollidables, c);
  for (PairList* l : {&m_inactivePairs, &m_newInactivePairs, &m_badList, &m_badPairsThisStep, &m_candidatePairs})
    removeFromPairList(*l, c);
  // The entity is used only as an address to compare here; nothing is read through it.
  Entity* e = c->m_entity;
  for (auto* l : {&m_activatedEntities, &m_deactivatedEntities})
    l->erase(std::remove(l->begin(), l->end(), e), l->end());
  m_broadPhase.forget(c);
  // Contacts and pairs hold raw, unowned pointers, so each entry naming the collidable on either
  // side has to go. Only the detector's own lists are covered: a list that a caller handed to
  // collideSet or collidePair keeps its entries.
  m_RRCollisionList.erase(
      std::remove_if(m_RRCollisionList.begin(), m_RRCollisionList.end(),
                     [c](const CollisionDetails& d) { return d.m_objectA == c || d.m_objectB == c; }),
      m_RRCollisionList.end());
  for (PairList* l :
       {&m_interpenetrations, &m_phantomPenetrations, &m_previousPhantomPenetrations, &m_inactivePhantomPairs})
    removeFromPairList(*l, c);
  c->removeAllDependancy(this);
}

void InternalCollide::removeFromPairList(PairList& list, const Collidable* c) {
  list.erase(std::remove_if(list.begin(), list.end(), [c](const CollidablePair& p) { return names(p, c); }),
             list.end());
}

void InternalCollide::enableCollisionGroups(uint32_t a, uint32_t b) {
  if (!validGroup(a) || !validGroup(b)) return;
  // Both rows are written so the table stays symmetric. Enabling (1, 3) sets bit 2 in row 0 (value
  // 4) and bit 0 in row 2 (value 1); with a equal to b, both lines set the same bit on the
  // diagonal.
  m_collisionGroupTable[a - 1] |= 1u << (b - 1);
  m_collisionGroupTable[b - 1] |= 1u << (a - 1);
}

void InternalCollide::disableCollisionGroups(uint32_t a, uint32_t b) {
  if (!validGroup(a) || !validGroup(b)) return;
  // Clears the same two bits that enabling sets. Clearing only one would make the answer of
  // areInteracting depend on the order of its arguments.
  m_collisionGroupTable[a - 1] &= ~(1u << (b - 1));
  m_collisionGroupTable[b - 1] &= ~(1u << (a - 1));
}

bool InternalCollide::areInteracting(uint32_t maskA, uint32_t maskB) const {
  // Gathers every group that some group of A may meet, then tests B against that. With only (1, 3)
  // enabled, maskA = 1 gives rows = 4, so maskB = 4 interacts and maskB = 2 does not. A zero mask
  // always gives false, which is why isPossibleCollision handles it before asking.
  uint32_t rows = 0;
  for (int g = 0; g < 32; ++g)
    if ((maskA >> g) & 1u) rows |= m_collisionGroupTable[g];
  return (rows & maskB) != 0;
}

// --- Candidates ---

bool InternalCollide::isPossibleCollision(Collidable* a, Collidable* b) {
  if (a->m_entity == b->m_entity) return false;
  // Two inactive sides, asleep or fixed, make no candidate. Pairs between sleepers enter the
  // candidates only through recursiveActivateEntity, which does not ask this method.
  if (!a->m_entity->isActive() && !b->m_entity->isActive()) return false;
  if (!boxesOverlap(a->m_AABB, b->m_AABB)) return false;
  if (a->m_type == CD_CXGEOMETRIC && b->m_type == CD_CXGEOMETRIC) {
    auto* pa = static_cast<GeometricPrimitive*>(a);
    auto* pb = static_cast<GeometricPrimitive*>(b);
    // The oriented boxes only refine the test for two convex meshes; if either has none, the pair
    // goes on with the axis-aligned overlap alone.
    if (pa->m_OBB != nullptr && pb->m_OBB != nullptr) {
      pa->recomputeWorldTransforms();
      pb->recomputeWorldTransforms();
      // inverse(box A to mesh A) * world to mesh A, kept by A between tests, then the rest in the same order.
      const Transform relative =
          pa->getWorldToOBBTransform() * pb->m_bodyToWorldTransform * pb->m_OBB->m_BVToBodyTransform;
      if (pa->m_OBB->isDisjointFrom(relative, pa->m_OBB->m_extent, pb->m_OBB->m_extent, m_tolerance)) return false;
    }
  }
  // A mask of 0 means the collidable belongs to no group and may meet anything, so the table is
  // consulted only when both sides have a mask.
  if (a->m_collisionGroups != 0 && b->m_collisionGroups != 0 &&
      !areInteracting(a->m_collisionGroups, b->m_collisionGroups))
    return false;
  return true;
}

void InternalCollide::appendNormalOrder(PairList& list, Collidable* a, Collidable* b) {
  // The higher type code goes first, and equal codes are settled by the higher id. pairDispatch
  // depends on this for its casts, and it also decides which collidable is objectA, and so which
  // way the normal points. Using ids rather than addresses keeps the order the same between runs.
  const bool aFirst = a->m_type != b->m_type ? a->m_type > b->m_type : a->m_ID > b->m_ID;
  list.push_back(aFirst ? CollidablePair{a, b} : CollidablePair{b, a});
}

void InternalCollide::possible(Collidable* a, Collidable* b) {
  if (isPossibleCollision(a, b)) appendNormalOrder(m_candidatePairs, a, b);
}

void InternalCollide::aabbSweep() {
  m_broadPhase.sweepAll(m_activeCollidables, m_inactiveCollidables, m_fixedCollidables, *this);
}

void InternalCollide::sweep(const std::vector<Collidable*>& set) {
  m_broadPhase.sweepSet(set, m_inactiveCollidables, m_fixedCollidables, *this);
}

// --- The detection pass ---

void InternalCollide::resetCollisionLists() {
  // The passes only append, so results pile up unless this runs first; `collide` does not call it.
  // The bad list, the sleepers' pairs and the previous phantom pairs are kept on purpose, as they
  // carry over from one pass to the next.
  m_interpenetrations.clear();
  m_RRCollisionList.clear();
  m_phantomPenetrations.clear();
}

void InternalCollide::collide(bool stopAtFirstPenetration) {
  // With nothing awake the pass ends here, so the bad list is not trimmed and queued activations
  // wait for a later pass.
  if (m_activeCollidables.empty()) return;
  m_pairMemo.newGeneration();
  m_candidatePairs.clear();
  aabbSweep();
  m_pairs.newStep();
  m_badPairsThisStep.clear();
  dispatch(m_interpenetrations, m_RRCollisionList, m_phantomPenetrations, stopAtFirstPenetration);
  // Bodies woken by these contacts queue the pairs of what slept on them:
  // they get their narrow phase in this same pass.
  m_candidatePairs.clear();
  // The swept pairs had to be cleared before this call, because waking appends to the same list;
  // left in place, they would be dispatched a second time and report their contacts twice.
  updateActivations(m_RRCollisionList);
  dispatch(m_interpenetrations, m_RRCollisionList, m_phantomPenetrations, stopAtFirstPenetration);
  // The bad list is trimmed only after a pass that leaves no interpenetration listed. With P and Q
  // on the list and only P seen again this step, Q is dropped, and a later overlap of Q counts as
  // new.
  if (m_interpenetrations.empty()) {
    const PairLookup seenThisStep(m_badPairsThisStep);
    m_badList.erase(std::remove_if(m_badList.begin(), m_badList.end(),
                                   [&seenThisStep](const CollidablePair& p) { return !seenThisStep.contains(p); }),
                    m_badList.end());
  }
}

void InternalCollide::dispatch(PairList& interpenetrations, ContactList& contacts, PairList& phantoms,
                               bool stopAtFirst) {
  // Pair routines never touch the candidates; waking refills them only
  // between the two dispatches of a pass. Nor do they touch the bad list.
  const PairLookup bad(m_badList);
  for (std::size_t k = 0; k < m_candidatePairs.size(); ++k) {
    const CollidablePair ab = m_candidatePairs[k];
    // The lists grow across pairs, so these sizes mark where this pair's own results begin.
    const std::size_t nP = interpenetrations.size();
    const std::size_t nC = contacts.size();
    pairDispatch(ab.objectA, ab.objectB, interpenetrations, phantoms, contacts);
    if (!stopAtFirst) {
      // Removal moves the last entry into slot i, so i stays put and the moved entry is tested
      // next. Entries before nP are never disturbed, though the order of the new ones may change.
      for (std::size_t i = nP; i < interpenetrations.size();) {
        if (bad.contains(interpenetrations[i])) {
          m_badPairsThisStep.push_back(interpenetrations[i]);
          interpenetrations[i] = interpenetrations.back();
          interpenetrations.pop_back();
        } else {
          ++i;
        }
      }
      listIfAnyBelow(contacts, nC, m_penetrationThreshold, ab, interpenetrations);
      continue;
    }
    // When stopping early, a pair that is not on the bad list ends the dispatch with its entry
    // left for the caller. A known bad pair is only noted for this step, and the list is emptied
    // so that the search goes on.
    if (!interpenetrations.empty()) {
      if (!bad.contains(ab)) return;
      appendUnlessPresent(m_badPairsThisStep, ab);
      interpenetrations.clear();
    }
    // The same rule for pairs that merely came too close: the first contact below the threshold on
    // a pair not known to be bad is listed and ends the search.
    for (std::size_t i = nC; i < contacts.size(); ++i) {
      if (contacts[i].m_contact.m_distance >= m_penetrationThreshold) continue;
      if (!bad.contains(ab)) {
        interpenetrations.push_back(CollidablePair{contacts[i].m_objectA, contacts[i].m_objectB});
        return;
      }
      appendUnlessPresent(m_badPairsThisStep, ab);
    }
    if (!interpenetrations.empty()) return;
  }
}

void InternalCollide::pairDispatch(Collidable* a, Collidable* b, PairList& interpenetrations, PairList& phantoms,
                                   ContactList& contacts) {
  // Casts are made per case: A's class follows from the codes.
  auto geoA = [a] { return static_cast<GeometricPrimitive*>(a); };
  auto impA = [a] { return static_cast<CXImplicitPrimitive*>(a); };
  // The sum selects the routine but does not say which operand is which; the order set by
  // appendNormalOrder does. A pair passed the other way round would reach the right case with the
  // wrong casts.
  const int codes = a->m_type + b->m_type;
  PairMemo::Entry* memo = nullptr;
  const std::size_t nP = interpenetrations.size();
  const std::size_t nPh = phantoms.size();
  const std::size_t nC = contacts.size();
  // The memo serves only collideSet and collidePair, which switch m_memoActive on around their
  // loops. A full pass always runs the routines.
  if (m_reuseNarrowPhase && m_memoActive && PairMemo::covers(codes)) {
    const auto* pa = static_cast<const Primitive*>(a);
    const auto* pb = static_cast<const Primitive*>(b);
    pa->recomputeWorldTransforms();
    pb->recomputeWorldTransforms();
    PairRoutines::MemoHook& hook = m_pairs.m_memo;
    memo = &m_pairMemo.find(pa, pb, hook.same);
    // When the lookup says nothing has changed and this kind of pair keeps no line, the recorded
    // result is appended and the routine is skipped. Otherwise the routine still runs, with the
    // hook telling it which entry it may use.
    if (hook.same && PairMemo::keepsNoLine(codes)) {
      PairMemo::replay(*memo, interpenetrations, phantoms, contacts);
      return;
    }
    // The hook is shared by all pairs, so both flags are reset here; a `replayed` left over from
    // the previous pair would stop this one from being recorded.
    hook.entry = memo;
    hook.fetched = false;
    hook.replayed = false;
  }
  switch (codes) {
    case CD_IMPLICIT + CD_GEOMETRIC:
      m_pairs.ImplicitGeometric(static_cast<PlanarPrimitive*>(a), static_cast<GeometricPrimitive*>(b),
                                interpenetrations, phantoms, contacts);
      break;
    case CD_CXGEOMETRIC + CD_IMPLICIT:
      m_pairs.CXGeometricImplicit(geoA(), static_cast<PlanarPrimitive*>(b), interpenetrations, phantoms, contacts);
      break;
    case CD_CXGEOMETRIC + CD_HEIGHTFIELD: {
      auto* field = static_cast<HeightFieldPrimitive*>(b);
      if (field->m_fastCD != 0)
        m_pairs.FastCXGeometricHeightField(geoA(), field, interpenetrations, phantoms, contacts);
      else
        CXGeometricHeightField(geoA(), field, interpenetrations, phantoms, contacts, m_tolerance,
                               m_pairs.m_manifoldCacheManager);
      break;
    }
    case CD_GEOMETRIC + CD_GEOMETRIC:
      GeometricGeometric(geoA(), static_cast<GeometricPrimitive*>(b), interpenetrations, phantoms, contacts,
                         m_tolerance);
      break;
    case CD_CXGEOMETRIC + CD_GEOMETRIC:
      CXGeometricGeometric(geoA(), static_cast<GeometricPrimitive*>(b), interpenetrations, phantoms, contacts,
                           m_tolerance, m_pairs.m_manifoldCacheManager);
      break;
    case CD_CXIMPLICIT + CD_GEOMETRIC:
      CXImplicitGeometric(impA(), static_cast<GeometricPrimitive*>(b), interpenetrations, phantoms, contacts,
                          m_tolerance);
      break;
    case CD_CXGEOMETRIC + CD_CXGEOMETRIC:
      m_pairs.CXGeometricCXGeometric(geoA(), static_cast<GeometricPrimitive*>(b), interpenetrations, phantoms,
                                     contacts);
      break;
    case CD_CXIMPLICIT + CD_IMPLICIT:
      m_pairs.CXImplicitImplicit(impA(), static_cast<PlanarPrimitive*>(b), interpenetrations, phantoms, contacts);
      break;
    case CD_CXIMPLICIT + CD_CXGEOMETRIC:
      m_pairs.CXImplicitCXGeometric(impA(), static_cast<GeometricPrimitive*>(b), interpenetrations, phantoms, contacts);
      break;
    case CD_CXIMPLICIT + CD_CXIMPLICIT:
      m_pairs.CXImplicitCXImplicit(impA(), static_cast<CXImplicitPrimitive*>(b), interpenetrations, phantoms, contacts);
      break;
    // A height field meets only convex meshes (260, 272, 512 and 4352 give
    // nothing), and planes do not meet planes.
    default:
      break;
  }
  if (memo != nullptr) {
    // Detached at once, so a later pair that the memo does not cover cannot reach this entry
    // through the hook. `memo` points into m_pairMemo, so no routine may clear the memo before
    // this point.
    m_pairs.m_memo.entry = nullptr;
    if (!m_pairs.m_memo.replayed) {
      memo->fetched = m_pairs.m_memo.fetched;
      // The starting sizes limit the record to what this pair appended. A routine that replayed
      // its entry leaves nothing new to store.
      m_pairMemo.record(*memo, static_cast<const Primitive*>(a), static_cast<const Primitive*>(b), interpenetrations,
                        nP, phantoms, nPh, contacts, nC);
    }
  }
}

void InternalCollide::collideSet(const std::vector<RigidBody*>& bodies, PairList& interpenetrations,
                                 ContactList& contacts, PairList& phantoms) {
  // This asks whether anything at all is awake, not whether the given bodies are; if nothing is,
  // the caller's lists stay as they were.
  if (m_activeCollidables.empty()) return;
  m_candidatePairs.clear();
  std::vector<Collidable*> set;
  for (RigidBody* body : bodies) body->getCollidableList(set);
  sweep(set);
  m_pairs.newStep();
  m_badPairsThisStep.clear();
  // Must be switched off again after the loop, or the next full pass would use the memo too. This
  // loop calls pairDispatch directly, so unlike `dispatch` it does not filter pairs on the bad
  // list.
  m_memoActive = true;
  for (std::size_t k = 0; k < m_candidatePairs.size(); ++k) {
    const CollidablePair ab = m_candidatePairs[k];
    const std::size_t nC = contacts.size();
    pairDispatch(ab.objectA, ab.objectB, interpenetrations, phantoms, contacts);
    // With a threshold of 0.02 and step positions of 0.25 and 0.5, contacts below 0.02 * 0.5 =
    // 0.01 count. At step position 0 the limit is 0, and no contact at distance 0 or more makes
    // the pair an interpenetration.
    const float threshold = m_penetrationThreshold * largerStepPosition(ab.objectA, ab.objectB);
    listIfAnyBelow(contacts, nC, threshold, ab, interpenetrations);
  }
  m_memoActive = false;
}

void InternalCollide::collidePair(const RigidBody* a, const RigidBody* b, bool& penetrating, ContactList& contacts) {
  // Set before the early returns, so that nothing awake or no candidate reads as no
  // interpenetration.
  penetrating = false;
  if (m_activeCollidables.empty()) return;
  m_candidatePairs.clear();
  // The repair's bisections ask hundreds of thousands of pair queries a
  // second: the working lists are kept, not allocated per query.
  std::vector<Collidable*>& ca = m_pairQueryA;
  std::vector<Collidable*>& cb = m_pairQueryB;
  ca.clear();
  cb.clear();
  const_cast<RigidBody*>(a)->getCollidableList(ca);
  const_cast<RigidBody*>(b)->getCollidableList(cb);
  // No sweep is needed for two bodies: each primitive of one is tried against each of the other,
  // so 3 and 2 primitives give at most 6 candidates.
  for (Collidable* x : ca)
    for (Collidable* y : cb)
      if (isPossibleCollision(x, y)) appendNormalOrder(m_candidatePairs, x, y);
  if (m_candidatePairs.empty()) return;
  m_pairs.newStep();
  m_badPairsThisStep.clear();
  // Interpenetrations and phantoms go to working lists that the next query empties; only the flag
  // and the contacts reach the caller.
  PairList& local = m_pairQueryPairs;
  PairList& localPhantoms = m_pairQueryPhantoms;
  local.clear();
  localPhantoms.clear();
  m_memoActive = true;
  for (std::size_t k = 0; k < m_candidatePairs.size(); ++k) {
    const CollidablePair ab = m_candidatePairs[k];
    const std::size_t nC = contacts.size();
    pairDispatch(ab.objectA, ab.objectB, local, localPhantoms, contacts);
    const float threshold = m_penetrationThreshold * largerStepPosition(ab.objectA, ab.objectB);
    listIfAnyBelow(contacts, nC, threshold, ab, local);
  }
  m_memoActive = false;
  // Set either by a routine that listed an interpenetration itself or by a contact below the
  // scaled threshold.
  penetrating = !local.empty();
}

// --- Sleeping and waking ---

void InternalCollide::updateLists(bool activated, bool deactivated) {
  // The flags only say whether a scan is worth making; what moves is decided by each entity's
  // current state. Removal swaps in the last element, so i advances only past collidables that
  // stay.
  if (activated) {
    for (std::size_t i = 0; i < m_inactiveCollidables.size();) {
      Collidable* c = m_inactiveCollidables[i];
      if (!c->m_entity->isActive()) {
        ++i;
        continue;
      }
      m_activeCollidables.push_back(c);
      m_inactiveCollidables[i] = m_inactiveCollidables.back();
      m_inactiveCollidables.pop_back();
      m_broadPhase.sleepersChanged();
    }
  }
  // Runs after the first scan, and what that scan has just moved is active, so it stays where it
  // was put.
  if (deactivated) {
    for (std::size_t i = 0; i < m_activeCollidables.size();) {
      Collidable* c = m_activeCollidables[i];
      if (c->m_entity->isActive()) {
        ++i;
        continue;
      }
      m_inactiveCollidables.push_back(c);
      m_activeCollidables[i] = m_activeCollidables.back();
      m_activeCollidables.pop_back();
      m_broadPhase.sleepersChanged();
    }
  }
}

void InternalCollide::updateActivations(ContactList& contacts) {
  // Index access: waking appends nothing to the contacts, but stay safe.
  for (std::size_t i = 0; i < contacts.size(); ++i) {
    Entity* a = contacts[i].m_objectA->m_entity;
    Entity* b = contacts[i].m_objectB->m_entity;
    // A swept pair has at least one active side, so at most one side can need waking and the
    // second test may be an `else`.
    if (wakeable(a)) {
      recursiveActivateEntity(a);
    } else if (wakeable(b)) {
      recursiveActivateEntity(b);
    }
  }
  // Being queued is not proof: an entity queued to sleep may have been woken since, by a contact
  // handled in the loop above. The flags are therefore read now, after all waking is done.
  const bool deactivated = std::any_of(m_deactivatedEntities.begin(), m_deactivatedEntities.end(),
                                       [](const Entity* e) { return !e->isActive(); });
  const bool activated = std::any_of(m_activatedEntities.begin(), m_activatedEntities.end(),
                                     [](const Entity* e) { return e->isActive(); });
  m_deactivatedEntities.clear();
  m_activatedEntities.clear();
  updateLists(activated, deactivated);
}

void InternalCollide::recursiveActivateEntity(Entity* e) {
  // Has to come before the neighbours are visited, as it is what makes `wakeable` false for this
  // entity. For sleepers stacked as A on B on C, waking A uses up the pair (A, B) and wakes B,
  // which uses up (B, C) and wakes C.
  e->setActive(true, false);
  appendUnique(m_activatedEntities, e);
  // Neighbours are collected and woken only after the loop, because each recursive call removes
  // entries from m_inactivePairs and would upset the index. The three lists are local since each
  // level of the recursion needs its own.
  std::vector<Entity*> wake;
  std::vector<Collidable*> first;
  std::vector<Collidable*> second;
  for (std::size_t i = 0; i < m_inactivePairs.size();) {
    const CollidablePair p = m_inactivePairs[i];
    Entity* ea = p.objectA->m_entity;
    Entity* eb = p.objectB->m_entity;
    if (ea != e && eb != e) {
      ++i;
      continue;
    }
    first.clear();
    second.clear();
    ea->getCollidableList(first);
    eb->getCollidableList(second);
    // Every primitive of one entity is queued against every primitive of the other, not just the
    // recorded two, and without the tests of isPossibleCollision.
    for (Collidable* x : first)
      for (Collidable* y : second) appendNormalOrder(m_candidatePairs, x, y);
    Entity* other = ea == e ? eb : ea;
    // A fixed or pinned neighbour is not woken, but its pair has been queued and its record is
    // still removed, since the contact is live again.
    if (wakeable(other)) wake.push_back(other);
    m_inactivePairs[i] = m_inactivePairs.back();
    m_inactivePairs.pop_back();
  }
  for (Entity* w : wake) recursiveActivateEntity(w);
}

void InternalCollide::activateEntity(Entity* e) {
  recursiveActivateEntity(e);
  // Moves the collidables over at once, so the next sweep sees them as active. That matters
  // because the next `collide` clears the candidates queued here before it sweeps.
  updateLists(true, false);
}

void InternalCollide::deactivateEntity(Entity* e) {
  // Only queues the entity: its collidables stay in the active list until updateActivations finds
  // it inactive. The contacts read below are those of the last pass, so this must run before
  // resetCollisionLists empties them.
  appendUnique(m_deactivatedEntities, e);
  m_newInactivePairs.clear();
  const CollisionDetails* last = nullptr;
  for (const CollisionDetails& c : m_RRCollisionList) {
    const CollidablePair pair{c.m_objectA, c.m_objectB};
    // Contacts of one pair often follow each other, so comparing with the previous one spares a
    // list search: four in a row cost one search, not four.
    if (last != nullptr && pair.sameAs(CollidablePair{last->m_objectA, last->m_objectB})) continue;
    last = &c;
    if (containsPair(m_newInactivePairs, pair)) continue;
    Entity* ea = c.m_objectA->m_entity;
    Entity* eb = c.m_objectB->m_entity;
    // A contact with a body still awake is not recorded. If A sleeps while B is awake nothing is
    // kept; when B goes down later, its own call finds A inactive and records the pair. A fixed
    // body counts as inactive here whenever its entity says so.
    if ((ea == e && !eb->isActive()) || (eb == e && !ea->isActive())) {
      // Two sleepers going down together would each record their contact:
      // keep it once, or waking them queues the pair (and its contacts) twice.
      if (!containsPair(m_inactivePairs, pair)) m_inactivePairs.push_back(pair);
      m_newInactivePairs.push_back(pair);
    }
  }
}

}  // namespace Phys
