// Phys::PhysObjectCleanup (see phys_object_cleanup.h).
#include "physics/dynamics/phys_object_cleanup.h"

namespace Phys {

PhysObjectCleanup::~PhysObjectCleanup() { cleanup(); }

void PhysObjectCleanup::remember(PhysObject* object) {
  if (object != nullptr) m_referencedObjects.insert(object);
}

void PhysObjectCleanup::forget(PhysObject* object) { m_referencedObjects.erase(object); }

void PhysObjectCleanup::cleanup() {
  // Each object leaves the set before it is notified and deleted, so a
  // dependant that forgets or remembers objects meanwhile cannot disturb the
  // walk, and nothing is deleted twice.
  while (!m_referencedObjects.empty()) {
    PhysObject* object = *m_referencedObjects.begin();
    m_referencedObjects.erase(m_referencedObjects.begin());
    object->notifyDependants(ReferenceObject::GOING_AWAY);
    delete object;
  }
}

}  // namespace Phys
