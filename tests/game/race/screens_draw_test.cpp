// The pause menu and the race end drawn from the common master qmbuild writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/frame/prim.h"
#include "engine/frame/view.h"
#include "engine/text/font.h"
#include "engine/text/print_log.h"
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

// Builds the objects the screens read (HUD, pause and race end) on top of ScreensTest, with the
// common master as their source of images and fonts. Tests set the global game state, render a
// screen into the primitive buffer, and then look at the bytes added, the last quad or the print
// log.
class ScreensDrawTest : public ScreensTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(startEngineOnce());
    // Asked for before the base SetUp, like the file manager and the room for textures; the
    // WorldImage made further down is built from the same bytes.
    commonMasterImageBytes();
    CFileManager::getFileManager();
    CResourceStorage<CTexture>::instance.data.reserve(32);
    ScreensTest::SetUp();
    master_ = std::make_unique<WorldImage>(commonMasterImageBytes());
    view_ = std::make_unique<C3DView>(0, 1);
    // The order matters: the pause object is given the HUD's id and the race end object the pause
    // object's id, so each must be added to the model before the next is made. The fixture keeps
    // the raw pointers for the tests to change and does not delete them.
    hud_ = new CHudModel(0);
    hudIds_[0] = model().addObject(hud_);
    pause_ = new CPauseObj(hudIds_, 1);
    pauseId_ = model().addObject(pause_);
    menuObj_ = new CGameEndObj(pauseId_);
    menuObjId_ = model().addObject(menuObj_);
    // The active view and the track type are global and are put back in TearDown, so a test may
    // change them freely.
    savedView_ = ovDisplayGetActiveView();
    savedTrackType_ = CQmGame::gameOptions->trackType;
  }
  void TearDown() override {
    ovDisplaySetActiveView(savedView_);
    CQmGame::gameOptions->trackType = savedTrackType_;
    CPauseObj::pauseSwitch = CPauseObj::pauseDraw = 0;
    // The global bike table points at bikes of the base fixture's rig, so it is emptied before the
    // base TearDown.
    for (int i = 0; i < 8; ++i) {
      CQmGame::bike[i] = nullptr;
      CQmGame::bikeId[i] = -1;
    }
    CStats::racerCount = 0;
    CQmGame::numOfTotalRacers = 0;
    CTrackBonus::numTrackBonuses = 0;
    view_.reset();
    // The storage holds plain pointers, so clearing it alone would leak the textures; they are
    // deleted first.
    for (CTexture* t : CResourceStorage<CTexture>::instance.data) delete t;
    CResourceStorage<CTexture>::instance.data.clear();
    // Fonts are dropped by the address range of the master image, so this has to come before the
    // image is freed.
    dropFontsIn(master_->data(), master_->size());
    master_.reset();
    ScreensTest::TearDown();
  }
  template <typename Screen>
  long bytesDrawn(Screen& screen) {
    // Drawing appends to the primitive buffer, so the distance its write pointer moves is the
    // amount drawn, and 0 means that nothing was.
    const uint8_t* before = ovPrimBuild->ptr;
    screen.render(view_.get());
    return ovPrimBuild->ptr - before;
  }
  // Racers finished at the given times (1.0e8: still riding at raceTime), in that order.
  void racers(std::initializer_list<float> finishTimes, float raceTime) {
    // Has to come first: the loop below reads the bikes from rig_. Racer i also gets place i in
    // the race order, and a test that needs another order exchanges the entries afterwards.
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

  // What a render printed: the print log's entries, as "font x y alignment text".
  template <typename Screen>
  std::vector<std::string> printed(Screen& screen) {
    // The log covers this one render, and it is cleared after copying so that a second call does
    // not return the first one's lines.
    printLogStart();
    screen.render(view_.get());
    printLogStop();
    std::vector<std::string> out;
    for (const PrintLogEntry& e : printLogEntries())
      out.push_back(std::string(e.font.c_str()) + " " + std::to_string(e.x) + " " + std::to_string(e.y) + " " +
                    std::to_string(e.alignment) + " " + e.text.c_str());
    printLogClear();
    return out;
  }
  // Matches the whole entry, so a wrong font, position or alignment fails just as a wrong text
  // does.
  static bool has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  // The vertices of the last quad written to the 2D primitives.
  static std::vector<_ov_vertex> lastQuad() {
    // Steps back one quad packet from the write pointer and reads the four vertices, which begin
    // 80 bytes into it. This holds only if a quad was the last thing written, so callers switch
    // off the texts that would follow. Vertex 0 is the top left corner, 1 the top right and 2 the
    // bottom right.
    std::vector<_ov_vertex> v(4);
    std::memcpy(v.data(), ovPrimBuild->ptr - kOvPrimQuadBytes + 80, 4 * sizeof(_ov_vertex));
    return v;
  }

  // Where a line printed with its top at y puts its capitals: the ink of "E", from its top row to the baseline.
  struct Caps {
    float top, bottom;
    float centre() const { return (top + bottom) / 2.0f; }
  };
  static Caps capsAt(const _font* font, int32_t y) {
    // A print position is the top of the line, so the baseline is y plus the font's ascent, and
    // the capital reaches up from there by its own baseline value. With an ascent of 20 and a
    // value of 14, a line at y = -127 has its capitals from -121 to -107.
    const float baseline = static_cast<float>(y + font->data->ascent);
    return {baseline - static_cast<float>(font->data->charData[static_cast<int>('E')].baseline), baseline};
  }
  // The x extent of a left-aligned text printed at x.
  static std::pair<int32_t, int32_t> span(const _font* font, int32_t x, const char* text) {
    return {x, x + ovFontGetStrWidth(font, text)};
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
  // pauseSwitch and pauseDraw are tried in turn: neither set, then the first alone, then both, and
  // only both together may draw.
  EXPECT_EQ(bytesDrawn(menu), 0) << "not paused";
  CPauseObj::pauseSwitch = 1;
  CPauseObj::pauseDraw = 0;
  EXPECT_EQ(bytesDrawn(menu), 0) << "paused without the menu";
  CPauseObj::pauseDraw = 1;
  pause_->_playerNum = 0;
  const long full = bytesDrawn(menu);
  EXPECT_STREQ(alString[3], "Speed Hud  ON") << "the items are brought up to date while drawing";
  EXPECT_STREQ(alString[7], "Sound Volume 100");
  // Mode 2 leaves out the lines and the bar. What remains must be at least two quads, and the
  // difference from the full menu shows that the lines were really drawn before.
  pause_->pauseObjData.pauseMenuMode = 2;
  const long plates = bytesDrawn(menu);
  EXPECT_GE(plates, 2 * static_cast<long>(kOvPrimQuadBytes)) << "plate and header";
  EXPECT_GT(full, plates) << "the lines and the bar on top";
}

TEST_F(ScreensDrawTest, PauseMenuPrintsItemsAsWritten) {
  CPauseMenu menu(pauseId_, &view_->_view2d, master_->data(), 0, 0);
  CPauseObj::pauseSwitch = CPauseObj::pauseDraw = 1;
  // An item holding format specifiers must be printed as plain text; read as a format, it would
  // fetch arguments that are not there. It is copied through "%s" here for the same reason.
  // Drawing must also leave item 1 unchanged, although it rewrites items such as 3 and 7.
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
  // The award's type number picks the bit: types 1 and 3 are won and type 2 is not. The results
  // are stored by the order of adding, so they read 1, 0, 1.
  CQmGame::bike[0]->trackBonus.awardRecieved = (1u << 1) | (1u << 3);
  // -1 is neither won nor lost, so it shows which entries were written: with three awards the last
  // two must keep it.
  for (int32_t& w : CQmGame::gameOptions->trackBonusAwardsFinished) w = -1;

  CGameEnd screen(&view_->_view2d, master_->data(), CQmGame::bikeId, menuObjId_, hudIds_[0]);
  ASSERT_GE(screen.gameEndData.resultFrameId, 0);
  ASSERT_NE(screen.gameEndData.statFont18, nullptr);
  // Building the screen is not enough; it draws once initEndGameStats has been called.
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
  // -1 marks the entries as untouched, so the check below can tell "not recorded" from "recorded
  // as not won".
  for (int32_t& w : CQmGame::gameOptions->trackBonusAwardsFinished) w = -1;
  // Fills the whole name field and leaves no terminator, so the drawing has to stop at the size of
  // the field.
  for (int r = 0; r < 10; ++r) std::memset(hud_->_freeStyleRankNames[r], 'A' + r, sizeof hud_->_freeStyleRankNames[r]);
  hud_->_freeStylePlayerPos = 2;
  CGameEnd screen(&view_->_view2d, master_->data(), CQmGame::bikeId, menuObjId_, hudIds_[0]);
  screen.initEndGameStats();
  EXPECT_GT(bytesDrawn(screen), 0) << "unterminated names are cut, not overrun";
  EXPECT_EQ(CQmGame::gameOptions->trackBonusAwardsFinished[0], -1) << "no bonuses on a freestyle track";
  screen.setGameEndInited(0);
}

TEST_F(ScreensDrawTest, MissingImagesAreNotDrawnAndSaySo) {
  // With no master there is nothing to look up, so the image id stays -1 and the font null. The
  // screen is started all the same, to show that drawing copes with both.
  CGameEnd screen(&view_->_view2d, nullptr, CQmGame::bikeId, menuObjId_, hudIds_[0]);
  EXPECT_EQ(screen.gameEndData.resultFrameId, -1);
  EXPECT_EQ(screen.gameEndData.statFont18, nullptr);
  screen.initEndGameStats();
  EXPECT_EQ(bytesDrawn(screen), 0);
  screen.setGameEndInited(0);
}

// The bar behind the chosen line covers that line's capitals and no other's; the lines sit below the
// header's rule (the header image's rows 32-34 of 128, drawn from -110 to 30: -75 to -72) and inside
// the plate.
TEST_F(ScreensDrawTest, PauseMenuLinesFitThePlateWithTheBarBehindTheChosenOne) {
  CPauseMenu menu(pauseId_, &view_->_view2d, master_->data(), 0, 0);
  CPauseObj::pauseSwitch = CPauseObj::pauseDraw = 1;
  pause_->_playerNum = 0;
  // The volume is shown times ten, so 4 reads 40. It is set in width to match "100", which is why
  // the expected text has two spaces before the number.
  hud_->_soundHudVolume = 4;
  const std::vector<std::string> lines = printed(menu);
  const char* const texts[8] = {"Resume Race",   "Restart Race",   "Exit Race",      "Speed Hud  ON",
                                "Radar Hud  ON", "Stats Box  ON",  "Music Track  1", "Sound Volume  40"};
  ASSERT_EQ(lines.size(), 8u);
  int32_t lineY[8];
  for (int i = 0; i < 8; ++i) {
    lineY[i] = T_Y_POS_TEXT + T_OFFSET_TEXT * i;
    EXPECT_EQ(lines[static_cast<size_t>(i)], "uni18.fnt 0 " + std::to_string(lineY[i]) + " 1 " + texts[i]);
  }
  const _font* font = menu.pauseMenuData.pauseFont;
  ASSERT_NE(font, nullptr);
  // The capitals are compared rather than the line's y, because the space above them in the font
  // does not touch the rule.
  EXPECT_GT(capsAt(font, lineY[0]).top, -72.0f) << "the first line clears the header's rule";
  EXPECT_LE(lineY[7] + font->data->height, T_PLATE_BOTTOM) << "the last line ends inside the plate";

  // Without the font the bar is the last thing drawn.
  menu.pauseMenuData.pauseFont = nullptr;
  // The first and last lines have one neighbour and the others two, so both ends of the menu are
  // covered as well as its middle.
  for (int chosen : {0, 1, 2, 3, 7}) {
    SCOPED_TRACE(chosen);
    pause_->pauseObjData.currentSelected = static_cast<int8_t>(chosen);
    ASSERT_GT(bytesDrawn(menu), 0);
    const std::vector<_ov_vertex> bar = lastQuad();
    const float top = bar[0].y, bottom = bar[2].y;
    const Caps caps = capsAt(font, lineY[chosen]);
    EXPECT_NEAR((top + bottom) / 2.0f, caps.centre(), 1.0f) << "the bar is centred on the chosen line";
    for (int other : {chosen - 1, chosen + 1}) {
      if (other < 0 || other > 7) continue;
      // A neighbour's capitals count as covered when their centre lies within the bar, so that
      // centre has to fall above its top or below its bottom.
      const Caps o = capsAt(font, lineY[other]);
      EXPECT_TRUE(o.centre() < top || o.centre() > bottom) << "line " << other << " is not under the bar";
    }
    EXPECT_FLOAT_EQ(bar[0].x, -144.0f);
    EXPECT_FLOAT_EQ(bar[1].x, 144.0f);
    EXPECT_EQ(bar[0].a, 64u) << "half over the plate";
  }
  // The font has to be back before the last check: without it nothing would be printed in any
  // mode, and the empty log would say nothing about mode 2.
  menu.pauseMenuData.pauseFont = const_cast<_font*>(font);
  pause_->pauseObjData.pauseMenuMode = 2;
  EXPECT_TRUE(printed(menu).empty()) << "plate and header only";
}

TEST_F(ScreensDrawTest, RaceEndRowsSitBelowTheHeaderInRaceOrder) {
  CQmGame::gameOptions->trackType = TRACKTYPE_INDOOR;
  racers({65.32f, 67.82f, 1.0e8f, 1.0e8f, 1.0e8f, 1.0e8f, 1.0e8f, 1.0e8f}, 70.0f);
  for (int i = 0; i < 8; ++i)
    std::snprintf(rig_->bikes[static_cast<size_t>(i)]->playerName, sizeof rig_->bikes[0]->playerName, "Rider %c",
                  'A' + i);
  std::snprintf(rig_->bikes[1]->playerName, sizeof rig_->bikes[1]->playerName, "%s", "%s%n%x");
  // Racer 2 leads racer 1 in the race order: rows follow the order, not the racer index.
  CStats::racePositions[1] = &rig_->bikes[2]->bikeStats;
  CStats::racePositions[2] = &rig_->bikes[1]->bikeStats;
  CTrackBonus::numTrackBonuses = 0;
  CGameEnd screen(&view_->_view2d, master_->data(), CQmGame::bikeId, menuObjId_, hudIds_[0]);
  screen.initEndGameStats();
  const std::vector<std::string> lines = printed(screen);

  const char* const header[] = {"uni25yel.fnt 0 -185 1 RACE RESULTS", "uni18yel.fnt -216 -147 0 RANK",
                                "uni18yel.fnt -120 -147 0 NAME", "uni18yel.fnt 60 -147 0 TIME",
                                "uni18yel.fnt 188 -147 0 OVER"};
  for (const char* h : header) EXPECT_TRUE(has(lines, h)) << h;
  struct Row {
    const char* rank;
    const char* name;
    const char* time;
    const char* gap;
  } const rows[] = {{"1st", "Rider A", "01.05.32", "/00.00.00"}, {"2nd", "Rider C", "01.10.00", "/00.04.68"},
                    {"3rd", "%s%n%x", "01.07.82", "/00.02.50"},  {"4th", "Rider D", "01.10.00", "/00.04.68"},
                    {"8th", "Rider H", "01.10.00", "/00.04.68"}};
  // Rows are 20 apart from -127 down, so the eighth is at -127 + 140 = 13.
  const int rowOf[] = {0, 1, 2, 3, 7};
  for (size_t k = 0; k < std::size(rows); ++k) {
    const std::string y = std::to_string(-127 + 20 * rowOf[k]);
    SCOPED_TRACE(rows[k].rank);
    EXPECT_TRUE(has(lines, "uni18.fnt -216 " + y + " 0 " + rows[k].rank));
    EXPECT_TRUE(has(lines, "uni18.fnt -120 " + y + " 0 " + rows[k].name)) << "names are printed as written";
    EXPECT_TRUE(has(lines, "uni18.fnt 60 " + y + " 0 " + rows[k].time));
    EXPECT_TRUE(has(lines, "uni18.fnt 178 " + y + " 0 " + rows[k].gap));
  }
  // The time and the gap read as two cells: a space's width at least between them.
  const _font* font = screen.gameEndData.statFont18;
  ASSERT_NE(font, nullptr);
  // The widest kind of time in the table starts at 60, so its right end must leave a space's width
  // before the gap column at 178.
  EXPECT_GE(178 - span(font, 60, "01.10.00").second, font->data->wordSpacing);
  // The eighth row ends above the divider under the table (a result bar drawn from y 37 to 49).
  EXPECT_LE(capsAt(font, -127 + 20 * 7).bottom + font->data->descent, 37.0f);
  // Nothing but the header on the header's line.
  for (const std::string& l : lines)
    if (l.find(" -147 ") != std::string::npos) {
      // rfind with position 0 tests only the start of the entry, which is the font's name.
      EXPECT_EQ(l.rfind("uni18yel.fnt", 0), 0u) << l;
    }
  EXPECT_TRUE(has(lines, "uni18.fnt -110 178 1 Quit To Main"));
  EXPECT_TRUE(has(lines, "uni18.fnt 110 178 1 Restart Race"));
  // Places are stored by racer index and count from 1: racer 1 came third and racer 2 second, and
  // for the rest the place is the index plus one.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(CQmGame::gameOptions->sInfo[i].riderPos, i == 1 ? 3 : i == 2 ? 2 : i + 1);

  // Without the texts and the menu's button the place icon is the last thing drawn: beside
  // player 1's row, centred on its capitals, here row 0, then row 1 when player 1 is second.
  _CGameEndData& d = screen.gameEndData;
  // Kept to be put back after the loop, since the null pointers are only there to silence the
  // texts.
  _font* const fonts[3] = {d.statFont18, d.statFont25, d.font18Yellow};
  d.statFont18 = d.statFont25 = d.font18Yellow = nullptr;
  d.buttonHId = -1;
  for (int row : {0, 1}) {
    SCOPED_TRACE(row);
    // Racer 0 now comes second, so its icon must move down to the row at -107. The order is read
    // again on each render, with no new call to initEndGameStats.
    if (row == 1) std::swap(CStats::racePositions[0], CStats::racePositions[1]);
    ASSERT_GT(bytesDrawn(screen), 0);
    const std::vector<_ov_vertex> icon = lastQuad();
    const Caps caps = capsAt(font, -127 + 20 * row);
    // The icon is 32 wide and ends at -232, clear of the rank column that starts at -216.
    EXPECT_FLOAT_EQ(icon[0].x, -264.0f);
    EXPECT_FLOAT_EQ(icon[2].x, -232.0f);
    EXPECT_FLOAT_EQ(icon[2].y - icon[0].y, 32.0f);
    EXPECT_NEAR((icon[0].y + icon[2].y) / 2.0f, caps.centre(), 1.0f);
  }
  d.statFont18 = fonts[0];
  d.statFont25 = fonts[1];
  d.font18Yellow = fonts[2];
  screen.setGameEndInited(0);
}

TEST_F(ScreensDrawTest, RaceEndBonusesShowWonOnesTintedWithTheirRecordText) {
  CQmGame::gameOptions->trackType = TRACKTYPE_OUTDOOR;
  racers({65.32f}, 70.0f);
  CTrackBonus::numTrackBonuses = 0;
  CTrackBonus::addTrackBonusAward(static_cast<TRACK_BONUS_TYPE>(1), 1.0f, "first", "first won");
  CTrackBonus::addTrackBonusAward(static_cast<TRACK_BONUS_TYPE>(2), 1.0f, "second", "second won");
  CTrackBonus::addTrackBonusAward(static_cast<TRACK_BONUS_TYPE>(3), 1.0f, "third", "third won");
  // Awards 1 and 3 are won, so their lines must show the fourth argument given above, and the line
  // of award 2 its third.
  CQmGame::bike[0]->trackBonus.awardRecieved = (1u << 1) | (1u << 3);
  CGameEnd screen(&view_->_view2d, master_->data(), CQmGame::bikeId, menuObjId_, hudIds_[0]);
  screen.initEndGameStats();
  const std::vector<std::string> lines = printed(screen);
  EXPECT_TRUE(has(lines, "uni18.fnt -180 55 0 first won"));
  EXPECT_TRUE(has(lines, "uni18.fnt -180 80 0 second"));
  EXPECT_TRUE(has(lines, "uni18.fnt -180 105 0 third won"));
  _font* font = screen.gameEndData.statFont18;
  ASSERT_NE(font, nullptr);
  EXPECT_GE(capsAt(font, 55).top, 49.0f) << "the first bonus line's capitals start below the divider";
  // Only three awards are added here, but the array has room for five, so the place of a fifth
  // line is worked out: 55 + 25 x 4 = 155.
  EXPECT_LT(capsAt(font, 55 + 25 * 4).bottom + font->data->descent, 178.0f) << "the fifth ends above the menu";
  const int32_t expected[5] = {1, 0, 1, 0, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(CQmGame::gameOptions->trackBonusAwardsFinished[i], expected[i]) << i;

  // Each award's image, without its text: tinted when won, half-transparent when not.
  screen.gameEndData.statFont18 = nullptr;
  // A won image keeps an alpha of 128 and is darkened to 64, 64, 32; one not won keeps its colours
  // at 128 and has its alpha halved to 64.
  struct Case {
    int won, award;
    uint32_t r, g, b, a;
  } const cases[] = {{1, 0, 64, 64, 32, 128}, {0, 1, 128, 128, 128, 64}, {1, 2, 64, 64, 32, 128}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.award);
    const uint8_t* before = ovPrimBuild->ptr;
    screen.drawCurrentBonusPic(c.won, 0, c.award);
    // lastQuad reads whatever ends the buffer, so at least one whole quad must have been added by
    // this call before its values mean anything.
    ASSERT_EQ(ovPrimBuild->ptr - before >= static_cast<long>(kOvPrimQuadBytes), true);
    const std::vector<_ov_vertex> q = lastQuad();
    EXPECT_FLOAT_EQ(q[0].x, -250.0f);
    EXPECT_FLOAT_EQ(q[2].x, -200.0f);
    EXPECT_FLOAT_EQ(q[2].y - q[0].y, 25.0f);
    // Image and text share the 25 step: award 2 is at 55 + 50 = 105, and its image is centred on
    // the capitals there and not on the line's top.
    EXPECT_NEAR((q[0].y + q[2].y) / 2.0f, capsAt(font, 55 + 25 * c.award).centre(), 1.0f)
        << "the icon beside its text, not a line below";
    EXPECT_EQ(q[0].r, c.r);
    EXPECT_EQ(q[0].g, c.g);
    EXPECT_EQ(q[0].b, c.b);
    EXPECT_EQ(q[0].a, c.a);
  }
  // The pointer was taken from this screen above and goes back before the screen is closed.
  screen.gameEndData.statFont18 = font;
  screen.setGameEndInited(0);
}

TEST_F(ScreensDrawTest, FreestyleRankingRowsWithScores) {
  CQmGame::gameOptions->trackType = TRACKTYPE_FREESTYLE;
  racers({1.0e8f}, 30.0f);
  CTrackBonus::numTrackBonuses = 0;
  CTrackBonus::addTrackBonusAward(static_cast<TRACK_BONUS_TYPE>(1), 1.0f, "first", "won");
  // Ten entries are filled and eight shown, so the two left over prove that the table stops.
  // Scores fall by 100 a row, from 1000 to 300 in the eighth, which ties each score to its name.
  for (int r = 0; r < 10; ++r) {
    std::snprintf(hud_->_freeStyleRankNames[r], sizeof hud_->_freeStyleRankNames[r], "Rank %d", r);
    hud_->_freeStyleRankScores[r] = 1000 - 100 * r;
  }
  // A percent sign in a name must come out as written, here as in the race table.
  std::snprintf(hud_->_freeStyleRankNames[4], sizeof hud_->_freeStyleRankNames[4], "%s", "100%n");
  CGameEnd screen(&view_->_view2d, master_->data(), CQmGame::bikeId, menuObjId_, hudIds_[0]);
  screen.initEndGameStats();
  const std::vector<std::string> lines = printed(screen);
  EXPECT_TRUE(has(lines, "uni25yel.fnt 0 -185 1 FREESTYLE"));
  EXPECT_TRUE(has(lines, "uni18yel.fnt 104 -147 0 SCORE"));
  EXPECT_FALSE(has(lines, "uni18yel.fnt 72 -147 0 TIME"));
  for (int row = 0; row < 8; ++row) {
    const std::string y = std::to_string(-127 + 20 * row);
    const std::string name = row == 4 ? "100%n" : "Rank " + std::to_string(row);
    EXPECT_TRUE(has(lines, "uni18.fnt -120 " + y + " 0 " + name)) << row;
    EXPECT_TRUE(has(lines, "uni18.fnt 104 " + y + " 0 " + std::to_string(1000 - 100 * row))) << row;
  }
  EXPECT_TRUE(has(lines, "uni18.fnt -216 -127 0 1st"));
  EXPECT_TRUE(has(lines, "uni18.fnt -216 13 0 8th"));
  // A ninth row would be at -127 + 20 x 8 = 33.
  EXPECT_FALSE(has(lines, "uni18.fnt -120 33 0 Rank 8")) << "eight rows";
  EXPECT_FALSE(has(lines, "uni18.fnt -180 25 0 first")) << "no bonuses";
  screen.setGameEndInited(0);
}

}  // namespace
