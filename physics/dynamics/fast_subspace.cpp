// Phys::FastSubspace (see fast_subspace.h).
#include "physics/dynamics/fast_subspace.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "physics/collide/detector/detector_interface.h"
#include "physics/collide/detector/pair_lookup.h"
#include "physics/dynamics/entity_collection.h"
#include "physics/dynamics/perf_timer.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/dynamics/rigid_collection.h"

namespace Phys {

namespace {

// In step fractions: the bisection stops below this interval.
constexpr float kSearchResolution = 1e-4f;

int dynamicsTimer() {
  static const int index = ITimerBank::getInstance()->newTimer("Dynamics");
  return index;
}
int detectionTimer() {
  static const int index = ITimerBank::getInstance()->newTimer("Detection");
  return index;
}

// Collidables hand their entity out as the rigid body it is.
RigidBody* bodyOf(const Collidable* c) { return c != nullptr ? static_cast<RigidBody*>(c->m_entity) : nullptr; }

// Whether two pair lists name the same pairs in the same order.
bool samePairs(const std::vector<CollidablePair>& a, const std::vector<CollidablePair>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!a[i].sameAs(b[i])) return false;
  return true;
}

// Removes the entries for which drop holds, each slot refilled by the last entry.
template <typename T, typename Pred>
void removeUnordered(std::vector<T>& list, Pred drop) {
  for (std::size_t i = 0; i < list.size();) {
    if (drop(list[i])) {
      list[i] = list.back();
      list.pop_back();
    } else {
      ++i;
    }
  }
}

}  // namespace

void FastSubspace::addEntityCollection(EntityCollection* c, bool atFront) {
  if (c == nullptr || c->m_type != RIGIDBODY) return;
  Subspace::addEntityCollection(c, atFront);
  if (auto* rigid = dynamic_cast<RigidCollection*>(c)) rigid->setUsingFastSubspace(true);
}

void FastSubspace::tryStep(float target) {
  DetectorInterface* detector = m_collisionDetector;
  if (detector == nullptr) {
    Subspace::tryStep(target);
    return;
  }
  if (!(m_lastTime < target)) return;
  if (!m_active) {
    refreshCollections(target);
    m_lastTime = target;
    detector->setPenetrationThreshold(0.0f);
    return;
  }

  ITimerBank* timers = ITimerBank::getInstance();
  const int dynamics = dynamicsTimer();
  const int detection = detectionTimer();
  timers->start(dynamics);
  const float dt = target - m_lastTime;
  detector->setPenetrationThreshold(0.5f * detector->getTolerance());
  resolve();
  integrate(dt);
  detector->rebuildInactivePhantomPairs();

  timers->stop(dynamics);
  timers->start(detection);
  if (detect(false)) resolveInterpenetrations();
  timers->stop(detection);
  timers->start(dynamics);

  evaluateActions(m_lastTime + dt);
  detector->firePhantomEvents();
  m_lastTime += dt;
  timers->stop(dynamics);
  detector->setPenetrationThreshold(0.0f);
}

void FastSubspace::collectBodies(const std::vector<CollidablePair>& pairs, std::vector<RigidBody*>& bodies) {
  // Membership through a hash set: a pile lists hundreds of bodies, and a
  // search of the list for each pair would grow with the square of them.
  std::unordered_set<const RigidBody*> listed(bodies.begin(), bodies.end());
  for (const CollidablePair& p : pairs) {
    for (const Collidable* c : {p.objectA, p.objectB}) {
      RigidBody* body = bodyOf(c);
      if (body == nullptr || body->isFixed() || body->isPinned() || !listed.insert(body).second) continue;
      bodies.push_back(body);
    }
  }
}

