// A whole race picture by picture: the generated indoor stadium ("i04.bin")
// with the default options (one player, three laps, computer riders on: eight
// racers), headless, on the build's data folder, built as the program builds
// it (boot, engine and sound start-up, the common master file, CQmGame). The
// race is run through its camera sweep and countdown untimed; the benchmark
// times CQmGame::updateGame from the gate on, in batches of 30 pictures (a
// second of race time: every view updated and rendered, two model steps, the
// computer riders, sound). The player's pad is idle, so the human racer waits
// at the gate while the seven computer riders race. A race that ends is built
// again, untimed.
//
// Two more figures of the same race: paused by player 1 at the gate (the
// clock and physics stand, the pause menu is drawn every picture), and at the
// race end (a one-second time race run past its finish; the results table,
// the bonuses and the menu drawn every picture while the computer riders ride
// on).
//
// The heads-up display's cost: the race from the gate with one and with two
// players, each player's display drawn and switched off.
//
// And the race from the gate with two players in split screen.
//
// And whole demo races on five worlds (the hand-laid stadium and a grown
// supercross floor, Baja, outdoor, freestyle), eight computer
// riders, 900 pictures from the gate, with the split of a picture's time from
// the timing zones (platform/kernel/timing_zones.h), the GS's drawing
// contexts built and texels decoded into texture copies a picture, and, from
// ten more pictures drawn untimed with the GS's draw log on, the textured
// triangles reaching the GS a picture, the shares of them drawn that write no
// pixel and dropped at their kick, and what those writing nothing are. And
// the same races as a player sees them, on one world of each kind: the
// player's bike ridden by the computer (qmrace --ai-players) and seen through
// the chase camera behind it, with the heads-up display, where a demo race
// shows trackside cameras; and that race on the outdoor world paced to
// the display as a window paces it, in pictures a second.
//
// The racers' views (bikes, riders, shadows) on the outdoor world, one and two
// players, drawn or not.
//
// Prints how many times faster than real time (30 pictures a second) the race
// runs, the milliseconds per picture and their share of the 1/30 s budget.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "bench/headless_console.h"
#include "bench/ratio_reporter.h"
#include "engine/base/device_table.h"
#include "engine/files/boot.h"
#include "engine/sound/sound.h"
#include "engine/start/engine_init.h"
#include "game/model/file_manager.h"
#include "game/race/game_end.h"
#include "game/race/game_start.h"
#include "game/race/hud.h"
#include "game/program/main_loop.h"
#include "game/race/pause.h"
#include "game/race/race.h"
#include "game/race/race_controller.h"
#include "game/records/game_options.h"
#include "game/records/race_state.h"
#include "platform/cdvd/cdvd.h"
#include "platform/gs/display.h"
#include "platform/gs/draw_lanes.h"
#include "platform/gs/draw_log.h"
#include "platform/gs/draw_workers.h"
#include "platform/gs/draw/rasteriser.h"
#include "platform/gs/draw/triangle_cover.h"
#include "platform/gs/texel_copy.h"
#include "platform/host/host_clock.h"
#include "platform/iop/iop_memory.h"
#include "platform/kernel/timing_zones.h"
#include "platform/kernel/vblank.h"
#include "platform/spu/amm_module.h"
#include "platform/spu/sdr_remote.h"
#include "platform/vu/terrain_programs.h"

namespace {

constexpr int kBatch = 30;           // pictures: one second of race time
constexpr int kMaxCountdown = 1000;  // pictures to wait for the gate before giving up

// Runs `race` until its gate opens (true), or until it ends, faults or waits
// kMaxCountdown pictures (false).
bool runToTheGate(CQmGame& race) {
  if (race.fault != nullptr) return false;
  for (int i = 0; i < kMaxCountdown; ++i) {
    if (CQmGame::gameStart != nullptr && CQmGame::gameStart->gameStartData.gameStarted != 0) return true;
    if (race.updateGame() != 0) break;
  }
  return false;
}

void* startConsole() {
  startHeadlessConsole();
  return CFileManager::getFileManager()->loadFile("COMMON\\qm02dat.bin");
}

// The console started once for every benchmark; the common master file, null when missing.
void* consoleMaster() {
  static void* const commonMaster = startConsole();
  return commonMaster;
}

// A race on the indoor stadium, run to its gate: three laps, or a time race of `seconds`. Null
// when it cannot be built or never starts.
std::unique_ptr<CQmGame> raceAtTheGate(void* commonMaster, int seconds = 0) {
  std::snprintf(gameOptions.WorldFile, sizeof gameOptions.WorldFile, "%s", "i04.bin");
  gameOptions.trackType = TRACKTYPE_INDOOR;
  gameOptions.mainVolume = 1.0f;
  gameOptions.soundVolume = gameOptions.engineVolume = gameOptions.musicVolume = 0.8f;
  gameOptions.audioType = 1;
  gameOptions.timeOrLap = seconds > 0 ? 0 : 1;
  gameOptions.duration = seconds > 0 ? seconds : 3;
  CDemoLoopManager::setDemoLoopState(DL_DISABLED);
  raceCpuTimeMeasured = false;
  raceFixedCpuTime = 0.0f;
  auto race = std::make_unique<CQmGame>(&gameOptions, commonMaster, 0);
  return runToTheGate(*race) ? std::move(race) : nullptr;
}

// Batches of pictures from the gate of races that `build` makes; a race that
// ends is built again, untimed.
void timeFromTheGate(benchmark::State& state, std::unique_ptr<CQmGame> (*build)(void*)) {
  void* const commonMaster = consoleMaster();
  if (commonMaster == nullptr) {
    state.SkipWithError("no common master file: build the data target");
    return;
  }
  std::unique_ptr<CQmGame> race = build(commonMaster);
  if (race == nullptr) {
    state.SkipWithError("the race could not be built or never opened its gate");
    return;
  }
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      if (race->updateGame() == 0) continue;
      state.PauseTiming();
      race.reset();
      race = build(commonMaster);
      state.ResumeTiming();
      if (race == nullptr) {
        state.SkipWithError("the race could not be built again");
        return;
      }
    }
  }
  race.reset();
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_RaceFromTheGate(benchmark::State& state) {
  timeFromTheGate(state, [](void* commonMaster) { return raceAtTheGate(commonMaster); });
}
BENCHMARK(BM_RaceFromTheGate)->Unit(benchmark::kMillisecond)->UseRealTime();

