/*
 * Loads a world file in two passes: checks over the whole image first, then the calls that build
 * terrain, object types and splines from it. A failed check ends in refused, which returns a world
 * holding only the fault text. The LoadedWorld that loadWorld returns carries the image, size and
 * world model on to addObjectsToWorld, so it must come first, and releaseWorldObjects ends the
 * sequence.
 */
#include "game/world/world_loader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/base/device_table.h"
#include "engine/base/heap.h"
#include "game/model/texture.h"
#include "game/world/low_detail.h"
#include "game/world/spline_manager.h"
#include "game/world/subtile_model.h"
#include "game/world/terrain_loader.h"
#include "game/world/world_model.h"
#include "game/world/world_sub_file.h"

namespace {

// Only fault is set; image and worldModel stay null, which addObjectsToWorld tests. The pointer is
// kept, not copied, so the text must outlive the returned world.
LoadedWorld refused(const char* fault) {
  LoadedWorld w;
  w.fault = fault;
  x_printf("loadWorld: the world file is refused: %s\n", fault);
  return w;
}

// Sizes are cut to whole k and cast to int, because %d takes an int.
void printMemoryLine() {
  x_printf("InitWorld After collisions: Used Mem = %dk   Free Mem = %dk   Largest Free = %dk\n",
           static_cast<int>(x_TotalMemory() / 1024), static_cast<int>(x_TotalMemoryFree() / 1024),
           static_cast<int>(x_LargestBlockFree() / 1024));
}

}  // namespace

const char* worldRenderPartsFault(const void* image, uint64_t size) {
  (void)size;  // the sub-files' lengths come from the container, which the terrain's check has passed
  const auto* header = static_cast<const uint8_t*>(image);
  WorldSubFile head;
  // 64 bytes are the 16 tile map entries of 4 bytes each, all that the loop below reads.
  if (!worldSubFile(image, world_file::kLabelHeader, 0, head) || head.length < 64) return "no world header";
  header = head.at;
  // The tile map as the terrain reads it (checked there to be a row-by-row square).
  int tiles = 0, width = 0, depth = 0;
  // Width and depth are one more than the largest x and z listed: (0,0), (1,0), (0,1), (1,1) gives
  // 4 tiles, width 2, depth 2.
  for (; tiles < 16; ++tiles) {
    uint16_t x, z;
    std::memcpy(&x, header + 4 * tiles, 2);
    std::memcpy(&z, header + 4 * tiles + 2, 2);
    if (x == 0xFFFF || z == 0xFFFF) break;
    width = std::max(width, int(x) + 1);
    depth = std::max(depth, int(z) + 1);
  }
  // The detail bitmap drawn over near ground: 4 bits, 16 colours, whole.
  WorldSubFile detail;
  if (worldSubFile(image, world_file::kLabelShared, 0, detail) && detail.length > 0) {
    _FS_BITMAP h;
    // Tested before the copy, which would otherwise read past a short sub-file.
    if (detail.length < int32_t(sizeof h)) return "the detail bitmap is shorter than its header";
    std::memcpy(&h, detail.at, sizeof h);
    if (h.bitsPerPixel != 4 || h.numColors != 16) return "the detail bitmap is not 4-bit with 16 colours";
    if (textureFault(h, detail.length) != nullptr) return "the detail bitmap passes the end of its sub-file";
  }
  // Low-detail blocks: none (an empty label or empty sub-files: levels 1 and 2 then draw the full grid), or one
  // per subtile, each whole.
  const int blocks = worldSubFileCount(image, world_file::kLabelLowDetail);
  // One block with bytes in it commits the file to a full set; the search stops at the first.
  bool any = false;
  for (int n = 0; n < blocks && !any; ++n) {
    WorldSubFile block;
    any = worldSubFile(image, world_file::kLabelLowDetail, n, block) && block.length > 0;
  }
  if (!any) return nullptr;
  // Four tiles need 64 blocks. Extra blocks are accepted here, but the loop below checks them too.
  if (blocks < 16 * tiles) return "the low-detail label does not hold one block per subtile";
  for (int n = 0; n < blocks; ++n) {
    WorldSubFile block;
    if (!worldSubFile(image, world_file::kLabelLowDetail, n, block)) return "a low-detail block is missing";
    // The mask keeps the low four address bits, so a block with data must start on a 16-byte
    // boundary; an empty one goes on to blockFault with length 0.
    if (block.length > 0 && (reinterpret_cast<uintptr_t>(block.at) & 15) != 0) return "a low-detail block is not aligned";
    const char* fault = low_detail::blockFault(block.at, uint64_t(std::max(block.length, 0)),
                                               low_detail::hasRightNeighbour(n, width, depth));
    if (fault != nullptr) {
      // Static so the pointer stays good after the return and inside LoadedWorld::fault; a later
      // block fault overwrites the text.
      static char reason[160];  // one refusal is reported at a time
      std::snprintf(reason, sizeof reason, "low-detail block %d: %s", n, fault);
      return reason;
    }
  }
  return nullptr;
}

LoadedWorld loadWorld(void* image, uint64_t size, CWorldModel* worldModel, int32_t gameOptions) {
  // Every block is checked before anything is kept.
  const WorldTerrain where = worldSplineBlock(image, size);
  if (where.fault != nullptr) return refused(where.fault);
  if (const char* fault = splineBlockFault(where.splines, where.splineLength)) return refused(fault);
  if (const char* fault = trackObjectsFault(image, size)) return refused(fault);
  // Must follow worldSplineBlock, since this check takes the sub-file lengths as already verified
  // and ignores size.
  if (const char* fault = worldRenderPartsFault(image, size)) return refused(fault);

  // Comes before loadObjectTypes, so a fault found here still returns with no object types loaded.
  // The tile count and grid size used below are read only after this call.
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
    // Success leaves here. A refused world, one without an image, or a fault while placing objects
    // falls through to the memory line below.
    if (world.objects.fault == nullptr) return;  // the memory line is printed after the gates
  }
  printMemoryLine();
}

void releaseWorldObjects(LoadedWorld& world) { releaseTrackObjectResources(world.objects); }
