// The program's top level after the engine and the sound library are up: the
// audio-memory module, the run's static objects (the demo-loop manager, the
// resource stores' capacities), the default world, the common master file,
// then the loop that alternates between the front end and a race, handing
// over through `gameOptions`, `gameState`, `inCareer` and the demo loop.
//
// Every picture of the run, the front end's and the race's alike, is counted
// and offered to MainLoopOptions::keepRunning first; a run stopped inside a
// race tears the race down as a finished one is (results block included), so
// its files are whole. The memory and soak lines go to the console (x_printf);
// the program's own complaints go to stderr.
//
// Not here: the boot, the engine limits and start, the sound start-up and the
// program's option files (game/program/qmrace.cpp), what a race does (game/race/race.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "game/records/frontend_shared.h"
#include "game/records/race_state.h"

enum GameState : int32_t { GAMESTATE_FRONTEND = 0, GAMESTATE_GAME = 1 };

// The run's globals: what to run next (a GameState) and the demo-loop manager (built at start-up,
// after the heap exists; DLManPtr names it). The loading bar the front end leaves up for the race
// is `progressbar` (frontend_shared.h).
extern int32_t gameState;
extern std::optional<CDemoLoopManager> DLManager;

// Step 3 of the start-up: the game's engine limits, then the engine (heap, display, DMA, pads,
// ...) with the program's arguments; pictures paced to one per two blanks.
void mainLoopStartEngine(int argc, char** argv);

// Step 2 of the start-up: the race settings' defaults, before the engine starts (one player,
// three laps, riders and bikes 0 and 1, difficulty 0, computer riders on).
void mainLoopSetDefaults();

struct MainLoopOptions {
  // Whether the picture numbered `picture` (from 0, over the whole run) runs; null: every one.
  bool (*keepRunning)(int picture) = nullptr;
  // > 0: the run ends (status 0) right after this many races have returned to the front end.
  int races = 0;
  // Each race's results block is appended here before the race is torn down; null: none.
  const char* resultsPath = nullptr;
  // The name the user gave the results file, for messages; null: resultsPath.
  const char* resultsName = nullptr;
  // The soak log (docs/formats.md): after each soak line one line is written here and flushed;
  // null: none. `soakLogName` names it when a line cannot be written (the run then ends with 1).
  std::FILE* soakLog = nullptr;
  const char* soakLogName = nullptr;
};

// The soak log's line for the soak count `count` after `pictures` pictures of the run, with the
// world of the race that has just ended (gameOptions) and the memory as it stands now, '\n' ended:
// count, world file, engine heap used, free and largest free bytes, used blocks, host bytes in
// use, pictures, tab-separated.
std::string soakLogLine(int count, int pictures);

// Runs the start-up from the audio-memory module on and then the loop. The program's status:
// 0 when the run was stopped (keepRunning, the race count), 1 when the common master file, the
// front end's screen resource file or a race's world could not be loaded or a results block or
// soak log line could not be written, -1 when the sound processor refused a call before a front end
// (silently, as the console did).
int runMainLoop(const MainLoopOptions& options);

// The front-end screen the next front end opens on: 34 at power-on, then the one chosen after
// the last race that did not restart (5 career, 32 main menu, 1 credits, 33 start screen).
int32_t mainLoopNextScreen();
