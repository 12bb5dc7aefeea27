/*
 * Runs CModel with a real physics world and checks its object table, packet delivery, pausing,
 * collision callbacks and deletion. Probe objects write each call they receive to a shared
 * journal, so a test can compare both what happened and in which order. Physics bodies come from
 * CubeResource and point back to their object through m_userInfo, which is how a contact finds the
 * objects to tell. The model, the timer and the race hooks are program-wide, so TearDown resets
 * them for the next test.
 */
#include "game/model/model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/heap.h"
#include "game/model/model_object.h"
#include "game/model/phys_collide.h"
#include "game/model/race_hooks.h"
#include "game/model/timer.h"
#include "rigs/heap_guard.h"
#include "physics/collide/detector/collision_detector.h"
#include "physics/collide/shapes/primitive.h"
#include "physics/dynamics/events.h"
#include "physics/dynamics/fast_subspace.h"
#include "physics/dynamics/resolver.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/dynamics/rigid_collection.h"
#include "physics/dynamics/toolkit.h"
#include "tools/qmbuild/collision_writer.h"

namespace {

// What the test objects saw, in order.
std::vector<std::string>& journal() {
  static std::vector<std::string> lines;
  return lines;
}

// Records the calls the model makes on a dynamic object. The name is given by the test, so journal
// lines tell the objects apart.
class Probe : public CDynamicObject {
 public:
  explicit Probe(std::string name) : name_(std::move(name)) {}
  void doAction(const CPacket& p, float dt) override {
    journal().push_back(name_ + " action " + std::to_string(p._action) + " dt " + std::to_string(dt));
  }
  void update(float) override { journal().push_back(name_ + " update"); }
  void cleanup() override { journal().push_back(name_ + " cleanup"); }
  void collisionHandler(CModelObject* other, const Phys::CollisionEvent&) override {
    journal().push_back(name_ + " collides with " + nameOf(other));
  }
  void phantomCollisionHandler(CModelObject* other, const Phys::PhantomPenetrationEvent& e) override {
    journal().push_back(name_ + " phantom " + nameOf(other) + " flag " + std::to_string(e.m_flag));
  }
  static std::string nameOf(CModelObject* o) {
    // The cast yields null both for a null pointer and for an object that is not a Probe, so
    // either one is written as "null".
    auto* p = dynamic_cast<Probe*>(o);
    return p != nullptr ? p->name_ : "null";
  }

 private:
  std::string name_;
};

// A model object that is not dynamic, for showing that the model passes over such entries.
class Plain : public CModelObject {};

// A unit-cube collision resource in engine memory.
class CubeResource {
 public:
  CubeResource() {
    std::vector<uint8_t> bytes;
    collisionWriteBlock({collisionBoxMesh(1, 1, 1)}, bytes, nullptr);
    block_ = static_cast<unsigned int*>(x_fn_malloc(static_cast<int>(bytes.size()), "", 0));
    std::memcpy(block_, bytes.data(), bytes.size());
    collide_ = std::make_unique<CPhysCollide>(block_, static_cast<int32_t>(bytes.size()));
  }
  ~CubeResource() {
    // The collision object was built on the block, so it is destroyed before the block is freed.
    collide_.reset();
    x_free(block_);
  }
  // A body of the cube at y (m, y down), owned by `owner`; mass 0 is fixed.
  Phys::RigidBody* addBody(CModel& model, float y, float mass, CModelObject* owner, uint32_t groups = 0,
                           bool phantom = false) {
    auto* body = new Phys::RigidBody();
    // The collision must be added first, because it creates the primitive whose groups and phantom
    // flag are set below. Those are in place before the body enters the world.
    collide_->addCollisionToRigidBody(body, mass, 0.0f, 0.5f);
    body->m_userInfo = owner;
    body->m_primitives[0]->m_collisionGroups = groups;
    body->m_primitives[0]->m_isPhantom = phantom ? 1 : 0;
    model.physToolkit->addRigidBody(body, Phys::Vector3(0.0f, y, 0.0f), Phys::Quaternion());
    return body;
  }

