// The terrain part of loading a world: loadWorldTerrain reads a world file
// image (a loaded master-file container, docs/formats.md "World files") into
// an empty CWorldModel, and addTerrainBody puts that terrain into the
// model's physics world as one fixed height-field body.
//
// The image is read in place and never written; it must stay loaded while
// the world model, its subtiles and the terrain-type map use it. Nothing in
// the file is trusted: a file that cannot be read whole is refused with the
// fault named (and printed), the world model is left empty, the terrain-type
// map takes no block, and nothing stays allocated.
#pragma once

#include <cstdint>

namespace Phys {
class RigidBody;
}  // namespace Phys

class CModel;
class CQMHeightfield;
class CWorldModel;

struct WorldTerrain {
  const char* fault = nullptr;       // why the file was refused; null when it loaded
  const uint8_t* cameras = nullptr;  // the trackside camera list after the placements
  uint32_t numCameras = 0;           // its records before the closing one
  const uint8_t* splines = nullptr;  // the spline block at the end of the header sub-file
  int32_t splineLength = 0;          // its bytes
};

// Why the image of `size` bytes gives no terrain, or null when it does.
const char* worldTerrainFault(const void* image, uint64_t size);

// Where the spline block lies in a file that passes worldTerrainFault,
// without loading anything; the fault otherwise.
WorldTerrain worldSplineBlock(const void* image, uint64_t size);

// Checks the file, then sets the grid statics (CSubtileModel's gridSize,
// subtileSize, tileSize, numObjects; CWorldModel's scaleHeight, worldType,
// world size in tiles and worldWidth = worldDepth = 896 x gridSize), fills
// the model's worldMap, tileData, stmList, quadtree and numTiles, and hands
// the terrain-type block to CTerrainType.
WorldTerrain loadWorldTerrain(void* image, uint64_t size, CWorldModel* worldModel);

// A height-field body for the model's world (object `worldId`): the field
// spans 896 x gridSize world units a side in physics units, sits 140 m down,
// takes the fast point routine and collision group 1. Returns the field,
// which the caller deletes after the model; the body (the toolkit's) goes to
// `body` when asked for.
CQMHeightfield* addTerrainBody(CModel* model, Phys::RigidBody** body = nullptr);
