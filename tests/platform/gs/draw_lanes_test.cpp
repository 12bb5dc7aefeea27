#include "platform/gs/draw_lanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "../host/fake_clock.h"
#include "platform/gs/draw_workers.h"
#include "platform/kernel/vblank.h"

namespace {

constexpr double kMs = 1e6;

// A picture's time (ns) with `workers` workers, at picture `i` of a run.
using PictureTime = std::function<double(uint32_t workers, uint32_t i)>;

// Times from a table of counts to ms a picture, scaled by a scene that gets
// busier and quieter over the race (the same for every count) and by
// seeded noise of +-10 % per picture.
PictureTime raceOf(std::vector<std::pair<uint32_t, double>> table, uint32_t seed) {
  auto rng = std::make_shared<std::mt19937>(seed);
  return [table, rng](uint32_t workers, uint32_t i) {
    double ms = 0;
    for (const auto& [count, t] : table)
      if (count == workers) ms = t;
    EXPECT_GT(ms, 0) << "no time for " << workers << " workers";
    const double scene = 1.0 + 0.3 * std::sin(static_cast<double>(i) / 40.0);
    const double noise = 0.9 + 0.2 * std::uniform_real_distribution<double>(0, 1)(*rng);
    return ms * kMs * scene * noise;
  };
}

// The share of a picture the game's thread waits for a core, with `workers`
// workers (nullptr: not known).
using WaitShare = std::function<double(uint32_t workers)>;

// A quiet machine: the game's thread hardly waits, whatever the count.
const WaitShare kQuietWaits = [](uint32_t) { return 0.001; };
// Beside busy programs: it waits, the more the more workers share the cores with it.
const WaitShare kBusyWaits = [](uint32_t workers) { return workers == 0 ? 0.3 : 0.45; };

struct Trace {
  double ns = 0;                  // the pictures' whole time
  std::vector<uint32_t> workers;  // the count each picture was drawn with
};

// `pictures` pictures, each drawn with the count the chooser named after
// the one before. As the engine does, each picture is put on the display
// twice, once a field: the field between takes a moment (a picture's end to
// the chooser each time). With `gapEvery`, a gap of `gapNs` that is no
// picture comes before every gapEvery-th picture.
Trace run(LaneChooser& chooser, uint32_t pictures, const PictureTime& time, const WaitShare& wait,
          uint32_t from = 0, uint32_t gapEvery = 0, uint64_t gapNs = 5000000000) {
  constexpr uint64_t kFieldNs = 50000;
  Trace r;
  for (uint32_t i = from; i < from + pictures; ++i) {
    if (gapEvery != 0 && i % gapEvery == gapEvery - 1) chooser.picture(gapNs, 0);
    const uint32_t w = chooser.workers();
    const double t = time(w, i);
    r.ns += t;
    r.workers.push_back(w);
    const auto waited = [&](double ns) {
      return wait ? static_cast<uint64_t>(ns * wait(w)) : LaneChooser::kNoWait;
    };
    chooser.picture(static_cast<uint64_t>(t), waited(t));
    chooser.picture(kFieldNs, waited(kFieldNs));
  }
  return r;
}

// The same pictures all drawn with one count.
double fixedTime(uint32_t workers, uint32_t pictures, const PictureTime& time, uint32_t from = 0) {
  double ns = 0;
  for (uint32_t i = from; i < from + pictures; ++i) ns += time(workers, i);
  return ns;
}

uint32_t share(const Trace& r, uint32_t workers, uint32_t from) {
  uint32_t n = 0;
  for (uint32_t i = from; i < r.workers.size(); ++i) n += r.workers[i] == workers;
  return n;
}

// Measured on an 8-core machine beside 8 busy loops: every count of
// workers slower than none.
const std::vector<std::pair<uint32_t, double>> kBusy = {{0, 20.2}, {1, 24.0}, {3, 27.8}, {7, 28.3}};

}  // namespace

