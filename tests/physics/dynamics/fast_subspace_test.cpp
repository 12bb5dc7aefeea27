#include "physics/dynamics/fast_subspace.h"

#include <gtest/gtest.h>

#include <memory>

#include "phys_expect.h"
#include "physics/dynamics/rigid_collection.h"
#include "scripted_detector.h"
#include "rigs/physics/world_fixture.h"

namespace {

using Answer = phys_test::ScriptedDetector::Answer;
using Phys::Vector3;

// The first script of the bisection cases: interpenetrating above 0.6, one
// contact at 0.1 m for step positions in [0.59, 0.6], nothing below.
Answer touchNearSixTenths(float s) {
  if (s > 0.6f) return Answer{true, {}};
  if (s >= 0.59f) return Answer{false, {0.1f}};
  return Answer{};
}

Answer alwaysInterpenetrating(float) { return Answer{true, {}}; }

// A fast subspace (gravity 0) with a mover heading down at 1 m/s and a
// partner (fixed unless given a mass), one sphere each, and a scripted
// detector of tolerance 0.2.
struct FastSpace {
  explicit FastSpace(phys_test::ScriptedDetector::Script script, float partnerMass = 0.0f)
      : mover(phys_test::newSphereBody(0.5f, 1.0f)),
        partner(phys_test::newSphereBody(0.5f, partnerMass)),
        detector(0.2f, mover.get(), partner.get(), std::move(script)) {
    subspace.setGravity(Vector3(0, 0, 0));
    subspace.addEntityCollection(&collection, false);
    collection.setODESolver(Phys::EULER);
    collection.addEntity(mover.get());
    collection.addEntity(partner.get());
    subspace.setCollisionDetector(&detector);
    mover->m_linearVelocity = Vector3(0.0f, -1.0f, 0.0f);
  }

