// CSubtileModel: one subtile of the terrain, 56 x 56 height points spaced
// `gridSize` apart, read in place from its tile's height block. It knows its
// place (inside its tile and the tile's in the world), its boxes (world
// units, y down: `bBox` reaches 2500 units above the ground for culling,
// `terrainBBox` hugs it), its terrain bitmap (owned) and, per object type,
// the placement records of that type inside it.
//
// The grid statics are the world's, set by the terrain loader before any
// subtile is made; `CWorldModel::scaleHeight` is set by the constructor.
#pragma once

#include <cstdint>
#include <vector>

#include "game/model/bounding_box.h"
#include "game/model/model_object.h"
#include "game/world/world_file.h"

class CTexture;

class CSubtileModel : public CModelObject {
 public:
  // Heights between minHeight and maxHeight (world units) span the raw range 0-65535.
  CSubtileModel(int stX, int stZ, int tx, int tz, _SubtileHeightData* heights, float maxHeight, float minHeight,
                int id);
  ~CSubtileModel() override;
  CSubtileModel(const CSubtileModel&) = delete;
  CSubtileModel& operator=(const CSubtileModel&) = delete;

  CBoundingBox* getBounds() override { return &bBox; }
  // The lowest and highest world y of its points (low is the higher ground).
  void getMinMaxHeight(float* low, float* high) const;
  // Raw height of point (px, pz), 0-55 each.
  uint16_t rawHeight(int px, int pz) const;

  int32_t stX, stZ;                // place in its tile, 0-3
  int32_t tx, tz;                  // its tile's place in the world
  float stXPos, stZPos;            // offset in the tile (world units)
  float txPos, tzPos;              // the tile's origin
  _SubtileHeightData* heightData;  // in the loaded world file
  int32_t id;
  CBoundingBox bBox;
  CBoundingBox terrainBBox;
  std::vector<void*> objectList;  // per object type: its placement records here, or null
  CTexture* terrainBitmap;        // owned

  static int32_t gridSize;     // world units between height points
  static int32_t subtileSize;  // 56 x gridSize
  static int32_t tileSize;     // 4 x subtileSize
  static int32_t numObjects;
  static int32_t firstObjectId;
  static CTexture* detailBitmap;  // shared; the first subtile destroyed frees it
};

// Reads raw height (px, pz) of a subtile's rows in place.
uint16_t subtileRawHeight(const _SubtileHeightData* heights, int px, int pz);
