/*
 * Checks a whole world file image first and only then builds from it: `layoutFault` goes through
 * the header, tiles, bitmaps and terrain types, and fills a `Layout` on the way.
 * `loadWorldTerrain` sets the shared grid statics, makes a subtile per height block, hangs it in
 * the quadtree and hands the type block to `CTerrainType`. Its sub-file lookups ignore their
 * result because the check has already found each of them. `addTerrainBody` uses the grid size set
 * here, so it belongs after a successful load.
 */
#include "game/world/terrain_loader.h"

#include <cmath>
#include <cstring>

#include "engine/base/device_table.h"
#include "engine/base/heap.h"
#include "engine/files/graphics_file.h"
#include "game/model/file_manager.h"
#include "game/model/model.h"
#include "game/model/texture.h"
#include "game/world/qm_heightfield.h"
#include "game/world/subtile_model.h"
#include "game/world/terrain_type.h"
#include "game/world/world_file.h"
#include "game/world/world_model.h"
#include "game/world/world_sub_file.h"
#include "physics/collide/shapes/primitive.h"
#include "physics/dynamics/primitive_blueprint.h"
#include "physics/dynamics/rigid_body.h"
#include "physics/dynamics/toolkit.h"

using namespace world_file;

namespace {

// Larger grids would overflow the world's integer width (896 x gridSize).
constexpr float kMaxScaleXZ = 1048576.0f;

// What the header says about the terrain, once it has been checked.
struct Layout {
  _wlb_file header;
  int tiles = 0;          // 0, 4, 9 or 16
  int side = 1;           // tiles a side
  uint64_t cameraAt = 0;  // the camera list's offset in the header sub-file
  uint32_t cameras = 0;   // its records before the closing one
  uint64_t splineAt = 0;  // the spline block's offset in the header sub-file
  WorldSubFile headerFile;
};

const char* headerFault(const void* image, Layout& layout) {
  if (!worldSubFile(image, kLabelHeader, 0, layout.headerFile) ||
      layout.headerFile.length < static_cast<int32_t>(sizeof(_wlb_file)))
    return "the header is shorter than 80 bytes";
  std::memcpy(&layout.header, layout.headerFile.at, sizeof layout.header);
  const _wlb_file& h = layout.header;
  layout.tiles = tileMapCount(h);
  layout.side = tilesASide(layout.tiles);
  bool rowMajor = layout.side != 0;
  // The loader derives each tile's place from its index without reading the map, so the map must
  // agree: in a 3 x 3 world, tile 5 has to be listed as (2, 1).
  for (int t = 0; rowMajor && t < layout.tiles; ++t)
    rowMajor = h.worldMap[t][0] == t % layout.side && h.worldMap[t][1] == t / layout.side;
  if (!rowMajor) return "the tile map is not a 2 x 2, 3 x 3 or 4 x 4 world listed row by row";
  // Written as a negated test so that a NaN, which fails the comparisons, is refused too. The
  // loader casts the value to an integer grid size, hence the whole number; at the upper limit the
  // world is 896 x 1048576 = 939524096 units wide, which fits 32 bits.
  if (!(h.scaleXZ >= 1.0f && h.scaleXZ <= kMaxScaleXZ && std::floor(h.scaleXZ) == h.scaleXZ))
    return "scaleXZ is not a positive whole number";

  // The placement blocks have no table of contents: walk them, then the cameras, to the splines.
  const uint64_t end = static_cast<uint64_t>(layout.headerFile.length);
  uint64_t at = sizeof(_wlb_file);
  for (int k = 0; k < h.numObjects; ++k) {
    for (int s = 0; s < layout.tiles * kSubtilesPerTile; ++s) {
      if (at + kPlacementBlockHeaderBytes > end) return "the object placements pass the end of the header";
      uint32_t count;
      std::memcpy(&count, layout.headerFile.at + at, 4);
      // The 64-bit product cannot wrap even for the largest count, and a step past the end is
      // caught by the next turn's test or, after the last block, by the one below the loops.
      at += kPlacementBlockHeaderBytes + uint64_t{count} * sizeof(_obj_layout);
    }
  }
  if (at > end) return "the object placements pass the end of the header";
  layout.cameraAt = at;
  for (;;) {
    if (at + sizeof(CAM_INFO) > end) return "the camera list passes the end of the header";
    CAM_INFO camera;
    std::memcpy(&camera, layout.headerFile.at + at, sizeof camera);
    // The closing record, with type 0, is stepped over but not counted: three cameras move `at` by
    // four records and leave `cameras` at 3.
    at += sizeof camera;
    if (camera.camType == 0) break;
    ++layout.cameras;
  }
  layout.splineAt = at;
  return nullptr;
}

const char* bitmapFault(const WorldSubFile& f) {
  if (f.length < kFsBitmapHeaderBytes) return "a terrain bitmap is short";
  _FS_BITMAP h;
  std::memcpy(&h, f.at, sizeof h);
  if (h.bitsPerPixel != 8) return "a terrain bitmap is not 8-bit";
  return textureFault(h, f.length) != nullptr ? "a terrain bitmap is short" : nullptr;
}

// The order matters: the container is checked before a sub-file is looked up, and the header
// before the loops, which need its tile count. A 3 x 3 world must hold 9 tiles and 9 x 16 = 144
// bitmaps.
const char* layoutFault(const void* image, uint64_t size, Layout& layout) {
  if (image == nullptr) return "there is no world file";
  if (const char* fault = masterFileFault(image, size)) return fault;
  if (const char* fault = headerFault(image, layout)) return fault;
  for (int t = 0; t < layout.tiles; ++t) {
    WorldSubFile tile;
    if (!worldSubFile(image, kLabelTiles, t, tile)) return "the world file has fewer tiles than its tile map";
    // An exact size is demanded because the loader steps through a tile's 16 height blocks without
    // testing bounds.
    if (tile.length != static_cast<int32_t>(sizeof(_TileData))) return "a tile is not 114688 bytes";
  }
  for (int i = 0; i < layout.tiles * kSubtilesPerTile; ++i) {
    WorldSubFile bitmap;
    if (!worldSubFile(image, kLabelBitmaps, i, bitmap)) return "the world file has fewer terrain bitmaps than subtiles";
    if (const char* fault = bitmapFault(bitmap)) return fault;
  }
  WorldSubFile types;
  if (!worldSubFile(image, kLabelTypes, 0, types)) return "the world file has no terrain-type block";
  return terrainTypeBlockFault(types.at, types.length);
}

void printMemory(const char* when) {
  x_printf("%s: Used Mem= %dk   Free Mem = %dk   Largest Free = %dk\n", when, static_cast<int>(x_TotalMemory() / 1024),
           static_cast<int>(x_TotalMemoryFree() / 1024), static_cast<int>(x_LargestBlockFree() / 1024));
}

}  // namespace

