// CWorldModel: the track's terrain as a game object (the model's `worldId`),
// answering every ground query from the height tiles of the loaded world file
// (read in place). World units, y growing downward: raw height h is y =
// h x `scaleHeight` (negative), raw 0 is y 0. A point has no ground outside
// the tiles, at a negative coordinate, or where a triangle needs a point of a
// tile the world does not have (its far edge); queries then answer 0 (or
// height 0.0) and print nothing.
//
// The terrain loader (terrain_loader.h) fills it: tiles, subtiles, the
// quadtree, the grid statics. It owns the quadtree with its subtiles and
// containers. `update` (world_update.cpp) switches static track objects on
// and off around the human riders; it owns the objects in `collisionObjects`.
//
// Which records are switched on for which rider is kept beside the loaded
// file, never in it: one u32 per placement record (bit r: rider r has an
// object for it), zero when the world model is built. The track object
// loader sizes the table over the header sub-file.
#pragma once

#include <cstdint>
#include <vector>

#include "game/model/game_math.h"
#include "game/model/model_object.h"
#include "game/world/world_file.h"
#include "game/world/world_quad_tree.h"

class CSubtileModel;
class CPhysStaticRigidObject;

class CWorldModel : public CModelObject {
 public:
  CWorldModel();
  ~CWorldModel() override;
  CWorldModel(const CWorldModel&) = delete;
  CWorldModel& operator=(const CWorldModel&) = delete;

  // The switching pass (needs bit 0 of raceHooks.gameOptions; world_update.cpp).
  void update(float dt) override;
  void addGateObject(const CModelObject& gate) { gateObjects.push_back(gate); }

  // The three corners of the ground triangle under integer point (x, z); 1, or 0 without ground.
  int getLocation(qmVector3d* tri, int x, int z);
  // Ground y under (x, z); 0.0 without ground.
  float getHeightAt(float x, float z);
  // 1 with the ground y and its unit normal (pointing up, toward -y); 0 with
  // height 0.0 and the normal untouched.
  int getHeightAndNormalAt(float x, float z, float& height, qmVector3d& normal);
  // World heights of a block of grid points of one subtile, from global grid
  // point (gx, gz): rows of `cols` values, `out` skipping `skip` floats after
  // each row. 0 (nothing written) when the block leaves its subtile or has no ground.
  int getAreaHeightsWithinSubtile(int gx, int gz, int cols, int rows, int skip, float* out);
  // The ground under an area as two triangles per grid cell (six vertices a
  // cell, cells row by row), into `out` of `capacity` vertices. nx, nz: the
  // cells a side. Returns the cell count; 0 with nx = nz = 0 and nothing
  // written when the area has no ground or needs more than `capacity`.
  int getAreaTris(float x, float z, float sizeX, float sizeZ, qmVector3d* out, int capacity, int& nx, int& nz);
  // The same for the square area from the box's minimum corner, its side the box's larger extent in grid steps.
  int getAreaTris(CBoundingBox* box, qmVector3d* out, int capacity, int& nx, int& nz);
  // Row `row` (0-895) of the 896-point grid of a 4 x 4-tile world as world
  // heights along x; 0.0 where the world has no tile.
  void getRowHeights(int row, float* out);
  // The ground's colour under p (red, green, blue from the terrain bitmap's
  // neighbourhood, alpha from its centre); (0, 0, 0, 0) without ground.
  qmVector3d getLocationPixelColor(qmVector3d p);
  // 1 when p is within 500 units of the world's edge.
  int checkNearEdgeOfWorld(qmVector3d p);
  qmVector3d getWorldCenter();

  uint16_t* worldMap;                          // the header's tile map, in the world file
  _TileData* tileData[world_file::kMaxTiles];  // by tile x + tile z x worldWidthInTiles
  int32_t numTiles;
  int32_t lastSubtileX, lastSubtileZ;   // the cached subtile, whole-world subtile coordinates
  int32_t lastXSubtile, lastZSubtile;   // its place in its tile
  int32_t lastXTile, lastZTile;         // its tile
  std::vector<CSubtileModel*> stmList;  // tile index x 16 + stZ x 4 + stX; not owned (the tree owns them)
  std::vector<CModelObject> gateObjects;
  CWorldTree* quadTree;
  static constexpr int kRiders = 8;
  static constexpr int kSlotsPerRider = 50;
  CPhysStaticRigidObject* collisionObjects[kRiders][kSlotsPerRider];  // per human racer, owned; null: free

  // The marker table over the header sub-file at `header` of `bytes` bytes
  // (all zero); a previous table is dropped.
  void setPlacementRecords(const void* header, uint32_t bytes);
  // The marker word of the placement record at `record`, or null for an
  // address that is not a whole record inside the table.
  uint32_t* placementMarker(const void* record);
  // Subtile index (tile x 16 + stZ x 4 + stX) under integer (x, z), or -1 off
  // the terrain; the query cache is not touched.
  int subtileIndexAt(int x, int z) const;

  static _SubtileHeightData* lastSubtileHeightDataPtr;
  static CSubtileModel* lastSubtileModel;
  static const int32_t triLayoutX[4][3];
  static const int32_t triLayoutZ[4][3];

  static float scaleHeight;  // world units per raw step, negative
  static int32_t worldWidthInTiles, worldDepthInTiles;
  static int32_t worldWidth, worldDepth;  // 896 x gridSize: the physics field's extent
  static int32_t worldType;
  static float worldRGBA[4];
  static uint32_t terrainLod1DepthSquared, terrainLod2DepthSquared, terrainFarClipDepthSquared;
  static int32_t bonus1Count;

  std::vector<uint32_t> placementMarkers;  // one word per 16 bytes of the header sub-file
  const uint8_t* placementBase = nullptr;  // the header sub-file, in the loaded file

 private:
  // The subtile under integer (x, z) into the cache; whether it has ground.
  bool findSubtile(int x, int z, int& X, int& Z);
  // Raw height of point (col, row) of the cached subtile, col and row up to 56
  // (56 reaching into the next subtile); false when that subtile does not exist.
  bool cornerRaw(int col, int row, uint16_t& raw) const;
  // The tile at (tile x, tile z), or null outside the world.
  _TileData* tileAt(int tileX, int tileZ) const;
  CSubtileModel* subtileAt(int tileX, int tileZ, int stX, int stZ) const;
};

// The world object of the current model (its `worldId`); null without a model or world.
CWorldModel* currentWorldModel();
