#include "platform/ordered_lanes/ordered_lanes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// What the jobs leave: each lane's log of the jobs it ran, in the order it
// ran them (a lane runs on one thread at a time, so a plain vector each),
// and what the barriers saw.
struct Logs {
  std::vector<uint32_t> lane[kLanesMax];
  std::atomic<uint64_t> ran{0};
  std::vector<uint64_t> barrierSaw;  // jobs run before each barrier, by every lane together
  std::vector<std::thread::id> threads[kLanesMax];
};
Logs* g_logs = nullptr;

struct Job {
  uint32_t id;
  uint32_t check;  // ~id: the slot's bytes arrive whole
};

void runJob(const void* job, uint32_t lane, uint32_t lanes) {
  const Job& j = *static_cast<const Job*>(job);
  ASSERT_LT(lane, lanes);
  EXPECT_EQ(j.check, ~j.id);
  g_logs->lane[lane].push_back(j.id);
  g_logs->threads[lane].push_back(std::this_thread::get_id());
  g_logs->ran.fetch_add(1, std::memory_order_relaxed);
}

void runBarrier(const void* job, uint32_t lane, uint32_t lanes) {
  EXPECT_EQ(lane, 0u);
  EXPECT_EQ(lanes, lanesCount());
  uint64_t seen = 0;
  for (uint32_t l = 0; l < lanes; ++l) seen += g_logs->lane[l].size();
  g_logs->barrierSaw.push_back(seen);
  g_logs->lane[0].push_back(static_cast<const Job*>(job)->id);
}

class OrderedLanes : public ::testing::TestWithParam<uint32_t> {
 protected:
  void SetUp() override {
    g_logs = &logs_;
    ASSERT_EQ(lanesStart(GetParam()), GetParam());
  }
  void TearDown() override {
    lanesStop();
    g_logs = nullptr;
  }
  // Job `id` for the lanes keys first..last name.
  static uint64_t push(uint32_t id, uint32_t first, uint32_t last) {
    const Job j{id, ~id};
    return lanesPush(runJob, &j, sizeof j, first, last);
  }
  // The lanes keys first..last name, as the queue shares them out.
  static std::vector<uint32_t> lanesOf(uint32_t first, uint32_t last) {
    const uint32_t lanes = lanesCount();
    std::vector<uint32_t> out;
    if (last - first + 1 >= lanes) {
      for (uint32_t l = 0; l < lanes; ++l) out.push_back(l);
    } else {
      for (uint32_t k = first; k <= last; ++k) out.push_back(k % lanes);
    }
    return out;
  }
  Logs logs_;
};

