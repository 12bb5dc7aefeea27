/*
 * Drives a subspace through stepTo and checks how it advances its collections, retries a step that
 * ends in interpenetration, and keeps its clock. A collection that logs step lengths and a
 * detector that answers from a script make the inner passes visible: the subspace updates the
 * collection, asks the detector, then either accepts the result or rolls back and tries a shorter
 * step. Other tests cover the order of collections, step actions, the choice of resolver, calls
 * forwarded to the detector, and what happens when a collection or a subspace is destroyed before
 * the other.
 */
#include "physics/dynamics/subspace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "phys_expect.h"
#include "physics/dynamics/complex_friction_resolver.h"
#include "physics/dynamics/deactivation.h"
#include "physics/dynamics/entity.h"
#include "physics/dynamics/frictionless_resolver.h"
#include "physics/dynamics/rigid_body_sensor_event.h"
#include "physics/dynamics/rigid_collection.h"
#include "physics/dynamics/step_action.h"
#include "recording_event_pipe.h"
#include "scripted_detector.h"
#include "rigs/physics/world_fixture.h"

namespace {

using Phys::Vector3;

TEST(PhysSubspace, StartsActiveAtTimeZeroWithDefaultGravity) {
  Phys::Subspace s;
  EXPECT_TRUE(s.m_active);
  EXPECT_EQ(s.m_lastTime, 0.0f);
  EXPECT_EQ(s.m_collisionDetector, nullptr);
  phys_test::expectVec(s.getGravity(), 0, -9.8f, 0);
  EXPECT_EQ(s.getGravity().w, 1.0f);
  Vector3 g(0, 15.1074f, 0);
  g.w = 3.0f;
  s.setGravity(g);
  EXPECT_EQ(s.getGravity().y, 15.1074f);
  EXPECT_EQ(s.getGravity().w, 3.0f);  // all four floats are kept
}

// Sleep and wake requests go to the detector. With none attached they do nothing, so the entity
// stays active, and a null entity is accepted as well.
TEST(PhysSubspace, WakeAndSleepRequestsWithoutADetectorChangeNothing) {
  Phys::Subspace s;
  Phys::Entity e;
  s.setEntityActive(&e, false);
  s.setEntityActive(nullptr, true);
  EXPECT_TRUE(e.isActive());
}

TEST(PhysEvent, DefaultIds) {
  EXPECT_EQ(Phys::Event::defaultID, 1);
  EXPECT_EQ(Phys::Event().m_eventID, 1);
  const Phys::RigidBodySensorEvent sensor(6);
  EXPECT_EQ(sensor.m_eventID, 6);
  EXPECT_EQ(sensor.body, nullptr);
}

}  // namespace

namespace {

using Phys::Vector3;

// A rigid collection that counts roll-backs and logs each update's step length.
class CountingCollection : public Phys::RigidCollection {
 public:
  explicit CountingCollection(std::vector<std::string>* order = nullptr, std::string name = "")
      : m_order(order), m_name(std::move(name)) {}
  bool rollBack() override {
    ++rollBacks;
    return Phys::RigidCollection::rollBack();
  }
  void update(float t) override {
    // The length has to be taken before the base update, which moves the current state's
    // timestamp. After a roll-back that timestamp is the restored start, so a retry is logged with
    // its own shorter length.
    steps.push_back(t - m_previousTimestamps[m_currentState]);
    if (m_order != nullptr) m_order->push_back(m_name);
    Phys::RigidCollection::update(t);
  }
  int rollBacks = 0;
  std::vector<float> steps;  // s

