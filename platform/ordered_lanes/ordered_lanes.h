// Ordered lanes: jobs queued by one thread, run in order by worker threads.
//
// One thread, the caller, queues jobs (a function and up to kLanesJobBytes
// of its argument, copied into a ring of kLanesSlots slots). Each job goes
// to some of L lanes (lanesCountFor): the lanes its keys name (key k to
// lane k mod L; every lane when the keys cover them all), or every lane as
// a barrier. A lane's jobs run in the order they were queued, by one thread
// at a time: the lane's worker (lane l is worker l mod n's own; with one
// worker a second lane is no worker's, so that the caller, while it waits,
// can run it beside the worker), another worker with nothing of its own to do (its
// lanes done, or stopped at a barrier: it takes the lane furthest behind
// that no thread holds), or the caller while it waits for them. A job runs
// once for each of its lanes, told which. A barrier runs once, on the last
// lane to come to it, after every job queued before it on every lane and
// before any job queued after it; with it run the barriers queued right
// after it, so that the lanes meet once for them. So whoever runs a job, a
// lane's jobs see each other's effects in queue order, and a barrier sees
// every job before it: results are those of running every job on the
// caller, whatever the number of workers; only the time differs.
//
// The caller waits for the slowest lane when the ring is full (it then
// frees a quarter of the ring at once), and runs the jobs it waits for
// rather than sleep while no worker holds their lanes. A worker with
// nothing to do spins a few microseconds, then parks on a futex until its
// lane holds a backlog of jobs; a worker that ran jobs wakes the parked ones
// with jobs waiting, and the caller wakes one itself only while every
// worker is parked (or for a long backlog), so that the wakes' system calls
// fall on the workers' threads. Nothing here allocates after start: the
// ring, the lanes and the barrier data are static.
//
// Every function but the jobs' own runs on the caller's thread.
#pragma once

#include <cstdint>

// Runs the part of `job` that lane `lane` of `lanes` owns (a barrier: lane 0, lanes = the number of lanes).
using LanesJobFn = void (*)(const void* job, uint32_t lane, uint32_t lanes);

// The largest job, in bytes.
constexpr uint32_t kLanesJobBytes = 1024;
// Jobs in flight: the caller waits when the slowest lane is this far behind.
constexpr uint32_t kLanesSlots = 32768;
// The most workers (and lanes: two a worker, at most kLanesMax).
constexpr uint32_t kLanesMaxWorkers = 16;
constexpr uint32_t kLanesMax = 32;

// The number of lanes for `workers` workers: 1 without, 2 with one (the
// second run by the caller as it waits), two a worker with more (at most kLanesMax).
uint32_t lanesCountFor(uint32_t workers);

// Starts `workers` workers (at most kLanesMaxWorkers) after stopping any
// running, every queued job run first. The number started: fewer when a
// thread could not be made, in which case none runs (and the caller runs
// every job at its waits).
uint32_t lanesStart(uint32_t workers);
// Runs every queued job, then stops the workers; nothing without workers.
void lanesStop();
// Workers running; the lanes jobs are shared out to.
uint32_t lanesWorkers();
uint32_t lanesCount();

// Queues `fn` with a copy of `job` (bytes <= kLanesJobBytes) for the lanes
// that keys firstKey to lastKey name. Returns the job's number (jobs are
// numbered from 0 in queue order, barriers too).
uint64_t lanesPush(LanesJobFn fn, const void* job, uint32_t bytes, uint32_t firstKey, uint32_t lastKey);
// Queues `fn` with a copy of `job` as a barrier; returns its number.
uint64_t lanesPushBarrier(LanesJobFn fn, const void* job, uint32_t bytes);
// A barrier that runs nothing: every job after it runs after every job before it.
uint64_t lanesPushFence();
// n bytes (at most a quarter of the data ring's 8 MB) that the next job
// queued may read until it has run; null without workers or for more.
// Consecutive calls hand out consecutive bytes until the ring wraps.
uint8_t* lanesBytes(uint64_t n);

// Jobs queued so far (the next job's number).
uint64_t lanesQueued();
// Hands the queued jobs to the workers now rather than a batch at a time.
void lanesPublish();

