// The engine clock: real time from the processor's cycle counter.
//
// Performance counter 0 counts the cycles since the last tick; the tick
// (ovClockMaintenance) runs once per vertical blank from the blank handler and
// folds the counter into `elapsedCycles`. Seconds are cycles / 294,912,000.
#pragma once

#include <cstdint>

void ovClockMaintenance();
float ovClockGetSeconds();
uint64_t ovClockGetCycles();
uint32_t ovClockGetFrameCycles();
float ovClockGetCPUClockSpeed();
float x_GetTime();

// Back to the state at program start (counter stopped, nothing elapsed); for tests.
void ovClockReset();
