#include "platform/gs/transfer.h"

#include <cstddef>
#include <cstring>

#include "platform/gs/diagnostics.h"
#include "platform/gs/draw_log.h"
#include "platform/gs/local_memory.h"
#include "platform/gs/registers.h"

namespace {

enum class RegisterTransfer { kClosed, kOpen, kRejected };

GsTransfer g_transfer;
RegisterTransfer g_state = RegisterTransfer::kClosed;
bool g_reported = false;  // one line per incident: reset by every TRXDIR write
GsSwizzle g_writeTable;
GsSwizzle g_readTable;

void advance(GsTransfer& t) {
  if (++t.cx == t.rect.w) {
    t.cx = 0;
    ++t.cy;
  }
}

void putPixel(GsTransfer& t, uint32_t value) {
  gsWritePixel(t.rect.psm, g_writeTable.at(t.rect.x + t.cx, t.rect.y + t.cy), value);
  advance(t);
}

// n whole pixels of host data (n > 0, within the current row) written in
// order, as putPixel writes them, with the row's table entry looked up once.
template <uint32_t PixelBytes>
void putRow(GsTransfer& t, const uint8_t* p, uint32_t n) {
  const GsSwizzle& table = g_writeTable;
  const uint32_t row = table.row[(t.rect.y + t.cy) & (kGsCoordLimit - 1)];
  const uint32_t x0 = t.rect.x + t.cx;
  uint8_t* mem = gsMem();
  for (uint32_t k = 0; k < n; ++k, p += PixelBytes) {
    const uint32_t unit = (row + table.col[(x0 + k) & (kGsCoordLimit - 1)]) & table.mask;
    if constexpr (PixelBytes == 3) {  // CT24/Z24: the stored word keeps its top byte
      mem[unit] = p[0];
      mem[unit + 1] = p[1];
      mem[unit + 2] = p[2];
    } else {
      std::memcpy(mem + unit, p, PixelBytes);
    }
  }
  t.cx += n;
  if (t.cx == t.rect.w) {
    t.cx = 0;
    ++t.cy;
  }
}

}  // namespace

uint64_t gsRectBytes(const GsRect& rect) {
  const GsFormat* f = gsFormat(rect.psm);
  if (f == nullptr) return 0;
  return (uint64_t{rect.w} * rect.h * f->hostBits + 7) / 8;
}

bool gsTransferOpen(GsTransfer& t, const GsRect& rect) {
  const GsFormat* f = gsFormat(rect.psm);
  t = GsTransfer{};
  if (f == nullptr) return false;
  t.open = true;
  t.rect = rect;
  t.hostBits = f->hostBits;
  return true;
}

bool gsTransferDone(const GsTransfer& t) { return t.rect.w == 0 || t.cy >= t.rect.h; }

uint64_t gsTransferWrite(GsTransfer& t, const uint8_t* data, uint64_t bytes) {
  if (!t.open) return bytes;
  gsSwizzleFor(g_writeTable, t.rect.base, t.rect.width, t.rect.psm);
  const uint8_t* p = data;
  const uint8_t* const end = data + bytes;
  if (t.hostBits == 4) {
    while (p < end && !gsTransferDone(t)) {
      const uint8_t b = *p++;
      putPixel(t, b & 0xF);
      if (!gsTransferDone(t)) putPixel(t, b >> 4);
    }
    return static_cast<uint64_t>(end - p);
  }
  const uint32_t pixelBytes = t.hostBits / 8;
  while (p < end && !gsTransferDone(t)) {
    if (t.partialBytes == 0 && end - p >= static_cast<ptrdiff_t>(pixelBytes)) {
      // Whole pixels to the end of the data or of the row.
      const uint64_t whole = static_cast<uint64_t>(end - p) / pixelBytes;
      const uint32_t n = static_cast<uint32_t>(whole < t.rect.w - t.cx ? whole : t.rect.w - t.cx);
      switch (pixelBytes) {
        case 4:
          putRow<4>(t, p, n);
          break;
        case 3:
          putRow<3>(t, p, n);
          break;
        case 2:
          putRow<2>(t, p, n);
          break;
        default:
          putRow<1>(t, p, n);
          break;
      }
      p += uint64_t{n} * pixelBytes;
      continue;
    }
    t.partial |= static_cast<uint32_t>(*p++) << (8 * t.partialBytes);
    if (++t.partialBytes == pixelBytes) {
      putPixel(t, t.partial);
      t.partial = 0;
      t.partialBytes = 0;
    }
  }
  return static_cast<uint64_t>(end - p);
}

