// qmrace: the game.
#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>

#include "engine/base/device_table.h"
#include "engine/base/heap.h"
#include "engine/files/boot.h"
#include "engine/frame/display_env.h"
#include "engine/frame/frame.h"
#include "engine/frame/view.h"
#include "engine/input/control.h"
#include "engine/sound/sound.h"
#include "engine/start/engine_init.h"
#include "engine/text/print_log.h"
#include "game/program/demo_geometry.h"
#include "game/program/display_options.h"
#include "game/program/tag_map_option.h"
#include "game/frontend/frontend.h"
#include "game/program/input_options.h"
#include "game/program/main_loop.h"
#include "game/race/race.h"
#include "game/program/sound_options.h"
#include "game/program/window_options.h"
#include "platform/cdvd/cdvd.h"
#include "platform/gs/display.h"
#include "platform/host/host_backend.h"
#include "platform/host/output_file.h"
#include "platform/host/stop_signal.h"

#ifndef QM_DEFAULT_DATA_DIR
#define QM_DEFAULT_DATA_DIR "data"
#endif
// A test builds the program's main under another name and calls it.
#ifndef QMRACE_MAIN
#define QMRACE_MAIN main
#endif

// The tracks --world takes: every world file qmbuild writes into the data folder's WORLD folder.
#define QM_WORLD_CODES "b01-b05, f01-f04, i02-i10, o01, o03-o10"

