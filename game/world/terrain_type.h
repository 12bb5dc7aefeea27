// CTerrainType: what the ground is at a point of the track (the `TypeList`
// codes: surfaces, wet and off-track surfaces, special zones, checkpoints),
// read from the world file's terrain-type block in place. The block maps
// the whole world, whatever its tile count, as 16 x 16 cells of 112 x 112
// samples; each sample row is a run-length list (docs/formats.md).
//
// One instance per race (getInstance creates it; deleting it clears the
// pointer). The block is not owned. A block that fails its check is not
// taken: the map then answers `outOfBounds` (127) everywhere, as it does for
// points outside the map.
#pragma once

#include <cstdint>

enum TypeList : uint8_t {
  hardpack = 0,
  cement = 1,
  loam = 2,
  clay = 3,
  sand = 4,
  grass = 5,
  gravel = 6,
  oil = 7,
  wetstuff = 29,
  wetHardpack = 30,
  wetCement = 31,
  wetLoam = 32,
  wetClay = 33,
  wetSand = 34,
  wetGrass = 35,
  wetGravel = 36,
  offtrack = 58,
  offHardpack = 59,
  offCement = 60,
  offLoam = 61,
  offClay = 62,
  offSand = 63,
  offGrass = 64,
  offGravel = 65,
  offOil = 66,
  offwet = 87,
  offwetHardpack = 88,
  offwetCement = 89,
  offwetLoam = 90,
  offwetClay = 91,
  offwetSand = 92,
  offwetGrass = 93,
  offwetGravel = 94,
  special = 108,
  crash_end = 109,
  crash_begin = 110,
  jump_skill4 = 111,
  jump_skill3 = 112,
  jump_skill2 = 113,
  preload4 = 114,
  preload3 = 115,
  preload2 = 116,
  landing4 = 117,
  landing3 = 118,
  landing2 = 119,
  landingStrip = 120,
  nitroOK = 121,
  aiPreLoad = 122,
  jumpLand = 123,
  holeShot = 124,
  obsolete = 125,
  autoCrash = 126,
  outOfBounds = 127,
  checkpoint0 = 128,  // 128 + n is checkpoint n
};

// Why a terrain-type block of `length` bytes cannot be read, or null: it
// must hold the look-up table, and every row's runs must lie in the block
// and reach column 111.
const char* terrainTypeBlockFault(const void* block, int64_t length);

class CTerrainType {
 public:
  ~CTerrainType();

  static CTerrainType* getInstance();
  static CTerrainType* terrainTypeInstance;

  // Takes the block when it passes terrainTypeBlockFault, else prints why and
  // takes none; null takes none.
  void setPointer(void* block, int64_t length);
  // The code at world (x, z); 127 outside the map or without a block.
  int getTypeAtPoint(float x, float z);
  // The checkpoint number n at (x, z), or 255 for a code below 128.
  int getCheckPoint(float x, float z);

  const uint32_t* lookTable = nullptr;  // in the world file
  const uint8_t* rawData = nullptr;     // the run data, 0x1C000 bytes on

 private:
  CTerrainType() = default;
};
