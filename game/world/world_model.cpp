/*
 * Answers height, normal, triangle and colour queries on the loaded terrain. A position is split
 * into tile, subtile and point, and the raw 16-bit height found there is multiplied by
 * scaleHeight. Point queries go through findSubtile, which remembers the last subtile it looked
 * up; cornerRaw and getLocationPixelColor read that memory, so findSubtile must have succeeded for
 * the same position first. Area and row queries look their tiles up afresh and leave the memory
 * alone.
 */
#include "game/world/world_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/base/scalar_math.h"
#include "engine/base/vector_matrix.h"
#include "game/model/model.h"
#include "game/model/texture.h"
#include "game/world/static_rigid_object.h"
#include "game/world/subtile_model.h"

using namespace world_file;

// These two are static while the indices they belong to are members. A new model starts with
// indices of -1, which no lookup produces, so its first lookup refills both.
_SubtileHeightData* CWorldModel::lastSubtileHeightDataPtr = nullptr;
CSubtileModel* CWorldModel::lastSubtileModel = nullptr;
// Corner k of layout l is cell corner (triLayoutX[l][k], triLayoutZ[l][k]).
const int32_t CWorldModel::triLayoutX[4][3] = {{0, 1, 0}, {1, 0, 1}, {0, 1, 1}, {0, 1, 0}};
// Layouts 0 and 1 are the two sides of the diagonal from (1,0) to (0,1): layout 0 is (0,0), (1,0),
// (0,1) and layout 1 is (1,1), (0,1), (1,0). Layouts 2 and 3 are the two sides of the diagonal
// from (0,0) to (1,1).
const int32_t CWorldModel::triLayoutZ[4][3] = {{0, 0, 1}, {1, 1, 0}, {0, 0, 1}, {0, 1, 1}};

float CWorldModel::scaleHeight = 0.0f;
int32_t CWorldModel::worldWidthInTiles = 1;
int32_t CWorldModel::worldDepthInTiles = 1;
int32_t CWorldModel::worldWidth = 0;
int32_t CWorldModel::worldDepth = 0;
int32_t CWorldModel::worldType = 0;
float CWorldModel::worldRGBA[4] = {0.0f, 0.0f, 0.0f, 0.0f};
uint32_t CWorldModel::terrainLod1DepthSquared = 0;
uint32_t CWorldModel::terrainLod2DepthSquared = 0;
uint32_t CWorldModel::terrainFarClipDepthSquared = 0;
int32_t CWorldModel::bonus1Count = 0;

namespace {

// Whether a coordinate truncates to an int without overflow (a NaN does not).
bool truncatable(float v) { return v > -1.0e9f && v < 1.0e9f; }

// Subtile (1, 2) is entry 2 x 4 + 1 = 9, 64512 bytes into the tile. Nothing is checked here: the
// tile must not be null and both indices must be 0 to 3.
const _SubtileHeightData* subtileRows(const _TileData* tile, int stX, int stZ) {
  return reinterpret_cast<const _SubtileHeightData*>(reinterpret_cast<const uint8_t*>(tile) +
                                                     (stZ * 4 + stX) * sizeof(_SubtileHeightData));
}

qmVector3d point(float x, float y, float z) {
  qmVector3d v(x, y, z);
  v.pad = 1.0f;
  return v;
}

}  // namespace

CWorldModel::CWorldModel()
    : worldMap(nullptr),
      tileData{},
      numTiles(0),
      lastSubtileX(-1),
      lastSubtileZ(-1),
      lastXSubtile(-1),
      lastZSubtile(-1),
      lastXTile(-1),
      lastZTile(-1),
      quadTree(nullptr),
      collisionObjects{} {}

CWorldModel::~CWorldModel() {
  gateObjects.clear();
  bonus1Count = 0;
  if (quadTree != nullptr) {
    CWorldQuadTree f;
    CWorldTree::DelTree(quadTree, f);
    quadTree = nullptr;
  }
  for (auto& row : collisionObjects) {
    for (CPhysStaticRigidObject*& o : row) {
      delete o;  // clears its record's bit
      o = nullptr;
    }
  }
  stmList.clear();
  // The statics outlive the object, so they must not keep pointing into its tiles and subtiles.
  lastSubtileHeightDataPtr = nullptr;
  lastSubtileModel = nullptr;
}

