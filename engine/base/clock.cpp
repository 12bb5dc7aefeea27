/*
 * Adds up processor cycles in a 64-bit total at each tick and, on a reading, adds the running
 * counter to it, so time advances between ticks as well.
 */
#include "engine/base/clock.h"

#include "platform/kernel/perf_counter.h"

namespace {
constexpr float kCpuClock = 294912000.0f;
uint64_t elapsedCycles = 0;
}  // namespace

void ovClockMaintenance() {
  // The first tick starts the counter; later ticks find it running.
  if (elapsedCycles == 0 && !pcRunning()) scePcStart(static_cast<int>(kPcControlCountAll), 0, 0);
  // Must come before the restart below, which sets the counter to 0: cycles not yet added would be
  // lost.
  elapsedCycles += static_cast<uint32_t>(scePcGetCounter0());
  scePcStart(static_cast<int>(kPcControlCountAll), 0, 0);
}

float ovClockGetSeconds() {
  return (static_cast<float>(elapsedCycles) + static_cast<float>(static_cast<uint32_t>(scePcGetCounter0()))) /
         kCpuClock;
}

uint64_t ovClockGetCycles() {
  return elapsedCycles + static_cast<uint64_t>(static_cast<int64_t>(scePcGetCounter0()));
}

uint32_t ovClockGetFrameCycles() { return static_cast<uint32_t>(scePcGetCounter0()); }

float ovClockGetCPUClockSpeed() { return kCpuClock; }

float x_GetTime() { return ovClockGetSeconds(); }

void ovClockReset() {
  elapsedCycles = 0;
  scePcStart(0, 0, 0);
  scePcStop();
}
