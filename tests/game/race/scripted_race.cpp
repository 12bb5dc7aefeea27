#include "scripted_race.h"

#include <cstring>

#include "engine/base/clock.h"
#include "game/frontend/frontend.h"
#include "game/records/race_state.h"

RaceScript& raceScript() {
  static RaceScript script;
  return script;
}

namespace {
// The built race of the live CQmGame (the loop builds one at a time).
size_t g_current = 0;
}  // namespace

CGame::CGame() {}

// The index is taken before the append, so it names both this race's record and its script entry.
// A fault is only stored; the record exists either way.
CQmGame::CQmGame(CGameOptions* options, void* commonMaster, uint32_t restart) {
  RaceScript& s = raceScript();
  g_current = s.built.size();
  BuiltRace built;
  built.restart = restart;
  built.commonMaster = commonMaster;
  built.options = *options;
  s.built.push_back(built);
  restarting = restart;
  if (g_current < s.races.size() && s.races[g_current].fault) fault = "cannot load the world 'WORLD\\x99.bin'";
}

CQmGame::~CQmGame() { raceScript().built[g_current].destroyed = true; }

uint32_t CQmGame::updateGame() {
  RaceScript& s = raceScript();
  BuiltRace& built = s.built[g_current];
  // Counted before the comparison: with an entry of 3 pictures, calls 1 and 2 return 0 and call 3
  // returns the result.
  ++built.pictures;
  if (g_current >= s.races.size()) return 0;
  const ScriptedRaceEntry& entry = s.races[g_current];
  if (built.pictures < entry.pictures) return 0;
  inCareer = entry.career;
  if (entry.demoState >= 0) CDemoLoopManager::setDemoLoopState(entry.demoState);
  lastResult = entry.result;
  return entry.result;
}

bool writeRaceResults(const char* path, const CGameOptions&, uint32_t) {
  RaceScript& s = raceScript();
  s.resultsPaths.emplace_back(path);
  if (!s.built.empty() && !s.built[g_current].destroyed) s.built[g_current].resultsWritten = true;
  return !s.failResults;
}

CDemoLoopManager::CDemoLoopManager() {
  DLManPtr = this;
  startTime = x_GetTime();
  raceScript().managerAlive = true;
}

CDemoLoopManager::~CDemoLoopManager() {
  DLManPtr = nullptr;
  raceScript().managerAlive = false;
}

void CDemoLoopManager::setStartTimer() {
  RaceScript& s = raceScript();
  // Only the first call takes the snapshot, so later front ends cannot overwrite it.
  if (s.startTimerCalls++ == 0) {
    s.stateAtFirstStartTimer = getDemoLoopState();
    s.worldAtFirstStartTimer = ::gameOptions.WorldFile;
    s.typeAtFirstStartTimer = ::gameOptions.trackType;
  }
  startTime = x_GetTime();
}

uint32_t CDemoLoopManager::updateDemoLoopManager() {
  RaceScript& s = raceScript();
  s.creditsDoneCalls += creditsDone != 0;
  creditsDone = 0;
  // The count is already 1 on the first call, so a limit of 0 never matches; a limit of 3 switches
  // on the third call alone.
  if (++s.demoCalls != s.demoSwitchAfter) return 0;
  std::strncpy(::gameOptions.WorldFile, s.demoWorld.c_str(), sizeof ::gameOptions.WorldFile - 1);
  ::gameOptions.trackType = TRACKTYPE_BAJA;
  ::gameOptions.demoMode = 1;
  return 1;
}

TrackType CDemoLoopManager::getWorldType(Worlds_Enum world) { return world == I04 ? TRACKTYPE_INDOOR : TRACKTYPE_BAJA; }

const char* CDemoLoopManager::getWorldString(Worlds_Enum world) { return world == I04 ? "i04.bin" : "b01.bin"; }
