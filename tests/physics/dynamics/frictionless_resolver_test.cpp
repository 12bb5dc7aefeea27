/*
 * Drives the frictionless and simple-friction contact resolvers on one sphere touching fixed
 * ground and checks the impulse or the contact velocity that results. Full runs go through
 * resolve, which prepares the per-contact data and applies the impulses itself. Single picks go
 * through pickOnce, which lets resolve prepare that data, then sets a new velocity, asks for one
 * impulse and applies it. The prepared data must exist before the hand-made pick, so the two steps
 * cannot be swapped.
 */
#include "physics/dynamics/frictionless_resolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "contact_fixture.h"
#include "phys_expect.h"

namespace {

using Phys::CollisionDetails;
using Phys::ResolverDetails;
using Phys::Vector3;
using phys_test::expectVec;
using phys_test::SphereOnGround;

// Sits between a resolver and its own resolve loop: the loop's virtual call lands here, the real
// answer is computed by Base, and the impulse is noted before it goes back unchanged.
template <typename Base>
class Recording : public Base {
 public:
  Vector3 resolveSingleContact(const CollisionDetails& c, const ResolverDetails& d) override {
    const Vector3 j = Base::resolveSingleContact(c, d);
    impulses.push_back(j);
    return j;
  }
  std::vector<Vector3> impulses;
};

// Prepares the resolver's per-contact data on a separating scene, then makes
// one pick at `velocity` by hand.
template <typename R>
Vector3 pickOnce(R& r, SphereOnGround& scene, const Vector3& velocity, bool exhausted) {
  scene.sphere->m_linearVelocity = Vector3(0, 1, 0);
  r.resolve(scene.contacts, 0.1f);
  scene.sphere->m_linearVelocity = velocity;
  ResolverDetails d;
  d.m_relativeVelocity = scene.contactVelocity();
  d.m_normalVelocity = d.m_relativeVelocity.y;
  d.m_exhausted = exhausted;
  CollisionDetails c = scene.contacts[0];
  // This copy comes from the scene and not from resolve, so its index is set by hand to the
  // contact's place in the list.
  c.m_index = 0;
  const Vector3 j = r.resolveSingleContact(c, d);
  // The pick only returns its impulse; without this call the sphere's velocity would stay as set.
  // Head-on at mass 1, -1 + 1.04 leaves 0.04.
  Phys::RRResolver::applyImpulsePair(j, c);
  return j;
}

TEST(PhysFrictionless, LeavesAtRestitutionTimesApproach) {
  SphereOnGround scene;
  scene.sphere->m_linearVelocity = Vector3(0, -1, 0);
  Phys::FrictionlessRRResolver r;
  r.resolve(scene.contacts, 0.1f);
  expectVec(scene.contactVelocity(), 0, 0.04f, 0, 1e-6f);

  // An exhausted pick leaves at 0.01 of the approach speed instead of 0.04.
  SphereOnGround exhausted;
  Phys::FrictionlessRRResolver r2;
  pickOnce(r2, exhausted, Vector3(0, -1, 0), true);
  expectVec(exhausted.contactVelocity(), 0, 0.01f, 0, 1e-6f);
}

TEST(PhysFrictionless, DenominatorUsesOnlyTheFreeBodyAgainstAFixedOne) {
  // Contact off the centre line: 1/m + n.((Iw^-1 (r x n)) x r), r = (1, -1, 0).
  SphereOnGround scene;
  // Here r x n = (0, 0, 1); an inverse inertia of 2.5 makes it (0, 0, 2.5), whose cross product
  // with r has y = 2.5. With 1/m = 1 the sum is 3.5, and the ground adds nothing.
  scene.contacts[0].m_contact.m_position = Vector3(1, 0, 0);
  Phys::FrictionlessRRResolver r;
  scene.sphere->m_linearVelocity = Vector3(0, 1, 0);
  r.resolve(scene.contacts, 0.1f);
  ASSERT_EQ(r.m_denominators.size(), 1u);
  EXPECT_FLOAT_EQ(r.m_denominators[0], 1.0f + 2.5f);
}

TEST(PhysSimpleFriction, SticksHeadOnAndSlidesOnTheConeEdge) {
  {
    SCOPED_TRACE("head-on sticks: the frictionless impulse with restitution");
    SphereOnGround scene;
    Phys::SimpleFrictionRRResolver r;
    const Vector3 j = pickOnce(r, scene, Vector3(0, -1, 0), false);
    expectVec(j, 0, 1.04f, 0, 1e-6f);
    expectVec(scene.contactVelocity(), 0, 0.04f, 0, 1e-6f);
  }
  {
    SCOPED_TRACE("sliding: |s_t| = mu s_n");
    SphereOnGround scene;
    Phys::SimpleFrictionRRResolver r;
    // Sticking would take a tangential impulse of about 5 / 3.5 = 1.43, but the cone allows only
    // 0.5 x 1.04 = 0.52, so the contact slides.
    const Vector3 j = pickOnce(r, scene, Vector3(5, -1, 0), false);
    const float sn = j.y;
    const float st = std::sqrt(j.x * j.x + j.z * j.z);
    EXPECT_NEAR(st, 0.5f * sn, 1e-5f);
    EXPECT_LT(j.x, 0.0f) << "friction opposes the slide";
    EXPECT_NEAR(sn, 1.04f, 1e-5f) << "no coupling: the normal part is the frictionless one";
  }
  {
    SCOPED_TRACE("mu 0: the frictionless impulse");
    SphereOnGround scene;
    // Zero friction on the sphere alone is enough to remove the tangential part.
    scene.sphere->m_friction = 0.0f;
    Phys::SimpleFrictionRRResolver r;
    const Vector3 j = pickOnce(r, scene, Vector3(5, -1, 0), false);
    expectVec(j, 0, 1.04f, 0, 1e-6f);
  }
  {
    SCOPED_TRACE("exhausted: restitution 0");
    SphereOnGround scene;
    Phys::SimpleFrictionRRResolver r;
    pickOnce(r, scene, Vector3(0, -1, 0), true);
    expectVec(scene.contactVelocity(), 0, 0, 0, 1e-6f);
  }
}

TEST(PhysSimpleFriction, ResolvesAGroupThroughThePointResolver) {
  SphereOnGround scene;
  scene.sphere->m_linearVelocity = Vector3(0.05f, -1, 0);
  Recording<Phys::SimpleFrictionRRResolver> r;
  r.resolve(scene.contacts, 0.1f);
  EXPECT_EQ(r.impulses.size(), 1u);
  expectVec(scene.contactVelocity(), 0, 0.04f, 0, 1e-5f);  // slow slide inside the cone: stuck
}

}  // namespace
