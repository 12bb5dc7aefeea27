// A clock for pacing tests: time stands still until a test moves it, and a
// sleep only moves the hands to the time asked for, so nothing waits.
#pragma once

#include "platform/host/host_clock.h"

class FakeClock final : public HostClock {
 public:
  double now() override { return t; }
  void sleepUntil(double until) override {
    ++sleeps;
    if (until > t) t = until;
  }
  double t = 0.0;
  int sleeps = 0;
};