// Every lane runs its jobs in queue order, each once; a barrier runs after
// every job queued before it on every lane and before any queued after it,
// once, whichever thread comes to it last.
TEST_P(OrderedLanes, EachLaneRunsItsJobsInOrderAndBarriersSeparateThem) {
  EXPECT_EQ(lanesCount(), lanesCountFor(GetParam()));
  std::vector<std::vector<uint32_t>> expected(lanesCount());
  std::vector<uint64_t> before;  // lane entries queued before each barrier
  uint64_t entries = 0;
  uint32_t id = 0;
  for (uint32_t round = 0; round < 40; ++round) {
    for (uint32_t k = 0; k < 50; ++k, ++id) {
      const uint32_t first = (id * 7) % 29, last = first + id % 3;
      push(id, first, last);
      for (const uint32_t l : lanesOf(first, last)) expected[l].push_back(id);
      entries += lanesOf(first, last).size();
    }
    // A barrier, then (every fourth round) a fence right after it: the lanes meet once for both.
    const Job b{id, ~id};
    lanesPushBarrier(runBarrier, &b, sizeof b);
    expected[0].push_back(id++);
    before.push_back(entries);
    entries += 1;  // the barrier's own mark in lane 0's log
    if (round % 4 == 0) lanesPushFence();
  }
  lanesDrain(nullptr);
  EXPECT_FALSE(g_lanesQueued);
  for (uint32_t l = 0; l < lanesCount(); ++l) EXPECT_EQ(logs_.lane[l], expected[l]) << "lane " << l;
  ASSERT_EQ(logs_.barrierSaw.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(logs_.barrierSaw[i], before[i]) << "barrier " << i;
}

// The ring holds kLanesSlots jobs: the caller queueing three rings' worth
// waits for the slowest lane (running jobs itself), never overwrites a slot
// not yet run, and every job runs once, in order, whole.
TEST_P(OrderedLanes, AFullRingHoldsTheCallerBackUntilTheSlowestLaneMovesOn) {
  constexpr uint32_t kJobs = 3 * kLanesSlots;
  std::vector<std::vector<uint32_t>> expected(lanesCount());
  const uint64_t first = lanesQueued();  // jobs are numbered on from earlier runs
  for (uint32_t id = 0; id < kJobs; ++id) {
    // Most jobs on lane 0's keys: that lane falls furthest behind.
    const uint32_t key = id % 5 == 0 ? id / 5 : 0;
    const uint64_t number = push(id, key, key);
    ASSERT_EQ(number, first + id);
    expected[key % lanesCount()].push_back(id);
    ASSERT_LE(id + 1 - logs_.ran.load(std::memory_order_relaxed), uint64_t{kLanesSlots}) << "job " << id;
  }
  lanesDrain(nullptr);
  EXPECT_EQ(logs_.ran.load(), kJobs);
  for (uint32_t l = 0; l < lanesCount(); ++l) EXPECT_EQ(logs_.lane[l], expected[l]) << "lane " << l;
}

// Workers that have nothing to do park; a backlog handed over wakes them,
// and they run it without the caller waiting (the caller only looks). A
// backlog left unrun fails at the bound, which a test machine's worst
// scheduling stays far below.
TEST_P(OrderedLanes, ParkedWorkersWakeForABacklog) {
  if (GetParam() == 0) GTEST_SKIP() << "no workers";
  const uint32_t lanes = lanesCount(), owned = GetParam() == 1 ? 1 : lanes;
  for (uint32_t round = 0; round < 6; ++round) {
    // Idle long enough between runs for every worker to spin out and park
    // (a few microseconds), or not at all.
    const auto idleUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(round % 2 == 0 ? 2000 : 0);
    while (std::chrono::steady_clock::now() < idleUntil) {
    }
    uint64_t last = 0;
    for (uint32_t k = 0; k < 64 * owned; ++k) last = push(round * 10000 + k, k % owned, k % owned);
    lanesPublish();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!lanesDone(last + 1)) {
      ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "the parked workers were not woken";
      std::this_thread::yield();
    }
  }
  lanesDrain(nullptr);
  // The caller never waited: every job ran on a worker.
  for (uint32_t l = 0; l < lanes; ++l)
    for (const std::thread::id t : logs_.threads[l]) EXPECT_NE(t, std::this_thread::get_id()) << "lane " << l;
}

// With one worker, the second lane is no worker's own: the caller runs it
// while it waits, or the worker with nothing of its own to do.
TEST_P(OrderedLanes, TheSpareLaneRunsOnWhoeverIsFree) {
  if (GetParam() != 1) GTEST_SKIP() << "one worker only";
  ASSERT_EQ(lanesCount(), 2u);
  uint64_t last = 0;
  for (uint32_t k = 0; k < 1000; ++k) last = push(k, 1, 1);
  lanesWaitFor(last + 1, kLanesWaitJob, nullptr);
  EXPECT_TRUE(lanesDone(last + 1));
  EXPECT_EQ(logs_.lane[1].size(), 1000u);
  lanesDrain(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Workers, OrderedLanes, ::testing::Values(0u, 1u, 3u),
                         [](const ::testing::TestParamInfo<uint32_t>& p) { return std::to_string(p.param) + "Workers"; });

TEST(OrderedLanesCount, TwoLanesAWorkerUpToTheMost) {
  EXPECT_EQ(lanesCountFor(0), 1u);
  EXPECT_EQ(lanesCountFor(1), 2u);
  EXPECT_EQ(lanesCountFor(3), 6u);
  EXPECT_EQ(lanesCountFor(kLanesMaxWorkers), kLanesMax);
}

}  // namespace
