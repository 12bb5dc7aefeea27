#include "game/frontend/frontend.h"

#include <cstdio>
#include <cstring>

#include "engine/base/device_table.h"
#include "engine/base/heap.h"
#include "engine/files/memcard.h"
#include "engine/frame/display_env.h"
#include "engine/frame/frame.h"
#include "engine/input/control.h"
#include "engine/sound/sound.h"
#include "engine/text/font.h"
#include "game/frontend/audio_screen.h"
#include "game/frontend/career_data.h"
#include "game/frontend/career_screens.h"
#include "game/frontend/control_screen.h"
#include "game/frontend/frontend_globals.h"
#include "game/frontend/memcard_screen.h"
#include "game/frontend/menu_sounds.h"
#include "game/frontend/notice.h"
#include "game/frontend/options_screen.h"
#include "game/frontend/progress_save.h"
#include "game/frontend/screens.h"
#include "game/records/attributes.h"
#include "game/records/race_state.h"
#include "game/sound/audio_memory_manager.h"
#include "game/sound/console_sound_view.h"
#include "platform/libgraph/libgraph.h"
#include "ui/input.h"
#include "ui/progress_bar.h"
#include "ui/resource.h"
#include "ui/screen_manager.h"

FrontendSettings frontendSettings;

namespace {

constexpr int kCreditsScreen = 1;
constexpr int kStartScreen = 33;
constexpr int16_t kSelectButton = 435;
constexpr const char kResourceFile[] = "frontend\\FE_game.exp";

bool g_fontsTried = false;

// The menu fonts are loaded once for the run, the first time a front end opens; a disc without
// them leaves the pointers null (the engine says so once) and the texts unwritten.
void loadFrontendFonts() {
  if (g_fontsTried) return;
  g_fontsTried = true;
  f_fe = ovFontCreateFromFile("frontend\\uni18.fnt", 0);
  fh_fe = ovFontCreateFromFile("frontend\\highligh.fnt", 0);
}

const char* const kRiderNames[7] = {"Corwin Malsted", "Anselm Quarette", "Bram Tosk", "Maximilen Brandoli",
                                    "Ned Halse",      "Wyatt Keelborn",  "Cole Vance"};

void copyName(char* to, size_t size, const char* from) {
  std::strncpy(to, from, size - 1);
  to[size - 1] = '\0';
}

}  // namespace

void frontendStartRun() {
  g_fontsTried = false;
  f_fe = nullptr;
  fh_fe = nullptr;
  frontendResetGlobals();
  startMenusReset();
  trackScreensReset();
  riderBikeReset();
  careerReset();
  careerScreensReset();
  optionsScreenReset();
  audioScreenReset();
  controlScreenReset();
  memcardScreenReset();
  feNoticeReset();
  progressSaveInstall();
}

CFrontend::CFrontend(CGameOptions* options, int startScreen)
    : gameOptions(options), screenId(startScreen), menus_(frontendSettings.menus) {
  loadFrontendFonts();
  if (menus_) {
    startMenus();
    return;
  }
  options->mainVolume = 1.0f;
  options->soundVolume = 0.8f;
  options->engineVolume = 0.8f;
  options->musicVolume = 0.8f;
  options->audioType = 1;
  if (CDemoLoopManager::DLManPtr != nullptr) CDemoLoopManager::DLManPtr->setStartTimer();
  // Without attract mode nobody idles on a menu: the race the command line chose starts at once.
  // Without a demo loop to wait for there is nothing to idle for either.
  if (!frontendSettings.attract || CDemoLoopManager::DLManPtr == nullptr) done = 1;
}

