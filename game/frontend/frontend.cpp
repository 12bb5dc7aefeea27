#include "game/frontend/frontend.h"

#include <cstring>

#include "engine/base/device_table.h"
#include "engine/frame/display_env.h"
#include "engine/frame/frame.h"
#include "engine/frame/view.h"
#include "engine/input/control.h"
#include "engine/sound/sound.h"
#include "engine/text/font.h"
#include "game/records/race_state.h"

FrontendSettings frontendSettings;
bool inCareer = false;
_font* f_fe = nullptr;

namespace {

constexpr int kCreditsScreen = 1;
constexpr int kStartScreen = 33;

bool g_fontTried = false;

// The font is loaded once for the run, the first time a front end opens; a disc without it leaves
// f_fe null (the engine says so once) and the captions unwritten.
void loadFrontendFont() {
  if (g_fontTried) return;
  g_fontTried = true;
  f_fe = ovFontCreateFromFile("frontend\\uni18.fnt", 0);
}

// The full-screen 2D view the demo loop's captions are drawn into.
_ov_view g_screen{};

}  // namespace

void frontendStartRun() {
  g_fontTried = false;
  f_fe = nullptr;
}

CFrontend::CFrontend(CGameOptions* options, int screenId) : options(options), screenId(screenId) {
  options->mainVolume = 1.0f;
  options->soundVolume = 0.8f;
  options->engineVolume = 0.8f;
  options->musicVolume = 0.8f;
  options->audioType = 1;
  if (CDemoLoopManager::DLManPtr != nullptr) CDemoLoopManager::DLManPtr->setStartTimer();
  loadFrontendFont();
  // Without attract mode nobody idles on a menu: the race the command line chose starts at once.
  // Without a demo loop to wait for there is nothing to idle for either.
  if (!frontendSettings.attract || CDemoLoopManager::DLManPtr == nullptr) done = 1;
}

void CFrontend::update() {
  ovEngineBeginFrame();
  ovControlMaintenance();
  ovSoundMaintenance();
  ovDisplayCreateView2D(&g_screen, 0, 0, static_cast<uint16_t>(ovDisplayGetXRes()),
                        static_cast<uint16_t>(ovDisplayGetYRes()), kOvViewAspect, 0.3f);
  ovDisplayActivateView(&g_screen);
  CDemoLoopManager* demo = CDemoLoopManager::DLManPtr;
  // The credits scroll past at once; the demo loop still holds them for its 7 s.
  const bool credits = CDemoLoopManager::getDemoLoopState() == DL_CREDITS;
  if (screenId == kCreditsScreen && credits) demo->setCreditsDone();
  if (demo->updateDemoLoopManager() == 1) done = 1;
  // Leaving the credits the demo loop links to the start screen.
  if (credits && CDemoLoopManager::getDemoLoopState() == DL_FRONT_END) screenId = kStartScreen;
  ovEngineEndFrame();
}

CFrontend::~CFrontend() {
  const FrontendSettings& s = frontendSettings;
  // A run without attract mode is played, not watched: the demo loop stays off, so that the
  // race ends by the pad (and demoMode is cleared, the race being the player's).
  if (!s.attract) CDemoLoopManager::setDemoLoopState(DL_DISABLED);
  // A demo race keeps the world the demo loop chose.
  if (options->demoMode == 0) {
    std::memcpy(options->WorldFile, s.worldFile, sizeof options->WorldFile);
    options->WorldFile[sizeof options->WorldFile - 1] = '\0';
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