// Null for a tile outside the world or not loaded. Each coordinate is tested on its own because an
// index alone would wrap: in a 3 x 3 world tile (3, 0) would come out as index 3, which is tile
// (0, 1).
_TileData* CWorldModel::tileAt(int tileX, int tileZ) const {
  if (tileX < 0 || tileZ < 0 || tileX >= worldWidthInTiles || tileZ >= worldDepthInTiles) return nullptr;
  const int index = tileX + tileZ * worldWidthInTiles;
  return index < numTiles && index < kMaxTiles ? tileData[index] : nullptr;
}

// In a world two tiles wide, tile (1, 0) and subtile (2, 3) give 16 + 12 + 2 = 30. Only the final
// index is tested, so callers first make sure that tileAt finds the tile.
CSubtileModel* CWorldModel::subtileAt(int tileX, int tileZ, int stX, int stZ) const {
  const std::size_t index =
      static_cast<std::size_t>((tileX + tileZ * worldWidthInTiles) * kSubtilesPerTile + stZ * 4 + stX);
  return index < stmList.size() ? stmList[index] : nullptr;
}

bool CWorldModel::findSubtile(int x, int z, int& X, int& Z) {
  const int size = CSubtileModel::subtileSize;
  // Negative input is refused before dividing, because integer division rounds toward zero and
  // would put -1 in subtile 0. The size test prevents a division by zero.
  if (x < 0 || z < 0 || size <= 0) return false;
  X = x / size;
  Z = z / size;
  if (X != lastSubtileX || Z != lastSubtileZ) {
    lastXTile = X / 4;
    lastZTile = Z / 4;
    // With subtileSize 560 and tileSize 2240, x = 3000 gives X = 5, tile 1 and subtile (3000 -
    // 2240) / 560 = 1.
    lastXSubtile = (x - lastXTile * CSubtileModel::tileSize) / size;
    lastZSubtile = (z - lastZTile * CSubtileModel::tileSize) / size;
    lastSubtileX = X;
    lastSubtileZ = Z;
    const _TileData* tile = tileAt(lastXTile, lastZTile);
    lastSubtileHeightDataPtr =
        tile != nullptr ? const_cast<_SubtileHeightData*>(subtileRows(tile, lastXSubtile, lastZSubtile)) : nullptr;
    lastSubtileModel = tile != nullptr ? subtileAt(lastXTile, lastZTile, lastXSubtile, lastZSubtile) : nullptr;
  }
  // A miss is remembered as null pointers, so asking again for the same place outside the world
  // fails again without a new lookup.
  return lastSubtileHeightDataPtr != nullptr && lastSubtileModel != nullptr;
}

// col and row run from 0 to 56, where 56 means the first point of the next subtile: col 56 in
// subtile 3 of tile 0 is col 0 of subtile 0 in tile 1. At the world's far edge there is no next
// tile, so the call fails and getLocation finds no triangle in the last row or column of cells.
bool CWorldModel::cornerRaw(int col, int row, uint16_t& raw) const {
  const _SubtileHeightData* rows = lastSubtileHeightDataPtr;
  if (col == kPointsPerSubtile || row == kPointsPerSubtile) {
    int stX = lastXSubtile, stZ = lastZSubtile, tileX = lastXTile, tileZ = lastZTile;
    if (col == kPointsPerSubtile) {
      col = 0;
      if (++stX == 4) stX = 0, ++tileX;
    }
    if (row == kPointsPerSubtile) {
      row = 0;
      if (++stZ == 4) stZ = 0, ++tileZ;
    }
    const _TileData* tile = tileAt(tileX, tileZ);
    if (tile == nullptr) return false;
    rows = subtileRows(tile, stX, stZ);
  }
  raw = subtileRawHeight(rows, col, row);
  return true;
}

