// One picture of a race: input, computer riders, two half-steps of the
// model, sound, race positions, the detail level, drawing, the race-end rule,
// track progress and the race clock.
#include "engine/frame/display_env.h"
#include "engine/frame/engine_state.h"
#include "engine/frame/frame.h"
#include "engine/frame/prim.h"
#include "game/ai/ai_interface.h"
#include "game/bike/phys_bike.h"
#include "game/model/model.h"
#include "game/model/race_hooks.h"
#include "game/model/timer.h"
#include "game/particles/particle_system.h"
#include "game/race/game_end.h"
#include "game/race/game_start.h"
#include "game/race/pause.h"
#include "game/race/race.h"
#include "game/race/race_controller.h"
#include "game/records/race_state.h"
#include "game/records/race_stats.h"
#include "game/render/camera.h"
#include "game/render/view_3d.h"
#include "game/sound/console_sound_view.h"
#include "platform/kernel/timing_zones.h"

bool raceCpuTimeMeasured = false;
float raceFixedCpuTime = 0.0f;

float raceCpuTime() { return raceCpuTimeMeasured ? ovEngineGetCpuTime() : raceFixedCpuTime; }

namespace {

// The model reads the pause through its hooks: a paused race steps no physics
// and updates no object but the pause object, so the bikes stand still.
void shareThePause() {
  raceHooks.pauseSwitch = CPauseObj::pauseSwitch;
  raceHooks.pauseDraw = static_cast<uint8_t>(CPauseObj::pauseDraw);
}

}  // namespace

void CGlobalTime::updateGlobalTime() {
  if (CPauseObj::pauseSwitch != 1) globalTime += 0.01667f;
}

uint32_t CQmGame::updateGame() {
  CTimer::getTimerPtr();
  ++Framecounter;
  ovEngineSetFrustumXY(320.0f, 260.0f);
  ovEngineSetMaxFPS(1);

  // First half-step: every pad, the computer riders, the model, sound, the clock.
  packets.clear();
  for (uint32_t i = 0; i < numOfTotalRacers && i < 2; ++i)
    if ((whoControls[i] == 0 || whoControls[i] == 2) && controller[i] != nullptr) controller[i]->ProcessInput(packets);
  {
    const TimingZoneScope zone(TimingZone::Ai);
    ProcessSomeAI();
  }
  model->processPackets(packets, 0.0f);
  shareThePause();
  model->update(globalTime);
  if (sndView != nullptr) {
    const TimingZoneScope zone(TimingZone::Sound);
    sndView->render();
    if (CPauseObj::pauseSwitch != 1) sndView->update(globalTime);
  }
  CGlobalTime::updateGlobalTime();

  // Second half-step: only the pads of the racers the players ride.
  packets.clear();
  for (uint32_t i = 0; i < numOfTotalRacers && i < 2; ++i)
    if (whoControls[i] == 0 && controller[i] != nullptr) controller[i]->ProcessInput(packets);
  model->processPackets(packets, 0.0f);
  shareThePause();
  model->update(globalTime);

  ovEngineSetMaxFPS(1);
  if (gameStart != nullptr && gameStart->gameStartData.gameStarted && performance < PERFORMANCE_SLOW &&
      Framecounter % 15 == 0)
    CStats::updateRacePosition();

  {
    const TimingZoneScope renderZone(TimingZone::Render);
    ovEngineBeginFrame();
    if (Framecounter >= 6) {
      // The depth buffer cleared as a frame buffer, the whole display: in split
      // screen the first view is only the top band.
      ovFrameFBP = 0x8c;
      ovDisplayClearFrameBuffer(nullptr, 0);
      ovFrameFBP = 0;
    }
    setPerformance(Framecounter >= 181 ? raceCpuTime() : 0.0f);
    if (Framecounter >= 5) {
      for (uint32_t p = 0; p < numOfHumanRacers; ++p) {
        view[p]->update(0.0f);
        view[p]->render();
        if (p + 1 < numOfHumanRacers) ovPrimSendBuffers();
      }
    } else {
      ovDisplayActivateView(&view[0]->_view3d);
    }
    ovEngineEndFrame();
  }

  checkGameOver();
  for (uint32_t i = 0; i < numOfTotalRacers; ++i)
    if ((i & 1u) == (Framecounter & 1u) && control[i] != nullptr && bike[i] != nullptr)
      control[i]->advanceWayPos(*bike[i]);
  CGlobalTime::updateGlobalTime();
  if (Framecounter == 5) ovDisplayEnableDisplay();

  uint32_t result = 0;
  CPauseObj* pause = pauseModel;
  if (gameEnd != nullptr && gameEnd->getGameEnded()) {
    result = 1;
  } else if (CDemoLoopManager::getDemoLoopState() != DL_DISABLED) {
    result = CDemoLoopManager::DLManPtr != nullptr ? CDemoLoopManager::DLManPtr->updateDemoLoopManager() : 0;
  } else if (pause != nullptr && pause->pauseObjData.exitGame == 1) {
    gameOptions->gameEndState = GAME_END_RACE_QUIT;
    result = 1;
  } else if (pause != nullptr && pause->pauseObjData.exitGame == 2) {
    gameOptions->gameEndState = GAME_END_RACE_FINISHED;
    result = 1;
  } else if (pause != nullptr && pause->pauseObjData.restartGame != 0) {
    result = 2;
  }
  lastResult = result;
  return result;
}

