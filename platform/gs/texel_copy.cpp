#include "platform/gs/texel_copy.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/gs/clut.h"
#include "platform/gs/draw_workers.h"
#include "platform/gs/local_memory.h"
#include "platform/gs/pixel_pipeline.h"
#include "platform/gs/texture_sampling.h"

namespace {

constexpr uint32_t kPageShift = 13;
static_assert(kGsPageBytes == 1u << kPageShift);
constexpr uint32_t kPages = kGsMemoryBytes / kGsPageBytes;  // 512
constexpr uint32_t kMaxTexels = 256 * 256;
// The copies' texels, handed out as a ring: a copy whose texels the ring
// comes round to is dropped (after the jobs that read it). Static, as the
// drawing thread's heap is the engine's.
constexpr uint32_t kArenaTexels = 2u << 20;  // 8 MB
constexpr uint32_t kSlots = 128;

uint32_t g_pageVersion[kPages];
uint64_t g_epoch = 1;       // moves on with every page write noted
uint64_t g_copyBuilds = 0;  // copies made or brought up to date

// The pages the last noted context's drawing may write, and the copy builds
// seen when they were last counted as written.
struct DrawNote {
  bool all = true;
  GsByteRange range[2];
  uint64_t copyBuilds = ~uint64_t{0};
  uint64_t build = ~uint64_t{0};
} g_note;
uint64_t g_noteSerial = 0;  // moves on whenever g_note's ranges may have changed

struct Slot {
  bool valid = false;
  // What the copy decodes.
  uint32_t base, bufferWidth, psm, tw, th, clutOffset, ta0, ta1;
  bool aem;
  // Its bytes in local memory and their pages' versions when decoded.
  uint64_t lo, hi;
  uint32_t versions[kPages];
  uint64_t epoch;  // the page versions were last compared at this epoch
  // The palette it was decoded with (indexed formats); `palette` is written
  // by a queued decode until job paletteJobs - 1 is drawn.
  const uint32_t* clut;
  uint64_t clutSerial;
  uint32_t palette[256];
  uint64_t paletteJobs;
  uint64_t made;  // for choosing a slot to drop
  uint32_t at, count;
  GsTexelCopy copy;
};

Slot g_slots[kSlots];
alignas(64) uint32_t g_arena[kArenaTexels];
uint32_t g_ringAt = 0;
uint32_t g_lastHit = 0;
GsTexelCopyStats g_stats{};
std::atomic<uint64_t> g_texelsDecoded{0};  // added to by queued decodes too

void bump(uint64_t lo, uint64_t hi) {
  if (hi <= lo) return;
  const uint64_t last = std::min<uint64_t>((hi - 1) >> kPageShift, kPages - 1);
  for (uint64_t p = lo >> kPageShift; p <= last; ++p) ++g_pageVersion[p];
  ++g_epoch;
}

bool overlaps(uint64_t lo, uint64_t hi, const GsByteRange& r) { return lo < r.hi && r.lo < hi; }

// Whether every coordinate the wrap gives lies inside [0, size).
bool reachesInside(uint32_t mode, int32_t size, int32_t lo, int32_t hi) {
  switch (mode) {
    case 0:
    case 1:
      return true;
    case 2:
      return std::max(lo, hi) < size;
    default:
      return (lo | hi) < size;
  }
}

bool isIndexed(uint32_t psm) { return psm == PSMT8 || psm == PSMT4; }

// Whether the palette entries the texture reads are those of the copy.
bool paletteSame(const Slot& s, const uint32_t* clut) {
  if (s.psm == PSMT8) return std::memcmp(s.palette, clut, sizeof s.palette) == 0;
  for (uint32_t i = 0; i < 16; ++i) {
    const uint32_t k = (s.clutOffset + i) & 0xFF;
    if (s.palette[k] != clut[k]) return false;
  }
  return true;
}

void notePages(Slot& s) {
  const uint64_t first = s.lo >> kPageShift, last = (s.hi - 1) >> kPageShift;
  for (uint64_t p = first; p <= last; ++p) s.versions[p - first] = g_pageVersion[p];
  s.epoch = g_epoch;
}

void notePalette(Slot& s, const GsTexture& t) {
  if (!isIndexed(s.psm)) return;
  s.clut = t.clut;
  s.clutSerial = gsClutSerial(t.clut);
  std::memcpy(s.palette, t.clut, sizeof s.palette);
}

// Decodes the texels whose bytes lie in pages marked in `changed` (every
// texel when null), each as gsTexel reads it. On the drawing thread or,
// queued (queueDecode), on a drawing worker: it touches only the slot's
// texels and the counter of texels decoded.
void decode(const Slot& s, const GsTexture& t, const bool* changed) {
  g_texelsDecoded.fetch_add(gsTexelCopyDecode(g_arena + s.at, t, changed), std::memory_order_relaxed);
}

// A copy decoded by a drawing worker, in the queue's order: after every job
// queued before it (the transfers into the texture and the palette load it
// waits for among them), before the primitives that read the copy. The
// drawing thread goes on queueing and never waits for the bytes; a barrier,
// so that no lane reads the copy while it is rewritten.
struct DecodeJob {
  Slot* slot;
  GsTexture texture;
  bool palette;  // take the palette's entries first (their load may be queued too)
  bool whole;    // every texel, else those in the pages marked in `changed`
  bool changed[kPages];
};
static_assert(sizeof(DecodeJob) <= kGsJobBytes);

void runDecodeJob(const void* job, uint32_t, uint32_t) {
  const DecodeJob& j = *static_cast<const DecodeJob*>(job);
  if (j.palette) std::memcpy(j.slot->palette, j.texture.clut, sizeof j.slot->palette);
  decode(*j.slot, j.texture, j.whole ? nullptr : j.changed);
}

DecodeJob g_decodeJob;  // built here, copied into the queue

// Queues the decoding of s's texels (those in the pages marked in
// `changed`, or all of them), with the palette's entries when `palette`;
// the tables and palette it reads and the copy stay as they are until it is drawn.
void queueDecode(Slot& s, const GsTexture& t, const bool* changed, bool palette) {
  DecodeJob& j = g_decodeJob;
  j.slot = &s;
  j.texture = t;
  j.palette = palette && isIndexed(s.psm);
  j.whole = changed == nullptr;
  if (changed != nullptr) std::memcpy(j.changed, changed, sizeof j.changed);
  GsJobAccess access;  // a transfer into the texture waits for it
  access.read = GsByteRange{s.lo, s.hi};
  const uint64_t jobs = gsDrawPushBarrier(runDecodeJob, &j, sizeof j, access) + 1;
  t.table->jobs = jobs;
  gsClutMarkJobs(t.clut, jobs);
  s.copy.jobs = jobs;
  if (j.palette) {
    s.paletteJobs = jobs;
    s.clut = t.clut;
    s.clutSerial = gsClutSerial(t.clut);
  }
}

// Texels for a new copy of n, dropping the copies whose texels they were.
uint32_t allocate(uint32_t n) {
  if (g_ringAt + n > kArenaTexels) g_ringAt = 0;
  const uint32_t at = g_ringAt;
  g_ringAt += n;
  for (Slot& s : g_slots) {
    if (s.valid && s.at < at + n && at < s.at + s.count) {
      gsDrawWaitFor(s.copy.jobs);
      s.valid = false;
    }
  }
  return at;
}

Slot& freeSlot() {
  Slot* pick = nullptr;
  for (Slot& s : g_slots) {
    if (!s.valid) return s;
    if (pick == nullptr || s.made < pick->made) pick = &s;
  }
  gsDrawWaitFor(pick->copy.jobs);
  pick->valid = false;
  return *pick;
}

}  // namespace