namespace {

const char kUsage[] =
    "usage: qmrace [options]\n"
    "  --data DIR   the folder that stands for the game disc (default " QM_DEFAULT_DATA_DIR
    ")\n"
    "  --headless   run without a window (default: a window when there is a display)\n"
    "  --frames N   stop after N pictures, the front end's and the races' (default 0: no\n"
    "               limit); a picture takes two vertical blanks (30 a second), after\n"
    "               about 90 blanks of start-up\n"
    "  --help       show this text\n";

// The race's options; the world and race settings are what the front end hands the race.
const char kRaceUsage[] =
    "  --races N    stop after N races have ended (0, the default: no limit; headless, a run\n"
    "               needs --frames or --races)\n"
    "  --results FILE  write a block of results for every race to FILE (docs/formats.md)\n"
    "  --soak-log FILE  after each race's soak line write a line of memory figures to FILE\n"
    "               (docs/formats.md); a soak: tools/soak.sh, or --headless --world i04 --attract\n"
    "               --races N --soak-log FILE\n"
    "  --print-log FILE  write every text the fonts draw to FILE, a line each: picture, font,\n"
    "               x, y, alignment and the text, tab-separated (docs/formats.md)\n"
    "  --cpu-time S  the CPU seconds each picture reports to the detail levels, or 'measured'\n"
    "               (default: measured in a window, 0 headless, so that a run repeats exactly)\n"
    "  --attract    idle on the start screen: after 30 s the demo loop runs demo races\n"
    "  --autoplay   headless only: pad 0 presses through the menus to a 60 s time race and\n"
    "               rides it on a built-in pad script\n"
    "  --ai-players the computer rides the players' bikes too (a test and soak aid; the pads\n"
    "               still pause and confirm the race-end menu)\n"
    "  --world W    the track: a world file such as i04.bin, or its code i04 (default i04); the\n"
    "               tracks are " QM_WORLD_CODES "\n"
    "  --laps N     a lap race of N laps, 1-99 (default 3)\n"
    "  --time S     a time race of S seconds, 1-3600, in place of laps\n"
    "  --players N  human players, 1 or 2 (default 1)\n"
    "  --cpu on|off  computer riders fill the field (default on; 1 and 0 also do)\n"
    "  --rider R    player 1's rider, 0-8 (default 0)\n"
    "  --bike B     player 1's bike, 0-11 (default 0)\n"
    "  --difficulty D  the computer riders' difficulty, 0-2 (default 0)\n"
    "  --volumes S,E,M  the sound-effects, engine and music volumes, each 0-1 (default 0.8,0.8,0.8)\n"
    "  (any of --world to --volumes skips the menus: each race starts with these settings)\n";

// --autoplay's ride on pad 0: cross (throttle) held from a second into the run, before the race is
// built, and a little steering. Times are blanks from the start of the run without the menus.
const char kAutoplayRide[] =
    "60 0 press cross\n"
    "700 0 lstick 104 128\n"
    "760 0 lstick 128 128\n"
    "1300 0 lstick 152 128\n"
    "1360 0 lstick 128 128\n"
    "2200 0 lstick 110 128\n"
    "2240 0 lstick 128 128\n"
    "3000 0 lstick 146 128\n"
    "3040 0 lstick 128 128\n";

// About the blank at which the 60 s race's end screen comes up: with a race setting (no menus) and
// through the menus below (picture 1960 and 2127 of the run). Cross is held until then, so the race
// is ridden flat out to its end.
constexpr int kRaceEndBlank = 4010;
constexpr int kMenuRaceEndBlank = 4344;

// With the menus, pad 0 first answers the memory-card screen without saving (circle skips a card's
// question, cross goes on without a card), then goes from the start screen to the race: Start, one player,
// difficulty 0, the fourth race type (freestyle), the first track and its first time (60 s), the
// first rider and bike; then the ride above, each line later by kMenuBlanks.
constexpr int kMenuBlanks = 480;
const char kAutoplayMenuPads[] =
    "100 0 press circle\n110 0 release circle\n"
    "120 0 press cross\n130 0 release cross\n"
    "150 0 press start\n160 0 release start\n"
    "180 0 press cross\n190 0 release cross\n"
    "210 0 press cross\n220 0 release cross\n"
    "240 0 press down\n250 0 release down\n"
    "270 0 press down\n280 0 release down\n"
    "300 0 press down\n310 0 release down\n"
    "330 0 press cross\n340 0 release cross\n"
    "360 0 press cross\n370 0 release cross\n"
    "390 0 press cross\n400 0 release cross\n"
    "420 0 press cross\n430 0 release cross\n";

// The race-end menu confirms its first item on a fresh press of cross. Cross is let go as the end
// screen comes up and pressed four blanks (two pictures) later, and again every eight blanks for
// two seconds, so the menu is confirmed within a few pictures of coming up; should the end come
// later than measured, a press every 200 blanks follows for another half minute.
void appendConfirmPresses(std::string& script, int endBlank) {
  auto line = [&script](int blank, const char* verb) {
    script += std::to_string(blank) + " 0 " + verb + " cross\n";
  };
  line(endBlank, "release");
  int blank = endBlank + 4;
  for (int i = 0; i < 15; ++i, blank += 8) {
    line(blank, "press");
    line(blank + 4, "release");
  }
  for (int i = 0; i < 10; ++i) {
    blank += 200;
    line(blank, "press");
    line(blank + 10, "release");
  }
}

// --autoplay's pad script: the plug line, the menu presses (when the menus run), the ride, and the
// presses that confirm the race-end menu.
const char* autoplayScript(bool menus) {
  static std::string scripts[2];
  std::string& script = scripts[menus ? 1 : 0];
  if (!script.empty()) return script.c_str();
  script = menus ? "# qmrace --autoplay through the menus\n0 0 plug\n" : "# qmrace --autoplay\n0 0 plug\n";
  if (menus) script += kAutoplayMenuPads;
  const int shift = menus ? kMenuBlanks : 0;
  const std::string ride = kAutoplayRide;
  size_t at = 0;
  while (at < ride.size()) {
    size_t end = ride.find('\n', at);
    if (end == std::string::npos) end = ride.size();
    const std::string line = ride.substr(at, end - at);
    at = end + 1;
    if (line.empty()) continue;
    const size_t space = line.find(' ');
    script += std::to_string(std::stoi(line.substr(0, space)) + shift) + line.substr(space) + "\n";
  }
  appendConfirmPresses(script, menus ? kMenuRaceEndBlank : kRaceEndBlank);
  return script.c_str();
}

namespace fs = std::filesystem;

// The entry of `folder` whose name is `name` without regard to case (the disc's
// names have none), or an empty path.
fs::path entryWithoutCase(const fs::path& folder, const char* name) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (strcasecmp(it->path().filename().c_str(), name) == 0) return it->path();
  }
  return {};
}

// The first driver module the boot reads from the data folder's SYSTEM folder
// that is not there, or null. Only those two folders are listed, so a folder that
// is plainly not the disc is refused at once, whatever else it holds.
const char* missingBootModule(const char* dataFolder) {
  const fs::path system = entryWithoutCase(dataFolder, "SYSTEM");
  for (const char* module : kBootModules) {
    std::error_code ec;
    const fs::path found = system.empty() ? fs::path() : entryWithoutCase(system, module);
    if (found.empty() || !fs::is_regular_file(found, ec)) return module;
  }
  return nullptr;
}

