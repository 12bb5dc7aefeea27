/*
 * Steps the race's start sequence through chosen times: the camera's hold, the boost window, the
 * gate at two seconds and the countdown cards with their sounds. Tests set globalTime and then
 * call either update, which changes the bikes, the controller and the start time, or render, which
 * picks the card, triggers its sounds and fills the 2D primitive buffer. The chosen card is read
 * from the static lastFrame, drawing from the bytes added to the buffer, and sounds from the
 * console lines printed for ids with nothing loaded.
 */
#include "game/race/game_start.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/frame/prim.h"
#include "engine/frame/view.h"
#include "game/model/file_manager.h"
#include "game/model/resource_storage.h"
#include "game/model/texture.h"
#include "game/records/race_stats.h"
#include "game/render/camera.h"
#include "game/render/view_3d.h"
#include "game/sound/sound_ids.h"
#include "tests/game/model/console_capture.h"
#include "tests/game/race/screens_fixture.h"

namespace {

// Sound ids nothing is loaded under: each trigger prints a line naming its id.
constexpr int kCountL = 901, kCountR = 902, kGoL = 903, kGoR = 904;

// A started engine, four racers (player 1 first), the common master in the
// engine heap, player 1's camera (in the model) and 3D view, and a start
// sequence for player 1 at race time 0.
class GameStartTest : public ScreensTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(startEngineOnce());
    commonMasterImageBytes();
    // What lasts for the whole program is made before the rig counts the heap.
    CFileManager::getFileManager();
    // Room made now means that storing the five cards later need not grow the list while the heap
    // is being counted.
    CResourceStorage<CTexture>::instance.data.reserve(16);
    ScreensTest::SetUp();
    master_ = std::make_unique<WorldImage>(commonMasterImageBytes());
    addRacers(4);
    camera_ = new CCamera();
    // Mode 1 lets the countdown run; mode 5 would hold it at zero.
    camera_->Mode = 1;
    view_ = std::make_unique<C3DView>(0, 1);
    view_->_cameraID = model().addObject(camera_);
    // These statics keep their values between tests. A lastFrame of -1 means no card has been
    // picked, and a startTime of -1 shows whether the gate wrote it.
    globalTime = 0.0f;
    CStats::startTime = -1.0f;
    CGameStart::lastFrame = -1;
    CQMSoundIDs::countLId = kCountL;
    CQMSoundIDs::countRId = kCountR;
    CQMSoundIDs::goLId = kGoL;
    CQMSoundIDs::goRId = kGoR;
    // Built after the master file and the racers, because it takes its cards from the one and its
    // bike ids from the other.
    start_ = std::make_unique<CGameStart>(master_->data(), CQmGame::bikeId, 0);
    savedView_ = ovDisplayGetActiveView();
  }
  void TearDown() override {
    ovDisplaySetActiveView(savedView_);  // drawing made the player's view active; it goes now
    start_.reset();
    view_.reset();
    // The card textures were made from the master file's bytes, so they are deleted before those
    // bytes are released.
    for (CTexture* t : CResourceStorage<CTexture>::instance.data) delete t;
    CResourceStorage<CTexture>::instance.data.clear();
    master_.reset();
    for (int i = 0; i < 8; ++i) CQmGame::bikeId[i] = -1;
    CQMSoundIDs::countLId = CQMSoundIDs::countRId = CQMSoundIDs::goLId = CQMSoundIDs::goRId = -1;
    CDemoLoopManager::setDemoLoopState(DL_DISABLED);
    ScreensTest::TearDown();
    globalTime = 0.0f;
  }
  PhysBike& bike(int i) { return *rig_->bikes[static_cast<size_t>(i)]; }
  // The step passed to update is 0, so the sequence can only learn the time from globalTime.
  void updateAt(float t) {
    globalTime = t;
    start_->update(view_.get(), 0.0f);
  }
  // Renders at start time t; how many bytes it put into the 2D primitive buffer.
  long renderAt(float t) {
    globalTime = t;
    const uint8_t* before = ovPrimBuild->ptr;
    start_->render(view_.get());
    return ovPrimBuild->ptr - before;
  }

  std::unique_ptr<WorldImage> master_;
  CCamera* camera_ = nullptr;  // the model's
  std::unique_ptr<C3DView> view_;
  std::unique_ptr<CGameStart> start_;
  _ov_view* savedView_ = nullptr;
};

TEST_F(GameStartTest, TheCardsComeFromTheCommonMaster) {
  EXPECT_EQ(start_->_playerNum, 0u);
  EXPECT_EQ(start_->_flags, 0u);
  EXPECT_EQ(start_->gameStartData.gameStarted, 0u);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const CTexture* card = CResourceStorage<CTexture>::instance.get(start_->gameStartData.cardFramesID[i]);
    ASSERT_NE(card, nullptr);
    EXPECT_GT(card->fsBitmap.width, 0u);
    EXPECT_GT(card->fsBitmap.height, 0u);
  }
  for (int i = 0; i < 4; ++i) EXPECT_EQ(start_->gameStartData.bikeIDs[i], CQmGame::bikeId[i]);
  // Four racers fill the first four of eight slots; -1 marks the empty ones.
  for (int i = 4; i < 8; ++i) EXPECT_EQ(start_->gameStartData.bikeIDs[i], -1);
}

