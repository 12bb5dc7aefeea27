// The virtual vertical blank and CPU-time charging.
//
// Time is virtual: nothing happens between calls. A headless run advances the
// machine one vertical blank per pump: the running performance counters gain
// 294,912,000 / 60 cycles, then the blank hooks run in the order they were
// added, synchronously on the calling thread (the console ran them as
// interrupt handlers). A windowed run paces the same pump by wall time.
#pragma once

#include <cstdint>

constexpr uint32_t kCpuCyclesPerSecond = 294912000u;
constexpr uint32_t kCyclesPerVblank = kCpuCyclesPerSecond / 60u;  // 4,915,200

using VblankHook = void (*)(void* user);

// Adds a hook run at every blank; false when the table (16 hooks) is full.
bool kernelVblankAddHook(VblankHook hook, void* user);
// Removes the first hook with that function and user pointer.
void kernelVblankRemoveHook(VblankHook hook, void* user);
// One vertical blank: counters advance, then the hooks run.
void kernelVblankPump();
// Blanks pumped since program start.
uint64_t kernelVblankCount();
// Charges CPU work to the running counters (tests and cost models).
void kernelChargeCycles(uint32_t cycles);