TEST(LaneChooser, TheLadderRunsFromNoneToTheMostByDoubling) {
  const struct {
    uint32_t most;
    std::vector<uint32_t> counts;
  } cases[] = {{0, {0}}, {1, {0, 1}}, {2, {0, 1, 2}}, {4, {0, 1, 3, 4}}, {7, {0, 1, 3, 7}}, {15, {0, 1, 3, 7, 15}}};
  for (const auto& c : cases) {
    uint32_t counts[8];
    const uint32_t n = LaneChooser::ladder(c.most, counts);
    EXPECT_EQ(std::vector<uint32_t>(counts, counts + n), c.counts) << "most " << c.most;
  }
}

// Beside busy programs the default comes out no slower than the game's
// thread alone: it stays there, and its trials of a worker cost little;
// while the game's thread waits for a core, it tries one seldom.
TEST(LaneChooser, StaysOnTheGameThreadWhileWorkersSlowThePictures) {
  const struct {
    const char* what;
    WaitShare waits;
    uint32_t atNone;  // pictures on the game's thread alone, at least
  } cases[] = {{"waits known", kBusyWaits, 880},
               // Waits that come in bursts: 1 % of the time on the game's thread alone.
               {"few waits alone", [](uint32_t w) { return w == 0 ? 0.01 : 0.45; }, 880},
               {"waits not known", nullptr, 860}};
  for (const auto& c : cases) {
    for (uint32_t seed = 1; seed <= 5; ++seed) {
      const PictureTime time = raceOf(kBusy, seed);
      LaneChooser chooser(7);
      const Trace r = run(chooser, 900, time, c.waits);
      EXPECT_EQ(chooser.workers(), 0u) << c.what << ", seed " << seed;
      EXPECT_GE(share(r, 0, 0), c.atNone) << c.what << ", seed " << seed;
      EXPECT_EQ(share(r, 3, 0) + share(r, 7, 0), 0u) << "never past one worker: " << c.what << ", seed " << seed;
      EXPECT_LT(r.ns, 1.015 * fixedTime(0, 900, raceOf(kBusy, seed))) << c.what << ", seed " << seed;
    }
  }
}

// A count of workers with which the game's thread waits for a core (a busy
// machine, whose pictures change more from one moment to the next) is
// taken only when it wins by more: one worker 7.5 % quicker is kept on a
// quiet machine, not on a busy one.
TEST(LaneChooser, ACountThatWaitsForCoresMustWinByMore) {
  const std::vector<std::pair<uint32_t, double>> table = {{0, 16.0}, {1, 14.8}};
  const struct {
    const char* what;
    WaitShare waits;
    uint32_t settled;
  } cases[] = {{"quiet", kQuietWaits, 1}, {"busy", [](uint32_t w) { return w == 0 ? 0.0 : 0.3; }, 0}};
  for (const auto& c : cases) {
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      LaneChooser chooser(1);
      const Trace r = run(chooser, 900, raceOf(table, seed), c.waits);
      EXPECT_GE(share(r, c.settled, 300), 500u) << c.what << ", seed " << seed;
    }
  }
}

