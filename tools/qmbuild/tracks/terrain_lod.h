// The low-detail terrain of a subtile (world file label 5): a geometry block
// whose 160-byte header and box are the geometry writer's, with one material
// whose batches lie as the terrain's edge-strip set-up walks them: the batch
// count at byte 0xA8; each batch at the next 16-byte boundary 4 bytes past
// the previous one's end (the first at 0xC0): a 16-byte sub-packet record,
// {u32 tag count g, u32 vertices, 0, 0}, g GIF tags (NLOOP the strip's vertex
// count), then the vertices right after the last tag, 4 bytes each: column,
// height's low byte, row, height's high byte, in grid steps of the subtile.
//
// The mesh samples columns and rows 0, 5, ..., 55 and joins each pair of
// sample rows by a strip of 24 vertices, three strips to a batch, with the
// grid's raw heights.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tracks {

constexpr int kLodStep = 5;
constexpr int kLodStripsPerBatch = 3;

// The block of the subtile whose point (0, 0) is grid point (gx0, gz0) of
// `raw` (row-major, `side` points a row).
std::vector<uint8_t> lowDetailBlock(const std::vector<uint16_t>& raw, int side, int gx0, int gz0, int gridSize,
                                    float scaleY);

// The edge-strip set-up's walk and checks: null when the block of `size`
// bytes gives every edge 2-57 (top, bottom) or 2-56 (left, right) vertices
// ending at the subtile's corner (x 56 on the top and bottom with a right
// neighbour, else 55; z 55 on the left and right); else the rule it breaks.
// Strips of 0 or over 100 vertices, coordinates past 55 and batches past the
// block's end are refused too.
const char* lowDetailFault(const uint8_t* block, uint64_t size, bool rightNeighbour);

// Whether subtile n (tile by tile, 16 a tile) of a world `side` tiles a side has a right neighbour.
bool hasRightNeighbour(int n, int side);

}  // namespace tracks
