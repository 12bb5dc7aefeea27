// The start screen left idle from power-on through five demo races, the
// credits and the start screen again: the program's own loop
// (game/program/main_loop.cpp), the real front end on the build's data folder and
// the real demo-loop manager. Only the race is a stand-in: a demo race that
// does, as far as the loop and the demo loop can tell, what the race does in a
// demo race (it takes down the loading bar, restarts the idle timer, draws a
// picture per update, and on a press of start breaks the demo loop, whose step
// then ends the race). A real demo race builds and draws a whole track, which
// under the sanitizers costs minutes for five; the idle menus are what is
// looked at here.
//
// Pictures take a second (60 blanks) rather than 1/30 s: the demo loop and the
// credits read the engine clock, so the 30 s of idle time are 30 pictures and
// the credits' 7 s are 7, while the credits still rise one row a picture; the
// run draws a fifth of the pictures (qmrace_frontend_idle shows the 900 at the
// real rate). Headless, the display is read out only when looked at.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/device_table.h"
#include "engine/files/boot.h"
#include "engine/frame/frame.h"
#include "engine/sound/sound.h"
#include "engine/start/engine_init.h"
#include "game/frontend/frontend.h"
#include "game/frontend/frontend_globals.h"
#include "game/program/main_loop.h"
#include "game/records/race_state.h"
#include "game/sound/console_sound_view.h"
#include "platform/cdvd/cdvd.h"
#include "platform/gs/display.h"
#include "platform/kernel/host_allocator.h"
#include "platform/spu/amm_module.h"
#include "platform/spu/sdr_remote.h"
#include "ui/input.h"
#include "ui/progress_bar.h"
#include "ui/screen_manager.h"

namespace {

// Each demo race sees start pressed in its this-many-th picture.
constexpr int kStartPressedAt = 5;

// Pad 0's start button as the menus' input module reads it (bit 11 of the digital bits), held
// over a span of the run's pictures; outside every span the pad is plugged in and at rest.
struct StartHeld {
  bool acrossTheRaceEnd = false;  // held from the picture start ends a demo race into the front end
  int from = -1, to = -1;         // a span of run pictures, inclusive
  int pressAt = -1;               // a press of one picture on the front end, at this run picture
};
StartHeld& startHeld() {
  static StartHeld s;
  return s;
}

struct DemoRace {
  int builtAt = 0;  // the run's picture count when the race was built
  int pictures = 0;
  std::string world;
  TrackType type = TRACKTYPE_BAJA;
  uint32_t demoMode = 0;
  bool barTakenDown = false;
  bool destroyed = false;
};

// What the run looked like, picture by picture.
struct Watch {
  int picture = 0;  // pictures run so far
  std::vector<DemoRace> races;
  int creditsOpenedAt = -1, creditsDoneAt = -1, startScreenAfterCreditsAt = -1;
  std::vector<std::string> creditsMusic;  // the music calls of the credits' visit, at its first picture
  bool inRace = false;
  int mainMenuAt = -1;  // the first picture the main menu was on
};
Watch& watch() {
  static Watch w;
  return w;
}

using Lines = std::vector<HostString, HostAllocator<HostString>>;
Lines& printed() {
  static Lines lines;
  return lines;
}

// Before each picture of the run: notes where the front end is.
bool observe(int picture) {
  Watch& w = watch();
  w.picture = picture;
  if (w.inRace || !SM_IsUp()) return true;
  const int screen = SM_GetCurScreen();
  // No card: cross on the memory-card screen goes on to the start screen in the same picture.
  if (screen == SCREEN_NO_MC) {
    for (int16_t info : {int16_t(1), int16_t(0)}) {
      _input_event e{};
      e.DeviceType = kInputDevicePad;
      e.GadgetType = 1;
      e.GadgetID = 433;
      e.Info = info;
      INPUTQ_EnQueue(&e);
    }
  }
  if (screen == SCREEN_CREDITS && w.creditsOpenedAt < 0) {
    w.creditsOpenedAt = picture;
    if (PS2MusicPlay != nullptr) w.creditsMusic = PS2MusicPlay->log;
  }
  if (w.creditsOpenedAt >= 0 && w.creditsDoneAt < 0 && CDemoLoopManager::DLManPtr->creditsDone == 1)
    w.creditsDoneAt = picture;
  if (w.creditsDoneAt >= 0 && w.startScreenAfterCreditsAt < 0 && screen == SCREEN_START)
    w.startScreenAfterCreditsAt = picture;
  if (screen == SCREEN_MAIN_MENU && w.mainMenuAt < 0) w.mainMenuAt = picture;
  return true;
}

bool startIsHeld() {
  const StartHeld& h = startHeld();
  const int p = watch().picture;
  return (p >= h.from && p <= h.to) || p == h.pressAt;
}
const SmPadReaders kPadWithStart{[] { return 1u; }, [](int pad) { return pad == 0 && startIsHeld() ? 1u << 11 : 0u; },
                                 [](int, int) { return 0; }};

}  // namespace

