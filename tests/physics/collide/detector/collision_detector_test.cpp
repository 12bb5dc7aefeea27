#include "physics/collide/detector/collision_detector.h"

#include <gtest/gtest.h>

#include <memory>

#include "physics/collide/shapes/spherical_primitive.h"
#include "physics/dynamics/rigid_body.h"
#include "recording_event_pipe.h"

namespace {

// Two bodies with one sphere each: collidables to name in the lists.
struct TwoSpheres {
  TwoSpheres() {
    a.m_primitives.push_back(new Phys::SphericalPrimitive(&a, 1.0f, Phys::Transform(), 1.0f));
    b.m_primitives.push_back(new Phys::SphericalPrimitive(&b, 1.0f, Phys::Transform(), 1.0f));
  }
  Phys::CollidablePair pair() const { return Phys::CollidablePair{a.m_primitives[0], b.m_primitives[0]}; }
  Phys::CollidablePair reversed() const { return Phys::CollidablePair{b.m_primitives[0], a.m_primitives[0]}; }
  Phys::RigidBody a;
  Phys::RigidBody b;
};

TEST(PhysCollisionDetector, WithNothingRegisteredEveryPassFindsNothing) {
  TwoSpheres s;
  Phys::CollisionDetector detector(0.2f);
  EXPECT_EQ(detector.getTolerance(), 0.2f);
  EXPECT_EQ(detector.getPenetrationThreshold(), 0.0f);
  detector.getInterpenetrations().push_back(s.pair());
  detector.collide(false);  // the lists keep what the caller left
  EXPECT_EQ(detector.getInterpenetrations().size(), 1u);
  detector.resetCollisionLists();
  EXPECT_TRUE(detector.getInterpenetrations().empty());
  bool interpenetrating = true;
  std::vector<Phys::CollisionDetails> contacts;
  detector.collidePair(&s.a, &s.b, interpenetrating, contacts);
  EXPECT_FALSE(interpenetrating);
  EXPECT_TRUE(contacts.empty());
}

TEST(PhysCollisionDetector, NewInterpenetrationsAreBadListedOnceAndReported) {
  TwoSpheres s;
  Phys::CollisionDetector detector(0.2f);
  phys_test::RecordingEventPipe pipe;
  detector.handleNewInterpenetrations();  // nothing, no pipe: nothing happens
  detector.getInterpenetrations() = {s.pair(), s.reversed()};
  detector.setPenetrationEventPipe(&pipe);
  detector.handleNewInterpenetrations();
  EXPECT_EQ(detector.getBadList().size(), 1u);  // the same pair in either order
  ASSERT_EQ(pipe.records.size(), 2u);
  EXPECT_EQ(pipe.records[0].id, Phys::InterpenetrationEvent::defaultID);
}

TEST(PhysCollisionDetector, PhantomOverlapsRaiseStartThenEnd) {
  TwoSpheres s;
  Phys::CollisionDetector detector(0.2f);
  phys_test::RecordingEventPipe pipe;
  std::vector<int> flags;
  pipe.onRaise = [&flags](Phys::Event& e) { flags.push_back(static_cast<Phys::PhantomPenetrationEvent&>(e).m_flag); };
  detector.setPenetrationEventPipe(&pipe);

  detector.getPhantomPenetrations().push_back(s.pair());
  detector.firePhantomEvents();  // appears: start
  detector.rebuildInactivePhantomPairs();
  detector.getPhantomPenetrations().push_back(s.pair());
  detector.firePhantomEvents();  // lasts: nothing
  // Both bodies fall asleep during the overlap: it is carried, no end.
  s.a.setActive(false, false);
  s.b.setActive(false, false);
  detector.rebuildInactivePhantomPairs();
  detector.firePhantomEvents();
  EXPECT_EQ(flags, (std::vector<int>{Phys::PhantomPenetrationEvent::START}));
  // One wakes and the overlap is gone: end.
  s.a.setActive(true, false);
  detector.rebuildInactivePhantomPairs();
  detector.firePhantomEvents();
  EXPECT_EQ(flags, (std::vector<int>{Phys::PhantomPenetrationEvent::START, Phys::PhantomPenetrationEvent::END}));
}

TEST(PhysCollisionDetector, ContactsWakeTheirSleepingEntity) {
  TwoSpheres s;
  Phys::CollisionDetector detector(0.2f);
  s.b.setActive(false, false);
  Phys::CollisionDetails c;
  c.m_objectA = s.pair().objectA;
  c.m_objectB = s.pair().objectB;
  std::vector<Phys::CollisionDetails> contacts{c};
  detector.updateActivations(contacts);
  EXPECT_TRUE(s.b.isActive());
  // A pinned entity is not woken by contact.
  s.b.setPinned(true);
  detector.updateActivations(contacts);
  EXPECT_FALSE(s.b.isActive());
}

// A sleeping or pinned body placed by hand after a pass must be met where it
// now is: the detector keeps the sorted boxes of such bodies between passes.
TEST(PhysCollisionDetector, ABodyPlacedByHandWhileAsleepIsMetWhereItNowIs) {
  for (const bool fixed : {false, true}) {
    SCOPED_TRACE(fixed ? "fixed" : "asleep");
    TwoSpheres s;
    Phys::CollisionDetector detector(0.2f);
    s.a.setDisplayToWorldTransform(Phys::Vector3(0, 0, 0), Phys::Quaternion());
    s.b.setDisplayToWorldTransform(Phys::Vector3(50, 0, 0), Phys::Quaternion());
    if (fixed) {
      s.b.setFixed();
    } else {
      s.b.setPinned(true);
      s.b.setActive(false, false);
    }
    detector.addRigidBody(&s.a);
    detector.addRigidBody(&s.b);
    detector.collide(false);
    EXPECT_TRUE(detector.getRRCollisionList().empty());

    detector.resetCollisionLists();
    s.b.setDisplayToWorldTransform(Phys::Vector3(1.9f, 0, 0), Phys::Quaternion());  // overlapping a
    detector.collide(false);
    EXPECT_FALSE(detector.getRRCollisionList().empty() && detector.getInterpenetrations().empty());
    detector.resetCollisionLists();
  }
}

}  // namespace
