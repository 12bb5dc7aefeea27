/*
 * Checks the friction resolver on a single sphere-ground contact and the contact frame it builds.
 * A recording subclass captures the impulse of each pick while the base class does the work, so
 * the tests can compare both the final contact velocity and the number and size of the impulses.
 * The ground normal is +y throughout the sphere tests, so y is the approach speed and x the slide.
 */
#include "physics/dynamics/complex_friction_resolver.h"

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

// Keeps the impulses the resolver returned.
class RecordingComplexResolver : public Phys::ComplexFrictionRRResolver {
 public:
  // Overrides the per-contact step that resolve() calls for a pick; the base result is returned
  // unchanged, so recording does not alter the outcome.
  Vector3 resolveSingleContact(const CollisionDetails& c, const ResolverDetails& d) override {
    const Vector3 j = ComplexFrictionRRResolver::resolveSingleContact(c, d);
    impulses.push_back(j);
    return j;
  }
  std::vector<Vector3> impulses;
};

TEST(PhysComplexFriction, SphereOnTheGroundLeavesWithTheIntegratedVelocity) {
  struct Case {
    const char* name;
    Vector3 before;
    // The two restitutions multiply: 0.2 and 0.2 turn an approach of -1 into 0.04, and a single 0
    // makes the hit plastic.
    float restitutionSphere, restitutionGround;
    Vector3 after;
  };
  const Case cases[] = {
      {"head-on", Vector3(0, -1, 0), 0.2f, 0.2f, Vector3(0, 0.04f, 0)},
      {"elastic", Vector3(0, -1, 0), 1.0f, 1.0f, Vector3(0, 1, 0)},
      {"plastic", Vector3(0, -1, 0), 0.0f, 0.2f, Vector3(0, 0, 0)},
      {"slow slide: it rolls", Vector3(0.05f, -1, 0), 0.2f, 0.2f, Vector3(0, 0.04f, 0)},
      {"fast slide", Vector3(5, -1, 0), 0.2f, 0.2f, Vector3(3.171395f, 0.044917f, 0)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SphereOnGround scene;
    scene.sphere->m_linearVelocity = k.before;
    scene.sphere->m_restitution = k.restitutionSphere;
    scene.ground->m_restitution = k.restitutionGround;
    RecordingComplexResolver r;
    r.resolve(scene.contacts, 0.1f);
    expectVec(scene.contactVelocity(), k.after, 1e-4f);
    EXPECT_EQ(r.impulses.size(), 1u) << "one pick leaves the sphere separating";
  }
}

TEST(PhysComplexFriction, FastSlideImpulseAndEnergy) {
  SphereOnGround scene;
  scene.sphere->m_linearVelocity = Vector3(5, -1, 0);
  EXPECT_FLOAT_EQ(scene.kineticEnergy(), 13.0f);
  RecordingComplexResolver r;
  r.resolve(scene.contacts, 0.1f);
  ASSERT_EQ(r.impulses.size(), 1u);
  // With unit mass the normal impulse 1.044917 takes y from -1 to 0.044917. The tangential part
  // sits on the cone's edge, 0.5 x 1.044917 = 0.522459, and also spins the sphere, so the
  // contact's slide drops by 3.5 times that, from 5 to 3.171395.
  expectVec(r.impulses[0], -0.522459f, 1.044917f, 0, 1e-4f);
  EXPECT_NEAR(scene.kineticEnergy(), 10.3664f, 1e-3f);
  // Friction only slows the slide: the tangential impulse opposes it and
  // stays inside the cone.
  EXPECT_LE(std::fabs(r.impulses[0].x), 0.5f * r.impulses[0].y + 1e-6f);
}

TEST(PhysComplexFriction, ExhaustedPickIsPlastic) {
  SphereOnGround scene;
  RecordingComplexResolver r;
  // Separating: the group is prepared (frames, matrices) but nothing is picked.
  scene.sphere->m_linearVelocity = Vector3(5, 1, 0);
  // This call has to come first: the direct resolveSingleContact below uses what resolve()
  // prepared for the group.
  r.resolve(scene.contacts, 0.1f);
  ASSERT_TRUE(r.impulses.empty());

  scene.sphere->m_linearVelocity = Vector3(5, -1, 0);
  ResolverDetails d;
  d.m_relativeVelocity = scene.contactVelocity();
  d.m_normalVelocity = d.m_relativeVelocity.y;
  d.m_exhausted = true;
  CollisionDetails c = scene.contacts[0];
  // Selects the prepared data of the group's only contact.
  c.m_index = 0;
  Phys::RRResolver::applyImpulsePair(r.resolveSingleContact(c, d), c);
  // The approach stops dead with no rebound, and the slide is halved from 5 to 2.5.
  expectVec(scene.contactVelocity(), 2.5f, 0, 0, 1e-4f);
}

TEST(PhysComplexFriction, FirstTangentComesFromTheYAxisFromAnXOfPoint57) {
  phys_test::ContactBody a(1.0f, phys_test::diag(1, 1, 1), Vector3(0, 1, 0));
  phys_test::ContactBody ground(Vector3(0, 0, 0));
  struct Case {
    Vector3 normal;
    Vector3 firstTangent;  // the frame's second row
  };
  // s57 completes the normal to unit length. The normals with x 0.57 and 0.56 lie on either side
  // of the switch, and the tangent's sign flips between them: n x (0, 1, 0) points to +z, n x (1,
  // 0, 0) to -z.
  const float c57 = 0.57f, s57 = std::sqrt(1.0f - 0.57f * 0.57f);
  const Case cases[] = {
      {Vector3(0, 1, 0), Vector3(0, 0, -1)},     // n x (1, 0, 0)
      {Vector3(c57, s57, 0), Vector3(0, 0, 1)},  // n x (0, 1, 0), normalised
      {Vector3(0.56f, std::sqrt(1.0f - 0.56f * 0.56f), 0), Vector3(0, 0, -1)},
  };
  for (const Case& k : cases) {
    Phys::Item item;
    Phys::calculateCacheItem(phys_test::makeContact(a, ground, k.normal, Vector3(0, 0, 0)), item);
    const Phys::Matrix3& f = item.m_frame;
    // Rows 1 and 2 are compared directly; row 0 is covered only by the product with the transpose
    // below.
    expectVec(Vector3(f(1, 0), f(1, 1), f(1, 2)), k.firstTangent, 1e-6f);
    expectVec(Vector3(f(2, 0), f(2, 1), f(2, 2)), k.normal, 1e-6f);
    // The frame is a rotation: F F^T = I.
    const Phys::Matrix3 fft = f * Phys::Matrix3([&] {
                                Phys::Matrix3 t;
                                for (int r = 0; r < 3; ++r)
                                  for (int c = 0; c < 3; ++c) t(r, c) = f(c, r);
                                return t;
                              }());
    phys_test::expectMat(fft, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 1e-6f);
  }
}

}  // namespace