const char* worldTerrainFault(const void* image, uint64_t size) {
  Layout layout;
  return layoutFault(image, size, layout);
}

WorldTerrain worldSplineBlock(const void* image, uint64_t size) {
  WorldTerrain result;
  Layout layout;
  if ((result.fault = layoutFault(image, size, layout)) != nullptr) return result;
  result.cameras = layout.headerFile.at + layout.cameraAt;
  result.numCameras = layout.cameras;
  result.splines = layout.headerFile.at + layout.splineAt;
  // Cannot go negative, since the camera walk stops inside the header; it is 0 when the closing
  // camera record ends the header.
  result.splineLength = static_cast<int32_t>(static_cast<uint64_t>(layout.headerFile.length) - layout.splineAt);
  return result;
}

WorldTerrain loadWorldTerrain(void* image, uint64_t size, CWorldModel* worldModel) {
  WorldTerrain result;
  Layout layout;
  // Tested before anything is written, so a model that already has terrain keeps both it and the
  // shared statics.
  if (worldModel == nullptr || worldModel->numTiles != 0 || worldModel->quadTree != nullptr ||
      !worldModel->stmList.empty()) {
    // The model's own terrain, if any, stays as it is.
    result.fault = worldModel == nullptr ? "there is no world model" : "the world model already holds a terrain";
    x_printf("loadWorldTerrain: the world file is refused: %s\n", result.fault);
    return result;
  }
  if ((result.fault = layoutFault(image, size, layout)) != nullptr) {
    x_printf("loadWorldTerrain: the world file is refused: %s\n", result.fault);
    // The map may still point into a world file that is gone.
    if (CTerrainType::terrainTypeInstance != nullptr) CTerrainType::terrainTypeInstance->setPointer(nullptr, 0);
    return result;
  }

  const _wlb_file& h = layout.header;
  // The grid statics come before the subtiles, whose constructor reads them. A `scaleXZ` of 10
  // gives subtiles of 560, tiles of 2240 and a world of 8960 units.
  CSubtileModel::gridSize = static_cast<int32_t>(h.scaleXZ);
  CSubtileModel::subtileSize = static_cast<int32_t>(56.0f * h.scaleXZ);
  CSubtileModel::tileSize = 4 * CSubtileModel::subtileSize;
  CSubtileModel::numObjects = h.numObjects;
  CWorldModel::worldType = h.worldType;
  CWorldModel::scaleHeight = -h.scaleY / 655.35f;
  CWorldModel::worldWidthInTiles = layout.side;
  CWorldModel::worldDepthInTiles = layout.side;
  // The width covers 896 points whatever the tile count, so a 2 x 2 world, 448 points a side,
  // fills a quarter of that square.
  CWorldModel::worldWidth = kPointsPerWorld * CSubtileModel::gridSize;
  CWorldModel::worldDepth = CWorldModel::worldWidth;

  worldModel->worldMap = reinterpret_cast<uint16_t*>(layout.headerFile.at);
  // Runs on across the tiles and serves as subtile id, `stmList` index and bitmap index at once:
  // tile 2, `stZ` 1, `stX` 3 is 2 x 16 + 4 + 3 = 39.
  int n = 0;
  for (int t = 0; t < layout.tiles; ++t) {
    WorldSubFile tile;
    worldSubFile(image, kLabelTiles, t, tile);
    worldModel->tileData[t] = reinterpret_cast<_TileData*>(tile.at);
    for (int stZ = 0; stZ < 4; ++stZ) {
      for (int stX = 0; stX < 4; ++stX, ++n) {
        auto* rows = reinterpret_cast<_SubtileHeightData*>(tile.at + (stZ * 4 + stX) * sizeof(_SubtileHeightData));
        auto* subtile = new CSubtileModel(stX, stZ, t % layout.side, t / layout.side, rows, h.scaleY, 0.0f, n);
        worldModel->stmList.push_back(subtile);
        WorldSubFile bitmap;
        worldSubFile(image, kLabelBitmaps, n, bitmap);
        subtile->terrainBitmap = new CTexture(reinterpret_cast<_FS_BITMAP*>(bitmap.at), bitmap.length);
        if (worldModel->quadTree == nullptr) {
          worldModel->quadTree = new CWorldTree(subtile);
        } else {
          CWorldQuadTree f;
          worldModel->quadTree->Add(subtile, f);
        }
      }
    }
  }
  // A count other than 0 marks the model as taken for a later load, and the terrain-type map picks
  // its stretch from it.
  worldModel->numTiles = layout.tiles;
  // The previous world's subtile is no longer the cached one.
  worldModel->lastSubtileX = worldModel->lastSubtileZ = -1;
  worldModel->lastXSubtile = worldModel->lastZSubtile = -1;
  worldModel->lastXTile = worldModel->lastZTile = -1;
  CWorldModel::lastSubtileHeightDataPtr = nullptr;
  CWorldModel::lastSubtileModel = nullptr;

  WorldSubFile types;
  worldSubFile(image, kLabelTypes, 0, types);
  CTerrainType::getInstance()->setPointer(types.at, types.length);

  result.cameras = layout.headerFile.at + layout.cameraAt;
  result.numCameras = layout.cameras;
  result.splines = layout.headerFile.at + layout.splineAt;
  result.splineLength = static_cast<int32_t>(static_cast<uint64_t>(layout.headerFile.length) - layout.splineAt);
  return result;
}

