// Phys performance timers (see perf_timer.h).
#include "physics/dynamics/perf_timer.h"

#include <chrono>

namespace Phys {

namespace {

uint64_t monotonicNanoseconds() {
  // The steady clock never runs backwards, so a later reading is not smaller than an earlier one.
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// The bank lives until the program exits; it is never deleted.
ITimerBank* g_timerBank = nullptr;

// Room set aside at the start, not a limit: the vector still grows past it.
constexpr std::size_t kReservedTimers = 10;

}  // namespace

int64_t PH_PS2Timer::m_ticksPerSecond = -1;
bool PH_PS2Timer::m_started = false;
int32_t PH_PS2Timer::m_startCount = 0;
PH_PS2Timer::TickFunction PH_PS2Timer::m_tickFunction = nullptr;

bool PH_PS2Timer::start() {
  // Every timer constructor calls start, so repeated calls must be harmless; only a call that
  // really starts the clock raises the count.
  if (m_started) return false;
  m_ticksPerSecond = 1000000000;  // nanoseconds
  m_started = true;
  ++m_startCount;
  return true;
}

void PH_PS2Timer::shutdown() {
  // Clearing the flag lets the next start, or the next timer constructed, set the tick rate again.
  m_started = false;
  m_ticksPerSecond = -1;
}

// An installed tick function replaces the system clock for all timers.
uint64_t PH_PS2Timer::now() { return m_tickFunction != nullptr ? m_tickFunction() : monotonicNanoseconds(); }

IPerformanceTimer::IPerformanceTimer()
    : m_count{0, 0, 0, 0}, m_running(false), m_intervals(0), m_intervalsTotal(0), m_ticksPerMillisecond(0) {
  // This must come before the division below, since the tick rate is -1 until the clock is
  // started; 1000000000 / 1000 then gives 1000000 ticks per millisecond.
  PH_PS2Timer::start();
  m_ticksPerMillisecond = static_cast<int32_t>(PH_PS2Timer::m_ticksPerSecond / 1000);
  reset();
}

void IPerformanceTimer::start() {
  m_running = true;
  m_count.start = PH_PS2Timer::now();
}

void IPerformanceTimer::stop() {
  m_running = false;
  m_count.stop = PH_PS2Timer::now();
  // The total accumulates over start and stop pairs until reset; start must come first, as the
  // interval is measured from its reading.
  m_count.total += m_count.stop - m_count.start;
  ++m_intervals;
  ++m_intervalsTotal;
}

void IPerformanceTimer::reset() {
  m_running = false;
  m_intervals = 0;
  m_intervalsTotal = 0;
  m_count = Count{0, 0, 0, 0};
}

ITimerBank::ITimerBank() { m_timers.reserve(kReservedTimers); }

ITimerBank* ITimerBank::getInstance() {
  if (g_timerBank == nullptr) g_timerBank = new ITimerBank();
  return g_timerBank;
}

int ITimerBank::newTimer(const char* name) {
  m_timers.push_back(NamedTimer{IPerformanceTimer(), name});
  // The index is the timer's position, so the first gets 0. It stays valid when the vector grows,
  // whereas a pointer to an element might not.
  return static_cast<int>(m_timers.size()) - 1;
}

void ITimerBank::start(int index) {
  // An index outside the bank is ignored, here and in stop.
  if (index >= 0 && index < getNumTimers()) m_timers[static_cast<std::size_t>(index)].timer.start();
}

void ITimerBank::stop(int index) {
  if (index >= 0 && index < getNumTimers()) m_timers[static_cast<std::size_t>(index)].timer.stop();
}

}  // namespace Phys
