// The host's time as the frame pacing sees it.
//
// A HostClock says what time it is (seconds, monotonic, from an arbitrary
// start) and can wait until a given time. The wall clock sleeps the calling
// thread; tests hand the pacing a clock of their own whose sleep only moves
// its hands, so no test ever waits on wall time. Main thread only.
#pragma once

class HostClock {
 public:
  virtual ~HostClock() = default;
  virtual double now() = 0;
  // Returns once now() >= t; at once when t has passed. Sleeps, never spins.
  virtual void sleepUntil(double t) = 0;
};

// The steady wall clock of the host.
HostClock& hostWallClock();
