// The virtual vertical blank, CPU-time charging and the display field.
//
// Time is virtual: nothing happens between calls. The machine's clock runs in
// processor cycles; a vertical blank falls every 294,912,000 / 60 cycles.
// Cycles pass in two ways only: work charged with kernelChargeCycles (tests
// and cost models), and waiting at a wait point. Blanks whose time has come
// while work was charged are due; they are delivered, late and in order, at
// the next wait point, as the console delivered interrupts that arrived while
// the program ran. Delivering a blank raises the blank count, hands the DMA
// completions that were held until it to their handlers (interrupts.h), then
// runs the blank hooks in the order they were added, synchronously on the
// calling thread (the console ran them as interrupt handlers).
//
// Wait points: kernelVblankPump (one pass of a busy-wait: the due blanks, or
// else the next one) and kernelWaitNextVblank (the due blanks, then the next
// one; the graphics library's vertical-sync wait). Before each blank it
// delivers, a wait point lets the host back end read its events
// (hostWaitPoint, platform/host). A headless run is as fast as the host
// allows; with pacing on, each blank is first held until its wall-clock time
// (platform/host/frame_pacer.h: 1/60 s after the previous one, late blanks at
// once, a schedule restarted after a stall of more than 100 ms). Pacing only
// waits: the blanks, their order and the cycles are the same either way.
//
// The field: the PC display is progressive, so every blank reports field 1;
// tests may make the field alternate 1, 0, 1, ... from the next blank on.
#pragma once

#include <cstdint>

#include "platform/host/host_clock.h"

constexpr uint32_t kCpuCyclesPerSecond = 294912000u;
constexpr uint32_t kCyclesPerVblank = kCpuCyclesPerSecond / 60u;  // 4,915,200

using VblankHook = void (*)(void* user);

// Adds a hook run at every blank; false when the table (16 hooks) is full.
bool kernelVblankAddHook(VblankHook hook, void* user);
// Removes the first hook with that function and user pointer.
void kernelVblankRemoveHook(VblankHook hook, void* user);
// A pass of a busy-wait: delivers the due blanks; when none was due, waits for
// the next one and delivers it. Returns the blanks delivered (at least 1).
uint32_t kernelVblankPump();
// Delivers the due blanks, then waits for the next one and delivers it.
void kernelWaitNextVblank();
// Blanks delivered since program start.
uint64_t kernelVblankCount();
// Charges CPU work: the running counters advance and blanks may become due.
void kernelChargeCycles(uint32_t cycles);
// Cycles of virtual time since program start.
uint64_t kernelNow();

// Pacing by `clock` (kept by the caller; tests pass a clock of their own), its
// schedule starting at the clock's present time; null turns pacing off.
void kernelVblankSetPacingClock(HostClock* clock);
// Schedules restarted after a stall since the program started.
uint64_t kernelVblankPacingRestarts();
// Nanoseconds the pacing has held blanks back since the program started, on
// the pacing clock (the wall clock in a window; 0 while headless): the part
// of the time between two moments that went to the display's pace, not to work.
uint64_t kernelVblankPacedNs();
// The display's pace while blanks are paced: the nanoseconds from one blank
// to the next on the pacing clock; 0 while headless.
uint64_t kernelVblankPaceNs();

// The field of the latest blank: 1 on the progressive display.
uint32_t kernelVblankField();
// Test hook: from the next blank on, the field alternates (first 0, then 1, ...).
void kernelVblankAlternateField(bool on);
