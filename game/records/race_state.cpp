#include "game/records/race_state.h"

PhysBike* CQmGame::bike[8] = {};
uint32_t CQmGame::numOfTotalRacers = 0;
uint32_t CQmGame::numOfHumanRacers = 0;
int32_t CQmGame::performance = PERFORMANCE_VERY_FAST;
CGameOptions* CQmGame::gameOptions = &::gameOptions;
bool CQmGame::firstFinisherParked = false;

float globalTime = 0.0f;
int32_t CDemoLoopManager::demoLoopState = DL_DISABLED;

void CQmGame::clearRaceLatches() { firstFinisherParked = false; }

bool CQmGame::takeFirstFinisherParking() {
  if (firstFinisherParked) return false;
  firstFinisherParked = true;
  return true;
}
