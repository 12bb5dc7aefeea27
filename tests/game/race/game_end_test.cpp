/*
 * Checks the end-of-race menu, the screen that hands the pad to it, the pause object that receives
 * its choice, and the HUD switches. The fixture puts a pause object and a menu object into the
 * model; the menu is given only the pause object's id, and a confirmed choice is read back from
 * exitGame and restartGame. The tests call these objects directly instead of running a race, so
 * they fill the static race data, such as places and bike slots, by hand, and the bike slots are
 * emptied after each test.
 */
#include "game/race/game_end.h"

#include <gtest/gtest.h>

#include "game/race/pause.h"
#include "game/records/race_stats.h"
#include "tests/game/race/screens_fixture.h"

namespace game_end_test {
namespace {

// Single bits of one action word, so a packet can carry several: kLeft | kRight is 0x18.
constexpr int kLeft = 0x8, kRight = 0x10, kConfirm = 0x20;

class GameEndTest : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    // The pause object has to enter the model first, because the menu is built with the id it gets
    // there.
    pause_ = new CPauseObj(hudIds_, 1);
    pauseId_ = model().addObject(pause_);
    menu_ = new CGameEndObj(pauseId_);
    menuId_ = model().addObject(menu_);
  }
  void TearDown() override {
    // The slots are static and outlast the test, so racers added by one test would otherwise still
    // be listed in the next.
    for (int i = 0; i < 8; ++i) {
      CQmGame::bike[i] = nullptr;
      CQmGame::bikeId[i] = -1;
    }
    CStats::racerCount = 0;
    ScreensTest::TearDown();  // the model deletes the pause and menu objects
  }
  // Calls the handler itself, so neither the controller's state nor its active object decides
  // whether the menu gets the action.
  void act(int action) { menu_->doAction(CPacket(menuId_, CPacket::PKT_ACTION, action, nullptr), 0.0f); }

  // The pause object keeps a pointer to this array, so the array must live as long as that object.
  int hudIds_[2] = {-1, -1};
  CPauseObj* pause_ = nullptr;
  int32_t pauseId_ = -1;
  CGameEndObj* menu_ = nullptr;
  int32_t menuId_ = -1;
};

TEST_F(GameEndTest, MenuTextsFollowTheCareerFlag) {
  EXPECT_STREQ(EGMenuString[0], "Quit To Main");
  EXPECT_STREQ(EGMenuString[1], "Restart Race");
  // The flag is read while a menu is built, so changing it needs a new menu; its constructor
  // rewrites the label table that menus share.
  CQmGame::gameOptions->isCareer = 1;
  CGameEndObj career(pauseId_);
  EXPECT_STREQ(EGMenuString[0], "Continue");
  EXPECT_STREQ(EGMenuString[1], "Restart Race");
  EXPECT_EQ(career.endGameMode, 4);
  EXPECT_EQ(career.endGameMaxSelections, 2);
  EXPECT_EQ(career.currentSelected, 0);
  EXPECT_EQ(career.pauseID, pauseId_);
}

// With two items, left and right both land on the other one. Both bits together still make one
// step (0 to 1) rather than cancelling out, and action 0 leaves item 1 selected.
TEST_F(GameEndTest, LeftAndRightWrapRoundTheTwoItems) {
  struct Case {
    int from, action, to;
  } const cases[] = {{0, kLeft, 1}, {1, kLeft, 0}, {0, kRight, 1}, {1, kRight, 0}, {0, kLeft | kRight, 1}, {1, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "item " << c.from << " action " << c.action);
    menu_->currentSelected = c.from;
    act(c.action);
    EXPECT_EQ(menu_->currentSelected, c.to);
  }
  // Moving the selection must not count as choosing.
  EXPECT_EQ(pause_->pauseObjData.exitGame, 0);
  EXPECT_EQ(pause_->pauseObjData.restartGame, 0);
}

