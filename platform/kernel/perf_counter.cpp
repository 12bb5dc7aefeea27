/*
 * Keeps two 32-bit counters and a run flag in one static record: starting loads them, advancing
 * adds the same cycles to both, and stopping only clears the flag.
 */
#include "platform/kernel/perf_counter.h"

namespace {
struct PerfCounters {
  bool running = false;
  uint32_t control = 0;
  uint32_t counter0 = 0;
  uint32_t counter1 = 0;
};
PerfCounters g_pc;
}  // namespace

void scePcStart(int control, int counter0, int counter1) {
  g_pc.control = static_cast<uint32_t>(control);
  g_pc.counter0 = static_cast<uint32_t>(counter0);
  g_pc.counter1 = static_cast<uint32_t>(counter1);
  // Bit 31 alone decides: 0x8008003E counts, while 0x0008003E loads the values and leaves them
  // still.
  g_pc.running = (g_pc.control & 0x80000000u) != 0;
}

void scePcStop() { g_pc.running = false; }

int scePcGetCounter0() { return static_cast<int>(g_pc.counter0); }
int scePcGetCounter1() { return static_cast<int>(g_pc.counter1); }

void pcAdvance(uint32_t cycles) {
  if (!g_pc.running) return;
  g_pc.counter0 += cycles;
  g_pc.counter1 += cycles;
}

bool pcRunning() { return g_pc.running; }
