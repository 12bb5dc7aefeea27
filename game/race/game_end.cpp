// The race end: the menu object that hands the player's choice to the pause
// object, and the view object that holds the race-end state and draws the
// screen. Names, award texts and menu lines come from tables and world files:
// they are printed as written, never used as formats.
#include "game/race/game_end.h"

#include <cstdio>
#include <cstring>

#include "engine/text/font.h"
#include "game/bike/phys_bike.h"
#include "game/model/model.h"
#include "game/race/pause.h"
#include "game/race/race_controller.h"
#include "game/race/race_time_text.h"
#include "game/race/screen_draw.h"
#include "game/records/race_state.h"
#include "game/records/race_stats.h"
#include "game/records/track_bonus.h"

// Runs the results screen after a race. setGameEndInited switches the screen on, points the first
// controller at the menu object and notes each rider's place; from then on render draws for as
// long as gameEndOnOff stays set. The menu object keeps the selection: its doAction moves it from
// controller packets and, on confirm, writes the choice into the pause object's data. render looks
// that object up by modelObjectId at every draw and shows nothing without it. Both use
// EGMenuString, which the CGameEndObj constructor must fill before the labels can appear.
char EGMenuString[2][30] = {};

namespace {

// Turns an action's number into its mask in CPacket::_action, so one packet can carry several
// actions: number 3 gives 8.
constexpr int32_t bit(pauseActions a) { return 1 << a; }

constexpr ScreenColour kOpaque{128, 128, 128, 128};
// A finishTime of exactly this value means the bike has not finished. It is compared with ==, so
// it must stay identical to the value the statistics store.
constexpr float kUnfinished = 1.0e8f;
// The table's origin; the header sits at y0 + 60, row r below it at y0 + 80 + 20·r. A text's y is
// the top of its line; marks beside a line are centred on its capitals, kCapsCentre below that top.
// Units are the 2D view's (0.9 of a row on the 448-row display).
constexpr int32_t kX0 = -280, kY0 = -207;
constexpr int32_t kCapsCentre = 10;
// Row 0 starts at -127 and row 7 at 13, so a 20-unit line there ends at 33, just above the divider
// at 37.
constexpr int32_t rowY(int row) { return kY0 + 80 + 20 * row; }
// The time and gap columns, far enough apart that "00.13.34" and "/00.00.00" read as two cells;
// the gap's slash hangs left of the OVER header.
constexpr int32_t kTimeX = kX0 + 340, kGapX = kX0 + 458, kOverHeaderX = kX0 + 468;
// The divider under the table sits below the eighth row; the bonus lines, one a kBonusStep,
// below it; the menu below the fifth bonus line.
constexpr float kDividerTop = 37.0f, kDividerBottom = 49.0f;
// Five lines start at 55, 80, 105, 130 and 155. A sixth would start at 180, on top of the menu
// text at 178, which is why render stops at five.
constexpr int32_t kFirstBonusY = 55, kBonusStep = 25;
constexpr int32_t kMenuTextY = 178;

// Picks the suffix from the whole number rather than its last digit, which is enough for the ranks
// 1 to 8 that render passes.
void rankText(char* out, std::size_t size, int rank) {
  const char* suffix = rank == 1 ? "st" : rank == 2 ? "nd" : rank == 3 ? "rd" : "th";
  std::snprintf(out, size, "%i%s", rank, suffix);
}

// Alignment is state kept by the font, so each call with true needs a matching one with false
// before left-aligned text is printed again.
void centred(_font* font, bool on) {
  if (font != nullptr) ovFontSetHorizontalAlignment(font, on ? 1 : 0);
}

}  // namespace

CGameEndObj::CGameEndObj(int pauseID) : pauseID(pauseID) {
  // Without game options the race counts as not being a career race. The label is fixed here, so a
  // later change of isCareer does not alter it.
  const bool career = CQmGame::gameOptions != nullptr && CQmGame::gameOptions->isCareer != 0;
  std::snprintf(EGMenuString[0], sizeof EGMenuString[0], "%s", career ? "Continue" : "Quit To Main");
  std::snprintf(EGMenuString[1], sizeof EGMenuString[1], "Restart Race");
}

