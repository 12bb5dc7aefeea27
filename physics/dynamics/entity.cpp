// Phys::Entity (see entity.h).
#include "physics/dynamics/entity.h"

#include "physics/dynamics/entity_collection.h"
#include "physics/dynamics/subspace.h"

namespace Phys {

// Keeps the flags and the keep-awake count that decide whether an object is simulated, and passes
// wake and sleep changes through the owning collection to its subspace.
Entity::Entity()
    : m_stepPosition(1.0f),
      m_flags{0, 1, 0, 0},
      m_neverDeactivate(0),
      m_timeStamp(0.0f),
      m_collection(nullptr),
      m_userInfo(nullptr) {}

// Collections hold entities by their Entity face: tell them while that face is whole.
Entity::~Entity() { notifyDependants(GOING_AWAY); }

void Entity::setActive(bool active, bool notifySubspace) {
  // Only waking is refused for a fixed entity, and then the subspace is not told either.
  if (active && isFixed()) return;
  m_flags.active = active ? 1u : 0u;
  if (m_collection == nullptr || !notifySubspace) return;
  Subspace* subspace = m_collection->getSubspace();
  if (subspace != nullptr) subspace->setEntityActive(this, active);
}

void Entity::setFixed() {
  m_flags.fixed = 1;
  m_flags.active = 0;
}

void Entity::setPinned(bool pinned) {
  m_flags.pinned = pinned ? 1u : 0u;
  setActive(!pinned, true);
}

void Entity::getCollidableList(std::vector<Collidable*>&) {}

void Entity::setStepPosition(float) {}

void Entity::setNeverDeactivate(bool never) {
  if (isFixed() || isPinned()) return;
  if (never) {
    ++m_neverDeactivate;
    if (!isActive()) setActive(true, true);
  } else {
    --m_neverDeactivate;
    // Clamping stops an unmatched release from cancelling a later hold: from 0 it stays 0, and the
    // next hold makes 1.
    if (m_neverDeactivate < 0) m_neverDeactivate = 0;
  }
}

}  // namespace Phys
