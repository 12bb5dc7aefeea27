#include "platform/gs/draw_workers.h"

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr uint32_t kMaxWorkers = kLanesMaxWorkers;
uint32_t g_chosen = 0;  // asked for
bool g_chosenRead = false;
// The most workers the adapting default may use (draw_lanes.h); 0 while the
// count is fixed (QM_GS_THREADS, gsSetDrawWorkers) or the process has one core.
uint32_t g_adaptMost = 0;

// Called before anything is queued or waited for (gsDrawSetStagedHook).
void (*g_stagedHook)() = nullptr;
void runStagedHook() {
  if (g_stagedHook != nullptr) g_stagedHook();
}

// What queued jobs touch, a record per texel range read and per layout
// written (its ranges joined), each with the number of jobs up to its last
// user. A record whose last user is drawn is free.
struct Record {
  GsByteRange range;
  uint64_t layout;  // writes only
  uint64_t jobs;    // jobs to wait for: up to and including its last user
  bool write;
};
constexpr uint32_t kRecords = 256;
Record g_records[kRecords];
uint32_t g_recordCount = 0;
// Jobs up to the last barrier: every job after it is drawn after them, so
// their records only matter to the caller's own reads and writes.
uint64_t g_barrierJobs = 0;
// The last job's access and its records: the next job with the same access
// (most of a mesh) only marks them.
GsJobAccess g_lastAccess;
int32_t g_lastRecord[3] = {-1, -1, -1};
bool g_lastValid = false;

bool overlaps(const GsByteRange& a, const GsByteRange& b) { return a.lo < b.hi && b.lo < a.hi && a.lo < a.hi; }

bool sameAccess(const GsJobAccess& a, const GsJobAccess& b) {
  return a.read.lo == b.read.lo && a.read.hi == b.read.hi && a.write[0].lo == b.write[0].lo &&
         a.write[0].hi == b.write[0].hi && a.write[1].lo == b.write[1].lo && a.write[1].hi == b.write[1].hi &&
         a.layout[0] == b.layout[0] && a.layout[1] == b.layout[1];
}

// Drops the records whose users are all drawn.
void pruneRecords() {
  const uint64_t least = lanesLeastDone();
  uint32_t kept = 0;
  for (uint32_t i = 0; i < g_recordCount; ++i)
    if (g_records[i].jobs > least) g_records[kept++] = g_records[i];
  g_recordCount = kept;
  g_lastValid = false;
}

// The record for a range read, or for a layout written, taking in `range`
// (room for it is made first).
int32_t recordFor(const GsByteRange& range, bool write, uint64_t layout, uint64_t jobs) {
  if (range.lo >= range.hi) return -1;
  for (uint32_t i = 0; i < g_recordCount; ++i) {
    Record& r = g_records[i];
    if (r.write != write) continue;
    if (write ? r.layout == layout : (r.range.lo == range.lo && r.range.hi == range.hi)) {
      r.range.lo = std::min(r.range.lo, range.lo);
      r.range.hi = std::max(r.range.hi, range.hi);
      r.jobs = jobs;
      return static_cast<int32_t>(i);
    }
  }
  g_records[g_recordCount] = Record{range, layout, jobs, write};
  return static_cast<int32_t>(g_recordCount++);
}

// The jobs to wait for before a job with `access`: the last user of every
// record it conflicts with.
uint64_t conflictsOf(const GsJobAccess& a) {
  uint64_t wait = 0;
  for (uint32_t i = 0; i < g_recordCount; ++i) {
    const Record& r = g_records[i];
    if (r.jobs <= g_barrierJobs) continue;
    bool clash = false;
    if (r.write) {
      clash = overlaps(a.read, r.range) || (overlaps(a.write[0], r.range) && a.layout[0] != r.layout) ||
              (overlaps(a.write[1], r.range) && a.layout[1] != r.layout);
    } else {
      clash = overlaps(a.write[0], r.range) || overlaps(a.write[1], r.range);
    }
    if (clash) wait = std::max(wait, r.jobs);
  }
  return wait;
}

// Starts the chosen number of workers; on a machine that cannot make the
// threads, draws on the caller from now on.
void startWorkers(uint32_t n) {
  const uint32_t started = lanesStart(n);
  if (started == n) return;
  std::fprintf(stderr, "GS: could not start drawing worker %u of %u; drawing on one thread\n", started + 1, n);
  g_chosen = 0;
  g_adaptMost = 0;
}

// After every queued job (the lanes' rows change with their number).
void stopWorkers() {
  gsDrawDrain();
  lanesStop();
}

}  // namespace

bool gsParseDrawWorkers(const char* text, uint32_t& workers) {
  if (text == nullptr || *text < '0' || *text > '9') return false;
  char* end = nullptr;
  const unsigned long n = std::strtoul(text, &end, 10);
  if (*end != '\0' || n > kMaxWorkers) return false;
  workers = static_cast<uint32_t>(n);
  return true;
}

uint32_t gsDrawLaneCount(uint32_t workers) { return lanesCountFor(workers); }

uint32_t gsDefaultDrawWorkers(uint32_t cores) { return cores <= 1 ? 0 : std::min(cores - 1, kMaxWorkers - 1); }

namespace {

// The count on first use: QM_GS_THREADS's, or the adapting default's,
// which starts on the caller alone (draw_lanes.h raises it).
void chooseOnce() {
  if (g_chosenRead) return;
  g_chosenRead = true;
  cpu_set_t cores;
  const uint32_t free = sched_getaffinity(0, sizeof cores, &cores) == 0 ? static_cast<uint32_t>(CPU_COUNT(&cores)) : 1;
  g_adaptMost = gsDefaultDrawWorkers(free);
  g_chosen = 0;
  const char* text = std::getenv("QM_GS_THREADS");
  if (text == nullptr) return;
  g_adaptMost = 0;
  if (!gsParseDrawWorkers(text, g_chosen)) {
    std::fprintf(stderr, "QM_GS_THREADS=%s is not a number from 0 to %u: drawing on one thread\n", text, kMaxWorkers);
    g_chosen = 0;
  }
}

}  // namespace

