// The switching pass of CWorldModel::update: static track objects around the
// human riders, on worlds of one decoration type whose collision is an
// octahedron of vertex length 1 m (radius 100, threshold 2,260,000).
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "game/world/static_rigid_object.h"
#include "game/world/subtile_model.h"
#include "game/world/terrain_loader.h"
#include "tests/game/world/track_rig.h"

namespace {

using namespace track_test;

// (Records in a list on the stack: a heap temporary would be freed inside the rig's heap check.)
template <typename Records>
WorldBuilder switchWorld(const Records& records) {
  WorldBuilder b = flatWorld(kRaw);
  b.typeRecord(info(1, 1, 10));
  b.typeFiles(0, {}, collisionBlock({octahedron()}));
  for (const auto& r : records) b.place(0, at(r[0], r[1], r[2]));
  return b;
}

struct Riders {
  explicit Riders(std::initializer_list<RiderProbe*> riders, int32_t options = 1) {
    raceHooks.gameOptions = options;
    raceHooks.numOfHumanRacers = int32_t(riders.size());
    int r = 0;
    for (RiderProbe* p : riders) raceHooks.bike[r++] = p;
  }
  ~Riders() { raceHooks = CRaceHooks(); }
};

// Objects in rider r's row.
std::vector<CPhysStaticRigidObject*> row(CWorldModel* world, int r) {
  std::vector<CPhysStaticRigidObject*> out;
  for (CPhysStaticRigidObject* o : world->collisionObjects[r])
    if (o != nullptr) out.push_back(o);
  return out;
}

// The marker word of record i of type 0 in subtile s.
uint32_t marker(CWorldModel* world, int s, int i) {
  auto* first = static_cast<uint8_t*>(world->stmList.at(std::size_t(s))->objectList.at(0));
  uint32_t* m = world->placementMarker(first + 32 * i);
  return m != nullptr ? *m : 0xDEADu;
}

TEST(WorldUpdate, ARecordIsSwitchedOnBelowTheThresholdAndOffAtIt) {
  TrackRig track(switchWorld(std::initializer_list<std::array<float, 3>>{{1700, 0, 300}, {1699, 0, 300}}));
  RiderProbe rider(200, 0, 200);
  {
    Riders off({&rider}, 0);  // option bit 0 clear: nothing
    track.stepTo(1);
    EXPECT_TRUE(row(track.rig.world, 0).empty());
  }
  Riders hooks({&rider});
  track.stepTo(2);
  // At 1500^2 + 100^2 exactly: none; one unit nearer: one, at the record's pose.
  auto objects = row(track.rig.world, 0);
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_FLOAT_EQ(objects[0]->position.x, 1699.0f);
  EXPECT_EQ(objects[0]->descriptionId, track.description(0));
  EXPECT_NE(objects[0]->rigidBody->m_collection, nullptr);
  EXPECT_EQ(marker(track.rig.world, 0, 0), 0u);
  EXPECT_EQ(marker(track.rig.world, 0, 1), 1u);
  track.stepTo(3);
  EXPECT_EQ(row(track.rig.world, 0).size(), 1u) << "a record never yields two objects for one rider";
  // The rider one unit back: the object is exactly at the threshold and goes.
  rider.position.x = 199.0f;
  track.stepTo(4);
  EXPECT_TRUE(row(track.rig.world, 0).empty());
  EXPECT_EQ(marker(track.rig.world, 0, 1), 0u);
}

TEST(WorldUpdate, TwoRidersGetAnObjectAndABitEach) {
  TrackRig track(switchWorld(std::initializer_list<std::array<float, 3>>{{1000, 0, 1000}}));
  RiderProbe a(1100, 0, 1000), b(900, 0, 1000);
  Riders hooks({&a, &b});
  track.stepTo(1);
  ASSERT_EQ(row(track.rig.world, 0).size(), 1u);
  ASSERT_EQ(row(track.rig.world, 1).size(), 1u);
  EXPECT_NE(row(track.rig.world, 0)[0], row(track.rig.world, 1)[0]);
  EXPECT_EQ(marker(track.rig.world, 0, 0), 3u);
  // Rider 0 rides off: its object and bit go, rider 1 keeps its own.
  a.position.x = 9000.0f;
  a.position.z = 9000.0f;
  track.stepTo(2);
  EXPECT_TRUE(row(track.rig.world, 0).empty());
  EXPECT_EQ(row(track.rig.world, 1).size(), 1u);
  EXPECT_EQ(marker(track.rig.world, 0, 0), 2u);
}

// The probes: the subtile under the rider, and those one second ahead along
// x, z and both; each searched once. Subtiles are 3584 units a side.
TEST(WorldUpdate, TheLookAheadProbesReachTheNextSubtile) {
  struct Case {
    const char* name;
    float vx, vz;    // m/s
    size_t objects;  // of the two records
  } cases[] = {
      {"standing still: only the subtile under the rider", 0, 0, 1},
      {"slow: four probes in one subtile", 2, 2, 1},
      {"fast along x: the next subtile too", 6, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One record in the rider's subtile, one 600 units away across the border.
    TrackRig track(switchWorld(std::initializer_list<std::array<float, 3>>{{3000, 0, 500}, {3600, 0, 200}}));
    RiderProbe rider(3000, 0, 200);
    rider.linearVelocity = qmVector3d(c.vx, 0, c.vz);
    Riders hooks({&rider});
    track.stepTo(1);
    EXPECT_EQ(row(track.rig.world, 0).size(), c.objects);
    EXPECT_EQ(marker(track.rig.world, 0, 0), 1u);
  }
}

// A rider who leaves (the probes no longer reach the record's subtile) and
// comes back gets the object again: switching off clears the record's bit.
TEST(WorldUpdate, ARiderWhoComesBackGetsTheObjectAgain) {
  TrackRig track(switchWorld(std::initializer_list<std::array<float, 3>>{{1000, 0, 1000}}));
  RiderProbe rider(1000, 0, 1000);
  Riders hooks({&rider});
  track.stepTo(1);
  ASSERT_EQ(row(track.rig.world, 0).size(), 1u);
  rider.position = qmVector3d(12000, 0, 12000);
  track.stepTo(2);
  EXPECT_TRUE(row(track.rig.world, 0).empty());
  EXPECT_EQ(marker(track.rig.world, 0, 0), 0u);
  rider.position = qmVector3d(1000, 0, 1000);
  track.stepTo(3);
  EXPECT_EQ(row(track.rig.world, 0).size(), 1u) << "next lap";
}

// A restart builds a new world model over the kept image: its records start
// clear, the old model's objects go with it, and the image is never written.
TEST(WorldUpdate, ASecondWorldModelOverTheSameFileSwitchesTheRecordsOnAtOnce) {
  TrackRig track(switchWorld(std::initializer_list<std::array<float, 3>>{{1000, 0, 1000}}));
  const auto* image = static_cast<const uint8_t*>(track.rig.imageData());
  const std::vector<uint8_t> before(image, image + track.rig.imageSize());
  RiderProbe rider(1000, 0, 1000);
  Riders hooks({&rider});
  track.stepTo(1);
  ASSERT_EQ(row(track.rig.world, 0).size(), 1u);

  CWorldModel* old = track.rig.world;
  track.rig.model->removeObject(old);
  delete old;  // with its switched-on object
  auto* fresh = new CWorldModel();
  track.rig.model->worldId = track.rig.model->addObject(fresh);
  track.rig.world = fresh;
  ASSERT_EQ(loadWorldTerrain(track.rig.imageData(), track.rig.imageSize(), fresh).fault, nullptr);
  addTrackObjects(track.rig.imageData(), track.rig.imageSize(), fresh, track.rig.model, track.load);
  ASSERT_EQ(track.load.fault, nullptr);
  track.stepTo(2);
  EXPECT_EQ(row(fresh, 0).size(), 1u);
  EXPECT_EQ(marker(fresh, 0, 0), 1u);
  EXPECT_EQ(std::memcmp(before.data(), image, before.size()), 0) << "the loaded file is read, never written";
}

// With row r full a record gets no object and keeps its bit clear; a later
// pass gives it one once a slot is free.
TEST(WorldUpdate, AFullRowCreatesNothingAndLeavesTheBitClear) {
  std::vector<std::array<float, 3>> records;
  for (int i = 0; i < 51; ++i) records.push_back({1000.0f + 10.0f * float(i), 0, 1000});
  TrackRig track(switchWorld(records));
  RiderProbe rider(1250, 0, 1000);
  Riders hooks({&rider});
  auto bitsSet = [&] {
    int n = 0;
    for (int i = 0; i < 51; ++i) n += std::popcount(marker(track.rig.world, 0, i));
    return n;
  };
  track.stepTo(1);
  EXPECT_EQ(row(track.rig.world, 0).size(), 50u);
  EXPECT_EQ(bitsSet(), 50);
  EXPECT_EQ(marker(track.rig.world, 0, 50), 0u);
  track.stepTo(2);
  EXPECT_EQ(row(track.rig.world, 0).size(), 50u);
  // A slot frees (its record's bit with it): the next pass fills it, every object recorded.
  delete track.rig.world->collisionObjects[0][7];
  track.rig.world->collisionObjects[0][7] = nullptr;
  EXPECT_EQ(bitsSet(), 49);
  track.stepTo(3);
  EXPECT_EQ(row(track.rig.world, 0).size(), 50u);
  EXPECT_EQ(bitsSet(), 50);
  for (CPhysStaticRigidObject* o : row(track.rig.world, 0)) ASSERT_NE(o->switchMarker, nullptr);
  for (CPhysStaticRigidObject* o : row(track.rig.world, 0)) EXPECT_EQ(*o->switchMarker, 1u);
}

}  // namespace