// How to get the disc into `dataFolder`: qmbuild writes into it only when it is
// empty or holds an earlier qmbuild's data (its manifest); never into a folder
// that holds other things.
void adviseOnDisc(const char* dataFolder, const char* missing) {
  std::error_code ec;
  const bool empty = fs::is_empty(dataFolder, ec) && !ec;
  if (empty || !entryWithoutCase(dataFolder, "MANIFEST.TXT").empty()) {
    std::fprintf(stderr,
                 "qmrace: the data folder '%s' is not the game's disc; qmbuild writes it "
                 "(qmbuild --out %s, or for the build's own folder: cmake --build build/normal --target data)\n",
                 dataFolder, dataFolder);
    return;
  }
  char lacking[64] = "it lacks what the boot reads";
  if (missing != nullptr) std::snprintf(lacking, sizeof lacking, "it has no SYSTEM\\%s", missing);
  std::fprintf(stderr,
               "qmrace: the data folder '%s' is not the game's disc (%s); qmbuild writes the "
               "disc into a new folder (qmbuild --out NEW_FOLDER, then --data NEW_FOLDER)\n",
               dataFolder, lacking);
}

// The disc of the current run, while its driver modules load.
const char* g_bootingFrom = nullptr;

// The boot stops the program from inside the engine when a file it reads is
// missing or damaged; the engine's line names the file, this one says where the
// disc comes from.
void explainFailedBoot() {
  if (g_bootingFrom == nullptr) return;
  adviseOnDisc(g_bootingFrom, nullptr);
}

// Frames to run: a whole number of at most 9 digits.
bool parseFrames(const char* text, int* frames) {
  if (text == nullptr || *text == '\0' || std::strlen(text) > 9) return false;
  for (const char* p = text; *p; ++p)
    if (*p < '0' || *p > '9') return false;
  *frames = std::atoi(text);
  return true;
}

// A whole number from `low` to `high`.
bool parseWhole(const char* text, int low, int high, int* value) {
  int parsed = 0;
  if (!parseFrames(text, &parsed) || parsed < low || parsed > high) return false;
  *value = parsed;
  return true;
}

// The worlds of QM_WORLD_CODES: a letter that gives the track's kind and a range of numbers.
struct WorldRange {
  char letter;
  int first, last;
  TrackType type;
};
constexpr WorldRange kWorldRanges[] = {
    {'b', 1, 5, TRACKTYPE_BAJA},     {'f', 1, 4, TRACKTYPE_FREESTYLE}, {'i', 2, 10, TRACKTYPE_INDOOR},
    {'o', 1, 1, TRACKTYPE_OUTDOOR},  {'o', 3, 10, TRACKTYPE_OUTDOOR},
};

// A world file name ("i04.bin") or its code ("i04"), one of QM_WORLD_CODES.
bool parseWorld(const char* text, FrontendSettings* settings) {
  char name[24];
  const size_t length = std::strlen(text);
  if (length == 0 || length + 5 > sizeof name) return false;
  for (size_t i = 0; i <= length; ++i) name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
  if (std::strchr(name, '.') == nullptr) std::strcat(name, ".bin");
  for (const WorldRange& range : kWorldRanges)
    for (int n = range.first; n <= range.last; ++n) {
      char file[sizeof name];
      std::snprintf(file, sizeof file, "%c%02d.bin", range.letter, n);
      if (std::strcmp(name, file) != 0) continue;
      std::snprintf(settings->worldFile, sizeof settings->worldFile, "%s", name);
      settings->trackType = range.type;
      return true;
    }
  return false;
}

// --cpu-time: 'measured', or seconds from 0 to 1.
bool parseCpuTime(const char* text, bool* measured, float* seconds) {
  if (std::strcmp(text, "measured") == 0) {
    *measured = true;
    return true;
  }
  char* end = nullptr;
  const float value = std::strtof(text, &end);
  if (end == text || *end != '\0' || !std::isfinite(value) || value < 0.0f || value > 1.0f) return false;
  *measured = false;
  *seconds = value;
  return true;
}

