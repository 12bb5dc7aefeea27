/*
 * Tests the contact resolvers as a whole: the events they raise, the loop that picks contacts and
 * the impulses that reach the bodies. The point resolver's resolve raises its events, then
 * repeatedly picks an approaching contact, asks resolveSingleContact for an impulse and applies
 * it, until nothing approaches or a pick limit is hit. ScriptedResolver replaces that one answer,
 * which exposes the loop itself; the complex-friction and naive resolvers are run with their real
 * answers.
 */
#include "physics/dynamics/resolver.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "contact_fixture.h"
#include "phys_expect.h"
#include "physics/dynamics/complex_friction_resolver.h"
#include "recording_event_pipe.h"

namespace {

using Phys::CollisionDetails;
using Phys::ResolverDetails;
using Phys::Vector3;
using phys_test::ContactBody;
using phys_test::diag;
using phys_test::expectVec;
using phys_test::makeContact;

// A point resolver that answers every pick with one fixed impulse and keeps
// what each pick was given.
class ScriptedResolver : public Phys::PointRRResolver {
 public:
  explicit ScriptedResolver(const Vector3& answer) : m_answer(answer) {}
  // Records the details and index the loop passes in; a fixed answer makes the number and order of
  // picks depend on the loop alone.
  Vector3 resolveSingleContact(const CollisionDetails& c, const ResolverDetails& d) override {
    picks.push_back(d);
    indices.push_back(c.m_index);
    return m_answer;
  }
  Vector3 m_answer;
  std::vector<ResolverDetails> picks;
  std::vector<int> indices;
};

TEST(PhysResolver, AnEmptyListRaisesNothingAndKeepsTheTolerance) {
  ScriptedResolver r(Vector3(1, 0, 0));
  phys_test::RecordingEventPipe pipe;
  r.setEventPipe(&pipe);
  // FLT_MAX is the value before any resolve; a non-empty list replaces it with the tolerance
  // argument, an empty one returns without touching it.
  EXPECT_EQ(r.m_tolerance, FLT_MAX);
  r.resolve(std::vector<CollisionDetails>{}, 0.1f);
  EXPECT_EQ(r.m_tolerance, FLT_MAX);
  EXPECT_TRUE(pipe.records.empty());
  EXPECT_TRUE(r.picks.empty());
}

TEST(PhysResolver, EachContactRaisesOneEventBeforeAnyVelocityChanges) {
  ContactBody a(1.0f, diag(1, 1, 1), Vector3(0, 1, 0));
  ContactBody b(1.0f, diag(1, 1, 1), Vector3(0, -1, 0));
  ContactBody ground(Vector3(0, -3, 0));
  a->m_linearVelocity = Vector3(0, -1, 0);  // approaching b
  b->m_linearVelocity = Vector3(0, 2, 0);   // approaching a, leaving the ground
  // The contacts chain a, b and the ground, so an impulse on the first pair changes b, which the
  // second contact also uses. Raising and resolving contact by contact would therefore show up in
  // the hook below.
  const std::vector<CollisionDetails> contacts{makeContact(a, b, Vector3(0, 1, 0), Vector3(0, 0, 0), 0.01f),
                                               makeContact(b, ground, Vector3(0, 1, 0), Vector3(0, -2, 0), 0.02f)};

  Phys::ComplexFrictionRRResolver r;
  phys_test::RecordingEventPipe pipe;
  int changedBeforeRaise = 0;
  // Runs inside each raise and compares with the starting velocities, so a listener is known to
  // see the state before the impact.
  pipe.onRaise = [&](Phys::Event&) {
    if (a->m_linearVelocity.y != -1.0f || b->m_linearVelocity.y != 2.0f) ++changedBeforeRaise;
  };
  r.setEventPipe(&pipe);
  r.resolve(contacts, 0.1f);

  ASSERT_EQ(pipe.records.size(), 2u);
  EXPECT_EQ(changedBeforeRaise, 0);
  for (size_t i = 0; i < 2; ++i) {
    const Phys::CollisionEvent& e = pipe.records[i].collision;
    EXPECT_TRUE(pipe.records[i].isCollisionEvent);
    EXPECT_EQ(e.m_eventID, 2);
    EXPECT_EQ(e.m_objectA, contacts[i].m_objectA);
    EXPECT_EQ(e.m_objectB, contacts[i].m_objectB);
    expectVec(e.m_point, contacts[i].m_contact.m_position);
    expectVec(e.m_normal, contacts[i].m_contact.m_normal);
    EXPECT_EQ(e.m_nrv, 0.0f);
  }
  EXPECT_EQ(r.m_tolerance, 0.1f);
  // The loop treats an approach of up to 0.001 as resting, so the pair may still close by that
  // much.
  EXPECT_GT(a->m_linearVelocity.y - b->m_linearVelocity.y, -0.001f) << "the pair no longer approaches";
}

TEST(PhysResolver, FixedBodiesCountAsStillPinnedOnesAddTheirVelocityNeitherGetsAnImpulse) {
  struct Case {
    bool pinned;  // else fixed
    float expectedNormalVelocity;
  };
  // Normal velocity is a's minus b's along y. A fixed b counts as still, giving -1 - 0 = -1; a
  // pinned b counts with its 2, giving -1 - 2 = -3.
  for (const Case& k : {Case{false, -1.0f}, Case{true, -3.0f}}) {
    SCOPED_TRACE(k.pinned ? "pinned" : "fixed");
    ContactBody a(1.0f, diag(1, 1, 1), Vector3(0, 1, 0));
    ContactBody b(1.0f, diag(1, 1, 1), Vector3(0, -1, 0));
    if (k.pinned) {
      b->setPinned(true);
    } else {
      b->setFixed();
    }
    b->m_linearVelocity = Vector3(0, 2, 0);  // a held body still reports a velocity
    a->m_linearVelocity = Vector3(0, -1, 0);
    ScriptedResolver r(Vector3(0, 0.5f, 0));
    r.m_implementation->m_maxIterations = 1;  // at most four picks
    r.resolve(std::vector<CollisionDetails>{makeContact(a, b, Vector3(0, 1, 0), Vector3(0, 0, 0))}, 0.1f);

    ASSERT_FALSE(r.picks.empty());
    EXPECT_FLOAT_EQ(r.picks[0].m_normalVelocity, k.expectedNormalVelocity);
    expectVec(b->m_linearVelocity, 0, 2, 0);
    expectVec(b->m_angularVelocity, 0, 0, 0);
    // a has mass 1, so every pick adds the scripted 0.5 to its velocity; b's velocity must stay
    // put however many picks were made.
    EXPECT_FLOAT_EQ(a->m_linearVelocity.y, -1.0f + 0.5f * static_cast<float>(r.picks.size()));
  }
}

TEST(PhysResolver, AResolverAnsweringNothingStopsAfter400PicksExhaustedFromThe102nd) {
  ContactBody a(1.0f, diag(1, 1, 1), Vector3(0, 1, 0));
  ContactBody ground(Vector3(0, 0, 0));
  a->m_linearVelocity = Vector3(0, -1, 0);
  // A zero impulse never ends the approach, so nothing but the pick limit can stop the loop.
  ScriptedResolver r(Vector3(0, 0, 0));
  r.resolve(std::vector<CollisionDetails>{makeContact(a, ground, Vector3(0, 1, 0), Vector3(0, 0, 0))}, 0.1f);

  ASSERT_EQ(r.picks.size(), 400u);
  // i counts from 0, so i >= 101 begins with the 102nd pick.
  for (size_t i = 0; i < r.picks.size(); ++i) EXPECT_EQ(r.picks[i].m_exhausted, i >= 101) << "pick " << i + 1;
}

TEST(PhysResolver, PicksResumeAfterTheLastContactExaminedAndStopAfterALapOfSeparation) {
  // Three boxes in a row on a fixed floor: one group, contacts 0 and 2
  // approaching, 1 separating. A resolver answering 0 picks 0, 2, 0, 2, ...
  ContactBody a(1.0f, diag(1, 1, 1), Vector3(0, 1, 0));
  ContactBody b(1.0f, diag(1, 1, 1), Vector3(2, 1, 0));
  ContactBody floor(Vector3(0, 0, 0));
  a->m_linearVelocity = Vector3(0, -1, 0);
  b->m_linearVelocity = Vector3(0, -1, 0);
  const std::vector<CollisionDetails> contacts{
      makeContact(a, floor, Vector3(0, 1, 0), Vector3(0, 0, 0)),
      makeContact(a, b, Vector3(-1, 0, 0), Vector3(1, 1, 0)),  // a and b move alike: resting
      makeContact(b, floor, Vector3(0, 1, 0), Vector3(2, 0, 0))};
  ScriptedResolver r(Vector3(0, 0, 0));
  r.m_implementation->m_maxIterations = 1;  // four picks
  r.resolve(contacts, 0.1f);
  // After contact 0 the search goes on at 1, passes over it, picks 2 and wraps round to 0.
  // Restarting from the front each time would give 0, 0, 0, 0 and starve contact 2.
  EXPECT_EQ(r.indices, (std::vector<int>{0, 2, 0, 2}));

  // Once nothing approaches faster than 0.001 a lap ends the group.
  a->m_linearVelocity = Vector3(0, -0.001f, 0);
  b->m_linearVelocity = Vector3(0, 0.5f, 0);
  ScriptedResolver idle(Vector3(0, 0, 0));
  idle.resolve(contacts, 0.1f);
  EXPECT_TRUE(idle.picks.empty());
}

TEST(PhysResolver, DrivingImpulsePushesCloseSeparatingPairsApart) {
  // Tolerance 0.2: the push acts for distances strictly between 0 and 0.18.
  struct Case {
    float distance;
    float separatingSpeed;
    float expectedDv;
  };
  // For distance 0.1: (0.18 - 0.1) / 0.18 = 0.444, squared 0.1975, times 2 gives 0.395. Both ends
  // of the range, 0 and 0.18, are excluded, and so is a pair that still approaches at a distance
  // inside it.
  const Case cases[] = {
      {0.1f, 0.01f, 0.395062f},  // (0.08 / 0.18)^2 x 2
      {0.0f, 0.01f, 0.0f},      {0.18f, 0.01f, 0.0f},
      {0.19f, 0.01f, 0.0f},     {-0.05f, 0.01f, 0.0f},  // interpenetrating: the formula gives nothing
      {0.1f, -0.01f, 0.0f},                             // approaching
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.distance);
    // Masses differ: each body's velocity still changes by dv.
    ContactBody a(2.0f, diag(1, 1, 1), Vector3(0, 1, 0));
    // For equal velocity changes the impulse on each body must scale with its own mass: 2 x 0.395
    // on a against 0.5 x 0.395 on b.
    ContactBody b(0.5f, diag(1, 1, 1), Vector3(0, -1, 0));
    a->m_linearVelocity = Vector3(0, k.separatingSpeed, 0);
    const CollisionDetails c = makeContact(a, b, Vector3(0, 1, 0), Vector3(0, 0, 0), k.distance);
    Phys::PointRRResolver::applyDrivingImpulse(c, 0.2f);
    expectVec(a->m_linearVelocity, 0, k.separatingSpeed + k.expectedDv, 0, 1e-5f);
    expectVec(b->m_linearVelocity, 0, -k.expectedDv, 0, 1e-5f);
    expectVec(a->m_angularVelocity, 0, 0, 0);  // pushed through the centre
  }
}