int CWorldModel::getLocation(qmVector3d* tri, int x, int z) {
  int X = 0, Z = 0;
  if (!findSubtile(x, z, X, Z)) return 0;
  const int g = CSubtileModel::gridSize;
  const int originX = X * CSubtileModel::subtileSize, originZ = Z * CSubtileModel::subtileSize;
  const int cx = (x - originX) / g, cz = (z - originZ) / g;
  const int fx = x - (originX + cx * g), fz = z - (originZ + cz * g);
  // The split diagonal alternates from row to row.
  int layout;
  // With g = 10, fx = 3 and fz = 4, an even row gives 7 < 10, layout 0; an odd row fails 4 < 3,
  // layout 3. A point exactly on the diagonal goes to layout 1 or 3.
  if (cz % 2 == 0) {
    layout = fx + fz < g ? 0 : 1;
  } else {
    layout = fz < fx ? 2 : 3;
  }
  // Corners are collected here first, so a failed one leaves tri untouched.
  qmVector3d corners[3];
  for (int k = 0; k < 3; ++k) {
    const int col = cx + triLayoutX[layout][k], row = cz + triLayoutZ[layout][k];
    uint16_t raw = 0;
    if (!cornerRaw(col, row, raw)) return 0;
    corners[k] = point(static_cast<float>(originX + col * g), static_cast<float>(raw) * scaleHeight,
                       static_cast<float>(originZ + row * g));
  }
  for (int k = 0; k < 3; ++k) tri[k] = corners[k];
  return 1;
}

// A result of 0 can be a real height or a position off the terrain; getHeightAndNormalAt tells
// them apart by its return value.
float CWorldModel::getHeightAt(float x, float z) {
  float height = 0.0f;
  qmVector3d normal;
  return getHeightAndNormalAt(x, z, height, normal) ? height : 0.0f;
}

int CWorldModel::getHeightAndNormalAt(float x, float z, float& height, qmVector3d& normal) {
  qmVector3d tri[3];
  // The range tests come first because converting a NaN or an oversized float to int is undefined.
  // On failure height is 0 and normal is left as it was.
  if (!truncatable(x) || !truncatable(z) || !getLocation(tri, static_cast<int>(x), static_cast<int>(z))) {
    height = 0.0f;
    return 0;
  }
  // The triangle was picked with whole-unit coordinates, but the height is asked for at the exact
  // x and z.
  _vector3d p = {x, 0.0f, z};
  float n[4];
  ovMathVectorTriNormalAndPoint(&height, n, &tri[0], &tri[1], &tri[2], &p);
  normal.x = n[0];
  normal.y = n[1];
  normal.z = n[2];
  normal.pad = n[3];
  return 1;
}

// Positions and sizes are in grid points, and out advances by cols + skip per row, so a block can
// land inside a wider array. All tests come before the first write, so a return of 0 leaves out
// untouched.
int CWorldModel::getAreaHeightsWithinSubtile(int gx, int gz, int cols, int rows, int skip, float* out) {
  if (gx < 0 || gz < 0 || cols < 0 || rows < 0 || skip < 0) return 0;
  // For gx = 300: tile 1, then 300 % 224 = 76 gives subtile 1, and 300 % 56 = 20 is the point in
  // it.
  const int tileX = gx / kPointsPerTile, tileZ = gz / kPointsPerTile;
  const int stX = gx % kPointsPerTile / kPointsPerSubtile, stZ = gz % kPointsPerTile / kPointsPerSubtile;
  const int px = gx % kPointsPerSubtile, pz = gz % kPointsPerSubtile;
  // A block leaving its subtile would read past the subtile's rows.
  if (px + cols > kPointsPerSubtile || pz + rows > kPointsPerSubtile) return 0;
  const _TileData* tile = tileAt(tileX, tileZ);
  if (tile == nullptr || subtileAt(tileX, tileZ, stX, stZ) == nullptr) return 0;
  const _SubtileHeightData* h = subtileRows(tile, stX, stZ);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) *out++ = static_cast<float>(subtileRawHeight(h, px + c, pz + r)) * scaleHeight;
    out += skip;
  }
  return 1;
}