TEST_F(GameStartTest, WithoutAMasterFileTheCardsAreMissingAndNothingIsDrawn) {
  ConsoleCapture console;
  CGameStart bare(nullptr, nullptr, 0);
  EXPECT_EQ(ConsoleCapture::count("no start card in sub-file"), 5);
  for (int32_t id : bare.gameStartData.cardFramesID) EXPECT_EQ(id, -1);
  for (int32_t id : bare.gameStartData.bikeIDs) EXPECT_EQ(id, -1);
  // 0.2 s lies in the first card's half second, so card 2 is picked even though it has no texture
  // to draw.
  globalTime = 0.2f;
  const uint8_t* before = ovPrimBuild->ptr;
  bare.render(view_.get());
  EXPECT_EQ(ovPrimBuild->ptr, before);
  EXPECT_EQ(CGameStart::lastFrame, 2) << "the countdown still runs";
}

// In mode 5 each update moves gameStartTime up to the present, so the relative time stays 0
// however long the camera takes.
TEST_F(GameStartTest, ThePreRaceCameraHoldsTheCountdown) {
  camera_->Mode = 5;
  for (float t : {1.2f, 2.0f, 30.0f}) {
    updateAt(t);
    EXPECT_EQ(start_->gameStartData.gameStartTime, t);
    EXPECT_EQ(start_->getRelativeTime(), 0.0f);
  }
  EXPECT_EQ(start_->gameStartData.gameStarted, 0u);
  EXPECT_EQ(bike(1).startRace, 0u);
  camera_->Mode = 1;
  // The last held update was at 30.0, so this is 1.9 s into the countdown and the next, at 32.0,
  // is exactly 2.0.
  updateAt(31.9f);
  EXPECT_EQ(start_->gameStartData.gameStarted, 0u);
  updateAt(32.0f);
  EXPECT_EQ(start_->gameStartData.gameStarted, 1u) << "two seconds after the camera let go";
  EXPECT_FLOAT_EQ(start_->getRelativeTime(), 2.0f);
}

// While the window is open, a canBoost of 0 becomes 1 and other values stay. Once it shuts, 2
// becomes 4, 3 becomes 5 and 1 falls to 0. An update that jumps straight to 1.5 does both, so 0
// goes to 1 and back to 0.
TEST_F(GameStartTest, TheBoostWindowOpensAfterOneSecondAndShutsAtOneAndAHalf) {
  // Each row: the start time of one update and each bike's canBoost before and after it.
  struct Case {
    float t;
    uint32_t before[4], after[4];
  } const cases[] = {
      {0.5f, {0, 1, 2, 3}, {0, 1, 2, 3}},  {1.0f, {0, 1, 2, 3}, {0, 1, 2, 3}},  // not open at 1.0
      {1.01f, {0, 1, 2, 3}, {1, 1, 2, 3}}, {1.49f, {0, 4, 5, 1}, {1, 4, 5, 1}},
      {1.5f, {0, 1, 2, 3}, {0, 0, 4, 5}},  // opened and shut in one update
      {1.6f, {0, 1, 2, 3}, {0, 0, 4, 5}},  {14.9f, {0, 1, 2, 3}, {0, 0, 4, 5}},
      {15.0f, {0, 1, 2, 3}, {0, 1, 2, 3}},  // the sequence is over
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "t = " << c.t);
    // Written anew for each row, because the previous update may have changed the values.
    for (int i = 0; i < 4; ++i) bike(i).canBoost = c.before[i];
    updateAt(c.t);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bike(i).canBoost, c.after[i]) << "bike " << i;
  }
}

