// The track object loader on the fixture world (track_fixture.h): the object
// types in the stores, the placed objects per kind, the subtiles' object
// lists, the gate slots and the lines printed; two races over one image.
#include <gtest/gtest.h>

#include <typeinfo>

#include "game/model/geometry.h"
#include "game/model/phys_collide.h"
#include "game/model/resource_storage.h"
#include "game/world/dynamic_rigid_object.h"
#include "game/world/subtile_model.h"
#include "game/world/trigger_objects.h"
#include "tests/game/model/console_capture.h"
#include "tests/game/world/track_rig.h"

namespace {

using namespace track_test;

TEST(TrackObjectLoader, TheFixtureGivesEachKindItsObjects) {
  ConsoleCapture console;
  TrackRig track(fixtureWorld());
  ASSERT_EQ(track.load.fault, nullptr);
  EXPECT_EQ(CSubtileModel::firstObjectId, track.load.firstObjectId);
  EXPECT_EQ(ConsoleCapture::count(
                ("first world object description= " + std::to_string(track.load.firstObjectId) + "\n").c_str()),
            1);

  // Descriptions: three levels each, the type record, a collision mesh where the file has one.
  const auto& descriptions = CResourceStorage<CObjectDescription>::instance;
  const CObjectDescription* barrier = descriptions.get(track.description(kBarrier));
  ASSERT_NE(barrier, nullptr);
  EXPECT_EQ(barrier->typeInfo->objType, 29);
  EXPECT_EQ(barrier->geometryIdList.size(), 3u);
  EXPECT_NE(barrier->geometryIdList[0], -1);
  EXPECT_EQ(barrier->collisionIdList.size(), 1u);
  EXPECT_FLOAT_EQ(CResourceStorage<CPhysCollide>::instance.get(barrier->collisionIdList[0])->radius,
                  100.0f * std::sqrt(4.0f + 1.0f + 0.25f));
  const CObjectDescription* gate = descriptions.get(track.description(kGate0 + 1));
  EXPECT_EQ(gate->geometryIdList, (std::vector<int32_t>{gate->geometryIdList[0], -1, -1}));
  EXPECT_EQ(gate->numUniqueGeometry, 2);
  EXPECT_TRUE(gate->collisionIdList.empty());
  EXPECT_EQ(descriptions.get(track.description(kNone))->geometryIdList, (std::vector<int32_t>{-1, -1, -1}));

  // Objects per kind, each handed to the callback with its id and type.
  struct Kind {
    const char* name;
    const std::type_info& type;
    int count;
  } kinds[] = {{"static", typeid(CPhysStaticRigidObject), 2},
               {"dynamic", typeid(CPhysDynamicRigidObject), 1},
               {"pickup", typeid(CPhysPickupObject), 1},
               {"jump", typeid(CPhysJumpObject), 1},
               {"landing", typeid(CPhysLandObject), 1}};
  int total = 0;
  for (const Kind& k : kinds) {
    int n = 0;
    for (CModelObject* o : track.rig.model->objects)
      if (o != nullptr && typeid(*o) == k.type) ++n;
    EXPECT_EQ(n, k.count) << k.name;
    total += k.count;
  }
  ASSERT_EQ(int(track.created.size()), total);
  EXPECT_EQ(track.load.objectsCreated, total);
  for (const auto& c : track.created) {
    EXPECT_EQ(track.rig.model->getObject(c.id), c.object);
    EXPECT_EQ(c.object->descriptionId, track.description(c.type));
  }
  // The cone starts 10 units above its record; the others on theirs, the marker word as stored.
  for (const auto& c : track.created) {
    const float y = c.type == kCone ? kGroundY - 10.0f : kGroundY;
    EXPECT_FLOAT_EQ(c.object->position.y, y) << "type " << c.type;
    EXPECT_EQ(c.object->position.pad, 0.0f);
  }

  // Object lists: one entry per type in every subtile; record addresses for gates and decorations.
  for (CSubtileModel* s : track.rig.world->stmList) ASSERT_EQ(s->objectList.size(), std::size_t(kFixtureTypes));
  for (const FixturePlace& p : fixturePlaces()) {
    const int s = placementSubtile(2, 64, p.x, p.z);
    void* entry = track.rig.world->stmList[std::size_t(s)]->objectList[std::size_t(p.type)];
    const bool listed = p.type >= kGate0 && p.type <= kDecoration;
    if (!listed) {
      EXPECT_EQ(entry, nullptr) << "type " << p.type;
      continue;
    }
    ASSERT_NE(entry, nullptr) << "type " << p.type;
    _obj_layout record;
    std::memcpy(&record, entry, sizeof record);
    EXPECT_EQ(record.position[0], p.x);
    EXPECT_EQ(record.position[2], p.z);
    uint32_t count;
    std::memcpy(&count, static_cast<uint8_t*>(entry) - 16, 4);
    EXPECT_EQ(count, 1u);
  }

  // Gates: three and the finish gate last.
  EXPECT_EQ(track.load.numGates, 3);
  EXPECT_EQ(ConsoleCapture::count("Total Number of Gates 3\n"), 1);
  ASSERT_EQ(track.rig.world->gateObjects.size(), 4u);
  for (int g = 0; g < 4; ++g) {
    const CModelObject& o = track.rig.world->gateObjects[std::size_t(g)];
    EXPECT_EQ(o.descriptionId, track.description(kGate0 + g));
    EXPECT_FLOAT_EQ(o.position.x, 2000.0f + 2000.0f * float(g));
  }
  EXPECT_EQ(ConsoleCapture::count("InitWorld After collisions: Used Mem = "), 1);
}

TEST(TrackObjectLoader, WithoutTheCollisionOptionNoTypeHasAMesh) {
  TrackRig track(fixtureWorld(), 0);
  for (int k = 0; k < kFixtureTypes; ++k)
    EXPECT_TRUE(CResourceStorage<CObjectDescription>::instance.get(track.description(k))->collisionIdList.empty());
  EXPECT_TRUE(track.load.collisionIds.empty());
}

TEST(TrackObjectLoader, FilesItCannotReadAreRefusedWithAReason) {
  struct Case {
    const char* name;
    WorldBuilder builder;
    const char* fault;
  } cases[] = {
      {"types without records",
       [] {
         WorldBuilder b = flatWorld(kRaw);
         b.typeRecord(info(1, 1, 1)).typeFiles(1, {}, {});
         return b;
       }(),
       "the object type records do not cover every object type"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorldRig rig(std::move(c.builder));
    ConsoleCapture console;
    const std::size_t descriptions = CResourceStorage<CObjectDescription>::instance.data.size();
    TrackObjects load = loadTrackObjects(rig.imageData(), rig.imageSize(), rig.world, rig.model, 1);
    ASSERT_NE(load.fault, nullptr);
    EXPECT_STREQ(load.fault, c.fault);
    EXPECT_EQ(ConsoleCapture::count("the world file is refused"), 1);
    EXPECT_EQ(CResourceStorage<CObjectDescription>::instance.data.size(), descriptions);
    EXPECT_EQ(rig.model->objects.size(), 1u) << "the world model alone";
  }
}

// A geometry level that fails its check is listed as -1 with a line; a gate
// type whose slot falls outside the 25 is skipped with a line.
TEST(TrackObjectLoader, BadLevelsAndStrayGateTypesAreSkippedWithALine) {
  WorldBuilder b = flatWorld(kRaw);
  const std::vector<uint8_t> cube = cubeGeometry();
  b.typeRecord(info(1, 1, 1)).typeRecord(info(40, 2, 1)).typeRecord(info(3, 3, 1));
  b.typeFiles(0, {std::vector<uint8_t>(64, 0xEE), cube}, {});
  b.typeFiles(1, {cube}, {});
  b.typeFiles(2, {cube}, {});
  b.place(0, at(1000, kGroundY, 1000));
  b.place(1, at(2000, kGroundY, 1000));  // a gate of type 1 whose record says it is gate type 39: slot -38
  b.place(2, at(3000, kGroundY, 1000));
  ConsoleCapture console;
  TrackRig track(std::move(b));
  const CObjectDescription* d = CResourceStorage<CObjectDescription>::instance.get(track.description(0));
  ASSERT_EQ(d->geometryIdList.size(), 3u);
  EXPECT_EQ(d->geometryIdList[0], -1);
  EXPECT_NE(d->geometryIdList[1], -1);
  EXPECT_EQ(ConsoleCapture::count("object type 0, level 0: the geometry is refused"), 1);
  EXPECT_EQ(ConsoleCapture::count("object type 1 is no gate slot (-38), skipped"), 1);
  // One ordinary gate counted, its slot left empty; the finish gate after it.
  ASSERT_EQ(track.rig.world->gateObjects.size(), 2u);
  EXPECT_EQ(track.rig.world->gateObjects[0].descriptionId, -1);
  EXPECT_EQ(track.rig.world->gateObjects[1].descriptionId, track.description(2));
}

// Three levels sharing one block: two empty sub-files at its address before
// it. Each level is checked with the block's length, all three name one
// geometry, and the type counts one unique geometry.
TEST(TrackObjectLoader, LevelsSharingOneBlockAreOneGeometry) {
  WorldBuilder b = flatWorld(kRaw);
  const std::vector<uint8_t> cube = cubeGeometry();
  b.typeRecord(info(1, 41, 1));
  b.typeFiles(0, {{}, {}, cube}, {});
  b.place(0, at(1000, kGroundY, 1000));
  ConsoleCapture console;
  TrackRig track(std::move(b));
  const CObjectDescription* d = CResourceStorage<CObjectDescription>::instance.get(track.description(0));
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->geometryIdList.size(), 3u);
  EXPECT_NE(d->geometryIdList[0], -1);
  EXPECT_EQ(d->geometryIdList[1], d->geometryIdList[0]);
  EXPECT_EQ(d->geometryIdList[2], d->geometryIdList[0]);
  EXPECT_EQ(d->numUniqueGeometry, 1);
  EXPECT_EQ(ConsoleCapture::count("the geometry is refused"), 0);
}

// Two races over one loaded image, as a restart does: each builds the model,
// terrain, types and objects, rides, and tears down; the engine heap holds
// what it held before.
TEST(TrackObjectLoader, TwoRacesOverOneImageLeaveTheHeapAsTheyFoundIt) {
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(fixtureWorld().build(bytes, &error)) << error;
  {  // program-wide state first
    CModel* warm = CModel::getModelPtr();
    warm->update(1.0f / 60.0f);
    delete warm;
    delete CTimer::timerPtr;
  }
  WorldImage image(bytes);
  HeapGuard guard;
  for (int race = 0; race < 2; ++race) {
    SCOPED_TRACE(race);
    CModel* model = CModel::getModelPtr();
    auto* world = new CWorldModel();
    model->worldId = model->addObject(world);
    ASSERT_EQ(loadWorldTerrain(image.data(), image.size(), world).fault, nullptr);
    CQMHeightfield* field = addTerrainBody(model);
    TrackObjects load = loadTrackObjects(image.data(), image.size(), world, model, 1);
    ASSERT_EQ(load.fault, nullptr);
    RiderProbe rider(3000, kGroundY, 14000);
    raceHooks.gameOptions = 1;
    raceHooks.numOfHumanRacers = 1;
    raceHooks.bike[0] = &rider;
    for (int k = 1; k <= 30; ++k) model->update(float(k) / 60.0f);
    EXPECT_NE(world->collisionObjects[0][0], nullptr);
    raceHooks = CRaceHooks();
    delete model;
    delete field;
    delete CIntersection::intersectionPtr;
    releaseTrackObjectResources(load);
    delete CTerrainType::terrainTypeInstance;
    delete CTimer::timerPtr;
  }
}

}  // namespace
