// Races of computer riders run by the game itself (the game's field: eight
// in the stadium and outdoors, six on Baja, one on a park): the console started
// headless as qmrace starts it, the race chosen as qmrace's race settings
// choose it (a world, its laps, the difficulty, computer riders on) with the
// player's bike ridden by the computer as `qmrace --ai-players` rides it, and
// the program's own main loop running every picture (front end, race object,
// views, heads-up display, cameras, dust, sound and drawing, headless, the
// detail level fixed as a headless qmrace fixes it). So each race here is,
// picture for picture, the race `qmrace --headless --ai-players` runs with the
// same settings: the game's shared random sequence is drawn by the same
// cameras, display and dust as in the game, which the AI race rig
// (track_races) has not, and only the game's own statistics are read.
//
// Between pictures it reads the racers (CQmGame::bike) and prints, for each
// race: the pictures run, every rider's finish time, its crashes (where along
// the track's line and at what speed), its landed stunts and their points as
// the racers' statistics score them, the biggest air they judged; and for each
// jump of the track's plan the take-offs, their median speed, the median and
// longest air (the bike's airborne flag; a flight the rider crashes in is not
// air), the flights off it with a stunt started, the stunts started and
// landed, and the crashes there against the passes.
//
//   game_races [--levels 0,1,2] [--laps N] [--frames N] [--data DIR] [CODE...]
//
// Default: every world, levels 0-2 (qmrace's --difficulty), 3 laps, the
// build's data folder. A race stops once every rider has ended its last lap
// (each rides on after the finish, as in the game), or at the bound (twice
// the race's way at 20 m/s, and 60 s); `--frames N` stops it after N pictures as
// qmrace's --frames counts them, so that `qmrace --headless --ai-players
// --world CODE --laps N --difficulty D --frames N --results FILE` writes the
// same racers' statistics. Each race runs in a process of its own (this
// program started again for it), as a qmrace run starts from the console's
// first state. Status 1 when a rider does not finish within the bound (or
// the boot finds no game disc in the data folder), 2 for a bad command line
// or a data folder that is not a folder.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/device_table.h"
#include "game/bike/phys_bike.h"
#include "game/frontend/frontend.h"
#include "game/program/headless_start.h"
#include "game/program/main_loop.h"
#include "game/race/game_start.h"
#include "game/race/race.h"
#include "game/records/race_state.h"
#include "game/records/race_stats.h"
#include "platform/gs/display.h"
#include "rigs/game/flight_watch.h"
#include "tools/qmbuild/tracks/centre_line.h"
#include "tools/qmbuild/tracks/track_kinds.h"

extern char** environ;