 private:
  unsigned int* block_;
  std::unique_ptr<CPhysCollide> collide_;
};

class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override { journal().clear(); }
  void TearDown() override {
    // Deleting the model also deletes the objects still in its table, so tests delete just those
    // they removed. Where a test has deleted the model itself, modelPtr is already null and this
    // does nothing.
    delete CModel::modelPtr;
    delete CTimer::timerPtr;
    raceHooks = CRaceHooks{};
  }
  static Phys::CollisionEventFilter* filter(CModel& m) {
    // Gives null when the resolver's event pipe is not a filter, which the set-up test checks for.
    return dynamic_cast<Phys::CollisionEventFilter*>(m.physToolkit->m_defaultSubspace->m_RRResolver->getEventPipe());
  }
  static void run(CModel& m, int frames) {
    // Passes a time that grows, 1/60, 2/60 and so on, rather than a fixed step. The count starts
    // again at 1 with each call of run().
    for (int k = 1; k <= frames; ++k) m.update(static_cast<float>(k) / 60.0f);
  }
};

TEST_F(ModelTest, SetUpBuildsTheGamesPhysicsWorld) {
  CModel* m = CModel::getModelPtr();
  EXPECT_EQ(CModel::getModelPtr(), m);
  ASSERT_NE(m->physToolkit, nullptr);
  Phys::Subspace* s = m->physToolkit->m_defaultSubspace;
  EXPECT_NE(dynamic_cast<Phys::FastSubspace*>(s), nullptr);
  EXPECT_EQ(m->physWorld, m->physToolkit->m_defaultWorld);
  EXPECT_EQ(m->physToolkit->m_defaultRigidCollection->getODESolverType(), Phys::EULER);
  auto* detector = dynamic_cast<Phys::CollisionDetector*>(m->physToolkit->m_defaultCollisionDetector);
  ASSERT_NE(detector, nullptr);
  EXPECT_EQ(s->getCollisionDetector(), detector);
  EXPECT_FLOAT_EQ(detector->getTolerance(), 0.2f);
  EXPECT_EQ(s->getGravity().x, 0.0f);
  // Gravity is positive because y points down, so bodies fall towards larger y.
  EXPECT_EQ(s->getGravity().y, 15.1074f);
  EXPECT_EQ(s->getGravity().w, 1.0f);
  ASSERT_NE(filter(*m), nullptr);
  // Contact events pass from the resolver through the filter to the delegator, while penetration
  // events go to the delegator directly. One callback for each of the two kinds is registered
  // there.
  EXPECT_EQ(filter(*m)->m_childPipe, s->getEventDelegator());
  EXPECT_EQ(detector->getInternal()->m_penetrationEventPipe, s->getEventDelegator());
  const auto& callbacks = s->getEventDelegator()->m_registeredCallbacks;
  EXPECT_EQ(callbacks.at(Phys::CollisionEvent::defaultID).size(), 1u);
  EXPECT_EQ(callbacks.at(Phys::PhantomPenetrationEvent::defaultID).size(), 1u);
  EXPECT_TRUE(m->objects.empty());
  EXPECT_EQ(m->worldId, -1);
}

TEST_F(ModelTest, CollisionGroupRulesAsTheGameSetsThem) {
  CModel* m = CModel::getModelPtr();
  const uint32_t* table = dynamic_cast<Phys::CollisionDetector*>(m->physToolkit->m_defaultCollisionDetector)
                              ->getInternal()
                              ->m_collisionGroupTable;
  // Groups count from 1 but rows and bits from 0: the pair 4 and 1 is bit 0 of table[3].
  const auto on = [&](uint32_t a, uint32_t b) { return ((table[a - 1] >> (b - 1)) & 1u) != 0; };
  struct Rule {
    uint32_t a, b;
    bool enabled;
  } const rules[] = {{1, 2, false}, {1, 6, false}, {6, 6, false}, {2, 2, false}, {4, 1, true}, {4, 2, true},
                     {4, 4, true},  {5, 1, false}, {5, 2, false}, {5, 4, true},  {5, 5, true}};
  for (const Rule& r : rules) {
    // Both directions are read, since a pair is stored in two rows and the two must agree.
    EXPECT_EQ(on(r.a, r.b), r.enabled) << r.a << "-" << r.b;
    EXPECT_EQ(on(r.b, r.a), r.enabled) << r.b << "-" << r.a;
  }
  // A detector without any rules serves as the reference for the starting value, so the test does
  // not need to know that value. Row 6 is group 7.
  Phys::CollisionDetector fresh(0.2f);
  EXPECT_EQ(table[6], fresh.getInternal()->m_collisionGroupTable[6]) << "group 7, which no rule names, as it starts";
}