void CFrontend::startMenus() {
  Doneflag = 0;
  Frontend_done = 0;
  GO = gameOptions;
  currentmusic = -1;
  mcpresent = mcswitched = mcformatted = mcfreebytes = -66;
  ovMemCardLock();
  ovDisplayInit(640, 448);
  ovDisplayCreateView2D(&view2d, 0, 0, 640, 448, kOvViewAspect, 1.0f);
  ovSoundSetSpeakerConfig(1);
  ovSoundSetMasterVolume(1.0f);
  feLoadSounds();
  SM_InitSystem(255, SMOSScreenFinder);
  SM_PrepSetResourcePreload(-1);
  SM_RegisterSMOSCallback(SMOSCallback);
  SM_RegisterEventTransCallback(fe_EventCallback);
  SM_SetJoystickThreshold(100);
  // A bar the last visit left (a run stopped before its race) is replaced.
  if (progressbar != nullptr) SM_DestroyProgressBar(progressbar);
  progressbar = SM_InitProgressBar(nullptr, nullptr, 248, 170, 198, 10, 0, 100, 1);
  SM_LoadProgressBarTextures(progressbar, "frontend\\loadscrn\\loadscrn.ps2", "frontend\\loadscrn\\loadbar.ps2");
  int length = 0;
  FrontendData = x_LoadFileLength(kResourceFile, &length);
  if (FrontendData == nullptr) {
    fault = "cannot load the front end's screens 'frontend\\FE_game.exp'";
  } else if (SM_InitResourcePtrSize(FrontendData, 0, static_cast<uint32_t>(length), nullptr) != 1) {
    fault = "the front end's screens 'frontend\\FE_game.exp' are damaged";
  }
  // The resource module owns the image from here, a refused one included.
  FrontendData = nullptr;
  PS2AudioMM = new CPS2AudioMemoryManager;
  PS2MusicPlay = new CPS2SoundView(PS2AudioMM);
  // What the audio screen shows is what plays: its values after a race, the defaults at power-on.
  audioSettingsInForce(gameOptions);
  if (fault != nullptr) {
    x_printf("Frontend: %s\n", fault);
    return;
  }
  SM_ScreenLink(screenId);
  if (CDemoLoopManager::DLManPtr != nullptr) CDemoLoopManager::DLManPtr->setStartTimer();
}

void CFrontend::update() {
  if (!menus_) {
    directUpdate();
    return;
  }
  _input_event event{};
  while (SM_InputGetNextEvent(&event) != 0) {
    SM_TranslateEvent(&event);
    // Select ends the picture's input: what follows it waits for the next picture.
    if (event.GadgetID == kSelectButton) break;
  }
  ovDisplayActivateView(&view2d);
  ovEngineBeginFrame();
  ovDisplayActivateView(&view2d);
  SM_SendMessage(SM_GetCurScreen(), SM_MSG_SYNC, 0, 0, 0);
  SM_Render();
  feDrawNotice();
  ovEngineEndFrame();
  ovSoundMaintenance();
  ovControlMaintenance();
  SM_InputCheckDevices();
  SM_ManageResource();
  Frontend_done = static_cast<int8_t>(Doneflag);
  if (CDemoLoopManager::getDemoLoopState() != DL_DISABLED && CDemoLoopManager::DLManPtr != nullptr)
    Frontend_done = static_cast<int8_t>(CDemoLoopManager::DLManPtr->updateDemoLoopManager());
}

void CFrontend::directUpdate() {
  static _ov_view screen{};
  ovEngineBeginFrame();
  ovControlMaintenance();
  ovSoundMaintenance();
  ovDisplayCreateView2D(&screen, 0, 0, static_cast<uint16_t>(ovDisplayGetXRes()),
                        static_cast<uint16_t>(ovDisplayGetYRes()), kOvViewAspect, 0.3f);
  ovDisplayActivateView(&screen);
  CDemoLoopManager* demo = CDemoLoopManager::DLManPtr;
  // The credits scroll past at once; the demo loop still holds them for its 7 s.
  const bool credits = CDemoLoopManager::getDemoLoopState() == DL_CREDITS;
  if (screenId == kCreditsScreen && credits) demo->setCreditsDone();
  if (demo->updateDemoLoopManager() == 1) done = 1;
  // Leaving the credits the demo loop links to the start screen.
  if (credits && CDemoLoopManager::getDemoLoopState() == DL_FRONT_END) screenId = kStartScreen;
  ovEngineEndFrame();
}

