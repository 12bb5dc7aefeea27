// Phys::Subspace: one independent simulation space, with its gravity, its
// clock and the collision detector that wakes and sleeps its entities.
//
// So far it holds what entities, collections and actions ask of it: the
// gravity its collections apply (m/s^2, world frame, default (0, -9.8, 0)),
// the time it has been stepped to, and the hand-off of wake/sleep requests to
// its collision detector, which does nothing while no detector is set. The
// subspace does not own the detector. Collections, step actions, the resolver
// and the step itself join this class with the stepping code.
#pragma once

#include "physics/dynamics/reference_object.h"
#include "physics/math/vector3.h"

namespace Phys {

class CollisionDetector;
class Entity;

class Subspace : public PhysObject {
 public:
  Subspace();
  ~Subspace() override;

  void setGravity(const Vector3& g) { m_gravity = g; }  // all four floats
  const Vector3& getGravity() const { return m_gravity; }

  // Asks the collision detector to wake e with everything asleep in contact
  // with it (true) or to queue it to sleep (false); nothing without a detector.
  void setEntityActive(Entity* e, bool active);

  bool m_active;                            // false: steps only carry the clocks forward
  Vector3 m_gravity;                        // m/s^2, world frame
  float m_lastTime;                         // s, the time stepped to
  CollisionDetector* m_collisionDetector;   // not owned; null until the owner sets one
};

}  // namespace Phys
