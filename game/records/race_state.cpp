/*
 * Gives the race's class-wide state its start values, so that code can read it before a race
 * object exists: pointers are null and object ids -1, which means none. The few functions here
 * guard two pieces of that state: a latch that lets one bike per race take the finish parking, and
 * the demo state, which is tied to the options record.
 */
#include "game/records/race_state.h"

CGameStart* CQmGame::gameStart = nullptr;
uint32_t CQmGame::numOfTotalRacers = 0;
uint32_t CQmGame::numOfHumanRacers = 0;
float CQmGame::startSplineTime = 0.1f;
float CQmGame::orthogDist = 0.0f;
int32_t CQmGame::splitScreen = 0;
int32_t CQmGame::performance = PERFORMANCE_VERY_FAST;
float CQmGame::performanceHistory[10] = {};
int32_t CQmGame::performanceHistoryId = 0;
void* CQmGame::masterFileWorld = nullptr;
uint64_t CQmGame::masterFileWorldSize = 0;
void* CQmGame::masterFileAudio = nullptr;
void* CQmGame::masterFileCommonObjects = nullptr;
void* CQmGame::masterHiResBike = nullptr;
void* CQmGame::masterHiResRider = nullptr;
CPS2AudioMemoryManager* CQmGame::pAmm = nullptr;
CMixer* CQmGame::pcmMixer = nullptr;
CMixer* CQmGame::raxMixer = nullptr;
CFileManager* CQmGame::fileManager = nullptr;
PhysBike* CQmGame::bike[8] = {};
int32_t CQmGame::bikeId[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
// The leading colons pick the global record; without them the name would be this member itself.
CGameOptions* CQmGame::gameOptions = &::gameOptions;
C3DView** CQmGame::view = nullptr;
CTrackCamera* CQmGame::trackCam = nullptr;
CPS2SoundView* CQmGame::sndView = nullptr;
float CQmGame::engineVol = 0.0f, CQmGame::checkpointVol = 0.0f, CQmGame::collisionVol = 0.0f,
      CQmGame::landingVol = 0.0f, CQmGame::announcerVol = 0.0f, CQmGame::crowdVol = 0.0f,
      CQmGame::announcerFreq = 0.0f, CQmGame::crowdFreq = 0.0f, CQmGame::musicVol = 0.0f, CQmGame::sfxVol = 0.0f;
bool CQmGame::musicOn = false;
int32_t CQmGame::pauseId = -1;
CQMGameController* CQmGame::controller[2] = {};
bool CQmGame::firstFinisherParked = false;

int32_t framesDropped = 0;
float globalTime = 0.0f;
uint32_t Framecounter = 0;

CDemoLoopManager* CDemoLoopManager::DLManPtr = nullptr;
int32_t CDemoLoopManager::demoLoopState = DL_DISABLED;

void CQmGame::clearRaceLatches() { firstFinisherParked = false; }

bool CQmGame::takeFirstFinisherParking() {
  // The first call after clearRaceLatches gets true, later ones false until it runs again.
  if (firstFinisherParked) return false;
  firstFinisherParked = true;
  return true;
}

void CDemoLoopManager::setDemoLoopState(int32_t state) {
  demoLoopState = state;
  // Entering another state leaves demoMode as it was.
  if (state == DL_DISABLED) ::gameOptions.demoMode = 0;
}
