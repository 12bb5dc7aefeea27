#include "platform/gs/clut.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/gs/diagnostics.h"
#include "platform/gs/draw_workers.h"
#include "platform/gs/local_memory.h"
#include "platform/gs/registers.h"

namespace {

// Each load writes a fresh copy of the table: a triangle queued for the
// drawing workers keeps the table it was given, and a copy is written again
// only once the triangles that read it are drawn (draw_workers.h).
constexpr uint32_t kCopies = 64;
// `jobs` is written for every triangle queued while the drawing workers read
// the entries: it keeps to a line of its own, and each copy starts a line.
struct alignas(64) Copy {
  uint32_t entries[256];
  alignas(64) uint64_t jobs;  // drawing jobs up to the last that reads this copy
  uint64_t filled;  // jobs up to the one that fills it (0: filled here)
  uint64_t serial;  // the load that fills it
};
static_assert(offsetof(Copy, jobs) % 64 == 0 && offsetof(Copy, jobs) >= sizeof Copy::entries);
Copy g_copies[kCopies];
uint32_t g_current = 0;
uint64_t g_loads = 0;

// The table is read from a one-page-wide buffer at CBP.
uint32_t entryAt(uint32_t cbp, uint32_t x, uint32_t y) { return gsLoad32(gsPixelAddress(cbp, 1, PSMCT32, x, y)); }

// Copy `from` with the entries a load replaces read from memory, into `to`.
// An 8-bit load replaces every entry, so it reads nothing of `from`.
void fill(uint32_t from, uint32_t to, uint32_t psm, uint32_t cbp, uint32_t csa) {
  uint32_t* const clut = g_copies[to].entries;
  if (psm != PSMT8) std::memcpy(clut, g_copies[from].entries, sizeof g_copies[to].entries);
  if (psm == PSMT8) {
    for (uint32_t i = 0; i < 256; ++i) {
      const uint32_t pos = (i & ~0x18u) | (i & 0x08u) << 1 | (i & 0x10u) >> 1;
      clut[i] = entryAt(cbp, pos % 16, pos / 16);
    }
  } else {
    const uint32_t first = (csa & 15) * 16;
    for (uint32_t i = 0; i < 16; ++i) clut[first + i] = entryAt(cbp, i % 8, i / 8);
  }
}

// A load behind queued triangles that draw where it reads (or behind the
// load that fills the copy it starts from), run by the drawing workers in
// their order (draw_workers.h).
struct LoadJob {
  uint32_t from, to, psm, cbp, csa;
};

void runLoad(const void* job, uint32_t, uint32_t) {
  const LoadJob& j = *static_cast<const LoadJob*>(job);
  fill(j.from, j.to, j.psm, j.cbp, j.csa);
}

// Whether a load of `psm` entries from byte `at`, starting from copy `from`,
// must go behind queued jobs: those that write where it reads (jobs that
// only read there do not matter), or the load that fills `from` where it
// keeps some of its entries (4-bit).
bool loadWaits(uint32_t from, uint32_t psm, uint64_t at) {
  if (psm != PSMT8 && !gsDrawDone(g_copies[from].filled)) return true;
  return gsDrawJobsWriting(at, at + kGsPageBytes) != 0;
}

void load(uint32_t psm, uint32_t cbp, uint32_t csa) {
  const uint32_t next = (g_current + 1) % kCopies;
  gsDrawWaitFor(g_copies[next].jobs);
  const uint32_t from = g_current;
  g_current = next;
  g_copies[next].serial = ++g_loads;
  const uint64_t at = uint64_t{cbp % kGsBlockCount} * kGsBlockBytes;
  if (at + kGsPageBytes > kGsMemoryBytes) {
    gsDrawDrain();
  } else if (loadWaits(from, psm, at)) {
    const LoadJob job{from, next, psm, cbp, csa};
    GsJobAccess access;  // what it reads: a transfer there must wait for it
    access.read = GsByteRange{at, at + kGsPageBytes};
    const uint64_t jobs = gsDrawPushBarrier(runLoad, &job, sizeof job, access) + 1;
    g_copies[next].jobs = g_copies[next].filled = jobs;
    g_copies[from].jobs = std::max(g_copies[from].jobs, jobs);  // it reads the last copy
    return;
  }
  fill(from, next, psm, cbp, csa);
  g_copies[next].filled = 0;
}

}  // namespace

void gsClutOnTex0(uint64_t tex0) {
  // TEX0: PSM bits 20-25, CBP 37-50, CPSM 51-54, CSM 55, CSA 56-60, CLD 61-63.
  const uint32_t psm = gsBits(tex0, 20, 6);
  const uint32_t cbp = gsBits(tex0, 37, 14);
  const uint32_t cpsm = gsBits(tex0, 51, 4);
  const uint32_t csm = gsBits(tex0, 55, 1);
  const uint32_t csa = gsBits(tex0, 56, 5);
  const uint32_t cld = gsBits(tex0, 61, 3);
  if (psm != PSMT8 && psm != PSMT4) return;
  GsRegisterFile& r = gsRegs();
  bool wanted = false;
  switch (cld) {
    case 1:
      wanted = true;
      break;
    case 2:
      wanted = true;
      r.cbp0 = cbp;
      break;
    case 3:
      wanted = true;
      r.cbp1 = cbp;
      break;
    case 4:
      wanted = cbp != r.cbp0;
      r.cbp0 = cbp;
      break;
    case 5:
      wanted = cbp != r.cbp1;
      r.cbp1 = cbp;
      break;
    default:
      break;
  }
  if (!wanted) return;
  if (cpsm != 0 || csm != 0) {
    gsFault(kGsFaultUnsupported, 1, "colour table CPSM 0x%X CSM %u is not modelled; table unchanged", cpsm, csm);
    return;
  }
  load(psm, cbp, csa);
}

const uint32_t* gsClut() { return g_copies[g_current].entries; }

namespace {

Copy* copyOf(const uint32_t* clut) {
  const auto at = reinterpret_cast<uintptr_t>(clut) - reinterpret_cast<uintptr_t>(&g_copies[0]);
  return at < sizeof g_copies && at % sizeof(Copy) == 0 ? &g_copies[at / sizeof(Copy)] : nullptr;
}

}  // namespace

void gsClutMarkJobs(const uint32_t* clut, uint64_t jobs) {
  if (Copy* c = copyOf(clut)) c->jobs = jobs;
}

uint64_t gsClutSerial(const uint32_t* clut) {
  const Copy* c = copyOf(clut);
  return c != nullptr ? c->serial : 0;
}

uint64_t gsClutLoads() { return g_loads; }

bool gsClutFilled(const uint32_t* clut) {
  const Copy* c = copyOf(clut);
  return c == nullptr || gsDrawDone(c->filled);
}

void gsClutReset() {
  gsDrawDrain();
  for (Copy& c : g_copies) {
    std::memset(c.entries, 0, sizeof c.entries);
    c.filled = 0;
    c.serial = 0;
  }
  g_current = 0;  // g_loads goes on: a number never names two tables
}
