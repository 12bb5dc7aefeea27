#include "platform/gs/draw_workers.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

bool g_gsDrawQueued = false;

namespace {

constexpr uint32_t kMaxWorkers = 16;
// Jobs in flight: a ring; the caller waits when the slowest worker is this far behind.
constexpr uint32_t kSlots = 1024;
// Pauses a thread spins before it parks on a futex (well under a millisecond):
// within a picture jobs come close together, and a parked thread wakes late.
constexpr uint32_t kSpins = 1u << 14;
// Jobs are handed over this many at a time (or sooner, gsDrawPublish): each
// hand-over moves a cache line that every worker watches.
constexpr uint64_t kBatch = 16;

void relax() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#endif
}

struct alignas(64) Slot {
  GsRowsJobFn fn;
  bool barrier;  // every worker waits here for the others; lane 0 alone runs it
  alignas(16) unsigned char bytes[kGsJobBytes];
};

struct alignas(64) Progress {
  std::atomic<uint64_t> done{0};  // jobs this worker has drawn
};

Slot g_slots[kSlots];
Progress g_progress[kMaxWorkers];
alignas(64) std::atomic<uint64_t> g_head{0};    // jobs handed to the workers
alignas(64) std::atomic<uint32_t> g_parked{0};  // workers parked on g_bell
std::atomic<uint32_t> g_bell{0};                // moves to wake the parked: a futex waits for a change
std::atomic<bool> g_stop{false};
uint64_t g_queued = 0;     // jobs queued (g_head lags by less than kBatch)
uint64_t g_leastDone = 0;  // the least of the workers' counts when last read
pthread_t g_threads[kMaxWorkers];
uint32_t g_workers = 0;  // running
uint32_t g_chosen = 0;   // asked for
bool g_chosenRead = false;

struct WorkerArgs {
  uint32_t lane, lanes;
};
WorkerArgs g_args[kMaxWorkers];

void waitFor(uint32_t w, uint64_t target);

void* workerMain(void* arg) {
  const uint32_t lane = static_cast<WorkerArgs*>(arg)->lane;
  const uint32_t lanes = static_cast<WorkerArgs*>(arg)->lanes;
  std::atomic<uint64_t>& done = g_progress[lane].done;
  uint64_t next = done.load(std::memory_order_relaxed);
  for (;;) {
    uint64_t head = g_head.load(std::memory_order_acquire);
    for (uint32_t spin = 0; head == next; ++spin) {
      if (g_stop.load(std::memory_order_acquire)) return nullptr;
      if (spin < kSpins) {
        relax();
      } else {
        // Parked: the caller wakes the parked after queueing (see gsDrawPush).
        const uint32_t bell = g_bell.load(std::memory_order_seq_cst);
        g_parked.fetch_add(1, std::memory_order_seq_cst);
        if (g_head.load(std::memory_order_seq_cst) == next && !g_stop.load(std::memory_order_seq_cst))
          g_bell.wait(bell, std::memory_order_seq_cst);
        g_parked.fetch_sub(1, std::memory_order_seq_cst);
        spin = 0;
      }
      head = g_head.load(std::memory_order_acquire);
    }
    while (next != head) {
      const Slot& slot = g_slots[next % kSlots];
      if (!slot.barrier) {
        slot.fn(slot.bytes, lane, lanes);
      } else if (lane == 0) {
        for (uint32_t w = 1; w < lanes; ++w) waitFor(w, next);
        slot.fn(slot.bytes, 0, lanes);
      } else {
        waitFor(0, next + 1);
      }
      ++next;
      done.store(next, std::memory_order_release);
    }
  }
}

void publish() {
  if (g_head.load(std::memory_order_relaxed) == g_queued) return;
  g_head.store(g_queued, std::memory_order_seq_cst);
  if (g_parked.load(std::memory_order_seq_cst) != 0) {
    g_bell.fetch_add(1, std::memory_order_seq_cst);
    g_bell.notify_all();
  }
}

void stopWorkers() {
  if (g_workers == 0) return;
  gsDrawDrain();
  g_stop.store(true, std::memory_order_seq_cst);
  g_bell.fetch_add(1, std::memory_order_seq_cst);
  g_bell.notify_all();
  for (uint32_t i = 0; i < g_workers; ++i) pthread_join(g_threads[i], nullptr);
  g_workers = 0;
  g_stop.store(false, std::memory_order_relaxed);
}

