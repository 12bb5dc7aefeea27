// Phys::FastSubspace: the subspace the game runs. It takes exactly one step
// per `tryStep` and never rolls the space back: the resolver runs first on
// the contacts the previous step ended with, every rigid collection integrates
// once (per body, by Euler, in the usual set-up), detection runs once, and
// when bodies end up interpenetrating only those bodies are repaired.
//
// The repair (`resolveInterpenetrations`) searches, for each interpenetrating
// pair, by bisection along the step (step positions: 0 the step's start, 1 its
// end) for a moment at which the two bodies touch without interpenetrating
// (the first contact found closer than the tolerance) and leaves them there;
// a pair that cannot be separated to 1e-4 of a step goes on the detector's bad
// list and its bodies return to where its search began. A pass that moves no
// body and finds the same pairs again (bodies too close to the step's start
// for any search) bad-lists them, or the repair would never end. The contact and
// phantom lists are then patched for the repaired bodies only. The detector's
// penetration threshold is half its tolerance during an active step and 0
// otherwise. Without a detector the step is the plain subspace's. Only
// collections of type RIGIDBODY are accepted. Nothing is reported.
#pragma once

#include <vector>

#include "physics/collide/detector/contact.h"
#include "physics/dynamics/subspace.h"

namespace Phys {

class RigidBody;

class FastSubspace : public Subspace {
 public:
  FastSubspace() = default;

  // RIGIDBODY collections only, marked as using the fast path.
  void addEntityCollection(EntityCollection* c, bool atFront) override;
  void tryStep(float target) override;

  // Repairs the pairs of the detector's interpenetration list.
  void resolveInterpenetrations();
  // Repairs one pair by bisection.
  void findPairCollision(const CollidablePair& pair);

 private:
  // The movable (neither fixed nor pinned) bodies of the pairs, each once, appended to bodies.
  static void collectBodies(const std::vector<CollidablePair>& pairs, std::vector<RigidBody*>& bodies);
};

}  // namespace Phys
