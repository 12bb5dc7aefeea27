// The object placement blocks of a world file's header sub-file
// (docs/formats.md, "Object placements"), for qmbuild's tracks and the tests.
//
// For every object type 0 .. numTypes - 1, every tile in tile-map order (row
// by row) and every subtile of it, row (z) then column (x): a 16-byte block
// header whose first u32 is the record count (12 zero bytes follow), then
// that many 32-byte `_obj_layout` records. A record goes into the subtile
// that holds its (x, z); its fourth position word (the marker) is written 0
// and its quaternion scalar first. Records keep their given order within a
// block.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/world/world_file.h"

struct Placement {
  int type = 0;
  _obj_layout record{};
};

// The record of an object at model position (x, y, z) (world units, y down)
// turned by the unit quaternion q = (scalar, x, y, z); marker 0.
_obj_layout placementRecord(float x, float y, float z, std::array<float, 4> q = {1.0f, 0.0f, 0.0f, 0.0f});

// The subtile number (tile t x 16 + subtile z x 4 + subtile x, t = tile z x
// side + tile x) holding world (x, z) in a world of `tilesASide` tiles a side
// and grid step `gridSize`; -1 outside the world.
int placementSubtile(int tilesASide, int gridSize, double x, double z);

// Appends the blocks of records already sorted by type and subtile:
// bySubtile[type][subtile] (missing entries are empty blocks) for `numTypes`
// types and `subtiles` subtiles. False and a reason, nothing appended, when
// a list names a type or subtile beyond those.
bool placementWriteSubtileBlocks(int numTypes, int subtiles,
                                 const std::vector<std::vector<std::vector<_obj_layout>>>& bySubtile,
                                 std::vector<uint8_t>& out, std::string* error);

// Appends the blocks of `placements`, each record in the subtile holding its
// x and z. False and a reason, nothing appended, for a type outside
// 0 .. numTypes - 1 or a record outside the world.
bool placementWriteBlocks(int tilesASide, int gridSize, int numTypes, const std::vector<Placement>& placements,
                          std::vector<uint8_t>& out, std::string* error);
