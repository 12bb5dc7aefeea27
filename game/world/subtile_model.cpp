/*
 * Reads one subtile's raw heights straight from the loaded tile and turns them into bounding boxes
 * and offsets in world units. The constructor relies on the grid statics being set beforehand, and
 * it writes the shared height scale before scanning the heights, because `getMinMaxHeight`
 * multiplies by it.
 */
#include "game/world/subtile_model.h"

#include <cstring>

#include "game/model/texture.h"
#include "game/world/world_model.h"

int32_t CSubtileModel::gridSize = 0;
int32_t CSubtileModel::subtileSize = 0;
int32_t CSubtileModel::tileSize = 0;
int32_t CSubtileModel::numObjects = 0;
int32_t CSubtileModel::firstObjectId = 0;
CTexture* CSubtileModel::detailBitmap = nullptr;

uint16_t subtileRawHeight(const _SubtileHeightData* heights, int px, int pz) {
  uint16_t raw;
  // The offset is taken for subtile (0, 0) because `heights` already points at this subtile's own
  // rows; the byte copy makes no demand on alignment.
  std::memcpy(&raw, reinterpret_cast<const uint8_t*>(heights) + world_file::heightOffset(0, 0, px, pz), sizeof raw);
  return raw;
}

CSubtileModel::CSubtileModel(int stX_, int stZ_, int tx_, int tz_, _SubtileHeightData* heights, float maxHeight,
                             float minHeight, int id_)
    : stX(stX_), stZ(stZ_), tx(tx_), tz(tz_), heightData(heights), id(id_), terrainBitmap(nullptr) {
  // Raw 65535 comes out as -100 times the height range: a range of 140 gives y -14000.
  CWorldModel::scaleHeight = -(maxHeight - minHeight) / 655.35f;
  const float g = static_cast<float>(gridSize);
  // A tile is 4 x 56 = 224 points wide: with a grid of 10, subtile 2 of tile 1 spans x 3360 to
  // 3920.
  const float minX = 224.0f * g * static_cast<float>(tx) + 56.0f * g * static_cast<float>(stX);
  const float maxX = 224.0f * g * static_cast<float>(tx) + 56.0f * g * static_cast<float>(stX + 1);
  const float minZ = 224.0f * g * static_cast<float>(tz) + 56.0f * g * static_cast<float>(stZ);
  const float maxZ = 224.0f * g * static_cast<float>(tz) + 56.0f * g * static_cast<float>(stZ + 1);
  float low = 0.0f, high = 0.0f;
  getMinMaxHeight(&low, &high);
  terrainBBox.setBoundingBox(minX, low - 10.0f, minZ, maxX, high + 10.0f, maxZ);
  // The culling box reaches far above the ground, toward negative y.
  bBox.setBoundingBox(minX, low - 2500.0f, minZ, maxX, high + 10.0f, maxZ);
  stXPos = static_cast<float>(stX * subtileSize);
  stZPos = static_cast<float>(stZ * subtileSize);
  txPos = static_cast<float>(tx * tileSize);
  tzPos = static_cast<float>(tz * tileSize);
}

CSubtileModel::~CSubtileModel() {
  delete terrainBitmap;
  delete detailBitmap;
  // Nulled so that the next subtile's delete finds null and does nothing.
  detailBitmap = nullptr;
}

uint16_t CSubtileModel::rawHeight(int px, int pz) const { return subtileRawHeight(heightData, px, pz); }

void CSubtileModel::getMinMaxHeight(float* low, float* high) const {
  uint16_t lo = 0xFFFF, hi = 0;
  for (int pz = 0; pz < world_file::kPointsPerSubtile; ++pz) {
    for (int px = 0; px < world_file::kPointsPerSubtile; ++px) {
      const uint16_t raw = rawHeight(px, pz);
      if (raw < lo) lo = raw;
      if (raw > hi) hi = raw;
    }
  }
  // With the negative scale the largest raw height is the smallest y.
  const float a = static_cast<float>(hi) * CWorldModel::scaleHeight;
  // With a scale of -0.1, raw heights 1000 to 3000 give low -300 and high -100.
  const float b = static_cast<float>(lo) * CWorldModel::scaleHeight;
  *low = a < b ? a : b;
  *high = a < b ? b : a;
}