TEST(PhysResolver, APickBetweenFreeBodiesKeepsLinearAndAngularMomentum) {
  // Unequal masses, uneven inertias and a contact off the line between the centres make the
  // impulse turn both bodies, so a wrong lever arm would show in the angular sum.
  ContactBody a(1.0f, diag(0.4f, 0.5f, 0.6f), Vector3(0, 1, 0));
  ContactBody b(2.0f, diag(1.0f, 2.0f, 3.0f), Vector3(0.3f, -1, 0.2f));
  a->m_linearVelocity = Vector3(1, -2, 0.5f);
  a->m_angularVelocity = Vector3(0.3f, -0.2f, 1.0f);
  b->m_linearVelocity = Vector3(-0.5f, 1, 0);
  b->m_angularVelocity = Vector3(-1.0f, 0.4f, 0.2f);
  const std::vector<CollisionDetails> contacts{makeContact(a, b, Vector3(0, 1, 0), Vector3(0.1f, 0, 0.05f))};

  // Sums over both bodies about the world origin. The angular part needs the orbital term,
  // position x p, as well as the spin, because an impulse off the origin trades one for the other.
  auto momentum = [&](Vector3& linear, Vector3& angular) {
    linear = Vector3();
    angular = Vector3();
    for (const ContactBody* t : {&a, &b}) {
      const Phys::RigidBody& body = *t->body;
      const Vector3 p = body.m_linearVelocity * body.m_mass;
      linear += p;
      angular += body.m_position.cross(p) + body.m_inertia * body.m_angularVelocity;  // no rotation: world = body axes
    }
  };
  Vector3 linearBefore, angularBefore, linearAfter, angularAfter;
  momentum(linearBefore, angularBefore);
  Phys::ComplexFrictionRRResolver r;
  r.resolve(contacts, 0.1f);
  momentum(linearAfter, angularAfter);

  // Shows that the pick took place: the bodies start out approaching, and a resolver that did
  // nothing would pass both conservation checks below.
  EXPECT_GT(contacts[0].m_contact.m_normal.dot(Phys::contactRelativeVelocity(contacts[0])), -0.001f);
  expectVec(linearAfter, linearBefore, 1e-6f);
  expectVec(angularAfter, angularBefore, 1e-6f);
}

