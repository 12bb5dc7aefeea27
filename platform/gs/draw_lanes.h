// How many drawing workers the default uses, picture by picture.
//
// Workers pay only while they and the game's thread each get a core: beside
// busy programs, a worker that the scheduler leaves waiting holds up its
// rows, and the game's thread shares its core with them, so that pictures
// drawn with workers can take longer than on the game's thread alone. The
// default therefore follows what the machine gives: it starts on the game's
// thread alone and, at picture ends, tries the next count up or down a
// ladder (0, 1, 3, 7, ... workers, up to the most the cores allow) in short
// trials, windows of a few pictures at the one count, then two at the
// other, then one at the first, so that both see the same part of the
// race however it changes over the trial; the larger count is kept only
// when its pictures are clearly quicker. From a count with workers, a
// larger count that lost does not end the climb: the next trial up skips
// it for the one above (workers that pay at one count and not at the next
// may pay again at a larger one). A kept count is tried against its
// neighbours again after a hold that doubles while nothing changes (to 16
// seconds of pictures at most), so that workers come back once the load is
// gone; and with workers, at once when the pictures get much slower while
// the game's thread waits for a core more than it did in the trial (load
// came, and workers that lose their cores hold up the game's thread).
//
// The time the game's thread spends waiting for a core tells a busy
// machine from a race whose pictures change: a race's pictures get two and
// three times slower and quicker again from one stretch of track to the
// next, the same for every count, and its first pictures with workers can
// be no quicker than with fewer while later ones are. So: slower pictures
// end no hold while the game's thread gets its core as before (each such end
// would try fewer workers, and the trials up would never come); on a
// machine with cores to spare (the game's thread hardly waits on either
// count), a larger count that lost is tried once more after the first
// hold, not a doubled one; and while the game's thread alone waits for
// a core, workers, which would most likely wait the more, are tried only
// after several first holds instead of one hold. Where the waits are not
// known, slower pictures alone end a hold, and every lost trial doubles it.
// The output bytes are the same for every count; only the time changes.
//
// A "picture" here is the time from one put of the display to the next:
// the engine puts each field, so a race picture is two of them, one holding
// its work and one a moment long. A put that comes less than
// kShortestPicture after the one before (that second field, a loading
// screen's) drew next to nothing and says nothing of the count: it is left
// out. In a window the blanks are held to the display's pace, and a picture
// drawn early waits out its fields whatever the count: that wait (the
// kernel's paced time, vblank.h) is taken out of the time between puts, so
// that a picture's time is its work, as headless, and the count settles
// where it would headless (the second field's put then comes a moment after
// the wait, and is left out as there).
//
// What a window wants is not quite what headless wants: there a picture
// is shown when the display's pace allows, and one whose work runs past
// its blanks puts the display behind (the pacer catches up only on
// pictures quick enough to spare the time). So where the pictures are
// paced, a larger count whose pictures passed the pace clearly less often
// than the smaller's wins its trial unless the smaller was clearly quicker
// (headless it must be clearly quicker itself); where both kept the pace
// alike, or the larger missed it more, the mean decides as headless (a
// quicker count with a few late pictures catches them up). And on the
// game's thread alone, a busy machine no longer holds workers off while
// the pictures fall behind the display: they are tried after each first
// hold. Headless (no pace given) none of this applies.
//
// LaneChooser is the decision alone: it takes each picture's time, the
// time the game's thread spent in it waiting for a core and the time the
// display's pace gave it, all measured by its caller, and names the count
// for the next picture. It reads no clock and keeps no thread, so tests
// drive it with made-up times. The GS calls gsDrawLanesPictureEnd() when a
// picture is put on the display; with the count fixed (QM_GS_THREADS,
// gsSetDrawWorkers) that does nothing (but for the log, below).
#pragma once

#include <cstdint>

class LaneChooser {
 public:
  // Pictures of a window, and the windows of a trial (half at each count).
  static constexpr uint32_t kWindow = 4;
  static constexpr uint32_t kTrialWindows = 4;
  // The larger count is kept when its pictures take less than this share
  // of the smaller's time (to this power for counts a few rungs apart: one
  // for each rung up).
  static constexpr double kKeepLarger = 0.97;
  // The same, for a larger count on which the game's thread waited for a
  // core this share of its time or more (a busy machine).
  static constexpr double kBusyWait = 0.10;
  static constexpr double kKeepLargerBusy = 0.90;
  // Pictures at a kept count before it is tried again: the first hold, and
  // the longest it doubles to.
  static constexpr uint32_t kFirstHold = 60;
  static constexpr uint32_t kLongestHold = 480;
  // With workers, a hold ends early when a window's time is more than this
  // share above what the kept count's pictures took in its trial, and the
  // game's thread waited for a core for more than kLoadRise more of its
  // time than it did then.
  static constexpr double kShift = 0.25;
  static constexpr double kLoadRise = 0.10;
  // A trial ran with cores to spare when the game's thread waited for one
  // less than this share of its time on both counts; a larger count that
  // lost it is tried once more after the first hold.
  static constexpr double kQuietWait = 0.02;
  // On the game's thread alone, a hold whose pictures waited for a core this
  // share of their time or more tries no workers: it starts again, up to
  // kLoadedHolds times in a row (workers can still pay on a busy machine:
  // they give the game more of its cores).
  static constexpr double kLoadedWait = 0.005;
  static constexpr uint32_t kLoadedHolds = 7;
  // Paced pictures: a larger count passed the pace clearly less often when
  // on this many of a trial's pictures fewer; a hold on the game's thread
  // alone whose pictures passed it this share of the time or more is
  // behind the display.
  static constexpr uint32_t kLateApart = 2;
  static constexpr double kBehind = 0.10;
  // The waiting time of a picture that is not known.
  static constexpr uint64_t kNoWait = ~uint64_t{0};
  // Gaps (ns) outside these are no pictures: shorter, one that drew next
  // to nothing; longer, a load or a pause. Both are left out.
  static constexpr uint64_t kShortestPicture = 500000;
  static constexpr uint64_t kLongestPicture = 1000000000;

