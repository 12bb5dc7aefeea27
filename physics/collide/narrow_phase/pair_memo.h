// Phys::PairMemo: what the narrow phase last gave each pair of collidables,
// so that a pair asked again with nothing changed is answered from memory.
//
// One step asks the same pairs many times: the detection pass, then every set
// query and pair query of the interpenetration repair, many of them about
// bodies that have not moved since. A pair routine's answer depends only on
// the two primitives' world transforms, their shapes and phantom flags, the
// detector's tolerance and, for the routines that keep persistent points, the
// pair's cache line as the routine finds it. A primitive rewrites its world
// transforms only together with the body's serial number, which only grows
// (Primitive::recomputeWorldTransforms), so two equal serials mean the same
// transforms bit for bit. An entry keeps the two serials it was computed at,
// the lists it appended and, for the cached routines, the line before and
// after: it is replayed only when all of them match, and a replay leaves the
// same line behind and fetches it at the same moment as the routine would (so
// the caches' ages and evictions are untouched). Anything else runs the
// routine and records it afresh.
//
// Entries belong to one generation (the detector starts a new one with each
// detection pass; shapes, flags and tolerance do not change within it) and
// are all forgotten with a collidable's removal. Covered are the convex
// routines without triangle walks that cost more than a lookup (`covers`):
// mesh against mesh or plane, sphere against mesh.
#pragma once

#include <cstdint>
#include <vector>

#include "physics/collide/detector/contact.h"
#include "physics/collide/narrow_phase/cache_manager.h"

namespace Phys {

class Primitive;

using PairList = std::vector<CollidablePair>;       // as internal_collide.h
using ContactList = std::vector<CollisionDetails>;  // as internal_collide.h

class PairMemo {
 public:
  struct Entry {
    std::vector<CollidablePair> interpenetrations;
    std::vector<CollidablePair> phantoms;
    std::vector<CollisionDetails> contacts;
    // The cached routines: whether the routine fetched its line, and the
    // line as found (after a miss's reset) and as left.
    bool fetched = false;
    GJKCache gjkBefore, gjkAfter;
    ManifoldCache manifoldBefore, manifoldAfter;
  };

  // Whether the pair routine chosen by the sum of the two shape codes is one
  // this memo may answer for, and whether it keeps no cache line.
  static bool covers(int shapeCodes);
  static bool keepsNoLine(int shapeCodes);

  // Starts a new generation: every entry recorded before is forgotten (their
  // storage is kept for the next ones).
  void newGeneration();
  void clear();

  // The pair's entry (created empty when missing). `same` tells whether it
  // was recorded in this generation at the primitives' present world
  // transforms; those must be up to date.
  Entry& find(const Primitive* a, const Primitive* b, bool& same);

  // Records, in the entry of the last find, what the routine appended past
  // the given list sizes.
  void record(Entry& e, const Primitive* a, const Primitive* b, const PairList& interpenetrations,
              std::size_t fromPairs, const PairList& phantoms, std::size_t fromPhantoms, const ContactList& contacts,
              std::size_t fromContacts);

  // Appends what the entry recorded.
  static void replay(const Entry& e, PairList& interpenetrations, PairList& phantoms, ContactList& contacts);

  // Bit-for-bit equality of what a routine reads from its cache line.
  static bool samePoints(const std::vector<ContactPoint>& x, const std::vector<ContactPoint>& y);
  static bool sameLine(const ManifoldCache& x, const ManifoldCache& y);

 private:
  // Open addressing over the pair keys (a power of two of slots, linear
  // probing, never more than half full). A slot holds the serials its entry
  // was recorded at, so a miss never reads the entry.
  static constexpr uint32_t kEmpty = ~uint32_t{0};
  struct Slot {
    int64_t key = 0;
    int32_t serialA = 0;
    int32_t serialB = 0;
    uint32_t entry = kEmpty;
    bool recorded = false;
    uint8_t phantomA = 0;
    uint8_t phantomB = 0;
  };
  std::size_t slotOf(int64_t key) const;
  void grow();

  std::vector<Slot> m_slots;
  std::vector<Entry> m_entries;  // the first m_used belong to this generation
  std::size_t m_used = 0;
  unsigned m_shift = 64;       // 64 - log2(slot count)
  Slot* m_lastSlot = nullptr;  // the slot of the last find, for record
};

}  // namespace Phys
