// The race's shared state that the bikes read, declared below them so that a
// bike links without the race object: the CQmGame statics (the bikes by
// racer, the racer count, the detail level, the options record), the race
// clock `globalTime`, the demo loop's state and the race-scoped latch of the
// first finisher's parking. The race object defines its functions elsewhere
// and fills these; until it does a test or tool sets them by hand.
#pragma once

#include <cstdint>

#include "game/records/game_options.h"

class PhysBike;

enum Performance : int32_t {
  PERFORMANCE_VERY_FAST = 0,
  PERFORMANCE_FAST = 1,
  PERFORMANCE_NORMAL = 2,
  PERFORMANCE_SLOW = 3,
  PERFORMANCE_VERY_SLOW = 4
};

class CQmGame {
 public:
  static PhysBike* bike[8];          // by racer index, human racers first; not owned
  static uint32_t numOfTotalRacers;  // racers in this race
  static uint32_t numOfHumanRacers;
  static int32_t performance;        // a Performance level
  static CGameOptions* gameOptions;  // the race's options record (the global one)

  // Race set-up: forgets what the previous race latched (the finish parking).
  static void clearRaceLatches();
  // True once per race: for the first bike that reaches the race's last lap.
  static bool takeFirstFinisherParking();

 private:
  static bool firstFinisherParked;
};

// The race clock (s): 0 at race construction, advanced one half-step at a time.
extern float globalTime;

enum DLState_Enum : int32_t { DL_FRONT_END = 0, DL_IN_GAME = 1, DL_CREDITS = 2, DL_DISABLED = 3 };

// The demo loop's state; here it starts switched off (the race's demo loop
// manager replaces this stand-in).

class CDemoLoopManager {
 public:
  static int32_t getDemoLoopState() { return demoLoopState; }
  static void setDemoLoopState(int32_t state) { demoLoopState = state; }

 private:
  static int32_t demoLoopState;
};
