/*
 * Takes the calls of the layers above and passes them to the parser, registers, display and local
 * memory. Input that changes state is recorded for capture before it is applied, so a recording
 * keeps the order of the calls. GIF data goes through one stream per source; the drawing it causes
 * is published to the workers at gsPathEnd, while a lone register write publishes at once. gsReset
 * and the direct looks at the arena drain pending drawing first.
 */
#include "platform/gs/gs.h"

#include <cstring>

#include "platform/gs/clut.h"
#include "platform/gs/draw_workers.h"
#include "platform/gs/gif_parser.h"
#include "platform/gs/png_file.h"
#include "platform/gs/draw/rasteriser.h"
#include "platform/gs/register_write.h"
#include "platform/gs/texel_copy.h"
#include "platform/gs/writer_map.h"
#include "platform/kernel/timing_zones.h"

namespace {

// Indexed by GsPath, like the names below, so a caller's path has to pass validPath first.
GifStream g_streams[4];  // direct puts, PATH1, PATH2, PATH3
const char* const kStreamNames[4] = {"put", "PATH1", "PATH2", "PATH3"};

bool validPath(GsPath path) {
  if (path <= GS_PATH3) return true;
  gsFault(kGsFaultUnknownRegister, 1, "data for unknown path %u ignored", static_cast<uint32_t>(path));
  return false;
}

}  // namespace

void gsReset() {
  // Drawing still pending could otherwise write into memory while it is being cleared.
  gsDrawDrain();
  gsCaptureRecord(kGsCaptureReset, 0, 0, nullptr, 0);
  std::memset(gsMem(), 0, kGsMemoryBytes);
  gsRegistersReset();
  gsTransferReset();
  gsClutReset();
  gsTexelCopiesReset();
  gsRasteriserReset();
  gsDisplayReset();
  gsDiagnosticsReset();
  gsLogClear();
  // This adds a log-source record of its own to the capture, after the reset record.
  gsLogSetSource(0, 0);
  gsSetDrawTag(0);
  gsWriterMapClear();
  // An unfinished tag or staged bytes are discarded here without the report that gifStreamEnd
  // makes.
  for (uint32_t i = 0; i < 4; ++i) gifStreamReset(g_streams[i], i);
}

void gsPathPut(GsPath path, const void* data, uint32_t bytes) {
  if (!validPath(path) || data == nullptr || bytes == 0) return;
  const TimingZoneScope zone(TimingZone::Gs);
  gsCaptureRecord(kGsCapturePath, path, 0, data, bytes);
  // Handed to the drawing workers at the path's end, not after each piece:
  // a kick's pieces come one after another, and each hand-over costs the
  // caller a fence.
  gifStreamWrite(g_streams[path], static_cast<const uint8_t*>(data), bytes);
}

void gsPathEnd(GsPath path) {
  if (!validPath(path)) return;
  const TimingZoneScope zone(TimingZone::Gs);
  gsCaptureRecord(kGsCapturePathEnd, path, 0, nullptr, 0);
  gifStreamEnd(g_streams[path], kStreamNames[path]);
  gsDrawPublish();
}

// A null or empty packet is skipped by gsPathPut, but the path end is still recorded and run.
void gsPut(const void* packet, uint32_t bytes) {
  gsPathPut(GS_PATH_PUT, packet, bytes);
  gsPathEnd(GS_PATH_PUT);
}

void gsWriteRegister(uint32_t address, uint64_t value) {
  gsCaptureRecord(kGsCaptureRegister, address, 0, &value, sizeof value);
  gsLogSetPath(GS_PATH_PUT);
  gsRegisterWrite(address, value);
  gsDrawPublish();
}

void gsWritePrivileged(uint32_t offset, uint64_t value) {
  gsCaptureRecord(kGsCapturePrivileged, offset, 0, &value, sizeof value);
  gsPrivilegedWrite(offset, value);
}

uint64_t gsReadPrivileged(uint32_t offset) { return gsPrivilegedRead(offset); }

void gsSetField(uint32_t field) {
  gsCaptureRecord(kGsCaptureField, field & 1, 0, nullptr, 0);
  gsDisplaySetField(field);
}

void gsLogSetSource(uint32_t chain, uint32_t program) {
  gsCaptureRecord(kGsCaptureLogSource, chain, program, nullptr, 0);
  gsLogSource(chain, program);
}

const uint8_t* readScreen() { return gsDisplayPicture(); }

bool gsSaveScreenPng(const char* path) { return gsWritePng(path, gsDisplayPicture(), kGsScreenWidth, kGsScreenHeight); }

bool gsReadRect(const GsRect& rect, void* out, uint64_t outBytes) { return gsLocalReadRect(rect, out, outBytes); }

bool gsWriteRect(const GsRect& rect, const void* in, uint64_t inBytes) {
  const uint64_t need = gsRectBytes(rect);
  // Refusals come before the capture, so a rejected rectangle leaves no record; surplus input is
  // accepted, and only need bytes are recorded.
  if (gsFormat(rect.psm) == nullptr || in == nullptr || inBytes < need) return false;
  if (gsCapturing()) {
    const uint32_t head[7] = {rect.base, rect.width, rect.psm, rect.x, rect.y, rect.w, rect.h};
    uint8_t bytes[sizeof head];
    for (uint32_t i = 0; i < 7; ++i) {
      // Each word is stored low byte first whatever the host's order: 0x1234 becomes 34 12 00 00.
      for (uint32_t k = 0; k < 4; ++k) bytes[4 * i + k] = static_cast<uint8_t>(head[i] >> (8 * k));
    }
    gsCaptureRecord(kGsCaptureWriteRect, 0, 0, bytes, sizeof bytes, in, need);
  }
  return gsLocalWriteRect(rect, in, inBytes);
}

GsDrawBounds gsDrawBounds(uint32_t prim) {
  const GsRegisterFile& r = gsRegs();
  // The context as drawing takes it: from PRMODE when PRMODECONT's AC is 0.
  const uint32_t attributes = gsBits(r.reg[GS_PRMODECONT], 0, 1) != 0 ? prim : gsBits(r.reg[GS_PRMODE], 0, 11);
  const uint32_t k = gsBits(attributes, 9, 1);
  const uint64_t offset = r.reg[GS_XYOFFSET_1 + k], scissor = r.reg[GS_SCISSOR_1 + k];
  // Sixteen units make a pixel and 8 is half of one: origin 28672 with scissor pixels 0 and 639
  // gives 28680 and 38904.
  const auto centre = [](uint64_t origin, uint64_t pixel) { return static_cast<int32_t>(origin + 16 * pixel + 8); };
  return {centre(gsBits(offset, 0, 16), gsBits(scissor, 0, 11)), centre(gsBits(offset, 32, 16), gsBits(scissor, 32, 11)),
          centre(gsBits(offset, 0, 16), gsBits(scissor, 16, 11)), centre(gsBits(offset, 32, 16), gsBits(scissor, 48, 11))};
}

const uint8_t* gsLocalMemory() {
  // This waits for drawing put so far; the pointer is to the live arena, so later drawing shows
  // through it.
  gsDrawDrain();
  return gsMem();
}

uint64_t gsMemoryHash() {
  gsDrawDrain();
  uint64_t h = 0xCBF29CE484222325ull;
  const uint8_t* p = gsMem();
  for (uint32_t i = 0; i < kGsMemoryBytes; ++i) {
    h ^= p[i];
    h *= 0x100000001B3ull;
  }
  return h;
}