// On a quiet machine the count climbs to the quickest one on the ladder
// and stays there, bar its trials; a larger count is taken only when it
// clearly pays (the trials' own noise aside).
TEST(LaneChooser, SettlesOnTheQuickestCount) {
  const struct {
    const char* what;
    uint32_t most;
    std::vector<std::pair<uint32_t, double>> table;
    uint32_t settled, pictures;  // pictures of the last 600 at the settled count, at least
  } cases[] = {
      {"quiet, best at 3", 7, {{0, 16.6}, {1, 15.2}, {3, 14.0}, {7, 15.3}}, 3, 480},
      {"scaling", 7, {{0, 16.0}, {1, 10.0}, {3, 6.0}, {7, 4.0}}, 7, 480},
      // Within the trials' noise of each other: the game's thread alone most of the time.
      {"workers that hardly pay", 7, {{0, 16.0}, {1, 15.8}, {3, 15.7}, {7, 15.6}}, 0, 230},
      {"one spare core", 1, {{0, 16.0}, {1, 12.0}}, 1, 480},
      // A count that loses to the one below does not stop the climb past it.
      {"a worse middle", 15, {{0, 16.0}, {1, 12.0}, {3, 13.0}, {7, 6.0}, {15, 5.0}}, 15, 480},
      {"three no quicker than one", 7, {{0, 20.4}, {1, 17.0}, {3, 16.9}, {7, 14.0}}, 7, 480},
      {"the top rung off the ladder", 4, {{0, 16.0}, {1, 12.0}, {3, 9.0}, {4, 7.0}}, 4, 480},
  };
  for (const auto& c : cases) {
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      LaneChooser chooser(c.most);
      const PictureTime time = raceOf(c.table, seed);
      const Trace r = run(chooser, 900, time, kQuietWaits);
      EXPECT_GE(share(r, c.settled, 300), c.pictures) << c.what << ", seed " << seed;
      // Past the climb, within a few per cent of the settled count's time.
      double after = 0;
      const PictureTime again = raceOf(c.table, seed);
      for (uint32_t i = 0; i < 900; ++i) {
        const double t = again(r.workers[i], i);
        if (i >= 300) after += t;
      }
      EXPECT_LT(after, 1.03 * fixedTime(c.settled, 600, raceOf(c.table, seed + 100), 300))
          << c.what << ", seed " << seed;
    }
  }
}

// Load comes and goes: the count leaves the workers within a couple of
// seconds of pictures once they slow the picture, and comes back to them
// once the machine is quiet again; whether the game's thread's waits for a
// core are known or not.
TEST(LaneChooser, FollowsLoadThatComesAndGoes) {
  const std::vector<std::pair<uint32_t, double>> quiet = {{0, 16.0}, {1, 12.0}, {3, 9.0}, {7, 7.0}};
  const struct {
    const char* what;
    WaitShare quiet, busy;
  } cases[] = {{"waits known", kQuietWaits, kBusyWaits}, {"waits not known", nullptr, nullptr}};
  for (const auto& c : cases) {
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      LaneChooser chooser(7);
      run(chooser, 900, raceOf(quiet, seed), c.quiet);
      ASSERT_EQ(chooser.workers(), 7u) << c.what;
      const Trace busy = run(chooser, 900, raceOf(kBusy, seed + 10), c.busy, 900);
      EXPECT_GE(share(busy, 0, 150), 700u) << c.what << ", seed " << seed;
      EXPECT_LT(busy.ns, 1.06 * fixedTime(0, 900, raceOf(kBusy, seed + 10), 900)) << c.what << ", seed " << seed;
      const Trace back = run(chooser, 900, raceOf(quiet, seed + 20), c.quiet, 1800);
      EXPECT_EQ(chooser.workers(), 7u) << c.what << ", seed " << seed;
      EXPECT_GE(share(back, 7, 300), 480u) << c.what << ", seed " << seed;
    }
  }
}

// A race's pictures get two and three times slower over some stretches of
// track and quicker again, whatever the count, and at its start (the
// riders bunched on a few rows) workers past one draw it no quicker. On a
// quiet machine that is no load: the count still climbs to the quickest
// once it pays, and stays there, instead of trying fewer workers at each
// slower stretch and never more.
TEST(LaneChooser, SlowerStretchesOfTrackAreNoLoad) {
  const std::vector<std::pair<uint32_t, double>> table = {{0, 16.0}, {1, 10.0}, {3, 6.0}, {7, 4.0}};
  const auto track = [](const PictureTime& base) -> PictureTime {
    return [base](uint32_t workers, uint32_t i) {
      constexpr double kWeights[] = {1.0, 2.5, 1.5, 1.0, 2.0, 3.0, 1.2, 2.2};
      const double weight = kWeights[i / 40 % 8];
      return base(i < 150 ? std::min(workers, 1u) : workers, i) * weight;
    };
  };
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    LaneChooser chooser(7);
    const Trace r = run(chooser, 900, track(raceOf(table, seed)), kQuietWaits);
    EXPECT_GE(share(r, 7, 300), 500u) << "seed " << seed;
    // Its down trials cost a little (fewer workers are half as slow again).
    double after = 0;
    const PictureTime again = track(raceOf(table, seed));
    for (uint32_t i = 300; i < 900; ++i) after += again(r.workers[i], i);
    EXPECT_LT(after, 1.08 * fixedTime(7, 600, track(raceOf(table, seed + 100)), 300)) << "seed " << seed;
  }
}

