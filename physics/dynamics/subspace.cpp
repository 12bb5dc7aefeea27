// Phys::Subspace (see subspace.h).
#include "physics/dynamics/subspace.h"

namespace Phys {

Subspace::Subspace()
    : m_active(true), m_gravity(0.0f, -9.8f, 0.0f), m_lastTime(0.0f), m_collisionDetector(nullptr) {}

Subspace::~Subspace() { notifyDependants(GOING_AWAY); }

void Subspace::setEntityActive(Entity* e, bool active) {
  if (m_collisionDetector == nullptr || e == nullptr) return;
  // The detector's pipeline (activateEntity / deactivateEntity) answers here
  // once the collision pipeline is part of the build.
  (void)active;
}

}  // namespace Phys
