/*
 * Counts seconds on the steady clock from the object's own construction, and turns such a time
 * back into a time point to sleep until.
 */
#include "platform/host/host_clock.h"

#include <chrono>
#include <thread>

namespace {

class WallClock final : public HostClock {
 public:
  double now() override { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }
  void sleepUntil(double t) override {
    const auto due =
        start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(t));
    std::this_thread::sleep_until(due);
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace

HostClock& hostWallClock() {
  // Built on the first call, which therefore fixes time zero.
  static WallClock clock;
  return clock;
}