namespace {

// Texel `unit` (gsTexel's unit address: bytes, nibbles for 4-bit) of a
// texture of format Psm, as gsTexel reads it.
template <uint32_t Psm>
GS_HOT uint32_t texelAt(const GsTexture& t, const uint8_t* mem, uint32_t unit) {
  if constexpr (Psm == PSMCT32) {
    uint32_t c;
    std::memcpy(&c, mem + unit, 4);
    return c;
  } else if constexpr (Psm == PSMCT24) {
    uint32_t c;
    std::memcpy(&c, mem + unit, 4);
    c &= 0xFFFFFF;
    return c | ((t.aem && c == 0) ? 0 : t.ta0) << 24;
  } else if constexpr (Psm == PSMCT16) {
    uint16_t c;
    std::memcpy(&c, mem + unit, 2);
    const uint32_t rgb = (c & 0x1Fu) << 3 | (c & 0x3E0u) << 6 | (c & 0x7C00u) << 9;
    const uint32_t a = (c & 0x8000) ? t.ta1 : ((t.aem && (c & 0x7FFF) == 0) ? 0 : t.ta0);
    return rgb | a << 24;
  } else if constexpr (Psm == PSMT8) {
    return t.clut[mem[unit]];
  } else {
    const uint8_t b = mem[unit >> 1];
    return t.clut[(t.clutOffset + ((unit & 1) ? b >> 4 : b & 0xF)) & 0xFF];
  }
}

// gsTexelCopyDecode with the format fixed: each row's table entry read
// once, the format's decoding without a choice per texel.
template <uint32_t Psm>
uint64_t decodeAs(uint32_t* out, const GsTexture& t, const bool* changed) {
  constexpr uint32_t kUnitShift = Psm == PSMT4 ? 1 : 0;  // nibble units to bytes
  constexpr uint32_t kLimit = kGsCoordLimit - 1;
  const GsSwizzle& table = *t.table;
  const uint8_t* const mem = gsMem();
  const uint32_t w = static_cast<uint32_t>(t.width), h = static_cast<uint32_t>(t.height);
  uint64_t n = 0;
  for (uint32_t v = 0; v < h; ++v) {
    const uint32_t row = table.row[v & kLimit];
    uint32_t* const line = out + size_t{v} * w;
    if (changed == nullptr) {
      for (uint32_t u = 0; u < w; ++u) line[u] = texelAt<Psm>(t, mem, (row + table.col[u & kLimit]) & table.mask);
      n += w;
      continue;
    }
    for (uint32_t u = 0; u < w; ++u) {
      const uint32_t unit = (row + table.col[u & kLimit]) & table.mask;
      if (!changed[(unit >> kUnitShift) >> kPageShift]) continue;
      line[u] = texelAt<Psm>(t, mem, unit);
      ++n;
    }
  }
  return n;
}

}  // namespace

