// The records of a world file that the terrain reads and qmbuild writes
// (docs/formats.md, "World files"): the header sub-file's fixed part, the
// object placement and trackside camera records that follow it, the height
// tiles and the terrain-type block. All little-endian; a world file is a
// master-file container (game/model/master_file_layout.h) whose labels are
// listed below.
//
// Readers take these records out of the loaded image with memcpy: the image
// is read in place and never written.
#pragma once

#include <cstddef>
#include <cstdint>

namespace world_file {

// Labels of a world file (those the terrain reads, and the ones beside them).
constexpr unsigned int kLabelHeader = 0;   // 0: header, 1: object type records, 2: track bonuses
constexpr unsigned int kLabelTiles = 1;    // tile t: its height block
constexpr unsigned int kLabelShared = 2;   // detail bitmap, sky geometry, map bitmap
constexpr unsigned int kLabelBitmaps = 3;  // subtile i: its terrain bitmap
constexpr unsigned int kLabelTypes = 4;    // 0: the terrain-type block
constexpr unsigned int kLabelLowDetail = 5;
constexpr unsigned int kLabelOffTile = 6;
constexpr unsigned int kLabelArena = 7;
constexpr unsigned int kLabelCount = 8;  // the labels a terrain-only world file has

constexpr int kMaxTiles = 16;
constexpr int kSubtilesPerTile = 16;      // 4 x 4, row (z) major
constexpr int kPointsPerSubtile = 56;     // height points a side
constexpr int kPointsPerTile = 224;       // 4 x 56
constexpr int kPointsPerWorld = 896;      // a full 4 x 4-tile world
constexpr uint16_t kTileMapEnd = 0xFFFF;  // either member ends the tile map

// Byte offset of point (px, pz) of subtile (stX, stZ) in its tile.
constexpr uint32_t heightOffset(int stX, int stZ, int px, int pz) {
  return static_cast<uint32_t>((stZ * 4 + stX) * 7168 + pz * 128 + 16 + px * 2);
}

// The terrain-type block: a look-up table of 256 cells x 112 rows of u32
// offsets into the run data, then runs of {u8 count, u8 type}.
constexpr int kTypeCells = 256;  // 16 x 16
constexpr int kTypeCellSide = 16;
constexpr int kTypeSamples = 112;             // samples a cell side
constexpr uint32_t kTypeLookBytes = 0x1C000;  // 256 x 112 x 4
static_assert(kTypeLookBytes == kTypeCells * kTypeSamples * 4, "the look-up table");

}  // namespace world_file

// The header's fixed part; object placement blocks follow it at byte 80.
struct _wlb_file {
  uint16_t worldMap[world_file::kMaxTiles][2];  // {tile x, tile z}, row by row
  float scaleY;                                 // height range: raw h is world y = -(h x scaleY / 655.35)
  float scaleXZ;                                // world units per grid step (a whole number)
  uint8_t numObjects;                           // object types
  uint8_t worldType;                            // 0-5: the world's colour
  uint8_t pad[6];
};
static_assert(sizeof(_wlb_file) == 80, "the header's fixed part is 80 bytes");
static_assert(offsetof(_wlb_file, scaleY) == 64 && offsetof(_wlb_file, numObjects) == 72, "header offsets");

// One placed object: position (x, y, z, w) and orientation quaternion, world units.
struct _obj_layout {
  float position[4];
  float orientation[4];
};
static_assert(sizeof(_obj_layout) == 32, "a placement record is 32 bytes");
// Each placement block starts with this header; its first word is the record count.
constexpr uint32_t kPlacementBlockHeaderBytes = 16;

// A trackside camera; the list ends with a record of camType 0, which belongs to it.
struct CAM_INFO {
  float camPos[4];
  float camDir[4];
  int32_t camType;
  uint8_t unused[12];
};
static_assert(sizeof(CAM_INFO) == 48, "a camera record is 48 bytes");

// One row of 56 height points: a 16-byte transfer tag for the renderer, then the raw heights.
struct _StripHeightData {
  uint8_t viftag[16];
  uint16_t col[world_file::kPointsPerSubtile];
};
static_assert(sizeof(_StripHeightData) == 128, "a height row is 128 bytes");

struct _SubtileHeightData {
  _StripHeightData row[world_file::kPointsPerSubtile];
};
static_assert(sizeof(_SubtileHeightData) == 7168, "a subtile's heights are 7168 bytes");

struct _TileData {
  _SubtileHeightData height[world_file::kSubtilesPerTile];  // subtile (stX, stZ) at stZ x 4 + stX
};
static_assert(sizeof(_TileData) == 114688, "a tile is 114688 bytes");

namespace world_file {

// The tiles listed in the header's tile map: up to the first entry with a 0xFFFF member, at most 16.
inline int tileMapCount(const _wlb_file& h) {
  int n = 0;
  while (n < kMaxTiles && h.worldMap[n][0] != kTileMapEnd && h.worldMap[n][1] != kTileMapEnd) ++n;
  return n;
}
// Tiles a side of a square world of `tiles` tiles (an empty map is one tile a side); 0 for any other count.
inline int tilesASide(int tiles) { return tiles == 16 ? 4 : tiles == 9 ? 3 : tiles == 4 ? 2 : tiles == 0 ? 1 : 0; }

}  // namespace world_file
