/*
 * Checks how performance timers accumulate intervals, how they share one tick source, and which
 * timers a stepped world registers in the global timer bank. The tick source and the bank are
 * static state that outlives a test, so the tests restore the source or compare counts against a
 * value read beforehand.
 */
#include "physics/dynamics/perf_timer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "rigs/physics/world_fixture.h"

namespace {

// Global because the tick source is installed as a plain function, which can carry no state of its
// own.
uint64_t g_fakeTicks = 0;
uint64_t fakeTicks() { return g_fakeTicks; }

// Puts the fake tick source in place for one test and the clock back after it.
class FakeTicks {
 public:
  FakeTicks() { Phys::PH_PS2Timer::setTickFunction(fakeTicks); }
  ~FakeTicks() { Phys::PH_PS2Timer::setTickFunction(nullptr); }
};

TEST(PhysPerfTimer, AnIntervalAddsStopMinusStart) {
  FakeTicks fake;
  Phys::IPerformanceTimer timer;
  g_fakeTicks = 100;
  timer.start();
  EXPECT_TRUE(timer.m_running);
  g_fakeTicks = 250;
  timer.stop();
  EXPECT_FALSE(timer.m_running);
  EXPECT_EQ(timer.m_count.total, 150u);
  EXPECT_EQ(timer.m_intervals, 1);
  EXPECT_EQ(timer.m_intervalsTotal, 1);

  // Without a start after reset the interval runs from 0.
  timer.reset();
  // The reset also cleared the earlier start at 100, so the total is 500 - 0 and not 400.
  g_fakeTicks = 500;
  timer.stop();
  EXPECT_EQ(timer.m_count.total, 500u);
}

TEST(PhysPerfTimer, SeveralTimersStartTheSourceOnce) {
  // An earlier test may have left the source started; shutting it down makes the first constructor
  // below start it again, while b and c find it running.
  Phys::PH_PS2Timer::shutdown();
  const int before = Phys::PH_PS2Timer::m_startCount;
  Phys::IPerformanceTimer a;
  Phys::IPerformanceTimer b;
  Phys::IPerformanceTimer c;
  EXPECT_EQ(Phys::PH_PS2Timer::m_startCount - before, 1);
  EXPECT_TRUE(Phys::PH_PS2Timer::m_started);
  EXPECT_EQ(a.m_ticksPerMillisecond, 1000000);  // nanosecond ticks
  EXPECT_EQ(c.m_ticksPerMillisecond, 1000000);
}

// Names are compared by content, so equal strings at different addresses count as duplicates.
int countNamed(const Phys::ITimerBank& bank, const char* name) {
  int n = 0;
  for (int i = 0; i < bank.getNumTimers(); ++i) n += std::strcmp(bank.getName(i), name) == 0 ? 1 : 0;
  return n;
}

int indexOf(const Phys::ITimerBank& bank, const char* name) {
  for (int i = 0; i < bank.getNumTimers(); ++i)
    if (std::strcmp(bank.getName(i), name) == 0) return i;
  return -1;
}

TEST(PhysPerfTimer, SteppingCreatesEachPhaseTimerOnce) {
  phys_test::GameWorld game;
  game.stepFrames(1, 1);
  Phys::ITimerBank& bank = *Phys::ITimerBank::getInstance();
  const int timers = bank.getNumTimers();
  EXPECT_EQ(countNamed(bank, "Total"), 1);
  // Only a lower bound, since more than one timer may carry this name.
  EXPECT_GE(countNamed(bank, "Dynamics"), 1);
  EXPECT_GE(countNamed(bank, "Detection"), 1);
  const int total = indexOf(bank, "Total");
  const int intervals = bank.getTimer(total).m_intervals;

  game.stepFrames(2, 100);
  EXPECT_EQ(bank.getNumTimers(), timers);  // the bank lives on; relative counts only
  // Frames 2 to 100 are 99 steps, each adding one interval to the existing timer instead of
  // creating another.
  EXPECT_EQ(bank.getTimer(total).m_intervals - intervals, 99);
  EXPECT_FALSE(bank.getTimer(total).m_running);
  EXPECT_GE(bank.m_timers.capacity(), 10u);
}

}  // namespace
