// The GS's 4 MB local memory and its page/block addressing.
//
// The arena is one static array (never the engine heap) of 16384 blocks of
// 256 bytes, 32 blocks to a page. A buffer is named by its base block and its
// width in 64-pixel units; it is laid out as rows of ceil(64 x width / page
// width) pages, each page a fixed grid of blocks whose order inside the page
// interleaves the block's column and row bits, and each block a row-major
// grid of pixels. Depth formats share the layout of the colour format of their
// size. Every address is taken modulo 4 MB and every coordinate modulo 2048,
// so no access can leave the arena.
//
// Addresses are in "units": bytes for every format but the 4-bit one, whose
// units are nibbles (two pixels a byte, the left pixel in the low nibble).
// A swizzle table turns (x, y) into a unit address as row[y] + col[x]: block
// column and row bits never overlap, so the two halves simply add.
#pragma once

#include <cstdint>

// Helpers that run in the rasteriser's innermost loops are always inlined.
#define GS_HOT inline __attribute__((always_inline))

constexpr uint32_t kGsMemoryBytes = 4u << 20;
constexpr uint32_t kGsBlockBytes = 256;
constexpr uint32_t kGsPageBytes = 8192;
constexpr uint32_t kGsBlockCount = kGsMemoryBytes / kGsBlockBytes;  // 16384
constexpr uint32_t kGsCoordLimit = 2048;                            // coordinates are 11 bits

// Pixel storage formats (the PSM codes of FRAME, TEX0, BITBLTBUF, DISPFB).
enum GsPsm : uint32_t {
  PSMCT32 = 0x00,
  PSMCT24 = 0x01,
  PSMCT16 = 0x02,
  PSMT8 = 0x13,
  PSMT4 = 0x14,
  PSMZ32 = 0x30,
  PSMZ24 = 0x31,
  PSMZ16 = 0x32,
};

// Geometry of one storage format; null from gsFormat for formats not modelled.
struct GsFormat {
  uint32_t bitsPerPixel;  // bits a pixel takes in memory: 32 (also CT24/Z24), 16, 8 or 4
  uint32_t hostBits;      // bits a pixel takes in transfer data: 32, 24, 16, 8 or 4
  uint32_t pageWidth;     // pixels
  uint32_t pageHeight;
  uint32_t blockWidth;  // pixels
  uint32_t blockHeight;
  bool columnsFirst;   // block order: 8 across x 4 down (true) or 4 across x 8 down (false)
  uint32_t valueMask;  // bits of a stored word that belong to the pixel (CT24: 0xFFFFFF)
};

const GsFormat* gsFormat(uint32_t psm);

// The arena itself (4 MB, 64-byte aligned, static).
extern uint8_t g_gsMemory[kGsMemoryBytes];
GS_HOT uint8_t* gsMem() { return g_gsMemory; }

// Unit address of pixel (x, y) of a buffer; psm must be modelled.
uint32_t gsPixelAddress(uint32_t baseBlock, uint32_t width, uint32_t psm, uint32_t x, uint32_t y);

// Stored value of a pixel at a unit address (CT24/Z24: the low 24 bits).
uint32_t gsReadPixel(uint32_t psm, uint32_t unit);
// Writes a pixel; CT24/Z24 keep the top byte of the word, T4 the other nibble.
void gsWritePixel(uint32_t psm, uint32_t unit, uint32_t value);

// Address tables for one buffer. Built on demand by gsSwizzleFor and kept
// while the key stays the same; each user owns its table.
struct GsSwizzle {
  bool valid = false;
  uint32_t base = 0;
  uint32_t width = 0;
  uint32_t psm = 0;
  uint32_t mask = 0;  // units in the arena minus one
  // Drawing jobs up to the last one that reads this table (draw_workers.h):
  // it is not rebuilt before they are drawn. The caller writes it for every
  // triangle it queues while the drawing workers read the fields and columns
  // beside it for every pixel: on a cache line of its own, so that neither
  // side's access takes the line from the other.
  alignas(64) mutable uint64_t jobs = 0;
  alignas(64) uint32_t col[kGsCoordLimit];
  uint32_t row[kGsCoordLimit];

  __attribute__((always_inline)) uint32_t at(uint32_t x, uint32_t y) const {
    return (row[y & (kGsCoordLimit - 1)] + col[x & (kGsCoordLimit - 1)]) & mask;
  }
};

// The bytes of a buffer that pixels [0, xMax] x [yMin, yMax] may touch:
// from the first page of row yMin's page row to the end of the page holding
// (xMax, yMax). False when that range would wrap the arena.
bool gsBufferBytes(const GsSwizzle& t, uint32_t xMax, uint32_t yMin, uint32_t yMax, uint64_t& lo, uint64_t& hi);

// Rebuilds `table` for the buffer unless it already describes it. psm must be modelled.
void gsSwizzleFor(GsSwizzle& table, uint32_t baseBlock, uint32_t width, uint32_t psm);

// Word access for the hot loops: unit addresses of 32- and 16-bit formats are aligned.
GS_HOT uint32_t gsLoad32(uint32_t byteAddr) {
  const uint8_t* p = gsMem() + byteAddr;
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
GS_HOT void gsStore32(uint32_t byteAddr, uint32_t v) {
  uint8_t* p = gsMem() + byteAddr;
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
GS_HOT uint32_t gsLoad16(uint32_t byteAddr) {
  const uint8_t* p = gsMem() + byteAddr;
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
}
GS_HOT void gsStore16(uint32_t byteAddr, uint32_t v) {
  uint8_t* p = gsMem() + byteAddr;
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
