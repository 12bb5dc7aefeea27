// The detector's pass: broad phase and groups, the collision step's lists,
// the bad list, waking through sleeping contacts, phantom start and end
// events, and removal in the middle of it all.
#include <gtest/gtest.h>

#include <algorithm>

#include "rigs/physics/collide_bodies.h"
#include "physics/collide/detector/internal_collide.h"
#include "physics/dynamics/event.h"
#include "recording_event_pipe.h"

namespace {

using Phys::Vector3;
using phys_test::CollideScene;

// Runs the broad phase alone. Clearing first makes the count that of this sweep only, whatever an
// earlier sweep or collide left in the list.
std::size_t candidates(CollideScene& s) {
  s.internal().m_candidatePairs.clear();
  s.internal().aabbSweep();
  return s.internal().m_candidatePairs.size();
}

// One pass as the game's step runs it.
void pass(CollideScene& s) {
  Phys::CollisionDetector& d = s.detector;
  // The order matters: the rebuild reads the phantom pairs the previous pass left, so it comes
  // before the lists are reset and refilled. Events are fired last, once collide has listed this
  // pass's overlaps.
  d.rebuildInactivePhantomPairs();
  d.resetCollisionLists();
  d.collide(false);
  d.firePhantomEvents();
}

TEST(PhysBroadPhase, GroupsDecideWhichOverlapsPair) {
  CollideScene s;
  Phys::RigidBody* b[4];
  const uint32_t masks[4] = {1, 2, 0, 4};  // groups 1, 2, none, 3
  for (int i = 0; i < 4; ++i) b[i] = s.sphere(1.0f, 1.0f, Vector3(0.5f * static_cast<float>(i), 0.0f, 0.0f));
  // Centres run from x 0 to 1.5 with radius 1, so all four spheres overlap each other: 4 * 3 / 2 =
  // 6 pairs.
  EXPECT_EQ(candidates(s), 6u);
  for (int i = 0; i < 4; ++i) s.c(b[i])->m_collisionGroups = masks[i];
  EXPECT_EQ(candidates(s), 3u);  // only the one without a group
  struct Step {
    bool enable;
    uint32_t a, b;
    std::size_t expected;
  };
  // The last column is the running count, since the steps build on each other: 3 + 1 for 1-2, + 1
  // for 2-3, then - 1 when 1-2 is disabled with its arguments swapped. Groups 0 and 33 have no bit
  // in a 32-bit mask, and the count stays at 4.
  const Step steps[] = {{true, 1, 2, 4}, {true, 2, 3, 5}, {false, 2, 1, 4}, {true, 0, 3, 4}, {true, 33, 3, 4}};
  for (const Step& st : steps) {
    if (st.enable)
      s.detector.enableCollisionGroups(st.a, st.b);
    else
      s.detector.disableCollisionGroups(st.a, st.b);
    EXPECT_EQ(candidates(s), st.expected) << st.a << "-" << st.b;
  }
  // Several groups: 1 and 2 against group 3 (only 2-3 is enabled).
  s.c(b[0])->m_collisionGroups = 1 | 2;
  // One enabled combination is enough: 1-3 is not enabled, but 2-3 is.
  EXPECT_TRUE(s.internal().isPossibleCollision(s.c(b[0]), s.c(b[3])));
  // A group meets itself only when enabled so.
  s.c(b[0])->m_collisionGroups = 4;
  EXPECT_FALSE(s.internal().isPossibleCollision(s.c(b[0]), s.c(b[3])));
  s.detector.enableCollisionGroups(3, 3);
  EXPECT_TRUE(s.internal().isPossibleCollision(s.c(b[0]), s.c(b[3])));
  s.detector.enableCollisionGroups(3, 5);
  s.detector.disableCollisionGroups(5, 3);
  // Row g - 1 holds the partners of group g, with group p at bit p - 1. Disabling 5-3 clears both
  // sides of what 3-5 enabled: row 4 is empty, and row 2 keeps only group 3 itself (bit 2) and
  // group 2 (bit 1).
  EXPECT_EQ(s.internal().m_collisionGroupTable[4], 0u);
  EXPECT_EQ(s.internal().m_collisionGroupTable[2], 1u << 2 | 1u << 1);
}

TEST(PhysBroadPhase, SleepersAndFixedBodiesPairOnlyWithTheAwake) {
  CollideScene s;
  Phys::RigidBody* fixedA = s.sphere(1.0f, 0.0f, Vector3(0, 0, 0));
  Phys::RigidBody* fixedB = s.sphere(1.0f, 0.0f, Vector3(1, 0, 0));
  EXPECT_EQ(candidates(s), 0u);
  Phys::RigidBody* sleeper = s.sphere(1.0f, 1.0f, Vector3(0.5f, 0, 0));
  sleeper->setActive(false, false);
  // The sweep works from the detector's lists, so they are brought up to date after a body's state
  // is changed by hand.
  s.internal().updateLists(false, true);
  EXPECT_EQ(candidates(s), 0u);
  Phys::RigidBody* awake = s.sphere(1.0f, 1.0f, Vector3(0.5f, 0.5f, 0));
  // The awake sphere meets both fixed ones and the sleeper. Those three overlap among themselves
  // too, but add nothing.
  EXPECT_EQ(candidates(s), 3u);
  (void)fixedA;
  (void)fixedB;
  // The awake one registered twice stays once.
  s.detector.addRigidBody(awake);
  EXPECT_EQ(s.internal().m_activeCollidables.size(), 1u);
}

TEST(PhysBroadPhase, TouchingExtentsOnTheSweepAxis) {
  CollideScene s;
  // Sphere boxes grow by tolerance/4 = 0.05: r 1 spans x +-1.05.
  Phys::RigidBody* a = s.sphere(1.0f, 1.0f, Vector3(0, 0, 0));
  Phys::RigidBody* b = s.sphere(1.0f, 1.0f, Vector3(2.1f, 0, 0));
  // The sum 0 + 1.05 and the difference 2.1 - 1.05 need not round to the same float, so the face
  // is copied to make the two equal.
  s.c(b)->m_AABB.m_min.x = s.c(a)->m_AABB.m_max.x;  // exactly touching
  EXPECT_EQ(candidates(s), 1u);
  b->setActive(false, false);
  s.internal().updateLists(false, true);
  // Written again after the state change, so that the faces are equal whatever happened to the box
  // in between.
  s.c(b)->m_AABB.m_min.x = s.c(a)->m_AABB.m_max.x;
  // The broad phase keeps the sleepers' extents between sweeps; this makes it read the edited box.
  s.internal().m_broadPhase.sleepersChanged();
  EXPECT_EQ(candidates(s), 0u);  // awake against asleep: strictly overlapping only
}

TEST(PhysBroadPhase, PairsComeInNormalOrder) {
  CollideScene s;
  Phys::RigidBody* soup = s.box(Vector3(1, 1, 1), 1.0f, Vector3(0, 0, 0), Phys::Quaternion(), false);
  Phys::RigidBody* ball = s.sphere(1.0f, 1.0f, Vector3(0.5f, 0, 0));
  ASSERT_EQ(candidates(s), 1u);
  EXPECT_EQ(s.internal().m_candidatePairs[0].objectA, s.c(ball));
  EXPECT_EQ(s.internal().m_candidatePairs[0].objectB, s.c(soup));
  Phys::RigidBody* soup2 = s.box(Vector3(1, 1, 1), 1.0f, Vector3(-0.5f, 0, 0), Phys::Quaternion(), false);
  candidates(s);
  const auto& pairs = s.internal().m_candidatePairs;
  // The ball overlaps both boxes as well, so the pair is searched for instead of being expected at
  // a fixed index. Ids are handed out in order of creation, which gives soup2 the higher one.
  EXPECT_TRUE(std::any_of(pairs.begin(), pairs.end(), [&](const Phys::CollidablePair& p) {
    return p.objectA == s.c(soup2) && p.objectB == s.c(soup);  // the higher id first
  }));
}

TEST(PhysBroadPhase, OrientedBoxesOfConvexMeshes) {
  const Vector3 h(0.6f, 0.4f, 0.2f);
  struct Case {
    float apart;
    std::size_t candidates;
  };
  // With half sizes of 0.6 on x the gaps are 1.65 - 1.2 = 0.45 and 1.55 - 1.2 = 0.35. Only the
  // nearer pair gets through the broad phase, and both gaps exceed the tolerance of 0.2, so
  // neither case yields a contact.
  for (const Case& c : {Case{1.65f, 0}, Case{1.55f, 1}}) {
    CollideScene s;
    s.box(h, 1.0f, Vector3(0, 0, 0));
    s.box(h, 1.0f, Vector3(c.apart, 0, 0));
    EXPECT_EQ(candidates(s), c.candidates) << c.apart;
    s.detector.collide(false);
    EXPECT_TRUE(s.detector.getRRCollisionList().empty());
  }
}

TEST(PhysCollisionStep, NoAwakeCollidableLeavesTheLists) {
  CollideScene s;
  Phys::RigidBody* a = s.sphere(1.0f, 0.0f, Vector3(0, 0, 0));
  Phys::RigidBody* b = s.sphere(1.0f, 0.0f, Vector3(0.5f, 0, 0));
  s.detector.getInterpenetrations().push_back({s.c(a), s.c(b)});
  s.detector.collide(false);
  EXPECT_EQ(s.detector.getInterpenetrations().size(), 1u);
  bool penetrating = true;
  Phys::ContactList contacts;
  // The flag goes in as true to show that the call writes it: two fixed bodies give false even
  // though these spheres overlap.
  s.detector.collidePair(a, b, penetrating, contacts);
  EXPECT_FALSE(penetrating);
}

TEST(PhysCollisionStep, TheBadList) {
  CollideScene s;
  Phys::RigidBody* a = s.sphere(1.0f, 1.0f, Vector3(0, 0, 0));
  Phys::RigidBody* b = s.sphere(1.0f, 0.0f, Vector3(1.5f, 0, 0));
  const Phys::CollidablePair ab{s.c(a), s.c(b)};
  s.detector.collide(false);
  ASSERT_EQ(s.detector.getInterpenetrations().size(), 1u);
  // Must run before the lists are reset, because it takes its pairs from the interpenetrations
  // collide has just listed.
  s.detector.handleNewInterpenetrations();
  ASSERT_EQ(s.detector.getBadList().size(), 1u);
  // Known bad: not reported again, kept while met.
  s.detector.resetCollisionLists();
  s.detector.collide(false);
  EXPECT_TRUE(s.detector.getInterpenetrations().empty());
  EXPECT_EQ(s.detector.getBadList().size(), 1u);
  // The bad pairs met in this pass are noted here, which is how a pair still touching is told from
  // one that has separated.
  EXPECT_TRUE(Phys::containsPair(s.internal().m_badPairsThisStep, ab));
  // A contact closer than the threshold is an interpenetration even for a bad pair.
  CollideScene::place(a, Vector3(-0.55f, 0, 0));  // a contact at 0.05
  s.detector.setPenetrationThreshold(0.1f);
  s.detector.resetCollisionLists();
  s.detector.collide(false);
  EXPECT_EQ(s.detector.getInterpenetrations().size(), 1u);
  EXPECT_EQ(s.detector.getBadList().size(), 1u);  // a pass with interpenetrations drops nothing
  // A clean pass where the pair is not met empties the list.
  CollideScene::place(a, Vector3(-5.0f, 0, 0));
  s.detector.resetCollisionLists();
  s.detector.collide(false);
  EXPECT_TRUE(s.detector.getBadList().empty());
}

TEST(PhysCollisionStep, PairAndSetThresholdsScaleByStepPosition) {
  CollideScene s;
  Phys::RigidBody* a = s.sphere(1.0f, 1.0f, Vector3(0, 0, 0));
  Phys::RigidBody* b = s.sphere(1.0f, 1.0f, Vector3(2.05f, 0, 0));  // a contact at 0.05
  s.detector.setPenetrationThreshold(0.1f);
  s.detector.collide(false);  // the set's sweep reads the last full sweep's extents
  // The threshold in force is 0.1 scaled by the step position. With both bodies at 0 it is 0, and
  // the contact at 0.05 is not penetrating; with a at 1 it is the full 0.1, and the same contact
  // is. The position of one body is enough, as b stays at 0.
  for (const float step : {0.0f, 1.0f}) {
    a->m_stepPosition = step;
    b->m_stepPosition = 0.0f;
    bool penetrating = false;
    Phys::ContactList contacts;
    s.detector.collidePair(a, b, penetrating, contacts);
    EXPECT_EQ(penetrating, step == 1.0f);
    // The contact is listed in both cases; the threshold decides only the flag.
    EXPECT_EQ(contacts.size(), 1u);
    Phys::PairList pen;
    Phys::PairList phantoms;
    contacts.clear();
    s.detector.collideSet({a}, pen, contacts, phantoms);
    EXPECT_EQ(pen.size(), step == 1.0f ? 1u : 0u);
  }
}

TEST(PhysCollisionStep, AStackOfSleepersWakesInOnePass) {
  CollideScene s;
  Phys::RigidBody* ground = s.plane(Vector3(0, 1, 0), 0.0f);
  Phys::RigidBody* low = s.sphere(0.5f, 1.0f, Vector3(0, 0.6f, 0));
  Phys::RigidBody* high = s.sphere(0.5f, 1.0f, Vector3(0, 1.7f, 0));
  s.detector.collide(false);
  // Ground to low is 0.6 - 0.5 = 0.1 and low to high is 1.7 - 0.6 - 1.0 = 0.1, both within the
  // tolerance of 0.2. High is too far from the ground to add a third.
  ASSERT_EQ(s.detector.getRRCollisionList().size(), 2u);
  for (Phys::RigidBody* b : {low, high}) b->setActive(false, false);
  // Done before the lists are reset, while the contact between low and high is still listed; low
  // is later woken through it.
  for (Phys::RigidBody* b : {low, high}) s.detector.deactivateEntity(b);
  Phys::ContactList none;
  // An empty contact list wakes nobody, so the call only takes the sleepers out of the active
  // collidables.
  s.detector.updateActivations(none);
  ASSERT_TRUE(s.internal().m_activeCollidables.empty());
  // A pinned body touched by an active one is not woken either.
  Phys::RigidBody* pinned = s.sphere(0.5f, 1.0f, Vector3(3, 0.6f, 0));
  pinned->setPinned(true);
  s.internal().updateLists(false, true);

  // The gap to high is 2.8 - 1.7 - 1.0 = 0.1, a contact, while low is 1.2 away and can be reached
  // only through high.
  Phys::RigidBody* falling = s.sphere(0.5f, 1.0f, Vector3(0, 2.8f, 0));
  s.detector.resetCollisionLists();
  s.detector.collide(false);
  EXPECT_TRUE(high->isActive());
  EXPECT_TRUE(low->isActive());  // through the recorded sleeping contact
  EXPECT_FALSE(ground->isActive());
  EXPECT_FALSE(pinned->isActive());
  // The woken pairs had their narrow phase in the same pass.
  EXPECT_EQ(s.detector.getRRCollisionList().size(), 3u);
  EXPECT_EQ(s.internal().m_activeCollidables.size(), 3u);
  (void)falling;
}

TEST(PhysPhantoms, AnOverlapStartsOnceAndEndsOnce) {
  CollideScene s;
  phys_test::RecordingEventPipe pipe;
  std::vector<int> flags;
  pipe.onRaise = [&flags](Phys::Event& e) { flags.push_back(static_cast<Phys::PhantomPenetrationEvent&>(e).m_flag); };
  s.detector.setPenetrationEventPipe(&pipe);
  s.sphere(1.0f, 0.0f, Vector3(0, 0, 0));
  Phys::RigidBody* ghost = s.sphere(0.5f, 1.0f, Vector3(-3, 0, 0));
  s.c(ghost)->m_isPhantom = 1;
  // The radii add up to 1.5, so the ghost overlaps at -1.2, 0 and 1.2 and is clear at the other
  // places. That gives one start at -1.2 and one end at 3.
  for (const float x : {-3.0f, -1.2f, 0.0f, 1.2f, 3.0f, 4.0f}) {
    CollideScene::place(ghost, Vector3(x, 0, 0));
    pass(s);
    EXPECT_TRUE(s.detector.getRRCollisionList().empty());
  }
  EXPECT_EQ(flags, (std::vector<int>{Phys::PhantomPenetrationEvent::START, Phys::PhantomPenetrationEvent::END}));
}

TEST(PhysPhantoms, NoEndWhenBothSleepOrOneIsRemoved) {
  CollideScene s;
  phys_test::RecordingEventPipe pipe;
  std::vector<int> flags;
  pipe.onRaise = [&flags](Phys::Event& e) { flags.push_back(static_cast<Phys::PhantomPenetrationEvent&>(e).m_flag); };
  s.detector.setPenetrationEventPipe(&pipe);
  Phys::RigidBody* other = s.sphere(1.0f, 1.0f, Vector3(0, 0, 0));
  Phys::RigidBody* ghost = s.sphere(0.5f, 1.0f, Vector3(0.5f, 0, 0));
  s.c(ghost)->m_isPhantom = 1;
  pass(s);
  ASSERT_EQ(flags.size(), 1u);
  for (Phys::RigidBody* b : {other, ghost}) b->setActive(false, false);
  Phys::ContactList none;
  s.detector.updateActivations(none);
  // The sweep does not pair two sleepers, so the overlap is not found again in these passes and
  // has to be carried over.
  for (int i = 0; i < 3; ++i) pass(s);
  EXPECT_EQ(flags.size(), 1u) << "carried while both sleep";
  other->setActive(true, false);
  s.internal().updateLists(true, false);
  // With one body awake the sweep meets the pair again. Because it was carried, this is a
  // continuing overlap and not a new start.
  pass(s);
  EXPECT_EQ(flags.size(), 1u);
  // Removing the phantom's body: the pair leaves every list, no end.
  auto it = std::find_if(s.bodies.begin(), s.bodies.end(), [ghost](const auto& p) { return p.get() == ghost; });
  // Erasing the owning pointer destroys the body, so ghost dangles from here on.
  s.bodies.erase(it);
  pass(s);
  EXPECT_EQ(flags.size(), 1u);
}

// A repair of two passes may list a phantom pair twice.
TEST(PhysPhantoms, APairListedTwiceRaisesNothingExtra) {
  CollideScene s;
  phys_test::RecordingEventPipe pipe;
  s.detector.setPenetrationEventPipe(&pipe);
  Phys::RigidBody* a = s.sphere(1.0f, 1.0f, Vector3(0, 0, 0));
  Phys::RigidBody* b = s.sphere(1.0f, 1.0f, Vector3(9, 0, 0));
  const Phys::CollidablePair p{s.c(a), s.c(b)};
  // The repeat is tried in the second and in the third pass. It must count as one pair both in the
  // pass that lists it twice and in the next, which compares against that list.
  const std::vector<std::vector<Phys::CollidablePair>> passes[] = {{{p}, {p, p}, {p}}, {{p}, {p}, {p, p}, {p}}};
  for (const auto& seq : passes) {
    pipe.records.clear();
    for (const auto& lists : seq) {
      s.detector.rebuildInactivePhantomPairs();
      s.detector.getPhantomPenetrations() = lists;
      s.detector.firePhantomEvents();
    }
    EXPECT_EQ(pipe.records.size(), 1u);  // the first start only
    // Ends the overlap so that the next sequence begins without the pair and gets a start of its
    // own.
    s.detector.rebuildInactivePhantomPairs();
    s.detector.firePhantomEvents();  // ends
  }
  // Carried while both sleep: kept once.
  a->setActive(false, false);
  b->setActive(false, false);
  s.detector.getPhantomPenetrations() = {p, p};
  s.detector.rebuildInactivePhantomPairs();
  EXPECT_EQ(s.internal().m_inactivePhantomPairs.size(), 1u);
}

// Under AddressSanitizer: nothing freed may stay in the detector's lists.
TEST(PhysCollisionStep, RemovedBodiesLeaveNothingBehind) {
  CollideScene s;
  s.plane(Vector3(0, 1, 0), 0.0f);
  Phys::RigidBody* late = s.sphere(0.5f, 1.0f, Vector3(0, 0.55f, 0));
  s.sphere(0.5f, 1.0f, Vector3(0.9f, 0.55f, 0));
  s.detector.collide(false);
  // Removal has to find the collidable in whichever list holds it, even if the body's present mass
  // suggests another.
  late->setMass(0.0f);  // fixed after it was added, then deleted
  auto it = std::find_if(s.bodies.begin(), s.bodies.end(), [late](const auto& p) { return p.get() == late; });
  s.bodies.erase(it);
  s.detector.resetCollisionLists();
  s.detector.collide(false);
  EXPECT_EQ(s.internal().m_activeCollidables.size(), 1u);
  EXPECT_EQ(s.internal().m_fixedCollidables.size(), 1u);

  // A receiver deletes a body while phantom events are raised.
  phys_test::RecordingEventPipe pipe;
  // The ghost overlaps the remaining sphere (0.45 apart, radii 1.0) and the victim (0.5 apart,
  // radii 0.8), so two starts are due in one pass.
  Phys::RigidBody* ghost = s.sphere(0.5f, 1.0f, Vector3(0.9f, 1.0f, 0));
  Phys::RigidBody* victim = s.sphere(0.3f, 1.0f, Vector3(0.9f, 1.5f, 0));
  s.c(ghost)->m_isPhantom = 1;
  pipe.onRaise = [&](Phys::Event&) {
    // Looked up on every event, since the victim is gone after the first; its pointer is then only
    // compared, not followed.
    auto v = std::find_if(s.bodies.begin(), s.bodies.end(), [victim](const auto& p) { return p.get() == victim; });
    if (v != s.bodies.end()) s.bodies.erase(v);
  };
  s.detector.setPenetrationEventPipe(&pipe);
  pass(s);
  EXPECT_EQ(pipe.records.size(), 1u) << "the second start named the removed body";
  // These passes expect nothing by themselves: they go over the lists again, so that a pointer
  // left to the removed body would be read under the sanitizer.
  pass(s);
  pass(s);
}

}  // namespace
