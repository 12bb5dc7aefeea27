/*
 * Checks that a collection keeps its entity list, active list, saved state slots and action list
 * in step while objects join, leave or are destroyed. The tests read the collection's members
 * directly and use its `calls` log to see which loads and gravity passes ran. Entities and actions
 * keep a record of the collections that hold them in `m_dependants`, and a GOING_AWAY notice sent
 * through those records is what takes them off the lists. The stepping tests evaluate the actions
 * first, then update, and may then roll back to the other of the two saved slots and step again.
 */
#include "physics/dynamics/entity_collection.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "rigs/heap_guard.h"
#include "phys_expect.h"
#include "physics/dynamics/action.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/dynamics/subspace.h"
#include "recording_collection.h"
#include "watched_object.h"

namespace entity_collection_test {
namespace {

using Phys::RigidBody;
using Phys::Vector3;
using phys_test::RecordingCollection;
using phys_test::expectVec;

// Logs its name into a shared list each time it is applied.
struct LoggingAction : Phys::Action {
  LoggingAction(std::string n, std::vector<std::string>& l) : name(std::move(n)), log(l) {}
  void apply(Phys::Subspace&, float time) override { log.push_back(name + "@" + std::to_string(time)); }
  std::string name;
  std::vector<std::string>& log;
};

// Serves the tests in which only an action's place on the lists matters.
struct NoOpAction : Phys::Action {
  void apply(Phys::Subspace&, float) override {}
};

// A null result means that every invariant holds; otherwise the text names the broken one. The
// text is streamed only when the expectation fails, so a null pointer never reaches the stream.
void expectConsistent(const RecordingCollection& c) {
  const char* broken = c.findBrokenInvariant();
  EXPECT_EQ(broken, nullptr) << broken;
}

TEST(PhysEntityCollection, AddingAnEntityTwiceChangesNothing) {
  RecordingCollection c;
  RigidBody a;
  c.addEntity(&a);
  // A marker in the saved state: adding a new entity clears the slots, so the 42 survives only if
  // the second add does nothing at all.
  c.m_previousStates[0][5] = 42.0f;
  c.addEntity(&a);
  EXPECT_EQ(c.m_entities.size(), 1u);
  EXPECT_EQ(c.m_activeEntities.size(), 1u);
  EXPECT_EQ(c.m_previousStates[0][5], 42.0f);
  // A single record also matters for leaving, since a duplicate would still point at the
  // collection after the first was withdrawn.
  EXPECT_EQ(a.m_dependants.size(), 1u);
  EXPECT_EQ(a.m_collection, &c);
  expectConsistent(c);
}

TEST(PhysEntityCollection, InactiveEntitiesJoinTheActiveListOnRebuild) {
  RecordingCollection c;
  RigidBody asleep;
  asleep.setActive(false, false);
  c.addEntity(&asleep);
  EXPECT_EQ(c.m_entities.size(), 1u);
  EXPECT_TRUE(c.m_activeEntities.empty());
  asleep.setActive(true, false);
  c.rebuildActiveEntities();
  // The exact count also shows that waking and rebuilding together do not list the entity twice.
  ASSERT_EQ(c.m_activeEntities.size(), 1u);
  EXPECT_EQ(c.m_activeEntities[0], &asleep);
}

TEST(PhysEntityCollection, AddingOrDroppingAnEntityResizesAndClearsBothSlots) {
  RecordingCollection c;
  RigidBody a, b;
  c.addEntity(&a);
  for (int slot = 0; slot < 2; ++slot) {
    // Each rigid body takes 13 floats in every state and derivative slot, so two bodies make 26.
    EXPECT_EQ(c.m_previousStates[slot].getSize(), 13);
    EXPECT_EQ(c.m_previousDerivs[slot].getSize(), 13);
    // Elements 0 and 12 also exist in the larger arrays, so the sevens would survive a resize that
    // only grew the slots without clearing them.
    c.m_previousStates[slot][0] = 7.0f;
    c.m_previousDerivs[slot][12] = 7.0f;
  }
  c.addEntity(&b);
  for (int slot = 0; slot < 2; ++slot) {
    ASSERT_EQ(c.m_previousStates[slot].getSize(), 26);
    EXPECT_EQ(c.m_previousStates[slot][0], 0.0f);
    EXPECT_EQ(c.m_previousDerivs[slot][12], 0.0f);
  }
  // The body itself stays alive; the notice alone makes the collection drop it and shrink the
  // slots.
  b.notifyDependants(Phys::ReferenceObject::GOING_AWAY);
  EXPECT_EQ(c.m_previousStates[1].getSize(), 13);
  expectConsistent(c);
}

TEST(PhysEntityCollection, RollBackSwapsSlotsAndTwiceReturns) {
  RecordingCollection c;
  c.m_previousTimestamps[0] = 1.0f;
  c.m_previousTimestamps[1] = 2.0f;
  c.m_currentState = 1;
  // Starting in slot 1, the roll-back moves to slot 0 and takes over its time, 1. The second call
  // goes back to slot 1 and time 2. The saved slots are not used up, and an empty collection can
  // roll back as well.
  EXPECT_TRUE(c.rollBack());
  EXPECT_EQ(c.m_currentState, 0);
  EXPECT_EQ(c.m_lastRefresh, 1.0f);
  EXPECT_TRUE(c.rollBack());
  EXPECT_EQ(c.m_currentState, 1);
  EXPECT_EQ(c.m_lastRefresh, 2.0f);
}

TEST(PhysEntityCollection, RollBackLoadsTheSlotStateThenItsDerivatives) {
  RecordingCollection c;
  RigidBody body;
  c.addEntity(&body);
  // Four different values, so that the first element of each logged load tells both the slot and
  // the array it came from.
  c.m_previousStates[0][0] = 10.0f;
  c.m_previousDerivs[0][0] = 20.0f;
  c.m_previousStates[1][0] = 11.0f;
  c.m_previousDerivs[1][0] = 21.0f;
  c.m_currentState = 1;
  // Clears whatever was logged during setup, so that exactly the two loads of the roll-back are
  // counted.
  c.calls.clear();
  c.rollBack();
  ASSERT_EQ(c.calls.size(), 2u);
  // The state has to be loaded first: loading it clears the accumulated forces, so a state load in
  // second place would wipe any force the derivatives had put back.
  EXPECT_EQ(c.calls[0].what, "state");
  EXPECT_EQ(c.calls[0].first, 10.0f);
  EXPECT_EQ(c.calls[1].what, "derivs");
  EXPECT_EQ(c.calls[1].first, 20.0f);
}

// A step retried after a roll-back starts with the forces the step started
// with (gravity here), although loading the saved state clears them.
TEST(PhysEntityCollection, ARetriedStepKeepsItsForces) {
  Phys::Subspace subspace;
  RecordingCollection c;
  c.setSubspace(&subspace);
  RigidBody body;
  body.setMass(2.0f);
  body.m_linearVelocity = Vector3(1, 0, 0);
  c.addEntity(&body);

  c.evaluateActions(0.0f);  // gravity for the first step
  // Gravity on a mass of 2 is 2 * -9.8 = -19.6.
  expectVec(body.m_forceAccum, 0, -19.6f, 0);
  c.update(0.01f);
  const Vector3 firstPosition = body.m_position;
  const Vector3 firstVelocity = body.m_linearVelocity;
  // The step has used up the forces, so the ones seen after the roll-back below must come from the
  // saved data. No actions are evaluated in between.
  expectVec(body.m_forceAccum, 0, 0, 0);

  c.rollBack();
  expectVec(body.m_position, 0, 0, 0);
  expectVec(body.m_linearVelocity, 1, 0, 0);
  expectVec(body.m_forceAccum, 0, -19.6f, 0);
  EXPECT_EQ(c.m_lastRefresh, 0.0f);

  c.update(0.01f);
  // The retry starts from the same state and forces and uses the same step length, so the results
  // must agree to the bit. A tolerance would hide a small error in what was restored.
  EXPECT_TRUE(phys_test::sameBits(body.m_position.x, firstPosition.x));
  EXPECT_TRUE(phys_test::sameBits(body.m_linearVelocity.y, firstVelocity.y));
}

TEST(PhysEntityCollection, RefreshMovesOnlyTheClock) {
  RecordingCollection c;
  RigidBody a;
  c.addEntity(&a);
  c.m_previousStates[0][3] = 5.0f;
  c.m_currentState = 0;
  // The time of the other slot gets its own value, so that a refresh writing to both slots would
  // show.
  c.m_previousTimestamps[1] = 0.25f;
  c.refresh(0.5f);
  EXPECT_EQ(c.m_lastRefresh, 0.5f);
  EXPECT_EQ(c.m_previousTimestamps[0], 0.5f);
  EXPECT_EQ(c.m_previousTimestamps[1], 0.25f);
  EXPECT_EQ(c.m_previousStates[0][3], 5.0f);
  EXPECT_EQ(c.m_currentState, 0);
}

TEST(PhysEntityCollection, ActionsRunAfterGravityInPriorityOrder) {
  Phys::Subspace subspace;
  RecordingCollection c;
  c.setSubspace(&subspace);
  // Declared before the actions because they keep a reference to it, and locals are destroyed in
  // reverse order.
  std::vector<std::string> log;
  LoggingAction a("A", log), b("B", log), cc("C", log);
  c.addAction(&a, 0);
  c.addAction(&b, 0);
  c.addAction(&cc, -5);
  c.calls.clear();
  c.evaluateActions(2.0f);
  ASSERT_EQ(c.calls.size(), 1u);
  EXPECT_EQ(c.calls[0].what, "gravity");
  EXPECT_EQ(c.calls[0].first, -9.8f);
  // The selection sort swaps C to the front, which leaves B before A.
  EXPECT_EQ(log, std::vector<std::string>({"C@2.000000", "B@2.000000", "A@2.000000"}));
  // The list keeps each action with its priority, lowest first.
  ASSERT_EQ(c.m_actionList.size(), 3u);
  // Evaluation sorts the stored list itself, so the new order is still there after the call.
  EXPECT_EQ(c.m_actionList[0].getPriority(), -5);
  EXPECT_EQ(c.m_actionList[2].getPriority(), 0);
  EXPECT_TRUE(c.m_actionList[0] < c.m_actionList[1]);
  EXPECT_FALSE(c.m_actionList[1] < c.m_actionList[2]);  // equal priorities: neither first
  for (const Phys::Action* x : {static_cast<Phys::Action*>(&a), static_cast<Phys::Action*>(&b),
                                 static_cast<Phys::Action*>(&cc)})
    EXPECT_EQ(x->m_lastRefresh, 2.0f);

  // A list of one priority keeps its insertion order.
  RecordingCollection same;
  // The subspace and the log are shared with the first collection, so the log is cleared before
  // this one is evaluated.
  same.setSubspace(&subspace);
  LoggingAction d("D", log), e("E", log), f("F", log);
  same.addAction(&d, 3);
  same.addAction(&e, 3);
  same.addAction(&f, 3);
  log.clear();
  same.evaluateActions(1.0f);
  EXPECT_EQ(log, std::vector<std::string>({"D@1.000000", "E@1.000000", "F@1.000000"}));
}

TEST(PhysEntityCollection, WithoutASubspaceActionsAreNotEvaluated) {
  RecordingCollection c;
  std::vector<std::string> log;
  LoggingAction a("A", log);
  c.addAction(&a, 0);
  c.evaluateActions(1.0f);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(c.calls.empty());
  // The refresh time keeps its initial -1: an action that is not run is not stamped either.
  EXPECT_EQ(a.m_lastRefresh, -1.0f);
}

TEST(PhysEntityCollection, AnActionThatGoesAwayLeavesEveryCollection) {
  HeapGuard guard;
  RecordingCollection first, second;
  // On the heap so that it can be destroyed in mid-test. It is listed in two collections with a
  // different priority in each, and its destructor must reach both.
  auto* action = new NoOpAction;
  NoOpAction other;
  first.addAction(action, 0);
  first.addAction(&other, 1);
  second.addAction(action, 2);
  delete action;
  ASSERT_EQ(first.m_actionList.size(), 1u);
  EXPECT_EQ(first.m_actionList[0].m_action, &other);
  EXPECT_TRUE(second.m_actionList.empty());
}

TEST(PhysEntityCollection, RemovingAnUnlistedActionStillWithdrawsItsRecords) {
  RecordingCollection c;
  NoOpAction action;
  // Two records of the collection are planted by hand with no matching list entry. Removal must
  // withdraw both, not stop at the first or give up because the action is not listed.
  action.m_dependants.emplace_back(1, &c);
  action.m_dependants.emplace_back(1, &c);
  c.removeAction(&action);
  EXPECT_TRUE(action.m_dependants.empty());

  NoOpAction listed;
  c.addAction(&listed, 0);
  c.removeAction(&listed);
  EXPECT_TRUE(c.m_actionList.empty());
  EXPECT_TRUE(listed.m_dependants.empty());
}

// A living body leaves the world through GOING_AWAY; it must then belong to no
// collection, so pinning and waking it later cannot reach the collection,
// which is freed here (in memory AddressSanitizer watches).
TEST(PhysEntityCollection, ABodyDroppedByGoingAwayForgetsItsCollection) {
  Phys::Subspace subspace;
  RigidBody body;
  auto* c = phys_test::newWatched<RecordingCollection>();
  c->setSubspace(&subspace);
  c->addEntity(&body);
  ASSERT_EQ(body.m_collection, c);
  // Only the notice is sent and the body lives on, so the collection has to clear the body's back
  // pointer as well as its own lists.
  body.notifyDependants(Phys::ReferenceObject::GOING_AWAY);
  EXPECT_EQ(body.m_collection, nullptr);
  EXPECT_TRUE(c->m_entities.empty());
  EXPECT_TRUE(c->m_activeEntities.empty());
  expectConsistent(*c);
  delete c;
  body.setPinned(true);
  EXPECT_FALSE(body.isActive());
  body.setPinned(false);
  body.setActive(false, true);
  body.setActive(true, true);
  EXPECT_TRUE(body.isActive());
}

TEST(PhysEntityCollection, ABodyOutlivingItsCollectionForgetsIt) {
  Phys::Subspace subspace;
  RigidBody body, other;
  RecordingCollection keeper;
  auto* c = phys_test::newWatched<RecordingCollection>();
  c->setSubspace(&subspace);
  c->addEntity(&body);
  keeper.addEntity(&other);
  c->addEntity(&other);  // `other` stays its first collection's
  // Set by hand so that the case is certain: `other` has a record of the dying collection but
  // belongs to the keeper. The dying collection may clear only back pointers that lead to itself.
  other.m_collection = &keeper;
  delete c;
  EXPECT_EQ(body.m_collection, nullptr);
  EXPECT_TRUE(body.m_dependants.empty());
  EXPECT_EQ(other.m_collection, &keeper);
  ASSERT_EQ(other.m_dependants.size(), 1u);  // only the keeper's record is left
  body.setPinned(true);
  body.setPinned(false);
  body.setActive(true, true);
  EXPECT_TRUE(body.isActive());
}

// Invariants hold after every step of a seeded random sequence of additions,
// removals, destructions and wake-ups.
TEST(PhysEntityCollection, InvariantsHoldThroughARandomSequence) {
  HeapGuard guard;
  Phys::Subspace subspace;
  RecordingCollection c;
  c.setSubspace(&subspace);
  std::vector<RigidBody*> bodies;
  std::vector<NoOpAction*> actions;
  // The fixed seed lets a failure at a given step be repeated.
  std::mt19937 rng(1234u);
  for (int step = 0; step < 400; ++step) {
    switch (rng() % 7) {
      case 0:
        bodies.push_back(new RigidBody);
        c.addEntity(bodies.back());
        break;
      case 1:
        // The chosen body may still be listed, which makes this a repeated add, or may have left
        // through case 3, in which case it joins again.
        if (!bodies.empty()) c.addEntity(bodies[rng() % bodies.size()]);
        break;
      case 2:
        if (!bodies.empty()) {
          const std::size_t i = rng() % bodies.size();
          // The destructor takes the body off the collection's lists. The pointer must then leave
          // `bodies` too, or a later step would use or delete it again.
          delete bodies[i];
          bodies.erase(bodies.begin() + static_cast<long>(i));
        }
        break;
      case 3:
        if (!bodies.empty()) {
          RigidBody* b = bodies[rng() % bodies.size()];
          // The body stays in `bodies` without a collection, so later steps can pin down both
          // rejoining and deleting a body that has already left.
          b->notifyDependants(Phys::ReferenceObject::GOING_AWAY);  // leaves the world alive
          EXPECT_EQ(b->m_collection, nullptr);
        }
        break;
      case 4:
        if (!bodies.empty()) bodies[rng() % bodies.size()]->setActive(rng() % 2 == 0, true);
        c.rebuildActiveEntities();
        break;
      case 5:
        actions.push_back(new NoOpAction);
        // Gives priorities from -2 to 2. The cast comes before the subtraction because 0 - 2 in
        // the generator's unsigned type would wrap to a huge number.
        c.addAction(actions.back(), static_cast<int>(rng() % 5) - 2);
        break;
      case 6:
        if (!actions.empty()) {
          const std::size_t i = rng() % actions.size();
          delete actions[i];
          actions.erase(actions.begin() + static_cast<long>(i));
        }
        break;
    }
    // Runs on every step so that sorting and applying also meet whatever the last change left on
    // the list, before the invariants are checked.
    c.evaluateActions(static_cast<float>(step));
    const char* broken = c.findBrokenInvariant();
    ASSERT_EQ(broken, nullptr) << "step " << step << ": " << broken;
  }
  // Deletes the survivors while the collection is alive. Their destructors must empty both lists,
  // which the last two expectations check.
  for (RigidBody* b : bodies) delete b;
  for (NoOpAction* a : actions) delete a;
  EXPECT_TRUE(c.m_entities.empty());
  EXPECT_TRUE(c.m_actionList.empty());
}

}  // namespace

}  // namespace entity_collection_test