int CWorldModel::getAreaTris(float x, float z, float sizeX, float sizeZ, qmVector3d* out, int capacity, int& nx,
                             int& nz) {
  nx = nz = 0;
  const int g = CSubtileModel::gridSize;
  if (g <= 0) return 0;
  const float gf = static_cast<float>(g);
  // Points are one more than cells: a size of 25 on a grid of 10 gives 3 cells and 4 points.
  const float spanX = x_ceil(sizeX / gf) + 1.0f, spanZ = x_ceil(sizeZ / gf) + 1.0f;
  // Written as negated ranges so that a NaN span is refused too; a span of at least 2 means at
  // least one cell.
  if (!truncatable(x / gf) || !truncatable(z / gf) || !(spanX >= 2.0f && spanX < 1.0e6f) ||
      !(spanZ >= 2.0f && spanZ < 1.0e6f))
    return 0;
  const int gx0 = static_cast<int>(x / gf), gz0 = static_cast<int>(z / gf);
  const int px = static_cast<int>(spanX), pz = static_cast<int>(spanZ);  // points a side
  const int64_t cells = int64_t{px - 1} * (pz - 1);
  // Capacity counts vertices, six to a cell. The count is 64-bit because two spans just under a
  // million would overflow an int, and testing it here also bounds the height array allocated
  // next.
  if (gx0 < 0 || gz0 < 0 || 6 * cells > capacity) return 0;

  // Heights row-major, row length px, gathered in up to four pieces split at subtile borders.
  std::vector<float> heights(static_cast<std::size_t>(px) * static_cast<std::size_t>(pz));
  const int ox = gx0 % kPointsPerSubtile, oz = gz0 % kPointsPerSubtile;
  // Starting at point 50 with 10 points, the first piece takes 6 and the remaining 4 begin the
  // next subtile.
  const int px1 = std::min(ox + px, kPointsPerSubtile) - ox;
  const int pz1 = std::min(oz + pz, kPointsPerSubtile) - oz;
  struct Piece {
    int col, row, cols, rows;
  };
  // One border per direction is handled: if the rest is longer than 56 points,
  // getAreaHeightsWithinSubtile refuses that piece and the whole call returns 0.
  std::vector<Piece> pieces = {{0, 0, px1, pz1}};
  if (px1 < px) pieces.push_back({px1, 0, px - px1, pz1});
  if (pz1 < pz) pieces.push_back({0, pz1, px1, pz - pz1});
  if (px1 < px && pz1 < pz) pieces.push_back({px1, pz1, px - px1, pz - pz1});
  for (const Piece& p : pieces) {
    if (!getAreaHeightsWithinSubtile(gx0 + p.col, gz0 + p.row, p.cols, p.rows, px - p.cols,
                                     &heights[static_cast<std::size_t>(p.row * px + p.col)]))
      return 0;
  }

  // Every row splits along the same diagonal, from (i, j + 1) to (i + 1, j).
  auto vertex = [&](int i, int j) {
    return point(static_cast<float>((gx0 + i) * g), heights[static_cast<std::size_t>(j * px + i)],
                 static_cast<float>((gz0 + j) * g));
  };
  // The two triangles of a cell wind in opposite directions, so vertex order does not give a
  // facing. The diagonal is the one getLocation uses in even rows.
  for (int j = 0; j + 1 < pz; ++j) {
    for (int i = 0; i + 1 < px; ++i) {
      *out++ = vertex(i, j);
      *out++ = vertex(i, j + 1);
      *out++ = vertex(i + 1, j);
      *out++ = vertex(i, j + 1);
      *out++ = vertex(i + 1, j);
      *out++ = vertex(i + 1, j + 1);
    }
  }
  nx = px - 1;
  nz = pz - 1;
  return nx * nz;
}

int CWorldModel::getAreaTris(CBoundingBox* box, qmVector3d* out, int capacity, int& nx, int& nz) {
  nx = nz = 0;
  const int g = CSubtileModel::gridSize;
  if (g <= 0) return 0;
  const float gf = static_cast<float>(g);
  const float x1 = x_ceil(box->maxX / gf), z1 = x_ceil(box->maxZ / gf);
  if (!truncatable(box->minX / gf) || !truncatable(box->minZ / gf) || !truncatable(x1) || !truncatable(z1)) return 0;
  const int gx0 = static_cast<int>(box->minX / gf), gz0 = static_cast<int>(box->minZ / gf);
  // The area is a square with the longer side of the box: x from 12 to 38 and z from 5 to 14 on a
  // grid of 10 span 3 and 2 cells, so both sides become 30.
  const float size = gf * static_cast<float>(std::max(static_cast<int>(x1) - gx0, static_cast<int>(z1) - gz0));
  return getAreaTris(box->minX, box->minZ, size, size, out, capacity, nx, nz);
}

