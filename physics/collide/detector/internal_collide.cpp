// Phys::InternalCollide: construction, registration and removal, groups.
#include "physics/collide/detector/internal_collide.h"

#include <algorithm>

#include "physics/collide/shapes/collidable.h"
#include "physics/collide/shapes/primitive.h"
#include "physics/dynamics/entity.h"

namespace Phys {

namespace {

constexpr int kCacheLines = 128;

bool names(const CollidablePair& p, const Collidable* c) { return p.objectA == c || p.objectB == c; }

void eraseCollidable(std::vector<Collidable*>& list, const Collidable* c) {
  list.erase(std::remove(list.begin(), list.end(), c), list.end());
}

void eraseExtents(std::vector<InternalCollide::Extent>& list, const Collidable* c) {
  list.erase(std::remove_if(list.begin(), list.end(),
                            [c](const InternalCollide::Extent& e) { return e.m_collidable == c; }),
             list.end());
}

bool validGroup(uint32_t g) { return g >= 1 && g <= 32; }

}  // namespace

bool containsPair(const PairList& list, const CollidablePair& pair) {
  return std::any_of(list.begin(), list.end(), [&pair](const CollidablePair& p) { return p.sameAs(pair); });
}

InternalCollide::InternalCollide(float tolerance)
    : m_tolerance(tolerance),
      m_penetrationThreshold(0.0f),
      m_penetrationEventPipe(nullptr),
      m_collisionGroupTable{},
      m_fixedExtentsValid(false),
      m_inactiveExtentsDirty(true),
      m_sweepAxis(1.0f, 0.0f, 0.0f),
      m_GJKCacheManager(kCacheLines),
      m_manifoldCacheManager(kCacheLines) {}

InternalCollide::~InternalCollide() {
  // Later notifications from the collidables must not reach a dead detector.
  for (auto* list : {&m_activeCollidables, &m_inactiveCollidables, &m_fixedCollidables})
    for (Collidable* c : *list) c->removeAllDependancy(this);
  // The base class then tells this detector's own dependants GOING_AWAY.
}

int InternalCollide::onNotify(ReferenceObject* object, int, Message message) {
  if (message == GOING_AWAY) remove(static_cast<Collidable*>(object));
  return 0;
}

void InternalCollide::add(Collidable* c) {
  const bool fixed = c->m_entity->isFixed();
  auto present = [c](const std::vector<Collidable*>& l) { return std::find(l.begin(), l.end(), c) != l.end(); };
  if (fixed ? present(m_fixedCollidables) : (present(m_inactiveCollidables) || present(m_activeCollidables))) return;
  static_cast<Primitive*>(c)->precomputeCDinfo(m_tolerance);
  m_fixedExtentsValid = false;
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
  m_fixedExtentsValid = false;
  m_inactiveExtentsDirty = true;
  eraseCollidable(m_fixedCollidables, c);
  eraseCollidable(m_inactiveCollidables, c);
  eraseCollidable(m_activeCollidables, c);
  for (PairList* l : {&m_inactivePairs, &m_newInactivePairs, &m_badList, &m_badPairsThisStep, &m_candidatePairs})
    removeFromPairList(*l, c);
  Entity* e = c->m_entity;
  for (auto* l : {&m_activatedEntities, &m_deactivatedEntities}) l->erase(std::remove(l->begin(), l->end(), e), l->end());
  eraseExtents(m_fixedExtents, c);
  eraseExtents(m_activeExtents, c);
  eraseExtents(m_inactiveExtents, c);
  m_RRCollisionList.erase(std::remove_if(m_RRCollisionList.begin(), m_RRCollisionList.end(),
                                         [c](const CollisionDetails& d) { return d.m_objectA == c || d.m_objectB == c; }),
                          m_RRCollisionList.end());
  for (PairList* l : {&m_interpenetrations, &m_phantomPenetrations, &m_previousPhantomPenetrations,
                      &m_inactivePhantomPairs})
    removeFromPairList(*l, c);
  c->removeAllDependancy(this);
}

void InternalCollide::removeFromPairList(PairList& list, const Collidable* c) {
  list.erase(std::remove_if(list.begin(), list.end(), [c](const CollidablePair& p) { return names(p, c); }),
             list.end());
}

void InternalCollide::enableCollisionGroups(uint32_t a, uint32_t b) {
  if (!validGroup(a) || !validGroup(b)) return;
  m_collisionGroupTable[a - 1] |= 1u << (b - 1);
  m_collisionGroupTable[b - 1] |= 1u << (a - 1);
}

void InternalCollide::disableCollisionGroups(uint32_t a, uint32_t b) {
  if (!validGroup(a) || !validGroup(b)) return;
  m_collisionGroupTable[a - 1] &= ~(1u << (b - 1));
  m_collisionGroupTable[b - 1] &= ~(1u << (a - 1));
}

bool InternalCollide::areInteracting(uint32_t maskA, uint32_t maskB) const {
  uint32_t rows = 0;
  for (int g = 0; g < 32; ++g)
    if ((maskA >> g) & 1u) rows |= m_collisionGroupTable[g];
  return (rows & maskB) != 0;
}

bool InternalCollide::outcome(float d, Collidable* a, Collidable* b, PairList& interpenetrations,
                              PairList& phantoms) const {
  const bool phantom = a->m_isPhantom != 0 || b->m_isPhantom != 0;
  if (d < 0.0f) {
    (phantom ? phantoms : interpenetrations).push_back(CollidablePair{a, b});
    return false;
  }
  return d < m_tolerance && !phantom;
}

}  // namespace Phys
