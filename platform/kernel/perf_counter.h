// The processor's performance counters, on a virtual clock.
//
// Counter 0 counts processor cycles while started. Nothing advances it on its
// own: the vertical-blank pump adds one blank's worth of cycles (see vblank.h)
// and tests may charge cycles for CPU work. Counter 1 is kept but unused.
#pragma once

#include <cstdint>

// Control word bit 31 enables counting; the event fields are accepted as given.
constexpr uint32_t kPcControlCountAll = 0x8008003Eu;  // counter 0: cycles, every processor mode

// Starts both counters from the given values under the control word.
void scePcStart(int control, int counter0, int counter1);
// Stops counting; the counters keep their values.
void scePcStop();
int scePcGetCounter0();
int scePcGetCounter1();

// Platform side: add cycles to every running counter (32-bit wrap, as the hardware).
void pcAdvance(uint32_t cycles);
// Whether counting is on (for tests).
bool pcRunning();
