// The program's top level: start-up from the audio-memory module on, the
// alternation of front end and race, the screen chosen after each race, the
// restart, the memory and soak lines, the ways out. The race and the demo-loop
// manager are the scripted ones of scripted_race.h; the console is booted from
// the build's data folder as qmrace boots it.
#include "game/program/main_loop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/device_table.h"
#include "engine/base/heap.h"
#include "engine/files/boot.h"
#include "engine/sound/sound.h"
#include "engine/start/engine_init.h"
#include "game/frontend/frontend.h"
#include "game/model/resource_storage.h"
#include "platform/cdvd/cdvd.h"
#include "platform/iop/iop_modules.h"
#include "platform/kernel/host_allocator.h"
#include "platform/spu/amm_module.h"
#include "platform/spu/sdr_remote.h"
#include "scratch_folder.h"
#include "scripted_race.h"

namespace {

using Lines = std::vector<HostString, HostAllocator<HostString>>;
// Holds the lines the console prints during a run. The print hook appends to it, and the tests
// read it once the run is over. The vector gets its storage through HostAllocator rather than the
// default allocator.
Lines& printed() {
  static Lines lines;
  return lines;
}

// Kept outside the fixture because limitPictures is handed nothing but a picture number. SetUp
// puts it back to 0, so a limit set by one test does not carry into the next.
int g_pictureLimit = 0;  // 0: no limit
// The comparison is strict: with a limit of 25, numbers 0 to 24 pass and 25 stops the run, which
// makes 25 pictures in all.
bool limitPictures(int picture) { return g_pictureLimit == 0 || picture < g_pictureLimit; }

class MainLoopTest : public testing::Test {
 protected:
  // Also called by hand from several tests to begin a second run inside one test body, so it has
  // to reset everything a run leaves behind: the script, the front-end settings, the career flag
  // and the picture limit.
  void SetUp() override {
    raceScript() = RaceScript{};
    frontendSettings = FrontendSettings{};
    inCareer = false;
    g_pictureLimit = 0;
    // The folder is named before the boot, because what follows reads from it. Setting it on each
    // call also undoes the cut-down disc that the font test leaves mounted.
    cdvdSetHostFolder(QM_TEST_DATA_DIR);
    sdrRegisterModule();
    ammRegisterModule();
    x_BuildHostPrefix();
    x_HardwareBootSystem();
    mainLoopSetDefaults();
    ovEngineInit(0, nullptr);
    ovSoundInit();
    // Emptying the list and hooking the printer come last, so the boot and engine start-up add
    // nothing to the lines the tests compare.
    printed().clear();
    savedPrint_ = x_DeviceTable()->FnPrint;
    // A lambda without captures converts to the plain function pointer FnPrint wants. That is why
    // the lines go to a static list and not to a fixture member.
    x_DeviceTable()->FnPrint = [](const char* text) { printed().emplace_back(text); };
  }
  // Puts back what lives outside the fixture: the printer, the sound processor's test hooks and
  // the demo-loop state. Without the hook reset, an injected refusal could reach the next test's
  // start-up.
  void TearDown() override {
    x_DeviceTable()->FnPrint = savedPrint_;
    sdrResetTestHooks();
    CDemoLoopManager::setDemoLoopState(DL_DISABLED);
  }

  // Runs the whole loop and returns its status. The tests that pass 0 for `races` set
  // g_pictureLimit as well, since no race count then ends the run.
  int run(int races, const char* results = nullptr, std::FILE* soakLog = nullptr) {
    MainLoopOptions options;
    options.keepRunning = limitPictures;
    options.races = races;
    options.resultsPath = results;
    options.soakLog = soakLog;
    options.soakLogName = "soak.log";
    return runMainLoop(options);
  }
  // The printed lines that start with one of `prefixes`, in order, each cut to its prefix.
  static std::vector<std::string> linesStartingWith(const std::vector<std::string>& prefixes) {
    std::vector<std::string> out;
    // Each line is matched against the prefixes in their given order and counted for the first
    // that fits, so one line adds at most one entry. A line shorter than the prefix does not
    // match.
    for (const HostString& line : printed())
      for (const std::string& p : prefixes)
        if (line.compare(0, p.size(), p) == 0) {
          out.push_back(p);
          break;
        }
    return out;
  }
  // Leave the newline in the prefix to match a whole line: "SOAK TEST COUNT = 1\n" does not match
  // count 10, while "SOAK TEST COUNT = 1" would.
  static int count(const std::string& prefix) { return static_cast<int>(linesStartingWith({prefix}).size()); }

