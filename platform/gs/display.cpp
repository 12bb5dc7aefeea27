/*
 * Holds the privileged registers and turns the frame buffer they point at into an RGBA picture. A
 * write to DISPLAY1 or DISPLAY2 is a put: while the picture is watched, readOut converts it at
 * once; otherwise only its two register values are queued. gsDisplayPicture, or a switch back to
 * watched, converts the queue through catchUp, oldest first. A queued put therefore shows local
 * memory as it stands at conversion, not as it stood at the put.
 */
#include "platform/gs/display.h"

#include <cstring>

#include "platform/gs/diagnostics.h"
#include "platform/gs/draw_lanes.h"
#include "platform/gs/draw_workers.h"
#include "platform/gs/local_memory.h"
#include "platform/gs/pixel_pipeline.h"
#include "platform/gs/registers.h"

namespace {

constexpr uint32_t kRegisterCount = 19;
constexpr uint32_t kOffsets[kRegisterCount] = {GS_PMODE,    GS_SMODE1, GS_SMODE2,  GS_SRFSH,    GS_SYNCH1,
                                               GS_SYNCH2,   GS_SYNCV,  GS_DISPFB1, GS_DISPLAY1, GS_DISPFB2,
                                               GS_DISPLAY2, GS_EXTBUF, GS_EXTDATA, GS_EXTWRITE, GS_BGCOLOR,
                                               GS_CSR,      GS_IMR,    GS_BUSDIR,  GS_SIGLBLID};

uint64_t g_values[kRegisterCount];
uint32_t g_field = 0;
uint8_t g_picture[kGsScreenWidth * kGsScreenHeight * 4];
GsSwizzle g_table;

// Puts not yet read out while nobody watches, oldest first.
struct Put {
  uint64_t dispfb, display;
};
constexpr uint32_t kMaxPending = 4;
Put g_pending[kMaxPending];
uint32_t g_pendingCount = 0;
bool g_watched = true;
uint64_t g_readOuts = 0;

int indexOf(uint32_t offset) {
  for (uint32_t i = 0; i < kRegisterCount; ++i) {
    if (kOffsets[i] == offset) return static_cast<int>(i);
  }
  return -1;
}

// Only for offsets listed in kOffsets: an unknown one gives index -1, and nothing here checks for
// it.
uint64_t value(uint32_t offset) { return g_values[indexOf(offset)]; }

// The picture's part a put covers: columns [0, width), rows [0, height).
void putSize(uint64_t display, uint32_t& width, uint32_t& height) {
  // DISPLAY: MAGH 23-26, MAGV 27-28, DW 32-43, DH 44-54 (sizes minus one).
  width = (gsBits(display, 32, 12) + 1) / (gsBits(display, 23, 4) + 1);
  // DH 447 with MAGV 0 gives 448 rows, and DH 895 with MAGV 1 gives 896 / 2 = 448 as well.
  height = (gsBits(display, 44, 11) + 1) / (gsBits(display, 27, 2) + 1);
  // readOut writes into g_picture with these sizes and no further check, so the clipping here
  // keeps it inside the array.
  if (width > kGsScreenWidth) width = kGsScreenWidth;
  if (height > kGsScreenHeight) height = kGsScreenHeight;
}

// One run of n pixels that lie side by side in memory (one block row) from unit `unit`.
void convertRun(uint32_t bits, uint32_t unit, uint32_t n, uint8_t* out) {
  const uint8_t* in = gsMem() + unit;
  if (bits == 32) {
    std::memcpy(out, in, 4 * n);
  } else if (bits == 24) {
    // A 24-bit pixel still takes four bytes in memory. The fourth is not part of its colour, so
    // the loop below replaces it with 0x80.
    std::memcpy(out, in, 4 * n);
    for (uint32_t k = 0; k < n; ++k) out[4 * k + 3] = 0x80;
  } else {
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t rgba =
          gsFrameToRgba(16, static_cast<uint32_t>(in[2 * k]) | static_cast<uint32_t>(in[2 * k + 1]) << 8);
      std::memcpy(out + 4 * k, &rgba, 4);
    }
  }
}