uint64_t gsTexelCopyDecode(uint32_t* out, const GsTexture& t, const bool* changed) {
  switch (t.psm) {
    case PSMCT32:
      return decodeAs<PSMCT32>(out, t, changed);
    case PSMCT24:
      return decodeAs<PSMCT24>(out, t, changed);
    case PSMCT16:
      return decodeAs<PSMCT16>(out, t, changed);
    case PSMT8:
      return decodeAs<PSMT8>(out, t, changed);
    default:
      return decodeAs<PSMT4>(out, t, changed);
  }
}

void gsPagesWritten(uint64_t lo, uint64_t hi) { bump(lo, std::min<uint64_t>(hi, kGsMemoryBytes)); }

void gsPagesWrittenAll() { bump(0, kGsMemoryBytes); }

void gsTexelCopyNoteDraw(const GsDrawContext& c, uint64_t build) {
  if (build == g_note.build && g_note.copyBuilds == g_copyBuilds) return;
  DrawNote note;
  note.build = build;
  note.all = !gsBufferBytes(*c.frame, static_cast<uint32_t>(c.scissorX1), static_cast<uint32_t>(c.scissorY0),
                            static_cast<uint32_t>(c.scissorY1), note.range[0].lo, note.range[0].hi);
  if (!note.all && c.depth != nullptr && (c.depthTest || c.depthWrite)) {
    note.all = !gsBufferBytes(*c.depth, static_cast<uint32_t>(c.scissorX1), static_cast<uint32_t>(c.scissorY0),
                              static_cast<uint32_t>(c.scissorY1), note.range[1].lo, note.range[1].hi);
  }
  const bool same = note.all == g_note.all && note.range[0].lo == g_note.range[0].lo &&
                    note.range[0].hi == g_note.range[0].hi && note.range[1].lo == g_note.range[1].lo &&
                    note.range[1].hi == g_note.range[1].hi;
  if (same && g_note.copyBuilds == g_copyBuilds) {
    g_note.build = build;
    return;
  }
  if (note.all) {
    gsPagesWrittenAll();
  } else {
    bump(note.range[0].lo, note.range[0].hi);
    bump(note.range[1].lo, note.range[1].hi);
  }
  note.copyBuilds = g_copyBuilds;
  g_note = note;
  ++g_noteSerial;
}

