// Phys::Toolkit: a ready simulation in one call. It builds a world with one
// subspace (a plain Subspace for simulation type 0, a FastSubspace for any
// other), one rigid collection in it, a collision detector of tolerance 0.1 m
// attached to the subspace, a rigid-body monitor step action, and a clean-up
// registry that owns all of them and every body added through the toolkit.
//
// An application may replace parts afterwards (the game installs its own
// detector: forget the default in the registry, delete it, remember the new
// one, store it here and in the subspace). Bodies are placed by their display
// origin (m, world) with an orientation the toolkit normalises (a zero
// quaternion places the body unrotated). `removeRigidBody` takes a body out of the
// simulation and gives it back to the caller; its primitives stay registered
// with the detector. Destroying the toolkit destroys, in address order, every
// object the registry still holds, each exactly once. Nothing is reported.
#pragma once

#include "physics/math/quaternion.h"
#include "physics/math/vector3.h"

namespace Phys {

class DetectorInterface;
class PhysObjectCleanup;
class RigidBody;
class RigidBodyMonitor;
class RigidCollection;
class Subspace;
class World;

class Toolkit {
 public:
  // 0: a plain subspace; anything else: a fast subspace (the game passes 1).
  using SimulationType = int;

  explicit Toolkit(SimulationType type);
  virtual ~Toolkit();
  Toolkit(const Toolkit&) = delete;
  Toolkit& operator=(const Toolkit&) = delete;

  // Places the body, adds it to the default collection and detector, and takes ownership.
  void addRigidBody(RigidBody* body, const Vector3& position, const Quaternion& orientation);
  // Every dependant of the body drops it; the caller owns it again.
  void removeRigidBody(RigidBody* body);

  World* m_defaultWorld;
  Subspace* m_defaultSubspace;
  RigidCollection* m_defaultRigidCollection;
  DetectorInterface* m_defaultCollisionDetector;
  RigidBodyMonitor* m_defaultMonitor;
  PhysObjectCleanup* m_defaultCleanup;  // owns everything above
};

}  // namespace Phys