// Applies the move first and the confirm second, so a packet holding both confirms the newly
// selected item. If left and right arrive together, left wins.
void CGameEndObj::doAction(const CPacket& packet, float) {
  // An empty menu ignores input; otherwise stepping left from 0 would give the index -1.
  if (endGameMaxSelections <= 0) return;
  if (packet._action & bit(PAUSEACTION_LEFT)) {
    // Wraps round at both ends: with two items, left from 0 goes to 1, and right from 1 goes back
    // to 0.
    currentSelected = currentSelected <= 0 ? endGameMaxSelections - 1 : currentSelected - 1;
  } else if (packet._action & bit(PAUSEACTION_RIGHT)) {
    ++currentSelected;
    if (currentSelected >= endGameMaxSelections) currentSelected = 0;
  }
  // Mode 3 is drawn by render but takes no confirm; the selection can still move in it.
  if ((packet._action & bit(PAUSEACTION_CONFIRM)) && (endGameMode == 4 || endGameMode == 2 || endGameMode == 1)) {
    CModel* model = CModel::modelPtr;
    // The pause object is found by id at the moment of the choice, so no pointer can go stale. An
    // id that names another kind of object gives null and the choice is dropped.
    auto* pause = model != nullptr ? dynamic_cast<CPauseObj*>(model->getObject(pauseID)) : nullptr;
    if (pause == nullptr) return;
    // Both "Quit To Main" and "Continue" end the race as finished.
    if (currentSelected == 1)
      pause->pauseObjData.restartGame = 1;
    else if (currentSelected == 0)
      pause->pauseObjData.exitGame = 2;
  }
}

// Loads the screen's images and fonts from numbered sub-files of the common master file. The base
// class gets the menu object's id, through which render and setGameEndInited later reach the menu.
CGameEnd::CGameEnd(_ov_view* view, void* commonMaster, int* bikeIDs, int gameEndObjId, int hudId)
    : C3DViewObject(gameEndObjId, -1), _gameEndView(view), hud_id(hudId) {
  static const char* const kOwner = "CGameEnd";
  gameEndData.resultFrameId = loadScreenTexture(commonMaster, 205, kOwner);
  gameEndData.resultBarId = loadScreenTexture(commonMaster, 204, kOwner);
  gameEndData.placeIconId = loadScreenTexture(commonMaster, 170, kOwner);
  gameEndData.bonusIDS[0] = loadScreenTexture(commonMaster, 206, kOwner);
  gameEndData.bonusIDS[1] = loadScreenTexture(commonMaster, 207, kOwner);
  gameEndData.blackPlateId = loadScreenTexture(commonMaster, 178, kOwner);
  gameEndData.buttonId = loadScreenTexture(commonMaster, 180, kOwner);
  gameEndData.buttonHId = loadScreenTexture(commonMaster, 180, kOwner);
  gameEndData.statFont18 = loadScreenFont(commonMaster, 152, "uni18.fnt", kOwner);
  gameEndData.statFont25 = loadScreenFont(commonMaster, 157, "uni25yel.fnt", kOwner);
  gameEndData.font18Yellow = loadScreenFont(commonMaster, 156, "uni18yel.fnt", kOwner);
  // The racer count is capped at the eight slots of bikeIDs; slots without a racer hold -1.
  const uint32_t racers = CQmGame::numOfTotalRacers < 8 ? CQmGame::numOfTotalRacers : 8;
  for (uint32_t i = 0; i < 8; ++i) gameEndData.bikeIDs[i] = bikeIDs != nullptr && i < racers ? bikeIDs[i] : -1;
}

// Turning on saves the controller's active object and turning off restores it, so the calls must
// come in pairs. A second turn-on in a row would save the menu itself as the old object;
// initEndGameStats guards against that.
void CGameEnd::setGameEndInited(unsigned on) {
  CQMGameController* controller = CQmGame::controller[0];
  if (on != 0) {
    gameEndData.gameEndOnOff = 1;
    gameEndData.gameOver = 0;
    if (controller != nullptr) {
      // The pad now drives the race-end menu.
      controller->setState(STATE_ENDGAME);
      // Must be read before the next line overwrites it, or the way back to the old object is
      // lost.
      gameEndData.oldActiveObj = controller->_activeObject;
      controller->_activeObject = modelObjectId;
    }
    CGameOptions* options = CQmGame::gameOptions;
    const uint32_t racers = CQmGame::numOfTotalRacers < 8 ? CQmGame::numOfTotalRacers : 8;
    // Entries are indexed by bike, not by place. Without options the loop does not run at all.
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
      // Before any turn-on with a controller present, oldActiveObj is still its initial -1.
      controller->_activeObject = gameEndData.oldActiveObj;
    }
  }
}

