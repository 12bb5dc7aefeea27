/*
 * Fills a static table from the front with draw records and turns single records into text. Each
 * recorder first checks the on switch, then claims a slot already stamped with the path, chain and
 * program in force, and adds the fields of its own kind. All of this state is plain globals
 * without a lock, so recording, clearing and reading must not overlap on different threads.
 */
#include "platform/gs/draw_log.h"

#include <cstdio>

#include "platform/gs/registers.h"

namespace {

GsLogEntry g_entries[kGsLogCapacity];
uint32_t g_count = 0;
uint64_t g_dropped = 0;
bool g_on = false;
uint32_t g_chain = 0;
uint32_t g_program = 0;
uint32_t g_path = 0;

// Null once the table is full, so callers must check. The slot is zeroed because a cleared table
// is refilled over old entries: fields a recorder leaves alone then read zero.
GsLogEntry* next() {
  if (g_count == kGsLogCapacity) {
    ++g_dropped;
    return nullptr;
  }
  GsLogEntry* e = &g_entries[g_count++];
  *e = GsLogEntry{};
  e->path = static_cast<uint8_t>(g_path);
  e->chain = g_chain;
  e->program = g_program;
  return e;
}

}  // namespace

// Switching does not clear: later entries are appended to those already held.
void gsLogEnable(bool on) { g_on = on; }
bool gsLogEnabled() { return g_on; }

void gsLogSource(uint32_t chain, uint32_t program) {
  g_chain = chain;
  g_program = program;
}

// Path, chain and program stay in force; old entries remain in memory until overwritten.
void gsLogClear() {
  g_count = 0;
  g_dropped = 0;
}

uint32_t gsLogProgram() { return g_program; }

uint32_t gsLogCount() { return g_count; }
uint64_t gsLogDropped() { return g_dropped; }
const GsLogEntry* gsLogEntries() { return g_entries; }

void gsLogSetPath(uint32_t path) { g_path = path; }

void gsLogPrimitive(uint32_t prim, uint32_t context, uint64_t tex0, GsLogBox box, GsLogBox scissor, uint32_t pixels,
                    uint32_t tag, const GsLogTriangle* triangle) {
  if (!g_on) return;
  GsLogEntry* e = next();
  if (e == nullptr) return;
  e->kind = kGsLogPrimitive;
  e->prim = prim;
  e->context = static_cast<uint8_t>(context + 1);
  // TEX0: TBP0 bits 0-13, PSM 20-25, CBP 37-50.
  e->base = gsBits(tex0, 0, 14);
  e->psm = static_cast<uint8_t>(gsBits(tex0, 20, 6));
  e->cbp = gsBits(tex0, 37, 14);
  e->pixels = pixels;
  e->tag = tag;
  e->boxX0 = box.x0;
  e->boxY0 = box.y0;
  e->boxX1 = box.x1;
  e->boxY1 = box.y1;
  // Narrowed to 16 bits, so a scissor edge must lie in 0 to 65535; the box stays signed, as
  // vertices can fall left of or above the window.
  e->scissorX0 = static_cast<uint16_t>(scissor.x0);
  e->scissorY0 = static_cast<uint16_t>(scissor.y0);
  e->scissorX1 = static_cast<uint16_t>(scissor.x1);
  e->scissorY1 = static_cast<uint16_t>(scissor.y1);
  if (triangle != nullptr) {
    e->covered = triangle->covered;
    e->hidden = triangle->hidden;
    e->centreColumns = triangle->centreColumns;
    e->centreRows = triangle->centreRows;
    e->noArea = triangle->noArea;
    e->dropped = triangle->dropped;
  }
}

void gsLogTransfer(uint32_t base, uint32_t psm, uint32_t width, uint32_t height) {
  if (!g_on) return;
  GsLogEntry* e = next();
  if (e == nullptr) return;
  e->kind = kGsLogTransfer;
  e->base = base;
  e->psm = static_cast<uint8_t>(psm);
  e->width = width;
  e->height = height;
}

int gsLogFormat(const GsLogEntry& e, char* out, int outSize) {
  // Checked before the cast to size_t, which would turn a negative size into a huge one.
  if (out == nullptr || outSize <= 0) return 0;
  int n;
  if (e.kind == kGsLogTransfer) {
    n = std::snprintf(out, static_cast<size_t>(outSize),
                      "transfer path %u chain %u program %u dbp 0x%04X dpsm 0x%02X size %ux%u", e.path, e.chain,
                      e.program, e.base, e.psm, e.width, e.height);
  } else {
    n = std::snprintf(out, static_cast<size_t>(outSize),
                      "primitive path %u chain %u program %u prim 0x%03X context %u tbp0 0x%04X psm 0x%02X "
                      "cbp 0x%04X pixels %u tag %u box %d,%d-%d,%d scissor %u,%u-%u,%u",
                      e.path, e.chain, e.program, e.prim, e.context, e.base, e.psm, e.cbp, e.pixels, e.tag, e.boxX0,
                      e.boxY0, e.boxX1, e.boxY1, e.scissorX0, e.scissorY0, e.scissorX1, e.scissorY1);
  }
  if (n < 0) return 0;
  // snprintf returns the full line's length even when it cuts it: with outSize 16 and a line of
  // 90, 15 characters are stored and 15 is returned.
  return n < outSize ? n : outSize - 1;
}
