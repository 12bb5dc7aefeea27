/*
 * Appends the GS's inputs to a file as length-prefixed records, and feeds such a file back into
 * the GS. gsCaptureStart opens the stream and writes the magic and a snapshot; later records
 * arrive through gsCaptureWrite until gsCaptureStop. gsReplay checks the magic, resets the GS and
 * hands each 16-byte header to replayRecord, which checks the length and applies the payload. Both
 * sides share g_file and g_replaying, which updateRecording folds into the one flag that
 * gsCaptureRecord tests, so replayed inputs are not recorded again.
 */
#include "platform/gs/capture.h"

#include <cstdio>
#include <cstring>

#include "platform/gs/diagnostics.h"
#include "platform/gs/display.h"
#include "platform/gs/draw_workers.h"
#include "platform/gs/gs.h"
#include "platform/gs/local_memory.h"
#include "platform/gs/registers.h"
#include "platform/gs/texel_copy.h"
#include "platform/gs/transfer.h"
#include "platform/host/output_file.h"

namespace {

// The capture being written (g_file is its stream while it is open).
OutputFile g_out;
std::FILE* g_file = nullptr;
// Stays set from the first short write until the next gsCaptureStart, so gsCaptureStop can report
// a failure that happened long before it.
bool g_writeFailed = false;
bool g_replaying = false;

// Must run after every change to g_file or g_replaying; otherwise the inline test in
// gsCaptureRecord works from a stale flag.
void updateRecording() { g_gsCaptureRecording = g_file != nullptr && !g_replaying; }

constexpr uint32_t kRecordHeaderBytes = 16;
constexpr uint32_t kRectHeaderBytes = 28;  // base, width, psm, x, y, w, h

void put32(uint8_t* p, uint32_t v) {
  // Low byte first whatever the host's order: 0x12345678 is stored as 78 56 34 12, and get32
  // reverses it.
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void writeBytes(const void* data, uint64_t bytes) {
  // Records without a payload pass a null pointer and 0 bytes, which end here and never reach
  // fwrite.
  if (g_file == nullptr || bytes == 0) return;
  if (std::fwrite(data, 1, bytes, g_file) != bytes) g_writeFailed = true;
}

// The state a replay needs to pick up where the live GS stands.
void writeSnapshot() {
  // Triangles still queued for the drawing workers must reach local memory before it is copied, or
  // the snapshot would lack their pixels.
  gsDrawDrain();
  gsCaptureRecord(kGsCaptureReset, 0, 0, nullptr, 0);
  gsCaptureRecord(kGsCaptureMemory, 0, 0, gsMem(), kGsMemoryBytes);
  // DISPLAY1 and DISPLAY2 are left out: display.cpp takes a write to either as a put, so restoring
  // them would add a picture the live GS did not put at this point.
  const uint32_t offsets[] = {GS_PMODE,   GS_SMODE1,  GS_SMODE2,  GS_SRFSH,  GS_SYNCH1,  GS_SYNCH2,
                              GS_SYNCV,   GS_DISPFB1, GS_DISPFB2, GS_EXTBUF, GS_EXTDATA, GS_EXTWRITE,
                              GS_BGCOLOR, GS_CSR,     GS_IMR,     GS_BUSDIR, GS_SIGLBLID};
  for (uint32_t off : offsets) {
    const uint64_t v = gsPrivilegedRead(off);
    gsCaptureRecord(kGsCapturePrivileged, off, 0, &v, sizeof v);
  }
  const GsRegisterFile& r = gsRegs();
  for (uint32_t addr = 0; addr < GS_REG_LIMIT; ++addr) {
    if (!gsRegisterExists(addr)) continue;
    switch (addr) {
      case GS_XYZF2:
      case GS_XYZ2:
      case GS_XYZF3:
      case GS_XYZ3:
      case GS_TEX2_1:
      case GS_TEX2_2:
      case GS_TRXDIR:
      case GS_HWREG:
        continue;
      default:
        gsCaptureRecord(kGsCaptureRegister, addr, 0, &r.reg[addr], sizeof r.reg[addr]);
    }
  }
}

struct Reader {
  std::FILE* file;
  const char* path;
  // Counts from 0 and moves on only after a record succeeds, so a failure in the third record is
  // reported as record 2.
  uint32_t record;

  // Returns false in every case, so a caller can report and give up in one return statement.
  bool fail(const char* why) {
    gsReport("capture \"%s\": record %u: %s; replay stopped", path, record, why);
    return false;
  }
  bool read(void* out, uint64_t bytes) { return std::fread(out, 1, bytes, file) == bytes; }
};

// Its 65536 bytes are a multiple of 16, so cutting a long payload into chunks never splits a
// quadword: 100000 bytes go out as 65536 and then 34464.
uint8_t g_chunk[1 << 16];

bool replayPath(Reader& in, uint32_t path, uint64_t length) {
  if (path > GS_PATH3) return in.fail("path out of range");
  while (length > 0) {
    const uint32_t n = length < sizeof g_chunk ? static_cast<uint32_t>(length) : sizeof g_chunk;
    if (!in.read(g_chunk, n)) return in.fail("data cut short");
    gsPathPut(static_cast<GsPath>(path), g_chunk, n);
    length -= n;
  }
  return true;
}

bool replayValue(Reader& in, uint64_t length, uint64_t& value) {
  uint8_t b[8];
  if (length != 8) return in.fail("value record is not 8 bytes");
  if (!in.read(b, 8)) return in.fail("data cut short");
  // Low word first. writeSnapshot stores its values straight from memory, so the two agree on a
  // little-endian host.
  value = uint64_t{get32(b)} | uint64_t{get32(b + 4)} << 32;
  return true;
}

bool replayRect(Reader& in, uint64_t length) {
  uint8_t head[kRectHeaderBytes];
  // Checked before the subtraction below, which would wrap to a huge unsigned count for a record
  // shorter than 28 bytes.
  if (length < kRectHeaderBytes) return in.fail("rectangle record too short");
  if (!in.read(head, sizeof head)) return in.fail("data cut short");
  const GsRect rect = {get32(head),      get32(head + 4),  get32(head + 8), get32(head + 12),
                       get32(head + 16), get32(head + 20), get32(head + 24)};
  // The format and the size limits are checked before gsRectBytes works with them, as the values
  // come straight from the file.
  if (gsFormat(rect.psm) == nullptr || rect.w > kGsCoordLimit || rect.h > kGsCoordLimit)
    return in.fail("rectangle format or size not modelled");
  uint64_t left = length - kRectHeaderBytes;
  // An exact match is required, so the loop neither leaves the rectangle part filled nor runs past
  // it. A 64 x 32 PSMCT32 rectangle needs 8192 bytes of pixels, hence a record length of 8220.
  if (left != gsRectBytes(rect)) return in.fail("rectangle data do not match its size");
  GsTransfer t;
  gsTransferOpen(t, rect);
  while (left > 0) {
    const uint32_t n = left < sizeof g_chunk ? static_cast<uint32_t>(left) : sizeof g_chunk;
    if (!in.read(g_chunk, n)) return in.fail("data cut short");
    gsTransferWrite(t, g_chunk, n);
    left -= n;
  }
  return true;
}

bool replayRecord(Reader& in, const uint8_t* h) {
  // The four header words in the order gsCaptureWrite stores them. Each case checks the length it
  // expects, since a wrong one would make the next header be read from the wrong place.
  const uint32_t kind = get32(h), a = get32(h + 4), b = get32(h + 8), length = get32(h + 12);
  uint64_t value = 0;
  switch (kind) {
    case kGsCapturePath:
      return replayPath(in, a, length);
    case kGsCapturePathEnd:
      if (length != 0 || a > GS_PATH3) return in.fail("bad path end");
      gsPathEnd(static_cast<GsPath>(a));
      return true;
    case kGsCaptureRegister:
      if (!replayValue(in, length, value)) return false;
      gsWriteRegister(a, value);
      return true;
    case kGsCapturePrivileged:
      if (!replayValue(in, length, value)) return false;
      gsWritePrivileged(a, value);
      return true;
    case kGsCaptureField:
      if (length != 0) return in.fail("field record carries data");
      gsSetField(a);
      return true;
    case kGsCaptureWriteRect:
      return replayRect(in, length);
    case kGsCaptureLogSource:
      if (length != 0) return in.fail("log source record carries data");
      gsLogSetSource(a, b);
      return true;
    case kGsCaptureReset:
      if (length != 0) return in.fail("reset record carries data");
      gsReset();
      return true;
    case kGsCaptureMemory:
      if (length != kGsMemoryBytes) return in.fail("memory record is not 4 MB");
      // The read below goes straight into local memory, so queued drawing has to finish first and
      // every page is announced as written by hand.
      gsDrawDrain();
      gsPagesWrittenAll();
      if (!in.read(gsMem(), kGsMemoryBytes)) return in.fail("data cut short");
      return true;
    default:
      return in.fail("unknown record kind");
  }
}

}  // namespace

bool g_gsCaptureRecording = false;

void gsCaptureWrite(uint32_t kind, uint32_t a, uint32_t b, const void* head, uint64_t headBytes, const void* data,
                    uint64_t dataBytes) {
  if (g_file == nullptr || g_replaying) return;
  const uint64_t length = headBytes + dataBytes;
  // The header's length field has 32 bits. A larger record is dropped whole, which keeps the
  // stream readable up to its end, but the capture then counts as failed.
  if (length > 0xFFFFFFFFu) {
    g_writeFailed = true;
    return;
  }
  uint8_t h[kRecordHeaderBytes];
  put32(h, kind);
  put32(h + 4, a);
  put32(h + 8, b);
  put32(h + 12, static_cast<uint32_t>(length));
  writeBytes(h, sizeof h);
  writeBytes(head, headBytes);
  writeBytes(data, dataBytes);
}

bool gsCaptureStart(const char* path) {
  // A capture already open is closed first; its result is not passed on, though an incomplete file
  // is still reported.
  if (g_file != nullptr) gsCaptureStop();
  if (!g_out.open(path)) {
    gsReport("capture \"%s\" cannot be created: %s", path != nullptr ? path : "", g_out.why());
    return false;
  }
  g_file = g_out.file();
  g_writeFailed = false;
  // Has to come before writeSnapshot, whose records go through gsCaptureRecord and would be
  // skipped while the flag is off.
  updateRecording();
  writeBytes(kGsCaptureMagic, 8);
  writeSnapshot();
  return true;
}

bool gsCaptureStop() {
  if (g_file == nullptr) return false;
  g_file = nullptr;
  const bool whole = g_out.finish(!g_writeFailed);
  updateRecording();
  if (!whole) {
    gsReport("capture file is incomplete: %s", g_out.why());
    return false;
  }
  return true;
}

bool gsCapturing() { return g_file != nullptr; }

bool gsReplay(const char* path) {
  // A null path counts as a file that cannot be opened, and becomes an empty string so that the
  // report can print it.
  Reader in{path != nullptr ? std::fopen(path, "rb") : nullptr, path != nullptr ? path : "", 0};
  if (in.file == nullptr) {
    gsReport("capture \"%s\" cannot be opened", in.path);
    return false;
  }
  char magic[8];
  if (!in.read(magic, sizeof magic) || std::memcmp(magic, kGsCaptureMagic, 8) != 0) {
    gsReport("capture \"%s\" has no \"%s\" header", in.path, kGsCaptureMagic);
    std::fclose(in.file);
    return false;
  }
  // Set before gsReset, so that neither the reset nor the replayed records land in a capture that
  // is open at the same time.
  g_replaying = true;
  updateRecording();
  gsReset();
  bool ok = true;
  for (;;) {
    uint8_t h[kRecordHeaderBytes];
    const size_t got = std::fread(h, 1, sizeof h, in.file);
    // No bytes at a record boundary is the normal end of the file; 1 to 15 bytes mean a header was
    // cut off.
    if (got == 0) break;
    if (got != sizeof h) {
      ok = in.fail("record header cut short");
      break;
    }
    if (!replayRecord(in, h)) {
      ok = false;
      break;
    }
    ++in.record;
  }
  g_replaying = false;
  updateRecording();
  std::fclose(in.file);
  return ok;
}