void CGameEnd::initEndGameStats() {
  if (gameEndData.gameEndOnOff == 0) setGameEndInited(1);
}

// Sizes are halves: the left menu button, at x -110 with half width 124 and no menu offset, spans
// -234 to 14.
void CGameEnd::renderSprite(short x, short y, unsigned short halfWidth, unsigned short halfHeight, int textureId) {
  const float cx = static_cast<float>(x + gameEndData.menuX), cy = static_cast<float>(y + gameEndData.menuY);
  drawScreenImage(textureId, cx - halfWidth, cy - halfHeight, cx + halfWidth, cy + halfHeight, {128, 128, 128, 64},
                  250.0f);
}

// The index picks both the screen line and the entry in trackBonusAwards; an index outside the
// table draws nothing. A won award gets the second image at full alpha and its own text.
void CGameEnd::drawCurrentBonusPic(int won, int type, int award) {
  (void)type;
  if (award < 0 || award >= kTrackBonusSlots) return;
  // The icon (25 units tall) centred on its text's capitals.
  const int32_t textY = kFirstBonusY + kBonusStep * award;
  // Award 2 has its text at 105, so its icon runs from 102.5 to 127.5. The icon is as tall as the
  // line step, so neighbouring icons meet without overlapping.
  const float top = static_cast<float>(textY + kCapsCentre) - 12.5f;
  drawScreenImage(gameEndData.bonusIDS[won != 0 ? 1 : 0], -250.0f, top, -200.0f, top + 25.0f,
                  won != 0 ? ScreenColour{64, 64, 32, 128} : ScreenColour{128, 128, 128, 64});
  const _TrackBonusAward& a = CTrackBonus::trackBonusAwards[award];
  printScreenText(gameEndData.statFont18, -180, textY, won != 0 ? a.bonusFlavorRecText : a.bonusFlavorText);
}