TEST_F(GameStartTest, TheGateOpensOnceAtTwoSeconds) {
  controller_->setState(STATE_PREGAME);
  // A stale stamp that the gate must replace, so that the first lap is timed from the start and
  // not from before it.
  bike(0).bikeStats._currentLapTimeStamp = -5.0f;
  updateAt(1.99f);
  EXPECT_EQ(start_->gameStartData.gameStarted, 0u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(bike(i).startRace, 0u);
  EXPECT_EQ(controller_->controlState, STATE_PREGAME);

  updateAt(2.0f);
  EXPECT_EQ(start_->gameStartData.gameStarted, 1u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(bike(i).startRace, 1u) << "bike " << i;
  EXPECT_EQ(controller_->controlState, STATE_BIKE);
  EXPECT_EQ(CStats::startTime, 2.0f);
  EXPECT_EQ(bike(0).bikeStats._currentLapTimeStamp, 2.0f);

  // Undone by hand: if the gate could open twice, the update at 2.5 would set these and the
  // controller state again.
  for (int i = 0; i < 4; ++i) bike(i).startRace = 0;
  controller_->setState(STATE_PREGAME);
  updateAt(2.5f);
  EXPECT_EQ(bike(2).startRace, 0u) << "once only";
  EXPECT_EQ(controller_->controlState, STATE_PREGAME);
  EXPECT_EQ(CStats::startTime, 2.0f);
}

// Only the controller change depends on the demo state; the bikes are released and the start time
// is set as in an ordinary race.
TEST_F(GameStartTest, InADemoRaceTheGateOpensButThePadStaysWithTheDemo) {
  CDemoLoopManager::setDemoLoopState(DL_IN_GAME);
  controller_->setState(STATE_DEMOLOOP);
  updateAt(2.0f);
  EXPECT_EQ(start_->gameStartData.gameStarted, 1u);
  EXPECT_EQ(bike(3).startRace, 1u);
  EXPECT_EQ(controller_->controlState, STATE_DEMOLOOP);
  EXPECT_EQ(CStats::startTime, 2.0f);
}

// Cards 2, 1 and 0 count down in half-second spans and card 3 is the go card. A span includes its
// end, so 0.5 still shows card 2 and 0.51 shows card 1. The go card differs: at 2.5 nothing is
// drawn any more, though lastFrame stays 3.
TEST_F(GameStartTest, CardsCountDownWithTheirSoundsThenGo) {
  ConsoleCapture console;
  struct Case {
    float t;
    int card;
    bool drawn;
  } const cases[] = {{0.0f, -1, false}, {0.01f, 2, true}, {0.5f, 2, true},  {0.51f, 1, true},
                     {1.0f, 1, true},   {1.2f, 0, true},  {1.5f, 0, true},  {1.51f, 3, true},
                     {2.49f, 3, true},  {2.5f, 3, false}, {15.0f, 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "t = " << c.t);
    const long bytes = renderAt(c.t);
    EXPECT_EQ(CGameStart::lastFrame, c.card);
    if (c.drawn) {
      EXPECT_GE(bytes, static_cast<long>(kOvPrimQuadBytes));
      ASSERT_NE(start_->gameStartData.startCardTex, nullptr);
      const CTexture* card = CResourceStorage<CTexture>::instance.get(start_->gameStartData.cardFramesID[c.card]);
      EXPECT_EQ(start_->gameStartData.startCardTex->width, card->fsBitmap.width);
    } else {
      EXPECT_EQ(bytes, 0);
    }
  }
  // Each count card is rendered at two times but heard once, so the sound follows a change of card
  // and not each picture.
  EXPECT_EQ(ConsoleCapture::count("sound 901 "), 3) << "a count sound for each of three cards";
  EXPECT_EQ(ConsoleCapture::count("sound 902 "), 3);
  EXPECT_EQ(ConsoleCapture::count("sound 903 "), 1);
  EXPECT_EQ(ConsoleCapture::count("sound 904 "), 1);
  const std::string printed(ConsoleCapture::text().data(), ConsoleCapture::text().size());
  // Compares the last count line with the first go line, so one count sound after the go would
  // fail.
  EXPECT_LT(printed.rfind("sound 902 "), printed.find("sound 903 ")) << "go after the count";
}

// A canBoost of 4, which a 2 turns into when the window shuts, picks card 4 in place of card 3; 5
// does not. Only the bike of the sequence's own player is looked at, here bike 0.
TEST_F(GameStartTest, ABoostedStartShowsTheOtherGoCard) {
  bike(0).canBoost = 4;
  bike(1).canBoost = 0;  // another racer's boost does not count
  renderAt(1.6f);
  EXPECT_EQ(CGameStart::lastFrame, 4);
  bike(0).canBoost = 5;
  renderAt(1.7f);
  EXPECT_EQ(CGameStart::lastFrame, 3);
}

TEST_F(GameStartTest, SilencedCardsChangeWithoutSound) {
  ConsoleCapture console;
  // Flag value 1 mutes the cards but still lets them change; the two times cover a count card and
  // the go card.
  start_->_flags = 1;
  renderAt(0.2f);
  renderAt(1.7f);
  EXPECT_EQ(CGameStart::lastFrame, 3);
  EXPECT_EQ(ConsoleCapture::count("no loaded sound"), 0);
}

TEST_F(GameStartTest, NothingIsDrawnOrHeardInADemoRace) {
  ConsoleCapture console;
  CDemoLoopManager::setDemoLoopState(DL_IN_GAME);
  // One time from each card's span: 2, 1, 0 and 3. Since lastFrame stays -1, render stops before
  // it even picks a card.
  for (float t : {0.2f, 0.7f, 1.2f, 1.7f}) EXPECT_EQ(renderAt(t), 0);
  EXPECT_EQ(CGameStart::lastFrame, -1);
  EXPECT_EQ(ConsoleCapture::count("no loaded sound"), 0);
}

}  // namespace
