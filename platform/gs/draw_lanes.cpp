#include "platform/gs/draw_lanes.h"

#include <algorithm>
#include <chrono>

#include "platform/gs/draw_workers.h"

LaneChooser::LaneChooser(uint32_t most) : most_(most) {
  rungCount_ = ladder(most, rungs_);
  // A first short look at the game's thread alone before the first trial.
  hold(kWindow, 0);
}

uint32_t LaneChooser::ladder(uint32_t most, uint32_t* counts) {
  uint32_t n = 0;
  counts[n++] = 0;
  for (uint32_t c = 1; c < most && n < 7; c = 2 * c + 1) counts[n++] = c;
  if (most != 0) counts[n++] = most;
  return n;
}

void LaneChooser::hold(uint32_t pictures, double reference) {
  trial_ = false;
  holdLeft_ = pictures;
  reference_ = reference;
  windowSum_ = 0;
  windowCount_ = 0;
}

void LaneChooser::startTrial(uint32_t rung) {
  trial_ = true;
  other_ = rung;
  window_ = 0;
  inWindow_ = 0;
  sum_[0] = sum_[1] = 0;
  count_[0] = count_[1] = 0;
  setWorkers(rungs_[rung_]);
}

void LaneChooser::setWorkers(uint32_t workers) {
  if (workers == workers_) return;
  workers_ = workers;
  settling_ = true;
}

void LaneChooser::endTrial() {
  const double kept = sum_[0] / count_[0], other = sum_[1] / count_[1];
  const bool otherLarger = other_ > rung_;
  const double larger = otherLarger ? other : kept, smaller = otherLarger ? kept : other;
  // Each rung between them must pay its share: a trial that skips rungs
  // would otherwise take a count that only the noise made quicker.
  double keep = kKeepLarger;
  for (uint32_t r = std::min(rung_, other_) + 1; r < std::max(rung_, other_); ++r) keep *= kKeepLarger;
  const bool largerWins = larger < keep * smaller;
  if (largerWins != otherLarger) {
    // The kept count stays (the last window was drawn with it). A larger
    // count that lost from one with workers does not bar the ones above it:
    // the lanes share the rows differently at each count, so a count can
    // lose to the one below while a larger one wins; the next trial up
    // reaches one rung further, back to the next one after the top.
    if (otherLarger) upReach_ = rung_ != 0 && other_ + 1 < rungCount_ ? other_ + 1 - rung_ : 1;
    hold(holdLength_, kept);
    holdLength_ = std::min(2 * holdLength_, kLongestHold);
    return;
  }
  // The other count wins: go on the same way while it pays.
  const uint32_t from = rung_;
  rung_ = other_;
  holdLength_ = kFirstHold;
  upReach_ = 1;
  const bool up = rung_ > from;
  if (up ? rung_ + 1 < rungCount_ : rung_ > 0) {
    startTrial(up ? rung_ + 1 : rung_ - 1);
    return;
  }
  setWorkers(rungs_[rung_]);
  hold(holdLength_, other);
}

uint32_t LaneChooser::picture(uint64_t ns) {
  if (rungCount_ < 2 || ns > kLongestPicture) return workers_;
  if (settling_) {
    // The change itself (the queue drained, threads started) is the trial's cost, not the count's.
    settling_ = false;
    return workers_;
  }
  const auto t = static_cast<double>(ns);
  if (trial_) {
    // Windows kept, other, other, kept: a race that gets steadily busier
    // or quieter over the trial weighs on both counts alike.
    const auto otherAt = [](uint32_t w) { return w == 1 || w == 2; };
    const uint32_t side = otherAt(window_) ? 1 : 0;
    sum_[side] += t;
    ++count_[side];
    if (++inWindow_ < kWindow) return workers_;
    inWindow_ = 0;
    if (++window_ == kTrialWindows) {
      endTrial();
    } else {
      setWorkers(rungs_[otherAt(window_) ? other_ : rung_]);
    }
    return workers_;
  }
  windowSum_ += t;
  if (++windowCount_ == kWindow) {
    const double mean = windowSum_ / kWindow;
    windowSum_ = 0;
    windowCount_ = 0;
    if (rung_ != 0 && reference_ > 0 && mean > reference_ * (1 + kShift)) {
      // Slower pictures with workers: load may have come (or the race got
      // busier), and then the workers cost most. Try fewer now. (Without
      // workers, the hold runs out before more are tried again.)
      downNext_ = true;
      holdLeft_ = 1;
    }
  }
  if (--holdLeft_ != 0) return workers_;
  bool down = downNext_;
  if (rung_ == 0) down = false;
  if (rung_ + 1 == rungCount_) down = true;
  downNext_ = !down;
  startTrial(down ? rung_ - 1 : std::min(rung_ + upReach_, rungCount_ - 1));
  return workers_;
}

namespace {

LaneChooser g_chooser;
uint64_t g_last = 0;
bool g_haveLast = false;
GsDrawLanesCounts g_counts;

}  // namespace

void gsDrawLanesPictureAt(uint64_t nowNs) {
  const uint32_t most = gsDrawAdaptMost();
  if (most == 0) {
    g_haveLast = false;
    return;
  }
  if (g_chooser.most() != most) {
    g_chooser = LaneChooser(most);
    g_haveLast = false;
  }
  if (!g_haveLast || nowNs < g_last) {
    g_last = nowNs;
    g_haveLast = true;
    return;
  }
  const uint64_t ns = nowNs - g_last;
  g_last = nowNs;
  ++g_counts.pictures[std::min(g_chooser.workers(), 16u)];
  gsDrawChangeWorkers(g_chooser.picture(ns));
}

void gsDrawLanesPictureEnd() {
  if (gsDrawAdaptMost() == 0) return;
  gsDrawLanesPictureAt(static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count()));
}

void gsDrawLanesRestart(uint32_t most) {
  gsDrawAdapt(most);
  g_chooser = LaneChooser(most);
  g_haveLast = false;
}

GsDrawLanesCounts gsDrawLanesCountsTake() {
  const GsDrawLanesCounts counts = g_counts;
  g_counts = GsDrawLanesCounts{};
  return counts;
}