namespace {

const GsTexelCopy* copyFor(const GsDrawContext& c) {
  const GsTexture& t = c.texture;
  if (uint32_t(t.width) * uint32_t(t.height) > kMaxTexels) return nullptr;
  if (!reachesInside(t.wrapS, t.width, t.minU, t.maxU) || !reachesInside(t.wrapT, t.height, t.minV, t.maxV))
    return nullptr;
  uint64_t lo = 0, hi = 0;
  if (!gsBufferBytes(*t.table, static_cast<uint32_t>(t.width - 1), 0, static_cast<uint32_t>(t.height - 1), lo, hi))
    return nullptr;
  // What this context draws may be what it reads: the copy could not follow.
  if (g_note.all || overlaps(lo, hi, g_note.range[0]) || overlaps(lo, hi, g_note.range[1])) return nullptr;

  const uint32_t tw = static_cast<uint32_t>(__builtin_ctz(static_cast<uint32_t>(t.width)));
  const uint32_t th = static_cast<uint32_t>(__builtin_ctz(static_cast<uint32_t>(t.height)));
  const bool direct = t.psm == PSMCT24 || t.psm == PSMCT16;
  const uint32_t clutOffset = t.psm == PSMT4 ? t.clutOffset : 0;
  const uint32_t ta0 = direct ? t.ta0 : 0, ta1 = t.psm == PSMCT16 ? t.ta1 : 0;
  const bool aem = direct && t.aem;
  auto matches = [&](const Slot& s) {
    return s.valid && s.base == t.table->base && s.bufferWidth == t.table->width && s.psm == t.psm && s.tw == tw &&
           s.th == th && s.clutOffset == clutOffset && s.ta0 == ta0 && s.ta1 == ta1 && s.aem == aem;
  };
  Slot* found = matches(g_slots[g_lastHit]) ? &g_slots[g_lastHit] : nullptr;
  for (uint32_t i = 0; found == nullptr && i < kSlots; ++i) {
    if (matches(g_slots[i])) {
      found = &g_slots[i];
      g_lastHit = i;
    }
  }

  if (found != nullptr) {
    Slot& s = *found;
    const bool paletteMoved = isIndexed(s.psm) && (s.clut != t.clut || s.clutSerial != gsClutSerial(t.clut));
    if (s.epoch == g_epoch && !paletteMoved) return &s.copy;
    bool changed[kPages] = {};
    bool any = false;
    const uint64_t first = s.lo >> kPageShift, last = (s.hi - 1) >> kPageShift;
    for (uint64_t p = first; p <= last; ++p) {
      changed[p] = g_pageVersion[p] != s.versions[p - first];
      any |= changed[p];
    }
    bool all = false;
    const bool paletteKnown = gsClutFilled(t.clut) && gsDrawDone(s.paletteJobs);
    if (paletteMoved) {
      // Entries not known yet (a queued load fills them, or a queued decode
      // the copy's) are taken as changed.
      all = !paletteKnown || !paletteSame(s, t.clut);
      if (!all) {  // the same entries: only where the copy came from moves on
        s.clut = t.clut;
        s.clutSerial = gsClutSerial(t.clut);
      }
    }
    if (!any && !all) {
      s.epoch = g_epoch;
      return &s.copy;
    }
    ++g_stats.updated;
    ++g_copyBuilds;
    // Rewritten in place once the jobs that read it are drawn, and those
    // that write its bytes or fill its palette: behind them in the queue.
    if (!gsDrawDone(s.copy.jobs) || gsDrawJobsWriting(s.lo, s.hi) != 0 || (all && !paletteKnown)) {
      queueDecode(s, t, all ? nullptr : changed, all);
      notePages(s);
      return &s.copy;
    }
    if (all) notePalette(s, t);
    decode(s, t, all ? nullptr : changed);
    notePages(s);
    return &s.copy;
  }

  const bool queued = gsDrawJobsWriting(lo, hi) != 0 || (isIndexed(t.psm) && !gsClutFilled(t.clut));
  Slot& s = freeSlot();
  const uint32_t count = 1u << (tw + th);
  s.at = allocate(count);
  s.count = count;
  s.base = t.table->base;
  s.bufferWidth = t.table->width;
  s.psm = t.psm;
  s.tw = tw;
  s.th = th;
  s.clutOffset = clutOffset;
  s.ta0 = ta0;
  s.ta1 = ta1;
  s.aem = aem;
  s.lo = lo;
  s.hi = hi;
  s.made = g_stats.made++;
  s.copy = GsTexelCopy{g_arena + s.at, tw, 0};
  s.paletteJobs = 0;
  ++g_copyBuilds;
  if (queued) {
    queueDecode(s, t, nullptr, true);
  } else {
    notePalette(s, t);
    decode(s, t, nullptr);
  }
  notePages(s);
  s.valid = true;
  g_lastHit = static_cast<uint32_t>(&s - g_slots);
  return &s.copy;
}

bool sameTexture(const GsTexture& a, const GsTexture& b) {
  return a.psm == b.psm && a.table == b.table && a.width == b.width && a.height == b.height && a.wrapS == b.wrapS &&
         a.wrapT == b.wrapT && a.minU == b.minU && a.maxU == b.maxU && a.minV == b.minV && a.maxV == b.maxV &&
         a.ta0 == b.ta0 && a.ta1 == b.ta1 && a.aem == b.aem && a.clut == b.clut && a.clutOffset == b.clutOffset;
}

// The last answer, and everything it was worked
// out from: the primitives of a mesh ask for the same texture one after
// another, and while no page, palette, copy or drawn range has moved on
// since, copyFor would give the same answer again.
struct LastAnswer {
  bool on = false;
  GsTexture texture;
  uint32_t tableBase, tableWidth, tablePsm;
  uint64_t epoch, copyBuilds, clutSerial, noteSerial;
  // The context build it was last given to, and the palette loads then: while
  // both stand (and the counts above), the texture and its palette's serial do.
  uint64_t build, clutLoads;
  const GsTexelCopy* copy;
} g_last;

// The answer stands for the same context build: no field compared.
bool sameBuild(uint64_t build) {
  const LastAnswer& a = g_last;
  return a.on && a.build == build && a.epoch == g_epoch && a.copyBuilds == g_copyBuilds &&
         a.noteSerial == g_noteSerial && a.clutLoads == gsClutLoads();
}

bool sameAnswer(const GsTexture& t) {
  const LastAnswer& a = g_last;
  return a.on && a.epoch == g_epoch && a.copyBuilds == g_copyBuilds && a.noteSerial == g_noteSerial &&
         sameTexture(a.texture, t) && a.tableBase == t.table->base && a.tableWidth == t.table->width &&
         a.tablePsm == t.table->psm && a.clutSerial == gsClutSerial(t.clut);
}

void noteAnswer(const GsTexture& t, const GsTexelCopy* copy, uint64_t build) {
  LastAnswer& a = g_last;
  a.on = true;
  a.build = build;
  a.clutLoads = gsClutLoads();
  a.texture = t;
  a.tableBase = t.table->base;
  a.tableWidth = t.table->width;
  a.tablePsm = t.table->psm;
  a.epoch = g_epoch;
  a.copyBuilds = g_copyBuilds;
  a.clutSerial = gsClutSerial(t.clut);
  a.noteSerial = g_noteSerial;
  a.copy = copy;
}

}  // namespace