// What the race options chose besides the front end's settings.
struct RaceOptions {
  int races = 0;
  const char* results = nullptr;
  const char* soakLog = nullptr;
  const char* printLog = nullptr;
  bool cpuTimeGiven = false;
  bool cpuTimeMeasured = false;
  float cpuTime = 0.0f;
  bool autoplay = false;
  bool aiPlayers = false;
  bool lengthGiven = false;  // --laps or --time on the command line
};

// --volumes S,E,M: three numbers from 0 to 1 separated by commas.
bool parseVolumes(const char* value, FrontendSettings* settings) {
  float v[3];
  const char* p = value;
  for (int k = 0; k < 3; ++k) {
    char* end = nullptr;
    v[k] = std::strtof(p, &end);
    if (end == p || !(v[k] >= 0.0f && v[k] <= 1.0f)) return false;
    if (*end != (k < 2 ? ',' : '\0')) return false;
    p = end + 1;
  }
  settings->soundVolume = v[0];
  settings->engineVolume = v[1];
  settings->musicVolume = v[2];
  return true;
}

// 1 when argv[*i] is one of the race options (its value consumed), 0 when it is not, -1 when its
// value is missing or wrong (the reason on stderr; the caller adds the usage).
int raceOptionsParse(int argc, char** argv, int* i, RaceOptions* race, FrontendSettings* settings) {
  const char* option = argv[*i];
  if (std::strcmp(option, "--attract") == 0) {
    settings->attract = true;
    return 1;
  }
  if (std::strcmp(option, "--autoplay") == 0) {
    race->autoplay = true;
    return 1;
  }
  if (std::strcmp(option, "--ai-players") == 0) {
    race->aiPlayers = true;
    return 1;
  }
  struct Valued {
    const char* name;
    const char* needs;
  };
  static const Valued valued[] = {{"--races", "a whole number"},
                                  {"--results", "a file name"},
                                  {"--soak-log", "a file name"},
                                  {"--print-log", "a file name"},
                                  {"--cpu-time", "seconds from 0 to 1, or 'measured'"},
                                  {"--world", "a world such as i04.bin or i04"},
                                  {"--laps", "a number of laps from 1 to 99"},
                                  {"--time", "a number of seconds from 1 to 3600"},
                                  {"--players", "1 or 2"},
                                  {"--cpu", "on, off, 1 or 0"},
                                  {"--rider", "a rider from 0 to 8"},
                                  {"--bike", "a bike from 0 to 11"},
                                  {"--difficulty", "a difficulty from 0 to 2"},
                                  {"--volumes", "three volumes from 0 to 1, as S,E,M"}};
  enum {
    kRaces,
    kResults,
    kSoakLog,
    kPrintLog,
    kCpuTime,
    kWorld,
    kLaps,
    kTime,
    kPlayers,
    kCpu,
    kRider,
    kBike,
    kDifficulty,
    kVolumes
  };
  int which = -1;
  for (int v = 0; v < static_cast<int>(std::size(valued)); ++v)
    if (std::strcmp(option, valued[v].name) == 0) which = v;
  if (which < 0) return 0;
  // A race setting from the command line takes the menus' place.
  if (which >= kWorld) settings->menus = false;
  const Valued* match = &valued[which];
  if (*i + 1 == argc) {
    std::fprintf(stderr, "qmrace: %s needs %s\n", option, match->needs);
    return -1;
  }
  const char* value = argv[++*i];
  bool ok = true;
  int players = 0;
  if (which == kRaces) {
    ok = parseFrames(value, &race->races);
  } else if (which == kResults) {
    race->results = value;
  } else if (which == kSoakLog) {
    race->soakLog = value;
  } else if (which == kPrintLog) {
    race->printLog = value;
  } else if (which == kCpuTime) {
    ok = parseCpuTime(value, &race->cpuTimeMeasured, &race->cpuTime);
    race->cpuTimeGiven = true;
  } else if (which == kWorld) {
    ok = parseWorld(value, settings);
    if (!ok) {
      std::fprintf(stderr,
                   "qmrace: --world: no world '%s' (the tracks are " QM_WORLD_CODES ")\n",
                   value);
      return -1;
    }
  } else if (which == kLaps) {
    ok = parseWhole(value, 1, 99, &settings->laps);
    if (ok) settings->seconds = 0;
    race->lengthGiven = true;
  } else if (which == kTime) {
    ok = parseWhole(value, 1, 3600, &settings->seconds);
    race->lengthGiven = true;
  } else if (which == kPlayers) {
    ok = parseWhole(value, 1, 2, &players);
    settings->players = players;
  } else if (which == kCpu) {
    if (std::strcmp(value, "on") == 0 || std::strcmp(value, "1") == 0) {
      settings->cpuRiders = 1;
    } else if (std::strcmp(value, "off") == 0 || std::strcmp(value, "0") == 0) {
      settings->cpuRiders = 0;
    } else {
      ok = false;
    }
  } else if (which == kRider) {
    ok = parseWhole(value, 0, 8, &settings->rider[0]);
  } else if (which == kBike) {
    ok = parseWhole(value, 0, 11, &settings->bike[0]);
  } else if (which == kDifficulty) {
    ok = parseWhole(value, 0, 2, &settings->difficulty);
  } else if (which == kVolumes) {
    ok = parseVolumes(value, settings);
  }
  if (!ok) {
    std::fprintf(stderr, "qmrace: %s needs %s, not '%s'\n", option, match->needs, value);
    return -1;
  }
  return 1;
}

