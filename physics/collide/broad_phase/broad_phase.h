// Phys::BroadPhase: the collision detector's sweep and prune along one axis
// (x). Every collidable's world box becomes an extent on the axis; extent
// lists are kept sorted by their minimum (equal minima by id), so a forward
// walk meets only the boxes that may overlap.
//
// Contract. The caller (Phys::InternalCollide) keeps the three lists of
// collidables (awake, asleep, fixed) and hands them to each sweep; the broad
// phase keeps only extents built from them, and the caller tells it when they
// change: fixedChanged() when a collidable is added or removed,
// sleepersChanged() when the asleep list changes, forget(c) before a removed
// collidable is freed. A sweep offers candidate pairs to a PairSink, which
// applies the real tests (same body, sleepers, groups, oriented boxes):
// - sweepAll offers, for each awake extent in sorted order, the awake extents
//   after it whose boxes overlap (faces touching included), then the asleep
//   and the fixed ones whose extents overlap it strictly on the axis;
// - sweepSet, for a set of awake collidables after the pass's sweepAll,
//   offers the same for the set's own extents, built from the boxes as they
//   are: the set's later members, the other awake collidables (by their live
//   boxes, against the pass's extent order), then the asleep and fixed ones.
// Each pair is offered once, in the same order on every run; indexing the
// bands (BoxGrid, setIndexBands) changes the work, never the pairs or their
// order. Nothing here allocates per pair or reports failures.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "physics/collide/broad_phase/box_grid.h"
#include "physics/collide/shapes/collidable.h"
#include "physics/math/aabb.h"
#include "physics/math/vector3.h"

namespace Phys {

// One collidable's box projected on the sweep axis, with a copy of the box as
// it was when the extent was built (the awake walk rejects on it without
// reaching into the collidable).
struct SweepExtent {
  float m_min = 0.0f;
  float m_max = 0.0f;
  Collidable* m_collidable = nullptr;
  AABB m_box;
  bool operator<(const SweepExtent& other) const { return m_min < other.m_min; }
};

// One extent per collidable, in the list's order, from its current box.
void buildExtents(std::vector<SweepExtent>& extents, const std::vector<Collidable*>& collidables, const Vector3& axis);

// Sorts by minimum; equal minima go by id, so the candidate order is the same
// on every run.
void sortExtents(std::vector<SweepExtent>& extents);

// Where a sweep sends the pairs it finds.
class PairSink {
 public:
  virtual void offer(Collidable* a, Collidable* b) = 0;

 protected:
  ~PairSink() = default;
};

class BroadPhase {
 public:
  using List = std::vector<Collidable*>;

  void sweepAll(const List& awake, const List& asleep, const List& fixed, PairSink& sink);
  void sweepSet(const List& set, const List& asleep, const List& fixed, PairSink& sink);

  void fixedChanged() { m_fixedExtentsValid = false; }
  void sleepersChanged() { m_inactiveExtentsDirty = true; }
  // Drops the collidable from every extent list.
  void forget(const Collidable* c);

  // false: the sweeps walk every band box by box (same pairs, same order).
  void setIndexBands(bool on) { m_indexBands = on; }

 private:
  void initAABB(const List& fixed);
  // Rebuilds and sorts the sleeping extents when their list has changed.
  void refreshInactiveExtents(const List& asleep);

  bool m_fixedExtentsValid = false;
  bool m_inactiveExtentsDirty = true;
  Vector3 m_sweepAxis{1.0f, 0.0f, 0.0f};
  std::vector<SweepExtent> m_activeExtents;
  std::vector<SweepExtent> m_inactiveExtents;
  std::vector<SweepExtent> m_fixedExtents;
  std::vector<AABB> m_liveBoxes;  // the sweeps' copy of the awake extents' live boxes
  BoxGrid m_boxGrid;              // over m_liveBoxes, while a sweep runs
  bool m_indexBands = true;
  std::vector<uint32_t> m_overlaps;
  std::vector<AABB> m_setBoxes;  // the set sweep's copy of the set's boxes
  BoxGrid m_setGrid;             // over m_setBoxes
  // The awake extents by collidable address (empty when stale) and, during a
  // set sweep, which of them belong to the set.
  std::vector<std::pair<Collidable*, uint32_t>> m_activeByAddress;
  std::vector<uint8_t> m_inSet;
};

}  // namespace Phys
