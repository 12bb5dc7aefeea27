#include "platform/gs/draw_lanes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

#include "platform/gs/draw_workers.h"
#include "platform/kernel/vblank.h"

LaneChooser::LaneChooser(uint32_t most) : most_(most) {
  rungCount_ = ladder(most, rungs_);
  // A first short look at the game's thread alone before the first trial.
  hold(kWindow, 0, -1);
}

uint32_t LaneChooser::ladder(uint32_t most, uint32_t* counts) {
  uint32_t n = 0;
  counts[n++] = 0;
  for (uint32_t c = 1; c < most && n < 7; c = 2 * c + 1) counts[n++] = c;
  if (most != 0) counts[n++] = most;
  return n;
}

void LaneChooser::hold(uint32_t pictures, double reference, double referenceWait) {
  trial_ = false;
  holdLeft_ = pictures;
  reference_ = reference;
  referenceWait_ = referenceWait;
  windowSum_ = windowWait_ = holdSum_ = holdWait_ = 0;
  windowCount_ = 0;
  holdPictures_ = holdLate_ = 0;
  windowWaitKnown_ = holdWaitKnown_ = holdPaced_ = true;
}

void LaneChooser::startTrial(uint32_t rung) {
  trial_ = true;
  other_ = rung;
  window_ = 0;
  inWindow_ = 0;
  sum_[0] = sum_[1] = 0;
  wait_[0] = wait_[1] = 0;
  count_[0] = count_[1] = 0;
  late_[0] = late_[1] = 0;
  trialWaitKnown_ = trialPaced_ = true;
  setWorkers(rungs_[rung_]);
}

void LaneChooser::setWorkers(uint32_t workers) {
  if (workers == workers_) return;
  workers_ = workers;
  settling_ = true;
}

void LaneChooser::endTrial() {
  const double kept = sum_[0] / count_[0], other = sum_[1] / count_[1];
  // The share of each side's time that the game's thread waited for a core (< 0: not known).
  const double keptWait = trialWaitKnown_ ? wait_[0] / sum_[0] : -1;
  const double otherWait = trialWaitKnown_ ? wait_[1] / sum_[1] : -1;
  const bool otherLarger = other_ > rung_;
  const double larger = otherLarger ? other : kept, smaller = otherLarger ? kept : other;
  // Each rung between them must pay its share: a trial that skips rungs
  // would otherwise take a count that only the noise made quicker. Where
  // the game's thread waited for a core on the larger count, the machine is
  // busy: its pictures change more from one moment to the next, and the
  // larger count must win by more.
  const double largerWait = otherLarger ? otherWait : keptWait;
  const double keepRung = largerWait >= kBusyWait ? kKeepLargerBusy : kKeepLarger;
  double keep = keepRung;
  for (uint32_t r = std::min(rung_, other_) + 1; r < std::max(rung_, other_); ++r) keep *= keepRung;
  bool largerWins = larger < keep * smaller;
  // In a window, a larger count whose pictures passed the display's pace
  // clearly less often wins unless the smaller one was clearly quicker:
  // the pictures past the pace are the ones that put the display behind,
  // and the pacer catches them up only on pictures with time to spare.
  const uint32_t lateLarger = late_[otherLarger ? 1 : 0], lateSmaller = late_[otherLarger ? 0 : 1];
  if (trialPaced_ && lateLarger + kLateApart <= lateSmaller && !(smaller < keep * larger)) largerWins = true;
  if (largerWins != otherLarger) {
    // The kept count stays (the last window was drawn with it). A larger
    // count that lost from one with workers does not bar the ones above it:
    // the lanes share the rows differently at each count, so a count can
    // lose to the one below while a larger one wins; the next trial up
    // reaches one rung further, back to the next one after the top.
    if (otherLarger) upReach_ = rung_ != 0 && other_ + 1 < rungCount_ ? other_ + 1 - rung_ : 1;
    const bool spareCores = keptWait >= 0 && keptWait < kQuietWait && otherWait < kQuietWait;
    const bool again = otherLarger && spareCores && !triedAgain_;
    triedAgain_ = again;
    if (again) {
      // Lost with cores to spare: it may have been the race's own pictures
      // (light ones before the start, a stretch where workers past a few
      // draw no quicker) rather than the count. Up again, soon (once: a
      // count that loses twice is no quicker).
      downNext_ = false;
      hold(kFirstHold, kept, keptWait);
      return;
    }
    hold(holdLength_, kept, keptWait);
    // On a busy machine the holds of the game's thread alone start again
    // (kLoadedHolds): they space its trials already.
    if (rung_ != 0 || keptWait < kLoadedWait) holdLength_ = std::min(2 * holdLength_, kLongestHold);
    return;
  }
  // The other count wins: go on the same way while it pays.
  triedAgain_ = false;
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
  hold(holdLength_, other, otherWait);
}