 private:
  void (*savedPrint_)(const char*) = nullptr;
};

const std::string kStars = std::string(65, '*') + "\n";
// Makes 39 pairs, 78 characters, and the newline.
std::string diamonds() {
  std::string d;
  for (int i = 0; i < 39; ++i) d += "<>";
  return d + "\n";
}

// First of the tests: the engine keeps a font it has loaded for the rest of the process and hands it
// out again by name, so once a test has read the font from the disc it never misses.
TEST_F(MainLoopTest, WithoutTheFrontEndsFontTheRunGoesOnWithoutCaptions) {
  // A disc with what the loop reads (the modules, the common master file) and no FRONTEND folder.
  namespace fs = std::filesystem;
  const fs::path data = QM_TEST_DATA_DIR;
  const ScratchFolder scratch("main_loop_test_no_font");
  ASSERT_FALSE(scratch.path().empty());
  const fs::path disc = scratch.path();
  // COMMON has to be made by hand because copying a single file does not create its parent folder.
  // Copying SYSTEM as a folder creates the target itself, and without the recursive option it
  // takes the files but not any subfolders.
  fs::create_directories(disc / "COMMON");
  fs::copy(data / "SYSTEM", disc / "SYSTEM");
  fs::copy(data / "COMMON" / "qm02dat.bin", disc / "COMMON" / "qm02dat.bin");
  // SetUp has already booted from the full data folder. From here on, files are read from the
  // cut-down disc, so it is the run's own search for the font that fails.
  cdvdSetHostFolder(disc.string().c_str());
  frontendSettings.attract = true;
  // Attract mode with a switch after three steps makes the front end idle for a few pictures
  // without its font before the demo race starts.
  raceScript().demoSwitchAfter = 3;
  raceScript().races = {{2, 1}};
  EXPECT_EQ(run(1), 0);
  EXPECT_EQ(f_fe, nullptr);
  EXPECT_EQ(raceScript().built.size(), 1u);
}

TEST_F(MainLoopTest, StartUpLoadsTheModuleBuildsTheStaticsAndOpensTheFirstFrontEndOnTheIndoorStadium) {
  // An entry gives the number of pictures and then the race's result. Result 1 returns to the
  // front end and 2 asks for a restart; the career flag and the demo-loop state may follow.
  raceScript().races = {{3, 1}};
  EXPECT_EQ(run(1), 0);
  const RaceScript& s = raceScript();
  EXPECT_TRUE(iopModuleLoaded("VDRN_AMM.IRX"));
  // The capacities are compared with "at least" because a vector may reserve more than it was
  // asked for.
  EXPECT_GE(CResourceStorage<CGeometry>::instance.data.capacity(), 160u);
  EXPECT_GE(CResourceStorage<CTexture>::instance.data.capacity(), 234u);
  EXPECT_GE(CResourceStorage<CObjectDescription>::instance.data.capacity(), 146u);
  EXPECT_GE(CResourceStorage<CPhysCollide>::instance.data.capacity(), 118u);
  // The first front end opens with the demo loop waiting and the default world in the options.
  EXPECT_EQ(s.stateAtFirstStartTimer, DL_FRONT_END);
  EXPECT_EQ(s.worldAtFirstStartTimer, "i04.bin");
  EXPECT_EQ(s.typeAtFirstStartTimer, TRACKTYPE_INDOOR);
  ASSERT_EQ(s.built.size(), 1u);
  EXPECT_NE(s.built[0].commonMaster, nullptr) << "the common master file is loaded before the first race";
  EXPECT_EQ(s.built[0].pictures, 3);
  EXPECT_TRUE(s.built[0].destroyed);
  EXPECT_FALSE(s.managerAlive) << "the demo-loop manager ends with the run";
  EXPECT_EQ(CDemoLoopManager::DLManPtr, nullptr);
  EXPECT_NE(f_fe, nullptr) << "the front end's font comes from the disc";

  // The list serves both as the prefixes and as the expected result, so it checks the order and
  // that no such line comes twice or goes missing. The memory lines stop at their label since the
  // figures after it vary.
  const std::vector<std::string> expected = {diamonds(),
                                             "Before Frontend Used Mem = ",
                                             diamonds(),
                                             "Frontend done, sending WorldFile i04.bin.\n",
                                             "After Frontend Used Mem= ",
                                             "Used Mem Game Start= ",
                                             "Next front end screen 32\n",
                                             kStars,
                                             "SOAK TEST COUNT = 1\n",
                                             kStars};
  EXPECT_EQ(linesStartingWith(expected), expected);
}

TEST_F(MainLoopTest, TheFrontEndSetsTheVolumesAndHandsTheCommandLinesRaceToTheRace) {
  frontendSettings.seconds = 45;
  frontendSettings.players = 2;
  frontendSettings.cpuRiders = 0;
  // Only the first player's rider is set. The expectation of 1 for rider[1] further down therefore
  // shows that the second player's value is not overwritten by the first's.
  frontendSettings.rider[0] = 7;
  frontendSettings.bike[0] = 11;
  frontendSettings.difficulty = 2;
  std::strcpy(frontendSettings.worldFile, "o03.bin");
  frontendSettings.trackType = TRACKTYPE_OUTDOOR;
  raceScript().races = {{1, 1}};
  EXPECT_EQ(run(1), 0);
  ASSERT_EQ(raceScript().built.size(), 1u);
  const CGameOptions& o = raceScript().built[0].options;
  EXPECT_FLOAT_EQ(o.mainVolume, 1.0f);
  EXPECT_FLOAT_EQ(o.soundVolume, 0.8f);
  EXPECT_FLOAT_EQ(o.engineVolume, 0.8f);
  EXPECT_FLOAT_EQ(o.musicVolume, 0.8f);
  EXPECT_EQ(o.audioType, 1);
  EXPECT_STREQ(o.WorldFile, "o03.bin");
  EXPECT_EQ(o.trackType, TRACKTYPE_OUTDOOR);
  EXPECT_EQ(o.timeOrLap, 0);
  // The 45 seconds arrive as the duration, with timeOrLap at 0.
  EXPECT_EQ(o.duration, 45);
  EXPECT_EQ(o.numHumanPlayers, 2);
  EXPECT_EQ(o.cpuRiders, 0);
  EXPECT_EQ(o.rider[0], 7);
  EXPECT_EQ(o.bike[0], 11);
  EXPECT_EQ(o.rider[1], 1);
  EXPECT_EQ(o.difficulty, 2);
  EXPECT_EQ(o.demoMode, 0u);
  EXPECT_EQ(raceScript().startTimerCalls, 1);
  EXPECT_EQ(CDemoLoopManager::getDemoLoopState(), DL_DISABLED) << "a run without attract mode is played, not watched";
}

// One row of the table below: what the race leaves behind, and the front-end screen that must
// follow from it.
struct ScreenCase {
  const char* name;
  bool career;
  int32_t demoState;
  int32_t screen;
};

TEST_F(MainLoopTest, TheScreenAfterARaceFollowsTheCareerFlagAndTheDemoLoop) {
  // The first row sets both conditions to show which one wins: the career flag gives 5, although
  // the same demo state without it gives 33. A waiting demo loop and a demo race share screen 33.
  const ScreenCase cases[] = {{"career, even with the demo loop on", true, DL_FRONT_END, 5},
                              {"demo loop off", false, DL_DISABLED, 32},
                              {"credits due", false, DL_CREDITS, 1},
                              {"demo loop waiting", false, DL_FRONT_END, 33},
                              {"demo race", false, DL_IN_GAME, 33}};
  for (const ScreenCase& c : cases) {
    // The framework has already run SetUp once and will run TearDown once more after the body.
    // Each pass has its own pair between them, so no printed line or script entry carries over
    // from the case before.
    SetUp();
    ScriptedRaceEntry end;
    end.pictures = 2;
    end.result = 1;
    // The career flag and the demo state are set through the script entry, not before the run,
    // because the screen depends on what they are when the race ends.
    end.career = c.career;
    end.demoState = c.demoState;
    raceScript().races = {end};
    EXPECT_EQ(run(1), 0) << c.name;
    EXPECT_EQ(mainLoopNextScreen(), c.screen) << c.name;
    EXPECT_EQ(count("Next front end screen " + std::to_string(c.screen) + "\n"), 1) << c.name;
    TearDown();
  }
}

TEST_F(MainLoopTest, ARestartBuildsTheNextRaceAtOnceWithTheFlagAndNoSoakLine) {
  raceScript().races = {{4, 2}, {2, 2}, {3, 1}, {1, 1}};
  // Two counted races need four entries here: 4 and 2 pictures ending in restarts, 3 pictures back
  // to the front end, then 1 picture. A restarted race does not use up the count.
  EXPECT_EQ(run(2), 0);
  const RaceScript& s = raceScript();
  ASSERT_EQ(s.built.size(), 4u);
  EXPECT_EQ(s.built[0].restart, 0u);
  EXPECT_EQ(s.built[1].restart, 1u);
  EXPECT_EQ(s.built[2].restart, 1u);
  EXPECT_EQ(s.built[3].restart, 0u) << "a race after the front end starts afresh";
  for (const BuiltRace& b : s.built) {
    EXPECT_TRUE(b.destroyed);
    EXPECT_EQ(b.commonMaster, s.built[0].commonMaster) << "one common master image for the whole run";
  }
  const std::vector<std::string> prefixes = {
      "Before Frontend", "After Frontend Used Mem= ", "Used Mem Game Start= ", "SOAK TEST COUNT = "};
  // "Before Frontend" appears twice because a restart skips the front end. The two lines after it
  // still come for each of the four races, and the soak line just for the two that went back.
  const std::vector<std::string> expected = {
      "Before Frontend",       "After Frontend Used Mem= ", "Used Mem Game Start= ", "After Frontend Used Mem= ",
      "Used Mem Game Start= ", "After Frontend Used Mem= ", "Used Mem Game Start= ", "SOAK TEST COUNT = ",
      "Before Frontend",       "After Frontend Used Mem= ", "Used Mem Game Start= ", "SOAK TEST COUNT = "};
  EXPECT_EQ(linesStartingWith(prefixes), expected);
  EXPECT_EQ(count("SOAK TEST COUNT = 1\n"), 1);
  EXPECT_EQ(count("SOAK TEST COUNT = 2\n"), 1);
}

TEST_F(MainLoopTest, TheRaceCountEndsTheRunRightAfterItsSoakLine) {
  // One entry more than the count allows, so a loop that went on too long would build a fourth
  // race and be caught by the size check.
  raceScript().races = {{1, 1}, {1, 1}, {1, 1}, {1, 1}};
  EXPECT_EQ(run(3), 0);
  EXPECT_EQ(raceScript().built.size(), 3u);
  EXPECT_EQ(count("Before Frontend"), 3);
  EXPECT_EQ(count("SOAK TEST COUNT = 3\n"), 1);
  ASSERT_FALSE(printed().empty());
  EXPECT_EQ(printed().back(), HostString(kStars.c_str())) << "nothing after the last soak block";
}

TEST_F(MainLoopTest, ARefusedSoundProcessorCallBeforeAFrontEndEndsTheRunSilentlyWithMinusOne) {
  for (uint32_t request : {kSdRequestInit, kSdRequestSetParam}) {
    SetUp();
    raceScript().races = {{1, 1}};
    // Injected after SetUp, whose own sound start-up has to succeed. TearDown clears the hook
    // before the next request is tried.
    sdrInjectRequestFailure(request, 1);
    testing::internal::CaptureStderr();
    // The status -1 comes without a message on stderr, unlike the failures with status 1 in the
    // tests below, which each name a file.
    EXPECT_EQ(run(1), -1) << std::hex << request;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(count("Before Frontend"), 0);
    EXPECT_TRUE(raceScript().built.empty());
    TearDown();
  }
}

TEST_F(MainLoopTest, StoppedInsideARaceTheRaceWritesItsResultsAndIsTornDown) {
  // The race is scripted far longer than the limit and no race count is given, so the picture
  // limit alone can end this run, in the middle of the race.
  raceScript().races = {{1000, 1}};
  g_pictureLimit = 25;
  EXPECT_EQ(run(0, "results.txt"), 0);
  const RaceScript& s = raceScript();
  ASSERT_EQ(s.built.size(), 1u);
  EXPECT_EQ(s.built[0].pictures, 25) << "every picture counts, and none runs past the limit";
  EXPECT_TRUE(s.built[0].destroyed);
  EXPECT_TRUE(s.built[0].resultsWritten) << "written before the race is torn down";
  EXPECT_EQ(s.resultsPaths, std::vector<std::string>{"results.txt"});
  // A soak line belongs to a race that came back to the front end, and this one was cut off before
  // that.
  EXPECT_EQ(count("SOAK TEST COUNT"), 0);
}

TEST_F(MainLoopTest, EveryRaceWritesOneResultsBlockAndAFailedOneEndsTheRunWithStatusOne) {
  // One counted race but two built: the first ends in a restart. Both have to leave a results
  // block.
  raceScript().races = {{2, 2}, {2, 1}};
  EXPECT_EQ(run(1, "r.txt"), 0);
  EXPECT_EQ(raceScript().resultsPaths.size(), 2u) << "the restarted race has its block too";

  // Starts over within the same test: the script is replaced, so the race and path lists are empty
  // again before the failing run.
  SetUp();
  raceScript().races = {{2, 1}, {2, 1}};
  raceScript().failResults = true;
  testing::internal::CaptureStderr();
  EXPECT_EQ(run(2, "r.txt"), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("qmrace: cannot write the results to 'r.txt'"),
            std::string::npos);
  // Two races were scripted and asked for. The failed write ends the run after the first, which is
  // still torn down.
  EXPECT_EQ(raceScript().built.size(), 1u);
  EXPECT_TRUE(raceScript().built[0].destroyed);
}

TEST_F(MainLoopTest, ARaceThatCannotBeBuiltNamesItsFileAndEndsTheRunWithStatusOne) {
  ScriptedRaceEntry broken;
  broken.fault = true;
  raceScript().races = {broken};
  testing::internal::CaptureStderr();
  EXPECT_EQ(run(1), 1);
  // The doubled backslash is a literal one, so the message holds the characters \x99 and not a
  // single byte. The comparison covers the whole of stderr, so a second message would fail it.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "qmrace: cannot load the world 'WORLD\\x99.bin'\n");
  ASSERT_EQ(raceScript().built.size(), 1u);
  EXPECT_TRUE(raceScript().built[0].destroyed);
  // The race counts as built and is destroyed although it drew no picture: a failed load goes
  // through the same teardown.
  EXPECT_EQ(raceScript().built[0].pictures, 0);
}

TEST_F(MainLoopTest, AttractModeIdlesAPictureAtATimeUntilTheDemoLoopStartsADemoRace) {
  frontendSettings.attract = true;
  raceScript().demoSwitchAfter = 40;
  // The demo race ends in the credits; the next front end (screen 1) reports them done.
  raceScript().races = {{5, 1, false, DL_CREDITS}};
  // The limit counts front-end and race pictures together: 40 idle pictures until the switch, 5 of
  // the demo race, then 10 in the credits before the run is stopped.
  g_pictureLimit = 40 + 5 + 10;
  EXPECT_EQ(run(0), 0);
  const RaceScript& s = raceScript();
  ASSERT_EQ(s.built.size(), 1u);
  EXPECT_STREQ(s.built[0].options.WorldFile, "b03.bin") << "a demo race keeps the demo loop's world";
  EXPECT_EQ(s.built[0].options.demoMode, 1u);
  EXPECT_EQ(s.built[0].pictures, 5);
  EXPECT_EQ(mainLoopNextScreen(), 1);
  // The 5 race pictures are not in this sum, so the demo loop is not stepped by the front end
  // while the race runs.
  EXPECT_EQ(s.demoCalls, 40 + 10) << "one step of the demo loop for each front-end picture";
  EXPECT_EQ(s.creditsDoneCalls, 10) << "the credits screen reports itself done while the credits are due";
  EXPECT_EQ(linesStartingWith({"Frontend done"}).size(), 2u) << "the demo race's front end and the credits'";
  // Attract mode leaves b03.bin, set by the demo loop, in the options. The front end of a run
  // without it would put its own world there, as the earlier tests expect.
  EXPECT_EQ(count("Frontend done, sending WorldFile b03.bin.\n"), 2) << "the stopped one leaves the world alone too";
}

// The soak log's fields, one vector per line.
std::vector<std::vector<std::string>> soakFields(const std::string& text) {
  // Splits on newlines and then on tabs. "1\ti04.bin\n" gives {"1", "i04.bin"}, and two tabs in a
  // row give an empty field, which the caller can then report.
  std::vector<std::vector<std::string>> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    // Text after the last newline is dropped, so a log line cut off halfway does not count as a
    // line.
    if (end == std::string::npos) break;
    std::vector<std::string> fields;
    size_t from = at;
    for (;;) {
      const size_t tab = text.find('\t', from);
      // The search for a tab runs to the end of the text. One found beyond this line's newline
      // belongs to a later line, so the rest of this line is its last field.
      if (tab == std::string::npos || tab > end) {
        fields.push_back(text.substr(from, end - from));
        break;
      }
      fields.push_back(text.substr(from, tab - from));
      from = tab + 1;
    }
    lines.push_back(fields);
    at = end + 1;
  }
  return lines;
}