// out must hold 896 floats. It is zeroed first, so a row out of range, a missing tile or the part
// beyond a narrower world reads as 0.
void CWorldModel::getRowHeights(int row, float* out) {
  std::fill(out, out + kPointsPerWorld, 0.0f);
  if (row < 0 || row >= kPointsPerWorld) return;
  const int tileZ = row / kPointsPerTile, stZ = row % kPointsPerTile / kPointsPerSubtile, pz = row % kPointsPerSubtile;
  for (int tileX = 0; tileX < 4; ++tileX) {
    const _TileData* tile = tileAt(tileX, tileZ);
    if (tile == nullptr) continue;
    for (int stX = 0; stX < 4; ++stX) {
      const _SubtileHeightData* h = subtileRows(tile, stX, stZ);
      float* at = out + tileX * kPointsPerTile + stX * kPointsPerSubtile;
      for (int p = 0; p < kPointsPerSubtile; ++p) at[p] = static_cast<float>(subtileRawHeight(h, p, pz)) * scaleHeight;
    }
  }
}

qmVector3d CWorldModel::getLocationPixelColor(qmVector3d p) {
  qmVector3d colour(0.0f, 0.0f, 0.0f);
  colour.pad = 0.0f;
  int X = 0, Z = 0;
  if (!truncatable(p.x) || !truncatable(p.z)) return colour;
  const int x = static_cast<int>(p.x), z = static_cast<int>(p.z);
  // The bitmap test may follow the pointer because findSubtile returns true only with a subtile
  // model set. Failures return black with alpha 0.
  if (!findSubtile(x, z, X, Z) || lastSubtileModel->terrainBitmap == nullptr) return colour;
  CTexture* bitmap = lastSubtileModel->terrainBitmap;
  const int span = kPointsPerSubtile * CSubtileModel::gridSize;
  // The remainder is the place within one subtile: with a span of 560, x = 700 gives 140 / 560 =
  // 0.25.
  const float u = static_cast<float>(x % span) / static_cast<float>(span);
  const float v = static_cast<float>(z % span) / static_cast<float>(span);
  // One texel each way; getPixelColor clamps at the bitmap's edges.
  const float d = bitmap->fsBitmap.width > 0 ? 1.0f / static_cast<float>(bitmap->fsBitmap.width) : 0.0f;
  const float around[8][2] = {{u + d, v},     {u - d, v},     {u, v + d},     {u, v - d},
                              {u + d, v + d}, {u + d, v - d}, {u - d, v - d}, {u - d, v + d}};
  // A running filter per channel: each sample pulls the estimate by the gain times the last difference.
  const float k = x_sin(3.14159265f / 16.0f);
  float e[3] = {0.0f, 0.0f, 0.0f}, r[3] = {0.0f, 0.0f, 0.0f};
  auto step = [&](const qmColour& s) {
    const float c[3] = {s.r, s.g, s.b};
    // Each step adds the difference kept from the sample before, so the estimate trails by one
    // sample and the sample order matters. On even ground of value c, the nine steps apply eight
    // corrections of about 0.195 and end near 0.82 c.
    for (int i = 0; i < 3; ++i) {
      e[i] = e[i] + k * r[i];
      r[i] = c[i] - e[i];
    }
  };
  for (const auto& at : around) step(bitmap->getPixelColor(at[0], at[1]));
  const qmColour centre = bitmap->getPixelColor(u, v);
  step(centre);
  colour.x = e[0];
  colour.y = e[1];
  colour.z = e[2];
  // Alpha is taken from the centre texel unfiltered.
  colour.pad = centre.a;
  return colour;
}

int CWorldModel::checkNearEdgeOfWorld(qmVector3d p) {
  const float w = static_cast<float>(worldWidthInTiles * kPointsPerTile * CSubtileModel::gridSize);
  // Width serves for both axes, which relies on a square world. Two tiles on a grid of 10 are 4480
  // units, so beyond 3980 is near the edge. The negated comparisons make a NaN count as near.
  return p.x < 500.0f || !(p.x <= w - 500.0f) || p.z < 500.0f || !(p.z <= w - 500.0f) ? 1 : 0;
}

qmVector3d CWorldModel::getWorldCenter() {
  const float w = static_cast<float>(worldWidthInTiles * kPointsPerTile * CSubtileModel::gridSize);
  // The height is a plain 0, not the terrain's height at the centre.
  return point(w / 2.0f, 0.0f, w / 2.0f);
}

CWorldModel* currentWorldModel() {
  CModel* model = CModel::modelPtr;
  // Null without a current model, and also when the object under worldId is absent or of another
  // type, so callers must test the result.
  return model != nullptr ? dynamic_cast<CWorldModel*>(model->getObject(model->worldId)) : nullptr;
}