void FastSubspace::resolveInterpenetrations() {
  DetectorInterface* detector = m_collisionDetector;
  if (detector == nullptr) return;
  std::vector<CollidablePair>& pairs = detector->getInterpenetrations();
  std::vector<RigidBody*> bodies;
  collectBodies(pairs, bodies);
  std::vector<RigidBody*> allBodies = bodies;
  std::unordered_set<const RigidBody*> repaired(allBodies.begin(), allBodies.end());  // allBodies' members
  std::vector<CollidablePair> newPairs;
  std::vector<CollisionDetails> contacts;
  std::vector<CollidablePair> phantoms;
  int passes = 0;

  std::vector<float> stepPositions;
  while (!pairs.empty()) {
    ++passes;
    stepPositions.clear();
    for (const RigidBody* body : bodies) stepPositions.push_back(body->m_stepPosition);
    // By value: the search must not depend on the list staying put.
    for (std::size_t i = 0; i < pairs.size(); ++i) findPairCollision(CollidablePair(pairs[i]));
    newPairs.clear();
    contacts.clear();
    phantoms.clear();
    detector->collideSet(bodies, newPairs, contacts, phantoms);
    // A tall pile's bad list holds hundreds of pairs: looked up by hashing.
    const PairLookup bad(detector->getBadList());
    removeUnordered(newPairs, [&bad](const CollidablePair& p) { return bad.contains(p); });
    // A pass that moved no body and leaves the same pairs would repeat for
    // ever: a pair whose bodies stand within twice the resolution of the
    // step's start gives its search no room for a single query, so it is
    // neither moved apart nor bad-listed. Such pairs go on the bad list.
    if (!newPairs.empty() && samePairs(newPairs, pairs)) {
      bool moved = false;
      for (std::size_t i = 0; i < bodies.size() && !moved; ++i) moved = bodies[i]->m_stepPosition != stepPositions[i];
      if (!moved) {
        for (const CollidablePair& p : newPairs) detector->addToBadList(p);
        newPairs.clear();
      }
    }
    if (newPairs.empty()) {
      pairs.clear();
    } else {
      pairs = newPairs;
      bodies.clear();
      collectBodies(pairs, bodies);
      for (RigidBody* body : bodies)
        if (repaired.insert(body).second) allBodies.push_back(body);
    }
  }

  if (passes >= 2) {
    // Several passes moved bodies after the last set query saw them: ask again for all of them.
    contacts.clear();
    detector->collideSet(allBodies, pairs, contacts, phantoms);
  }

  const auto touchesRepaired = [&repaired](const Collidable* a, const Collidable* b) {
    return repaired.count(bodyOf(a)) != 0 || repaired.count(bodyOf(b)) != 0;
  };
  std::vector<CollisionDetails>& contactList = detector->getRRCollisionList();
  removeUnordered(contactList, [&](const CollisionDetails& c) { return touchesRepaired(c.m_objectA, c.m_objectB); });
  detector->updateActivations(contacts);
  contactList.insert(contactList.end(), contacts.begin(), contacts.end());

  std::vector<CollidablePair>& phantomList = detector->getPhantomPenetrations();
  removeUnordered(phantomList, [&](const CollidablePair& p) { return touchesRepaired(p.objectA, p.objectB); });
  phantomList.insert(phantomList.end(), phantoms.begin(), phantoms.end());
}

void FastSubspace::findPairCollision(const CollidablePair& pair) {
  DetectorInterface* detector = m_collisionDetector;
  if (detector == nullptr) return;
  RigidBody* a = bodyOf(pair.objectA);
  RigidBody* b = bodyOf(pair.objectB);
  if (a == nullptr || b == nullptr) return;
  const float tA = a->m_stepPosition;
  const float tB = b->m_stepPosition;
  const float tolerance = detector->getTolerance();
  std::vector<CollisionDetails> contacts;
  bool penetrating = false;
  // The first contact listed since the list was last emptied decides.
  const auto touching = [&]() {
    return !penetrating && !contacts.empty() && contacts.front().m_contact.m_distance < tolerance;
  };
  const auto query = [&]() { detector->collidePair(a, b, penetrating, contacts); };
  // Halves the step h around t until it is below the resolution: where the
  // pair penetrates, back by h; apart, forward by h. `place` puts the moving
  // bodies at t. True as soon as a query finds the pair touching (stop there).
  const auto bisect = [&](float t, float h, const auto& place) {
    while (h > kSearchResolution) {
      place(t);
      query();
      if (penetrating) {
        h *= 0.5f;
        t -= h;
      } else if (touching()) {
        return true;
      } else {
        h *= 0.5f;
        t += h;
      }
    }
    return false;
  };

  const float tMin = std::fmin(tA, tB);
  if (tA != tB) {
    // Bisection on the body further along, between tMin and where it is.
    RigidBody* further = tA <= tB ? b : a;
    query();
    if (!penetrating) return;
    contacts.clear();
    further->setStepPosition(tMin);
    query();
    if (!penetrating) {
      if (touching()) return;
      const float h = 0.5f * std::fabs(tA - tB);
      if (bisect(tMin + h, h, [further](float t) { further->setStepPosition(t); })) return;
      if (!penetrating) {
        further->setStepPosition(tMin);
        return;
      }
    }
  }

  // Bisection on both bodies together, between 0 and the nearer of their positions.
  contacts.clear();
  const float t = 0.5f * std::fmin(a->m_stepPosition, b->m_stepPosition);
  const auto placeBoth = [a, b](float at) {
    a->setStepPosition(at);
    b->setStepPosition(at);
  };
  if (bisect(t, t, placeBoth)) return;
  if (penetrating) {
    detector->addToBadList(pair);
    a->setStepPosition(tA);
    b->setStepPosition(tB);
  }
}

}  // namespace Phys