void readOut(uint64_t dispfb, uint64_t display) {
  // Queued triangles may still be drawing into the buffer that is about to be read.
  gsDrawDrain();
  // DISPFB: FBP 0-8 (pages), FBW 9-14, PSM 15-19, DBX 32-42, DBY 43-53.
  const uint32_t psm = gsBits(dispfb, 15, 5);
  uint32_t bits;
  switch (psm) {
    case PSMCT32:
      bits = 32;
      break;
    case PSMCT24:
      bits = 24;
      break;
    case PSMCT16:
      bits = 16;
      break;
    default:
      gsFault(kGsFaultUnsupported, 1, "display format 0x%02X is not modelled; picture unchanged", psm);
      return;
  }
  // Counted after the format check, so a refused put does not add to the read-outs.
  ++g_readOuts;
  // FBP counts pages and the table takes blocks, 32 to a page: FBP 70 is block 2240.
  gsSwizzleFor(g_table, gsBits(dispfb, 0, 9) * 32, gsBits(dispfb, 9, 6), psm);
  const uint32_t dbx = gsBits(dispfb, 32, 11);
  const uint32_t dby = gsBits(dispfb, 43, 11);
  uint32_t width, height;
  putSize(display, width, height);
  // A block row's pixels lie side by side: one table look-up a run.
  const uint32_t blockWidth = gsFormat(psm)->blockWidth;
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* out = g_picture + y * kGsScreenWidth * 4;
    for (uint32_t x = 0; x < width;) {
      const uint32_t sx = dbx + x;
      // Runs to the end of the current block. With blocks 8 pixels wide and DBX 3, the first run
      // has 5 pixels and later ones 8, until the next line cuts the last at the put's right edge.
      uint32_t n = blockWidth - sx % blockWidth;
      if (n > width - x) n = width - x;
      convertRun(bits, g_table.at(sx, dby + y), n, out + 4 * x);
      x += n;
    }
  }
}

// Converts the puts nobody has looked at yet, in order.
void catchUp() {
  for (uint32_t i = 0; i < g_pendingCount; ++i) readOut(g_pending[i].dispfb, g_pending[i].display);
  g_pendingCount = 0;
}

// Both puts start at the picture's top left corner, so comparing sizes is enough to tell whether
// the newer one reaches every pixel of the older.
bool covers(uint64_t display, uint64_t older) {
  uint32_t w, h, ow, oh;
  putSize(display, w, h);
  putSize(older, ow, oh);
  return w >= ow && h >= oh;
}

void put(uint64_t dispfb, uint64_t display) {
  if (g_watched) {
    readOut(dispfb, display);
    return;
  }
  // Drops the queued puts that the new one covers and closes the gaps in place, keeping the order.
  // A queued 320 x 224 put stays when a 320 x 112 one arrives, because its lower rows would still
  // show.
  uint32_t kept = 0;
  for (uint32_t i = 0; i < g_pendingCount; ++i) {
    if (!covers(display, g_pending[i].display)) g_pending[kept++] = g_pending[i];
  }
  g_pendingCount = kept;
  // With four puts still queued, the oldest is converted now to make room, so order is kept and
  // nothing is lost.
  if (g_pendingCount == kMaxPending) {
    readOut(g_pending[0].dispfb, g_pending[0].display);
    std::memmove(g_pending, g_pending + 1, sizeof(Put) * (kMaxPending - 1));
    --g_pendingCount;
  }
  g_pending[g_pendingCount++] = {dispfb, display};
}

}  // namespace

bool gsPrivilegedWrite(uint32_t offset, uint64_t v) {
  const int i = indexOf(offset);
  if (i < 0) {
    gsFault(kGsFaultUnknownRegister, 1, "write to unknown privileged register 0x%04X ignored", offset);
    return false;
  }
  g_values[i] = v;
  // Uses DISPFB as last written, so a caller has to set it before DISPLAY; writing DISPFB alone
  // puts nothing.
  if (offset == GS_DISPLAY1) put(value(GS_DISPFB1), v);
  if (offset == GS_DISPLAY2) put(value(GS_DISPFB2), v);
  // A put ends a picture: the drawing workers' count may change here.
  if (offset == GS_DISPLAY1 || offset == GS_DISPLAY2) gsDrawLanesPictureEnd();
  return true;
}

uint64_t gsPrivilegedRead(uint32_t offset) {
  const int i = indexOf(offset);
  if (i < 0) return 0;
  // The field bit comes from g_field, whatever was last written to that bit of CSR.
  if (offset == GS_CSR) return (g_values[i] & ~uint64_t{kGsCsrField}) | (g_field ? kGsCsrField : 0);
  return g_values[i];
}

void gsDisplaySetField(uint32_t field) { g_field = field & 1; }

const uint8_t* gsDisplayPicture() {
  // The buffer returned is the live one, which later conversions change in place.
  catchUp();
  return g_picture;
}

void gsDisplaySetWatched(bool watched) {
  // Older puts are converted before direct conversion starts; left queued, they would later be
  // drawn over a newer picture.
  if (watched) catchUp();
  g_watched = watched;
}

uint64_t gsDisplayReadOuts() { return g_readOuts; }

void gsDisplayReset() {
  for (uint64_t& v : g_values) v = 0;
  g_field = 0;
  std::memset(g_picture, 0, sizeof g_picture);
  g_table.valid = false;
  // Queued puts are dropped unconverted, while g_watched keeps its setting across the reset.
  g_pendingCount = 0;
  g_readOuts = 0;
}
