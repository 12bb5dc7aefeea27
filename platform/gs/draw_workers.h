// Triangles drawn on worker threads, behind the caller: the GS's use of the
// ordered lanes (platform/ordered_lanes), whose jobs run in queue order on
// each lane and whose barriers run after every job before them.
//
// With workers on, the rasteriser hands each triangle that goes through its
// span loops to the lanes instead of drawing it, and goes on reading
// packets. The rows are shared out in bands of 2^kGsBandShift rows: lane l
// of L (gsDrawLaneCount) owns the rows y with (y >> kGsBandShift) mod L ==
// l, a triangle is queued only to the lanes whose bands its rows meet, and
// each lane sets it up for its own bands alone (the set-up is exact, so a
// band's pixels are those of the whole triangle's). A pixel is thus written
// in the order the triangles came whoever draws it, so the bytes are those
// of drawing on the caller whatever the number of workers; only the time
// differs. Sprites that do not read what they draw are shared out the same
// way (each lane draws them through a scissor cut to its bands). What
// cannot be shared out by rows (points, lines, other sprites, and the
// transfers and palette loads that meet queued jobs) goes to every lane as
// a barrier.
//
// Each job names the bytes it reads (texels) and writes (frame and depth,
// with the buffers' layouts). A job that reads what a queued one writes, or
// writes what a queued one reads or writes through another layout, goes
// behind a fence (a barrier that draws nothing) unless that one is drawn
// already: the lanes meet there while the caller goes on queueing. The
// caller itself waits for the jobs that touch local memory before it writes it
// (gsDrawWaitForBytes); what it reads there only the jobs that write it
// hold up (gsDrawJobsWriting), and rather than wait for them it queues the
// read behind them (a palette load, a texture's decoded copy). It also waits
// before it changes a table that queued jobs read (the address tables and
// colour tables mark the jobs that use them and are kept several deep, so
// this seldom waits). Whatever else reads or writes local memory drains the
// queue: gsDrawDrain() returns once every queued job is drawn.
//
// By default the number of workers adapts, picture by picture, to what the
// machine gives (draw_lanes.h): from none (every triangle drawn on the
// caller) up to the number of cores the process may run on less one (the
// caller's), at most 15, it uses more only while more make the pictures
// quicker, and tries again now and then as other programs come and go; so
// beside busy programs the default is no slower than the caller alone.
// QM_GS_THREADS (0 to 16) fixes the number instead (no adapting), 0 drawing
// every triangle on the caller. Workers are started on first use. Jobs
// share one copy of their drawing context, made when the context changes.
// Nothing here allocates: the process's operator new draws from the engine
// heap, which belongs to the drawing thread alone.
//
// The tests that hold the bytes to drawing on the caller (GsDrawWorkers.*)
// also run under ThreadSanitizer, in a build of their own (./test does):
//   cmake --preset tsan && cmake --build --preset tsan
//   build/tsan/tests/platform/gs/qm_plat_gs_tests --gtest_filter='GsDrawWorkers.*'
#pragma once

#include <cstdint>

#include "platform/ordered_lanes/ordered_lanes.h"

// Draws the rows of `job` that lane `lane` of `lanes` owns.
using GsRowsJobFn = LanesJobFn;

// The largest job, in bytes.
constexpr uint32_t kGsJobBytes = kLanesJobBytes;

// Rows y with (y >> kGsBandShift) % lanes == lane belong to lane `lane`:
// bands of 16 rows, so that most triangles of a scene meet one or two.
constexpr uint32_t kGsBandShift = 4;
// The span loops can also draw every other pair of rows of one set-up
// (SpanSetup's lane and lanes); the queue no longer asks them to.
constexpr uint32_t kGsLaneShift = 1;

// The number of workers (0: none). Works out the default and reads
// QM_GS_THREADS on the first call.
uint32_t gsDrawWorkers();
// The number of lanes the rows are shared out to with `workers` workers:
// 1 without, 2 with one (the second drawn by the caller as it waits),
// several a worker with more (at most 32).
uint32_t gsDrawLaneCount(uint32_t workers);
// The default number of workers for a process that may run on `cores` cores.
uint32_t gsDefaultDrawWorkers(uint32_t cores);
// Drains the queue and restarts with `workers` workers (at most 16), for
// tests and tools; 0 stops them. Fixes the count (no adapting).
void gsSetDrawWorkers(uint32_t workers);
// The most workers the default may adapt up to; 0 when the count is fixed
// (QM_GS_THREADS, gsSetDrawWorkers) or there is no core to spare.
uint32_t gsDrawAdaptMost();
// Between pictures, for the adapting default (draw_lanes.h): drains the
// queue and goes on with `workers` workers; nothing when that is the count
// already. Does not fix the count.
void gsDrawChangeWorkers(uint32_t workers);
// For tests: as gsSetDrawWorkers(0), then the count adapts up to `most`.
void gsDrawAdapt(uint32_t most);
// QM_GS_THREADS's value: digits only, 0 to 16.
bool gsParseDrawWorkers(const char* text, uint32_t& workers);

