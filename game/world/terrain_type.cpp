/*
 * Answers what the ground is at a world point by finding its row in a look-up table and walking
 * that row's runs of byte pairs. `setPointer` takes a block only after `terrainTypeBlockFault` has
 * walked each row with bounds tests; `getTypeAtPoint` repeats the walk without them and relies on
 * that check.
 */
#include "game/world/terrain_type.h"

#include <cmath>
#include <cstring>

#include "engine/base/device_table.h"
#include "game/model/model.h"
#include "game/world/subtile_model.h"
#include "game/world/world_file.h"
#include "game/world/world_model.h"

using namespace world_file;

CTerrainType* CTerrainType::terrainTypeInstance = nullptr;

namespace {

constexpr int kLastColumn = kTypeSamples - 1;

uint32_t lookEntry(const void* block, int i) {
  uint32_t w;
  std::memcpy(&w, static_cast<const uint8_t*>(block) + 4 * i, 4);
  return w;
}

// How the map is stretched over worlds smaller than 4 x 4 tiles.
float mapScale() {
  const CWorldModel* world = currentWorldModel();
  const int tiles = world != nullptr ? world->numTiles : 0;
  // The map is 16 cells of 56 points, 896 a side: a 3 x 3 world has 672 points and 672 x 4/3 =
  // 896, a 2 x 2 world 448 x 2 = 896.
  if (tiles == 9) return 1.3333334f;
  if (tiles == 4) return 2.0f;
  return 1.0f;
}

}  // namespace

const char* terrainTypeBlockFault(const void* block, int64_t length) {
  if (block == nullptr || length < static_cast<int64_t>(kTypeLookBytes))
    return "the terrain-type block is shorter than its look-up table";
  const auto* runs = static_cast<const uint8_t*>(block) + kTypeLookBytes;
  const uint64_t runBytes = static_cast<uint64_t>(length) - kTypeLookBytes;
  for (int i = 0; i < kTypeCells * kTypeSamples; ++i) {
    uint64_t at = lookEntry(block, i);
    if (at + 2 > runBytes) return "a terrain-type row starts past the end of its block";
    int sum = runs[at];
    // The first bytes of the pairs add up: 40, 30 and 41 give 40, 70 and 111, which ends the row.
    // A byte of 0 still moves `at` on, so the walk cannot hang.
    while (sum < kLastColumn) {
      at += 2;
      if (at + 2 > runBytes) return "a terrain-type row ends before column 111";
      sum += runs[at];
    }
  }
  return nullptr;
}

CTerrainType* CTerrainType::getInstance() {
  if (terrainTypeInstance == nullptr) terrainTypeInstance = new CTerrainType();
  return terrainTypeInstance;
}

CTerrainType::~CTerrainType() {
  if (terrainTypeInstance == this) terrainTypeInstance = nullptr;
}

void CTerrainType::setPointer(void* block, int64_t length) {
  // Cleared first, so that a refused block leaves the map empty rather than on the old one.
  lookTable = nullptr;
  rawData = nullptr;
  if (block == nullptr) return;
  if (const char* fault = terrainTypeBlockFault(block, length)) {
    x_printf("CTerrainType: the terrain-type block is refused: %s\n", fault);
    return;
  }
  lookTable = static_cast<const uint32_t*>(block);
  rawData = static_cast<const uint8_t*>(block) + kTypeLookBytes;
}

int CTerrainType::getTypeAtPoint(float x, float z) {
  if (lookTable == nullptr || CSubtileModel::gridSize <= 0) return outOfBounds;
  const float g = static_cast<float>(CSubtileModel::gridSize);
  const float scale = mapScale();
  const float gx = x / g * scale;
  const float gz = z / g * scale;
  // Far outside (or not a number): no cell; keeps the conversions below defined.
  if (!(std::fabs(gx) < 1.0e6f && std::fabs(gz) < 1.0e6f)) return outOfBounds;
  const int column = static_cast<int>(gx / 56.0f);
  const int cellRow = static_cast<int>(gz / 56.0f);
  // Two samples per point make 112 to a cell: a `gz` of 100 is cell row 1 and row 200 % 112 = 88.
  // A `gz` of -30 truncates to cell row 0, but its row, -60, turns it away.
  const int row = static_cast<int>(2.0f * gz) % kTypeSamples;
  const int sample = static_cast<int>(2.0f * gx) % kTypeSamples;
  // A cell column past either edge would otherwise name a cell of another row.
  if (column < 0 || column >= kTypeCellSide || cellRow < 0 || cellRow >= kTypeCellSide || row < 0) return outOfBounds;
  const int cell = column + kTypeCellSide * cellRow;
  uint32_t at;
  std::memcpy(&at, reinterpret_cast<const uint8_t*>(lookTable) + 4 * (cell * kTypeSamples + row), 4);
  // A column at a run's cumulative end still belongs to that run.
  int sum = rawData[at];
  // A sample is at most 111, the sum each row was checked to reach, so the walk stops inside the
  // block.
  while (sum < sample) {
    at += 2;
    sum += rawData[at];
  }
  return rawData[at + 1];
}

int CTerrainType::getCheckPoint(float x, float z) {
  const int code = getTypeAtPoint(x, z);
  // Codes are bytes, so the highest checkpoint is 255 - 128 = 127 and 255 cannot be mistaken for
  // one.
  return code >= checkpoint0 ? code - checkpoint0 : 255;
}