const GsTexelCopy* gsTexelCopyFor(const GsDrawContext& c, uint64_t build) {
  if (sameBuild(build)) return g_last.copy;
  if (sameAnswer(c.texture)) {
    g_last.build = build;
    g_last.clutLoads = gsClutLoads();
    return g_last.copy;
  }
  const GsTexelCopy* copy = copyFor(c);
  noteAnswer(c.texture, copy, build);
  return copy;
}

void gsTexelCopyMarkJobs(const GsTexelCopy* copy, uint64_t jobs) {
  if (copy != nullptr) copy->jobs = jobs;
}

void gsTexelCopiesReset() {
  gsDrawDrain();
  for (Slot& s : g_slots) s.valid = false;
  std::memset(g_pageVersion, 0, sizeof g_pageVersion);
  g_epoch = 1;
  g_copyBuilds = 0;
  g_note = DrawNote{};
  g_ringAt = 0;
  g_lastHit = 0;
  g_stats = GsTexelCopyStats{};
  g_texelsDecoded.store(0, std::memory_order_relaxed);
  g_last.on = false;
  g_noteSerial = 0;
}

GsTexelCopyStats gsTexelCopyStats() {
  GsTexelCopyStats s = g_stats;
  s.texels = g_texelsDecoded.load(std::memory_order_relaxed);
  return s;
}
