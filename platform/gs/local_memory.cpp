#include "platform/gs/local_memory.h"

#include <cstring>

#include "platform/gs/draw_workers.h"

alignas(64) uint8_t g_gsMemory[kGsMemoryBytes];

namespace {

// Bits in memory and in transfers, page width and height, block width and
// height, 8 x 4 block order, stored bits that belong to the pixel.
constexpr GsFormat kCt32 = {32, 32, 64, 32, 8, 8, true, 0xFFFFFFFFu};
constexpr GsFormat kCt24 = {32, 24, 64, 32, 8, 8, true, 0x00FFFFFFu};
constexpr GsFormat kCt16 = {16, 16, 64, 64, 16, 8, false, 0xFFFFu};
constexpr GsFormat kT8 = {8, 8, 128, 64, 16, 16, true, 0xFFu};
constexpr GsFormat kT4 = {4, 4, 128, 128, 32, 16, false, 0xFu};
constexpr bool powerOfTwoPages(const GsFormat& f) {
  return (f.pageWidth & (f.pageWidth - 1)) == 0 && (f.pageHeight & (f.pageHeight - 1)) == 0;
}
static_assert(powerOfTwoPages(kCt32) && powerOfTwoPages(kCt24) && powerOfTwoPages(kCt16) && powerOfTwoPages(kT8) &&
              powerOfTwoPages(kT4));

// Block number inside a page from the block's column and row. 8 x 4 pages
// (32-bit, 8-bit) put x0 | y0 << 1 | x1 << 2 | y1 << 3 | x2 << 4; 4 x 8 pages
// (16-bit, 4-bit) put y0 | x0 << 1 | y1 << 2 | x1 << 3 | y2 << 4.
uint32_t blockBitsX(uint32_t bx, bool columnsFirst) {
  if (columnsFirst) return (bx & 1) | (bx & 2) << 1 | (bx & 4) << 2;
  return (bx & 1) << 1 | (bx & 2) << 2;
}
uint32_t blockBitsY(uint32_t by, bool columnsFirst) {
  if (columnsFirst) return (by & 1) << 1 | (by & 2) << 2;
  return (by & 1) | (by & 2) << 1 | (by & 4) << 2;
}

struct Units {
  uint32_t perPixel;  // units a pixel takes (1 nibble for T4)
  uint32_t block;     // units in a block
  uint32_t page;
  uint32_t mask;
};

Units unitsOf(const GsFormat& f) {
  if (f.bitsPerPixel == 4) return {1, kGsBlockBytes * 2, kGsPageBytes * 2, kGsMemoryBytes * 2 - 1};
  return {f.bitsPerPixel / 8, kGsBlockBytes, kGsPageBytes, kGsMemoryBytes - 1};
}

uint32_t pagesPerRow(const GsFormat& f, uint32_t width) { return (64 * width + f.pageWidth - 1) / f.pageWidth; }

uint32_t colUnits(const GsFormat& f, const Units& u, uint32_t x) {
  x &= kGsCoordLimit - 1;
  const uint32_t inPage = x % f.pageWidth;
  return u.page * (x / f.pageWidth) + u.block * blockBitsX(inPage / f.blockWidth, f.columnsFirst) +
         (inPage % f.blockWidth) * u.perPixel;
}

uint32_t rowUnits(const GsFormat& f, const Units& u, uint32_t base, uint32_t ppr, uint32_t y) {
  y &= kGsCoordLimit - 1;
  const uint32_t inPage = y % f.pageHeight;
  return u.block * (base % kGsBlockCount) + u.page * ppr * (y / f.pageHeight) +
         u.block * blockBitsY(inPage / f.blockHeight, f.columnsFirst) +
         (inPage % f.blockHeight) * f.blockWidth * u.perPixel;
}

}  // namespace

const GsFormat* gsFormat(uint32_t psm) {
  switch (psm) {
    case PSMCT32:
    case PSMZ32:
      return &kCt32;
    case PSMCT24:
    case PSMZ24:
      return &kCt24;
    case PSMCT16:
    case PSMZ16:
      return &kCt16;
    case PSMT8:
      return &kT8;
    case PSMT4:
      return &kT4;
    default:
      return nullptr;
  }
}

uint32_t gsPixelAddress(uint32_t baseBlock, uint32_t width, uint32_t psm, uint32_t x, uint32_t y) {
  const GsFormat& f = *gsFormat(psm);
  const Units u = unitsOf(f);
  return (rowUnits(f, u, baseBlock, pagesPerRow(f, width), y) + colUnits(f, u, x)) & u.mask;
}

uint32_t gsReadPixel(uint32_t psm, uint32_t unit) {
  const GsFormat& f = *gsFormat(psm);
  switch (f.bitsPerPixel) {
    case 32:
      return gsLoad32(unit) & f.valueMask;
    case 16:
      return gsLoad16(unit);
    case 8:
      return gsMem()[unit];
    default: {
      const uint8_t b = gsMem()[unit >> 1];
      return (unit & 1) ? b >> 4 : b & 0xF;
    }
  }
}