// The stand-in race (see the top of the file).
CGame::CGame() { gameInit = 1; }

CQmGame::CQmGame(CGameOptions* options, void*, uint32_t restart) {
  Watch& w = watch();
  w.inRace = true;
  DemoRace race;
  race.builtAt = w.picture;
  race.world = options->WorldFile;
  race.type = options->trackType;
  race.demoMode = options->demoMode;
  race.barTakenDown = progressbar != nullptr;
  if (progressbar != nullptr) SM_DestroyProgressBar(progressbar);
  progressbar = nullptr;
  w.races.push_back(race);
  restarting = restart;
  if (CDemoLoopManager::getDemoLoopState() != DL_DISABLED) CDemoLoopManager::DLManPtr->setStartTimer();
}

CQmGame::~CQmGame() {
  watch().races.back().destroyed = true;
  watch().inRace = false;
}

uint32_t CQmGame::updateGame() {
  DemoRace& race = watch().races.back();
  ovEngineBeginFrame();
  ovEngineEndFrame();
  if (++race.pictures == kStartPressedAt) {
    CDemoLoopManager::DLManPtr->forceDemoLoopBreak();
    // The press outlasts the race: still down when the next front end reads the pad.
    StartHeld& h = startHeld();
    if (h.acrossTheRaceEnd) {
      h.from = watch().picture;
      h.to = watch().picture + 2;
    }
  }
  if (CDemoLoopManager::getDemoLoopState() == DL_DISABLED) return 0;
  lastResult = CDemoLoopManager::DLManPtr->updateDemoLoopManager();
  return lastResult;
}

bool writeRaceResults(const char*, const CGameOptions&, uint32_t) { return true; }

namespace {

class FrontendIdleRun : public testing::Test {
 protected:
  void SetUp() override {
    watch() = Watch{};
    startHeld() = StartHeld{};
    frontendSettings = FrontendSettings{};
    frontendSettings.menus = true;
    inCareer = false;
    cdvdSetHostFolder(QM_TEST_DATA_DIR);
    sdrRegisterModule();
    ammRegisterModule();
    x_BuildHostPrefix();
    x_HardwareBootSystem();
    mainLoopSetDefaults();
    ovEngineInit(0, nullptr);
    ovEngineSetMaxFPS(59);
    gsDisplaySetWatched(false);
    ovSoundInit();
    printed().clear();
    savedPrint_ = x_DeviceTable()->FnPrint;
    x_DeviceTable()->FnPrint = [](const char* text) { printed().emplace_back(text); };
  }
  void TearDown() override {
    SM_SetPadReaders(nullptr);
    x_DeviceTable()->FnPrint = savedPrint_;
    sdrResetTestHooks();
    ovEngineSetMaxFPS(0);
    gsDisplaySetWatched(true);
    CDemoLoopManager::setDemoLoopState(DL_DISABLED);
  }
  static std::vector<std::string> linesWith(const std::string& text) {
    std::vector<std::string> out;
    for (const HostString& l : printed())
      if (l.find(text) != HostString::npos) out.emplace_back(l.c_str());
    return out;
  }