TEST(PhysNaiveResolver, ReversesEveryListedPairEvenWhenItSeparates) {
  // Separating along the normal: the naive resolver does not look.
  ContactBody a(1.0f, diag(1, 1, 1), Vector3(0, 1, 0));
  ContactBody b(1.0f, diag(1, 1, 1), Vector3(0, -1, 0));
  ContactBody ground(Vector3(0, -3, 0));
  a->m_linearVelocity = Vector3(1, 2, 3);
  a->m_angularVelocity = Vector3(0.1f, 0.2f, 0.3f);
  b->m_linearVelocity = Vector3(-1, -2, 0);
  b->m_angularVelocity = Vector3(4, 5, 6);
  ground->m_linearVelocity = Vector3(7, 7, 7);  // a fixed body is left alone

  Phys::NaiveResolver r;
  r.resolve(std::vector<CollisionDetails>{makeContact(a, b, Vector3(0, 1, 0), Vector3(0, 0, 0))}, 0.1f);
  // Each body's linear velocity is negated on its own, whatever the masses or the normal.
  expectVec(a->m_linearVelocity, -1, -2, -3);
  expectVec(b->m_linearVelocity, 1, 2, 0);
  expectVec(a->m_angularVelocity, 4, 5, 6);  // the angular velocities swap
  expectVec(b->m_angularVelocity, 0.1f, 0.2f, 0.3f);

  // With a fixed partner there is nothing to swap with, so b's angular velocity is negated
  // instead: (0.1, 0.2, 0.3) becomes (-0.1, -0.2, -0.3). The fixed body is listed first here, so
  // both places in the pair are covered between the two calls.
  r.resolve(std::vector<CollisionDetails>{makeContact(ground, b, Vector3(0, -1, 0), Vector3(0, -2, 0))}, 0.1f);
  expectVec(b->m_linearVelocity, -1, -2, 0);
  expectVec(b->m_angularVelocity, -0.1f, -0.2f, -0.3f);
  expectVec(ground->m_linearVelocity, 7, 7, 7);
}

