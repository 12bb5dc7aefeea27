// Phys::CollisionDetector (see collision_detector.h).
#include "physics/collide/detector/collision_detector.h"

#include "physics/collide/shapes/primitive.h"
#include "physics/dynamics/rigid_body.h"

namespace Phys {

// Creates and frees the InternalCollide behind the header's forwarding calls, and feeds it a
// body's primitives one by one.
CollisionDetector::CollisionDetector(float tolerance) : m_internal(new InternalCollide(tolerance)) {}

CollisionDetector::~CollisionDetector() {
  delete m_internal;
  // Already null when dependants are notified, so they must not call the forwarding methods.
  m_internal = nullptr;
  notifyDependants(GOING_AWAY);
}

void CollisionDetector::addRigidBody(RigidBody* body) {
  for (Primitive* p : body->m_primitives) m_internal->add(p);
}

}  // namespace Phys