// The picture limit of the run, for the main loop's keepRunning.
int g_frames = 0;

// Headless without --frames a run goes on until its races are done or a signal stops it.
bool keepRunningPicture(int picture) {
  printLogSetPicture(static_cast<uint32_t>(picture));
  displayOptionsBeforePicture(picture);
  if (g_frames == 0 && !windowOptionsWindowed()) return !hostQuitRequested();
  return windowKeepRunning(picture, g_frames);
}

// --print-log: the open file the font printer's log goes to, and whether every line went in.
// Every way out of the program closes it.
struct PrintLogFile {
  PrintLogFile() = default;
  PrintLogFile(const PrintLogFile&) = delete;
  PrintLogFile& operator=(const PrintLogFile&) = delete;
  ~PrintLogFile() { finish(); }
  // False when a line or the close failed.
  bool finish() {
    if (!out.isOpen()) return true;
    printLogStop();
    return out.finish(!failed);
  }
  OutputFile out;
  bool failed = false;
};

void writePrintLogLine(const PrintLogEntry& entry, void* context) {
  auto* out = static_cast<PrintLogFile*>(context);
  const HostString line = printLogLine(entry);
  if (std::fwrite(line.data(), 1, line.size(), out->out.file()) != line.size()) out->failed = true;
}

// The start-up picture loop, kept for --demo-geometry (which draws over the whole screen and so
// cannot share it with a race): the geometry demo and a line of text, frame by frame.
int runDemoGeometry(int frames) {
  if (!demoGeometryStart()) return 1;
  _ov_view screen{};
  for (int frame = 0; windowKeepRunning(frame, frames); ++frame) {
    ovEngineBeginFrame();
    ovControlMaintenance();
    demoGeometryFrame(frame);
    ovSoundMaintenance();
    ovDisplayCreateView2D(&screen, 0, 0, static_cast<uint16_t>(ovDisplayGetXRes()),
                          static_cast<uint16_t>(ovDisplayGetYRes()), kOvViewAspect, 0.3f);
    ovDisplayActivateView(&screen);
    x_printfxy(32, 32, "qmrace start-up");
    ovEngineEndFrame();
  }
  demoGeometryStop();
  return 0;
}

// The console's start-up and then the game: the boot from the disc, the race settings' defaults,
// the engine, the sound, then the main loop (or the geometry demo). The program's status.
int runGame(int argc, char** argv, const char* dataFolder, const RaceOptions& race, const char* resultsPath,
            std::FILE* soakLog, int frames, bool demoGeometry) {
  // Headless, the picture is read out only when asked for (--screenshot).
  gsDisplaySetWatched(windowOptionsWindowed());
  // The disc goes in before the console starts; the boot reads its modules from it.
  cdvdSetHostFolder(dataFolder);
  x_BuildHostPrefix();
  static const bool explainerSet = std::atexit(explainFailedBoot) == 0;
  g_bootingFrom = explainerSet ? dataFolder : nullptr;
  x_HardwareBootSystem();
  g_bootingFrom = nullptr;
  mainLoopSetDefaults();

  mainLoopStartEngine(argc, argv);
  if (!soundStartUp()) return -1;
  x_printf("Used Mem= %dk   Free Mem = %dk   Largest Free = %dk\n", static_cast<int>(x_TotalMemory() / 1024),
           static_cast<int>(x_TotalMemoryFree() / 1024), static_cast<int>(x_LargestBlockFree() / 1024));
  windowOptionsStartEngine();
  tagMapOptionStartEngine();
  if (demoGeometry) return runDemoGeometry(frames);
  if (frames == 0 && race.races == 0 && !windowOptionsWindowed()) {
    std::fputs(
        "qmrace: no --frames or --races, so a headless run ends here (try --races 1 --autoplay --screenshot "
        "shot.png)\n",
        stderr);
    return 0;
  }
  // A window's run plays as fast as the machine allows it; a headless one repeats exactly.
  raceCpuTimeMeasured = race.cpuTimeGiven ? race.cpuTimeMeasured : windowOptionsWindowed();
  raceFixedCpuTime = race.cpuTime;
  raceAiPlayers = race.aiPlayers;
  g_frames = frames;
  MainLoopOptions loop;
  loop.keepRunning = keepRunningPicture;
  loop.races = race.races;
  loop.resultsPath = resultsPath;
  loop.resultsName = race.results;
  loop.soakLog = soakLog;
  loop.soakLogName = race.soakLog;
  return runMainLoop(loop);
}

}  // namespace