// In these rows, modes 1, 2 and 4 accept the confirm: item 0 sets exitGame to 2 and item 1 sets
// restartGame to 1. Modes 0, 3, 5 and -1 leave both at 0.
TEST_F(GameEndTest, ConfirmHandsTheChoiceToThePauseObject) {
  struct Case {
    int isCareer, mode, item;
    uint8_t exitGame, restartGame;
  } const cases[] = {
      {0, 4, 0, 2, 0},                                                      // "Quit To Main": finished, not quit
      {1, 4, 0, 2, 0},                                                      // "Continue": the same
      {0, 2, 1, 0, 1}, {0, 1, 1, 0, 1}, {0, 1, 0, 2, 0},  {0, 0, 0, 0, 0},  // other modes change nothing
      {0, 3, 1, 0, 0}, {0, 5, 0, 0, 0}, {0, -1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "career " << c.isCareer << " mode " << c.mode << " item " << c.item);
    CQmGame::gameOptions->isCareer = c.isCareer;
    CGameEndObj menu(pauseId_);
    // The rows share one pause object, so the last row's choice is wiped first.
    pause_->pauseObjData.exitGame = pause_->pauseObjData.restartGame = 0;
    menu.endGameMode = c.mode;
    menu.currentSelected = c.item;
    menu.doAction(CPacket(menuId_, CPacket::PKT_ACTION, kConfirm, nullptr), 0.0f);
    EXPECT_EQ(pause_->pauseObjData.exitGame, c.exitGame);
    EXPECT_EQ(pause_->pauseObjData.restartGame, c.restartGame);
  }
}

// One id finds an object of another type and the other finds none; in both cases the confirm must
// leave the real pause object alone.
TEST_F(GameEndTest, ConfirmWithoutAPauseObjectDoesNothing) {
  CGameEndObj lost(menuId_);  // names the menu object, not a pause object
  lost.doAction(CPacket(menuId_, CPacket::PKT_ACTION, kConfirm, nullptr), 0.0f);
  CGameEndObj gone(9999);
  gone.doAction(CPacket(menuId_, CPacket::PKT_ACTION, kConfirm, nullptr), 0.0f);
  EXPECT_EQ(pause_->pauseObjData.exitGame, 0);
}

TEST_F(GameEndTest, TheRaceEndTakesThePadAndRecordsThePlaces) {
  addRacers(3);
  CStats::racerCount = 3;
  // Listed in finishing order: bike 2, bike 0, bike 1. Read per bike, that gives places 2, 3 and
  // 1, counted from one.
  CStats::racePositions[0] = &CQmGame::bike[2]->bikeStats;
  CStats::racePositions[1] = &CQmGame::bike[0]->bikeStats;
  CStats::racePositions[2] = &CQmGame::bike[1]->bikeStats;
  // -7 is no possible place, so an entry that was not written stands out.
  for (_SeriesInfo& s : CQmGame::gameOptions->sInfo) s.riderPos = s.isHuman = -7;

  auto* screen = new CGameEnd(nullptr, nullptr, CQmGame::bikeId, menuId_, 5);
  EXPECT_EQ(screen->modelObjectId, menuId_);
  EXPECT_EQ(screen->hud_id, 5);
  EXPECT_EQ(screen->gameEndData.bikeIDs[2], CQmGame::bikeId[2]);
  EXPECT_EQ(screen->gameEndData.bikeIDs[3], -1);
  EXPECT_EQ(screen->getGameEndInited(), 0u);
  EXPECT_EQ(screen->getGameEnded(), 0u);

  controller_->setState(STATE_BIKE);
  controller_->_activeObject = CQmGame::bikeId[0];
  screen->initEndGameStats();
  EXPECT_EQ(screen->getGameEndInited(), 1u);
  EXPECT_EQ(screen->getGameEnded(), 0u) << "the race ends through the menu only";
  EXPECT_EQ(controller_->controlState, STATE_ENDGAME);
  EXPECT_EQ(controller_->_activeObject, menuId_);
  EXPECT_EQ(screen->gameEndData.oldActiveObj, CQmGame::bikeId[0]);
  const int32_t places[3] = {2, 3, 1};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(CQmGame::gameOptions->sInfo[i].riderPos, places[i]) << "racer " << i;
    EXPECT_EQ(CQmGame::gameOptions->sInfo[i].isHuman, CQmGame::bike[i]->isCPU) << "racer " << i;
  }
  EXPECT_EQ(CQmGame::gameOptions->sInfo[3].riderPos, -7) << "no racer, untouched";

  // A second call while on changes nothing.
  controller_->_activeObject = 77;
  // Were the setup to run twice, 77 would be saved as the old active object and bike 0 could not
  // get the pad back below.
  screen->initEndGameStats();
  EXPECT_EQ(controller_->_activeObject, 77);
  EXPECT_EQ(screen->gameEndData.oldActiveObj, CQmGame::bikeId[0]);

  // Switching off gives the pad back to the object saved in oldActiveObj, here bike 0.
  screen->setGameEndInited(0);
  EXPECT_EQ(screen->getGameEndInited(), 0u);
  EXPECT_EQ(controller_->controlState, STATE_BIKE);
  EXPECT_EQ(controller_->_activeObject, CQmGame::bikeId[0]);
  delete screen;
}

