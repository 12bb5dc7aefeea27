#include "platform/host/frame_pacer.h"

void framePacerStart(FramePacer* pacer, HostClock* clock) {
  pacer->clock = clock;
  pacer->start = clock != nullptr ? clock->now() : 0.0;
  pacer->paced = 0;
}

double framePacerNextDue(const FramePacer& pacer) {
  // From the start of the schedule, not by adding periods, so no error accumulates.
  return pacer.start + static_cast<double>(pacer.paced + 1) * kHostBlankSeconds;
}

void framePacerWait(FramePacer* pacer) {
  if (pacer->clock == nullptr) return;
  const double due = framePacerNextDue(*pacer);
  const double now = pacer->clock->now();
  if (now < due) {
    pacer->clock->sleepUntil(due);
    // As long as the thread was held, a late wake-up included: none of it was the program's work.
    pacer->held += pacer->clock->now() - now;
    ++pacer->paced;
  } else if (now - due > kHostMaxLateBlanks * kHostBlankSeconds) {
    pacer->start = now;
    pacer->paced = 0;
    ++pacer->restarts;
  } else {
    ++pacer->paced;
  }
}
