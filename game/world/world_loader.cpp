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

void printMemoryLine() {
  x_printf("InitWorld After collisions: Used Mem = %dk   Free Mem = %dk   Largest Free = %dk\n",
           static_cast<int>(x_TotalMemory() / 1024), static_cast<int>(x_TotalMemoryFree() / 1024),
           static_cast<int>(x_LargestBlockFree() / 1024));
}

}  // namespace

LoadedWorld loadWorld(void* image, uint64_t size, CWorldModel* worldModel, int32_t gameOptions) {
  // Every block is checked before anything is kept.
  const WorldTerrain where = worldSplineBlock(image, size);
  if (where.fault != nullptr) return refused(where.fault);
  if (const char* fault = splineBlockFault(where.splines, where.splineLength)) return refused(fault);
  if (const char* fault = trackObjectsFault(image, size)) return refused(fault);

  const WorldTerrain terrain = loadWorldTerrain(image, size, worldModel);
  if (terrain.fault != nullptr) return refused(terrain.fault);
  LoadedWorld world;
  world.numTiles = worldModel->numTiles;
  world.objects = loadObjectTypes(image, size, gameOptions);  // checked above: it loads
  world.numObjects = CSubtileModel::numObjects;
  world.image = image;
  world.size = size;
  world.worldModel = worldModel;
  world.cameras = terrain.cameras;
  world.numCameras = terrain.numCameras;
  CSplineManager::getSplineManager()->loadSplines(terrain.splines, terrain.splineLength,
                                                  static_cast<float>(CSubtileModel::gridSize), world.numTiles);
  return world;
}

void addObjectsToWorld(CModel* model, LoadedWorld& world, const TrackObjectCallback& onCreated) {
  if (world.fault == nullptr && world.image != nullptr) {
    addTrackObjects(world.image, world.size, world.worldModel, model, world.objects, onCreated);
    if (world.objects.fault == nullptr) return;  // the memory line is printed after the gates
  }
  printMemoryLine();
}

void releaseWorldObjects(LoadedWorld& world) { releaseTrackObjectResources(world.objects); }