// A gap that is no picture is left out, whatever the count it fell on: the
// choice is the one made without it. Long ones (a race loading, a pause)
// and puts a moment apart (loading screens that draw next to nothing).
TEST(LaneChooser, LeavesOutGapsThatAreNoPictures) {
  const std::vector<std::pair<uint32_t, double>> quiet = {{0, 16.0}, {1, 12.0}, {3, 9.0}, {7, 7.0}};
  for (const uint64_t gap : {uint64_t{5000000000}, uint64_t{200000}, LaneChooser::kShortestPicture - 1}) {
    for (uint32_t every : {1u, 7u}) {
      LaneChooser a(7), b(7);
      const Trace ra = run(a, 900, raceOf(quiet, 7), kQuietWaits);
      const Trace rb = run(b, 900, raceOf(quiet, 7), kQuietWaits, 0, every, gap);
      EXPECT_EQ(rb.workers, ra.workers) << "gaps of " << gap << " ns before every " << every << " pictures";
    }
  }
}

TEST(LaneChooser, WithoutASpareCoreNeverLeavesTheGameThread) {
  LaneChooser chooser(0);
  const Trace r = run(chooser, 300, raceOf({{0, 16.0}}, 1), kQuietWaits);
  EXPECT_EQ(share(r, 0, 0), 300u);
}

// The GS's picture ends move the default's count, and leave a fixed one alone.
TEST(GsDrawLanes, PictureEndsMoveTheDefaultsCountButNotAFixedOne) {
  gsDrawLanesRestart(3);
  uint64_t now = 1000;
  uint32_t at3 = 0;
  // Pictures that take 16 ms on the game's thread alone, less with each worker.
  for (uint32_t i = 0; i < 200; ++i) {
    gsDrawLanesPictureAt(now);
    now += 16000000 / (1 + gsDrawWorkers());
    at3 += i >= 100 && gsDrawWorkers() == 3;
  }
  EXPECT_GE(at3, 80u);
  // The same pictures while the game's thread waits for a core for half of
  // each: the machine is busy, and the count tries no workers for a while.
  gsDrawLanesRestart(3);
  uint64_t waited = 12345;
  uint32_t withWorkers = 0;
  for (uint32_t i = 0; i < 150; ++i) {
    gsDrawLanesPictureAt(now, waited);
    const uint64_t ns = 16000000 / (1 + gsDrawWorkers());
    now += ns;
    waited += ns / 2;
    withWorkers += gsDrawWorkers() != 0;
  }
  EXPECT_EQ(withWorkers, 0u);
  gsSetDrawWorkers(2);
  EXPECT_EQ(gsDrawAdaptMost(), 0u);
  for (uint32_t i = 0; i < 200; ++i) {
    gsDrawLanesPictureAt(now);
    now += gsDrawWorkers() == 0 ? 8000000 : 16000000;
  }
  EXPECT_EQ(gsDrawWorkers(), 2u);
  gsSetDrawWorkers(0);
}