void startWorkers(uint32_t n) {
  for (uint32_t i = 0; i < kMaxWorkers; ++i) g_progress[i].done.store(g_queued, std::memory_order_relaxed);
  g_head.store(g_queued, std::memory_order_relaxed);
  g_leastDone = g_queued;
  for (uint32_t i = 0; i < n; ++i) {
    g_args[i] = WorkerArgs{i, n};
    if (pthread_create(&g_threads[i], nullptr, workerMain, &g_args[i]) != 0) {
      // Fewer threads than asked: the ones started own lanes of a wider split,
      // so stop them and draw on the caller from now on.
      std::fprintf(stderr, "GS: could not start drawing worker %u of %u; drawing on one thread\n", i + 1, n);
      g_workers = i;
      stopWorkers();
      g_chosen = 0;
      return;
    }
    g_workers = i + 1;
  }
}

// Stops the workers when the process ends, after the last jobs.
struct Shutdown {
  ~Shutdown() { stopWorkers(); }
} g_shutdown;

// Waits until worker `w` has drawn the first `target` jobs (handed over):
// spins, then yields. For the caller, which has nothing else to do
// meanwhile, and for workers at a barrier.
void waitFor(uint32_t w, uint64_t target) {
  std::atomic<uint64_t>& done = g_progress[w].done;
  for (uint32_t spin = 0; done.load(std::memory_order_acquire) < target; ++spin) {
    if (spin < kSpins) {
      relax();
    } else {
      sched_yield();
    }
  }
}

void waitJobs(uint64_t jobs);

// Called before anything is queued or waited for (gsDrawSetStagedHook).
void (*g_stagedHook)() = nullptr;
void runStagedHook() {
  if (g_stagedHook != nullptr) g_stagedHook();
}

uint64_t leastDone() {
  uint64_t least = g_queued;
  for (uint32_t w = 0; w < g_workers; ++w) least = std::min(least, g_progress[w].done.load(std::memory_order_acquire));
  return least;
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
  const uint64_t least = g_leastDone = leastDone();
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

}  // namespace

bool gsParseDrawWorkers(const char* text, uint32_t& workers) {
  if (text == nullptr || *text < '0' || *text > '9') return false;
  char* end = nullptr;
  const unsigned long n = std::strtoul(text, &end, 10);
  if (*end != '\0' || n > kMaxWorkers) return false;
  workers = static_cast<uint32_t>(n);
  return true;
}

uint32_t gsDrawWorkers() {
  if (!g_chosenRead) {
    g_chosenRead = true;
    const char* text = std::getenv("QM_GS_THREADS");
    if (text != nullptr && !gsParseDrawWorkers(text, g_chosen)) {
      std::fprintf(stderr, "QM_GS_THREADS=%s is not a number from 0 to %u: drawing on one thread\n", text, kMaxWorkers);
      g_chosen = 0;
    }
  }
  if (g_chosen != 0 && g_workers == 0) startWorkers(g_chosen);
  return g_workers;
}

void gsSetDrawWorkers(uint32_t workers) {
  stopWorkers();
  g_chosenRead = true;
  g_chosen = workers > kMaxWorkers ? kMaxWorkers : workers;
}

uint64_t gsDrawQueuedJobs() { return g_queued; }

void gsDrawPublish() {
  if (g_workers != 0) publish();
}

void gsDrawSetStagedHook(void (*hook)()) { g_stagedHook = hook; }

void gsDrawWaitFor(uint64_t jobs) {
  runStagedHook();
  waitJobs(jobs);
}

namespace {

void waitJobs(uint64_t jobs) {
  if (jobs > g_queued) jobs = g_queued;
  if (jobs <= g_leastDone) return;
  g_leastDone = leastDone();
  if (jobs <= g_leastDone) return;
  publish();
  for (uint32_t w = 0; w < g_workers; ++w) waitFor(w, jobs);
  g_leastDone = leastDone();
}

}  // namespace

uint64_t gsDrawJobsTouching(uint64_t lo, uint64_t hi) {
  if (!g_gsDrawQueued) return 0;
  runStagedHook();
  const GsByteRange range{lo, hi};
  uint64_t jobs = 0;
  for (uint32_t i = 0; i < g_recordCount; ++i)
    if (overlaps(range, g_records[i].range)) jobs = std::max(jobs, g_records[i].jobs);
  if (jobs <= g_leastDone) return 0;
  g_leastDone = leastDone();
  return jobs <= g_leastDone ? 0 : jobs;
}

bool gsDrawDone(uint64_t jobs) {
  if (jobs <= g_leastDone) return true;
  g_leastDone = leastDone();
  return jobs <= g_leastDone;
}