 private:
  void (*savedPrint_)(const char*) = nullptr;
};

TEST_F(FrontendIdleRun, FiveDemoRacesThenTheCreditsThenTheStartScreenAndTheLoopAgain) {
  MainLoopOptions options;
  options.keepRunning = observe;
  options.races = 6;
  ASSERT_EQ(runMainLoop(options), 0);
  const Watch& w = watch();
  ASSERT_EQ(w.races.size(), 6u);

  // Track types turn indoor, Baja, outdoor; no world twice in a row within its type, and the first
  // of each type is not the one the manager starts from.
  const TrackType types[6] = {TRACKTYPE_INDOOR, TRACKTYPE_BAJA, TRACKTYPE_OUTDOOR,
                              TRACKTYPE_INDOOR, TRACKTYPE_BAJA, TRACKTYPE_OUTDOOR};
  for (int i = 0; i < 6; ++i) {
    const DemoRace& r = w.races[i];
    EXPECT_EQ(r.type, types[i]) << "race " << i;
    EXPECT_EQ(r.demoMode, 1u) << "race " << i;
    EXPECT_EQ(r.pictures, kStartPressedAt) << "start ends demo race " << i << " in the picture it is pressed";
    EXPECT_TRUE(r.barTakenDown) << "the front end left its loading bar up for race " << i;
    EXPECT_TRUE(r.destroyed);
  }
  EXPECT_NE(w.races[0].world, "i02.bin");
  EXPECT_NE(w.races[1].world, "b02.bin");
  EXPECT_NE(w.races[2].world, "o01.bin");
  EXPECT_NE(w.races[3].world, w.races[0].world);
  EXPECT_NE(w.races[4].world, w.races[1].world);
  EXPECT_NE(w.races[5].world, w.races[2].world);

  // 30 s idle (30 pictures) on the start screen before each of the first five races: the power-on
  // visit (its first picture goes to the memory-card screen, which links the start screen) and the
  // four after a demo race.
  int lastRacePicture = -1;
  for (int i = 0; i < 5; ++i) {
    // (The power-on visit has a picture more: its first is the memory-card screen's, where cross
    // links the start screen.)
    EXPECT_NEAR(w.races[i].builtAt - lastRacePicture, i == 0 ? 31 : 30, 1) << "front-end pictures before race " << i;
    lastRacePicture = w.races[i].builtAt + w.races[i].pictures;
  }
  // After the fifth: the credits, which scroll 560 rows, one a picture; 7 s (7 pictures) after
  // they are done the start screen, and 30 s later the sixth demo race.
  EXPECT_EQ(w.creditsOpenedAt, lastRacePicture + 1);
  EXPECT_NEAR(w.creditsDoneAt - w.creditsOpenedAt, 561, 1);
  EXPECT_NEAR(w.startScreenAfterCreditsAt - w.creditsDoneAt, 7, 1);
  EXPECT_NEAR(w.races[5].builtAt - w.startScreenAfterCreditsAt, 30, 1);
  EXPECT_EQ(CDemoLoopManager::getDemoLoopState(), DL_FRONT_END) << "waiting again after the sixth";

  // The credits in the demo loop: the credits tune, then the title tune.
  std::vector<std::string> sets;
  for (const std::string& l : w.creditsMusic)
    if (l.rfind("setPlaylist", 0) == 0) sets.push_back(l);
  EXPECT_EQ(sets, (std::vector<std::string>{"setPlaylist 1 cdrom0:\\AUDIO\\PAVRINE.STM",
                                            "setPlaylist 1 cdrom0:\\AUDIO\\TITLE.STM"}));

  // The screens after the races, and the hand-off line of every visit that started a race (the
  // menus' world-file name is still empty: the demo loop filled the options).
  std::vector<std::string> next;
  for (const std::string& l : linesWith("Next front end screen")) next.push_back(l);
  const std::vector<std::string> screens = {"33", "33", "33", "33", "1", "33"};
  ASSERT_EQ(next.size(), screens.size());
  for (size_t i = 0; i < screens.size(); ++i) EXPECT_EQ(next[i], "Next front end screen " + screens[i] + "\n");
  EXPECT_EQ(linesWith("Frontend done, sending WorldFile .\n").size(), 6u);
}

// Start ends a demo race at once and the front end is back before the press is over (loading
// takes no time here, and next to none on a PC): the start screen must not take that same press
// as its own, which would open the main menu and end the attract mode. The next demo race comes
// after the start screen's 30 s; a press made on the start screen still opens the main menu.
TEST_F(FrontendIdleRun, TheStartPressThatEndsADemoRaceIsNotTakenAgainByTheStartScreen) {
  SM_SetPadReaders(&kPadWithStart);
  startHeld().acrossTheRaceEnd = true;
  MainLoopOptions options;
  options.keepRunning = [](int picture) {
    observe(picture);
    // Two demo races, each ended by a held start; then a press on the start screen, well before its
    // 30 s run out.
    const Watch& w = watch();
    if (w.races.size() == 2 && w.races[1].destroyed && startHeld().pressAt < 0) startHeld().pressAt = picture + 10;
    return picture < 200;
  };
  ASSERT_EQ(runMainLoop(options), 0);
  const Watch& w = watch();
  ASSERT_EQ(w.races.size(), 2u) << "the second demo race never came (main menu at picture " << w.mainMenuAt << ")";
  for (const DemoRace& r : w.races) EXPECT_EQ(r.pictures, kStartPressedAt);
  EXPECT_NEAR(w.races[1].builtAt - (w.races[0].builtAt + kStartPressedAt), 30, 1)
      << "the start screen's idle time before the second demo race";
  EXPECT_EQ(linesWith("Next front end screen 33\n").size(), 2u);
  // Read at the end of its picture, acted on in the next.
  EXPECT_GT(w.mainMenuAt, startHeld().pressAt) << "a press made on the start screen opens the main menu";
  EXPECT_LE(w.mainMenuAt, startHeld().pressAt + 2) << "a press made on the start screen opens the main menu";
  EXPECT_EQ(CDemoLoopManager::getDemoLoopState(), DL_DISABLED);
}

}  // namespace