namespace {

// A race as the engine runs it, each picture's put made by the blank's hook
// as the engine's is: a picture's work (its time from `time`, the game's
// thread waiting for a core the share `wait` gives of it), then two blanks,
// a put at each.
// With a pacing clock (a window), the blanks are held to the display's
// pace on that clock and the work moves it; without one (headless) time
// moves by the work alone. Returns the count each picture was drawn with.
std::vector<uint32_t> racePutAtBlanks(uint32_t most, uint32_t pictures, const PictureTime& time, FakeClock* pacing,
                                      const WaitShare& wait = kQuietWaits) {
  struct Clock {
    FakeClock own;
    FakeClock* clock;
    uint64_t waited = 0;
    uint64_t ns() const { return static_cast<uint64_t>(clock->t * 1e9); }
  } at{{}, nullptr};
  at.clock = pacing != nullptr ? pacing : &at.own;
  at.clock->t = 1.0;
  const VblankHook put = [](void* user) {
    const auto* c = static_cast<const Clock*>(user);
    gsDrawLanesPictureAt(c->ns(), c->waited);
  };
  kernelWaitNextVblank();  // start on a blank boundary, whatever earlier tests charged
  kernelVblankSetPacingClock(pacing);
  EXPECT_TRUE(kernelVblankAddHook(put, &at));
  gsDrawLanesRestart(most);
  std::vector<uint32_t> workers;
  for (uint32_t i = 0; i < pictures; ++i) {
    const uint32_t w = gsDrawWorkers();
    workers.push_back(w);
    const double ns = time(w, i);
    at.clock->t += ns * 1e-9;
    at.waited += static_cast<uint64_t>(ns * wait(w));
    kernelWaitNextVblank();
    kernelWaitNextVblank();
  }
  kernelVblankRemoveHook(put, &at);
  kernelVblankSetPacingClock(nullptr);
  gsSetDrawWorkers(0);
  return workers;
}

}  // namespace

// In a window the blanks are held to the display's pace: a picture that
// draws in less than two fields waits out the rest, whatever the count, and
// then every count looks as quick as any other. The count is chosen from
// the pictures' work alone, the waits for the display's pace left out, so
// it settles where it settles headless: on workers that make a one-thread
// race of 30 pictures a second keep up, or make light pictures lighter, and
// on none where none pay.
TEST(GsDrawLanes, PicturesPacedToTheDisplayChooseAsHeadless) {
  const struct {
    const char* what;
    std::vector<std::pair<uint32_t, double>> table;
    uint32_t settled;
  } cases[] = {
      {"the game's thread alone falls behind, best at 3", {{0, 31.0}, {1, 22.0}, {3, 15.0}, {7, 17.0}}, 3},
      {"every count keeps up, best at 7", {{0, 16.0}, {1, 10.0}, {3, 6.0}, {7, 4.0}}, 7},
      {"workers slow the pictures", kBusy, 0},
  };
  for (const auto& c : cases) {
    for (uint32_t seed = 1; seed <= 2; ++seed) {
      const std::vector<uint32_t> headless = racePutAtBlanks(7, 900, raceOf(c.table, seed), nullptr);
      FakeClock display;
      const std::vector<uint32_t> paced = racePutAtBlanks(7, 900, raceOf(c.table, seed), &display);
      EXPECT_GT(display.sleeps, 0) << c.what << ": the blanks were held";
      const auto at = [&](const std::vector<uint32_t>& r) {
        return static_cast<uint32_t>(std::count(r.begin() + 300, r.end(), c.settled));
      };
      EXPECT_GE(at(headless), 480u) << c.what << ", seed " << seed << ", headless";
      EXPECT_GE(at(paced), 480u) << c.what << ", seed " << seed << ", paced";
      EXPECT_EQ(paced.back(), headless.back()) << c.what << ", seed " << seed;
    }
  }
}

