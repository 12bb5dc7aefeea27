// Bodies and hand-made contacts for the resolver, event and constraint tests:
// rigid bodies with one bare collidable each (no shape: the tests place the
// contact themselves), and contact records between them.
#pragma once

#include <memory>
#include <vector>

#include "phys_expect.h"
#include "physics/collide/detector/contact.h"
#include "physics/collide/shapes/collidable.h"
#include "physics/dynamics/rigid_body.h"

namespace phys_test {

struct ContactBody {
  std::unique_ptr<Phys::RigidBody> body = std::make_unique<Phys::RigidBody>();
  std::unique_ptr<Phys::Collidable> shape = std::make_unique<Phys::Collidable>(Phys::CD_UNKNOWN, body.get());

  // A free body of this mass and body-axes inertia at `position`, no rotation.
  ContactBody(float mass, const Phys::Matrix3& inertia, const Phys::Vector3& position) {
    body->setMass(mass);
    body->setInertia(inertia);
    place(position);
  }
  // A fixed body at `position`.
  explicit ContactBody(const Phys::Vector3& position) {
    body->setFixed();
    place(position);
  }

  void place(const Phys::Vector3& position) {
    Phys::Transform t;
    t.setTranslation(position);
    body->setTransform(t);  // also refreshes the world-axes inverse inertia
  }
  Phys::RigidBody* operator->() const { return body.get(); }
};

// A contact between a and b; `normal` points from b towards a.
inline Phys::CollisionDetails makeContact(const ContactBody& a, const ContactBody& b, const Phys::Vector3& normal,
                                          const Phys::Vector3& point, float distance = 0.0f) {
  Phys::CollisionDetails c;
  c.m_objectA = a.shape.get();
  c.m_objectB = b.shape.get();
  c.m_contact.m_normal = normal;
  c.m_contact.m_position = point;
  c.m_contact.m_distance = distance;
  return c;
}

// The sphere-on-the-ground scene of the resolver tests: a sphere of radius 1,
// mass 1 and inertia 0.4 resting on a fixed plane with normal (0, 1, 0),
// touching it at the origin (its lowest point), distance 0, the bodies'
// default restitution 0.2 and friction 0.5 (e 0.04, mu 0.5).
struct SphereOnGround {
  ContactBody sphere{1.0f, diag(0.4f, 0.4f, 0.4f), Phys::Vector3(0.0f, 1.0f, 0.0f)};
  ContactBody ground{Phys::Vector3(0.0f, 0.0f, 0.0f)};
  std::vector<Phys::CollisionDetails> contacts{
      makeContact(sphere, ground, Phys::Vector3(0.0f, 1.0f, 0.0f), Phys::Vector3(0.0f, 0.0f, 0.0f))};

  // The sphere's velocity at the contact point (the ground is still).
  Phys::Vector3 contactVelocity() const { return sphere->getPointVelocity(contacts[0].m_contact.m_position); }
  float kineticEnergy() const {
    const Phys::RigidBody& s = *sphere.body;
    return 0.5f * s.m_mass * s.m_linearVelocity.lengthSqrd() + 0.5f * 0.4f * s.m_angularVelocity.lengthSqrd();
  }
};

}  // namespace phys_test
