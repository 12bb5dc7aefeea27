// The low-detail terrain blocks of a world file (label 5, one per subtile):
// engine geometry blocks whose one material's batches lie where the edge
// strips' walk finds them and carry the VIF codes that feed them to the
// terrain programs (docs/formats.md, "Low-detail terrain block").
//
// Batch at `at` (16-byte aligned): a record {bytes from its end to the next
// batch, bytes from its end to the vertices, bytes from its end to the call,
// UNPACK V4-8 unsigned TOPS-relative NUM 4 + 4g + n ADDR 0}; {u32 tag count
// g, u32 vertices n, 0, 0}; g GIF tags (NLOOP = the strip's vertices); the n
// vertices, 4 bytes each {column, height's low byte, row, height's high
// byte}; then the call MSCAL 1 and zero words up to the next batch, which
// starts at the next 16-byte boundary at least 4 bytes on. The first batch
// is at 0xC0 (the walk starts at 0xB0); the batch count is the u32 at 0xA8.
#pragma once

#include <cstdint>
#include <functional>

namespace low_detail {

constexpr uint32_t kBatchCountAt = 0xA8, kWalkStart = 0xB0;
constexpr uint32_t kMaxTagsPerBatch = 16, kMaxStripVerts = 100, kMaxUnpackVectors = 256;
constexpr uint32_t kCallCode = 0x14000001u;  // MSCAL 1
constexpr uint64_t nextBatch(uint64_t end) { return (end + 4 + 15) & ~uint64_t{15}; }
// The record's UNPACK: V4-8, unsigned, TOPS-relative, address 0.
constexpr uint32_t unpackCode(uint32_t vectors) { return 0x6E000000u | (vectors & 0xFF) << 16 | 0x4000u | 0x8000u; }

// Walks the batches of a block of `size` bytes and calls `vertex` with each
// vertex's four bytes; null when the walk stays inside the block and every
// batch is as laid out above (1-16 tags, strips of 1-100 vertices, columns and
// rows 0-55, its codes in place), else the rule broken (nothing read past
// the end).
const char* walk(const uint8_t* block, uint64_t size, const std::function<void(const uint8_t* vertex)>& vertex);

// The whole check a loader makes: geoValidate, the walk, and the edges the
// edge strips take from it: top and bottom 2-57 vertices (with the right
// neighbour's corner), left and right 2-56, each reaching its corner.
const char* blockFault(const uint8_t* block, uint64_t size, bool rightNeighbour);

// Whether subtile n (tile by tile, 16 a tile, tiles row by row) of a world
// `width` tiles wide and `depth` deep has a right neighbour.
bool hasRightNeighbour(int n, int width, int depth);

}  // namespace low_detail