void gsDrawWaitForBytes(uint64_t lo, uint64_t hi) { waitJobs(gsDrawJobsTouching(lo, hi)); }

namespace {

// Takes the next slot (waiting for the slowest worker to leave it) and queues `job` there.
uint64_t queue(GsRowsJobFn fn, const void* job, uint32_t bytes, bool barrier) {
  if (g_queued - g_leastDone >= kSlots) {
    g_leastDone = leastDone();
    if (g_queued - g_leastDone >= kSlots) waitJobs(g_queued - kSlots + 1);
  }
  const uint64_t number = g_queued;
  Slot& slot = g_slots[number % kSlots];
  slot.fn = fn;
  slot.barrier = barrier;
  std::memcpy(slot.bytes, job, bytes);
  ++g_queued;
  if (g_queued - g_head.load(std::memory_order_relaxed) >= kBatch) publish();
  g_gsDrawQueued = true;
  return number;
}

// Bytes that barrier jobs carry, in a ring; a 64 KB chunk is handed out
// again once the jobs that used it are drawn.
constexpr uint64_t kDataBytes = uint64_t{8} << 20;
constexpr uint64_t kChunk = uint64_t{64} << 10;
alignas(64) uint8_t g_data[kDataBytes];
uint64_t g_dataAt = 0;
uint64_t g_chunkJobs[kDataBytes / kChunk];  // jobs up to the last that reads the chunk
uint64_t g_chunkLap[kDataBytes / kChunk];   // the lap of the ring it was last handed out in
uint64_t g_lap = 1;

}  // namespace

uint8_t* gsDrawBytes(uint64_t n) {
  if (g_workers == 0 || n == 0 || n > kDataBytes / 4) return nullptr;
  if (g_dataAt + n > kDataBytes) {
    g_dataAt = 0;
    ++g_lap;
  }
  const uint64_t user = g_queued + 1;  // the next job
  for (uint64_t p = g_dataAt / kChunk; p <= (g_dataAt + n - 1) / kChunk; ++p) {
    // A chunk handed out again in a new lap waits for the jobs of the last one.
    if (g_chunkLap[p] != g_lap) {
      waitJobs(g_chunkJobs[p]);
      g_chunkLap[p] = g_lap;
    }
    g_chunkJobs[p] = user;
  }
  uint8_t* const at = g_data + g_dataAt;
  g_dataAt += n;
  return at;
}

uint64_t gsDrawPushBarrier(GsRowsJobFn fn, const void* job, uint32_t bytes, const GsJobAccess& access) {
  runStagedHook();
  if (g_recordCount + 3 > kRecords) pruneRecords();
  if (g_recordCount + 3 > kRecords) gsDrawDrainQueued();
  const uint64_t number = queue(fn, job, bytes, true);
  g_barrierJobs = number + 1;
  // Only for the caller's own reads and writes: later jobs come after it anyway.
  recordFor(access.read, false, 0, number + 1);
  recordFor(access.write[0], true, access.layout[0], number + 1);
  recordFor(access.write[1], true, access.layout[1], number + 1);
  g_lastValid = false;
  return number;
}

uint64_t gsDrawPush(GsRowsJobFn fn, const void* job, uint32_t bytes, const GsJobAccess& access) {
  runStagedHook();
  const uint64_t number = g_queued;
  if (g_lastValid && sameAccess(access, g_lastAccess)) {
    // Nothing queued since the last check conflicts with it: only its own kind.
    for (const int32_t i : g_lastRecord)
      if (i >= 0) g_records[i].jobs = number + 1;
  } else {
    waitJobs(conflictsOf(access));
    if (g_recordCount + 3 > kRecords) pruneRecords();
    if (g_recordCount + 3 > kRecords) gsDrawDrainQueued();
    g_lastRecord[0] = recordFor(access.read, false, 0, number + 1);
    g_lastRecord[1] = recordFor(access.write[0], true, access.layout[0], number + 1);
    g_lastRecord[2] = recordFor(access.write[1], true, access.layout[1], number + 1);
    g_lastAccess = access;
    g_lastValid = true;
  }
  return queue(fn, job, bytes, false);
}

void gsDrawDrainQueued() {
  runStagedHook();
  publish();
  for (uint32_t w = 0; w < g_workers; ++w) waitFor(w, g_queued);
  g_leastDone = g_queued;
  g_gsDrawQueued = false;
  g_recordCount = 0;
  g_lastValid = false;
}
