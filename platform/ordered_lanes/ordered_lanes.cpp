#include "platform/ordered_lanes/ordered_lanes.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

bool g_lanesQueued = false;

namespace {

constexpr uint32_t kMaxWorkers = kLanesMaxWorkers;
// Lanes for each worker (two or more workers): the jobs between two
// barriers often name a few keys, and a lane is run by one thread at a
// time, so with one lane a worker the others stood at the barrier while one
// or two ran. With several, a worker whose lanes reached the barrier runs
// the lanes still behind it that their own workers are not running. Two:
// with four (measured on the drawing this queue was tuned on) the lanes
// stood less at barriers, but running them took more time (a key's jobs
// move between cores more often), and the whole was no quicker.
constexpr uint32_t kLanesPerWorker = 2;
constexpr uint32_t kMaxLanes = kLanesMax;
static_assert(kMaxLanes <= LanesStats::kLanes);
// Jobs in flight: a ring; the caller waits when the slowest lane is this far
// behind. Deep, about two frames of the drawing it was tuned on (~17,000
// jobs a frame): jobs that come in runs naming one or two keys at a time
// keep the lanes running side by side only while the caller queues far
// ahead of the lane it last filled. A ring of a quarter of this kept the caller
// waiting for a full ring about five times as often. (The slots take
// ~36 MB, written as the ring goes round.)
constexpr uint32_t kSlots = kLanesSlots;
// Passes a thread makes over the lanes with nothing to run before it parks
// on a futex: a few microseconds. Jobs come close together within a
// burst, but a thread that spins longer only takes a core from the others
// when the machine is busy.
constexpr uint32_t kSpins = 128;
// A lane's jobs are handed over this many at a time (or sooner, lanesPublish
// and every wait): each hand-over moves a cache line its drawers watch, and
// the caller's store waits for it (four at a time cost the caller more than
// the queue's other work together).
constexpr uint64_t kLaneBatch = 16;
// The lane that stands for the caller among the sleepers.
constexpr uint32_t kCaller = kMaxWorkers;

// The counts of lanesStatsTake, in a build that asks for them; else every
// use below compiles to nothing.
#ifdef QM_LANES_STATS
constexpr bool kStats = true;
#else
constexpr bool kStats = false;
#endif

uint64_t statCpuNow() {
  if constexpr (!kStats) return 0;
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

uint64_t statNow() {
  if constexpr (!kStats) return 0;
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// Counts the workers add to (the caller's own are in g_callerStats).
struct WorkerStats {
  std::atomic<uint64_t> workerParks{0}, workerParkNs{0}, workerWakes{0}, callerWakes{0}, stolenJobs{0},
      callerParks{0}, callerParkNs{0}, workerIdleParkNs{0}, workerBehindParkNs{0};
  std::atomic<uint64_t> segments{0}, segmentMaxNs{0}, segmentSumNs{0}, segmentLanes{0};
  std::atomic<uint64_t> laneNs[LanesStats::kLanes] = {}, laneCpuNs[LanesStats::kLanes] = {};
  std::atomic<uint64_t> workerRunNs[LanesStats::kWorkers] = {}, workerParkedNs[LanesStats::kWorkers] = {};
  std::atomic<uint64_t> barrierStandNs[LanesStats::kSites] = {}, barrierRunNs[LanesStats::kSites] = {};
};
WorkerStats g_workerStats;
LanesStats g_callerStats;
[[maybe_unused]] thread_local bool t_worker = false;
[[maybe_unused]] thread_local uint32_t t_workerIndex = 0;  // a worker's (counting builds)
// Whether the worker about to park has no job queued for its lane (else its lane stands at a barrier).
[[maybe_unused]] thread_local bool t_parkIdle = false;
// Whether it parks with its lane stopped at a barrier that another lane has not come to.
[[maybe_unused]] thread_local bool t_parkBehind = false;

void statAdd(std::atomic<uint64_t>& a, uint64_t v) {
  if constexpr (kStats) a.fetch_add(v, std::memory_order_relaxed);
}

// A wait of the caller's, by cause and (for drains and job waits) by the code that asked.
[[maybe_unused]] void statWait(LanesWait cause, const void* site, uint64_t ns) {
  if constexpr (!kStats) return;
  LanesStats& st = g_callerStats;
  ++st.waits[cause];
  st.waitNs[cause] += ns;
  if (site == nullptr) return;
  const auto at = reinterpret_cast<uintptr_t>(site);
  for (uint32_t i = 0; i < LanesStats::kSites; ++i) {
    if (st.site[i] == 0) st.site[i] = at;
    if (st.site[i] != at && i + 1 < LanesStats::kSites) continue;
    ++st.siteWaits[i];
    st.siteNs[i] += ns;
    return;
  }
}

// The counters' index of a barrier's function (the last index takes the rest).
[[maybe_unused]] uint32_t statBarrierKind(LanesJobFn fn) {
  LanesStats& st = g_callerStats;
  const auto at = reinterpret_cast<uintptr_t>(fn);
  for (uint32_t i = 0; i < LanesStats::kSites; ++i) {
    if (st.barrierFn[i] == 0) st.barrierFn[i] = at;
    if (st.barrierFn[i] == at || i + 1 == LanesStats::kSites) return i;
  }
  return 0;
}

void relax() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#endif
}

// Every field has its zero initializer so that the ring (tens of megabytes)
// is constant-initialized, zero pages the process maps only as it touches
// them: left to a constructor at start-up, it was written slot by slot in
// every process that links the lanes, before main.
struct alignas(64) Slot {
  LanesJobFn fn = nullptr;
  bool barrier = false;            // drawn once every lane has come to it, by the last to come
  uint8_t kind = 0;                // the counters' index of its function (a barrier; counting builds)
  std::atomic<uint32_t> arrived{0};  // lanes come to it (a barrier)
  alignas(16) unsigned char bytes[kLanesJobBytes] = {};
};

// A lane's queue: the numbers of the jobs that name it, in order.
// Whichever thread holds `busy` runs them; the caller writes `entries`
// before it publishes them.
// The fields each thread writes lie on lines of their own: a line that one
// writes and another polls moves between their caches at every write. Two
// lines apart: a core fetching one line fetches its neighbour in the
// aligned pair too, so that a worker polling `published` would otherwise
// take the caller's `pushed` with it.
constexpr size_t kApart = 128;
struct alignas(kApart) Lane {
  std::atomic<uint64_t> published{0};  // entries handed over
  alignas(kApart) uint64_t pushed = 0;     // entries queued (the caller's)
  uint64_t handed = 0;                 // `published` as the caller last stored it
  alignas(kApart) std::atomic<uint64_t> consumed{0};  // entries drawn
  // The barrier (its number + 1) the lane stopped at for the other lanes; drawable again once it is done.
  std::atomic<uint64_t> blockedAt{0};
  uint64_t arrivedAt = 0;  // the barrier (number + 1) the lane has come to (its holder's)
  std::atomic<uint64_t> arrivedNs{0};  // when it came there (counting builds)
  uint64_t segmentNs = 0;  // time drawing since the last barrier it came to (its holder's; counting builds)
  std::atomic<uint64_t> segmentDoneNs{0};  // that time when it came to the barrier
  alignas(kApart) std::atomic<uint32_t> busy{0};
  alignas(kApart) uint64_t entries[kSlots] = {};
};

// A parked thread's futex word: 1 while it sleeps, set to 0 to wake it.
struct alignas(64) Sleeper {
  std::atomic<uint32_t> word{0};
};

constinit Slot g_slots[kSlots];
constinit Lane g_lanes[kMaxLanes];  // the workers', then (one worker) the spare one
constinit Sleeper g_sleepers[kMaxWorkers + 1];  // the workers', then the caller's
alignas(64) std::atomic<uint64_t> g_barriersDone{0};  // the last barrier drawn (its number + 1)
// The jobs the caller waits for (all those below it), stored before it parks.
alignas(64) std::atomic<uint64_t> g_callerTarget{0};
alignas(64) std::atomic<bool> g_stop{false};
// Workers parked (or about to be: counted before they look for work one last
// time). The caller, queueing, wakes one only when every worker is parked:
// an awake one wakes the others as it finds their jobs (wakeParkedLanes),
// so that the wakes' system calls fall on the workers' threads.
alignas(64) std::atomic<uint32_t> g_parkedWorkers{0};
// The caller's own state, apart from what the workers poll.
alignas(64) uint64_t g_queued = 0;  // jobs queued
uint64_t g_leastDone = 0;  // every lane had drawn the jobs below this when last read
pthread_t g_threads[kMaxWorkers];
uint32_t g_workers = 0;  // running
// Lanes: as lanesCountFor, the owned ones first and (one worker) the spare
// one after them. Set before the workers start; read by them.
alignas(64) uint32_t g_laneCount = 1;
uint32_t g_ownedLanes = 0;  // the lanes that have a worker: the first ones
uint32_t g_owners = 0;      // the workers that own them: lane l is worker l % g_owners's

struct WorkerArgs {
  uint32_t index;
};
WorkerArgs g_args[kMaxWorkers];
uint32_t g_failedAt = 0;  // the workers that started before one could not (lanesStart)

void wake(Sleeper& s) {
  if (s.word.load(std::memory_order_seq_cst) == 1 && s.word.exchange(0, std::memory_order_seq_cst) == 1) {
    s.word.notify_one();
    if constexpr (kStats) statAdd(t_worker ? g_workerStats.workerWakes : g_workerStats.callerWakes, 1);
  }
}

void wakeWorkers() {
  for (uint32_t i = 0; i < g_owners; ++i) wake(g_sleepers[i]);
}

// Parks the thread of `s` unless `busy()` finds something for it (after it
// says it sleeps, so that a waker storing first and looking second cannot be missed).
template <typename Busy>
void park(Sleeper& s, Busy busy) {
  s.word.store(1, std::memory_order_seq_cst);
  if (!busy()) {
    const uint64_t start = statNow();
    s.word.wait(1, std::memory_order_seq_cst);
    if constexpr (kStats) {
      const uint64_t ns = statNow() - start;
      statAdd(t_worker ? g_workerStats.workerParks : g_workerStats.callerParks, 1);
      statAdd(t_worker ? g_workerStats.workerParkNs : g_workerStats.callerParkNs, ns);
      if (t_worker) statAdd(g_workerStats.workerParkedNs[t_workerIndex], ns);
      if (t_worker && t_parkIdle) statAdd(g_workerStats.workerIdleParkNs, ns);
      if (t_worker && t_parkBehind) statAdd(g_workerStats.workerBehindParkNs, ns);
    }
  }
  s.word.store(0, std::memory_order_seq_cst);
}

// Whether lane l has entries handed over that it can draw now (not stopped
// at a barrier for the other lanes).
bool drawable(const Lane& lane) {
  if (lane.consumed.load(std::memory_order_seq_cst) >= lane.published.load(std::memory_order_seq_cst)) return false;
  return lane.blockedAt.load(std::memory_order_seq_cst) <= g_barriersDone.load(std::memory_order_seq_cst);
}

// After a barrier: wakes the parked workers whose lanes can go on (a worker
// whose lane holds nothing more has nothing to do until the caller wakes it
// for a backlog). Each load is sequentially consistent, as is the parking
// thread's store of its word before it looks at its lane.
void wakeStoppedLanes() {
  for (uint32_t l = 0; l < g_ownedLanes; ++l) {
    Sleeper& s = g_sleepers[l % g_owners];
    if (s.word.load(std::memory_order_seq_cst) == 1 && drawable(g_lanes[l])) wake(s);
  }
}

// The number of the lane's entry `at` once drawn up to it; past every job
// when it holds no more (the caller hands over all it queued before it waits).
uint64_t nextEntry(const Lane& lane, uint64_t at) {
  return at < lane.published.load(std::memory_order_acquire) ? lane.entries[at % kSlots] : ~uint64_t{0};
}

// A parked caller is woken when the lane has drawn the jobs it waits for
// (job `number` drawn, the lane's next entry `at`), not after every job: a
// wake is a system call, and a caller woken early parks again.
void wakeCallerPast(const Lane& lane, uint64_t number, uint64_t at) {
  Sleeper& s = g_sleepers[kCaller];
  if (s.word.load(std::memory_order_seq_cst) != 1) return;
  const uint64_t target = g_callerTarget.load(std::memory_order_seq_cst);
  if (number < target && nextEntry(lane, at) >= target) wake(s);
}

// After a thread lets the lane go: a parked caller is woken if the lane
// still holds jobs it waits for, which it may draw itself.
void wakeCallerFor(const Lane& lane, uint64_t at) {
  Sleeper& s = g_sleepers[kCaller];
  if (s.word.load(std::memory_order_seq_cst) != 1) return;
  if (drawable(lane) && nextEntry(lane, at) < g_callerTarget.load(std::memory_order_seq_cst)) wake(s);
}

// Draws lane l's jobs below `limit`, in order, at most `most` of them,
// unless another thread holds it. Stops at a barrier the other lanes have
// not all come to (the last to come draws it). The number of jobs drawn.
uint64_t drawLane(uint32_t l, uint64_t limit, uint32_t most) {
  Lane& lane = g_lanes[l];
  if (!drawable(lane)) return 0;
  if (lane.busy.load(std::memory_order_relaxed) != 0 || lane.busy.exchange(1, std::memory_order_acquire) != 0)
    return 0;
  const uint64_t start = statNow(), cpuStart = statCpuNow();
  uint64_t segmentStart = cpuStart;
  const uint64_t first = lane.consumed.load(std::memory_order_relaxed);
  uint64_t at = first;
  for (uint64_t end = lane.published.load(std::memory_order_acquire);
       at - first < most && (at < end || at < (end = lane.published.load(std::memory_order_acquire)));) {
    uint64_t number = lane.entries[at % kSlots];
    if (number >= limit) break;
    Slot& slot = g_slots[number % kSlots];
    if (!slot.barrier) {
      slot.fn(slot.bytes, l, g_laneCount);
    } else if (g_barriersDone.load(std::memory_order_acquire) <= number) {
      const bool first = lane.arrivedAt != number + 1;
      lane.arrivedAt = number + 1;
      if constexpr (kStats)
        if (first) {
          lane.arrivedNs.store(statNow(), std::memory_order_relaxed);
          const uint64_t cpu = statCpuNow();
          lane.segmentDoneNs.store(lane.segmentNs + (cpu - segmentStart), std::memory_order_relaxed);
          lane.segmentNs = 0;
          segmentStart = cpu;
        }
      if (!first || slot.arrived.fetch_add(1, std::memory_order_acq_rel) + 1 != g_laneCount) {
        lane.blockedAt.store(number + 1, std::memory_order_seq_cst);
        break;
      }
      // Every lane has run every job before it: this thread runs it, and
      // the barriers queued right after it (callers often queue several in
      // a row): every job before each of them has run then too, so the
      // lanes meet once for the run.
      const uint64_t runStart = statNow();
      const uint64_t stoodAt = number + 1;
      const uint8_t kind = slot.kind;
      for (const Slot* run = &slot;;) {
        run->fn(run->bytes, 0, g_laneCount);
        g_barriersDone.store(number + 1, std::memory_order_seq_cst);
        if (nextEntry(lane, at + 1) != number + 1 || number + 1 >= limit) break;
        run = &g_slots[(number + 1) % kSlots];
        if (!run->barrier) break;
        ++number;
        lane.consumed.store(++at, std::memory_order_seq_cst);
      }
      if constexpr (kStats) {
        const uint64_t now = statNow();
        statAdd(g_workerStats.barrierRunNs[kind], now - runStart);
        segmentStart = statCpuNow();
        uint64_t most = 0, sum = 0, drew = 0;
        for (uint32_t k = 0; k < g_laneCount; ++k) {
          const uint64_t ns = g_lanes[k].segmentDoneNs.load(std::memory_order_relaxed);
          most = std::max(most, ns);
          sum += ns;
          drew += ns != 0;
          g_lanes[k].segmentDoneNs.store(0, std::memory_order_relaxed);
        }
        statAdd(g_workerStats.segments, 1);
        statAdd(g_workerStats.segmentMaxNs, most);
        statAdd(g_workerStats.segmentSumNs, sum);
        statAdd(g_workerStats.segmentLanes, drew);
        for (uint32_t k = 0; k < g_laneCount; ++k)
          if (k != l && g_lanes[k].blockedAt.load(std::memory_order_relaxed) == stoodAt)
            statAdd(g_workerStats.barrierStandNs[kind], now - g_lanes[k].arrivedNs.load(std::memory_order_relaxed));
      }
      // The threads of the lanes that stopped at it, and the caller, which
      // may draw them now if they are not running.
      wakeStoppedLanes();
      wake(g_sleepers[kCaller]);
    }
    ++at;
    lane.consumed.store(at, std::memory_order_seq_cst);
    wakeCallerPast(lane, number, at);
  }
  if constexpr (kStats) lane.segmentNs += statCpuNow() - segmentStart;
  lane.busy.store(0, std::memory_order_seq_cst);
  wakeCallerFor(lane, at);
  if constexpr (kStats) {
    const uint64_t ran = statNow() - start;
    statAdd(g_workerStats.laneNs[l % LanesStats::kLanes], ran);
    if (t_worker) statAdd(g_workerStats.workerRunNs[t_workerIndex], ran);
    statAdd(g_workerStats.laneCpuNs[l % LanesStats::kLanes], statCpuNow() - cpuStart);
  }
  return at - first;
}

bool anyDrawable() {
  for (uint32_t l = 0; l < g_laneCount; ++l)
    if (drawable(g_lanes[l]) && g_lanes[l].busy.load(std::memory_order_seq_cst) == 0) return true;
  return false;
}

// Wakes the parked workers whose lanes hold jobs, other than `me`: the
// caller wakes a worker only for a backlog, and the workers it wakes pass
// the wake on, so that the system calls fall on the workers' threads.
void wakeParkedLanes(uint32_t me) {
  for (uint32_t l = 0; l < g_ownedLanes; ++l) {
    Sleeper& s = g_sleepers[l % g_owners];
    if (l % g_owners != me && s.word.load(std::memory_order_relaxed) == 1 && drawable(g_lanes[l])) wake(s);
  }
}

// The number of lane l's next job when this thread may draw it now (jobs
// handed over, not stopped at a barrier, no other thread drawing it); else
// past every job.
uint64_t nextDrawable(const Lane& lane) {
  if (lane.busy.load(std::memory_order_relaxed) != 0 ||
      lane.blockedAt.load(std::memory_order_seq_cst) > g_barriersDone.load(std::memory_order_seq_cst))
    return ~uint64_t{0};
  // Its drawer may move on meanwhile: the entry read is one handed over.
  const uint64_t at = lane.consumed.load(std::memory_order_acquire);
  return at < lane.published.load(std::memory_order_acquire) ? lane.entries[at % kSlots] : ~uint64_t{0};
}

// A worker draws its own lanes first, the one furthest behind (its next job
// the oldest) first, and when none of them can go on (drawn, or stopped at
// a barrier) a few jobs of the other lane furthest behind that no thread is
// drawing (its worker may be busy with another of its lanes, or not running
// at all on a loaded machine), then looks at its own again: the lanes come
// to each barrier about together, and the last to come draws it.
// It goes back to look at the others, and wake their parked workers, after
// this many of its own: the caller leaves the waking to an awake worker.
constexpr uint32_t kStolenJobs = 4;
constexpr uint32_t kOwnJobs = 64;
void* workerMain(void* arg) {
  const uint32_t me = static_cast<WorkerArgs*>(arg)->index;
  const uint32_t lanes = g_laneCount, owned = g_ownedLanes, owners = g_owners;
  if constexpr (kStats) t_worker = true, t_workerIndex = me;
  for (uint32_t idle = 0;;) {
    uint32_t pick = lanes;
    uint64_t oldest = ~uint64_t{0};
    for (uint32_t l = me; l < owned; l += owners) {
      const uint64_t next = nextDrawable(g_lanes[l]);
      if (next < oldest) oldest = next, pick = l;
    }
    bool drew = pick < lanes && drawLane(pick, ~uint64_t{0}, kOwnJobs) != 0;
    if (!drew) {
      pick = lanes;
      oldest = ~uint64_t{0};
      for (uint32_t l = 0; l < lanes; ++l) {
        if (l < owned && l % owners == me) continue;
        const uint64_t next = nextDrawable(g_lanes[l]);
        if (next < oldest) oldest = next, pick = l;
      }
      if (pick < lanes) {
        const uint64_t stolen = drawLane(pick, ~uint64_t{0}, kStolenJobs);
        statAdd(g_workerStats.stolenJobs, stolen);
        drew = stolen != 0;
      }
    }
    if (drew) {
      idle = 0;
      wakeParkedLanes(me);
      continue;
    }
    if (g_stop.load(std::memory_order_acquire)) return nullptr;
    if (++idle < kSpins) {
      relax();
      continue;
    }
    if constexpr (kStats) {
      t_parkIdle = true;
      uint64_t stopped = 0;
      for (uint32_t l = me; l < owned; l += owners) {
        const Lane& own = g_lanes[l];
        t_parkIdle &= own.consumed.load(std::memory_order_relaxed) >= own.published.load(std::memory_order_relaxed);
        stopped = std::max(stopped, own.blockedAt.load(std::memory_order_relaxed));
      }
      t_parkBehind = false;
      if (!t_parkIdle && stopped > g_barriersDone.load(std::memory_order_relaxed))
        for (uint32_t k = 0; k < lanes && !t_parkBehind; ++k) {
          const Lane& other = g_lanes[k];
          const uint64_t at = other.consumed.load(std::memory_order_relaxed);
          t_parkBehind = at < other.published.load(std::memory_order_acquire) && other.entries[at % kSlots] + 1 < stopped;
        }
    }
    g_parkedWorkers.fetch_add(1, std::memory_order_seq_cst);
    park(g_sleepers[me], [] { return g_stop.load(std::memory_order_seq_cst) || anyDrawable(); });
    g_parkedWorkers.fetch_sub(1, std::memory_order_seq_cst);
    idle = 0;
  }
}

// A parked worker is woken once its lane holds this many jobs it has not
// drawn: a wake is a system call on the caller's thread (several
// microseconds in a virtual machine), worth it only for a run of work.
// Fewer wait for more, for a worker awake on another lane, or for the
// caller, who draws them itself when it waits.
constexpr uint64_t kWakeBacklog = 8;

// While a worker is awake, the caller queueing wakes a parked one only for
// this many jobs: an awake worker that is not running (a busy machine) wakes
// nobody.
constexpr uint64_t kWakeBacklogAwake = 256;

// Wakes lane l's worker if it is parked and the lane holds at least
// `backlog` jobs it has not drawn. For a backlog of kWakeBacklog (the
// caller queueing) only while every worker is parked or for a backlog of
// kWakeBacklogAwake: an awake worker takes the jobs of any lane and wakes
// the lane's own worker (wakeParkedLanes). The lane's entries are handed
// over (handedOver's fence) before the count is read, and a parking worker
// counts itself before it looks at the lanes: either the caller sees it
// parked or it sees the entries.
void wakeForBacklog(uint32_t l, uint64_t backlog) {
  if (l >= g_ownedLanes) return;  // the spare lane (wakeForSpareLane)
  Sleeper& s = g_sleepers[l % g_owners];
  if (s.word.load(std::memory_order_seq_cst) != 1) return;
  if (backlog == kWakeBacklog && g_parkedWorkers.load(std::memory_order_seq_cst) < g_owners)
    backlog = kWakeBacklogAwake;
  const Lane& lane = g_lanes[l];
  if (lane.pushed - lane.consumed.load(std::memory_order_relaxed) >= backlog) wake(s);
}

// Hands lane l's queued entries to its drawers; whether there were any.
// A release store: the workers poll `published`, and a locked store there
// stalls the caller until the line comes back from them. The fence that
// orders it before the look at the sleepers comes after (handedOver).
// ThreadSanitizer does not follow fences: in its build each store is
// sequentially consistent instead, which orders it before the look as well.
#ifdef __SANITIZE_THREAD__
constexpr bool kFences = false;
#else
constexpr bool kFences = true;
#endif
bool handOver(uint32_t l) {
  Lane& lane = g_lanes[l];
  if (lane.handed == lane.pushed) return false;
  lane.handed = lane.pushed;
  lane.published.store(lane.pushed, kFences ? std::memory_order_release : std::memory_order_seq_cst);
  return true;
}

// After handing entries over, before looking at the sleepers: a parking
// thread stores its word and then looks at the lanes, the caller stores
// `published` and then looks at the words (one fence for all the lanes
// handed over at once).
void handedOver() {
  if constexpr (kFences) std::atomic_thread_fence(std::memory_order_seq_cst);
}

// Hands lane l's queued entries to its drawers, and wakes its worker for a
// backlog of `backlog` jobs (1: for any).
void publishLane(uint32_t l, uint64_t backlog) {
  if (handOver(l)) handedOver();
  wakeForBacklog(l, backlog);
}

void publish(uint64_t backlog) {
  bool any = false;
  for (uint32_t l = 0; l < g_laneCount; ++l) any |= handOver(l);
  if (any) handedOver();
  for (uint32_t l = 0; l < g_laneCount; ++l) wakeForBacklog(l, backlog);
}

void stopWorkers() {
  if (g_workers == 0) return;
  lanesDrain(nullptr);
  g_stop.store(true, std::memory_order_seq_cst);
  wakeWorkers();
  for (uint32_t i = 0; i < g_workers; ++i) pthread_join(g_threads[i], nullptr);
  g_workers = 0;
  g_ownedLanes = g_owners = 0;
  g_laneCount = 1;
  g_stop.store(false, std::memory_order_relaxed);
}

void startWorkers(uint32_t n) {
  for (Lane& lane : g_lanes) {
    lane.pushed = lane.handed = 0;
    lane.arrivedAt = 0;
    lane.published.store(0, std::memory_order_relaxed);
    lane.consumed.store(0, std::memory_order_relaxed);
    lane.blockedAt.store(0, std::memory_order_relaxed);
  }
  g_leastDone = g_queued;
  // With one worker, a spare lane that no worker owns: the caller, while it
  // waits, draws it beside the worker (with one lane, only one of them
  // could draw at a time). With more, kLanesPerWorker lanes each, so that
  // the work between two barriers is shared out thinner (kLanesPerWorker).
  g_owners = n;
  g_laneCount = lanesCountFor(n);
  g_ownedLanes = n == 1 ? 1 : g_laneCount;
  for (uint32_t i = 0; i < n; ++i) {
    g_args[i] = WorkerArgs{i};
    if (pthread_create(&g_threads[i], nullptr, workerMain, &g_args[i]) != 0) {
      // Fewer threads than lanes: the caller would draw the rest, but only
      // when it waits; stop them and draw on the caller from now on.
      g_workers = i;
      stopWorkers();
      g_failedAt = i;
      return;
    }
    g_workers = i + 1;
  }
}

// Stops the workers when the process ends, after the last jobs.
struct Shutdown {
  ~Shutdown() { stopWorkers(); }
} g_shutdown;

void waitJobs(uint64_t jobs, LanesWait cause, const void* site);


// Lane l has drawn every job below this: its next entry's number, or every
// job queued when it has drawn all its entries.
uint64_t laneDone(uint32_t l) {
  const Lane& lane = g_lanes[l];
  const uint64_t at = lane.consumed.load(std::memory_order_seq_cst);
  return at == lane.pushed ? g_queued : lane.entries[at % kSlots];
}

uint64_t leastDone() {
  uint64_t least = g_queued;
  for (uint32_t l = 0; l < g_laneCount; ++l) least = std::min(least, laneDone(l));
  return least;
}

void waitJobs(uint64_t jobs, LanesWait cause, const void* site) {
  if (jobs > g_queued) jobs = g_queued;
  if (jobs <= g_leastDone) return;
  g_leastDone = leastDone();
  if (jobs <= g_leastDone) return;
  const uint64_t start = statNow();
  g_callerTarget.store(jobs, std::memory_order_seq_cst);
  publish(1);
  // The caller draws what no worker has taken yet rather than sleep: on a
  // loaded machine a lane's thread may not be running at all. It parks only
  // while every lane it waits for is held by a worker or stopped at a
  // barrier for one.
  auto behind = [jobs](uint32_t l) { return laneDone(l) < jobs; };
  for (uint32_t idle = 0;;) {
    bool waiting = false, drew = false;
    for (uint32_t l = 0; l < g_laneCount; ++l) {
      if (!behind(l)) continue;
      waiting = true;
      const uint64_t drawStart = statNow();
      if (drawLane(l, jobs, ~uint32_t{0}) != 0) {
        drew = true;
        if constexpr (kStats) g_callerStats.callerDrawNs += statNow() - drawStart;
      }
    }
    if (!waiting) break;
    if (drew) {
      idle = 0;
    } else if (++idle < kSpins) {
      relax();
    } else {
      park(g_sleepers[kCaller], [&] {
        bool any = false;
        for (uint32_t l = 0; l < g_laneCount; ++l) {
          if (!behind(l)) continue;
          any = true;
          if (drawable(g_lanes[l]) && g_lanes[l].busy.load(std::memory_order_seq_cst) == 0) return true;
        }
        return !any;
      });
      idle = 0;
    }
  }
  g_leastDone = leastDone();
  if constexpr (kStats) statWait(cause, site, statNow() - start);
}


void runFence(const void*, uint32_t, uint32_t) {}

void addEntry(uint32_t l, uint64_t number) {
  Lane& lane = g_lanes[l];
  lane.entries[lane.pushed % kSlots] = number;
  ++lane.pushed;
  if constexpr (kStats) ++g_callerStats.entries;
  if (lane.pushed - lane.handed >= kLaneBatch) publishLane(l, kWakeBacklog);
}

// The spare lane, which no worker owns, is drawn by the workers with
// nothing of their own to draw and by the caller while it waits: a parked
// worker is woken once the lane holds a backlog.
void wakeForSpareLane() {
  const uint32_t spare = g_ownedLanes;
  if (spare >= g_laneCount) return;  // none
  const Lane& lane = g_lanes[spare];
  if (lane.pushed - lane.consumed.load(std::memory_order_relaxed) < kWakeBacklog) return;
  for (uint32_t l = 0; l < g_owners; ++l) {
    if (g_sleepers[l].word.load(std::memory_order_relaxed) == 1) {
      publishLane(spare, 0);
      wake(g_sleepers[l]);
      return;
    }
  }
}

// A slot was last written a ring ago and read by the workers since: the
// caller fetches the one this many jobs ahead for writing (as many lines as
// the job it queues now), rather than wait for each line as it writes it.
constexpr uint64_t kSlotsAhead = 4;
void prefetchSlot(uint64_t number, uint32_t bytes) {
  const char* const at = reinterpret_cast<const char*>(&g_slots[number % kSlots]);
  for (uint32_t line = 0; line < offsetof(Slot, bytes) + bytes; line += 64) __builtin_prefetch(at + line, 1, 3);
}

// Takes the next slot (waiting for the slowest lane to leave it) and queues
// `job` there, for every lane (a barrier) or for the lanes that keys
// firstKey to lastKey name.
uint64_t queue(LanesJobFn fn, const void* job, uint32_t bytes, bool barrier, uint32_t firstKey = 0,
               uint32_t lastKey = 0) {
  if (g_queued - g_leastDone >= kSlots) {
    g_leastDone = leastDone();
    // A quarter of the ring at once: the caller then queues a run of jobs
    // between waits rather than wait for every one.
    if (g_queued - g_leastDone >= kSlots) waitJobs(g_queued - kSlots + kSlots / 4, kLanesWaitFull, nullptr);
  }
  const uint64_t number = g_queued;
  Slot& slot = g_slots[number % kSlots];
  prefetchSlot(number + kSlotsAhead, bytes);
  slot.fn = fn;
  slot.barrier = barrier;
  if constexpr (kStats)
    if (barrier) slot.kind = static_cast<uint8_t>(statBarrierKind(fn));
  slot.arrived.store(0, std::memory_order_relaxed);
  if (bytes != 0) std::memcpy(slot.bytes, job, bytes);
  ++g_queued;
  if constexpr (kStats) {
    ++g_callerStats.jobs;
    g_callerStats.barriers += barrier && fn != runFence;
    if (barrier) {
      ++g_callerStats.barrierCount[slot.kind];
      g_callerStats.barrierBehind[slot.kind] += number - leastDone();
    }
  }
  if (barrier || lastKey - firstKey + 1 >= g_laneCount) {
    for (uint32_t l = 0; l < g_laneCount; ++l) addEntry(l, number);
    if constexpr (kStats)
      if (!barrier)
        for (uint32_t l = 0; l < g_laneCount; ++l) ++g_callerStats.laneJobs[l];
  } else {
    for (uint32_t key = firstKey; key <= lastKey; ++key) {
      addEntry(key % g_laneCount, number);
      if constexpr (kStats) ++g_callerStats.laneJobs[key % g_laneCount];
    }
  }
  g_lanesQueued = true;
  wakeForSpareLane();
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

uint8_t* lanesBytes(uint64_t n) {
  if (g_workers == 0 || n == 0 || n > kDataBytes / 4) return nullptr;
  if (g_dataAt + n > kDataBytes) {
    g_dataAt = 0;
    ++g_lap;
  }
  const uint64_t user = g_queued + 1;  // the next job
  for (uint64_t p = g_dataAt / kChunk; p <= (g_dataAt + n - 1) / kChunk; ++p) {
    // A chunk handed out again in a new lap waits for the jobs of the last one.
    if (g_chunkLap[p] != g_lap) {
      waitJobs(g_chunkJobs[p], kLanesWaitData, nullptr);
      g_chunkLap[p] = g_lap;
    }
    g_chunkJobs[p] = user;
  }
  uint8_t* const at = g_data + g_dataAt;
  g_dataAt += n;
  return at;
}

uint32_t lanesCountFor(uint32_t workers) {
  if (workers <= 1) return workers + 1;
  return std::min(workers * kLanesPerWorker, kMaxLanes);
}

uint32_t lanesStart(uint32_t workers) {
  stopWorkers();
  workers = std::min(workers, kMaxWorkers);
  if (workers == 0) return 0;
  startWorkers(workers);
  return g_workers != 0 ? workers : g_failedAt;
}

void lanesStop() {
  lanesDrain(nullptr);
  stopWorkers();
}

uint32_t lanesWorkers() { return g_workers; }
uint32_t lanesCount() { return g_laneCount; }

uint64_t lanesPush(LanesJobFn fn, const void* job, uint32_t bytes, uint32_t firstKey, uint32_t lastKey) {
  return queue(fn, job, bytes, false, firstKey, lastKey);
}

uint64_t lanesPushBarrier(LanesJobFn fn, const void* job, uint32_t bytes) { return queue(fn, job, bytes, true); }

uint64_t lanesPushFence() {
  if constexpr (kStats) ++g_callerStats.fences;
  return queue(runFence, nullptr, 0, true);
}

uint64_t lanesQueued() { return g_queued; }

void lanesPublish() {
  if (g_workers != 0) publish(kWakeBacklog);
}

void lanesWaitFor(uint64_t jobs, LanesWait cause, const void* site) { waitJobs(jobs, cause, site); }

bool lanesDone(uint64_t jobs) {
  if (jobs <= g_leastDone) return true;
  g_leastDone = leastDone();
  return jobs <= g_leastDone;
}

uint64_t lanesLeastDone() { return g_leastDone = leastDone(); }

void lanesDrain(const void* site) {
  waitJobs(g_queued, kLanesWaitAll, site);
  g_leastDone = g_queued;
  g_lanesQueued = false;
}

bool lanesStatsOn() { return kStats; }

namespace {

// The counts since the last take; with `zero`, they start again from nothing.
LanesStats collectStats(bool zero) {
  LanesStats st{};
  if constexpr (kStats) {
    st = g_callerStats;
    if (zero) {
      g_callerStats = LanesStats{};
      // Queued barriers keep their index: the functions keep theirs.
      std::memcpy(g_callerStats.barrierFn, st.barrierFn, sizeof st.barrierFn);
    }
    const auto take = [zero](std::atomic<uint64_t>& a) { return zero ? a.exchange(0) : a.load(); };
    WorkerStats& w = g_workerStats;
    st.workerParks = take(w.workerParks);
    st.workerParkNs = take(w.workerParkNs);
    st.workerWakes = take(w.workerWakes);
    st.callerWakes = take(w.callerWakes);
    st.stolenJobs = take(w.stolenJobs);
    st.callerParks = take(w.callerParks);
    st.callerParkNs = take(w.callerParkNs);
    st.workerIdleParkNs = take(w.workerIdleParkNs);
    st.workerBehindParkNs = take(w.workerBehindParkNs);
    st.segments = take(w.segments);
    st.segmentMaxNs = take(w.segmentMaxNs);
    st.segmentSumNs = take(w.segmentSumNs);
    st.segmentLanes = take(w.segmentLanes);
    st.lanes = g_laneCount;
    st.workers = g_workers;
    for (uint32_t k = 0; k < LanesStats::kSites; ++k) {
      st.barrierStandNs[k] = take(w.barrierStandNs[k]);
      st.barrierRunNs[k] = take(w.barrierRunNs[k]);
    }
    for (uint32_t l = 0; l < LanesStats::kLanes; ++l) {
      st.laneNs[l] = take(w.laneNs[l]);
      st.laneCpuNs[l] = take(w.laneCpuNs[l]);
    }
    for (uint32_t k = 0; k < LanesStats::kWorkers; ++k) {
      st.workerRunNs[k] = take(w.workerRunNs[k]);
      st.workerParkedNs[k] = take(w.workerParkedNs[k]);
    }
  }
  return st;
}

}  // namespace

LanesStats lanesStatsTake() { return collectStats(true); }

LanesStats lanesStatsRead() { return collectStats(false); }
