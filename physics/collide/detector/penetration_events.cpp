// Phys::InternalCollide: the bad list, interpenetration events and the
// phantom overlaps' start and end events (see penetration_events.h).
// Receivers may remove bodies while events are raised (which purges these
// lists): every walk is over a copy.
#include "physics/collide/detector/penetration_events.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "physics/dynamics/entity.h"
#include "physics/dynamics/event.h"
#include "physics/dynamics/event_pipe.h"

namespace Phys {

namespace {

bool asleep(const Collidable* c) { return !c->m_entity->isActive(); }

bool namesAny(const std::vector<const Collidable*>& removed, const CollidablePair& p) {
  return std::find(removed.begin(), removed.end(), p.objectA) != removed.end() ||
         std::find(removed.begin(), removed.end(), p.objectB) != removed.end();
}

// Collects what receivers remove while events are raised.
class RemovalWatch {
 public:
  explicit RemovalWatch(std::vector<const Collidable*>*& slot) : m_slot(slot), m_previous(slot) { slot = &removed; }
  ~RemovalWatch() { m_slot = m_previous; }
  RemovalWatch(const RemovalWatch&) = delete;
  RemovalWatch& operator=(const RemovalWatch&) = delete;
  std::vector<const Collidable*> removed;

 private:
  std::vector<const Collidable*>*& m_slot;
  std::vector<const Collidable*>* m_previous;
};

// The pair's key with the lower id in the high half: the same for both orders.
uint64_t unorderedKey(const CollidablePair& p) {
  const uint64_t a = p.objectA->m_ID;
  const uint64_t b = p.objectB->m_ID;
  return a < b ? (a << 32) | b : (b << 32) | a;
}

}  // namespace

void keepEachPairOnce(PairList& list) {
  // Each pair's unordered key with its place, sorted: a key's run lists its
  // places in list order, so the run's head is the pair's first occurrence.
  std::vector<std::pair<uint64_t, std::size_t>> keyed(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) keyed[i] = {unorderedKey(list[i]), i};
  std::sort(keyed.begin(), keyed.end());
  std::vector<bool> keep(list.size(), false);
  // The distinct pairs of the current run. Ids are unique per collidable, so
  // a run is one pair and only its head is kept; should two collidables share
  // an id, each distinct pair of the run still keeps its first occurrence.
  std::vector<const CollidablePair*> distinct;
  for (std::size_t k = 0; k < keyed.size(); ++k) {
    if (k == 0 || keyed[k].first != keyed[k - 1].first) distinct.clear();
    const CollidablePair& p = list[keyed[k].second];
    if (std::any_of(distinct.begin(), distinct.end(), [&p](const CollidablePair* q) { return q->sameAs(p); })) continue;
    distinct.push_back(&p);
    keep[keyed[k].second] = true;
  }
  std::size_t out = 0;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (keep[i]) list[out++] = list[i];
  list.resize(out);
}

void InternalCollide::addToBadList(const CollidablePair& pair) {
  if (!containsPair(m_badList, pair)) m_badList.push_back(pair);
}

void InternalCollide::handleNewInterpenetrations() {
  const PairList pairs = m_interpenetrations;
  RemovalWatch watch(m_removedWhileRaising);
  for (const CollidablePair& p : pairs) {
    // A receiver may have removed a body named by a later pair: skip it.
    if (namesAny(watch.removed, p)) continue;
    addToBadList(p);
    if (m_penetrationEventPipe == nullptr) continue;
    InterpenetrationEvent event;
    event.m_objectA = p.objectA;
    event.m_objectB = p.objectB;
    m_penetrationEventPipe->raiseEvent(event);
  }
}

// A repair of two passes can list a phantom pair twice; each pair is kept
// once so that it is carried, and compared, only once.
void InternalCollide::rebuildInactivePhantomPairs() {
  m_inactivePhantomPairs.clear();
  for (const CollidablePair& p : m_phantomPenetrations)
    if (asleep(p.objectA) && asleep(p.objectB)) m_inactivePhantomPairs.push_back(p);
  keepEachPairOnce(m_inactivePhantomPairs);
  m_phantomPenetrations.clear();
}

void InternalCollide::firePhantomEvents() {
  if (m_penetrationEventPipe == nullptr) return;
  m_phantomPenetrations.insert(m_phantomPenetrations.end(), m_inactivePhantomPairs.begin(),
                               m_inactivePhantomPairs.end());
  std::sort(m_phantomPenetrations.begin(), m_phantomPenetrations.end());
  // A pair listed twice would otherwise raise a false start now and a false
  // end a pass later.
  keepEachPairOnce(m_phantomPenetrations);
  const PairList current = m_phantomPenetrations;
  const PairList previous = m_previousPhantomPenetrations;
  m_previousPhantomPenetrations = m_phantomPenetrations;
  RemovalWatch watch(m_removedWhileRaising);
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < current.size() || j < previous.size()) {
    const CollidablePair* p = nullptr;
    int32_t flag = 0;
    if (j == previous.size() || (i < current.size() && current[i].getKey() < previous[j].getKey())) {
      p = &current[i++];
      flag = PhantomPenetrationEvent::START;
    } else if (i == current.size() || previous[j].getKey() < current[i].getKey()) {
      p = &previous[j++];
      flag = PhantomPenetrationEvent::END;
    } else {
      ++i;
      ++j;
      continue;
    }
    // A receiver may have removed one of the collidables: no event for it.
    if (namesAny(watch.removed, *p)) continue;
    PhantomPenetrationEvent event;
    event.m_objectA = p->objectA;
    event.m_objectB = p->objectB;
    event.m_flag = flag;
    if (m_penetrationEventPipe == nullptr) return;
    m_penetrationEventPipe->raiseEvent(event);
  }
}

}  // namespace Phys
