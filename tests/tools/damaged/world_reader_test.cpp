// Damaged copies of the build's terrain world "DEBUG\TERRAIN.BIN" through the
// terrain loader: each is refused with a reason, or loads and answers ground
// queries within its bytes. The check runs on an exact-size host copy (so the
// address sanitizer sees any read past the end); the load on an engine-heap
// copy, as the game loads it, leaving no heap block behind.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/base/device_table.h"
#include "engine/base/heap.h"
#include "game/model/intersection.h"
#include "game/model/model.h"
#include "game/model/timer.h"
#include "game/world/ramps.h"
#include "game/world/spline_manager.h"
#include "game/world/subtile_model.h"
#include "game/world/terrain_loader.h"
#include "game/world/terrain_type.h"
#include "game/world/world_file.h"
#include "game/world/world_loader.h"
#include "game/world/world_model.h"
#include "platform/kernel/host_allocator.h"
#include "rigs/heap_guard.h"
#include "tests/tools/damaged/damage.h"
#include "tools/qmbuild/tracks/track_kinds.h"
#include "tools/qmbuild/tracks/world_writer.h"
#include "tools/qmbuild/world/debug_terrain.h"
#include "tools/qmbuild/world/oval_track.h"

namespace {

int g_refusals = 0;
int g_splineRefusals = 0;
void countRefusals(const char* line) {
  if (std::strstr(line, "loadWorldTerrain: the world file is refused: ") != nullptr) ++g_refusals;
  if (std::strstr(line, "loadSplines: the spline block is refused: ") != nullptr) ++g_splineRefusals;
}

// Queries over the whole world and past its edges.
void probe(CWorldModel& world) {
  std::vector<qmVector3d> tris(500);
  std::vector<float> row(896);
  for (float x = -100.0f; x < 30000.0f; x += 1499.5f) {
    for (float z = -100.0f; z < 30000.0f; z += 2999.25f) {
      world.getHeightAt(x, z);
      world.getLocationPixelColor(qmVector3d(x, 0, z));
      CTerrainType::getInstance()->getTypeAtPoint(x, z);
      int nx = 0, nz = 0;
      world.getAreaTris(x, z, 300.0f, 300.0f, tris.data(), int(tris.size()), nx, nz);
    }
  }
  for (int r = 0; r < 896; r += 97) world.getRowHeights(r, row.data());
}

TEST(DamagedWorldFile, CopiesAreRefusedWithAReasonOrReadWithinTheirBytes) {
  std::vector<uint8_t> good;
  std::string error;
  ASSERT_TRUE(debugTerrainBuilder().build(good, &error)) << error;
  delete CModel::getModelPtr();  // program-wide physics state, made once outside the guards
  void (*saved)(const char*) = x_DeviceTable()->FnPrint;
  x_DeviceTable()->FnPrint = countRefusals;
  int loaded = 0;
  damage::forEachDamagedCopy(good, 26, 1024, 300, [&](const damage::Copy& c) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t, HostAllocator<uint8_t>> exact(c.bytes.begin(), c.bytes.end());
    const char* fault = worldTerrainFault(exact.empty() ? nullptr : exact.data(), exact.size());
    HeapGuard guard;
    void* image = heapAlloc(x_HeapState(), 0, int(c.bytes.size()), 6);
    if (!c.bytes.empty()) std::memcpy(image, c.bytes.data(), c.bytes.size());
    CModel* model = CModel::getModelPtr();
    auto* world = new CWorldModel();
    model->worldId = model->addObject(world);
    g_refusals = 0;
    const WorldTerrain t = loadWorldTerrain(c.bytes.empty() ? nullptr : image, c.bytes.size(), world);
    if (t.fault != nullptr) {
      EXPECT_NE(fault, nullptr) << "the loader refuses what the check accepts: " << t.fault;
      EXPECT_EQ(g_refusals, 1) << "a refusal is printed once";
      EXPECT_TRUE(world->stmList.empty());
    } else {
      ++loaded;
      EXPECT_EQ(fault, nullptr) << "the loader takes what the check refuses: " << fault;
      EXPECT_GE(t.splines, static_cast<uint8_t*>(image));
      EXPECT_LE(t.splines + t.splineLength, static_cast<uint8_t*>(image) + c.bytes.size());
      probe(*world);
    }
    delete model;
    delete CTerrainType::terrainTypeInstance;
    x_free(image);
  });
  x_DeviceTable()->FnPrint = saved;
  EXPECT_GT(loaded, 0) << "copies damaged where the terrain does not look still load";
}

