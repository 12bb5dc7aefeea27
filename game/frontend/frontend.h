// The front end between races. Until the menus land this is a stand-in: it
// takes the race settings of the command line (FrontendSettings), ends at
// once (or, in attract mode, idles as the start screen so that the demo
// loop runs), and its destructor writes the settings into the options.
#pragma once

#include <cstdint>

#include "game/records/game_options.h"

struct _font;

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
};
extern FrontendSettings frontendSettings;

class CFrontend {
 public:
  CFrontend(CGameOptions* options, int screenId);
  ~CFrontend();
  CFrontend(const CFrontend&) = delete;
  CFrontend& operator=(const CFrontend&) = delete;
  void update();

  int8_t done = 0;  // set when the front end has finished
  CGameOptions* options;
  int32_t screenId;
};

// A new run on a freshly started engine: the next front end loads its font again.
void frontendStartRun();

extern bool inCareer;
extern _font* f_fe;  // the front end's font ("frontend\uni18.fnt"), also the demo loop's captions