uint32_t LaneChooser::picture(uint64_t ns, uint64_t waitNs, uint64_t paceNs) {
  if (rungCount_ < 2 || ns < kShortestPicture || ns > kLongestPicture) return workers_;
  if (settling_) {
    // The change itself (the queue drained, threads started) is the trial's cost, not the count's.
    settling_ = false;
    return workers_;
  }
  const auto t = static_cast<double>(ns);
  const bool known = waitNs != kNoWait;
  const double w = known ? static_cast<double>(std::min(waitNs, ns)) : 0;
  const bool late = paceNs != 0 && ns > paceNs;
  if (trial_) {
    // Windows kept, other, other, kept: a race that gets steadily busier
    // or quieter over the trial weighs on both counts alike.
    const auto otherAt = [](uint32_t k) { return k == 1 || k == 2; };
    const uint32_t side = otherAt(window_) ? 1 : 0;
    sum_[side] += t;
    wait_[side] += w;
    ++count_[side];
    late_[side] += late;
    trialWaitKnown_ &= known;
    trialPaced_ &= paceNs != 0;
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
  windowWait_ += w;
  holdSum_ += t;
  holdWait_ += w;
  windowWaitKnown_ &= known;
  holdWaitKnown_ &= known;
  ++holdPictures_;
  holdLate_ += late;
  holdPaced_ &= paceNs != 0;
  if (++windowCount_ == kWindow) {
    const double mean = windowSum_ / kWindow;
    // Without the waits, slower pictures alone say that load may have come.
    const bool loadCame = !windowWaitKnown_ || referenceWait_ < 0 ||
                          windowWait_ > (referenceWait_ + kLoadRise) * windowSum_;
    windowSum_ = windowWait_ = 0;
    windowCount_ = 0;
    windowWaitKnown_ = true;
    if (rung_ != 0 && reference_ > 0 && mean > reference_ * (1 + kShift) && loadCame) {
      // Slower pictures with workers, and the game's thread waits for its
      // core: load came, and then the workers cost most. Try fewer now.
      // (Without workers, the hold runs out before more are tried again.)
      downNext_ = true;
      holdLeft_ = 1;
    }
  }
  if (--holdLeft_ != 0) return workers_;
  // In a window, pictures that fall behind the display want workers tried
  // whatever waits they may meet: the trial shows whether they keep the pace.
  const bool behind = holdPaced_ && holdLate_ != 0 && holdLate_ >= kBehind * holdPictures_;
  if (rung_ == 0 && holdWaitKnown_ && holdWait_ >= kLoadedWait * holdSum_ && loadedHolds_ < kLoadedHolds &&
      !behind) {
    // The game's thread alone waits for a core: workers would most likely
    // wait the more. Look again after the first hold (once the load is
    // gone, workers are tried then).
    ++loadedHolds_;
    hold(kFirstHold, reference_, referenceWait_);
    return workers_;
  }
  loadedHolds_ = 0;
  bool down = downNext_;
  if (rung_ == 0) down = false;
  if (rung_ + 1 == rungCount_) down = true;
  downNext_ = !down;
  startTrial(down ? rung_ - 1 : std::min(rung_ + upReach_, rungCount_ - 1));
  return workers_;
}

namespace {

LaneChooser g_chooser;
uint64_t g_last = 0, g_lastWaited = 0, g_lastPaced = 0;
uint64_t g_lastBlanks = 0;  // blanks delivered at the last put that ended a picture
bool g_haveLast = false;
GsDrawLanesCounts g_counts;

// QM_GS_LANES_LOG set: a line on stderr for each stretch of pictures at one
// count (how many, trial or hold, their mean work, how many passed the pace).
struct Stretch {
  uint32_t workers = 0;
  bool trial = false;
  uint64_t pictures = 0, late = 0;
  double ns = 0, held = 0;
};
Stretch g_stretch;
int g_log = -1;

bool logOn() {
  if (g_log < 0) g_log = std::getenv("QM_GS_LANES_LOG") != nullptr ? 1 : 0;
  return g_log != 0;
}

void logStretch() {
  if (g_stretch.pictures == 0) return;
  const auto n = static_cast<double>(g_stretch.pictures);
  std::fprintf(stderr, "lanes: %2u workers %s %3lu pictures, work %5.1f ms, held %4.1f ms, %lu past the pace\n",
               g_stretch.workers, g_stretch.trial ? "trial" : "hold ", static_cast<unsigned long>(g_stretch.pictures),
               g_stretch.ns / 1e6 / n, g_stretch.held / 1e6 / n, static_cast<unsigned long>(g_stretch.late));
  g_stretch = Stretch{};
}

void logPicture(uint32_t workers, bool trial, uint64_t ns, uint64_t pace, uint64_t held) {
  if (!logOn()) return;
  if (workers != g_stretch.workers || trial != g_stretch.trial) logStretch();
  g_stretch.workers = workers;
  g_stretch.trial = trial;
  ++g_stretch.pictures;
  g_stretch.late += pace != 0 && ns > pace;
  g_stretch.ns += static_cast<double>(ns);
  g_stretch.held += static_cast<double>(held);
}

// The calling thread's time spent runnable but waiting for a core since it
// started (ns): the second figure of its scheduler statistics. kNoWait
// where the kernel keeps none. The file stays open, one for each thread
// that asks (the game's thread), and is read again from its start.
uint64_t waitedForCore() {
  thread_local int fd = -2;
  if (fd == -2) fd = open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return LaneChooser::kNoWait;
  char text[96];
  const ssize_t n = pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return LaneChooser::kNoWait;
  text[n] = 0;
  // "<ns on a core> <ns waiting for one> <timeslices>"
  char* end = nullptr;
  std::strtoull(text, &end, 10);
  if (end == text || *end != ' ') return LaneChooser::kNoWait;
  const char* waited = end + 1;
  const unsigned long long ns = std::strtoull(waited, &end, 10);
  if (end == waited) return LaneChooser::kNoWait;
  return ns >= LaneChooser::kNoWait ? LaneChooser::kNoWait - 1 : ns;
}


}  // namespace

void gsDrawLanesPictureAt(uint64_t nowNs, uint64_t waitedNs) {
  const uint32_t most = gsDrawAdaptMost();
  if (most == 0 && !logOn()) {
    g_haveLast = false;
    return;
  }
  if (most != 0 && g_chooser.most() != most) {
    g_chooser = LaneChooser(most);
    g_haveLast = false;
  }
  const uint64_t pacedNs = kernelVblankPacedNs();
  const uint64_t blanks = kernelVblankCount();
  if (!g_haveLast || nowNs < g_last) {
    g_last = nowNs;
    g_lastWaited = waitedNs;
    g_lastPaced = pacedNs;
    g_lastBlanks = blanks;
    g_haveLast = true;
    return;
  }
  // The picture's work: in a window, the blanks held to the display's pace
  // in between are no count's time (a picture that is done early waits out
  // its fields whatever the count, and every count would look as quick).
  const uint64_t held = pacedNs >= g_lastPaced ? pacedNs - g_lastPaced : 0;
  const uint64_t gap = nowNs - g_last;
  const uint64_t ns = gap > held ? gap - held : 0;
  const bool waitKnown = waitedNs != LaneChooser::kNoWait && g_lastWaited != LaneChooser::kNoWait && waitedNs >= g_lastWaited;
  const uint64_t wait = waitKnown ? waitedNs - g_lastWaited : LaneChooser::kNoWait;
  g_last = nowNs;
  g_lastWaited = waitedNs;
  g_lastPaced = pacedNs;
  // The time the display gives a picture: the blanks since the put that
  // ended the one before, at the display's pace (none headless). A put a
  // moment after the last (a second field's) ends no picture; a load or a
  // pause ends one that is no picture, and the next counts from it.
  const bool picture = ns >= LaneChooser::kShortestPicture && ns <= LaneChooser::kLongestPicture;
  const uint64_t pace = picture ? kernelVblankPaceNs() * (blanks - g_lastBlanks) : 0;
  if (ns >= LaneChooser::kShortestPicture) g_lastBlanks = blanks;
  const uint32_t workers = std::min(most != 0 ? g_chooser.workers() : gsDrawWorkers(), 16u);
  ++g_counts.pictures[workers];
  if (picture) {
    g_counts.late[workers] += pace != 0 && ns > pace;
    logPicture(workers, most != 0 && g_chooser.trying(), ns, pace, held);
  }
  if (most != 0) gsDrawChangeWorkers(g_chooser.picture(ns, wait, pace));
}

void gsDrawLanesPictureEnd() {
  if (gsDrawAdaptMost() == 0 && !logOn()) return;
  gsDrawLanesPictureAt(
      static_cast<uint64_t>(
          std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
              .count()),
      waitedForCore());
}

void gsDrawLanesRestart(uint32_t most) {
  gsDrawAdapt(most);
  g_chooser = LaneChooser(most);
  g_haveLast = false;
}

GsDrawLanesCounts gsDrawLanesCountsTake() {
  logStretch();
  const GsDrawLanesCounts counts = g_counts;
  g_counts = GsDrawLanesCounts{};
  return counts;
}