// Bytes [lo, hi) of local memory; empty when lo == hi.
struct GsByteRange {
  uint64_t lo = 0, hi = 0;
};

// What a job touches: texels it reads, and the frame and depth it tests and
// writes, each with its buffer's layout (gsDrawLayout).
struct GsJobAccess {
  GsByteRange read;
  GsByteRange write[2];
  uint64_t layout[2] = {0, 0};
};

// A buffer's layout: pixels of two buffers with the same layout lie at the same addresses.
inline uint64_t gsDrawLayout(uint32_t base, uint32_t width, uint32_t psm) {
  return uint64_t{base} << 32 | uint64_t{width} << 8 | psm;
}
// The layout of the host's writes (transfers): no buffer's.
constexpr uint64_t kGsDrawHostLayout = ~uint64_t{0};

// Queues a copy of `job` (bytes <= kGsJobBytes) for the lanes that own rows
// firstRow to lastRow, after waiting for any queued job it conflicts with.
// Only with gsDrawWorkers() > 0, and only from the thread that puts GS data.
// Returns the job's number.
uint64_t gsDrawPush(GsRowsJobFn fn, const void* job, uint32_t bytes, const GsJobAccess& access, uint32_t firstRow,
                    uint32_t lastRow);

// Queues `job` as a barrier: every lane draws every job before it first,
// then one thread runs it (with lane 0, lanes = the number of lanes), and
// no lane goes past it before it is done. For the caller's writes into
// local memory that queued jobs must see after them.
uint64_t gsDrawPushBarrier(GsRowsJobFn fn, const void* job, uint32_t bytes, const GsJobAccess& access);
// n bytes (at most 2 MB) that the next job queued may read until it is
// done; null without workers or for more. Consecutive calls hand out
// consecutive bytes until the ring wraps.
uint8_t* gsDrawBytes(uint64_t n);
// `hook` is called before anything is queued or waited for: the caller's
// chance to queue work it has been gathering (a transfer's data).
void gsDrawSetStagedHook(void (*hook)());
// The number of jobs to wait for before the caller may touch bytes [lo, hi):
// 0 when no queued job reads or writes them.
uint64_t gsDrawJobsTouching(uint64_t lo, uint64_t hi);
// The number of jobs to wait for before the caller may read bytes [lo, hi):
// 0 when no queued job writes them (jobs that only read them may run on).
uint64_t gsDrawJobsWriting(uint64_t lo, uint64_t hi);

// Jobs queued so far (the next job's number).
uint64_t gsDrawQueuedJobs();
// Hands the queued jobs to the workers now rather than a batch at a time:
// at the end of a path's transfer (or a register write), so that none
// waits while the caller does other work.
void gsDrawPublish();
// Returns once the first `jobs` jobs are drawn (the caller drawing what no
// worker has taken).
void gsDrawWaitFor(uint64_t jobs);
// Whether the first `jobs` jobs are drawn (without waiting).
bool gsDrawDone(uint64_t jobs);
// Returns once no queued job reads or writes bytes [lo, hi): before the
// caller writes them.
void gsDrawWaitForBytes(uint64_t lo, uint64_t hi);

// What the queue did, for the benchmarks (ordered_lanes.h): counted only in
// a build configured with -DQM_GS_DRAW_STATS=ON (the shipped build counts
// nothing and returns zeros). The caller is the thread that puts GS data;
// its waits by cause: the whole queue (gsDrawDrain), bytes it writes
// (gsDrawWaitForBytes), a given job (gsDrawWaitFor: shared copies, tables,
// palettes), a full ring of jobs, the transfers' data ring (gsDrawBytes).
using GsDrawStats = LanesStats;
// Whether this build counts; the counts since the last take (then zeroed),
// or (read) without zeroing them.
bool gsDrawStatsOn();
GsDrawStats gsDrawStatsTake();
GsDrawStats gsDrawStatsRead();

// Returns once every queued job is drawn; at once when none is queued.
void gsDrawDrainQueued();
inline void gsDrawDrain() {
  if (g_lanesQueued) gsDrawDrainQueued();
}