// Why the caller waits (counted in a counting build): for every job, for
// the jobs touching some bytes, for a given job, for a full ring, for the
// data ring (lanesBytes).
enum LanesWait : uint32_t { kLanesWaitAll, kLanesWaitBytes, kLanesWaitJob, kLanesWaitFull, kLanesWaitData, kLanesWaits };
// Returns once the first `jobs` jobs have run (the caller running what no
// worker has taken). `site`: the code that asked, for the counts (may be null).
void lanesWaitFor(uint64_t jobs, LanesWait cause, const void* site);
// Whether the first `jobs` jobs have run (without waiting).
bool lanesDone(uint64_t jobs);
// Every lane has run the jobs below this (read now).
uint64_t lanesLeastDone();
// Whether a job is queued that may not have run: cleared by lanesDrain.
extern bool g_lanesQueued;
// Returns once every queued job has run.
void lanesDrain(const void* site);

// What the queue did, for the benchmarks: counted only in a build that
// defines QM_LANES_STATS for ordered_lanes.cpp (otherwise nothing is
// counted and lanesStatsTake returns zeros). Times in nanoseconds.
struct LanesStats {
  static constexpr uint32_t kSites = 16;
  static constexpr uint32_t kLanes = kLanesMax;
  uint64_t jobs = 0, entries = 0, barriers = 0, fences = 0;
  // The caller's waits by cause (LanesWait), and its time running jobs and parked.
  static constexpr uint32_t kCauses = kLanesWaits;
  uint64_t waits[kCauses] = {}, waitNs[kCauses] = {};
  uint64_t callerDrawNs = 0, callerParks = 0, callerParkNs = 0;
  // Waits by the code address that asked (addr2line names it).
  uintptr_t site[kSites] = {};
  uint64_t siteWaits[kSites] = {}, siteNs[kSites] = {};
  uint64_t workerParks = 0, workerParkNs = 0, workerWakes = 0, callerWakes = 0;
  uint64_t laneNs[kLanes] = {};     // time spent running each lane's jobs, by whoever ran them
  uint64_t laneCpuNs[kLanes] = {};  // the running threads' CPU time in it
  uint64_t laneJobs[kLanes] = {};   // jobs queued for each lane (barriers not counted)
  // Each worker's time running jobs (its own lanes' or others'), and parked;
  // the rest of its time it spins or looks for work.
  static constexpr uint32_t kWorkers = kLanesMaxWorkers;
  uint64_t workerRunNs[kWorkers] = {}, workerParkedNs[kWorkers] = {};
  uint32_t workers = 0;  // workers when last counted
  uint64_t stolenJobs = 0;          // run by a worker for another worker's lane
  uint64_t workerIdleParkNs = 0;    // of workerParkNs: parked with no job queued for its lane
  // Of workerParkNs: parked with its lanes stopped at a barrier while another
  // lane still held jobs before it (being run by another thread).
  uint64_t workerBehindParkNs = 0;
  // The stretches of jobs between two barriers: how many, and over them the
  // slowest lane's running time, all lanes' running time summed, and the
  // lanes that ran anything. CPU time: a thread the machine leaves waiting
  // would otherwise make its lane look slow.
  uint64_t segments = 0, segmentMaxNs = 0, segmentSumNs = 0, segmentLanes = 0;
  uint32_t lanes = 0;  // lanes when last counted
  // Barriers by the function they run (addr2line names it; fences run the
  // empty one): how many, the lanes' time standing at them (from coming to
  // one until it has run, summed over the lanes that stood), the jobs
  // queued before one that some lane had not run when it was queued, and
  // the time running it (with the barriers run in the same run) took.
  uintptr_t barrierFn[kSites] = {};
  uint64_t barrierCount[kSites] = {}, barrierStandNs[kSites] = {}, barrierBehind[kSites] = {},
           barrierRunNs[kSites] = {};
};
// Whether this build counts; the counts since the last take (then zeroed),
// or (read) without zeroing them, for counts taken picture by picture.
bool lanesStatsOn();
LanesStats lanesStatsTake();
LanesStats lanesStatsRead();
