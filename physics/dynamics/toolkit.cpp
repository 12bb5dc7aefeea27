// Phys::Toolkit (see toolkit.h).
#include "physics/dynamics/toolkit.h"

#include <cmath>

#include "physics/collide/detector/collision_detector.h"
#include "physics/dynamics/fast_subspace.h"
#include "physics/dynamics/phys_object_cleanup.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/dynamics/rigid_body_monitor.h"
#include "physics/dynamics/rigid_collection.h"
#include "physics/dynamics/subspace.h"

namespace Phys {

namespace {

// Wires up a default simulation and manages how bodies enter and leave it. The constructor links
// world, subspace, collection, detector and monitor, then hands each to the clean-up registry,
// whose deletion ends the toolkit. A body is posed, listed for integration, given to the detector
// and registered; removal notifies its dependants and then drops it from the registry.
constexpr float kDefaultTolerance = 0.1f;  // m

}  // namespace

Toolkit::Toolkit(SimulationType type) {
  m_defaultWorld = new World();
  m_defaultSubspace = type == 0 ? new Subspace() : new FastSubspace();
  m_defaultWorld->addSubspace(m_defaultSubspace);
  m_defaultRigidCollection = new RigidCollection();
  m_defaultSubspace->addEntityCollection(m_defaultRigidCollection, false);
  m_defaultCollisionDetector = new CollisionDetector(kDefaultTolerance);
  m_defaultSubspace->m_collisionDetector = m_defaultCollisionDetector;
  m_defaultMonitor = new RigidBodyMonitor();
  m_defaultSubspace->addStepAction(m_defaultMonitor);
  m_defaultCleanup = new PhysObjectCleanup();
  m_defaultCleanup->remember(m_defaultWorld);
  m_defaultCleanup->remember(m_defaultSubspace);
  m_defaultCleanup->remember(m_defaultRigidCollection);
  m_defaultCleanup->remember(m_defaultCollisionDetector);
  m_defaultCleanup->remember(m_defaultMonitor);
}

Toolkit::~Toolkit() {
  delete m_defaultCleanup;
  m_defaultCleanup = nullptr;
}

void Toolkit::addRigidBody(RigidBody* body, const Vector3& position, const Quaternion& orientation) {
  if (body == nullptr) return;
  Quaternion q = orientation;
  // A quaternion of real part 2 and zero vector part has length 2 and becomes the unit rotation
  // (1; 0, 0, 0).
  const float length = std::sqrt(q.m_real * q.m_real + q.m_imag.dot(q.m_imag));
  if (length > 0.0f && std::isfinite(length)) {
    q.m_real /= length;
    q.m_imag /= length;
  } else {
    // A zero (or non-finite) quaternion has no direction; dividing by its
    // length would fill the pose with NaNs. The body is placed unrotated.
    q = Quaternion();
  }
  // The pose is set first, so the collection and the detector receive a body that is already in
  // place.
  body->setDisplayToWorldTransform(position, q);
  m_defaultRigidCollection->addEntity(body);
  if (m_defaultCollisionDetector != nullptr) m_defaultCollisionDetector->addRigidBody(body);
  m_defaultCleanup->remember(body);
}

void Toolkit::removeRigidBody(RigidBody* body) {
  if (body == nullptr) return;
  body->notifyDependants(ReferenceObject::GOING_AWAY);
  // Without this the registry would still delete a body that the caller now owns.
  m_defaultCleanup->forget(body);
}

}  // namespace Phys
