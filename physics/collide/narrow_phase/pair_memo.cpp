// Phys::PairMemo (see pair_memo.h).
#include "physics/collide/narrow_phase/pair_memo.h"

#include <algorithm>
#include <cstring>

#include "physics/collide/shapes/cd_type.h"
#include "physics/collide/shapes/primitive.h"

namespace Phys {

namespace {

bool sameBits(const Vector3& x, const Vector3& y) {
  // Comparing bits, not values, is stricter than ==: 0.0 and -0.0 differ, while a NaN matches an
  // identical NaN. A needless mismatch costs only a rerun of the routine.
  const float fx[4] = {x.x, x.y, x.z, x.w};
  const float fy[4] = {y.x, y.y, y.z, y.w};
  return std::memcmp(fx, fy, sizeof fx) == 0;
}

bool sameBits(float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0; }

bool samePoint(const ContactPoint& x, const ContactPoint& y) {
  return sameBits(x.m_normal, y.m_normal) && sameBits(x.m_position, y.m_position) &&
         sameBits(x.m_distance, y.m_distance) && sameBits(x.m_pointA, y.m_pointA) && sameBits(x.m_pointB, y.m_pointB);
}

}  // namespace

bool PairMemo::covers(int shapeCodes) {
  // Spheres against spheres and planes are cheaper to measure than to look up.
  return shapeCodes == CD_CXIMPLICIT + CD_CXGEOMETRIC || shapeCodes == CD_CXGEOMETRIC + CD_CXGEOMETRIC ||
         shapeCodes == CD_CXGEOMETRIC + CD_IMPLICIT;
}

bool PairMemo::keepsNoLine(int shapeCodes) { return shapeCodes == CD_CXIMPLICIT + CD_CXGEOMETRIC; }

void PairMemo::clear() {
  m_slots.clear();
  m_entries.clear();
  m_used = 0;
  // A shift by 64 is undefined for a 64-bit value, so slotOf must not run until grow has set a
  // smaller one; find sees to that, since an empty table makes it grow first.
  m_shift = 64;
  m_lastSlot = nullptr;
}

void PairMemo::newGeneration() {
  m_lastSlot = nullptr;
  if (m_used == 0) return;
  // Resetting the slots is enough: entry numbers are handed out from 0 again, and a fresh slot has
  // recorded false, so old contents left in m_entries are not taken as current.
  std::fill(m_slots.begin(), m_slots.end(), Slot{});
  m_used = 0;
}

std::size_t PairMemo::slotOf(int64_t key) const {
  // The multiplication wraps and mixes the key into the high bits, which the shift keeps: with
  // 1024 slots the shift is 54, leaving 10 bits, 0 to 1023.
  return static_cast<std::size_t>((static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull) >> m_shift);
}

void PairMemo::grow() {
  const std::vector<Slot> old = std::move(m_slots);
  const std::size_t count = old.empty() ? 1024 : 2 * old.size();
  m_shift = 64;
  for (std::size_t n = count; n > 1; n >>= 1) --m_shift;
  m_slots.assign(count, Slot{});
  const std::size_t mask = count - 1;
  // Slots carry their entry numbers along, so m_entries stays as it is. Keys are already distinct,
  // so each needs only the next empty slot.
  for (const Slot& o : old) {
    if (o.entry == kEmpty) continue;
    std::size_t s = slotOf(o.key);
    while (m_slots[s].entry != kEmpty) s = (s + 1) & mask;
    m_slots[s] = o;
  }
  // It pointed into the old array, which is freed on return.
  m_lastSlot = nullptr;
}

PairMemo::Entry& PairMemo::find(const Primitive* a, const Primitive* b, bool& same) {
  const int64_t key = CollidablePair{const_cast<Primitive*>(a), const_cast<Primitive*>(b)}.getKey();
  // Growing comes before probing, so an empty slot always exists to end the loop below. With 1024
  // slots, 512 keys fit; the next call doubles the table.
  if (2 * (m_used + 1) > m_slots.size()) grow();
  const std::size_t mask = m_slots.size() - 1;
  std::size_t s = slotOf(key);
  while (m_slots[s].entry != kEmpty && m_slots[s].key != key) s = (s + 1) & mask;
  Slot& slot = m_slots[s];
  m_lastSlot = &slot;
  if (slot.entry == kEmpty) {
    slot.key = key;
    slot.entry = static_cast<uint32_t>(m_used++);
    // This may move the entries, so a reference from an earlier find must not be used after
    // another one.
    if (m_entries.size() < m_used) m_entries.emplace_back();
  }
  same = slot.recorded && slot.serialA == a->m_worldSerialNumber && slot.serialB == b->m_worldSerialNumber &&
         slot.phantomA == a->m_isPhantom && slot.phantomB == b->m_isPhantom;
  return m_entries[slot.entry];
}

void PairMemo::record(Entry& e, const Primitive* a, const Primitive* b, const PairList& interpenetrations,
                      std::size_t fromPairs, const PairList& phantoms, std::size_t fromPhantoms,
                      const ContactList& contacts, std::size_t fromContacts) {
  // After clear or newGeneration there is no slot to mark; the lists are still stored, but find
  // will not report them as current.
  if (m_lastSlot != nullptr) {
    m_lastSlot->recorded = true;
    m_lastSlot->serialA = a->m_worldSerialNumber;
    m_lastSlot->serialB = b->m_worldSerialNumber;
    m_lastSlot->phantomA = a->m_isPhantom;
    m_lastSlot->phantomB = b->m_isPhantom;
  }
  // The caller must take the list sizes before running the routine: with 5 pairs before and 7
  // after, elements 5 and 6 are kept.
  e.interpenetrations.assign(interpenetrations.begin() + static_cast<std::ptrdiff_t>(fromPairs),
                             interpenetrations.end());
  e.phantoms.assign(phantoms.begin() + static_cast<std::ptrdiff_t>(fromPhantoms), phantoms.end());
  e.contacts.assign(contacts.begin() + static_cast<std::ptrdiff_t>(fromContacts), contacts.end());
}

void PairMemo::replay(const Entry& e, PairList& interpenetrations, PairList& phantoms, ContactList& contacts) {
  interpenetrations.insert(interpenetrations.end(), e.interpenetrations.begin(), e.interpenetrations.end());
  phantoms.insert(phantoms.end(), e.phantoms.begin(), e.phantoms.end());
  contacts.insert(contacts.end(), e.contacts.begin(), e.contacts.end());
}

bool PairMemo::samePoints(const std::vector<ContactPoint>& x, const std::vector<ContactPoint>& y) {
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i)
    if (!samePoint(x[i], y[i])) return false;
  return true;
}

bool PairMemo::sameLine(const ManifoldCache& x, const ManifoldCache& y) {
  return x.m_isNew == y.m_isNew && sameBits(x.m_thresholdSqrd, y.m_thresholdSqrd) && samePoints(x.m_points, y.m_points);
}

}  // namespace Phys
