// A race and a demo-loop manager that follow a script, for the tests of the
// program's top-level loop: the loop's own code (game/program/main_loop.cpp) and
// the front-end stand-in are linked against these in place of the real race,
// so that each way a race can end is one line of a table.
//
// Each race built takes the next entry of `races`: it runs `pictures` calls of
// updateGame returning 0, then, before returning `result`, sets the career flag
// and the demo loop's state as the entry says. A race built past the end of the
// script never ends by itself. The demo-loop manager's updateDemoLoopManager
// returns 1 on its `demoSwitchAfter`-th call (0: never) and, when it does, writes
// `demoWorld` into the options as a demo race's world with demoMode 1.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/records/game_options.h"

struct ScriptedRaceEntry {
  int pictures = 1;
  uint32_t result = 1;
  bool career = false;
  int32_t demoState = -1;  // a DLState_Enum to set at the end, -1: leave it
  bool fault = false;      // the race cannot be built
};

// What a race saw when it was built, and what happened to it.
struct BuiltRace {
  uint32_t restart = 0;
  void* commonMaster = nullptr;
  CGameOptions options{};  // a copy at construction
  int pictures = 0;
  bool destroyed = false;
  bool resultsWritten = false;  // a results block was written while it still existed
};

struct RaceScript {
  std::vector<ScriptedRaceEntry> races;
  std::vector<BuiltRace> built;
  int demoSwitchAfter = 0;
  int demoCalls = 0;
  std::string demoWorld = "b03.bin";
  int startTimerCalls = 0;
  int32_t stateAtFirstStartTimer = -99;  // the demo loop's state when the first front end opened
  std::string worldAtFirstStartTimer;
  TrackType typeAtFirstStartTimer = TRACKTYPE_BAJA;
  int creditsDoneCalls = 0;
  std::vector<std::string> resultsPaths;
  bool managerAlive = false;
  bool failResults = false;
};

// The script of the running test; reset it in SetUp.
RaceScript& raceScript();