TEST(PhysResolver, ContactsWithoutBodiesAreLeftOut) {
  ContactBody a(1.0f, diag(1, 1, 1), Vector3(0, 1, 0));
  ContactBody ground(Vector3(0, 0, 0));
  a->m_linearVelocity = Vector3(0, -1, 0);
  // A collidable with no entity behind it, so the resolver can get no rigid body from it.
  Phys::Collidable orphan(Phys::CD_UNKNOWN, nullptr);
  std::vector<CollisionDetails> contacts{makeContact(a, ground, Vector3(0, 1, 0), Vector3(0, 0, 0)),
                                         makeContact(a, ground, Vector3(0, 1, 0), Vector3(0, 0, 0))};
  // The second contact repeats the first except for this side, so skipping it must leave the
  // result of the first alone.
  contacts[1].m_objectB = &orphan;
  phys_test::RecordingEventPipe pipe;
  Phys::ComplexFrictionRRResolver r;
  r.setEventPipe(&pipe);
  r.resolve(contacts, 0.1f);
  EXPECT_EQ(pipe.records.size(), 1u);
  // An approach of 1 leaves at 0.04, the same as for a single contact.
  EXPECT_NEAR(a->m_linearVelocity.y, 0.04f, 1e-4f);
}

}  // namespace