// Batches of pictures of `race` as it stands; a race that ends is an error.
void timePictures(benchmark::State& state, CQmGame& race) {
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      if (race.updateGame() != 0) {
        state.SkipWithError("the race ended");
        return;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_RacePaused(benchmark::State& state) {
  void* const commonMaster = consoleMaster();
  std::unique_ptr<CQmGame> race = commonMaster != nullptr ? raceAtTheGate(commonMaster) : nullptr;
  if (race == nullptr || CQmGame::controller[0] == nullptr) {
    state.SkipWithError("the race could not be built or never opened its gate");
    return;
  }
  CQmGame::controller[0]->enablePause();
  if (CPauseObj::pauseSwitch != 1) {
    state.SkipWithError("the race did not pause");
    return;
  }
  timePictures(state, *race);
  race.reset();
}
BENCHMARK(BM_RacePaused)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RaceEnd(benchmark::State& state) {
  void* const commonMaster = consoleMaster();
  std::unique_ptr<CQmGame> race = commonMaster != nullptr ? raceAtTheGate(commonMaster, 1) : nullptr;
  for (int i = 0; race != nullptr && i < kMaxCountdown && race->gameEnd->getGameEndInited() == 0; ++i) {
    if (race->updateGame() != 0) race.reset();
  }
  if (race == nullptr || race->gameEnd->getGameEndInited() == 0) {
    state.SkipWithError("the race could not be built or never reached its end");
    return;
  }
  timePictures(state, *race);
  race.reset();
}
BENCHMARK(BM_RaceEnd)->Unit(benchmark::kMillisecond)->UseRealTime();

// The heads-up display's share: the race from the gate with one or two players (two: split
// screen, no computer riders), each player's display drawn (1) or switched off (0: it finds no
// switches and draws nothing). Arguments: players, display on.
void BM_RaceHud(benchmark::State& state) {
  void* const commonMaster = consoleMaster();
  const int players = static_cast<int>(state.range(0));
  const bool on = state.range(1) != 0;
  gameOptions.numHumanPlayers = players;
  std::unique_ptr<CQmGame> race = commonMaster != nullptr ? raceAtTheGate(commonMaster) : nullptr;
  gameOptions.numHumanPlayers = 1;
  if (race == nullptr) {
    state.SkipWithError("the race could not be built or never opened its gate");
    return;
  }
  int huds = 0;
  for (int p = 0; p < players; ++p) {
    for (auto* o : CQmGame::view[p]->_objects) {
      auto* hud = dynamic_cast<CHud*>(o);
      if (hud == nullptr) continue;
      ++huds;
      if (!on) hud->hudData.hudId = -1;
    }
  }
  if (huds != players) {
    state.SkipWithError("a player's view has no heads-up display");
    return;
  }
  timePictures(state, *race);
  race.reset();
}
BENCHMARK(BM_RaceHud)
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({2, 1})
    ->Args({2, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The outdoor world from its gate, one or two players (split screen): a picture's
// time against the 1/30 s budget, the terrain drawn by the GS stand-in.
void BM_OutdoorRaceFromTheGate(benchmark::State& state) {
  void* const commonMaster = consoleMaster();
  if (commonMaster == nullptr) {
    state.SkipWithError("no common master file: build the data target");
    return;
  }
  std::unique_ptr<CQmGame> race = raceAtTheGate(commonMaster);  // the console's first race, then the outdoor one
  race.reset();
  std::snprintf(gameOptions.WorldFile, sizeof gameOptions.WorldFile, "%s", "o01.bin");
  gameOptions.trackType = TRACKTYPE_OUTDOOR;
  gameOptions.numHumanPlayers = static_cast<int32_t>(state.range(0));
  race = std::make_unique<CQmGame>(&gameOptions, commonMaster, 0);
  runToTheGate(*race);
  if (race->fault != nullptr) {
    state.SkipWithError("the outdoor race could not be built");
    return;
  }
  int pictures = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i, ++pictures)
      if (race->updateGame() != 0) break;
  }
  race.reset();
  gameOptions.numHumanPlayers = 1;
  state.SetItemsProcessed(pictures);
}
BENCHMARK(BM_OutdoorRaceFromTheGate)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same race with two players in split screen: two bands, each drawn
// through its own camera (the race shortens the level-2 and far distances). Both
// pads idle, so both players wait at the gate while six computer riders race.
std::unique_ptr<CQmGame> twoPlayerRaceAtTheGate(void* commonMaster) {
  const int32_t players = gameOptions.numHumanPlayers;
  gameOptions.numHumanPlayers = 2;
  std::unique_ptr<CQmGame> race = raceAtTheGate(commonMaster);
  gameOptions.numHumanPlayers = players;
  if (race != nullptr && CQmGame::splitScreen == 0) race.reset();  // not the race to time
  return race;
}

void BM_RaceTwoPlayers(benchmark::State& state) { timeFromTheGate(state, twoPlayerRaceAtTheGate); }
BENCHMARK(BM_RaceTwoPlayers)->Unit(benchmark::kMillisecond)->UseRealTime();

// Whole races: the indoor stadium, a Baja track and an outdoor track, eight computer riders
// (the demo race hands the player's bike to the computer and follows it with the trackside
// camera; the player's race, as qmrace --ai-players, has the computer ride the player's bike and
// follows it with the player's chase camera, the heads-up display on), 900 pictures (30 s of
// race) from the gate, headless, drawn by the software GS (run with QM_GS_THREADS=0 for the
// game's thread alone, unset for the default workers), the sound mixed and dropped. Each
// iteration builds its race and runs it to the gate untimed. Paced, the pictures from the gate
// are held to the display's 60 Hz blanks on the wall clock, as in a window (without one): at
// most 30 pictures a second, "pictures_s" how many it drew, which says whether the drawing
// workers' count keeps a window's race at 30. The
// timing zones are on while the 900 pictures run; they split the time into physics (the physics
// world's steps), AI (the computer riders' decisions), render (views, frame end, DMA, vector-unit
// programs, GS), sound (sound views, remote requests, the mix) and the rest (the model's objects,
// bikes, cameras, race bookkeeping). Counters per picture in ms; "x_real_time" is 33.33 ms / the
// picture's time; "game_cpu" the game's thread's CPU ms a picture (with drawing workers on,
// what it does besides their share). Argument: the world (Worlds_Enum).
constexpr int kWholeRacePictures = 900;

// In a build configured with -DQM_GS_DRAW_STATS=ON: what the drawing workers' queue did over the
// 900 pictures, per picture (times in ms). The code addresses are named by
// `addr2line -f -C -e build/.../race_bench ADDRESS`.
void printDrawStats(const GsDrawStats& st) {
  const double n = kWholeRacePictures;
  auto ms = [&](uint64_t ns) { return static_cast<double>(ns) / 1e6 / n; };
  std::printf("draw queue a picture: jobs %.0f, lane entries %.0f, barriers %.1f, fences %.1f\n", st.jobs / n,
              st.entries / n, st.barriers / n, st.fences / n);
  const char* causes[] = {"drain", "bytes", "job", "full queue", "data ring"};
  for (uint32_t c = 0; c < GsDrawStats::kCauses; ++c)
    std::printf("  caller waits, %s: %.2f a picture, %.3f ms\n", causes[c], st.waits[c] / n, ms(st.waitNs[c]));
  std::printf("  caller drew %.3f ms while waiting; parked %.2f times, %.3f ms; wakes by caller %.1f, by workers %.1f\n",
              ms(st.callerDrawNs), st.callerParks / n, ms(st.callerParkNs), st.callerWakes / n, st.workerWakes / n);
  for (uint32_t i = 0; i < GsDrawStats::kSites && st.site[i] != 0; ++i)
    std::printf("  site %#lx: %.2f waits a picture, %.3f ms\n", static_cast<unsigned long>(st.site[i]),
                st.siteWaits[i] / n, ms(st.siteNs[i]));
  std::printf("  workers parked %.1f times a picture, %.3f ms (all workers); stolen jobs %.1f\n  lanes, ms drawing:",
              st.workerParks / n, ms(st.workerParkNs), st.stolenJobs / n);
  for (uint32_t l = 0; l < GsDrawStats::kLanes; ++l)
    if (st.laneNs[l] != 0) std::printf(" %.2f", ms(st.laneNs[l]));
  std::printf("\n  workers parked with no job queued for their lane: %.3f ms (the rest with it stopped at a barrier); "
              "stopped while another lane had jobs before the barrier: %.3f ms\n",
              ms(st.workerIdleParkNs), ms(st.workerBehindParkNs));
  if (st.segments != 0 && st.lanes != 0)
    std::printf("  between barriers (%.1f stretches a picture, %u lanes): slowest lane %.3f ms, mean lane %.3f ms "
                "(slowest / mean %.2f), %.1f lanes drawing in each\n",
                st.segments / n, st.lanes, ms(st.segmentMaxNs), ms(st.segmentSumNs) / st.lanes,
                static_cast<double>(st.segmentMaxNs) * st.lanes / std::max<double>(1.0, st.segmentSumNs),
                static_cast<double>(st.segmentLanes) / st.segments);
  for (uint32_t i = 0; i < GsDrawStats::kSites && st.barrierFn[i] != 0; ++i) {
    const double count = static_cast<double>(st.barrierCount[i]);
    std::printf("  barrier %#lx: %.2f a picture, lanes stood %.3f ms, drawing it %.3f ms, %.0f jobs behind each\n",
                static_cast<unsigned long>(st.barrierFn[i]), count / n, ms(st.barrierStandNs[i]), ms(st.barrierRunNs[i]),
                count != 0 ? static_cast<double>(st.barrierBehind[i]) / count : 0.0);
  }
  std::printf("  lanes, CPU ms drawing:");
  for (uint32_t l = 0; l < GsDrawStats::kLanes; ++l)
    if (st.laneNs[l] != 0) std::printf(" %.2f", ms(st.laneCpuNs[l]));
  std::printf("\n");
}

// In the counting build: how the drawing was shared out, picture by picture. Each picture's
// counts are the difference of two reads; the shares are summed over the pictures and printed
// as a picture's mean, with the slowest lane's and the busiest worker's against the mean's (a
// picture's slowest lane holds it up when the lanes meet at its end).
struct DrawBalance {
  static constexpr uint32_t kLanes = GsDrawStats::kLanes, kWorkers = GsDrawStats::kWorkers;
  GsDrawStats last;
  uint64_t pictures = 0, wallNs = 0;
  uint32_t lanes = 0, workers = 0;
  double laneCpuNs[kLanes] = {}, laneJobs[kLanes] = {};
  double workerRunNs[kWorkers] = {}, workerParkedNs[kWorkers] = {};
  double slowestLaneNs = 0, meanLaneNs = 0, busiestWorkerNs = 0, meanWorkerNs = 0, drainNs = 0, callerDrawNs = 0;
  // Pixels written a picture by band of rows (kGsBandShift), each primitive's spread evenly over its rows
  // inside the scissor (from the pictures drawn with the draw log on).
  static constexpr uint32_t kBands = 128;
  double bandPixels[kBands] = {};
  uint64_t loggedPictures = 0;

  void start() { last = gsDrawStatsRead(); }
  void picture(uint64_t ns) {
    const GsDrawStats now = gsDrawStatsRead();
    ++pictures;
    wallNs += ns;
    lanes = now.lanes;
    workers = now.workers;
    double most = 0, sum = 0;
    for (uint32_t l = 0; l < lanes; ++l) {
      const double cpu = static_cast<double>(now.laneCpuNs[l] - last.laneCpuNs[l]);
      laneCpuNs[l] += cpu;
      laneJobs[l] += static_cast<double>(now.laneJobs[l] - last.laneJobs[l]);
      most = std::max(most, cpu);
      sum += cpu;
    }
    slowestLaneNs += most;
    meanLaneNs += lanes != 0 ? sum / lanes : 0.0;
    most = sum = 0;
    for (uint32_t w = 0; w < workers; ++w) {
      const double run = static_cast<double>(now.workerRunNs[w] - last.workerRunNs[w]);
      workerRunNs[w] += run;
      workerParkedNs[w] += static_cast<double>(now.workerParkedNs[w] - last.workerParkedNs[w]);
      most = std::max(most, run);
      sum += run;
    }
    busiestWorkerNs += most;
    meanWorkerNs += workers != 0 ? sum / workers : 0.0;
    drainNs += static_cast<double>(now.waitNs[kLanesWaitAll] - last.waitNs[kLanesWaitAll]);
    callerDrawNs += static_cast<double>(now.callerDrawNs - last.callerDrawNs);
    last = now;
  }
  void logged() {
    ++loggedPictures;
    for (uint32_t i = 0; i < gsLogCount(); ++i) {
      const GsLogEntry& e = gsLogEntries()[i];
      const uint32_t type = e.prim & 7;
      if (e.kind != kGsLogPrimitive || e.pixels == 0 || type < 3 || type > 6) continue;
      const int32_t y0 = std::max<int32_t>(e.boxY0, e.scissorY0), y1 = std::min<int32_t>(e.boxY1, e.scissorY1);
      if (y0 > y1) continue;
      const double perRow = static_cast<double>(e.pixels) / (y1 - y0 + 1);
      for (int32_t y = y0; y <= y1 && (y >> kGsBandShift) < static_cast<int32_t>(kBands); ++y)
        bandPixels[y >> kGsBandShift] += perRow;
    }
  }
  void print() const {
    if (pictures == 0) return;
    const double n = static_cast<double>(pictures);
    std::printf("shared out, a picture (%u lanes, %u workers, %.3f ms):\n  lanes, jobs:", lanes, workers,
                wallNs / 1e6 / n);
    for (uint32_t l = 0; l < lanes; ++l) std::printf(" %.0f", laneJobs[l] / n);
    std::printf("\n  lanes, CPU ms:");
    for (uint32_t l = 0; l < lanes; ++l) std::printf(" %.3f", laneCpuNs[l] / 1e6 / n);
    std::printf("\n  slowest lane %.3f ms, mean lane %.3f ms (x%.2f)\n", slowestLaneNs / 1e6 / n,
                meanLaneNs / 1e6 / n, slowestLaneNs / std::max(1.0, meanLaneNs));
    std::printf("  workers, ms running / parked / neither:");
    for (uint32_t w = 0; w < workers; ++w)
      std::printf(" %.2f/%.2f/%.2f", workerRunNs[w] / 1e6 / n, workerParkedNs[w] / 1e6 / n,
                  (static_cast<double>(wallNs) - workerRunNs[w] - workerParkedNs[w]) / 1e6 / n);
    std::printf("\n  busiest worker %.3f ms running, mean worker %.3f ms (x%.2f); caller drew %.3f ms, waited at "
                "drains %.3f ms\n",
                busiestWorkerNs / 1e6 / n, meanWorkerNs / 1e6 / n, busiestWorkerNs / std::max(1.0, meanWorkerNs),
                callerDrawNs / 1e6 / n, drainNs / 1e6 / n);
    if (loggedPictures == 0) return;
    const double m = static_cast<double>(loggedPictures);
    uint32_t bands = kBands;
    while (bands > 0 && bandPixels[bands - 1] == 0) --bands;
    std::printf("  bands of %u rows, thousand pixels:", 1u << kGsBandShift);
    for (uint32_t b = 0; b < bands; ++b) std::printf(" %.1f", bandPixels[b] / 1e3 / m);
    if (lanes > 1) {
      std::printf("\n  lanes, thousand pixels:");
      for (uint32_t l = 0; l < lanes; ++l) {
        double sum = 0;
        for (uint32_t b = l; b < bands; b += lanes) sum += bandPixels[b];
        std::printf(" %.1f", sum / 1e3 / m);
      }
    }
    std::printf("\n");
  }
};

// With the drawing workers' number adapting (QM_GS_THREADS unset): how many of the race's display
// puts (two a picture, one each field) each number drew up to.
void printLaneCounts(const GsDrawLanesCounts& counts) {
  uint64_t all = 0;
  for (uint64_t n : counts.pictures) all += n;
  if (all == 0) return;
  std::printf("drawing workers (adapting), display puts at each number:");
  for (uint32_t w = 0; w < std::size(counts.pictures); ++w)
    if (counts.pictures[w] != 0) {
      std::printf(" %u: %lu", w, static_cast<unsigned long>(counts.pictures[w]));
      if (counts.late[w] != 0) std::printf(" (%lu past the display's pace)", static_cast<unsigned long>(counts.late[w]));
    }
  std::printf("\n");
}

// CPU seconds the calling thread (the game's) has used.
double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct ZoneSplit {
  double seconds = 0.0;  // the pictures' wall time
  double gameCpu = 0.0;  // the game's thread's CPU time over them (the drawing workers' not counted)
  TimingZoneTotals zones;
  uint64_t texels = 0, contextBuilds = 0;
  // Level-0 terrain: the strips sent to the vector unit, those it left out whole, the rows it transformed.
  uint64_t terrainStrips = 0, terrainSkipped = 0, terrainRows = 0;
  // Over the pictures drawn with the draw log on after the timed ones: textured triangles that
  // reached the GS, those drawn that wrote no pixel, those dropped at their kick, and those wholly
  // outside the scissor.
  uint64_t logged = 0, textured = 0, blank = 0, dropped = 0, outside = 0;
  // What the ones that write nothing (dropped or drawn) are: no area; a box of pixel centres (cut to
  // the scissor) holding none; a box holding some, none covered (a box the kick searches, of up to
  // kCoverSearchCentres centres or kCoverSearchLines lines of them, or another); every covered pixel
  // refused by the depth test; some covered pixel let through by the depth test, so refused by the
  // alpha or destination alpha test.
  uint64_t noArea = 0, noCentre = 0, uncoveredSmall = 0, uncoveredLines = 0, uncoveredOther = 0, hidden = 0,
           refused = 0;
};

constexpr int kLoggedPictures = 10;

// Runs up to kLoggedPictures more pictures of `race` with the GS's draw log on (untimed: every
// primitive is then drawn on the game's thread), counting the textured triangles into `sum`.
void countBlankTriangles(CQmGame& race, ZoneSplit& sum, DrawBalance* balance) {
  for (int p = 0; p < kLoggedPictures; ++p) {
    gsLogClear();
    gsLogEnable(true);
    const bool over = race.updateGame() != 0;
    gsLogEnable(false);
    if (over) break;
    ++sum.logged;
    if (balance != nullptr) balance->logged();
    for (uint32_t i = 0; i < gsLogCount(); ++i) {
      const GsLogEntry& e = gsLogEntries()[i];
      const uint32_t type = e.prim & 7;
      if (e.kind != kGsLogPrimitive || type < 3 || type > 5 || (e.prim & 0x10) == 0) continue;
      ++sum.textured;
      if (e.pixels != 0) continue;
      ++(e.dropped ? sum.dropped : sum.blank);
      if (e.boxX1 < e.scissorX0 || e.boxX0 > e.scissorX1 || e.boxY1 < e.scissorY0 || e.boxY0 > e.scissorY1)
        ++sum.outside;
      const uint32_t centres = uint32_t{e.centreColumns} * e.centreRows;
      if (e.noArea) {
        ++sum.noArea;
      } else if (centres == 0) {
        ++sum.noCentre;
      } else if (e.covered == 0) {
        const uint32_t lines = std::min(e.centreColumns, e.centreRows);
        ++(centres <= gs_detail::kCoverSearchCentres    ? sum.uncoveredSmall
           : lines <= gs_detail::kCoverSearchLines ? sum.uncoveredLines
                                                   : sum.uncoveredOther);
      } else {
        ++(e.hidden == e.covered ? sum.hidden : sum.refused);
      }
    }
  }
  gsLogClear();
}

// How a whole race is seen: a demo race's trackside cameras, or a player's chase camera.
enum class RaceSeen { Demo, Player };

// A whole race on `world` at its gate, or null: a demo race, or a one-player race whose bike the
// computer rides, as qmrace --ai-players sets it up (the race is the player's, the bike is built
// and ridden as a computer rider's).
std::unique_ptr<CQmGame> wholeRaceAtTheGate(void* commonMaster, Worlds_Enum world, RaceSeen seen) {
  std::snprintf(gameOptions.WorldFile, sizeof gameOptions.WorldFile, "%s", CDemoLoopManager::getWorldString(world));
  gameOptions.trackType = CDemoLoopManager::getWorldType(world);
  gameOptions.numHumanPlayers = 1;
  gameOptions.cpuRiders = 1;
  gameOptions.mainVolume = 1.0f;
  gameOptions.soundVolume = gameOptions.engineVolume = gameOptions.musicVolume = 0.8f;
  gameOptions.audioType = 1;
  gameOptions.timeOrLap = 1;
  gameOptions.duration = 3;
  if (seen == RaceSeen::Demo) {
    CDemoLoopManager::setDemoLoopState(DL_IN_GAME);
    gameOptions.demoMode = 1;
  } else {
    CDemoLoopManager::setDemoLoopState(DL_DISABLED);
  }
  raceAiPlayers = seen == RaceSeen::Player;
  raceCpuTimeMeasured = false;
  raceFixedCpuTime = 0.0f;
  auto race = std::make_unique<CQmGame>(&gameOptions, commonMaster, 0);
  return runToTheGate(*race) ? std::move(race) : nullptr;
}

// One run's figures, ms per picture, in the order of kWholeRaceFields.
using WholeRaceFigures = std::vector<double>;
constexpr const char* kWholeRaceFields[] = {"picture", "physics", "AI",    "render", "views", "DMA",
                                            "VU",      "GS",      "sound", "mix",    "rest"};

// Every run of each kind of race (how it is seen, whether paced) and world, for the summary
// after the benchmarks.
using WholeRaceKind = std::tuple<RaceSeen, bool, int>;
std::map<WholeRaceKind, std::vector<WholeRaceFigures>>& wholeRaceRuns() {
  static std::map<WholeRaceKind, std::vector<WholeRaceFigures>> runs;
  return runs;
}

// The median of each field over a world's runs.
WholeRaceFigures medianFigures(const std::vector<WholeRaceFigures>& runs) {
  WholeRaceFigures median;
  for (size_t f = 0; f < std::size(kWholeRaceFields); ++f) {
    std::vector<double> values;
    for (const WholeRaceFigures& run : runs) values.push_back(run[f]);
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    median.push_back(n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0);
  }
  return median;
}

void timeWholeRace(benchmark::State& state, RaceSeen seen, bool paced = false) {
  void* const commonMaster = consoleMaster();
  if (commonMaster == nullptr) {
    state.SkipWithError("no common master file: build the data target");
    return;
  }
  const auto world = static_cast<Worlds_Enum>(state.range(0));
  ZoneSplit sum;
  for (auto _ : state) {
    std::unique_ptr<CQmGame> race = wholeRaceAtTheGate(commonMaster, world, seen);
    if (race == nullptr) {
      state.SkipWithError("the race could not be built or never opened its gate");
      break;
    }
    timingZonesEnable(true);
    const GsTexelCopyStats copiesBefore = gsTexelCopyStats();
    const uint64_t buildsBefore = gsRasteriserContextBuilds();
    const TerrainLod0Stats terrainBefore = terrainLod0Stats();
    gsDrawStatsTake();
    gsDrawLanesCountsTake();
    if (paced) kernelVblankSetPacingClock(&hostWallClock());
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = threadCpuSeconds();
    int pictures = 0;
    std::unique_ptr<DrawBalance> balance = gsDrawStatsOn() ? std::make_unique<DrawBalance>() : nullptr;
    if (balance != nullptr) {
      balance->start();
      for (auto at = start; pictures < kWholeRacePictures && race->updateGame() == 0; ++pictures) {
        const auto now = std::chrono::steady_clock::now();
        balance->picture(static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now - at).count()));
        at = now;
      }
    }
    while (pictures < kWholeRacePictures && race->updateGame() == 0) ++pictures;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    kernelVblankSetPacingClock(nullptr);
    sum.gameCpu += threadCpuSeconds() - cpuStart;
    const TimingZoneTotals zones = timingZoneTotals();
    timingZonesEnable(false);
    sum.texels += gsTexelCopyStats().texels - copiesBefore.texels;
    sum.contextBuilds += gsRasteriserContextBuilds() - buildsBefore;
    const TerrainLod0Stats terrainAfter = terrainLod0Stats();
    sum.terrainStrips += terrainAfter.stripsDrawn + terrainAfter.stripsSkipped - terrainBefore.stripsDrawn -
                         terrainBefore.stripsSkipped;
    sum.terrainSkipped += terrainAfter.stripsSkipped - terrainBefore.stripsSkipped;
    sum.terrainRows += terrainAfter.rowsPlaced - terrainBefore.rowsPlaced;
    if (gsDrawStatsOn()) printDrawStats(gsDrawStatsTake());
    printLaneCounts(gsDrawLanesCountsTake());
    if (pictures == kWholeRacePictures) countBlankTriangles(*race, sum, balance.get());
    if (balance != nullptr) balance->print();
    race.reset();
    if (pictures < kWholeRacePictures) {
      state.SkipWithError("the race ended before its 900 pictures");
      break;
    }
    state.SetIterationTime(seconds);
    sum.seconds += seconds;
    for (int z = 0; z < kTimingZoneCount; ++z) {
      sum.zones.nanoseconds[z] += zones.nanoseconds[z];
      sum.zones.entries[z] += zones.entries[z];
    }
  }
  CDemoLoopManager::setDemoLoopState(DL_DISABLED);
  raceAiPlayers = false;
  if (state.iterations() == 0 || sum.seconds <= 0.0) return;
  const double pictures = static_cast<double>(state.iterations()) * kWholeRacePictures;
  auto ms = [&](std::initializer_list<TimingZone> zones) {
    uint64_t ns = 0;
    for (TimingZone z : zones) ns += sum.zones.nanoseconds[static_cast<int>(z)];
    return static_cast<double>(ns) / 1e6 / pictures;
  };
  const double picture = sum.seconds * 1e3 / pictures;
  const double physics = ms({TimingZone::Physics});
  const double ai = ms({TimingZone::Ai});
  const double render = ms({TimingZone::Render, TimingZone::Dma, TimingZone::VuPrograms, TimingZone::Gs});
  const double sound = ms({TimingZone::Sound, TimingZone::SoundMix});
  state.counters["ms_picture"] = picture;
  state.counters["x_real_time"] = (1000.0 / 30.0) / picture;
  if (paced) state.counters["pictures_s"] = 1000.0 / picture;
  state.counters["game_cpu"] = sum.gameCpu * 1e3 / pictures;
  state.counters["physics"] = physics;
  state.counters["ai"] = ai;
  state.counters["render"] = render;
  state.counters["r_views"] = ms({TimingZone::Render});
  state.counters["r_dma"] = ms({TimingZone::Dma});
  state.counters["r_vu"] = ms({TimingZone::VuPrograms});
  state.counters["r_gs"] = ms({TimingZone::Gs});
  state.counters["sound"] = sound;
  state.counters["s_mix"] = ms({TimingZone::SoundMix});
  state.counters["rest"] = picture - physics - ai - render - sound;
  uint64_t entries = 0;
  for (uint64_t e : sum.zones.entries) entries += e;
  state.counters["zone_marks"] = static_cast<double>(entries) / pictures;
  // Drawing contexts built and texels decoded into texture copies, a picture.
  state.counters["g_contexts"] = static_cast<double>(sum.contextBuilds) / pictures;
  state.counters["g_texels"] = static_cast<double>(sum.texels) / pictures;
  // Level-0 terrain strips a picture, the share left out untransformed, and rows transformed a picture.
  state.counters["v_strips"] = static_cast<double>(sum.terrainStrips) / pictures;
  state.counters["v_skip%"] = sum.terrainStrips != 0 ? 100.0 * sum.terrainSkipped / sum.terrainStrips : 0.0;
  state.counters["v_rows"] = static_cast<double>(sum.terrainRows) / pictures;
  // Textured triangles reaching the GS a picture, and the shares of them that write no pixel and
  // that lie wholly outside the scissor besides (from the pictures drawn with the draw log on).
  if (sum.logged != 0) {
    const auto shareOf = [&](uint64_t n) { return sum.textured != 0 ? 100.0 * n / sum.textured : 0.0; };
    state.counters["t_tris"] = static_cast<double>(sum.textured) / sum.logged;
    state.counters["t_blank%"] = shareOf(sum.blank);
    state.counters["t_drop%"] = shareOf(sum.dropped);
    state.counters["t_off%"] = shareOf(sum.outside);
    std::printf("textured triangles writing nothing, %% of the %.0f a picture: %.1f drawn, %.1f dropped at the kick; "
                "no area %.2f, no pixel centre in the box %.2f, none covered of up to %d centres %.2f, "
                "of up to %d lines of them %.2f, of more %.2f, every covered pixel behind the depth buffer %.2f, "
                "refused by the alpha tests %.2f\n",
                static_cast<double>(sum.textured) / sum.logged, shareOf(sum.blank), shareOf(sum.dropped),
                shareOf(sum.noArea), shareOf(sum.noCentre), static_cast<int>(gs_detail::kCoverSearchCentres),
                shareOf(sum.uncoveredSmall), static_cast<int>(gs_detail::kCoverSearchLines),
                shareOf(sum.uncoveredLines), shareOf(sum.uncoveredOther), shareOf(sum.hidden), shareOf(sum.refused));
  }
  state.SetItemsProcessed(static_cast<int64_t>(pictures));
  wholeRaceRuns()[{seen, paced, world}].push_back({picture, physics, ai, render, ms({TimingZone::Render}),
                                            ms({TimingZone::Dma}), ms({TimingZone::VuPrograms}), ms({TimingZone::Gs}),
                                            sound, ms({TimingZone::SoundMix}),
                                            picture - physics - ai - render - sound});
}

