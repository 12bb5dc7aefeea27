// The race end: the model object that takes the race-end menu's packets and
// hands the choice to the pause object, and the view object that holds the
// race-end state (started by the race frame when a human racer finishes)
// and draws the results (or the freestyle ranking), the track bonuses and the
// two-item menu.
#pragma once

#include <cstdint>

#include "engine/frame/view.h"
#include "game/model/model_object.h"
#include "game/render/view_3d.h"

class CGameEndObj : public CDynamicObject {
 public:
  explicit CGameEndObj(int pauseID);
  void update(float) override {}
  void doAction(const CPacket& packet, float dt) override;

  int32_t endGameMode = 4;
  int32_t endGameMaxSelections = 2;
  int32_t currentSelected = 0;
  int32_t pauseID;
};

// The race-end menu's two texts.
extern char EGMenuString[2][30];

struct _font;

struct _CGameEndData {
  int32_t bikeIDs[8];
  int32_t resultBarId = -1, resultFrameId = -1, placeIconId = -1;  // texture ids, -1 missing
  int32_t bonusIDS[2] = {-1, -1};                                  // not won, won
  uint32_t gameEndOnOff = 0;
  uint32_t gameOver = 0;
  _font* statFont18 = nullptr;
  _font* statFont25 = nullptr;
  _font* font18Yellow = nullptr;
  int32_t endGameMode = 1;
  int32_t oldActiveObj = -1;
  int32_t menuX = 0, menuY = 0;  // added to every sprite
  int32_t blackPlateId = -1, buttonId = -1, buttonHId = -1;
};

class CGameEnd : public C3DViewObject {
 public:
  CGameEnd(_ov_view* view, void* commonMaster, int* bikeIDs, int gameEndObjId, int hudId);
  void render(C3DView*) override;
  void update(C3DView*, float) override {}

  // Texture textureId centred on (x, y) plus the menu offset, z 250, half-transparent.
  void renderSprite(short x, short y, unsigned short halfWidth, unsigned short halfHeight, int textureId);
  // Award `award`'s image and text, won or not.
  void drawCurrentBonusPic(int won, int type, int award);

  void setGameEndInited(unsigned on);
  uint32_t getGameEndInited() const { return gameEndData.gameEndOnOff; }
  uint32_t getGameEnded() const { return gameEndData.gameEndOnOff ? gameEndData.gameOver : 0; }
  void initEndGameStats();

  _CGameEndData gameEndData;
  _ov_view* _gameEndView;
  int32_t hud_id;
};
