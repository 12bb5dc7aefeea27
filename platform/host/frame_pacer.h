// Wall-clock pacing of the vertical blanks in a windowed run.
//
// Blank k is due at D(k) = D(k-1) + 1/60 s, D(0) being the moment pacing
// started. Each wait hands out exactly one blank: it sleeps until that
// blank's time when early and returns at once when late, so a short stall is
// caught up by a few waits that do not sleep. A stall of more than six blanks
// (100 ms: a debugger, a swapped-out process) is not caught up: the schedule
// restarts from now, that wait returns at once and the next blank is due
// 1/60 s later. Only the waiting is paced; the blanks and the cycles the
// kernel counts are the same as in a headless run. The time the waits slept
// is kept as a running total, so that what measures a picture's work can
// leave out the time it was held to the display's pace.
#pragma once

#include <cstdint>

#include "platform/host/host_clock.h"

constexpr double kHostBlankSeconds = 1.0 / 60.0;
constexpr int kHostMaxLateBlanks = 6;

struct FramePacer {
  HostClock* clock = nullptr;
  double start = 0.0;     // D(0) of the running schedule
  uint64_t paced = 0;     // blanks handed out since `start`
  uint64_t restarts = 0;  // schedules restarted after a stall
  double held = 0.0;      // seconds the waits slept, in all (not reset by a new schedule)
};

// Starts a schedule on `clock` (which the caller keeps) from its present time.
void framePacerStart(FramePacer* pacer, HostClock* clock);
// The due time of the next blank.
double framePacerNextDue(const FramePacer& pacer);
// Waits for the next blank as described above; nothing without a clock.
void framePacerWait(FramePacer* pacer);
