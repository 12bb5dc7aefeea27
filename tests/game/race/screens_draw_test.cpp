// The pause menu and the race end drawn from the common master qmbuild writes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/frame/prim.h"
#include "engine/frame/view.h"
#include "game/model/file_manager.h"
#include "game/model/resource_storage.h"
#include "game/model/texture.h"
#include "game/race/game_end.h"
#include "game/race/pause.h"
#include "game/race/pause_menu.h"
#include "game/records/race_stats.h"
#include "game/records/track_bonus.h"
#include "game/render/view_3d.h"
#include "tests/game/race/screens_fixture.h"

namespace {

class ScreensDrawTest : public ScreensTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(startEngineOnce());
    commonMasterImageBytes();
    CFileManager::getFileManager();
    CResourceStorage<CTexture>::instance.data.reserve(32);
    ScreensTest::SetUp();
    master_ = std::make_unique<WorldImage>(commonMasterImageBytes());
    view_ = std::make_unique<C3DView>(0, 1);
    hud_ = new CHudModel(0);
    hudIds_[0] = model().addObject(hud_);
    pause_ = new CPauseObj(hudIds_, 1);
    pauseId_ = model().addObject(pause_);
    menuObj_ = new CGameEndObj(pauseId_);
    menuObjId_ = model().addObject(menuObj_);
    savedView_ = ovDisplayGetActiveView();
    savedTrackType_ = CQmGame::gameOptions->trackType;
  }
  void TearDown() override {
    ovDisplaySetActiveView(savedView_);
    CQmGame::gameOptions->trackType = savedTrackType_;
    CPauseObj::pauseSwitch = CPauseObj::pauseDraw = 0;
    for (int i = 0; i < 8; ++i) {
      CQmGame::bike[i] = nullptr;
      CQmGame::bikeId[i] = -1;
    }
    CStats::racerCount = 0;
    CQmGame::numOfTotalRacers = 0;
    CTrackBonus::numTrackBonuses = 0;
    view_.reset();
    for (CTexture* t : CResourceStorage<CTexture>::instance.data) delete t;
    CResourceStorage<CTexture>::instance.data.clear();
    master_.reset();
    ScreensTest::TearDown();
  }
  template <typename Screen>
  long bytesDrawn(Screen& screen) {
    const uint8_t* before = ovPrimBuild->ptr;
    screen.render(view_.get());
    return ovPrimBuild->ptr - before;
  }
  // Racers finished at the given times (1.0e8: still riding at raceTime), in that order.
  void racers(std::initializer_list<float> finishTimes, float raceTime) {
    addRacers(static_cast<int>(finishTimes.size()));
    CQmGame::numOfTotalRacers = static_cast<uint32_t>(finishTimes.size());
    CStats::racerCount = static_cast<int32_t>(finishTimes.size());
    int i = 0;
    for (float t : finishTimes) {
      PhysBike* b = rig_->bikes[static_cast<size_t>(i)];
      CQmGame::bike[i] = b;
      b->bikeStats.finishTime = t;
      b->bikeStats.raceTime = raceTime;
      CStats::racePositions[i] = &b->bikeStats;
      ++i;
    }
  }

  std::unique_ptr<WorldImage> master_;
  std::unique_ptr<C3DView> view_;
  int hudIds_[2] = {-1, -1};
  CHudModel* hud_ = nullptr;
  CPauseObj* pause_ = nullptr;
  int32_t pauseId_ = -1;
  CGameEndObj* menuObj_ = nullptr;
  int32_t menuObjId_ = -1;
  _ov_view* savedView_ = nullptr;
  TrackType savedTrackType_ = TRACKTYPE_OUTDOOR;
};

TEST_F(ScreensDrawTest, PauseMenuDrawsOnlyWhilePausedWithTheMenuOn) {
  CPauseMenu menu(pauseId_, &view_->_view2d, master_->data(), 0, 0);
  ASSERT_GE(menu.pauseMenuData.blackPlateId, 0);
  ASSERT_GE(menu.pauseMenuData.pauseTopId, 0);
  ASSERT_NE(menu.pauseMenuData.pauseFont, nullptr);
  EXPECT_EQ(bytesDrawn(menu), 0) << "not paused";
  CPauseObj::pauseSwitch = 1;
  CPauseObj::pauseDraw = 0;
  EXPECT_EQ(bytesDrawn(menu), 0) << "paused without the menu";
  CPauseObj::pauseDraw = 1;
  pause_->_playerNum = 0;
  const long full = bytesDrawn(menu);
  EXPECT_STREQ(alString[3], "Speed Hud  ON") << "the items are brought up to date while drawing";
  EXPECT_STREQ(alString[7], "Sound Volume 100");
  pause_->pauseObjData.pauseMenuMode = 2;
  const long plates = bytesDrawn(menu);
  EXPECT_GE(plates, 2 * static_cast<long>(kOvPrimQuadBytes)) << "plate and header";
  EXPECT_GT(full, plates) << "the lines and the bar on top";
}