void CFrontend::directHandOff() {
  const FrontendSettings& s = frontendSettings;
  CGameOptions* options = gameOptions;
  // A run without attract mode is played, not watched: the demo loop stays off, so that the
  // race ends by the pad (and demoMode is cleared, the race being the player's).
  if (!s.attract) CDemoLoopManager::setDemoLoopState(DL_DISABLED);
  // A demo race keeps the world the demo loop chose.
  if (options->demoMode == 0) {
    copyName(options->WorldFile, sizeof options->WorldFile, s.worldFile);
    options->trackType = s.trackType;
  }
  options->timeOrLap = s.seconds > 0 ? 0 : 1;
  options->duration = s.seconds > 0 ? s.seconds : s.laps;
  options->numHumanPlayers = s.players;
  options->cpuRiders = s.cpuRiders;
  for (int p = 0; p < 2; ++p) {
    options->rider[p] = s.rider[p];
    options->bike[p] = s.bike[p];
  }
  options->difficulty = s.difficulty;
  options->soundVolume = s.soundVolume;
  options->engineVolume = s.engineVolume;
  options->musicVolume = s.musicVolume;
  options->isCareer = 0;
  x_printf("Frontend done, sending WorldFile %s.\n", options->WorldFile);
}

CFrontend::~CFrontend() {
  if (!menus_) {
    directHandOff();
    return;
  }
  ovMemCardUnlock();
  if (PS2MusicPlay != nullptr) PS2MusicPlay->pauseMusic(true);
  for (int i = 0; i < 5; ++i) sceGsSyncV(0);
  if (fault == nullptr && CDemoLoopManager::getDemoLoopState() == DL_DISABLED) setupGameOptions(gameOptions);
  ovEngineBeginFrame();
  ovEngineEndFrame();
  if (fault == nullptr) x_printf("Frontend done, sending WorldFile %s.\n", fn);
  SM_KillSystem();
  SM_KillResource();
  delete PS2MusicPlay;
  PS2MusicPlay = nullptr;
  delete PS2AudioMM;
  PS2AudioMM = nullptr;
  feFreeSounds();
  // No race follows a visit that did not finish: the bar it left up goes with it.
  if ((Frontend_done == 0 || fault != nullptr) && progressbar != nullptr) {
    SM_DestroyProgressBar(progressbar);
    progressbar = nullptr;
  }
}

void CFrontend::setupGameOptions(CGameOptions* options) {
  std::memcpy(fn + 3, ".bin", 5);
  copyName(options->WorldFile, sizeof options->WorldFile, fn);
  options->trackType = static_cast<TrackType>(trackx);
  options->numHumanPlayers = playerx;
  options->difficulty = diffx;
  const int d = durx >= 0 && durx < 5 ? durx : 0;
  options->duration = timeOrLapx == 1 ? lapRemap[d] : timeRemap[d];
  options->cpuRiders = cpux ^ 1;
  options->catchUp = catchupx;
  options->timeOrLap = timeOrLapx;
  options->presetHumanControls[0] = preset[0];
  options->presetHumanControls[1] = preset[1];
  options->isCareer = inCareer ? 1 : 0;
  // A career race takes its racers' names from the slot's standings; a single race the player,
  // then the seven riders of the field.
  static char names[8][sizeof CareerData::players::name];
  const CareerData* career = inCareer ? careerSlot() : nullptr;
  // The career rider's skills go with a career race (the race gives them to that rider alone); any other race
  // carries zeros.
  for (uint32_t& stat : options->careerRiderStats) stat = 0;
  if (career != nullptr) {
    options->careerRiderStats[CAREER_STAT_JUMPING] = career->Jumping;
    options->careerRiderStats[CAREER_STAT_CORNERING] = career->Cornering;
    options->careerRiderStats[CAREER_STAT_STABILITY] = career->Stability;
    options->careerRiderStats[CAREER_STAT_STUNT] = career->Stunt;
  }
  for (int i = 0; i < 8; ++i) {
    if (career != nullptr) {
      std::memcpy(names[i], career->player[i].name, sizeof names[i]);
      names[i][sizeof names[i] - 1] = '\0';
    } else {
      copyName(names[i], sizeof names[i], i == 0 ? "Human Player" : kRiderNames[i - 1]);
    }
  }
  for (int i = 0; i < 8; ++i) options->sInfo[i].name = names[i];
  for (int i = 0; i < playerx && i < 2; ++i) {
    options->rider[i] = riderx[i];
    options->bike[i] = bikex[i];
  }
}
