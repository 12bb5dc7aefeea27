// The dependants protocol of Phys::ReferenceObject (see reference_object.h).
#include "physics/dynamics/reference_object.h"

#include <algorithm>

namespace Phys {

namespace {

// References are followed at most this deep. Registrations refused by
// checkCycle may still be listed as references, so the reference graph can
// hold a cycle; the limit turns that into a refusal instead of endless recursion.
constexpr int kMaxReferenceDepth = 256;

}  // namespace

ReferenceObject::~ReferenceObject() { notifyDependants(GOING_AWAY); }

int ReferenceObject::onNotify(ReferenceObject*, int, Message) { return 2; }

int ReferenceObject::notifyDependants(Message message) {
  const int code = static_cast<int>(message);
  if (code < 0 || code > 7) return 0;
  const uint32_t bit = 1u << code;
  int result = 0;
  for (;;) {
    // Restart at the front every time: the called object may add or remove records.
    std::size_t i = 0;
    while (i < m_dependants.size() && (m_dependants[i].flags & bit) != 0) ++i;
    if (i == m_dependants.size()) break;
    m_dependants[i].flags = m_dependants[i].flags | bit;
    ReferenceObject* dependant = m_dependants[i].dependant;
    const int id = m_dependants[i].id;
    const int r = dependant != nullptr ? dependant->onNotify(this, id, message) : 0;
    if (r != 0) result = r;
  }
  for (Pair_ID_Ref& record : m_dependants) record.flags = record.flags & ~bit;
  if (message == GOING_AWAY) m_dependants.clear();
  return result;
}

void ReferenceObject::destroyReferences() {
  for (int i = 0; i < getNumReferences(); ++i) {
    ReferenceObject* r = getReference(i);
    if (r != nullptr) r->removeAllDependancy(this);
  }
}

void ReferenceObject::removeAllDependancy(const ReferenceObject* obj) {
  m_dependants.erase(std::remove_if(m_dependants.begin(), m_dependants.end(),
                                    [obj](const Pair_ID_Ref& record) { return record.dependant == obj; }),
                     m_dependants.end());
}

bool ReferenceObject::checkCycle(const ReferenceObject* obj) const { return checkCycleFrom(obj, 0); }

bool ReferenceObject::checkCycleFrom(const ReferenceObject* obj, int depth) const {
  if (obj == this) return true;
  if (depth >= kMaxReferenceDepth) return true;
  const int n = getNumReferences();
  for (int i = 0; i < n; ++i) {
    const ReferenceObject* r = getReference(i);
    if (r != nullptr && r->checkCycleFrom(obj, depth + 1)) return true;
  }
  return false;
}

}  // namespace Phys