void CGameEnd::render(C3DView*) {
  if (gameEndData.gameEndOnOff == 0) return;
  CModel* model = CModel::modelPtr;
  auto* menu = model != nullptr ? dynamic_cast<CGameEndObj*>(model->getObject(modelObjectId)) : nullptr;
  // Modes outside 1 to 4 hide the whole screen even though gameEndOnOff is set.
  if (menu == nullptr || menu->endGameMode < 1 || menu->endGameMode > 4) return;
  if (_gameEndView != nullptr) ovDisplayActivateView(_gameEndView);

  _CGameEndData& d = gameEndData;
  drawScreenImage(d.resultFrameId, -320, -224, 320, 224, kOpaque);
  drawScreenImage(d.resultBarId, -310, -162, 310, -150, kOpaque);
  // The bottom edge is passed first here, the reverse of the bar above.
  drawScreenImage(d.resultBarId, -310, kDividerBottom, 310, kDividerTop, kOpaque);

  CGameOptions* options = CQmGame::gameOptions;
  const bool freestyle = options != nullptr && options->trackType == TRACKTYPE_FREESTYLE;
  char text[32];
  centred(d.statFont25, true);
  printScreenText(d.statFont25, 0, kY0 + 22, freestyle ? "FREESTYLE" : "RACE RESULTS");
  centred(d.statFont25, false);
  printScreenText(d.font18Yellow, kX0 + 64, kY0 + 60, "RANK");
  printScreenText(d.font18Yellow, kX0 + 160, kY0 + 60, "NAME");

  if (!freestyle) {
    printScreenText(d.font18Yellow, kTimeX, kY0 + 60, "TIME");
    printScreenText(d.font18Yellow, kOverHeaderX, kY0 + 60, "OVER");
    const uint32_t racers = CQmGame::numOfTotalRacers < 8 ? CQmGame::numOfTotalRacers : 8;
    // Times are gathered by place, not by bike, because the gap column needs the winner's time and
    // bikes are visited in slot order.
    float rowTime[8] = {};
    bool rowFilled[8] = {};
    int playerRow = -1;
    for (uint32_t i = 0; i < racers; ++i) {
      PhysBike* b = CQmGame::bike[i];
      if (b == nullptr) continue;
      // Places count from 1 and rows from 0; a bike whose place falls outside 1 to 8 is left out
      // of the table.
      const int row = b->bikeStats.getRacePosition() - 1;
      if (row < 0 || row >= 8) continue;
      // A bike still riding shows its running race time.
      const float t = b->bikeStats.finishTime == kUnfinished ? b->bikeStats.raceTime : b->bikeStats.finishTime;
      rowTime[row] = t;
      rowFilled[row] = true;
      // Bike 0 is the player, whose row gets the place marker below.
      if (i == 0) playerRow = row;
      rankText(text, sizeof text, row + 1);
      printScreenText(d.statFont18, kX0 + 64, rowY(row), text);
      printScreenText(d.statFont18, kX0 + 160, rowY(row), b->playerName);
      raceTimeText(text, sizeof text, RaceTimeForm::kResult, t);
      printScreenText(d.statFont18, kTimeX, rowY(row), text);
    }
    // With 80.0 in row 0 and 83.5 in row 1, the gaps are 0 and 3.5. If row 0 is empty the
    // reference is 0, and each gap equals the full time.
    const float winner = rowTime[0];
    for (int row = 0; row < 8; ++row) {
      if (!rowFilled[row]) continue;
      raceTimeText(text, sizeof text, RaceTimeForm::kResultGap, rowTime[row] - winner);
      printScreenText(d.statFont18, kGapX, rowY(row), text);
    }
    if (playerRow >= 0)
      renderSprite(kX0 + 32, static_cast<short>(rowY(playerRow) + kCapsCentre), 16, 16, d.placeIconId);

    PhysBike* player = CQmGame::bike[0];
    const int32_t awards = CTrackBonus::getNumTrackBonusAwards();
    for (int32_t i = 0; i < awards && i < kTrackBonusSlots && i < 5; ++i) {
      const int type = static_cast<int>(CTrackBonus::getTrackBonusType(i));
      // Bit number `type` of the mask tells whether the award was won: type 3 tests the value 8.
      // The range check comes first because shifting a 32-bit value by a negative count or by 32
      // or more is undefined.
      const int won = player != nullptr && type >= 0 && type < 32 ? (player->trackBonus.awardRecieved >> type) & 1 : 0;
      drawCurrentBonusPic(won, type, i);
      // The result is stored as a side effect of drawing, so the options hold it only once this
      // screen has been rendered.
      if (options != nullptr) options->trackBonusAwardsFinished[i] = won;
    }
  } else {
    printScreenText(d.font18Yellow, kX0 + 384, kY0 + 60, "SCORE");
    auto* hud = model != nullptr ? dynamic_cast<CHudModel*>(model->getObject(hud_id)) : nullptr;
    if (hud != nullptr) {
      // This position already counts from 0, unlike getRacePosition.
      const int playerRow = hud->_freeStylePlayerPos;
      if (playerRow >= 0 && playerRow < 8)
        renderSprite(kX0 + 32, static_cast<short>(rowY(playerRow) + kCapsCentre), 16, 16, d.placeIconId);
      for (int row = 0; row < 8; ++row) {
        rankText(text, sizeof text, row + 1);
        printScreenText(d.statFont18, kX0 + 64, rowY(row), text);
        // One byte longer than the stored field and zeroed, so the copy ends in a terminator even
        // when the name fills its field completely.
        char name[sizeof hud->_freeStyleRankNames[row] + 1] = {};
        std::memcpy(name, hud->_freeStyleRankNames[row], sizeof hud->_freeStyleRankNames[row]);
        printScreenText(d.statFont18, kX0 + 160, rowY(row), name);
        std::snprintf(text, sizeof text, "%i", hud->_freeStyleRankScores[row]);
        printScreenText(d.statFont18, kX0 + 384, rowY(row), text);
      }
    }
  }

  // The menu: the chosen item on the highlighted button.
  centred(d.statFont18, true);
  // Drawn before the labels so that the text lies on the button. Any selection other than 0 marks
  // the right-hand item.
  renderSprite(menu->currentSelected == 0 ? -110 : 110, kMenuTextY + kCapsCentre, 124, 10, d.buttonHId);
  printScreenText(d.statFont18, -110, kMenuTextY, EGMenuString[0]);
  printScreenText(d.statFont18, 110, kMenuTextY, EGMenuString[1]);
  // Back to left alignment, which the table's rows need at the next draw.
  centred(d.statFont18, false);
}