TEST_F(ModelTest, IdsAreNeverReusedAndRemovalCleansEachEntry) {
  CModel* m = CModel::getModelPtr();
  std::vector<Probe*> probes;
  for (int i = 0; i < 5; ++i) {
    probes.push_back(new Probe("p" + std::to_string(i)));
    EXPECT_EQ(m->addObject(probes.back()), i);
  }
  // Removal calls cleanup and empties the slot but does not delete the object, which is the test's
  // to delete from here on.
  m->removeObject(probes[3]);
  EXPECT_EQ(m->objects[3], nullptr);
  EXPECT_EQ(journal(), std::vector<std::string>{"p3 cleanup"});
  auto* later = new Probe("p5");
  // The id is the next new one, 5, although slot 3 is free. An id held elsewhere can therefore
  // never come to mean a different object.
  EXPECT_EQ(m->addObject(later), 5);
  EXPECT_EQ(m->objects[3], nullptr);
  // The object now has ids 1 and 6, so removing it must empty both slots, with one cleanup for
  // each.
  m->addObject(probes[1]);  // one object under two ids
  journal().clear();
  m->removeObject(probes[1]);
  EXPECT_EQ(journal(), (std::vector<std::string>{"p1 cleanup", "p1 cleanup"}));
  // The table has null slots by now; removing null must not match them and call cleanup on
  // nothing.
  m->removeObject(nullptr);
  m->removeObject(probes[3]);  // no longer in the table
  EXPECT_EQ(journal().size(), 2u);
  delete probes[3];
  delete probes[1];
}

TEST_F(ModelTest, OnlyActionPacketsReachDynamicObjects) {
  CModel* m = CModel::getModelPtr();
  m->addObject(new Probe("bike"));
  m->addObject(new Plain());
  auto* gone = new Probe("gone");
  m->addObject(gone);
  m->removeObject(gone);
  std::vector<CPacket> packets;
  packets.emplace_back(0, CPacket::PKT_ACK, 1, static_cast<unsigned char>(0));
  packets.emplace_back(0, CPacket::PKT_ACTION, 2, static_cast<unsigned char>(0));
  packets.emplace_back(1, CPacket::PKT_ACTION, 3, static_cast<unsigned char>(0));   // not dynamic
  packets.emplace_back(2, CPacket::PKT_ACTION, 4, static_cast<unsigned char>(0));   // removed
  packets.emplace_back(99, CPacket::PKT_ACTION, 5, static_cast<unsigned char>(0));  // past the table
  packets.emplace_back(-1, CPacket::PKT_ACTION, 6, static_cast<unsigned char>(0));
  journal().clear();
  // Of the six packets just the second gets through. The others fail on type, on an object that is
  // not dynamic, on an emptied slot, or on an index outside the table, with -1 as well as 99.
  m->processPackets(packets, 0.5f);
  EXPECT_EQ(journal(), std::vector<std::string>{"bike action 2 dt 0.500000"});
  EXPECT_EQ(packets.size(), 6u) << "the caller clears the list";
  delete gone;
}

TEST(Packet, IdsRunOnAndTenBytesAreCopied) {
  // The eleventh byte lies past the ten that a packet takes.
  const unsigned char parms[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0xEE};
  const CPacket a(3, CPacket::PKT_ACTION, 0x41, parms);
  const CPacket b(4, CPacket::PKT_UPDATE, 7, static_cast<unsigned char>(9));
  // Ids come from a counter shared by all packets, so two made in a row differ by one.
  EXPECT_EQ(b._packetID, a._packetID + 1);
  EXPECT_EQ(CPacket::next_id, b._packetID + 1);
  EXPECT_EQ(std::memcmp(a._parms, parms, 10), 0);
  EXPECT_EQ(a._affectedObject, 3);
  EXPECT_EQ(a._action, 0x41);
  EXPECT_EQ(b._type, CPacket::PKT_UPDATE);
  // The constructor that takes a single byte puts it first and fills the other nine with zeros.
  const unsigned char expected[10] = {9, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(b._parms, expected, 10), 0);
  // Two packets made so close together may get the same time, hence not strictly greater.
  EXPECT_GE(b._timestamp, a._timestamp);
}