void CQmGame::ProcessSomeAI() {
  ++frameStripe;
  if (gameStart == nullptr) return;
  const float t = gameStart->getRelativeTime();
  int32_t stride;
  switch (performance) {
    case PERFORMANCE_VERY_FAST:
    case PERFORMANCE_FAST:
      stride = 1;
      break;
    case PERFORMANCE_NORMAL:
    case PERFORMANCE_SLOW:
      stride = 2;
      break;
    case PERFORMANCE_VERY_SLOW:
      stride = 4;
      break;
    default:
      stride = 8;
      break;
  }
  for (uint32_t i = 0; i < numOfTotalRacers; ++i) {
    if (whoControls[i] != 1 && whoControls[i] != 2) continue;
    const float due = CGameStart::BOOST_START_TIME + 0.05f + 0.2f * (static_cast<float>(i) - 2.0f);
    if (t > due && frameStripe % stride == static_cast<int32_t>(i) % stride && control[i] != nullptr)
      control[i]->processAI(packets, stride);
  }
}

void CQmGame::setPerformance(float cpuSeconds) {
  performanceHistory[performanceHistoryId] = cpuSeconds;
  if (++performanceHistoryId >= 10) performanceHistoryId = 0;
  float worst = 0.0f;
  for (float t : performanceHistory)
    if (t > worst) worst = t;
  if (worst < 0.024f)
    performance = PERFORMANCE_VERY_FAST;
  else if (worst < 0.027f)
    performance = PERFORMANCE_FAST;
  else if (worst < 0.029f)
    performance = PERFORMANCE_NORMAL;
  else if (worst < 0.031f)
    performance = PERFORMANCE_SLOW;
  else if (worst < 0.033f)
    performance = PERFORMANCE_VERY_SLOW;
}

void CQmGame::checkGameOver() {
  if (gameEnd == nullptr || gameEnd->getGameEndInited()) return;
  // The statistics' race time runs from the race's construction until the
  // gate sets its start: a short time race would be over in the countdown,
  // its end screen taking the pad before the gate hands it back to the bike.
  if (gameStart == nullptr || !gameStart->gameStartData.gameStarted) return;
  for (uint32_t p = 0; p < numOfHumanRacers && p < numOfTotalRacers; ++p) {
    PhysBike* b = bike[p];
    if (b == nullptr) continue;
    const bool finished = gameOptions->timeOrLap == 0
                              ? b->bikeStats.raceTime >= static_cast<float>(gameOptions->duration)
                              : b->curLap >= gameOptions->duration;
    if (!finished) continue;
    gameEnd->initEndGameStats();
    whoControls[p] = 2;
    b->isCPU = 1;
    // The table covers both players' views: neither player's panels stay over it.
    allHudsOff();
    if (trackCamID != -1 && trackCam != nullptr) followWithTrackCamera(p);
  }
}