  std::unique_ptr<Phys::RigidBody> mover;
  std::unique_ptr<Phys::RigidBody> partner;
  phys_test::ScriptedDetector detector;
  Phys::RigidCollection collection;
  Phys::FastSubspace subspace;
};

TEST(PhysFastSubspace, BisectionLeavesTheMoverWhereItFirstTouches) {
  FastSpace s(touchNearSixTenths);
  s.subspace.stepTo(0.01f, 1);
  EXPECT_EQ(s.mover->m_stepPosition, 0.59375f);
  PHYS_EXPECT_REL(s.mover->m_position.y, -0.01f * 0.59375f, 1e-6f);
  EXPECT_EQ(s.partner->m_stepPosition, 1.0f);
  EXPECT_EQ(s.detector.collidePairCalls, 5);
  EXPECT_EQ(s.detector.collideSetCalls, 1);
  ASSERT_EQ(s.detector.m_contacts.size(), 1u);
  EXPECT_EQ(s.detector.m_contacts[0].m_contact.m_distance, 0.1f);
  EXPECT_TRUE(s.detector.m_interpenetrations.empty());
  EXPECT_TRUE(s.detector.m_badList.empty());
  EXPECT_EQ(s.subspace.m_lastTime, 0.01f);
}

TEST(PhysFastSubspace, APairThatAlwaysInterpenetratesIsBadListedAndPutBack) {
  FastSpace s(alwaysInterpenetrating);
  s.subspace.stepTo(0.01f, 1);
  EXPECT_EQ(s.detector.collidePairCalls, 13);
  ASSERT_EQ(s.detector.m_badList.size(), 1u);
  EXPECT_TRUE(s.detector.m_badList[0].sameAs(s.detector.pair()));
  EXPECT_EQ(s.mover->m_stepPosition, 1.0f);
  PHYS_EXPECT_REL(s.mover->m_position.y, -0.01f, 1e-6f);
  // The set query finds the pair again, but bad-listed it ends the repair.
  EXPECT_EQ(s.detector.collideSetCalls, 1);
  EXPECT_TRUE(s.detector.m_interpenetrations.empty());
}

// Both bodies within twice the search resolution of the step's start: the
// bisection has no room for a query and moves nothing, and the set query finds
// the same pair again. The repair must bad-list it and end rather than repeat
// that pass for ever.
TEST(PhysFastSubspace, ARepairPassThatMovesNothingBadListsItsPairsAndEnds) {
  for (const float at : {1.5e-4f, 1e-4f, 0.0f}) {
    // Interpenetrating for the first 200 answers: a repair that never gave up
    // would end there, with far more set queries, instead of hanging.
    int answers = 0;
    FastSpace s([&answers](float) { return Answer{++answers <= 200, {}}; }, 1.0f);
    for (Phys::RigidBody* b : {s.mover.get(), s.partner.get()}) {
      b->setStartState();
      b->m_timestep = 0.01f;
      b->m_stepPosition = at;
    }
    s.detector.setPenetrationThreshold(0.1f);
    s.detector.m_interpenetrations = {s.detector.pair()};
    s.subspace.resolveInterpenetrations();
    EXPECT_EQ(s.detector.collideSetCalls, 1) << "at " << at;
    ASSERT_EQ(s.detector.m_badList.size(), 1u) << "at " << at;
    EXPECT_TRUE(s.detector.m_badList[0].sameAs(s.detector.pair()));
    EXPECT_EQ(s.mover->m_stepPosition, at);
    EXPECT_EQ(s.partner->m_stepPosition, at);
  }
}

TEST(PhysFastSubspace, PairSearchMovesOnlyTheBodyFurtherAlong) {
  FastSpace s(touchNearSixTenths, 1.0f);  // the partner free, half way through its step
  s.mover->setStartState();
  s.mover->m_timestep = 0.01f;
  s.partner->setStartState();
  s.partner->m_timestep = 0.01f;
  s.partner->m_stepPosition = 0.5f;
  s.detector.setPenetrationThreshold(0.1f);
  s.subspace.findPairCollision(s.detector.pair());
  EXPECT_EQ(s.mover->m_stepPosition, 0.59375f);
  EXPECT_EQ(s.partner->m_stepPosition, 0.5f);
  EXPECT_EQ(s.detector.collidePairCalls, 6);
}

TEST(PhysFastSubspace, ThresholdIsHalfTheToleranceOnlyDuringAnActiveStep) {
  FastSpace s([](float) { return Answer{}; });
  s.subspace.stepTo(0.01f, 1);
  ASSERT_EQ(s.detector.thresholdsAtCollide.size(), 1u);
  EXPECT_EQ(s.detector.thresholdsAtCollide[0], 0.1f);
  EXPECT_EQ(s.detector.getPenetrationThreshold(), 0.0f);

  s.subspace.stepTo(0.01f, 1);  // not later: nothing at all
  EXPECT_EQ(s.detector.collideCalls, 1);

  s.subspace.m_active = false;
  s.detector.setPenetrationThreshold(0.3f);
  s.subspace.stepTo(0.5f, 1);
  EXPECT_EQ(s.detector.getPenetrationThreshold(), 0.0f);
  EXPECT_EQ(s.detector.collideCalls, 1);
  EXPECT_EQ(s.subspace.m_lastTime, 0.5f);
  EXPECT_EQ(s.collection.m_lastRefresh, 0.5f);
  PHYS_EXPECT_REL(s.mover->m_position.y, -0.01f, 1e-6f);  // not integrated
}

TEST(PhysFastSubspace, APairOfFixedBodiesIsNotRepaired) {
  FastSpace s(alwaysInterpenetrating);
  s.mover->setFixed();
  s.subspace.stepTo(0.01f, 1);
  // The search still runs, but no body moves and the set query gets no body.
  EXPECT_EQ(s.detector.collideSetCalls, 1);
  EXPECT_EQ(s.mover->m_position.y, 0.0f);
  ASSERT_EQ(s.detector.m_badList.size(), 1u);
}

TEST(PhysFastSubspace, AcceptsOnlyRigidBodyCollections) {
  Phys::FastSubspace subspace;
  Phys::RigidCollection heightField;
  heightField.m_type = Phys::HEIGHTFIELD;
  subspace.addEntityCollection(&heightField, false);
  EXPECT_EQ(subspace.getNumEntityCollections(), 0);
  Phys::RigidCollection rigid;
  subspace.addEntityCollection(&rigid, false);
  EXPECT_EQ(subspace.getNumEntityCollections(), 1);
  EXPECT_TRUE(rigid.m_fastSubspace);
}

TEST(PhysFastSubspace, WithoutADetectorStepsAsAPlainSubspace) {
  Phys::FastSubspace fast;
  Phys::Subspace plain;
  Phys::RigidCollection fastCollection;
  Phys::RigidCollection plainCollection;
  fast.addEntityCollection(&fastCollection, false);
  plain.addEntityCollection(&plainCollection, false);
  Phys::RigidBody a;
  Phys::RigidBody b;
  fastCollection.addEntity(&a);
  plainCollection.addEntity(&b);
  for (int k = 1; k <= 10; ++k) {
    fast.stepTo(0.01f * static_cast<float>(k), 1);
    plain.stepTo(0.01f * static_cast<float>(k), 1);
  }
  EXPECT_EQ(a.m_position.y, b.m_position.y);
  EXPECT_EQ(a.m_linearVelocity.y, b.m_linearVelocity.y);
  EXPECT_EQ(fast.m_lastTime, plain.m_lastTime);
}

}  // namespace
