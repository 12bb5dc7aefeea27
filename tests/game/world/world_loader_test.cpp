// The world loader: a world file's terrain, trackside cameras and lines loaded
// in one go, the memory line after the track's objects, and a file refused
// before anything of it is kept.
#include "game/world/world_loader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/base/device_table.h"
#include "game/model/intersection.h"
#include "game/model/resource_storage.h"
#include "game/world/spline_manager.h"
#include "game/world/subtile_model.h"
#include "game/world/trigger_objects.h"
#include "tests/game/world/track_fixture.h"
#include "tools/qmbuild/world/oval_track.h"
#include "rigs/game/world_rig.h"

namespace {

std::string g_printed;
void keepPrinted(const char* line) { g_printed += line; }

// What lives for the whole program is made before any guard: the physics
// engine's state (a first model and step) and the printed text's room.
void warmUp() {
  static bool done = false;
  if (done) return;
  done = true;
  g_printed.reserve(4096);
  CModel* model = CModel::getModelPtr();
  model->update(1.0f / 60.0f);
  delete model;
  delete CTimer::timerPtr;
}

struct Printed {
  Printed() : saved(x_DeviceTable()->FnPrint) {
    g_printed.clear();
    x_DeviceTable()->FnPrint = keepPrinted;
  }
  ~Printed() { x_DeviceTable()->FnPrint = saved; }
  void (*saved)(const char*);
};

// The oval with two cameras, loaded into an empty model.
struct Loaded {
  explicit Loaded(std::vector<uint8_t> bytes) : image(bytes) {
    model = CModel::getModelPtr();
    world = new CWorldModel();
    model->worldId = model->addObject(world);
    loaded = loadWorld(image.data(), image.size(), world, options);
  }
  Loaded(std::vector<uint8_t> bytes, int32_t gameOptions) : options(gameOptions), image(bytes) {
    model = CModel::getModelPtr();
    world = new CWorldModel();
    model->worldId = model->addObject(world);
    loaded = loadWorld(image.data(), image.size(), world, options);
  }
  ~Loaded() {
    CSplineManager::cleanUp();
    delete model;
    delete CIntersection::intersectionPtr;
    releaseWorldObjects(loaded);
    delete CTerrainType::terrainTypeInstance;
    delete CTimer::timerPtr;
  }
  int32_t options = kTrackOptionCollision;
  WorldImage image;
  CModel* model;
  CWorldModel* world;
  LoadedWorld loaded;
};

std::vector<uint8_t> ovalWithCameras(int cameras) {
  WorldBuilder b = ovalBuilder();
  for (int i = 0; i < cameras; ++i) {
    CAM_INFO c{};
    c.camPos[0] = 1000.0f * float(i + 1);
    c.camType = 1 + i % 2;
    b.camera(c);
  }
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(b.build(bytes, &error)) << error;
  warmUp();
  return bytes;
}

TEST(WorldLoader, LoadsTerrainCamerasAndLinesThenPrintsTheMemoryLine) {
  const std::vector<uint8_t> bytes = ovalWithCameras(2);
  HeapGuard guard;
  Loaded w(bytes);
  ASSERT_EQ(w.loaded.fault, nullptr);
  EXPECT_EQ(w.loaded.numTiles, 4);
  EXPECT_EQ(w.loaded.numObjects, 0);
  EXPECT_EQ(w.world->stmList.size(), 64u);
  ASSERT_EQ(w.loaded.numCameras, 2u);
  CAM_INFO second;
  std::memcpy(&second, w.loaded.cameras + sizeof(CAM_INFO), sizeof second);
  EXPECT_EQ(second.camPos[0], 2000.0f);
  EXPECT_EQ(second.camType, 2);
  CSplineManager* splines = CSplineManager::getSplineManager();
  EXPECT_EQ(splines->gameScale, 64.0f) << "the grid size";
  for (const CQMSpline& line : splines->arraySpline) EXPECT_EQ(line.m_curNumPoints, 51);
  // The lines sit where the oval put them: extent 448 for four tiles.
  EXPECT_NEAR(splines->arraySpline[WayPoint].m_pPointArray[0].v[2], 10336.0f, 0.01f);
  Printed printed;
  addObjectsToWorld(w.model, w.loaded);
  EXPECT_TRUE(g_printed.rfind("Total Number of Gates 0\nInitWorld After collisions: Used Mem = ", 0) == 0) << g_printed;
  EXPECT_NE(g_printed.find("k   Free Mem = "), std::string::npos);
  EXPECT_NE(g_printed.find("k   Largest Free = "), std::string::npos);
}

TEST(WorldLoader, AWorldWithoutCamerasHandsOnAnEmptyList) {
  const std::vector<uint8_t> bytes = ovalWithCameras(0);
  HeapGuard guard;
  Loaded w(bytes);
  ASSERT_EQ(w.loaded.fault, nullptr);
  EXPECT_EQ(w.loaded.numCameras, 0u);
  EXPECT_NE(w.loaded.cameras, nullptr) << "the closing record";
}

TEST(WorldLoader, ARefusedSplineBlockKeepsNothing) {
  std::vector<uint8_t> bytes = ovalWithCameras(1);
  // Line 0's loop connect names a point it does not have.
  const WorldTerrain where = worldSplineBlock(bytes.data(), bytes.size());
  ASSERT_EQ(where.fault, nullptr);
  const size_t loop = size_t(where.splines - bytes.data()) + 2;
  bytes[loop] = 0xFF;
  bytes[loop + 1] = 0x7F;
  HeapGuard guard;
  Printed printed;
  Loaded w(bytes);
  EXPECT_STREQ(w.loaded.fault, "spline record 0: loop connect 32767 is not one of its 51 points");
  EXPECT_NE(g_printed.find("loadWorld: the world file is refused: spline record 0"), std::string::npos) << g_printed;
  EXPECT_TRUE(w.world->stmList.empty());
  EXPECT_EQ(w.world->numTiles, 0);
  EXPECT_EQ(CSplineManager::getSplineManager()->arraySpline[WayPoint].m_bSplineValid, 0);
}

// The track objects come with the world: the object types at loadWorld
// (with or without their collision meshes, as the options say), the objects
// and gates at addObjectsToWorld, the memory line after the gates; the
// stores are as before once the world is released.
TEST(WorldLoader, LoadsTheTrackObjectsWithTheWorld) {
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(track_test::fixtureWorld().build(bytes, &error)) << error;
  warmUp();
  const std::size_t descriptions = CResourceStorage<CObjectDescription>::instance.data.size();
  for (int32_t options : {kTrackOptionCollision, 0}) {
    SCOPED_TRACE(options);
    HeapGuard guard;
    {
      Loaded w(bytes, options);
      ASSERT_EQ(w.loaded.fault, nullptr);
      EXPECT_EQ(w.loaded.numObjects, int(track_test::kFixtureTypes));
      EXPECT_EQ(w.loaded.objects.firstObjectId, CSubtileModel::firstObjectId);
      EXPECT_EQ(w.loaded.objects.collisionIds.empty(), options == 0);
      EXPECT_EQ(w.model->objects.size(), 1u) << "no object before addObjectsToWorld";
      Printed printed;
      addObjectsToWorld(w.model, w.loaded);
      EXPECT_EQ(w.loaded.objects.objectsCreated, 6) << "two barriers, a cone, a pickup, two areas";
      int pickups = 0;
      for (CModelObject* o : w.model->objects) pickups += dynamic_cast<CPhysPickupObject*>(o) != nullptr;
      EXPECT_EQ(pickups, 1);
      ASSERT_EQ(w.world->gateObjects.size(), 4u);
      EXPECT_EQ(w.world->gateObjects[3].descriptionId, w.loaded.objects.firstObjectId + track_test::kFinish);
      const std::size_t gatesAt = g_printed.find("Total Number of Gates 3\n");
      ASSERT_NE(gatesAt, std::string::npos) << g_printed;
      EXPECT_NE(g_printed.find("InitWorld After collisions: Used Mem = ", gatesAt), std::string::npos) << g_printed;
    }
    EXPECT_EQ(CResourceStorage<CObjectDescription>::instance.data.size(), descriptions);
  }
}

// A file whose type records do not cover its object types is refused before
// anything is loaded, and addObjectsToWorld then prints the memory line alone.
TEST(WorldLoader, ObjectTypesWithoutRecordsRefuseTheFile) {
  WorldBuilder b = ovalBuilder();
  b.typeRecord(track_test::info(1, 1, 1)).typeFiles(1, {}, {});
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(b.build(bytes, &error)) << error;
  warmUp();
  HeapGuard guard;
  Printed printed;
  Loaded w(bytes);
  EXPECT_STREQ(w.loaded.fault, "the object type records do not cover every object type");
  EXPECT_TRUE(w.world->stmList.empty()) << "nothing kept";
  g_printed.clear();
  addObjectsToWorld(w.model, w.loaded);
  EXPECT_TRUE(g_printed.rfind("InitWorld After collisions: Used Mem = ", 0) == 0) << g_printed;
  EXPECT_EQ(w.model->objects.size(), 1u);
}

}  // namespace
