// Performance timers of the physics step: named interval timers in one timer
// bank, which the step starts and stops around its phases ("Total" around the
// world step, "Dynamics" and "Detection" inside a subspace step).
//
// PH_PS2Timer is the tick source: nanoseconds of the host's monotonic clock,
// read through a tick function that tests may replace (null restores the
// clock). It is started by the first timer built and stays started for the
// run; `shutdown` stops it (the program's exit does, and tests that want to
// see a fresh start). IPerformanceTimer accumulates the ticks between `start`
// and `stop`. ITimerBank is created on first use and lives until the program
// exits; every `newTimer` appends, so callers create each of their timers once
// and keep the index. Nothing reads the totals back in the program; they
// change no behaviour. Single-threaded.
#pragma once

#include <cstdint>
#include <vector>

namespace Phys {

class PH_PS2Timer {
 public:
  using TickFunction = uint64_t (*)();

  // Starts the source; only the first call after construction or `shutdown`
  // does anything (it returns true, later calls false).
  static bool start();
  // Stops the source, as at program exit.
  static void shutdown();
  // The current tick value.
  static uint64_t now();
  static void setTickFunction(TickFunction f) { m_tickFunction = f; }

  static int64_t m_ticksPerSecond;  // -1 until started
  static bool m_started;
  static int32_t m_startCount;         // starts that did something, for inspection
  static TickFunction m_tickFunction;  // null: the monotonic clock
};

class IPerformanceTimer {
 public:
  struct Count {
    uint64_t start;  // ticks
    uint64_t stop;
    uint64_t spare;  // only cleared
    uint64_t total;  // ticks accumulated over every interval
  };

  // Starts the tick source (once per run) and resets.
  IPerformanceTimer();

  void start();
  void stop();
  void reset();

  Count m_count;
  bool m_running;
  int32_t m_intervals;  // intervals measured (both counters count every stop)
  int32_t m_intervalsTotal;
  int32_t m_ticksPerMillisecond;
};

class ITimerBank {
 public:
  struct NamedTimer {
    IPerformanceTimer timer;
    const char* name;  // not copied: a literal
  };

  static ITimerBank* getInstance();

  // Appends a timer and returns its index.
  int newTimer(const char* name);
  // No bounds check beyond ignoring indices outside the bank.
  void start(int index);
  void stop(int index);

  int getNumTimers() const { return static_cast<int>(m_timers.size()); }
  const IPerformanceTimer& getTimer(int index) const { return m_timers[static_cast<std::size_t>(index)].timer; }
  const char* getName(int index) const { return m_timers[static_cast<std::size_t>(index)].name; }

  std::vector<NamedTimer> m_timers;
  int32_t m_spare = 0;

 private:
  ITimerBank();
};

}  // namespace Phys