CQMHeightfield* addTerrainBody(CModel* model, Phys::RigidBody** bodyOut) {
  // World units become physics units by the factor 0.01: a grid of 10 gives 8960 x 0.01 = 89.6 a
  // side.
  const float extent = static_cast<float>(CSubtileModel::gridSize * kPointsPerWorld);
  Phys::Vector3 size(extent * 0.01f, 14000.0f * 0.01f, extent * 0.01f);
  printMemory("Before qmHeightfield");
  auto* field = new CQMHeightfield(model->worldId, size, kPointsPerWorld, kPointsPerWorld);
  printMemory("After qmHeightfield");
  auto* body = new Phys::RigidBody();
  Phys::HeightFieldPrimitiveBlueprint bp;
  bp.m_heightField = field;
  bp.m_optimisedCD = 1;
  // Shifts the primitive by the whole height of the field, 14000 x 0.01 = 140, so the body itself
  // can stay at the origin.
  bp.m_offsetTransform.setTranslation(Phys::Vector3(0.0f, -140.0f, 0.0f));
  if (Phys::Primitive* primitive = body->addPrimitive(bp)) primitive->m_collisionGroups = 1;
  model->physToolkit->addRigidBody(body, Phys::Vector3_Zero, Phys::Quaternion_Zero);
  if (bodyOut != nullptr) *bodyOut = body;
  return field;
}