// Damaged copies of the oval track, its spline block among the first 16 kB:
// the spline block the loader hands over is read, on an exact-size copy,
// through loadSplines, which refuses it with its message or loads it within
// its bytes; the lines are then queried.
TEST(DamagedWorldFile, SplineBlocksAreRefusedWithAReasonOrReadWithinTheirBytes) {
  std::vector<uint8_t> good;
  std::string error;
  ASSERT_TRUE(ovalBuilder().build(good, &error)) << error;
  delete CModel::getModelPtr();
  void (*saved)(const char*) = x_DeviceTable()->FnPrint;
  x_DeviceTable()->FnPrint = countRefusals;
  int loaded = 0, refused = 0;
  damage::forEachDamagedCopy(good, 28, 16384, 24, [&](const damage::Copy& c) {
    SCOPED_TRACE(c.name);
    HeapGuard guard;
    void* image = heapAlloc(x_HeapState(), 0, int(c.bytes.size() > 0 ? c.bytes.size() : 1), 6);
    if (!c.bytes.empty()) std::memcpy(image, c.bytes.data(), c.bytes.size());
    CModel* model = CModel::getModelPtr();
    auto* world = new CWorldModel();
    model->worldId = model->addObject(world);
    const WorldTerrain t = loadWorldTerrain(c.bytes.empty() ? nullptr : image, c.bytes.size(), world);
    if (t.fault == nullptr) {
      const std::vector<uint8_t, HostAllocator<uint8_t>> block(t.splines, t.splines + t.splineLength);
      CSplineManager* splines = CSplineManager::getSplineManager();
      g_splineRefusals = 0;
      const char* fault = splines->loadSplines(block.empty() ? nullptr : block.data(), t.splineLength, 64.0f, 4);
      if (fault != nullptr) {
        ++refused;
        EXPECT_EQ(g_splineRefusals, 1) << "a refusal is printed once";
        for (const CQMSpline& line : splines->arraySpline) EXPECT_EQ(line.m_bSplineValid, 0);
      } else {
        ++loaded;
        EXPECT_EQ(splineBlockFault(block.data(), t.splineLength), nullptr);
        qmVector3d pos, dir;
        for (int s = 0; s < lastEntry; ++s)
          for (float time = 0.5f; time < 60000.0f; time += 7000.0f)
            splines->getControlledPoint(time, 10.0f, SplineType(s), pos, dir);
        float time = 1.0f;
        for (int k = 0; k < 20; ++k) time = splines->advanceControlTime(time, qmVector3d(10336.0f, 0.0f, 12000.0f), 1);
        splines->isPastLap(time);
        splines->wayTimeToPercent(time);
      }
      CSplineManager::cleanUp();
    }
    delete model;
    delete CTerrainType::terrainTypeInstance;
    x_free(image);
  });
  x_DeviceTable()->FnPrint = saved;
  EXPECT_GT(loaded, 0);
  (void)refused;

  // The spline block alone, damaged where its counts live.
  WorldTerrain t = worldSplineBlock(good.data(), good.size());
  ASSERT_EQ(t.fault, nullptr);
  const std::vector<uint8_t> block(t.splines, t.splines + t.splineLength);
  x_DeviceTable()->FnPrint = countRefusals;
  loaded = refused = 0;
  damage::forEachDamagedCopy(block, 29, 64, 40, [&](const damage::Copy& c) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t, HostAllocator<uint8_t>> exact(c.bytes.begin(), c.bytes.end());
    HeapGuard guard;
    CSplineManager* splines = CSplineManager::getSplineManager();
    g_splineRefusals = 0;
    const char* fault = splines->loadSplines(exact.empty() ? nullptr : exact.data(), int64_t(exact.size()), 64.0f, 4);
    if (fault != nullptr) {
      ++refused;
      EXPECT_EQ(g_splineRefusals, 1);
    } else {
      ++loaded;
      qmVector3d pos, dir;
      for (int s = 0; s < lastEntry; ++s) splines->getControlledPoint(20000.0f, 10.0f, SplineType(s), pos, dir);
      float time = 1.0f;
      for (int k = 0; k < 5; ++k) time = splines->advanceControlTime(time, qmVector3d(10336.0f, 0.0f, 12000.0f), 1);
    }
    CSplineManager::cleanUp();
    delete CTerrainType::terrainTypeInstance;
  });
  x_DeviceTable()->FnPrint = saved;
  EXPECT_GT(loaded, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace

namespace {

int g_worldRefusals = 0;
void countWorldRefusals(const char* line) {
  if (std::strstr(line, "loadWorld: the world file is refused: ") != nullptr) ++g_worldRefusals;
}

// Damaged copies of the stadium world "WORLD\i04.bin" through the world
// loader: each is refused with a reason (printed once, nothing kept) or loads
// and is queried within its bytes: ground, lines, cameras, the track's
// objects (types, placed objects, listed records) and ramp tables.
TEST(DamagedWorldFile, TrackWorldsAreRefusedWithAReasonOrLoadedWithinTheirBytes) {
  const tracks::TrackKind& stadium = *tracks::trackKindOf("i04");
  std::vector<uint8_t> good;
  std::string error;
  ASSERT_TRUE(tracks::trackWorldBytes(stadium, good, &error)) << error;
  delete CModel::getModelPtr();
  delete CTimer::timerPtr;
  void (*saved)(const char*) = x_DeviceTable()->FnPrint;
  x_DeviceTable()->FnPrint = countWorldRefusals;
  int loaded = 0, refused = 0;
  damage::forEachDamagedCopy(good, 31, 16384, 60, [&](const damage::Copy& c) {
    SCOPED_TRACE(c.name);
    // The loader's checks on an exact-size host copy, where the address sanitizer sees a read past the end.
    const std::vector<uint8_t, HostAllocator<uint8_t>> exact(c.bytes.begin(), c.bytes.end());
    const WorldTerrain where = worldSplineBlock(exact.empty() ? nullptr : exact.data(), exact.size());
    const char* fault = where.fault != nullptr ? where.fault : splineBlockFault(where.splines, where.splineLength);
    if (fault == nullptr) fault = trackObjectsFault(exact.data(), exact.size());
    if (fault == nullptr) fault = worldRenderPartsFault(exact.data(), exact.size());
    HeapGuard guard;
    void* image = heapAlloc(x_HeapState(), 0, int(c.bytes.size() > 0 ? c.bytes.size() : 1), 6);
    if (!c.bytes.empty()) std::memcpy(image, c.bytes.data(), c.bytes.size());
    CModel* model = CModel::getModelPtr();
    auto* world = new CWorldModel();
    model->worldId = model->addObject(world);
    g_worldRefusals = 0;
    LoadedWorld w = loadWorld(c.bytes.empty() ? nullptr : image, c.bytes.size(), world, kTrackOptionCollision);
    EXPECT_STREQ(w.fault, fault) << "the loader refuses what the checks refuse, and only that";
    if (w.fault != nullptr) {
      ++refused;
      EXPECT_EQ(g_worldRefusals, 1) << "a refusal is printed once";
      EXPECT_TRUE(world->stmList.empty()) << "nothing kept";
      for (const CQMSpline& line : CSplineManager::getSplineManager()->arraySpline) EXPECT_EQ(line.m_bSplineValid, 0);
    } else {
      ++loaded;
      const auto* at = static_cast<const uint8_t*>(image);
      EXPECT_GE(w.cameras, at);
      EXPECT_LE(w.cameras + (w.numCameras + 1) * sizeof(CAM_INFO), at + c.bytes.size());
      probe(*world);
      addObjectsToWorld(model, w);
      // The objects' records are read in place: every listed one lies within the copy.
      for (const CSubtileModel* sub : world->stmList)
        for (const void* e : sub->objectList)
          if (e != nullptr) {
            EXPECT_GE(static_cast<const uint8_t*>(e), at);
            EXPECT_LE(static_cast<const uint8_t*>(e) + sizeof(_obj_layout), at + c.bytes.size());
          }
      CRamps* ramps = getRamps();
      ramps->preProcessJumpRamps();
      ramps->preProcessCrashRamps();
      for (const RampPair& p : ramps->jumpRampPairSets) ramps->getJumpRampPair(p.takeoff);
      float time = 1.0f;
      for (int k = 0; k < 10; ++k)
        time = CSplineManager::getSplineManager()->advanceControlTime(time, qmVector3d(10000.0f, 0.0f, 6000.0f), 0);
      delete ramps;
    }
    CSplineManager::cleanUp();
    delete model;
    delete CIntersection::intersectionPtr;
    releaseWorldObjects(w);
    delete CTerrainType::terrainTypeInstance;
    delete CTimer::timerPtr;
    x_free(image);
  });
  x_DeviceTable()->FnPrint = saved;
  EXPECT_GT(loaded, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
