/*
 * Checks the path of an event from being raised to reaching its receiver. A filter passes a
 * collision on only if a registered interest matches its objects, its reporting period and its
 * speed; a delegator then calls the callbacks registered under an event's id, and a proxy turns
 * such a callback into a member function call. An interest names an object, a partner or null for
 * any, a rate, a least speed and the id to deliver under. The filter takes the time from the
 * subspace, so the tests set that before raising an event.
 */
#include "physics/dynamics/events.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "contact_fixture.h"
#include "phys_expect.h"
#include "physics/dynamics/subspace.h"
#include "recording_event_pipe.h"

namespace {

using Phys::CollisionEvent;
using Phys::Vector3;
using phys_test::ContactBody;
using phys_test::expectVec;

// Collidables X and Y on two bodies; X moves down onto Y at 1 m/s, so a
// collision (X, Y) with normal (0, 1, 0) has a normal speed of 1.
struct FilterScene : ::testing::Test {
  // X sits above Y on the y axis, and Z stands aside as the partner that takes no part in a
  // collision.
  ContactBody x{1.0f, phys_test::diag(1, 1, 1), Vector3(0, 1, 0)};
  ContactBody y{1.0f, phys_test::diag(1, 1, 1), Vector3(0, -1, 0)};
  ContactBody z{1.0f, phys_test::diag(1, 1, 1), Vector3(5, 0, 0)};
  Phys::Subspace subspace;
  phys_test::RecordingEventPipe delivered;
  // Declared after the pipe and the subspace because it is initialised with both.
  Phys::CollisionEventFilter filter{&delivered, subspace};

  void SetUp() override { x->m_linearVelocity = Vector3(0, -1, 0); }

