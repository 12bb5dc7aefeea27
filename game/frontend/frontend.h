// The front end between races: CFrontend runs the menus one picture per
// update until the loading screen is reached (or the demo loop starts a demo
// race), and its destructor hands the choices to the race through the
// options record.
//
// When the command line sets the race (FrontendSettings::menus false, the
// default) each visit is a direct hand-off instead: no menus, the command
// line's settings go to the race at once (or, in attract mode, the visit
// idles so that the demo loop runs).
#pragma once

#include <cstdint>

#include "engine/frame/view.h"
#include "game/records/frontend_shared.h"
#include "game/records/game_options.h"

struct _progressBar;

// What the command line chose for every race of the run.
struct FrontendSettings {
  char worldFile[24] = "i04.bin";
  TrackType trackType = TRACKTYPE_INDOOR;
  int32_t laps = 3;
  int32_t seconds = 0;  // > 0: a time race of that many seconds
  int32_t players = 1;
  int32_t cpuRiders = 1;
  int32_t rider[2] = {0, 1};
  int32_t bike[2] = {0, 1};
  int32_t difficulty = 0;
  bool attract = false;  // idle on the start screen: the demo loop runs
  float soundVolume = 0.8f, engineVolume = 0.8f, musicVolume = 0.8f;  // the audio screen's, 0-1
  bool menus = false;    // run the menus (no race setting came from the command line)
};
extern FrontendSettings frontendSettings;

class CFrontend {
 public:
  CFrontend(CGameOptions* options, int startScreen);
  ~CFrontend();
  CFrontend(const CFrontend&) = delete;
  CFrontend& operator=(const CFrontend&) = delete;
  void update();
  // The hand-off: the menu choices into `options`.
  static void setupGameOptions(CGameOptions* options);

  int8_t Frontend_done = 0;  // set when the front end has finished
  int8_t& done = Frontend_done;
  _progressBar* pb = nullptr;  // unused: the bar is the global `progressbar`
  char fnx[13] = {};           // unused: the name is the global `fn`
  _ov_view view2d{};
  CGameOptions* gameOptions;
  int32_t screenId;  // the screen the visit opened on
  // Why the menus could not start (the screen resource file missing or refused); null when they did.
  const char* fault = nullptr;

 private:
  void startMenus();
  void directUpdate();
  void directHandOff();
  bool menus_ = false;
};

// A new run on a freshly started engine: the next front end loads the fonts again and every menu
// starts as at power-on.
void frontendStartRun();
