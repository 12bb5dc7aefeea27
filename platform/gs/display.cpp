#include "platform/gs/display.h"

#include <cstring>

#include "platform/gs/diagnostics.h"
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

int indexOf(uint32_t offset) {
  for (uint32_t i = 0; i < kRegisterCount; ++i) {
    if (kOffsets[i] == offset) return static_cast<int>(i);
  }
  return -1;
}

uint64_t value(uint32_t offset) { return g_values[indexOf(offset)]; }

void readOut(uint64_t dispfb, uint64_t display) {
  // DISPFB: FBP 0-8 (pages), FBW 9-14, PSM 15-19, DBX 32-42, DBY 43-53.
  // DISPLAY: MAGH 23-26, MAGV 27-28, DW 32-43, DH 44-54 (sizes minus one).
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
  gsSwizzleFor(g_table, gsBits(dispfb, 0, 9) * 32, gsBits(dispfb, 9, 6), psm);
  const uint32_t dbx = gsBits(dispfb, 32, 11);
  const uint32_t dby = gsBits(dispfb, 43, 11);
  uint32_t width = (gsBits(display, 32, 12) + 1) / (gsBits(display, 23, 4) + 1);
  uint32_t height = (gsBits(display, 44, 11) + 1) / (gsBits(display, 27, 2) + 1);
  if (width > kGsScreenWidth) width = kGsScreenWidth;
  if (height > kGsScreenHeight) height = kGsScreenHeight;
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* out = g_picture + y * kGsScreenWidth * 4;
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t unit = g_table.at(dbx + x, dby + y);
      const uint32_t stored = bits == 16 ? gsLoad16(unit) : gsLoad32(unit);
      const uint32_t rgba = gsFrameToRgba(bits, stored);
      out[4 * x] = static_cast<uint8_t>(rgba);
      out[4 * x + 1] = static_cast<uint8_t>(rgba >> 8);
      out[4 * x + 2] = static_cast<uint8_t>(rgba >> 16);
      out[4 * x + 3] = static_cast<uint8_t>(rgba >> 24);
    }
  }
}

}  // namespace

bool gsPrivilegedWrite(uint32_t offset, uint64_t v) {
  const int i = indexOf(offset);
  if (i < 0) {
    gsFault(kGsFaultUnknownRegister, 1, "write to unknown privileged register 0x%04X ignored", offset);
    return false;
  }
  g_values[i] = v;
  if (offset == GS_DISPLAY1) readOut(value(GS_DISPFB1), v);
  if (offset == GS_DISPLAY2) readOut(value(GS_DISPFB2), v);
  return true;
}

uint64_t gsPrivilegedRead(uint32_t offset) {
  const int i = indexOf(offset);
  if (i < 0) return 0;
  if (offset == GS_CSR) return (g_values[i] & ~uint64_t{kGsCsrField}) | (g_field ? kGsCsrField : 0);
  return g_values[i];
}

void gsDisplaySetField(uint32_t field) { g_field = field & 1; }

const uint8_t* gsDisplayPicture() { return g_picture; }

void gsDisplayReset() {
  for (uint64_t& v : g_values) v = 0;
  g_field = 0;
  std::memset(g_picture, 0, sizeof g_picture);
  g_table.valid = false;
}
