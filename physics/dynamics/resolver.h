// The rigid-rigid contact resolvers: the framework every resolver shares, the
// naive resolver and the iterative point resolver.
//
// Between two integration steps the subspace hands the contacts the detector
// found to `RRResolver::resolve` (contacts, tolerance). It raises one
// CollisionEvent per contact into the event pipe (before any velocity
// changes), splits the contacts into groups of bodies connected through
// movable bodies (contact_group.h) and resolves group by group. The point
// resolver picks approaching contacts (normal velocity below -0.001 m/s)
// cyclically, asks its concrete resolver (frictionless_resolver.h,
// complex_friction_resolver.h) for the impulse on body A, applies it to A and
// its negative to B at the contact point, and pushes close, separating pairs
// apart; it stops after a lap with nothing approaching or after 400 picks,
// the picks after the 101st marked exhausted. Fixed bodies count as still;
// fixed and pinned bodies never receive an impulse. Contact normals point
// from B towards A; velocities are m/s and rad/s, world frame. Contacts whose
// collidables have no body are ignored. Nothing is reported.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "physics/collide/detector/contact.h"
#include "physics/dynamics/reference_object.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/math/vector3.h"

namespace Phys {

class EventPipe;

enum RRResolverType : int32_t { NAIVE = 0, FRICTIONLESS = 1, SIMPLEFRICTION = 2, COMPLEXFRICTION = 3 };

// What one pick hands to `resolveSingleContact`.
struct ResolverDetails {
  Vector3 m_relativeVelocity;     // m/s, world: A's contact point minus B's
  float m_normalVelocity = 0.0f;  // m/s: along the normal, negative approaching
  bool m_exhausted = false;       // the group has run past its iteration budget
};

// The bodies of a contact (the collidables' entities are rigid bodies).
inline RigidBody* bodyA(const CollisionDetails& c) { return static_cast<RigidBody*>(c.m_objectA->m_entity); }
inline RigidBody* bodyB(const CollisionDetails& c) { return static_cast<RigidBody*>(c.m_objectB->m_entity); }

class Resolver : public PhysObject {
 public:
  Resolver();

  EventPipe* getEventPipe() const { return m_eventPipe; }
  void setEventPipe(EventPipe* pipe) { m_eventPipe = pipe; }

  float m_tolerance;       // m: the detector's tolerance of the last pass
  EventPipe* m_eventPipe;  // receives the collision events; not owned
};

class RRResolver : public Resolver {
 public:
  // The subspace's entry: events, then grouping, then the virtual resolve per
  // group with each contact's m_index set to its place in the group. An empty
  // list changes nothing, not even m_tolerance.
  void resolve(const std::vector<CollisionDetails>& contacts, float tolerance);
  // Resolves one group.
  virtual void resolve(std::vector<CollisionDetails>& group) = 0;

  // One CollisionEvent (id 2, m_nrv 0) per contact, in list order.
  void raiseCollisionEvents(const std::vector<CollisionDetails>& contacts);
  // +J to body A and -J to body B at the contact point, skipping fixed and pinned bodies.
  static void applyImpulsePair(const Vector3& J, const CollisionDetails& c);
};

class NaiveResolver : public RRResolver {
 public:
  using RRResolver::resolve;
  void resolve(std::vector<CollisionDetails>& group) override;
};

// The naive response: reverses the movable bodies' velocities (two free
// bodies swap their angular velocities), whether they approach or not.
void resolveSingleContact(const CollisionDetails& c);

class PointRRResolver : public RRResolver {
 public:
  struct Implementation {
    // Finds the next contact approaching faster than -threshold, scanning
    // cyclically from the cursor; false after a whole lap without one.
    bool getNextCollision(std::vector<CollisionDetails>& group, float threshold, CollisionDetails*& contact,
                          ResolverDetails*& details, int32_t& index);

    int32_t m_maxIterations = 100;
    int32_t m_cursor = 0;
    int32_t m_count = 0;
    ResolverDetails m_details;
  };

  PointRRResolver();
  ~PointRRResolver() override;

  using RRResolver::resolve;
  void resolve(std::vector<CollisionDetails>& group) override;
  // The impulse (N s, world) to apply to body A; B receives its negative.
  virtual Vector3 resolveSingleContact(const CollisionDetails& c, const ResolverDetails& d) = 0;

  // Pushes a pair that already separates, at a distance strictly between 0 and
  // 0.9 tolerance, apart: each movable body's velocity changes by up to
  // 10 tolerance per second along the normal (A) or against it (B).
  static void applyDrivingImpulse(const CollisionDetails& c, float tolerance);

  std::unique_ptr<Implementation> m_implementation;
};

// Relative velocity (m/s, world) of A's contact point against B's, a fixed
// body counting as still.
Vector3 contactRelativeVelocity(const CollisionDetails& c);

}  // namespace Phys