bool gsLocalWriteRect(const GsRect& rect, const void* in, uint64_t inBytes) {
  const uint64_t need = gsRectBytes(rect);
  if (gsFormat(rect.psm) == nullptr || inBytes < need) return false;
  GsTransfer t;
  gsTransferOpen(t, rect);
  gsTransferWrite(t, static_cast<const uint8_t*>(in), need);
  return true;
}

bool gsLocalReadRect(const GsRect& rect, void* out, uint64_t outBytes) {
  const GsFormat* f = gsFormat(rect.psm);
  const uint64_t need = gsRectBytes(rect);
  if (f == nullptr || outBytes < need) return false;
  gsSwizzleFor(g_readTable, rect.base, rect.width, rect.psm);
  uint8_t* o = static_cast<uint8_t*>(out);
  if (f->hostBits == 4) {
    for (uint64_t i = 0; i < need; ++i) o[i] = 0;
    uint64_t n = 0;
    for (uint32_t y = 0; y < rect.h; ++y) {
      for (uint32_t x = 0; x < rect.w; ++x, ++n) {
        const uint32_t v = gsReadPixel(rect.psm, g_readTable.at(rect.x + x, rect.y + y));
        o[n / 2] = static_cast<uint8_t>(o[n / 2] | v << (4 * (n & 1)));
      }
    }
    return true;
  }
  const uint32_t pixelBytes = f->hostBits / 8;
  for (uint32_t y = 0; y < rect.h; ++y) {
    for (uint32_t x = 0; x < rect.w; ++x) {
      const uint32_t v = gsReadPixel(rect.psm, g_readTable.at(rect.x + x, rect.y + y));
      for (uint32_t i = 0; i < pixelBytes; ++i) *o++ = static_cast<uint8_t>(v >> (8 * i));
    }
  }
  return true;
}

void gsTransferStart() {
  const GsRegisterFile& r = gsRegs();
  const uint64_t blt = r.reg[GS_BITBLTBUF];
  const uint64_t pos = r.reg[GS_TRXPOS];
  const uint64_t size = r.reg[GS_TRXREG];
  g_reported = false;
  g_state = RegisterTransfer::kClosed;
  switch (r.reg[GS_TRXDIR] & 3) {
    case 0: {
      // DBP bits 32-45, DBW 48-53, DPSM 56-61; DSAX 32-42, DSAY 48-58; RRW 0-11, RRH 32-43.
      const GsRect rect = {gsBits(blt, 32, 14), gsBits(blt, 48, 6),  gsBits(blt, 56, 6),  gsBits(pos, 32, 11),
                           gsBits(pos, 48, 11), gsBits(size, 0, 12), gsBits(size, 32, 12)};
      if (!gsTransferOpen(g_transfer, rect)) {
        gsFault(kGsFaultUnsupported, 1, "transfer to format 0x%02X is not modelled; its data are dropped", rect.psm);
        g_state = RegisterTransfer::kRejected;
        return;
      }
      g_state = RegisterTransfer::kOpen;
      gsLogTransfer(rect.base, rect.psm, rect.w, rect.h);
      return;
    }
    case 2:
      gsFault(kGsFaultUnsupported, 1, "local-to-local transfer is not modelled");
      return;
    default:
      // 1: the host reads with gsReadRect (gs.h); 3: transfers off.
      return;
  }
}

void gsTransferFeedImage(const uint8_t* data, uint32_t bytes) {
  switch (g_state) {
    case RegisterTransfer::kRejected:
      return;
    case RegisterTransfer::kClosed:
      if (g_reported) {
        gsFaultCount(kGsFaultImageWithoutTransfer, (bytes + 15) / 16);
      } else {
        g_reported = true;
        gsFault(kGsFaultImageWithoutTransfer, (bytes + 15) / 16, "IMAGE data with no transfer open are dropped");
      }
      return;
    case RegisterTransfer::kOpen: {
      const bool wasDone = gsTransferDone(g_transfer);
      const uint64_t surplus = gsTransferWrite(g_transfer, data, bytes);
      // The rest of the quadword that completes the rectangle is padding.
      if (surplus == 0 || (!wasDone && surplus < bytes)) return;
      if (g_reported) {
        gsFaultCount(kGsFaultSurplusImage, surplus);
      } else {
        g_reported = true;
        gsFault(kGsFaultSurplusImage, surplus, "transfer data beyond the %ux%u rectangle are dropped",
                g_transfer.rect.w, g_transfer.rect.h);
      }
      return;
    }
  }
}

void gsTransferReset() {
  g_transfer = GsTransfer{};
  g_state = RegisterTransfer::kClosed;
  g_reported = false;
}
