#include "game/world/world_loader.h"

#include "engine/base/device_table.h"
#include "engine/base/heap.h"
#include "game/world/spline_manager.h"
#include "game/world/subtile_model.h"
#include "game/world/terrain_loader.h"
#include "game/world/world_model.h"

namespace {

LoadedWorld refused(const char* fault) {
  LoadedWorld w;
  w.fault = fault;
  x_printf("loadWorld: the world file is refused: %s\n", fault);
  return w;
}

// The object types and their placements. None are loaded yet: the walk over
// the placement blocks is the terrain check's, and the models come with the
// track objects.
const char* loadObjectStage(void* image, uint64_t size, LoadedWorld& world) {
  (void)image;
  (void)size;
  world.numObjects = CSubtileModel::numObjects;
  return nullptr;
}

}  // namespace

LoadedWorld loadWorld(void* image, uint64_t size, CWorldModel* worldModel) {
  // Both blocks are checked before anything is kept.
  const WorldTerrain where = worldSplineBlock(image, size);
  if (where.fault != nullptr) return refused(where.fault);
  if (const char* fault = splineBlockFault(where.splines, where.splineLength)) return refused(fault);

  const WorldTerrain terrain = loadWorldTerrain(image, size, worldModel);
  if (terrain.fault != nullptr) return refused(terrain.fault);
  LoadedWorld world;
  world.numTiles = worldModel->numTiles;
  if (const char* fault = loadObjectStage(image, size, world)) return refused(fault);
  world.cameras = terrain.cameras;
  world.numCameras = terrain.numCameras;
  CSplineManager::getSplineManager()->loadSplines(terrain.splines, terrain.splineLength,
                                                  static_cast<float>(CSubtileModel::gridSize), world.numTiles);
  return world;
}

void addObjectsToWorld(CModel* model, const LoadedWorld& world) {
  (void)model;
  (void)world;
  x_printf("InitWorld After collisions: Used Mem = %dk   Free Mem = %dk   Largest Free = %dk\n",
           static_cast<int>(x_TotalMemory() / 1024), static_cast<int>(x_TotalMemoryFree() / 1024),
           static_cast<int>(x_LargestBlockFree() / 1024));
}
