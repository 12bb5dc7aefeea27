// The pause object and the heads-up display switches. Until the pause menu
// lands the pause object keeps its items, the exit and restart bytes and the
// global pause switch; menu packets change nothing yet, and the switch only
// toggles the pause and its drawing (no music, sounds or volume).
#include "game/race/pause.h"

#include <cstdio>

int32_t CPauseObj::pauseSwitch = 0;
int32_t CPauseObj::pauseDraw = 0;
CPauseObj* CPauseObj::selfPauseObject = nullptr;

char alString[8][30] = {};

CPauseObj::CPauseObj(int* hudIds, unsigned numHumanPlayers) : _hudId(hudIds) {
  (void)numHumanPlayers;
  pauseSwitch = 0;
  selfPauseObject = this;
  std::snprintf(alString[0], sizeof alString[0], "Resume Race");
  std::snprintf(alString[1], sizeof alString[1], "Restart Race");
  std::snprintf(alString[2], sizeof alString[2], "Exit Race");
}

CPauseObj::~CPauseObj() {
  if (selfPauseObject == this) selfPauseObject = nullptr;
}

void CPauseObj::doAction(const CPacket&, float) {}

void CPauseObj::setPauseSwitch(short objId) {
  pauseObjData.oldActionObjID = objId;
  if (pauseSwitch != 0) {
    _playerNum = -1;
    pauseSwitch = 0;
    pauseDraw = 0;
  } else {
    pauseSwitch = 1;
    pauseDraw = 1;
  }
}

CHudModel::CHudModel(unsigned playerNum) : _playerNum(playerNum) {}
