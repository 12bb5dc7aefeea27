// The race end: the menu object that hands the player's choice to the pause
// object, and the view object that holds the race-end state. The screen's
// images, fonts and drawing come with the race end screen; until then it
// draws nothing.
#include "game/race/game_end.h"

#include <cstdio>

#include "game/bike/phys_bike.h"
#include "game/model/model.h"
#include "game/race/pause.h"
#include "game/race/race_controller.h"
#include "game/records/race_state.h"

char EGMenuString[2][30] = {};

namespace {

constexpr int32_t bit(pauseActions a) { return 1 << a; }

}  // namespace

CGameEndObj::CGameEndObj(int pauseID) : pauseID(pauseID) {
  const bool career = CQmGame::gameOptions != nullptr && CQmGame::gameOptions->isCareer != 0;
  std::snprintf(EGMenuString[0], sizeof EGMenuString[0], "%s", career ? "Continue" : "Quit To Main");
  std::snprintf(EGMenuString[1], sizeof EGMenuString[1], "Restart Race");
}

void CGameEndObj::doAction(const CPacket& packet, float) {
  if (endGameMaxSelections <= 0) return;
  if (packet._action & bit(PAUSEACTION_LEFT)) {
    currentSelected = currentSelected <= 0 ? endGameMaxSelections - 1 : currentSelected - 1;
  } else if (packet._action & bit(PAUSEACTION_RIGHT)) {
    ++currentSelected;
    if (currentSelected >= endGameMaxSelections) currentSelected = 0;
  }
  if ((packet._action & bit(PAUSEACTION_CONFIRM)) && (endGameMode == 4 || endGameMode == 2 || endGameMode == 1)) {
    CModel* model = CModel::modelPtr;
    auto* pause = model != nullptr ? dynamic_cast<CPauseObj*>(model->getObject(pauseID)) : nullptr;
    if (pause == nullptr) return;
    // Both "Quit To Main" and "Continue" end the race as finished.
    if (currentSelected == 1)
      pause->pauseObjData.restartGame = 1;
    else if (currentSelected == 0)
      pause->pauseObjData.exitGame = 2;
  }
}

CGameEnd::CGameEnd(_ov_view* view, void* commonMaster, int* bikeIDs, int gameEndObjId, int hudId)
    : C3DViewObject(gameEndObjId, -1), _gameEndView(view), hud_id(hudId) {
  (void)commonMaster;
  const uint32_t racers = CQmGame::numOfTotalRacers < 8 ? CQmGame::numOfTotalRacers : 8;
  for (uint32_t i = 0; i < 8; ++i) gameEndData.bikeIDs[i] = bikeIDs != nullptr && i < racers ? bikeIDs[i] : -1;
}

void CGameEnd::setGameEndInited(unsigned on) {
  CQMGameController* controller = CQmGame::controller[0];
  if (on != 0) {
    gameEndData.gameEndOnOff = 1;
    gameEndData.gameOver = 0;
    if (controller != nullptr) {
      // The pad now drives the race-end menu.
      controller->setState(STATE_ENDGAME);
      gameEndData.oldActiveObj = controller->_activeObject;
      controller->_activeObject = modelObjectId;
    }
    CGameOptions* options = CQmGame::gameOptions;
    const uint32_t racers = CQmGame::numOfTotalRacers < 8 ? CQmGame::numOfTotalRacers : 8;
    for (uint32_t i = 0; options != nullptr && i < racers; ++i) {
      PhysBike* b = CQmGame::bike[i];
      if (b == nullptr) continue;
      options->sInfo[i].riderPos = b->bikeStats.getRacePosition();
      options->sInfo[i].isHuman = b->isCPU;
    }
  } else {
    gameEndData.gameEndOnOff = 0;
    gameEndData.gameOver = 0;
    if (controller != nullptr) {
      controller->setState(STATE_BIKE);
      controller->_activeObject = gameEndData.oldActiveObj;
    }
  }
}

void CGameEnd::initEndGameStats() {
  if (gameEndData.gameEndOnOff == 0) setGameEndInited(1);
}
