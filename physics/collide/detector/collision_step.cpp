// Phys::InternalCollide: one detection pass, its narrow entry points for the
// step's repair (a set of bodies, two bodies) and the dispatch by shape codes
// (the triangle-level routines are in triangle_routines.cpp).
#include <algorithm>

#include "physics/collide/detector/internal_collide.h"
#include "physics/collide/narrow_phase/triangle_routines.h"
#include "physics/collide/shapes/cx_implicit_primitive.h"
#include "physics/collide/shapes/geometric_primitive.h"
#include "physics/collide/shapes/height_field_primitive.h"
#include "physics/collide/shapes/planar_primitive.h"
#include "physics/dynamics/entity.h"
#include "physics/dynamics/rigid_body.h"

namespace Phys {

namespace {

// Runs candidate pairs through the shape routines and decides which of them count as
// interpenetrating. A full pass sweeps, dispatches, wakes the sleepers that were touched and
// dispatches again for the pairs this queued; the set and two-body entry points do one round,
// without waking anything. They all share m_candidatePairs, the two caches and m_badPairsThisStep,
// so one call must finish before another starts. Results are appended to the lists passed in,
// which are never emptied at the start of a call.
void appendUnlessPresent(PairList& list, const CollidablePair& pair) {
  if (!containsPair(list, pair)) list.push_back(pair);
}

// Both collidables must have an entity. The result scales the penetration threshold for the set
// and two-body calls.
float largerStepPosition(const Collidable* a, const Collidable* b) {
  return std::max(a->m_entity->m_stepPosition, b->m_entity->m_stepPosition);
}

}  // namespace

void InternalCollide::resetCollisionLists() {
  m_interpenetrations.clear();
  m_RRCollisionList.clear();
  m_phantomPenetrations.clear();
}

void InternalCollide::collide(bool stopAtFirstPenetration) {
  if (m_activeCollidables.empty()) return;
  m_candidatePairs.clear();
  aabbSweep();
  m_GJKCacheManager.newStep();
  m_manifoldCacheManager.newStep();
  // Emptied once per pass, not per dispatch: the pruning at the end needs the bad pairs met in
  // both rounds.
  m_badPairsThisStep.clear();
  dispatch(m_interpenetrations, m_RRCollisionList, m_phantomPenetrations, stopAtFirstPenetration);
  // Bodies woken by these contacts queue the pairs of what slept on them:
  // they get their narrow phase in this same pass.
  m_candidatePairs.clear();
  // With the candidates cleared first, pairs already dispatched do not run again and double their
  // contacts.
  updateActivations(m_RRCollisionList);
  dispatch(m_interpenetrations, m_RRCollisionList, m_phantomPenetrations, stopAtFirstPenetration);
  // Bad pairs that no longer penetrate are forgotten only after a pass that leaves no
  // interpenetration. A pass that stopped early may not have reached every candidate, so a pair's
  // absence from m_badPairsThisStep would prove nothing.
  if (m_interpenetrations.empty()) {
    m_badList.erase(std::remove_if(m_badList.begin(), m_badList.end(),
                                   [this](const CollidablePair& p) { return !containsPair(m_badPairsThisStep, p); }),
                    m_badList.end());
  }
}

void InternalCollide::dispatch(PairList& interpenetrations, ContactList& contacts, PairList& phantoms,
                               bool stopAtFirst) {
  // Pair routines never touch the candidates; waking refills them only
  // between the two dispatches of a pass.
  for (std::size_t k = 0; k < m_candidatePairs.size(); ++k) {
    const CollidablePair ab = m_candidatePairs[k];
    // These two counts mark where this pair's own results begin, since the lists already hold
    // those of earlier pairs.
    const std::size_t nP = interpenetrations.size();
    const std::size_t nC = contacts.size();
    pairDispatch(ab.objectA, ab.objectB, interpenetrations, phantoms, contacts);
    if (!stopAtFirst) {
      for (std::size_t i = nP; i < interpenetrations.size();) {
        if (containsPair(m_badList, interpenetrations[i])) {
          m_badPairsThisStep.push_back(interpenetrations[i]);
          // The last entry moves into the gap, so i stays put to test it next. The order of the
          // list is not kept.
          interpenetrations[i] = interpenetrations.back();
          interpenetrations.pop_back();
        } else {
          ++i;
        }
      }
      for (std::size_t i = nC; i < contacts.size(); ++i)
        if (contacts[i].m_contact.m_distance < m_penetrationThreshold) appendUnlessPresent(interpenetrations, ab);
      continue;
    }
    // In stopping mode an entry left in the list is the signal to end the pass. A known bad pair
    // does not stop it: the pair is noted, the list emptied and the walk goes on.
    if (!interpenetrations.empty()) {
      if (!containsPair(m_badList, ab)) return;
      appendUnlessPresent(m_badPairsThisStep, ab);
      interpenetrations.clear();
    }
    for (std::size_t i = nC; i < contacts.size(); ++i) {
      // Distances are compared strictly: with a threshold of 0.01, a contact at 0.01 passes and
      // one at 0.008 counts as penetration.
      if (contacts[i].m_contact.m_distance >= m_penetrationThreshold) continue;
      if (!containsPair(m_badList, ab)) {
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
  // A sum is the same whichever way round the pair is, so it cannot tell which shape is A. The
  // static casts rely on the pair arriving in normal order, and a new shape code must not produce
  // a sum already used by another case.
  switch (a->m_type + b->m_type) {
    case CD_IMPLICIT + CD_GEOMETRIC:
      ImplicitGeometric(static_cast<PlanarPrimitive*>(a), static_cast<GeometricPrimitive*>(b), interpenetrations,
                        phantoms, contacts);
      break;
    case CD_CXGEOMETRIC + CD_IMPLICIT:
      CXGeometricImplicit(geoA(), static_cast<PlanarPrimitive*>(b), interpenetrations, phantoms, contacts);
      break;
    case CD_CXGEOMETRIC + CD_HEIGHTFIELD: {
      auto* field = static_cast<HeightFieldPrimitive*>(b);
      // The fast routine takes neither the tolerance nor the manifold cache; the other one needs
      // both.
      if (field->m_fastCD != 0)
        FastCXGeometricHeightField(geoA(), field, interpenetrations, phantoms, contacts);
      else
        CXGeometricHeightField(geoA(), field, interpenetrations, phantoms, contacts, m_tolerance,
                               m_manifoldCacheManager);
      break;
    }
    case CD_GEOMETRIC + CD_GEOMETRIC:
      GeometricGeometric(geoA(), static_cast<GeometricPrimitive*>(b), interpenetrations, phantoms, contacts,
                         m_tolerance);
      break;
    case CD_CXGEOMETRIC + CD_GEOMETRIC:
      CXGeometricGeometric(geoA(), static_cast<GeometricPrimitive*>(b), interpenetrations, phantoms, contacts,
                           m_tolerance, m_manifoldCacheManager);
      break;
    case CD_CXIMPLICIT + CD_GEOMETRIC:
      CXImplicitGeometric(impA(), static_cast<GeometricPrimitive*>(b), interpenetrations, phantoms, contacts,
                          m_tolerance);
      break;
    case CD_CXGEOMETRIC + CD_CXGEOMETRIC:
      CXGeometricCXGeometric(geoA(), static_cast<GeometricPrimitive*>(b), interpenetrations, phantoms, contacts);
      break;
    case CD_CXIMPLICIT + CD_IMPLICIT:
      CXImplicitImplicit(impA(), static_cast<PlanarPrimitive*>(b), interpenetrations, phantoms, contacts);
      break;
    case CD_CXIMPLICIT + CD_CXGEOMETRIC:
      CXImplicitCXGeometric(impA(), static_cast<GeometricPrimitive*>(b), interpenetrations, phantoms, contacts);
      break;
    case CD_CXIMPLICIT + CD_CXIMPLICIT:
      CXImplicitCXImplicit(impA(), static_cast<CXImplicitPrimitive*>(b), interpenetrations, phantoms, contacts);
      break;
    // A height field meets only convex meshes (260, 272, 512 and 4352 give
    // nothing), and planes do not meet planes.
    default:
      break;
  }
}

// Results go to the caller's lists, not to the members, and the bad list is not consulted, so
// known bad pairs are reported here too.
void InternalCollide::collideSet(const std::vector<RigidBody*>& bodies, PairList& interpenetrations,
                                 ContactList& contacts, PairList& phantoms) {
  if (m_activeCollidables.empty()) return;
  m_candidatePairs.clear();
  std::vector<Collidable*> set;
  for (RigidBody* body : bodies) body->getCollidableList(set);
  sweep(set);
  m_GJKCacheManager.newStep();
  m_manifoldCacheManager.newStep();
  m_badPairsThisStep.clear();
  for (std::size_t k = 0; k < m_candidatePairs.size(); ++k) {
    const CollidablePair ab = m_candidatePairs[k];
    const std::size_t nC = contacts.size();
    pairDispatch(ab.objectA, ab.objectB, interpenetrations, phantoms, contacts);
    // The threshold shrinks with the larger step position of the two. With a threshold of 0.01 and
    // positions 0.25 and 0.5 it becomes 0.005, so a contact at 0.007 is accepted here although a
    // full pass would count it.
    const float threshold = m_penetrationThreshold * largerStepPosition(ab.objectA, ab.objectB);
    for (std::size_t i = nC; i < contacts.size(); ++i)
      if (contacts[i].m_contact.m_distance < threshold) appendUnlessPresent(interpenetrations, ab);
  }
}

void InternalCollide::collidePair(const RigidBody* a, const RigidBody* b, bool& penetrating, ContactList& contacts) {
  // Set before the early returns, so that nothing awake or no possible pair reads as not
  // penetrating.
  penetrating = false;
  if (m_activeCollidables.empty()) return;
  m_candidatePairs.clear();
  std::vector<Collidable*> ca;
  std::vector<Collidable*> cb;
  const_cast<RigidBody*>(a)->getCollidableList(ca);
  const_cast<RigidBody*>(b)->getCollidableList(cb);
  // No sweep is run: each collidable of one body is tried against each of the other, and
  // isPossibleCollision does the filtering. Two bodies of 2 and 3 collidables give at most 6
  // candidates.
  for (Collidable* x : ca)
    for (Collidable* y : cb)
      if (isPossibleCollision(x, y)) appendNormalOrder(m_candidatePairs, x, y);
  if (m_candidatePairs.empty()) return;
  m_GJKCacheManager.newStep();
  m_manifoldCacheManager.newStep();
  m_badPairsThisStep.clear();
  // Penetrating pairs and phantoms are gathered locally and dropped on return; the caller gets the
  // contacts and a single yes or no.
  PairList local;
  PairList localPhantoms;
  for (std::size_t k = 0; k < m_candidatePairs.size(); ++k) {
    const CollidablePair ab = m_candidatePairs[k];
    const std::size_t nC = contacts.size();
    pairDispatch(ab.objectA, ab.objectB, local, localPhantoms, contacts);
    const float threshold = m_penetrationThreshold * largerStepPosition(ab.objectA, ab.objectB);
    for (std::size_t i = nC; i < contacts.size(); ++i)
      if (contacts[i].m_contact.m_distance < threshold) appendUnlessPresent(local, ab);
  }
  // True if a shape routine reported a pair itself or if a new contact fell below the scaled
  // threshold.
  penetrating = !local.empty();
}

}  // namespace Phys