TEST_F(GameEndTest, PauseObjectStartsUnpausedWithItsFirstItems) {
  EXPECT_EQ(CPauseObj::selfPauseObject, pause_);
  EXPECT_EQ(CPauseObj::pauseSwitch, 0);
  EXPECT_EQ(pause_->_playerNum, -1);
  EXPECT_EQ(pause_->_hudId, hudIds_);
  EXPECT_EQ(pause_->pauseObjData.pauseMenuMode, 1);
  EXPECT_EQ(pause_->pauseObjData.maxSelections, 8);
  EXPECT_EQ(pause_->pauseObjData.currentSelected, 0);
  EXPECT_STREQ(alString[0], "Resume Race");
  EXPECT_STREQ(alString[1], "Restart Race");
  EXPECT_STREQ(alString[2], "Exit Race");

  // Another pause object takes over the pointer; destroying the old one leaves it.
  auto* other = new CPauseObj(hudIds_, 1);
  EXPECT_EQ(CPauseObj::selfPauseObject, other);
  delete other;
  EXPECT_EQ(CPauseObj::selfPauseObject, nullptr);
  // Set by hand, since the destructor leaves null and does not return to the earlier pause object.
  CPauseObj::selfPauseObject = pause_;
  {
    CPauseObj stale(hudIds_, 1);
    // Moved away while stale still lives, so its destructor finds a pointer that is not its own.
    CPauseObj::selfPauseObject = pause_;
  }
  EXPECT_EQ(CPauseObj::selfPauseObject, pause_) << "only its own pointer is cleared";
}

TEST_F(GameEndTest, PauseSwitchToggles) {
  // Any value but -1 will do: it makes the reset on resuming visible.
  pause_->_playerNum = 0;
  pause_->setPauseSwitch(12);
  EXPECT_EQ(CPauseObj::pauseSwitch, 1);
  EXPECT_EQ(CPauseObj::pauseDraw, 1);
  EXPECT_EQ(pause_->pauseObjData.oldActionObjID, 12);
  pause_->setPauseSwitch(-1);
  EXPECT_EQ(CPauseObj::pauseSwitch, 0);
  EXPECT_EQ(CPauseObj::pauseDraw, 0);
  EXPECT_EQ(pause_->_playerNum, -1);
  EXPECT_EQ(pause_->pauseObjData.oldActionObjID, -1);
}

TEST_F(GameEndTest, HudSwitchesStartOnAndGoOffTogether) {
  CHudModel hud(1);
  EXPECT_EQ(hud._playerNum, 1u);
  EXPECT_EQ(hud._musicHudTrack, 1);
  EXPECT_EQ(hud._soundHudVolume, 10);
  EXPECT_EQ(hud._currentLap, 1u);
  EXPECT_EQ(hud._currentPosition, 1u);
  EXPECT_EQ(hud._totalRiders, 1u);
  EXPECT_EQ(hud._collisionsHudON, 1);
  EXPECT_EQ(hud._instObjectsHudON, 0);
  EXPECT_EQ(hud._objectsHudON, 1);
  EXPECT_EQ(hud._crashesHudON, 0);
  EXPECT_EQ(hud._hudState, 1u);
  EXPECT_EQ(hud._speedHudON + hud._radarHudON + hud._statsHudON, 3);
  // Clears the speed, radar and stats panels only; the objects switch stays at 1.
  hud.allHudOff();
  EXPECT_EQ(hud._speedHudON + hud._radarHudON + hud._statsHudON, 0);
  EXPECT_EQ(hud._objectsHudON, 1);
}

}  // namespace

}  // namespace game_end_test