TEST_F(ScreensDrawTest, PauseMenuPrintsItemsAsWritten) {
  CPauseMenu menu(pauseId_, &view_->_view2d, master_->data(), 0, 0);
  CPauseObj::pauseSwitch = CPauseObj::pauseDraw = 1;
  std::snprintf(alString[1], sizeof alString[1], "%s", "%s%n%x%s%n");
  EXPECT_GT(bytesDrawn(menu), 0);
  EXPECT_STREQ(alString[1], "%s%n%x%s%n");
}

TEST_F(ScreensDrawTest, RaceEndRecordsTheBonusesWonAndDrawsUnfinishedRacers) {
  CQmGame::gameOptions->trackType = TRACKTYPE_OUTDOOR;
  racers({65.32f, 67.82f, 1.0e8f}, 70.0f);
  std::snprintf(rig_->bikes[1]->playerName, sizeof rig_->bikes[1]->playerName, "%s", "%s%n%x");
  CTrackBonus::numTrackBonuses = 0;
  CTrackBonus::addTrackBonusAward(static_cast<TRACK_BONUS_TYPE>(1), 1.0f, "first %n", "won %s");
  CTrackBonus::addTrackBonusAward(static_cast<TRACK_BONUS_TYPE>(2), 1.0f, "second", "won 2");
  CTrackBonus::addTrackBonusAward(static_cast<TRACK_BONUS_TYPE>(3), 1.0f, "third", "won 3");
  ASSERT_EQ(CTrackBonus::getNumTrackBonusAwards(), 3);
  CQmGame::bike[0]->trackBonus.awardRecieved = (1u << 1) | (1u << 3);
  for (int32_t& w : CQmGame::gameOptions->trackBonusAwardsFinished) w = -1;

  CGameEnd screen(&view_->_view2d, master_->data(), CQmGame::bikeId, menuObjId_, hudIds_[0]);
  ASSERT_GE(screen.gameEndData.resultFrameId, 0);
  ASSERT_NE(screen.gameEndData.statFont18, nullptr);
  EXPECT_EQ(bytesDrawn(screen), 0) << "not yet started";
  screen.initEndGameStats();
  EXPECT_GT(bytesDrawn(screen), 0);
  const int32_t expected[5] = {1, 0, 1, -1, -1};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(CQmGame::gameOptions->trackBonusAwardsFinished[i], expected[i]) << i;

  menuObj_->endGameMode = 5;
  EXPECT_EQ(bytesDrawn(screen), 0) << "a mode outside 1..4 draws nothing";
  screen.setGameEndInited(0);
}

TEST_F(ScreensDrawTest, FreestyleShowsTheRankingAndNoBonuses) {
  CQmGame::gameOptions->trackType = TRACKTYPE_FREESTYLE;
  racers({1.0e8f}, 30.0f);
  CTrackBonus::numTrackBonuses = 0;
  CTrackBonus::addTrackBonusAward(static_cast<TRACK_BONUS_TYPE>(1), 1.0f, "first", "won");
  for (int32_t& w : CQmGame::gameOptions->trackBonusAwardsFinished) w = -1;
  for (int r = 0; r < 10; ++r) std::memset(hud_->_freeStyleRankNames[r], 'A' + r, sizeof hud_->_freeStyleRankNames[r]);
  hud_->_freeStylePlayerPos = 2;
  CGameEnd screen(&view_->_view2d, master_->data(), CQmGame::bikeId, menuObjId_, hudIds_[0]);
  screen.initEndGameStats();
  EXPECT_GT(bytesDrawn(screen), 0) << "unterminated names are cut, not overrun";
  EXPECT_EQ(CQmGame::gameOptions->trackBonusAwardsFinished[0], -1) << "no bonuses on a freestyle track";
  screen.setGameEndInited(0);
}

TEST_F(ScreensDrawTest, MissingImagesAreNotDrawnAndSaySo) {
  CGameEnd screen(&view_->_view2d, nullptr, CQmGame::bikeId, menuObjId_, hudIds_[0]);
  EXPECT_EQ(screen.gameEndData.resultFrameId, -1);
  EXPECT_EQ(screen.gameEndData.statFont18, nullptr);
  screen.initEndGameStats();
  EXPECT_EQ(bytesDrawn(screen), 0);
  screen.setGameEndInited(0);
}

}  // namespace