TEST_F(ModelTest, PausedOnlyThePauseObjectMoves) {
  CubeResource cube;
  CModel* m = CModel::getModelPtr();
  auto* rider = new Probe("rider");
  auto* pause = new Probe("pause");
  m->addObject(rider);
  m->addObject(pause);
  Phys::RigidBody* body = cube.addBody(*m, -5.0f, 1.0f, rider);
  // Static, so that the lambda can count without capturing anything. It is set to 0 below because
  // a static keeps its value when the test is repeated.
  static int cameraCalls;
  cameraCalls = 0;
  raceHooks.pauseSwitch = 1;
  raceHooks.selfPauseObject = pause;
  raceHooks.updateCamera = [](float) { ++cameraCalls; };
  struct Case {
    uint8_t pauseDraw;
    int cameraCalls;
  } const cases[] = {{0, 1}, {1, 0}};
  for (const Case& c : cases) {
    raceHooks.pauseDraw = c.pauseDraw;
    cameraCalls = 0;
    journal().clear();
    m->update(0.5f);
    EXPECT_EQ(cameraCalls, c.cameraCalls) << "pauseDraw " << int{c.pauseDraw};
    // The rider's missing line shows that it was passed over, and the exact y of -5 that physics
    // did not step. The camera still moves while paused unless pauseDraw is set.
    EXPECT_EQ(journal(), std::vector<std::string>{"pause update"});
    EXPECT_EQ(body->m_position.y, -5.0f);
  }
  raceHooks.pauseSwitch = 0;
  journal().clear();
  m->update(1.0f / 60.0f);
  // With the pause lifted, both objects update in the order they were added.
  EXPECT_EQ(journal(), (std::vector<std::string>{"rider update", "pause update"}));
  run(*m, 10);
  EXPECT_GT(body->m_position.y, -5.0f) << "gravity pulls along +y";
  EXPECT_NE(CTimer::timerPtr, nullptr);
}

TEST_F(ModelTest, CollisionsReachBothOwnersAFirst) {
  CubeResource cube;
  CModel* m = CModel::getModelPtr();
  auto* falling = new Probe("A");
  auto* ground = new Probe("B");
  m->addObject(falling);
  m->addObject(ground);
  // The cubes have sides of 1 and y points down, so a box resting on the one at 0 has its centre
  // near -1. It starts at -2 and has one unit to fall.
  Phys::RigidBody* a = cube.addBody(*m, -2.0f, 1.0f, falling);
  cube.addBody(*m, 0.0f, 0.0f, ground);
  // Interest is registered before the first step, for A's primitive and with null in place of a
  // particular partner, so that the first contact is already reported.
  filter(*m)->registerInterest(a->m_primitives[0], nullptr, 0.0f, 0.0f, Phys::CollisionEvent::defaultID);
  run(*m, 60);
  std::vector<std::string> hits;
  // The journal also holds an update line for each object and frame, so the collision lines are
  // picked out first.
  for (const std::string& line : journal())
    if (line.find("collides") != std::string::npos) hits.push_back(line);
  ASSERT_GE(hits.size(), 2u);
  // One contact makes two calls, one to each owner with the other as argument.
  EXPECT_EQ(hits[0], "A collides with B");
  EXPECT_EQ(hits[1], "B collides with A");
  EXPECT_GT(a->m_position.y, -1.2f) << "the box fell onto the other";
  EXPECT_LT(a->m_position.y, -0.9f) << "and rests on it";
}