namespace {

constexpr double kPaceMs = 2000.0 / 60.0;  // a picture's two blanks

// Pictures around the display's pace: on the game's thread alone most take
// 28 ms, every third 36 (past the pace); with workers each takes about the
// table's time. All within 1 % of that, the same for a picture and count
// however often asked.
PictureTime unevenAlone(std::vector<std::pair<uint32_t, double>> table, uint32_t seed) {
  return [table, seed](uint32_t workers, uint32_t i) {
    double ms = i % 3 == 2 ? 36.0 : 28.0;
    for (const auto& [count, t] : table)
      if (count == workers) ms = t;
    return ms * kMs * (1.0 + 0.01 * std::sin(7.31 * i + seed));
  };
}

uint32_t pastThePace(const std::vector<uint32_t>& workers, const PictureTime& time) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < workers.size(); ++i) n += time(workers[i], i) > kPaceMs * kMs;
  return n;
}

}  // namespace

// In a window a picture whose work runs past its blanks puts the display
// behind. Here the game's thread alone passes the pace every third picture
// while one worker keeps it, though no quicker on the mean (30.8 ms against
// 30.7): headless that is no reason for the worker, in a window it
// is, on a quiet machine and on a busy one whose game's thread alone waits
// for a core (where headless tries workers seldom).
TEST(GsDrawLanes, InAWindowACountThatKeepsThePaceWins) {
  const std::vector<std::pair<uint32_t, double>> table = {{1, 30.8}, {3, 30.7}, {7, 31.3}};
  const struct {
    const char* what;
    WaitShare waits;
  } cases[] = {{"quiet", kQuietWaits}, {"busy", kBusyWaits}};
  for (const auto& c : cases) {
    for (uint32_t seed = 1; seed <= 2; ++seed) {
      const PictureTime time = unevenAlone(table, seed);
      const std::vector<uint32_t> headless = racePutAtBlanks(7, 900, time, nullptr, c.waits);
      FakeClock display;
      const std::vector<uint32_t> paced = racePutAtBlanks(7, 900, time, &display, c.waits);
      const auto at = [](const std::vector<uint32_t>& r, uint32_t workers) {
        return static_cast<uint32_t>(std::count(r.begin() + 100, r.end(), workers));
      };
      EXPECT_GE(at(headless, 0), 700u) << c.what << ", seed " << seed << ": headless, the mean decides";
      EXPECT_GE(at(paced, 1), 700u) << c.what << ", seed " << seed << ": paced";
      // The game's thread alone would pass the pace 300 times.
      EXPECT_LT(pastThePace(paced, time), 40u) << c.what << ", seed " << seed;
    }
  }
}

// A trial in a window: a larger count whose pictures pass the display's
// pace clearly less often wins though not clearly quicker on the mean; one
// clearly quicker on the mean wins though a few of its pictures pass the
// pace (the pacer catches them up on the others), as headless. Without a
// pace the mean alone decides.
TEST(LaneChooser, PacedTrialsWeighThePicturesPastThePace) {
  const uint64_t pace = static_cast<uint64_t>(kPaceMs * kMs);
  const struct {
    const char* what;
    uint64_t pace;
    PictureTime time;
    uint32_t settled;
  } cases[] = {
      {"a steadier worker", pace, unevenAlone({{1, 30.8}}, 3), 1},
      {"no pace, the same pictures", 0, unevenAlone({{1, 30.8}}, 3), 0},
      // One worker 10 % quicker on the mean, every fourth picture past the pace.
      {"a quicker worker with late pictures", pace,
       [](uint32_t workers, uint32_t i) { return (workers == 0 ? 30.0 : i % 4 == 3 ? 36.0 : 24.0) * kMs; }, 1},
  };
  for (const auto& c : cases) {
    LaneChooser chooser(1);
    uint32_t settled = 0;
    for (uint32_t i = 0; i < 600; ++i) {
      const uint32_t w = chooser.workers();
      settled += i >= 100 && w == c.settled;
      const auto ns = static_cast<uint64_t>(c.time(w, i));
      chooser.picture(ns, ns / 1000, c.pace);
      chooser.picture(50000, 50, c.pace);
    }
    EXPECT_GE(settled, 450u) << c.what;
  }
}
