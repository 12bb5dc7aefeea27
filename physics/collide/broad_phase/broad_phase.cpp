// Phys::BroadPhase (see broad_phase.h). One sorted axis (x): the awake
// extents are rebuilt and sorted every pass, the sleeping and fixed ones only
// when their lists change or one of their boxes has moved (a body placed by
// hand); forward-only cursors walk those two while the awake
// extents are visited in order.
#include "physics/collide/broad_phase/broad_phase.h"

#include <algorithm>
#include <functional>

namespace Phys {

namespace {

// `sorted` is ordered by address: membership only, never an order of results.
bool inSet(const std::vector<Collidable*>& sorted, Collidable* c) {
  return std::binary_search(sorted.begin(), sorted.end(), c);
}

// Offers `offer` each collidable of a sorted extent list whose extent may
// overlap e's (strictly); the cursor only moves forward, so the caller visits
// its own extents in order.
template <typename Offer>
void walkSorted(const std::vector<SweepExtent>& sorted, std::size_t& cursor, const SweepExtent& e, Offer offer) {
  while (cursor < sorted.size() && sorted[cursor].m_max < e.m_min) ++cursor;
  for (std::size_t j = cursor; j < sorted.size() && sorted[j].m_min < e.m_max; ++j) offer(sorted[j].m_collidable);
}

bool sameBox(const AABB& a, const AABB& b) {
  return a.m_min.x == b.m_min.x && a.m_min.y == b.m_min.y && a.m_min.z == b.m_min.z && a.m_max.x == b.m_max.x &&
         a.m_max.y == b.m_max.y && a.m_max.z == b.m_max.z;
}

// A body placed by hand (a sleeping, pinned or fixed one) moves its boxes
// without changing any list: its kept extent no longer matches its box.
bool extentsMoved(const std::vector<SweepExtent>& extents) {
  return std::any_of(extents.begin(), extents.end(),
                     [](const SweepExtent& e) { return !sameBox(e.m_box, e.m_collidable->m_AABB); });
}

// Below this many awake extents the band walks are short enough as they are.
constexpr std::size_t kGridMinimum = 32;

// Whether the minima ascend (no NaN among them): then the band of a walk from
// `from` is one binary search away.
bool ascendingMinima(const std::vector<SweepExtent>& sorted) {
  for (std::size_t k = 1; k < sorted.size(); ++k)
    if (!(sorted[k - 1].m_min <= sorted[k].m_min)) return false;
  return true;
}

// Where the walk `for (j = from; j < size && sorted[j].m_min <= limit; ++j)`
// stops, over minima that ascend.
std::size_t bandEnd(const std::vector<SweepExtent>& sorted, std::size_t from, float limit) {
  if (from >= sorted.size() || !(sorted[from].m_min <= limit)) return from;
  return static_cast<std::size_t>(std::partition_point(sorted.begin() + static_cast<std::ptrdiff_t>(from), sorted.end(),
                                                       [limit](const SweepExtent& e) { return e.m_min <= limit; }) -
                                  sorted.begin());
}

}  // namespace

void buildExtents(std::vector<SweepExtent>& extents, const std::vector<Collidable*>& collidables, const Vector3& axis) {
  extents.resize(collidables.size());
  for (std::size_t i = 0; i < collidables.size(); ++i) {
    const AABB& box = collidables[i]->m_AABB;
    extents[i].m_min = box.m_min.dot(axis);
    extents[i].m_max = box.m_max.dot(axis);
    extents[i].m_collidable = collidables[i];
    extents[i].m_box = box;
  }
}

void sortExtents(std::vector<SweepExtent>& extents) {
  std::sort(extents.begin(), extents.end(), [](const SweepExtent& a, const SweepExtent& b) {
    if (a.m_min != b.m_min) return a.m_min < b.m_min;
    return a.m_collidable->m_ID < b.m_collidable->m_ID;
  });
}

void BroadPhase::forget(const Collidable* c) {
  for (auto* list : {&m_fixedExtents, &m_activeExtents, &m_inactiveExtents})
    list->erase(std::remove_if(list->begin(), list->end(), [c](const SweepExtent& e) { return e.m_collidable == c; }),
                list->end());
  m_activeByAddress.clear();  // positions in the awake extents have moved
}

void BroadPhase::refreshInactiveExtents(const List& asleep) {
  if (!m_inactiveExtentsDirty && !extentsMoved(m_inactiveExtents)) return;
  buildExtents(m_inactiveExtents, asleep, m_sweepAxis);
  sortExtents(m_inactiveExtents);
  m_inactiveExtentsDirty = false;
}

void BroadPhase::initAABB(const List& fixed) {
  buildExtents(m_fixedExtents, fixed, m_sweepAxis);
  sortExtents(m_fixedExtents);
  m_fixedExtentsValid = true;
  m_inactiveExtentsDirty = true;
}

void BroadPhase::sweepAll(const List& awakeList, const List& asleep, const List& fixedList, PairSink& sink) {
  if (!m_fixedExtentsValid || extentsMoved(m_fixedExtents)) initAABB(fixedList);
  buildExtents(m_activeExtents, awakeList, m_sweepAxis);
  sortExtents(m_activeExtents);
  m_activeByAddress.clear();
  refreshInactiveExtents(asleep);
  const std::size_t awake = m_activeExtents.size();
  const bool indexed = m_indexBands && awake >= kGridMinimum && ascendingMinima(m_activeExtents);
  if (indexed) {
    m_liveBoxes.resize(awake);
    for (std::size_t j = 0; j < awake; ++j) m_liveBoxes[j] = m_activeExtents[j].m_box;
    m_boxGrid.build(m_liveBoxes.data(), awake);
  }
  std::size_t inactive = 0;
  std::size_t fixed = 0;
  for (std::size_t i = 0; i < awake; ++i) {
    const SweepExtent& e = m_activeExtents[i];
    // Awake boxes were copied this pass, so a miss on the copies is a miss of
    // the full test; only overlapping boxes pay for the rest of it.
    if (indexed) {
      m_overlaps.clear();
      m_boxGrid.query(e.m_box, i + 1, bandEnd(m_activeExtents, i + 1, e.m_max), m_overlaps);
      for (const uint32_t j : m_overlaps) sink.offer(e.m_collidable, m_activeExtents[j].m_collidable);
    } else {
      for (std::size_t j = i + 1; j < awake && m_activeExtents[j].m_min <= e.m_max; ++j)
        if (boxesOverlap(e.m_box, m_activeExtents[j].m_box))
          sink.offer(e.m_collidable, m_activeExtents[j].m_collidable);
    }
    const auto offer = [&sink, &e](Collidable* other) { sink.offer(e.m_collidable, other); };
    walkSorted(m_inactiveExtents, inactive, e, offer);
    walkSorted(m_fixedExtents, fixed, e, offer);
  }
}

void BroadPhase::sweepSet(const List& set, const List& asleep, const List& fixedList, PairSink& sink) {
  std::vector<SweepExtent> extents;
  buildExtents(extents, set, m_sweepAxis);
  sortExtents(extents);
  if (!m_fixedExtentsValid || extentsMoved(m_fixedExtents)) initAABB(fixedList);
  refreshInactiveExtents(asleep);
  std::vector<Collidable*> members(set);
  std::sort(members.begin(), members.end());
  // The awake extents date from the pass's sweep and their bodies may have
  // moved since: the box test reads the live boxes. A set of more than a few
  // bodies reads each of them many times over (every band it falls in), so
  // they are copied once into one array and indexed across the axis; nothing
  // in the sweep moves a body. The band still comes from the pass's extents.
  const std::size_t awake = m_activeExtents.size();
  const bool copyBoxes = extents.size() * 64 >= awake;
  const bool indexed = m_indexBands && copyBoxes && awake >= kGridMinimum && ascendingMinima(m_activeExtents);
  if (copyBoxes) {
    m_liveBoxes.resize(awake);
    for (std::size_t j = 0; j < awake; ++j) m_liveBoxes[j] = m_activeExtents[j].m_collidable->m_AABB;
    if (indexed) m_boxGrid.build(m_liveBoxes.data(), awake);
  }
  // The set's own bands are indexed the same way when the set is large.
  const bool setIndexed = m_indexBands && extents.size() >= kGridMinimum && ascendingMinima(extents);
  if (setIndexed) {
    m_setBoxes.resize(extents.size());
    for (std::size_t j = 0; j < extents.size(); ++j) m_setBoxes[j] = extents[j].m_box;
    m_setGrid.build(m_setBoxes.data(), m_setBoxes.size());
  }
  if (indexed) {
    // Which awake extents belong to the set, by one merge of two address orders.
    if (m_activeByAddress.size() != awake) {
      m_activeByAddress.resize(awake);
      for (std::size_t j = 0; j < awake; ++j)
        m_activeByAddress[j] = {m_activeExtents[j].m_collidable, static_cast<uint32_t>(j)};
      std::sort(m_activeByAddress.begin(), m_activeByAddress.end(),
                [](const auto& a, const auto& b) { return std::less<Collidable*>()(a.first, b.first); });
    }
    m_inSet.assign(awake, 0);
    std::size_t m = 0;
    for (const auto& [c, j] : m_activeByAddress) {
      while (m < members.size() && std::less<Collidable*>()(members[m], c)) ++m;
      if (m < members.size() && members[m] == c) m_inSet[j] = 1;
    }
  }
  std::size_t active = 0;
  std::size_t inactive = 0;
  std::size_t fixed = 0;
  for (std::size_t i = 0; i < extents.size(); ++i) {
    const SweepExtent& e = extents[i];
    // The set's extents were built from the boxes as they are: a miss on the
    // copies is a miss of the full test.
    if (setIndexed) {
      m_overlaps.clear();
      m_setGrid.query(e.m_box, i + 1, bandEnd(extents, i + 1, e.m_max), m_overlaps);
      for (const uint32_t j : m_overlaps) sink.offer(e.m_collidable, extents[j].m_collidable);
    } else {
      for (std::size_t j = i + 1; j < extents.size() && extents[j].m_min <= e.m_max; ++j)
        if (boxesOverlap(e.m_box, extents[j].m_box)) sink.offer(e.m_collidable, extents[j].m_collidable);
    }
    while (active < awake && m_activeExtents[active].m_max < e.m_min) ++active;
    // The box test runs before the membership search because it rejects far more.
    if (indexed) {
      m_overlaps.clear();
      m_boxGrid.query(e.m_box, active, bandEnd(m_activeExtents, active, e.m_max), m_overlaps);
      for (const uint32_t j : m_overlaps)
        if (m_inSet[j] == 0) sink.offer(e.m_collidable, m_activeExtents[j].m_collidable);
    } else {
      for (std::size_t j = active; j < awake && m_activeExtents[j].m_min <= e.m_max; ++j) {
        Collidable* other = m_activeExtents[j].m_collidable;
        const AABB& otherBox = copyBoxes ? m_liveBoxes[j] : other->m_AABB;
        if (boxesOverlap(e.m_box, otherBox) && !inSet(members, other)) sink.offer(e.m_collidable, other);
      }
    }
    const auto offer = [&sink, &e](Collidable* other) { sink.offer(e.m_collidable, other); };
    walkSorted(m_inactiveExtents, inactive, e, offer);
    walkSorted(m_fixedExtents, fixed, e, offer);
  }
}

}  // namespace Phys
