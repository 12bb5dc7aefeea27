#include "platform/gs/transfer.h"

#include <cstddef>
#include <cstring>

#include "platform/gs/diagnostics.h"
#include "platform/gs/draw_log.h"
#include "platform/gs/draw_workers.h"
#include "platform/gs/local_memory.h"
#include "platform/gs/registers.h"
#include "platform/gs/swizzle_pool.h"
#include "platform/gs/texel_copy.h"

namespace {

enum class RegisterTransfer { kClosed, kOpen, kRejected };

GsTransfer g_transfer;
RegisterTransfer g_state = RegisterTransfer::kClosed;
bool g_reported = false;  // one line per incident: reset by every TRXDIR write
GsSwizzle g_readTable;

void advance(GsTransfer& t) {
  if (++t.cx == t.rect.w) {
    t.cx = 0;
    ++t.cy;
  }
}

// With Write false the transfer only moves on, as writing would move it.
template <bool Write>
void putPixel(GsTransfer& t, const GsSwizzle& table, uint32_t value) {
  if constexpr (Write) gsWritePixel(t.rect.psm, table.at(t.rect.x + t.cx, t.rect.y + t.cy), value);
  advance(t);
}

// n whole pixels of host data (n > 0, within the current row) written in
// order, as putPixel writes them, with the row's table entry looked up once.
template <bool Write, uint32_t PixelBytes>
void putRow(GsTransfer& t, const GsSwizzle& table, const uint8_t* p, uint32_t n) {
  if constexpr (Write) {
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
  }
  t.cx += n;
  if (t.cx == t.rect.w) {
    t.cx = 0;
    ++t.cy;
  }
}

// Writes bytes into the rectangle through `table`; returns how many did not fit.
template <bool Write>
uint64_t writeInto(GsTransfer& t, const GsSwizzle& table, const uint8_t* data, uint64_t bytes) {
  const uint8_t* p = data;
  const uint8_t* const end = data + bytes;
  if (t.hostBits == 4) {
    while (p < end && !gsTransferDone(t)) {
      const uint8_t b = *p++;
      putPixel<Write>(t, table, b & 0xF);
      if (!gsTransferDone(t)) putPixel<Write>(t, table, b >> 4);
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
          putRow<Write, 4>(t, table, p, n);
          break;
        case 3:
          putRow<Write, 3>(t, table, p, n);
          break;
        case 2:
          putRow<Write, 2>(t, table, p, n);
          break;
        default:
          putRow<Write, 1>(t, table, p, n);
          break;
      }
      p += uint64_t{n} * pixelBytes;
      continue;
    }
    t.partial |= static_cast<uint32_t>(*p++) << (8 * t.partialBytes);
    if (++t.partialBytes == pixelBytes) {
      putPixel<Write>(t, table, t.partial);
      t.partial = 0;
      t.partialBytes = 0;
    }
  }
  return static_cast<uint64_t>(end - p);
}

// The address tables of transfers into memory: a transfer handed to the
// drawing workers keeps its table until it is written. As deep as the
// texture tables: a race picture uploads dozens of textures and palettes,
// each to a place of its own, and a transfer queued half a picture before
// still holds its table (fewer made the drawing thread wait for it).
GsSwizzlePool<128> g_writeTables;

// A transfer's data handed to the drawing workers: written after the
// triangles queued before it, before those queued after it.
struct WriteJob {
  GsTransfer start;
  const GsSwizzle* table;
  const uint8_t* data;
  uint64_t bytes;
};

void runWriteJob(const void* job, uint32_t, uint32_t) {
  const WriteJob& j = *static_cast<const WriteJob*>(job);
  GsTransfer t = j.start;
  writeInto<true>(t, *j.table, j.data, j.bytes);
}

// The register transfer's data gathered for the workers, queued as one job
// when anything else is queued or waited for, or the next transfer starts:
// image data come in many small chunks.
struct Gathered {
  bool active = false;
  WriteJob job{};
  GsByteRange range;
} g_gathered;

void queueGathered() {
  if (!g_gathered.active) return;
  g_gathered.active = false;
  GsJobAccess access;
  access.write[0] = g_gathered.range;
  access.layout[0] = kGsDrawHostLayout;
  g_gathered.job.table->jobs = gsDrawPushBarrier(runWriteJob, &g_gathered.job, sizeof g_gathered.job, access) + 1;
}

// Adds the next chunk of the gathered transfer `t`; false (and nothing
// done) when its bytes cannot follow the last ones.
bool gather(GsTransfer& t, const uint8_t* data, uint64_t bytes, uint64_t& surplus) {
  GsTransfer moved = t;
  surplus = writeInto<false>(moved, *g_gathered.job.table, data, bytes);
  const uint64_t n = bytes - surplus;
  if (n == 0) {
    t = moved;
    return true;
  }
  uint8_t* copy = gsDrawBytes(n);
  if (copy == nullptr) return false;
  if (g_gathered.job.bytes == 0) {
    g_gathered.job.data = copy;
  } else if (copy != g_gathered.job.data + g_gathered.job.bytes) {
    return false;  // the ring wrapped
  }
  std::memcpy(copy, data, n);
  g_gathered.job.bytes += n;
  gsPagesWritten(g_gathered.range.lo, g_gathered.range.hi);
  t = moved;
  return true;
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

namespace {

// Writes a transfer's data, or with `gatherIt` (the register transfer) may
// gather them for the drawing workers.
uint64_t writeNow(GsTransfer& t, const uint8_t* data, uint64_t bytes, bool gatherIt) {
  if (!t.open || gsTransferDone(t)) return bytes;
  uint64_t surplus = 0;
  if (gatherIt && g_gathered.active && gather(t, data, bytes, surplus)) return surplus;
  queueGathered();  // what was gathered goes first
  const GsSwizzle& table = g_writeTables.of(t.rect.base, t.rect.width, t.rect.psm);
  // Where the rest of the rectangle goes: queued triangles that read or draw
  // there come first. With any, the data go behind them to the workers;
  // else (or when the range is not known) they are written here and now.
  uint64_t lo = 0, hi = 0;
  const uint64_t xMax = uint64_t{t.rect.x} + t.rect.w - 1, yMax = uint64_t{t.rect.y} + t.rect.h - 1;
  if (xMax < kGsCoordLimit && yMax < kGsCoordLimit &&
      gsBufferBytes(table, static_cast<uint32_t>(xMax), t.rect.y + t.cy, static_cast<uint32_t>(yMax), lo, hi)) {
    gsPagesWritten(lo, hi);
    if (gsDrawJobsTouching(lo, hi) != 0) {
      if (gatherIt) {
        gsDrawSetStagedHook(queueGathered);
        g_gathered.active = true;
        g_gathered.job = WriteJob{t, &table, nullptr, 0};
        g_gathered.range = GsByteRange{lo, hi};
        if (gather(t, data, bytes, surplus)) return surplus;
        g_gathered.active = false;
      }
      gsDrawWaitForBytes(lo, hi);  // written here after the queue
    }
  } else {
    gsDrawDrain();
    gsPagesWrittenAll();
  }
  return writeInto<true>(t, table, data, bytes);
}

}  // namespace

uint64_t gsTransferWrite(GsTransfer& t, const uint8_t* data, uint64_t bytes) { return writeNow(t, data, bytes, false); }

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
  gsDrawDrain();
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
  queueGathered();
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
      const uint64_t surplus = writeNow(g_transfer, data, bytes, true);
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
  queueGathered();
  g_transfer = GsTransfer{};
  g_state = RegisterTransfer::kClosed;
  g_reported = false;
}