  // Chooses among 0 to `most` workers, starting with none.
  explicit LaneChooser(uint32_t most = 0);

  // The time the picture just ended took (ns), how much of it the game's
  // thread spent waiting for a core (ns, or kNoWait) and, in a window, the
  // time the display's pace gave it (ns; 0 headless); returns the count of
  // workers for the next one.
  uint32_t picture(uint64_t ns, uint64_t waitNs = kNoWait, uint64_t paceNs = 0);

  uint32_t workers() const { return workers_; }
  // Whether the pictures now drawn are a trial's.
  bool trying() const { return trial_; }
  uint32_t most() const { return most_; }
  // The counts tried, smallest first: 0, then 2^k - 1 below `most`, then `most`.
  static uint32_t ladder(uint32_t most, uint32_t* counts);  // counts holds at least 8; returns how many

 private:
  void startTrial(uint32_t rung);
  void endTrial();
  void hold(uint32_t pictures, double reference, double referenceWait);
  void setWorkers(uint32_t workers);

  uint32_t most_ = 0;
  uint32_t rungs_[8] = {};
  uint32_t rungCount_ = 1;
  uint32_t rung_ = 0;      // the kept count's rung
  uint32_t workers_ = 0;   // the count for the pictures now drawn
  bool settling_ = false;  // the next picture follows a change of count: not counted

  // A trial of rung_ against other_.
  bool trial_ = false;
  uint32_t other_ = 0;
  uint32_t window_ = 0;  // windows done
  uint32_t inWindow_ = 0;
  double sum_[2] = {0, 0};  // ns, at the kept count and at the other
  double wait_[2] = {0, 0};  // ns of them waiting for a core
  uint32_t count_[2] = {0, 0};
  uint32_t late_[2] = {0, 0};  // pictures past the display's pace
  bool trialPaced_ = true;     // every picture of the trial came with its pace
  bool downNext_ = true;  // which neighbour the next trial from a hold tries
  uint32_t upReach_ = 1;  // rungs above the kept one that the next trial up tries
  bool triedAgain_ = false;   // the last trial up lost with cores to spare, and the next tries it again
  uint32_t loadedHolds_ = 0;  // holds in a row that started again for the load

  // A hold: pictures left, its length, what the kept count's pictures took
  // and the share of that the game's thread waited for a core (< 0: not known).
  uint32_t holdLeft_ = 0;
  uint32_t holdLength_ = kFirstHold;
  double reference_ = 0;
  double referenceWait_ = -1;
  double windowSum_ = 0;
  double windowWait_ = 0;
  double holdSum_ = 0, holdWait_ = 0;  // the whole hold's
  uint32_t windowCount_ = 0;
  uint32_t holdPictures_ = 0, holdLate_ = 0;  // the hold's pictures, and those past the pace
  // Whether every picture of the trial, the window, the hold came with its wait.
  bool trialWaitKnown_ = true, windowWaitKnown_ = true, holdWaitKnown_ = true;
  bool holdPaced_ = true;  // every picture of the hold came with its pace
};

// At a picture's end: reads the clock and the calling thread's time spent
// waiting for a core (the kernel's scheduler statistics, where it keeps
// them) and, with the count adapting, moves to the count LaneChooser names
// from the time since the last put less what the blanks were held to the
// display's pace in between (kernelVblankPacedNs), and, in a window, the
// time the display gave the picture: the blanks since the put that ended
// the picture before, at the display's pace (kernelVblankPaceNs).
// With QM_GS_LANES_LOG set in the environment, it writes a line on stderr
// for each stretch of pictures at one count, the count fixed or adapting:
// the count, how many pictures, whether a trial's or a hold's, their mean
// work and pace wait, and how many passed the display's pace.
void gsDrawLanesPictureEnd();
// The same with the times given (ns, any steady origins, `nowNs` on the
// clock that paces the blanks where one does; the waiting time
// LaneChooser::kNoWait where it is not known): for tests.
void gsDrawLanesPictureAt(uint64_t nowNs, uint64_t waitedNs = LaneChooser::kNoWait);
// Display puts with each count of workers (0 to 16) since the last call,
// while the count adapts (or the log is on): for the benchmarks.
struct GsDrawLanesCounts {
  uint64_t pictures[17] = {};
  // Of them, in a window, those whose work took longer than the display's
  // pace gave them (its blanks since the picture before).
  uint64_t late[17] = {};
};
GsDrawLanesCounts gsDrawLanesCountsTake();
// For tests: from now on the count adapts, up to `most` workers, starting
// afresh on the game's thread alone (as a process with that many spare cores).
void gsDrawLanesRestart(uint32_t most);