uint32_t gsDrawWorkers() {
  chooseOnce();
  if (g_chosen != 0 && lanesWorkers() == 0) startWorkers(g_chosen);
  return lanesWorkers();
}

void gsSetDrawWorkers(uint32_t workers) {
  stopWorkers();
  g_chosenRead = true;
  g_adaptMost = 0;
  g_chosen = workers > kMaxWorkers ? kMaxWorkers : workers;
}

uint32_t gsDrawAdaptMost() {
  chooseOnce();
  return g_adaptMost;
}

void gsDrawAdapt(uint32_t most) {
  gsSetDrawWorkers(0);
  g_adaptMost = most > kMaxWorkers ? kMaxWorkers : most;
}

void gsDrawChangeWorkers(uint32_t workers) {
  workers = std::min(workers, kMaxWorkers);
  if (workers == g_chosen) return;
  stopWorkers();  // after every queued job: the lanes' rows change with their number
  g_chosen = workers;
}

uint64_t gsDrawQueuedJobs() { return lanesQueued(); }

void gsDrawPublish() { lanesPublish(); }

uint8_t* gsDrawBytes(uint64_t n) { return lanesBytes(n); }

void gsDrawSetStagedHook(void (*hook)()) { g_stagedHook = hook; }

void gsDrawWaitFor(uint64_t jobs) {
  runStagedHook();
  lanesWaitFor(jobs, kLanesWaitJob, __builtin_return_address(0));
}

namespace {

// The jobs to wait for before the caller touches bytes [lo, hi): those that
// write them, and with `reads` those that read them too.
uint64_t jobsMeeting(uint64_t lo, uint64_t hi, bool reads) {
  if (!g_lanesQueued) return 0;
  runStagedHook();
  const GsByteRange range{lo, hi};
  uint64_t jobs = 0;
  for (uint32_t i = 0; i < g_recordCount; ++i)
    if ((reads || g_records[i].write) && overlaps(range, g_records[i].range)) jobs = std::max(jobs, g_records[i].jobs);
  return lanesDone(jobs) ? 0 : jobs;
}

}  // namespace

uint64_t gsDrawJobsTouching(uint64_t lo, uint64_t hi) { return jobsMeeting(lo, hi, true); }

uint64_t gsDrawJobsWriting(uint64_t lo, uint64_t hi) { return jobsMeeting(lo, hi, false); }

bool gsDrawDone(uint64_t jobs) { return lanesDone(jobs); }

void gsDrawWaitForBytes(uint64_t lo, uint64_t hi) {
  lanesWaitFor(gsDrawJobsTouching(lo, hi), kLanesWaitBytes, __builtin_return_address(0));
}

namespace {

// A barrier that draws nothing: every job after it comes after every job before it.
void queueFence() {
  lanesPushFence();
  g_barrierJobs = lanesQueued();
}

}  // namespace

uint64_t gsDrawPushBarrier(GsRowsJobFn fn, const void* job, uint32_t bytes, const GsJobAccess& access) {
  runStagedHook();
  if (g_recordCount + 3 > kRecords) pruneRecords();
  if (g_recordCount + 3 > kRecords) gsDrawDrainQueued();
  const uint64_t number = lanesPushBarrier(fn, job, bytes);
  g_barrierJobs = number + 1;
  // Only for the caller's own reads and writes: later jobs come after it anyway.
  recordFor(access.read, false, 0, number + 1);
  recordFor(access.write[0], true, access.layout[0], number + 1);
  recordFor(access.write[1], true, access.layout[1], number + 1);
  g_lastValid = false;
  return number;
}

uint64_t gsDrawPush(GsRowsJobFn fn, const void* job, uint32_t bytes, const GsJobAccess& access, uint32_t firstRow,
                    uint32_t lastRow) {
  runStagedHook();
  if (g_lastValid && sameAccess(access, g_lastAccess)) {
    // Nothing queued since the last check conflicts with it: only its own kind.
    for (const int32_t i : g_lastRecord)
      if (i >= 0) g_records[i].jobs = lanesQueued() + 1;
  } else {
    // A job that must come after queued ones on other lanes (a texture drawn
    // just before, a buffer drawn through another layout) goes behind a
    // fence: the lanes meet there, and the caller goes on queueing.
    const uint64_t after = conflictsOf(access);
    if (!lanesDone(after)) queueFence();
    if (g_recordCount + 3 > kRecords) pruneRecords();
    if (g_recordCount + 3 > kRecords) gsDrawDrainQueued();
    const uint64_t number = lanesQueued();
    g_lastRecord[0] = recordFor(access.read, false, 0, number + 1);
    g_lastRecord[1] = recordFor(access.write[0], true, access.layout[0], number + 1);
    g_lastRecord[2] = recordFor(access.write[1], true, access.layout[1], number + 1);
    g_lastAccess = access;
    g_lastValid = true;
  }
  return lanesPush(fn, job, bytes, firstRow >> kGsBandShift, lastRow >> kGsBandShift);
}

void gsDrawDrainQueued() {
  runStagedHook();
  lanesDrain(__builtin_return_address(0));
  g_recordCount = 0;
  g_lastValid = false;
}

bool gsDrawStatsOn() { return lanesStatsOn(); }

GsDrawStats gsDrawStatsTake() { return lanesStatsTake(); }

GsDrawStats gsDrawStatsRead() { return lanesStatsRead(); }