int QMRACE_MAIN(int argc, char** argv) {
  const char* dataFolder = QM_DEFAULT_DATA_DIR;
  InputOptions input;
  DisplayOptions display;
  SoundOptions sound;
  WindowOptions window;
  RaceOptions race;
  frontendSettings = FrontendSettings{};
  frontendSettings.menus = true;
  int frames = 0;
  bool demoGeometry = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kUsage, stdout);
      std::fputs(kRaceUsage, stdout);
      std::fputs(kInputOptionsUsage, stdout);
      std::fputs(kDisplayOptionsUsage, stdout);
      std::fputs(kSoundOptionsUsage, stdout);
      std::fputs(kDemoGeometryUsage, stdout);
      std::fputs(kTagMapOptionUsage, stdout);
      return 0;
    }
    if (windowOptionsParse(argc, argv, &i, &window)) continue;
    if (const int taken = raceOptionsParse(argc, argv, &i, &race, &frontendSettings)) {
      if (taken < 0) {
        std::fputs(kUsage, stderr);
        return 2;
      }
      continue;
    }
    if (const int taken = inputOptionsParse(argc, argv, &i, &input)) {
      if (taken < 0) return 2;
      continue;
    }
    if (const int taken = displayOptionsParse(argc, argv, &i, &display)) {
      if (taken < 0) return 2;
      continue;
    }
    if (const int taken = soundOptionsParse(argc, argv, &i, &sound)) {
      if (taken < 0) return 2;
      continue;
    }
    if (const int taken = tagMapOptionParse(argc, argv, &i)) {
      if (taken < 0) return 2;
      continue;
    }
    if (std::strcmp(argv[i], "--demo-geometry") == 0) {
      demoGeometry = true;
      continue;
    }
    if (std::strcmp(argv[i], "--frames") == 0) {
      if (i + 1 == argc || !parseFrames(argv[i + 1], &frames)) {
        std::fprintf(stderr, "qmrace: --frames needs a whole number\n%s", kUsage);
        return 2;
      }
      ++i;
      continue;
    }
    if (std::strcmp(argv[i], "--data") == 0) {
      if (i + 1 == argc) {
        std::fprintf(stderr, "qmrace: --data needs a folder\n%s", kUsage);
        return 2;
      }
      dataFolder = argv[++i];
      continue;
    }
    std::fprintf(stderr, "qmrace: unknown option '%s'\n%s", argv[i], kUsage);
    return 2;
  }
  if (race.autoplay) {
    if (input.padScript != nullptr) {
      std::fprintf(stderr, "qmrace: --autoplay rides on its own pad script and takes no --pads\n%s", kUsage);
      return 2;
    }
    // Its ride is timed for a 60 s time race: another length would be ridden as 60 s without a
    // word, so it is refused.
    if (race.lengthGiven && frontendSettings.seconds != 60) {
      std::fprintf(stderr, "qmrace: --autoplay rides a 60 s time race: it takes no --laps, and --time only as 60\n%s",
                   kUsage);
      return 2;
    }
    input.padScriptText = autoplayScript(frontendSettings.menus);
    input.padScriptTextName = "--autoplay";
    if (!frontendSettings.menus) frontendSettings.seconds = 60;
  }
  std::error_code ec;
  if (!std::filesystem::exists(dataFolder, ec)) {
    std::fprintf(stderr, "qmrace: the data folder '%s' does not exist (build the 'data' target or pass --data DIR)\n",
                 dataFolder);
    return 2;
  }
  if (!std::filesystem::is_directory(dataFolder, ec)) {
    std::fprintf(stderr, "qmrace: the data folder '%s' is not a folder (pass --data DIR)\n", dataFolder);
    return 2;
  }
  // The boot's modules first: a folder that is not the disc is refused before anything reads it.
  if (const char* missing = missingBootModule(dataFolder)) {
    adviseOnDisc(dataFolder, missing);
    return 1;
  }
  // The results file holds this run's races only; one that cannot be written stops the run
  // before it starts, as a picture that cannot be saved fails it. Each race appends its block to
  // the new file, which takes the path's place when the run ends well.
  OutputFile results;
  if (race.results != nullptr && !results.open(race.results)) {
    std::fprintf(stderr, "qmrace: cannot write the results to '%s': %s\n", race.results, results.why());
    return 1;
  }

  // The soak log, like the results, must be writable before the run starts; it is closed on every way out.
  OutputFile soakLog;
  if (race.soakLog != nullptr && !soakLog.open(race.soakLog)) {
    std::fprintf(stderr, "qmrace: cannot write the soak log to '%s': %s\n", race.soakLog, soakLog.why());
    return 1;
  }

  // The print log, like the results, must be writable before the run starts.
  PrintLogFile printLog;
  if (race.printLog != nullptr) {
    if (!printLog.out.open(race.printLog)) {
      std::fprintf(stderr, "qmrace: cannot write the print log to '%s': %s\n", race.printLog, printLog.out.why());
      return 1;
    }
    printLogStart(writePrintLogLine, &printLog);
  }

  // Before SDL starts: it installs its own handlers only where there are none.
  hostCatchStopSignals();
  // The window first: its keyboard and controllers are the pads unless a script is given.
  windowOptionsStart(window, &input);
  if (race.autoplay && windowOptionsWindowed()) {
    windowOptionsFinish();
    std::fprintf(stderr, "qmrace: --autoplay runs headless only (add --headless, or play in the window)\n%s", kUsage);
    return 2;
  }
  // Pads and card are hardware: they are in place before the console starts.
  input.headless = window.headless;
  if (!inputOptionsStart(input)) {
    windowOptionsFinish();
    return 2;
  }
  int status = 0;
  if (!displayOptionsStart(display) || !soundOptionsStart(sound) || !tagMapOptionCheck()) {
    status = 2;
  } else {
    windowOptionsStartSound();
    status = runGame(argc, argv, dataFolder, race, results.isOpen() ? results.writingPath() : nullptr, soakLog.file(),
                     frames, demoGeometry);
  }
  // Every way out finishes what was started: the picture, the sound file, the pad recording, the window.
  const bool pictureOk = status == 2 || displayOptionsFinish(display);
  const bool soundOk = status == 2 || soundOptionsFinish(sound);
  const bool tagMapOk = status == 2 || tagMapOptionFinish();
  const bool padsOk = inputOptionsStop();
  const bool printLogOk = printLog.finish();
  if (!printLogOk) std::fprintf(stderr, "qmrace: the print log '%s' was not written whole\n", race.printLog);
  // A run that failed leaves an earlier results file or soak log as it was; a failed line of the
  // soak log was said when it failed.
  bool logsOk = true;
  if (results.isOpen() && !results.finish(status == 0)) {
    if (status == 0)
      std::fprintf(stderr, "qmrace: the results '%s' were not written whole: %s\n", race.results, results.why());
    logsOk = false;
  }
  if (soakLog.isOpen() && !soakLog.finish(true)) {
    std::fprintf(stderr, "qmrace: the soak log '%s' was not written whole: %s\n", race.soakLog, soakLog.why());
    logsOk = false;
  }
  const bool windowed = windowOptionsWindowed();
  windowOptionsFinish();
  if (status != 0) return status;
  if (!padsOk || !pictureOk || !soundOk || !printLogOk || !tagMapOk || !logsOk) return 1;
  // Stopped by a signal: the shell's status for it, headless; a window's Ctrl+C is its close button.
  const int signal = hostStopSignal();
  return signal != 0 && !windowed ? 128 + signal : 0;
}
