// Worlds for the stepping tests: the game's physics set-up over any detector,
// and bodies made of one sphere or one plane.
//
// GameWorld builds what the game's model builds before it registers its
// events: a Toolkit of simulation type 1 (a fast subspace), the Euler method
// on the default collection, the default detector replaced by the one given
// (a tolerance-0.2 CollisionDetector when none is given), owned by the
// toolkit's registry, and gravity (0, 15.1074, 0) m/s^2.
#pragma once

#include "physics/collide/detector/collision_detector.h"
#include "physics/dynamics/phys_object_cleanup.h"
#include "physics/dynamics/primitive_blueprint.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/dynamics/rigid_collection.h"
#include "physics/dynamics/subspace.h"
#include "physics/dynamics/toolkit.h"

namespace phys_test {

class GameWorld {
 public:
  explicit GameWorld(Phys::DetectorInterface* detector = nullptr) : toolkit(1) {
    toolkit.m_defaultRigidCollection->setODESolver(Phys::EULER);
    Phys::DetectorInterface* old = toolkit.m_defaultCollisionDetector;
    toolkit.m_defaultCleanup->forget(old);
    delete old;
    if (detector == nullptr) detector = new Phys::CollisionDetector(0.2f);
    toolkit.m_defaultCollisionDetector = detector;
    toolkit.m_defaultCleanup->remember(detector);
    toolkit.m_defaultSubspace->setCollisionDetector(detector);
    Phys::Vector3 g(0.0f, 15.1074f, 0.0f);
    g.w = 1.0f;
    toolkit.m_defaultSubspace->setGravity(g);
  }

  Phys::World& world() { return *toolkit.m_defaultWorld; }
  Phys::Subspace& subspace() { return *toolkit.m_defaultSubspace; }
  Phys::RigidCollection& collection() { return *toolkit.m_defaultRigidCollection; }
  Phys::DetectorInterface& detector() { return *toolkit.m_defaultCollisionDetector; }

  // Steps as the game does: one step to k/60 s per call.
  void stepFrames(int first, int last) {
    for (int k = first; k <= last; ++k) world().stepTo(static_cast<float>(k) / 60.0f, 1);
  }

  Phys::Toolkit toolkit;
};

// A body of one sphere (m, kg) centred on its display origin; mass 0 makes it fixed.
inline Phys::RigidBody* newSphereBody(float radius, float mass) {
  auto* body = new Phys::RigidBody();
  Phys::SphericalPrimitiveBlueprint bp;
  bp.m_radius = radius;
  bp.m_mass = mass;
  body->addPrimitive(bp);
  return body;
}

// A fixed body of one plane: n.p = distance (m) in the body's frame.
inline Phys::RigidBody* newPlaneBody(const Phys::Vector3& normal, float distance) {
  auto* body = new Phys::RigidBody();
  Phys::PlanarPrimitiveBlueprint bp;
  bp.m_normal = normal;
  bp.m_distance = distance;
  body->addPrimitive(bp);
  return body;
}

}  // namespace phys_test