std::string readAll(std::FILE* f) {
  std::string text;
  // The log was just written through this same stream. C requires a repositioning between writing
  // and reading, and the rewind also starts the reading at the first byte.
  std::rewind(f);
  char buffer[512];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  return text;
}

TEST_F(MainLoopTest, EverySoakLineIsFollowedByALogLineOfTheMemoryAsTheRaceLeftIt) {
  // Three races that return to the front end, the second after a restart; the script's own
  // tables are reserved so that only the loop's memory can move.
  raceScript().races = {{3, 1}, {4, 2}, {5, 1}, {2, 1}};
  // Four races are built and eight places reserved, so neither list has to grow, and so allocate,
  // in the middle of the run.
  raceScript().built.reserve(8);
  raceScript().resultsPaths.reserve(8);
  std::FILE* log = std::tmpfile();
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(run(3, nullptr, log), 0);
  // Read before the close, because a temporary file is deleted when it is closed.
  const auto lines = soakFields(readAll(log));
  std::fclose(log);
  ASSERT_EQ(lines.size(), 3u) << "one line a soak count, none for the restart";
  long long lastPictures = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::vector<std::string>& f = lines[i];
    ASSERT_EQ(f.size(), 8u) << "line " << i + 1;
    EXPECT_EQ(f[0], std::to_string(i + 1));
    EXPECT_EQ(f[1], "i04.bin");
    // Digits alone are accepted, so a negative or fractional figure fails here. The conversions to
    // numbers below rely on the same form.
    for (size_t k = 2; k < f.size(); ++k)
      EXPECT_TRUE(!f[k].empty() && f[k].find_first_not_of("0123456789") == std::string::npos)
          << "line " << i + 1 << " field " << k + 1 << ": '" << f[k] << "'";
    // The four heap figures are joined into one string so that a failure shows them side by side.
    // A block left behind by any later race would make its line differ from the first.
    EXPECT_EQ(f[2] + " " + f[3] + " " + f[4] + " " + f[5], lines[0][2] + " " + lines[0][3] + " " + lines[0][4] + " " + lines[0][5])
        << "line " << i + 1 << ": the engine heap stands where the first race left it";
    EXPECT_GT(std::stoull(f[5]), 0u) << "the common master image at least";
    const long long pictures = std::stoll(f[7]);
    EXPECT_GT(pictures, lastPictures) << "pictures count the whole run";
    lastPictures = pictures;
  }
  const uint64_t heapBytes = std::stoull(lines[0][2]) + std::stoull(lines[0][3]);
  // Checked on the first line alone, as the comparison above holds the other lines to the same
  // figures.
  EXPECT_EQ(heapBytes, kHeapRegionBytes - 128) << "used and free make the whole region";
  EXPECT_LE(std::stoull(lines[0][4]), std::stoull(lines[0][3]));
}

TEST_F(MainLoopTest, ASoakLogLineThatCannotBeWrittenEndsTheRunWithStatusOne) {
  // On Linux this device accepts an open but fails a write with "no space left". Elsewhere it may
  // not exist, hence the skip.
  std::FILE* full = std::fopen("/dev/full", "w");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full";
  raceScript().races = {{1, 1}, {1, 1}};
  testing::internal::CaptureStderr();
  EXPECT_EQ(run(2, nullptr, full), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "qmrace: cannot write the soak log to 'soak.log'\n");
  // A line this short can sit in the stream's buffer without an error, so stopping after one race
  // depends on the failure being noticed line by line, not at the close.
  EXPECT_EQ(raceScript().built.size(), 1u) << "the run ends at the first line";
  std::fclose(full);
}

}  // namespace