namespace {

constexpr float kTicksPerSecond = 60.0f;
constexpr float kNotFinished = 1.0e8f;  // the statistics' finish time until set

struct Settings {
  const tracks::TrackKind* kind = nullptr;
  int level = 0;
  int laps = 3;
  int frames = 0;  // 0: until every rider is home or the bound
};

struct JumpAir {
  int passes = 0;             // riders that reached the face's foot
  std::vector<float> speeds;  // m/s at take-off
  std::vector<float> airs;    // seconds
  struct Crash {
    float past, speed;  // m past the face's foot, m/s the update before
  };
  std::vector<Crash> crashes;
  // The flights off it (a take-off within its face and landing): those with a stunt started, the stunts
  // started and those landed (as the racers' statistics record them).
  int flights = 0, withStunts = 0, started = 0, landed = 0;
};

float median(std::vector<float> v) {
  if (v.empty()) return 0.0f;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// What the watcher reads between pictures: one race's racers.
class RaceWatch {
 public:
  explicit RaceWatch(const Settings& s) : settings_(s), plan_(tracks::trackPlan(*s.kind)), jumps_(plan_.jumps.size()) {}

  // Called before picture `picture` (counted as qmrace counts them): whether it runs.
  bool before(int picture) {
    pictures_ = picture;
    if (settings_.frames > 0 && picture >= settings_.frames) return stop();
    const uint32_t n = std::min<uint32_t>(CQmGame::numOfTotalRacers, 8);
    if (n == 0 || CQmGame::bike[0] == nullptr || CQmGame::gameStart == nullptr) return true;
    if (riders_.empty()) riders_.resize(n);
    tick_ += 2;
    const bool started = CQmGame::gameStart->gameStartData.gameStarted != 0;
    if (started && startPicture_ < 0) startPicture_ = picture;
    bool home = true;
    for (uint32_t i = 0; i < n && i < riders_.size(); ++i) {
      const PhysBike* b = CQmGame::bike[i];
      if (b == nullptr) continue;
      watch(i, *b);
      if (b->curLap < settings_.laps) home = false;
    }
    if (settings_.frames == 0 && started && home) return stop();
    const float raceTime = startPicture_ < 0 ? 0.0f : float(picture - startPicture_) / 30.0f;
    if (settings_.frames == 0 && raceTime > bound()) return stop();
    return true;
  }

  bool allHome() const { return allHome_; }

 private:
  struct Rider {
    ai_test::FlightWatch flights;
    double takeOffS = -1.0, lastS = -1.0;
    float takeOffSpeed = 0.0f, lastSpeed = 0.0f;
    bool wasInAir = false, wasCrashing = false;
    std::vector<std::pair<double, float>> crashes;  // where along the line, m/s
    int flightJump = -1;        // the jump the last take-off was off, -1 none
    int performedAtTakeOff = 0;  // the statistics' landed stunts then
    int startedThisJump = 0;     // the statistics' stunts of the jump, the picture before
  };

  // The jump whose face and landing hold `s` (units along the line), -1 none.
  int jumpAt(double s) const {
    for (size_t j = 0; j < plan_.jumps.size(); ++j) {
      const tracks::JumpPlan& jp = plan_.jumps[j];
      if (s >= jp.face0 - 300.0 && s < std::max(jp.landing0, jp.table0 + 1000.0)) return int(j);
    }
    return -1;
  }
  // The stunts of rider i's last flight off a jump, counted once the next take-off (or the race's end) closes it.
  void settleFlight(Rider& r, const PhysBike& b) {
    if (r.flightJump < 0) return;
    JumpAir& a = jumps_[size_t(r.flightJump)];
    ++a.flights;
    a.withStunts += r.startedThisJump > 0 ? 1 : 0;
    a.started += r.startedThisJump;
    a.landed += b.bikeStats.numStuntsPerformed - r.performedAtTakeOff;
    r.flightJump = -1;
  }

  // Twice the race's way at 20 m/s, and a minute for the start.
  float bound() const { return 2.0f * float(settings_.laps) * float(plan_.length) / 100.0f / 20.0f + 60.0f; }

  void watch(uint32_t i, const PhysBike& b) {
    Rider& r = riders_[i];
    double s = -1.0, offset = 0.0;
    const bool onLine = plan_.line.projectNear(b.position.x, b.position.z, 3000.0, s, offset);
    if (onLine) {
      s = plan_.wrap(s);
      if (r.lastS >= 0.0)
        for (size_t j = 0; j < plan_.jumps.size(); ++j) {
          const double foot = plan_.jumps[j].face0;
          if (r.lastS < foot && s >= foot && s - r.lastS < 1000.0) ++jumps_[j].passes;
        }
      r.lastS = s;
    }
    if (b.inAir && !r.wasInAir) {
      settleFlight(r, b);
      r.takeOffS = onLine ? s : -1.0;
      r.takeOffSpeed = b.linearVelocityMag;
      r.flightJump = onLine ? jumpAt(s) : -1;
      r.performedAtTakeOff = b.bikeStats.numStuntsPerformed;
    }
    r.startedThisJump = b.bikeStats.numStuntsThisJump;
    r.wasInAir = b.inAir != 0;
    const std::optional<ai_test::Flight> flight = r.flights.step(b.inAir != 0, b.crashing != 0, tick_);
    if (flight && !flight->crashed && r.takeOffS >= 0.0)
      for (size_t j = 0; j < plan_.jumps.size(); ++j) {
        const tracks::JumpPlan& jp = plan_.jumps[j];
        if (r.takeOffS >= jp.face0 - 300.0 && r.takeOffS < std::max(jp.landing0, jp.table0 + 1000.0)) {
          jumps_[j].speeds.push_back(r.takeOffSpeed);
          jumps_[j].airs.push_back(float(flight->touchDown - flight->takeOff) / kTicksPerSecond);
        }
      }
    if (b.crashing && !r.wasCrashing) {
      double w = -1.0, o = 0.0;
      plan_.line.projectNear(b.position.x, b.position.z, 100000.0, w, o);
      w = plan_.wrap(w);
      r.crashes.emplace_back(w, r.lastSpeed);
      for (size_t j = 0; j < plan_.jumps.size(); ++j) {
        const tracks::JumpPlan& jp = plan_.jumps[j];
        if (w >= jp.face0 - 300.0 && w < std::max(jp.landing1, jp.table0 + 1000.0) + 500.0)
          jumps_[j].crashes.push_back({float((w - jp.face0) / 100.0), r.lastSpeed});
      }
    }
    r.wasCrashing = b.crashing != 0;
    r.lastSpeed = b.linearVelocityMag;
  }

  // The figures of the race as it stands, before it is torn down.
  bool stop() {
    const uint32_t n = std::min<uint32_t>(CQmGame::numOfTotalRacers, 8);
    std::vector<float> finish(n, -1.0f);
    float first = 1.0e9f, last = 0.0f, biggest = 0.0f;
    allHome_ = n > 0;
    for (uint32_t i = 0; i < n; ++i) {
      const PhysBike* b = CQmGame::bike[i];
      if (b == nullptr) continue;
      const CStats& st = b->bikeStats;
      if (st.finishTime < kNotFinished && b->curLap >= settings_.laps) {
        finish[i] = st.finishTime;
        first = std::min(first, finish[i]);
        last = std::max(last, finish[i]);
      } else {
        allHome_ = false;
      }
      biggest = std::max(biggest, st.biggestAirTime);
    }
    std::printf(
        "%s difficulty %d: %d laps, %u racers, %d pictures, lap %.0f m, finish %.1f-%.1f s (spread %.1f s)%s, "
        "biggest air as the racers' statistics judge it %.2f s\n",
        settings_.kind->code, settings_.level, settings_.laps, n, pictures_, plan_.length / 100.0,
        first < 1.0e9f ? first : 0.0f, last, first < 1.0e9f ? last - first : 0.0f, allHome_ ? "" : " NOT ALL HOME",
        biggest);
    std::printf("  finish:");
    for (float f : finish) std::printf(" %.1f", f);
    std::printf("\n  crashes (s@m/s):");
    for (uint32_t i = 0; i < n && i < riders_.size(); ++i) {
      std::printf(" [%u]", i);
      for (const auto& [w, v] : riders_[i].crashes) std::printf(" %.0f@%.1f", w, double(v));
    }
    // What the game scores: each jump's stunts landed whole and their points (the racers' statistics).
    int landed = 0, scored = 0, riderLaps = 0;
    std::printf("\n  landed stunts/points:");
    for (uint32_t i = 0; i < n; ++i) {
      const PhysBike* b = CQmGame::bike[i];
      if (b == nullptr) continue;
      if (i < riders_.size()) settleFlight(riders_[i], *b);
      const CStats& st = b->bikeStats;
      std::printf(" [%u] %d/%d", i, st.numStuntsPerformed, st.stuntScore);
      landed += st.numStuntsPerformed;
      scored += st.numStuntsPerformed > 0 ? 1 : 0;
      riderLaps += std::min(b->curLap, settings_.laps);
    }
    std::printf("\n  landed %d stunts (%.2f a rider-lap), %d of %u riders scored\n", landed,
                riderLaps > 0 ? double(landed) / riderLaps : 0.0, scored, n);
    for (size_t j = 0; j < plan_.jumps.size(); ++j) {
      const tracks::JumpPlan& jp = plan_.jumps[j];
      const JumpAir& a = jumps_[j];
      std::printf(
          "  jump %zu (skill %d, s %.0f, height %.1f m): %d passes, %zu take-offs, speed %.1f m/s, air median "
          "%.2f s, longest %.2f s, stunts started in %d of %d flights (%d started, %d landed), %zu crashes",
          j, jp.skill, jp.face0, jp.height / 100.0, a.passes, a.airs.size(), median(a.speeds), median(a.airs),
          a.airs.empty() ? 0.0f : *std::max_element(a.airs.begin(), a.airs.end()), a.withStunts, a.flights,
          a.started, a.landed, a.crashes.size());
      if (!a.crashes.empty()) {
        std::printf(" (m past the face's foot @ m/s:");
        for (const JumpAir::Crash& c : a.crashes) std::printf(" %.1f@%.1f", double(c.past), double(c.speed));
        std::printf(")");
      }
      std::printf("\n");
    }
    std::fflush(stdout);
    stopped_ = true;
    return false;
  }

 public:
  bool stopped() const { return stopped_; }

 private:
  Settings settings_;
  const tracks::TrackPlan& plan_;
  std::vector<JumpAir> jumps_;
  std::vector<Rider> riders_;
  uint32_t tick_ = 0;
  int pictures_ = 0;
  int startPicture_ = -1;
  bool allHome_ = false;
  bool stopped_ = false;
};

RaceWatch* g_watch = nullptr;

bool keepRunning(int picture) { return g_watch->before(picture); }

// One race in this process, as qmrace runs it with the same race settings and --ai-players.
int raceHere(const Settings& s, const char* data) {
  startHeadlessConsole(data);
  gsDisplaySetWatched(false);  // headless, as qmrace runs it
  frontendSettings = FrontendSettings{};
  std::snprintf(frontendSettings.worldFile, sizeof frontendSettings.worldFile, "%s.bin", s.kind->code);
  frontendSettings.trackType = s.kind->type;
  frontendSettings.laps = s.laps;
  frontendSettings.difficulty = s.level;
  frontendSettings.menus = false;
  raceCpuTimeMeasured = false;
  raceFixedCpuTime = 0.0f;
  raceAiPlayers = true;
  RaceWatch watch(s);
  g_watch = &watch;
  MainLoopOptions loop;
  loop.keepRunning = keepRunning;
  loop.races = 1;
  const int status = runMainLoop(loop);
  g_watch = nullptr;
  if (status != 0 || !watch.stopped()) {
    std::fprintf(stderr, "game_races: the race on %s did not run (status %d)\n", s.kind->code, status);
    return 2;
  }
  return watch.allHome() || s.frames > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  x_Init();
  // The console's lines (the race's, the disc's) would drown the figures.
  x_DeviceTable()->FnPrint = [](const char*) {};
  std::vector<int> levels = {0, 1, 2};
  std::vector<std::string> codes;
  Settings s;
  const char* data = QM_BENCH_DATA_DIR;
  for (int a = 1; a < argc; ++a) {
    const bool valued = a + 1 < argc;
    if (std::strcmp(argv[a], "--levels") == 0 && valued) {
      levels.clear();
      for (const char* p = argv[++a]; *p != '\0'; ++p)
        if (*p >= '0' && *p <= '2') levels.push_back(*p - '0');
    } else if (std::strcmp(argv[a], "--laps") == 0 && valued) {
      s.laps = std::atoi(argv[++a]);
    } else if (std::strcmp(argv[a], "--frames") == 0 && valued) {
      s.frames = std::atoi(argv[++a]);
    } else if (std::strcmp(argv[a], "--data") == 0 && valued) {
      data = argv[++a];
    } else if (argv[a][0] == '-') {
      std::fprintf(stderr, "usage: game_races [--levels 0,1,2] [--laps N] [--frames N] [--data DIR] [CODE...]\n");
      return 2;
    } else {
      codes.emplace_back(argv[a]);
    }
  }
  if (s.laps < 1 || s.laps > 99 || s.frames < 0 || levels.empty()) {
    std::fprintf(stderr, "game_races: --laps takes 1-99, --frames a count, --levels digits 0-2\n");
    return 2;
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(data, ec)) {
    std::fprintf(stderr, "game_races: the data folder '%s' is not a folder (pass --data DIR)\n", data);
    return 2;
  }
  if (codes.empty())
    for (const tracks::TrackKind& k : tracks::trackKinds()) codes.emplace_back(k.code);
  for (const std::string& code : codes)
    if (tracks::trackKindOf(code) == nullptr) {
      std::fprintf(stderr, "game_races: no world %s\n", code.c_str());
      return 2;
    }
  if (codes.size() == 1 && levels.size() == 1) {
    s.kind = tracks::trackKindOf(codes[0]);
    s.level = levels[0];
    return raceHere(s, data);
  }
  // Every race in a process of its own: this program again, for one world and one level.
  int worst = 0;
  for (const std::string& code : codes)
    for (int level : levels) {
      const std::string levelText = std::to_string(level), lapsText = std::to_string(s.laps),
                        framesText = std::to_string(s.frames);
      std::vector<char*> args = {argv[0],
                                 const_cast<char*>("--levels"),
                                 const_cast<char*>(levelText.c_str()),
                                 const_cast<char*>("--laps"),
                                 const_cast<char*>(lapsText.c_str()),
                                 const_cast<char*>("--frames"),
                                 const_cast<char*>(framesText.c_str()),
                                 const_cast<char*>("--data"),
                                 const_cast<char*>(data),
                                 const_cast<char*>(code.c_str()),
                                 nullptr};
      std::fflush(stdout);
      pid_t child = 0;
      int status = 0;
      if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, args.data(), environ) != 0 ||
          waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        std::fprintf(stderr, "game_races: the race on %s at difficulty %d did not run\n", code.c_str(), level);
        worst = 2;
        continue;
      }
      worst = std::max(worst, WEXITSTATUS(status));
    }
  return worst;
}