void BM_WholeDemoRace(benchmark::State& state) { timeWholeRace(state, RaceSeen::Demo); }
BENCHMARK(BM_WholeDemoRace)
    ->ArgName("world")
    ->Arg(I04)
    ->Arg(B01)
    ->Arg(O01)
    ->Arg(I03)
    ->Arg(F01)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

void BM_WholePlayerRace(benchmark::State& state) { timeWholeRace(state, RaceSeen::Player); }
BENCHMARK(BM_WholePlayerRace)
    ->ArgName("world")
    ->Arg(I04)
    ->Arg(B01)
    ->Arg(O01)
    ->Arg(F01)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

void BM_PacedPlayerRace(benchmark::State& state) { timeWholeRace(state, RaceSeen::Player, true); }
BENCHMARK(BM_PacedPlayerRace)->ArgName("world")->Arg(O01)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();

// The racers' views on the outdoor world from its gate: eight racers' bike,
// rider and shadow views updated and drawn through the GS stand-in, one or two
// players (split screen). Views: 0 none of them drawn, 1 bikes and riders
// without shadows, 2 with shadows. Arguments: players, views.
void BM_RacerViews(benchmark::State& state) {
  void* const commonMaster = consoleMaster();
  if (commonMaster == nullptr) {
    state.SkipWithError("no common master file: build the data target");
    return;
  }
  std::snprintf(gameOptions.WorldFile, sizeof gameOptions.WorldFile, "%s", "o01.bin");
  gameOptions.trackType = TRACKTYPE_OUTDOOR;
  gameOptions.numHumanPlayers = static_cast<int32_t>(state.range(0));
  gameOptions.timeOrLap = 1;
  gameOptions.duration = 3;
  auto race = std::make_unique<CQmGame>(&gameOptions, commonMaster, 0);
  gameOptions.numHumanPlayers = 1;
  runToTheGate(*race);
  if (race->fault != nullptr || CQmGame::gameOptions == nullptr) {
    state.SkipWithError("the outdoor race could not be built");
    return;
  }
  constexpr int32_t kRacerViews = 0x2000 | 0x4000, kShadows = 0x8000;
  const int64_t views = state.range(1);
  if (views < 2) CQmGame::gameOptions->gameOptions &= ~kShadows;
  if (views < 1) CQmGame::gameOptions->gameOptions &= ~kRacerViews;
  int pictures = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i, ++pictures)
      if (race->updateGame() != 0) break;
  }
  race.reset();
  state.SetItemsProcessed(pictures);
}
BENCHMARK(BM_RacerViews)
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Args({2, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  x_Init();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const struct {
    const char* name;
    const char* what;
  } figures[] = {{"BM_RaceFromTheGate/real_time", "race from the gate"},
                 {"BM_RacePaused/real_time", "race paused"},
                 {"BM_RaceEnd/real_time", "race end screen"},
                 {"BM_RaceHud/1/1/real_time", "one player, heads-up display on"},
                 {"BM_RaceHud/1/0/real_time", "one player, heads-up display off"},
                 {"BM_RaceHud/2/1/real_time", "two players, heads-up displays on"},
                 {"BM_RaceHud/2/0/real_time", "two players, heads-up displays off"},
                 {"BM_RaceTwoPlayers/real_time", "two players from the gate"}};
  for (const auto& f : figures) {
    const double batch = reporter.time(f.name);  // ms per 30 pictures
    if (batch > 0.0) {
      std::printf("%s: %.2f times real time (30 pictures a second), %.2f ms a picture, %.3f of the 1/30 s budget\n",
                  f.what, 1000.0 / batch, batch / kBatch, batch / kBatch / (1000.0 / 30.0));
    }
  }
  for (const char* players : {"1", "2"}) {
    const double batch = reporter.time(std::string("BM_OutdoorRaceFromTheGate/") + players + "/real_time");
    if (batch > 0.0) {
      std::printf("outdoor race, %s player(s): %.2f ms a picture, %.2f of the 1/30 s budget\n", players, batch / kBatch,
                  batch / kBatch / (1000.0 / 30.0));
    }
  }
  for (const auto& [race, runs] : wholeRaceRuns()) {
    if (runs.empty()) continue;
    const auto [seen, paced, world] = race;
    const WholeRaceFigures m = medianFigures(runs);
    const char* worldFile = CDemoLoopManager::getWorldString(static_cast<Worlds_Enum>(world));
    if (paced) {
      std::printf("player's race paced to the display on %s (median of %zu): %.1f pictures a second\n", worldFile,
                  runs.size(), 1000.0 / m[0]);
      continue;
    }
    std::printf("whole %s on %s (median of %zu): %.2f ms a picture, %.1f times real time\n",
                seen == RaceSeen::Demo ? "demo race" : "player's race (the computer riding, the chase camera)",
                worldFile, runs.size(), m[0], (1000.0 / 30.0) / m[0]);
    std::printf("  split, ms a picture (share):");
    for (size_t f = 1; f < m.size(); ++f)
      std::printf(" %s %.3f (%.1f%%)", kWholeRaceFields[f], m[f], 100.0 * m[f] / m[0]);
    std::printf("\n  render = views + DMA + VU + GS; sound includes the mix\n");
  }
  const char* views[] = {"no racers' views", "bikes and riders, no shadows", "bikes, riders and shadows"};
  for (const char* players : {"1", "2"}) {
    for (int v = 0; v < 3; ++v) {
      const double batch =
          reporter.time(std::string("BM_RacerViews/") + players + "/" + std::to_string(v) + "/real_time");
      if (batch > 0.0) {
        std::printf("outdoor race, %s player(s), %s: %.2f ms a picture, %.3f of the 1/30 s budget\n", players, views[v],
                    batch / kBatch, batch / kBatch / (1000.0 / 30.0));
      }
    }
  }
  benchmark::Shutdown();
  return 0;
}