void gsWritePixel(uint32_t psm, uint32_t unit, uint32_t value) {
  const GsFormat& f = *gsFormat(psm);
  switch (f.bitsPerPixel) {
    case 32:
      if (f.valueMask != 0xFFFFFFFFu) value = (gsLoad32(unit) & ~f.valueMask) | (value & f.valueMask);
      gsStore32(unit, value);
      return;
    case 16:
      gsStore16(unit, value);
      return;
    case 8:
      gsMem()[unit] = static_cast<uint8_t>(value);
      return;
    default: {
      uint8_t& b = gsMem()[unit >> 1];
      b = (unit & 1) ? static_cast<uint8_t>((b & 0x0F) | (value & 0xF) << 4)
                     : static_cast<uint8_t>((b & 0xF0) | (value & 0xF));
      return;
    }
  }
}

namespace {

// A format's tables for a buffer at block 0, one per format and width, built
// on first use and kept: a buffer at another base adds the same units to
// every row, so switching buffers costs a copy, not a rebuild.
struct BaseTables {
  uint32_t col[kGsCoordLimit];
  uint32_t row[kGsCoordLimit];
};
constexpr uint32_t kFormats = 5;  // CT32, CT24, CT16, T8, T4
constexpr uint32_t kWidths = 64;  // FBW, TBW and BW are six bits

uint32_t formatIndex(const GsFormat& f) {
  if (&f == &kCt32) return 0;
  if (&f == &kCt24) return 1;
  if (&f == &kCt16) return 2;
  return &f == &kT8 ? 3 : 4;
}

void buildBaseTables(BaseTables& t, const GsFormat& f, uint32_t width) {
  const Units u = unitsOf(f);
  const uint32_t ppr = pagesPerRow(f, width);
  for (uint32_t i = 0; i < kGsCoordLimit; ++i) {
    t.col[i] = colUnits(f, u, i);
    t.row[i] = rowUnits(f, u, 0, ppr, i);
  }
}

// Widths beyond six bits (host rectangles only) share one slot rebuilt on
// demand. The tables are the stand-in's own bookkeeping, not console memory:
// static storage (pages the system hands out on first touch), never the
// engine heap, whose report must not change with what the GS has drawn.
const BaseTables& baseTables(const GsFormat& f, uint32_t width) {
  static BaseTables built[kFormats][kWidths];
  static bool ready[kFormats][kWidths];
  static BaseTables wide;
  if (width >= kWidths) {
    buildBaseTables(wide, f, width);
    return wide;
  }
  const uint32_t i = formatIndex(f);
  if (!ready[i][width]) {
    buildBaseTables(built[i][width], f, width);
    ready[i][width] = true;
  }
  return built[i][width];
}

}  // namespace

void gsSwizzleFor(GsSwizzle& table, uint32_t baseBlock, uint32_t width, uint32_t psm) {
  if (table.valid && table.base == baseBlock && table.width == width && table.psm == psm) return;
  gsDrawWaitFor(table.jobs);
  const GsFormat& f = *gsFormat(psm);
  const Units u = unitsOf(f);
  const BaseTables& t = baseTables(f, width);
  const uint32_t offset = u.block * (baseBlock % kGsBlockCount);
  std::memcpy(table.col, t.col, sizeof table.col);
  for (uint32_t i = 0; i < kGsCoordLimit; ++i) table.row[i] = t.row[i] + offset;
  table.valid = true;
  table.base = baseBlock;
  table.width = width;
  table.psm = psm;
  table.mask = u.mask;
}

// Asked several times for every primitive drawn: page sizes are powers of
// two, so the divisions are shifts (a divide instruction cost more than the
// rest of the function together).
bool gsBufferBytes(const GsSwizzle& t, uint32_t xMax, uint32_t yMin, uint32_t yMax, uint64_t& lo, uint64_t& hi) {
  const GsFormat& f = *gsFormat(t.psm);
  const uint32_t wShift = static_cast<uint32_t>(__builtin_ctz(f.pageWidth));
  const uint32_t hShift = static_cast<uint32_t>(__builtin_ctz(f.pageHeight));
  const uint64_t ppr = (64 * uint64_t{t.width} + f.pageWidth - 1) >> wShift;
  const uint64_t base = uint64_t{t.base % kGsBlockCount} * kGsBlockBytes;
  lo = base + uint64_t{yMin >> hShift} * ppr * kGsPageBytes;
  hi = base + (uint64_t{yMax >> hShift} * ppr + (xMax >> wShift) + 1) * kGsPageBytes;
  return hi <= kGsMemoryBytes;
}