  // The normal points from B towards A, chosen by height: (X, Y) gives (0, 1, 0) and (Y, X) gives
  // (0, -1, 0). That holds only for bodies stacked on the y axis, as X and Y are.
  CollisionEvent collision(const ContactBody& a, const ContactBody& b) const {
    CollisionEvent e;
    e.m_objectA = a.shape.get();
    e.m_objectB = b.shape.get();
    e.m_point = Vector3(0, 0, 0);
    e.m_normal = a.body->m_position.y > b.body->m_position.y ? Vector3(0, 1, 0) : Vector3(0, -1, 0);
    return e;
  }
  // Raises a collision at time t; true when it was delivered.
  bool raiseAt(float t, const ContactBody& a, const ContactBody& b) {
    subspace.m_lastTime = t;
    // Delivery is judged by growth of the list, so records from earlier calls do not matter.
    const size_t before = delivered.records.size();
    CollisionEvent e = collision(a, b);
    filter.raiseEvent(e);
    return delivered.records.size() > before;
  }
};

TEST_F(FilterScene, AnEventWithoutInterestIsStopped) {
  EXPECT_FALSE(raiseAt(1.0f, x, y));
  filter.registerInterest(z.shape.get(), nullptr, 0.0f, 0.0f, 7);
  EXPECT_FALSE(raiseAt(2.0f, x, y));
}

TEST_F(FilterScene, ForwardPassReportsOncePerPeriodFromTheEndOfIt) {
  filter.registerInterest(x.shape.get(), nullptr, 4.0f, 0.0f, 9);  // period 0.25
  struct Step {
    float time;
    bool passes;
  };
  // Each case starts from the registration (last report at 0).
  for (const Step& s : {Step{0.2499f, false}, Step{0.25f, true}, Step{0.0f, false}}) {
    // A delivery stamps the interest with its time, so the stamp is put back to 0 before each
    // case. A forward match passes once the elapsed time reaches the period: 0.2499 is stopped and
    // exactly 0.25 passes.
    filter.m_impl->interests.begin()->second->lastReportTime = 0.0f;
    EXPECT_EQ(raiseAt(s.time, x, y), s.passes) << "at " << s.time;
  }
}

TEST_F(FilterScene, ReversedPassWaitsPastTheEndOfThePeriod) {
  filter.registerInterest(y.shape.get(), nullptr, 4.0f, 0.0f, 9);  // period 0.25
  struct Step {
    float time;
    bool passes;
  };
  for (const Step& s : {Step{0.25f, false}, Step{0.2501f, true}}) {
    // The interest is in Y but the event is raised as (X, Y), so it matches through the second
    // object. Here the elapsed time must exceed the period: 0.25 is stopped, 0.2501 passes.
    filter.m_impl->interests.begin()->second->lastReportTime = 0.0f;
    EXPECT_EQ(raiseAt(s.time, x, y), s.passes) << "at " << s.time;
  }
}

TEST_F(FilterScene, RateZeroReportsEveryForwardEventButNoReversedOneAtTheSameTime) {
  filter.registerInterest(x.shape.get(), nullptr, 0.0f, 0.0f, 9);
  EXPECT_TRUE(raiseAt(0.5f, x, y));
  // The first event set the report time to 0.5, so the elapsed time is 0, which already equals the
  // period of a rate of 0.
  EXPECT_TRUE(raiseAt(0.5f, x, y)) << "two events in one step both pass";

  Phys::CollisionEventFilter reversed(&delivered, subspace);
  reversed.registerInterest(y.shape.get(), nullptr, 0.0f, 0.0f, 9);
  // Time and last report are both 0, and an elapsed time of 0 does not exceed a period of 0.
  subspace.m_lastTime = 0.0f;
  CollisionEvent e = collision(x, y);
  reversed.raiseEvent(e);
  EXPECT_EQ(delivered.records.size(), 2u) << "a reversed event at time 0 waits";
}

TEST_F(FilterScene, SpeedEqualToTheThresholdPassesOneUlpBelowIsStopped) {
  // Normal speed exactly 1.
  filter.registerInterest(x.shape.get(), nullptr, 0.0f, 1.0f, 9);
  EXPECT_TRUE(raiseAt(0.1f, x, y));
  Phys::CollisionEventFilter strict(&delivered, subspace);
  // The smallest float above 1, so the normal speed of 1 misses the threshold by the least
  // possible amount.
  strict.registerInterest(x.shape.get(), nullptr, 0.0f, std::nextafter(1.0f, 2.0f), 9);
  CollisionEvent e = collision(x, y);
  strict.raiseEvent(e);
  EXPECT_EQ(delivered.records.size(), 1u);
}

TEST_F(FilterScene, AnInterestInXCatchesYXAndDeliversItAsXY) {
  y->m_linearVelocity = Vector3(0.5f, 2, 0);  // speed |(vX - vY) . n| = 3
  filter.registerInterest(x.shape.get(), nullptr, 0.0f, 0.0f, 42);
  // The relative velocity is (0, -1, 0) - (0.5, 2, 0) = (-0.5, -3, 0), and along the normal that
  // is 3 in size; the sideways part drops out. The time is above 0 because a reversed match needs
  // elapsed time.
  ASSERT_TRUE(raiseAt(0.5f, y, x));
  const CollisionEvent& got = delivered.records.back().collision;
  EXPECT_EQ(got.m_eventID, 42);
  EXPECT_EQ(got.m_objectA, x.shape.get());
  EXPECT_EQ(got.m_objectB, y.shape.get());
  // Swapping the objects without turning the normal round would leave it pointing from A to B.
  expectVec(got.m_normal, 0, 1, 0);  // raised as (0, -1, 0) from X towards Y
  EXPECT_FLOAT_EQ(got.m_nrv, 3.0f);
}

TEST_F(FilterScene, OfTwoInterestsTheFirstThatQualifiesWinsTheOtherKeepsItsTime) {
  filter.registerInterest(x.shape.get(), z.shape.get(), 0.0f, 0.0f, 10);  // wrong partner
  filter.registerInterest(x.shape.get(), nullptr, 0.0f, 5.0f, 11);        // too slow
  filter.registerInterest(x.shape.get(), y.shape.get(), 0.0f, 0.0f, 12);  // wins
  filter.registerInterest(x.shape.get(), nullptr, 0.0f, 0.0f, 13);        // would qualify
  ASSERT_TRUE(raiseAt(0.75f, x, y));
  EXPECT_EQ(delivered.records.back().id, 12);
  std::vector<float> times;
  for (Phys::EventPair* p = filter.m_impl->interests[x.shape.get()]; p != nullptr; p = p->next)
    times.push_back(p->lastReportTime);
  // The search stops at the first interest that qualifies, and only that one is stamped. The first
  // fails on its partner, the second because a speed of 1 is below 5, and the fourth is not
  // reached, so it may still report at its own next chance.
  EXPECT_EQ(times, (std::vector<float>{0.0f, 0.0f, 0.75f, 0.0f}));
}

TEST_F(FilterScene, EventsOtherThanCollisionsAreStoppedUnread) {
  // This interest would let any collision of X through, so the events below can only be stopped
  // because of their type.
  filter.registerInterest(x.shape.get(), nullptr, 0.0f, 0.0f, 9);
  Phys::InterpenetrationEvent e;
  e.m_objectA = x.shape.get();
  e.m_objectB = y.shape.get();
  filter.raiseEvent(e);
  Phys::PhantomPenetrationEvent phantom;
  phantom.m_objectA = x.shape.get();
  filter.raiseEvent(phantom);
  EXPECT_TRUE(delivered.records.empty());
}

// Logs its own address into a shared list, which shows both who was called and in what order.
struct Counter : Phys::EventCallback {
  explicit Counter(std::vector<const Counter*>* log) : calls(log) {}
  void receiveEvent(Phys::Event&) override { calls->push_back(this); }
  std::vector<const Counter*>* calls;
};

TEST(PhysEventDelegator, CallsEveryCallbackOfTheIdInAddressOrderAndDropsTheRest) {
  std::vector<const Counter*> calls;
  // Elements of an array have rising addresses, so the expected order is known. They are
  // registered in reverse below to tell address order from registration order.
  Counter callbacks[2] = {Counter(&calls), Counter(&calls)};
  Phys::EventDelegator delegator;
  delegator.registerCallbackObject(&callbacks[1], 2);
  delegator.registerCallbackObject(&callbacks[0], 2);
  delegator.registerCallbackObject(&callbacks[0], 2);  // a second registration changes nothing

  CollisionEvent collision;
  delegator.raiseEvent(collision);
  EXPECT_EQ(calls, (std::vector<const Counter*>{&callbacks[0], &callbacks[1]}));

  calls.clear();
  // No callback is registered under id 4, so the event is dropped without an error.
  Phys::Event other(4);
  delegator.raiseEvent(other);
  EXPECT_TRUE(calls.empty());
}

struct Receiver {
  void onCollide(Phys::Event& e) { seen.push_back(&e); }
  std::vector<const Phys::Event*> seen;
};

TEST(PhysEventCallbackProxy, CallsItsMemberWithTheSameEvent) {
  Receiver model;
  // The proxy calls the member on this very object, so the model must outlive the proxy.
  Phys::EventCallbackProxy<Receiver> proxy(&model, &Receiver::onCollide);
  Phys::EventDelegator delegator;
  delegator.registerCallbackObject(&proxy, CollisionEvent::defaultID);
  CollisionEvent e;
  delegator.raiseEvent(e);
  ASSERT_EQ(model.seen.size(), 1u);
  // Comparing addresses shows that the receiver gets the raised event itself and not a copy, so
  // changes it makes would be seen by the sender.
  EXPECT_EQ(model.seen[0], &e);
}

}  // namespace