 private:
  std::vector<std::string>* m_order;
  std::string m_name;
};

class CountingStepAction : public Phys::StepAction {
 public:
  // Logs the time handed over by each call, so the size of the list gives the number of calls.
  void stepApply(Phys::Subspace&, float time) override { times.push_back(time); }
  std::vector<float> times;
};

// A plain subspace (gravity 0 unless set) with a mover and a fixed partner,
// each one sphere, and a scripted detector of tolerance 0.2 naming them.
struct ScriptedSpace {
  // The partner has mass 0, which makes it fixed. Gravity is switched off so that the mover stays
  // at rest unless a test sets a force.
  explicit ScriptedSpace(phys_test::ScriptedDetector::Script script)
      : mover(phys_test::newSphereBody(0.5f, 1.0f)),
        partner(phys_test::newSphereBody(0.5f, 0.0f)),
        detector(0.2f, mover.get(), partner.get(), std::move(script)) {
    subspace.setGravity(Vector3(0, 0, 0));
    subspace.addEntityCollection(&collection, false);
    collection.addEntity(mover.get());
    collection.addEntity(partner.get());
    subspace.setCollisionDetector(&detector);
  }

  // Declaration order matters: the detector is built from both body pointers, so the bodies come
  // first. Destruction runs the other way, so the subspace and the collection go before the
  // detector and the bodies they refer to.
  std::unique_ptr<Phys::RigidBody> mover;
  std::unique_ptr<Phys::RigidBody> partner;
  phys_test::ScriptedDetector detector;
  CountingCollection collection;
  Phys::Subspace subspace;
};

// The script reports interpenetration on every pass, so no step length ever succeeds. The subspace
// halves the step down to a floor of 1e-5 s, accepts that sliver, and starts again on the
// remaining time until 30 roll-backs are used up; then it takes the rest in one step.
TEST(PhysSubspaceStep, RollsBackAndHalvesUntilTheRetriesRunOut) {
  ScriptedSpace s([](float) { return phys_test::ScriptedDetector::Answer{true, {0.19f}}; });
  phys_test::RecordingEventPipe resolverEvents;
  s.subspace.m_RRResolver->setEventPipe(&resolverEvents);
  // The contact the previous step ended with: the first resolver run reads it.
  s.detector.collide(false);
  // Resets the counters and the pair list filled by the call above but leaves its contact in
  // place, so the counts below belong to stepTo alone.
  s.detector.collideCalls = 0;
  s.detector.thresholdsAtCollide.clear();
  s.detector.m_interpenetrations.clear();

  s.subspace.stepTo(0.01f, 1);

  const std::vector<float>& steps = s.collection.steps;
  // 34 updates are three sub-steps of 11 passes each plus one final step.
  ASSERT_EQ(steps.size(), 34u);
  // Three sub-steps halved from their whole length down to the floor...
  const float starts[3] = {0.01f, 0.00999f, 0.00998f};
  for (int sub = 0; sub < 3; ++sub) {
    // Pass 9 is 0.01 / 512, about 1.95e-5 s. Half of that would fall below the floor, so pass 10
    // runs at 1e-5 s and is accepted. That makes ten roll-backs in each sub-step, and each
    // sub-step starts 1e-5 s shorter than the one before.
    for (int k = 0; k < 10; ++k)
      EXPECT_NEAR(steps[11 * sub + k], std::ldexp(starts[sub], -k), 1e-9f) << "sub-step " << sub << " pass " << k;
    EXPECT_EQ(steps[11 * sub + 10], 1e-5f) << "sub-step " << sub;
  }
  // ...then, with 30 retries spent, the rest accepted whole.
  EXPECT_NEAR(steps[33], 0.00997f, 1e-8f);
  EXPECT_EQ(s.collection.rollBacks, 30);
  // One call for each of the 34 passes and 4 more, as many as there are accepted sub-steps. The
  // new-contact handling and the resolver events also come to 4.
  EXPECT_EQ(s.detector.collideCalls, 38);
  EXPECT_EQ(s.detector.handleNewCalls, 4);
  EXPECT_EQ(resolverEvents.records.size(), 4u);
  ASSERT_EQ(s.detector.thresholdsSet.size(), 34u);
  // The threshold is halved at each pass and is not reset between sub-steps: 0.1, 0.05, 0.025 and
  // so on through all 34.
  for (int k = 1; k <= 34; ++k) EXPECT_EQ(s.detector.thresholdsSet[k - 1], std::ldexp(0.2f, -k)) << "pass " << k;
  EXPECT_EQ(s.subspace.m_lastTime, 0.01f);
  EXPECT_EQ(s.collection.m_lastRefresh, 0.01f);
  // The same pair was accepted while interpenetrating four times, yet it is listed once.
  EXPECT_EQ(s.detector.m_badList.size(), 1u);
}

TEST(PhysSubspaceStep, ForcesSurviveARollBack) {
  int passes = 0;
  // The counter is captured by reference because the script has to answer differently from call to
  // call.
  ScriptedSpace s([&passes](float) {
    // The second pass (the first of the second step) interpenetrates.
    return phys_test::ScriptedDetector::Answer{passes++ == 1, {}};
  });
  s.subspace.setGravity(Vector3(0, -9.8f, 0));
  s.subspace.stepTo(0.01f, 1);
  EXPECT_EQ(s.mover->m_linearVelocity.y, 0.0f);  // no force before the first evaluation
  s.subspace.stepTo(0.02f, 1);
  // The log reads 0.01, 0.01, 0.005, 0.005: the first step, the rejected attempt at the second,
  // its retry at half length, and the remaining half.
  ASSERT_EQ(s.collection.steps.size(), 4u);
  EXPECT_NEAR(s.collection.steps[2], 0.005f, 1e-9f);
  EXPECT_NEAR(s.collection.steps[3], 0.005f, 1e-9f);
  EXPECT_EQ(s.collection.rollBacks, 1);
  // Both halves ran with gravity: -0.098, where forces lost to the roll-back would give -0.049.
  EXPECT_NEAR(s.mover->m_linearVelocity.y, -0.098f, 1e-6f);
  EXPECT_EQ(s.subspace.m_lastTime, 0.02f);
}

TEST(PhysSubspaceStep, StepToTheCurrentTimeOnlyRunsTheStepActions) {
  Phys::Subspace subspace;
  CountingCollection collection;
  subspace.addEntityCollection(&collection, false);
  CountingStepAction action;
  subspace.addStepAction(&action);
  subspace.addStepAction(&action);  // kept once
  subspace.stepTo(0.0f, 1);
  EXPECT_TRUE(collection.steps.empty());
  EXPECT_EQ(action.times.size(), 1u);
  subspace.stepTo(0.5f, 0);  // no step, the actions still run
  EXPECT_TRUE(collection.steps.empty());
  EXPECT_EQ(action.times.size(), 2u);
  // Two updates still run here, so the earlier call with zero steps left the clock short of 0.5.
  // The actions run once per stepTo, not once per step, which is why the count goes up by one.
  subspace.stepTo(0.5f, 2);
  EXPECT_EQ(collection.steps.size(), 2u);
  ASSERT_EQ(action.times.size(), 3u);
  EXPECT_EQ(action.times[2], 0.5f);
}

TEST(PhysSubspaceStep, AnInactiveSubspaceJumpsItsClocksWithoutIntegrating) {
  Phys::Subspace subspace;
  CountingCollection collection;
  subspace.addEntityCollection(&collection, false);
  Phys::RigidBody body;
  body.m_linearVelocity = Vector3(1, 0, 0);
  collection.addEntity(&body);
  // At 1 m/s the body would cover 0.25 m in this time. An inactive subspace skips the update and
  // sets both clocks to the new time, so no backlog of time builds up.
  subspace.m_active = false;
  subspace.stepTo(0.25f, 1);
  EXPECT_EQ(subspace.m_lastTime, 0.25f);
  EXPECT_EQ(collection.m_lastRefresh, 0.25f);
  EXPECT_TRUE(collection.steps.empty());
  EXPECT_EQ(body.m_position.x, 0.0f);
}

TEST(PhysSubspaceStep, CollectionsStepInOrderAndLeaveWhenTheyGoAway) {
  std::vector<std::string> order;
  Phys::Subspace subspace;
  CountingCollection first(&order, "first");
  auto second = std::make_unique<CountingCollection>(&order, "second");
  subspace.addEntityCollection(&first, false);
  // The flag true puts the collection at the front and false puts it at the back, so the list
  // becomes second, first, second. A repeated entry is not merged, and it is updated twice per
  // step.
  subspace.addEntityCollection(second.get(), true);
  subspace.addEntityCollection(second.get(), false);  // listed twice
  subspace.stepTo(0.1f, 1);
  EXPECT_EQ(order, (std::vector<std::string>{"second", "first", "second"}));
  EXPECT_EQ(subspace.getReference(0), second.get());
  // Indices 0 to 2 are the collection entries, index 3 is the deactivator, and an index past the
  // end gives null.
  EXPECT_EQ(subspace.getReference(3), static_cast<Phys::ReferenceObject*>(subspace.m_deactivator));
  EXPECT_EQ(subspace.getReference(4), nullptr);

  second.reset();  // every occurrence leaves: none may dangle
  ASSERT_EQ(subspace.getNumEntityCollections(), 1);
  EXPECT_EQ(subspace.getEntityCollection(0), &first);
  order.clear();
  subspace.stepTo(0.2f, 1);
  EXPECT_EQ(order, (std::vector<std::string>{"first"}));
}

// The subspace dies at the end of the inner block while the collection lives on. It has to clear
// the collection's pointer to it, because the body's sleep request below travels through the
// collection.
TEST(PhysSubspaceStep, ACollectionOutlivingItsSubspaceForgetsIt) {
  Phys::RigidCollection collection;
  {
    Phys::Subspace subspace;
    subspace.addEntityCollection(&collection, false);
    EXPECT_EQ(collection.getSubspace(), &subspace);
  }
  EXPECT_EQ(collection.getSubspace(), nullptr);
  Phys::RigidBody body;
  collection.addEntity(&body);
  body.setActive(false, true);  // no subspace left to tell
  EXPECT_FALSE(body.isActive());
}

TEST(PhysSubspaceStep, ResolverTypesAndDetectorForwarding) {
  Phys::Subspace subspace;
  EXPECT_NE(dynamic_cast<Phys::ComplexFrictionRRResolver*>(subspace.m_RRResolver), nullptr);
  subspace.setRRResolverType(Phys::FRICTIONLESS);
  EXPECT_NE(dynamic_cast<Phys::FrictionlessRRResolver*>(subspace.m_RRResolver), nullptr);
  // A value cast from a bare 7 does not bring the complex friction resolver back: the frictionless
  // type chosen before is still the one in use.
  subspace.setRRResolverType(static_cast<Phys::RRResolverType>(7));
  EXPECT_NE(dynamic_cast<Phys::FrictionlessRRResolver*>(subspace.m_RRResolver), nullptr);
  EXPECT_FALSE(subspace.detect(false));  // no detector

  Phys::RigidBody a;
  Phys::RigidBody b;
  phys_test::ScriptedDetector detector(0.2f, &a, &b, [](float) { return phys_test::ScriptedDetector::Answer{}; });
  phys_test::RecordingEventPipe pipe;
  subspace.setPenetrationEventPipe(&pipe);  // nothing to hand it to yet
  EXPECT_EQ(detector.m_pipe, nullptr);
  subspace.setCollisionDetector(&detector);
  // The pipe is handed over again now that a detector is attached, since the first call had none
  // to reach. Detector first, pipe second is the order confirmed here.
  subspace.setPenetrationEventPipe(&pipe);
  EXPECT_EQ(detector.m_pipe, &pipe);
  // With a detector attached, each request reaches it once, sleep and wake through separate calls.
  subspace.setEntityActive(&a, false);
  subspace.setEntityActive(&a, true);
  EXPECT_EQ(detector.deactivateCalls, 1);
  EXPECT_EQ(detector.activateCalls, 1);
}

}  // namespace