TEST_F(ModelTest, TerrainContactsReachNobodyAndUnownedBodiesAreNull) {
  struct Case {
    const char* name;
    bool groundOwned;
    uint32_t groundGroups;
    std::string first;
  } const cases[] = {
      {"ground in group 1", true, 1u, ""},
      {"ground unowned", false, 0u, "A collides with null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    journal().clear();
    CubeResource cube;
    CModel* m = CModel::getModelPtr();
    auto* falling = new Probe("A");
    m->addObject(falling);
    // Without an owner the body's m_userInfo stays null. The falling box is still told of the
    // contact, with null as the other object, so a handler must be ready for that.
    auto* ground = c.groundOwned ? new Probe("B") : nullptr;
    if (ground != nullptr) m->addObject(ground);
    Phys::RigidBody* a = cube.addBody(*m, -2.0f, 1.0f, falling);
    cube.addBody(*m, 0.0f, 0.0f, ground, c.groundGroups);
    filter(*m)->registerInterest(a->m_primitives[0], nullptr, 0.0f, 0.0f, Phys::CollisionEvent::defaultID);
    run(*m, 60);
    std::vector<std::string> hits;
    for (const std::string& line : journal())
      if (line.find("collides") != std::string::npos) hits.push_back(line);
    // Group 1 on the ground silences the callbacks to both owners, even though both bodies have
    // one.
    if (c.first.empty()) {
      EXPECT_TRUE(hits.empty()) << hits.front();
    } else {
      ASSERT_FALSE(hits.empty());
      EXPECT_EQ(hits[0], c.first);
      for (const std::string& h : hits) EXPECT_EQ(h, c.first);
    }
    // Suppressing the callback must not suppress the contact: the box still comes to rest near -1.
    EXPECT_GT(a->m_position.y, -1.2f) << "the contact itself still holds";
    // The next case needs a model of its own. Deleting this one here also takes its bodies away
    // before the cube resource they were made from is destroyed at the end of the turn.
    delete m;
  }
}

TEST_F(ModelTest, APhantomOverlapStartsWithFlagZero) {
  CubeResource cube;
  CModel* m = CModel::getModelPtr();
  auto* box = new Probe("box");
  auto* zone = new Probe("zone");
  m->addObject(box);
  m->addObject(zone);
  // The zone is fixed and a phantom, so it reports overlap but does not hold anything up. The box
  // at -0.5 overlaps it by half a unit and has to fall past y = 1 to leave.
  cube.addBody(*m, 0.0f, 0.0f, zone, 0, true);
  cube.addBody(*m, -0.5f, 1.0f, box);  // starts inside the zone, falls out of it
  run(*m, 60);
  std::vector<std::string> phantom;
  for (const std::string& line : journal())
    if (line.find("phantom") != std::string::npos) phantom.push_back(line);
  // The start of the overlap gives two lines, one for each owner, and both carry flag 0. The end
  // of the overlap carries flag 1, so the last line shows that the box has left.
  ASSERT_GE(phantom.size(), 2u);
  EXPECT_NE(phantom[0].find("flag 0"), std::string::npos) << phantom[0];
  EXPECT_NE(phantom[1].find("flag 0"), std::string::npos) << phantom[1];
  EXPECT_NE(phantom.back().find("flag 1"), std::string::npos) << phantom.back();
}

TEST_F(ModelTest, ADestroyedModelComesBackEmpty) {
  delete CModel::getModelPtr();  // program-wide physics state is made once, outside the guard
  HeapGuard guard;
  {
    CubeResource cube;
    CModel* m = CModel::getModelPtr();
    // Neither object is deleted by hand: both are still in the table when the model goes, and it
    // has to free them along with the body.
    m->addObject(new Probe("a"));
    m->addObject(new Plain());
    cube.addBody(*m, 0.0f, 1.0f, m->objects[0]);
    run(*m, 3);
    delete m;
    EXPECT_EQ(CModel::modelPtr, nullptr);
    // Running the model needs the timer, which is a separate singleton that the model's destructor
    // leaves alone.
    delete CTimer::timerPtr;
  }
  // Asking again makes a new model with its own physics world and an empty table; nothing carries
  // over from the old one.
  CModel* fresh = CModel::getModelPtr();
  EXPECT_TRUE(fresh->objects.empty());
  EXPECT_NE(fresh->physToolkit, nullptr);
  delete fresh;
}

// An object that takes itself out during the update (a collected pickup)
// and hands itself over is deleted once, after that update's object pass, or
// with the model when no update follows.
class SelfRemover : public Probe {
 public:
  SelfRemover(std::string name, int* deleted) : Probe(std::move(name)), deleted_(deleted) {}
  // Counts destructor runs in a variable of the test, which outlives the object, so the count can
  // be read after the deletion.
  ~SelfRemover() override { ++*deleted_; }
  void update(float t) override {
    Probe::update(t);
    // Removal empties the slot while the object is still alive for its cleanup. The deletion has
    // to wait, because this update is still running on the object and the model is still going
    // through the table.
    CModel::modelPtr->removeObject(this);
    CModel::modelPtr->deleteAfterUpdate(this);
    CModel::modelPtr->deleteAfterUpdate(this);  // a second hand-over is ignored
  }

 private:
  int* deleted_;
};

TEST_F(ModelTest, ObjectsHandedOverAreDeletedOnceAfterTheUpdate) {
  int deleted = 0;
  CModel* m = CModel::getModelPtr();
  m->addObject(new SelfRemover("s", &deleted));
  m->addObject(new Probe("after"));
  run(*m, 1);
  EXPECT_EQ(deleted, 1);
  // Removing an object in the middle of the pass does not stop it: the next one is still updated.
  EXPECT_EQ(journal(), (std::vector<std::string>{"s update", "s cleanup", "after update"}));
  EXPECT_EQ(m->objects[0], nullptr);
  EXPECT_TRUE(m->pendingDeletes.empty());
  // Further updates find the pending list empty, so the count stays at 1.
  run(*m, 2);
  EXPECT_EQ(deleted, 1);

  // Handed over outside an update: the model's destructor deletes it.
  int later = 0;
  // This object was never added to the table, so the pending list is the one place from which the
  // destructor can delete it.
  auto* kept = new SelfRemover("k", &later);
  m->deleteAfterUpdate(kept);
  delete m;
  EXPECT_EQ(later, 1);
}

}  // namespace
