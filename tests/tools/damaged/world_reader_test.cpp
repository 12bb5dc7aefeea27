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
#include "game/model/model.h"
#include "game/world/terrain_loader.h"
#include "game/world/terrain_type.h"
#include "game/world/world_model.h"
#include "platform/kernel/host_allocator.h"
#include "tests/heap_guard.h"
#include "tests/tools/damaged/damage.h"
#include "tools/qmbuild/world/debug_terrain.h"

namespace {

int g_refusals = 0;
void countRefusals(const char* line) {
  if (std::strstr(line, "loadWorldTerrain: the world file is refused: ") != nullptr) ++g_refusals;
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

}  // namespace
