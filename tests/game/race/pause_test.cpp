/*
 * Drives the pause menu by sending action packets straight to the pause object, and checks the
 * menu texts, the heads-up display's settings and the calls made to the sound view. A player's
 * controller takes and gives back the pause, which goes to the pause object as its holder;
 * confirming and stepping values act for that holder. The controller, the pause object, the sound
 * view and the music settings are reached through statics, so the fixture sets them before each
 * test and puts them back afterwards. Track and volume chosen in the menu reach the sound view
 * when the race resumes.
 */
#include "game/race/pause.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "engine/sound/sound.h"
#include "game/race/race_controller.h"
#include "game/sound/console_sound_view.h"
#include "game/sound/sound_ids.h"
#include "tests/game/model/console_capture.h"
#include "tests/game/race/screens_fixture.h"

namespace pause_test {
namespace {

// Action bits as the pause object receives them in a packet, not pad buttons. They can be combined
// in one word.
constexpr int kUp = 0x2, kDown = 0x4, kLeft = 0x8, kRight = 0x10, kConfirm = 0x20;

// Player 1 riding, the pause object and player 1's switches in the race's
// model, the sound view stand-in as the race's.
class PauseTest : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    // One human player: just the first id is filled in, the second stays -1, and the pause object
    // is told to expect one.
    hud_ = new CHudModel(0);
    hudIds_[0] = model().addObject(hud_);
    pause_ = new CPauseObj(hudIds_, 1);
    CQmGame::pauseId = model().addObject(pause_);
    // The controller reaches the pause object by this id, so it is set after the object has joined
    // the model.
    controller_->pauseId = CQmGame::pauseId;
    controller_->_activeObject = kBike;
    controller_->setState(STATE_BIKE);
    soundView_ = std::make_unique<CPS2SoundView>(nullptr);  // inside the rig's heap count
    CQmGame::sndView = soundView_.get();
    savedMusicOn_ = CQmGame::musicOn;
    savedMusicVolume_ = CQmGame::gameOptions->musicVolume;
    CQmGame::musicOn = true;
    CQmGame::gameOptions->musicVolume = 0.5f;
    // The pause object's constructor has already written the fixed items. Wiping the texts here
    // means a test sees only what was written after the set-up.
    std::memset(alString, 0, sizeof alString);
  }
  void TearDown() override {
    CQmGame::sndView = nullptr;
    soundView_.reset();
    CQmGame::musicOn = savedMusicOn_;
    CQmGame::gameOptions->musicVolume = savedMusicVolume_;
    CQmGame::pauseId = -1;
    CPauseObj::pauseSwitch = CPauseObj::pauseDraw = 0;
    ovSoundSetMasterVolume(1.0f);
    ScreensTest::TearDown();
  }
  void act(int action) { pause_->doAction(CPacket(CQmGame::pauseId, CPacket::PKT_ACTION, action, nullptr), 0.0f); }
  // Works as a toggle: the first call pauses, the next one by the same holder resumes.
  void pause() { controller_->enablePause(); }
  bool logged(const std::string& prefix) const {
    return std::any_of(soundView_->log.begin(), soundView_->log.end(),
                       [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  }

  // The object the controller addresses while riding. Resuming has to bring this id back.
  static constexpr int32_t kBike = 3;
  int hudIds_[2] = {-1, -1};
  CHudModel* hud_ = nullptr;
  CPauseObj* pause_ = nullptr;
  std::unique_ptr<CPS2SoundView> soundView_;
  bool savedMusicOn_ = false;
  float savedMusicVolume_ = 0.0f;
};

TEST_F(PauseTest, BuildsTheFixedItemsAndStartsUnheld) {
  // A second object, built after the texts were wiped, so the three strings can only come from its
  // constructor.
  CPauseObj fresh(hudIds_, 1);
  EXPECT_STREQ(alString[0], "Resume Race");
  EXPECT_STREQ(alString[1], "Restart Race");
  EXPECT_STREQ(alString[2], "Exit Race");
  EXPECT_EQ(fresh._playerNum, -1);
  EXPECT_EQ(fresh.pauseObjData.pauseMenuMode, 1);
  EXPECT_EQ(fresh.pauseObjData.maxSelections, 8);
  EXPECT_EQ(fresh.pauseObjData.currentSelected, 0);
  EXPECT_EQ(CPauseObj::selfPauseObject, &fresh);
}

TEST_F(PauseTest, UpAndDownWrapRoundTheEightItems) {
  struct Case {
    int from, action, to;
  } const cases[] = {{0, kUp, 7}, {7, kDown, 0}, {3, kUp, 2}, {3, kDown, 4}, {3, kUp | kDown, 2}};
  // The pause is not taken first, so stepping needs no holder. Up from 0 gives 7, down from 7
  // gives 0, and with both bits set up wins: 3 becomes 2.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "item " << c.from << " action " << c.action);
    pause_->pauseObjData.currentSelected = static_cast<int8_t>(c.from);
    act(c.action);
    EXPECT_EQ(pause_->pauseObjData.currentSelected, c.to);
  }
}

TEST_F(PauseTest, RightAndLeftChangeTrackAndVolumeWithinTheirRanges) {
  pause();
  struct Case {
    int item, track, volume, action;
    int trackAfter, volumeAfter;
    float master;  // <0: not checked
    const char* drawn;
  } const cases[] = {
      {6, 8, 10, kRight, 8, 10, -1.0f, "Music Track  8"}, {6, 0, 10, kLeft, 0, 10, -1.0f, "Music Track  0"},
      {6, 4, 10, kRight, 5, 10, -1.0f, "Music Track  5"}, {7, 1, 10, kRight, 1, 10, 1.0f, "Sound Volume 100"},
      {7, 1, 5, kLeft, 1, 4, 0.4f, "Sound Volume  40"},   {7, 1, 1, kLeft, 1, 0, 0.0f, "Sound Volume OFF"},
      {7, 1, 0, kLeft, 1, 0, 0.0f, "Sound Volume OFF"},   {3, 1, 5, kRight, 1, 5, -1.0f, "Speed Hud  ON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "item " << c.item << " action " << c.action);
    pause_->pauseObjData.currentSelected = static_cast<int8_t>(c.item);
    hud_->_musicHudTrack = c.track;
    hud_->_soundHudVolume = c.volume;
    // No case sets 0.75, as the menu works in tenths. Where the table gives a negative master,
    // finding 0.75 afterwards shows that the action left the volume alone.
    ovSoundSetMasterVolume(0.75f);
    act(c.action);
    EXPECT_EQ(hud_->_musicHudTrack, c.trackAfter);
    EXPECT_EQ(hud_->_soundHudVolume, c.volumeAfter);
    EXPECT_FLOAT_EQ(ovSoundState().masterVolume, c.master < 0 ? 0.75f : c.master);
    pause_->updateHudString();
    EXPECT_STREQ(alString[c.item], c.drawn);
  }
}

TEST_F(PauseTest, ConfirmCarriesOutTheItem) {
  pause();
  struct Case {
    int item;
    const char* text;  // the item's text afterwards
  } const cases[] = {{3, "Speed Hud  OFF"}, {4, "Radar Hud  OFF"}, {5, "Stats Box  OFF"}};
  for (const Case& c : cases) {
    pause_->pauseObjData.currentSelected = static_cast<int8_t>(c.item);
    act(kConfirm);
    // The text is read without a call to updateHudString, so the confirm itself has to rewrite it.
    EXPECT_STREQ(alString[c.item], c.text);
  }
  EXPECT_EQ(hud_->_speedHudON, 0);
  EXPECT_EQ(hud_->_radarHudON, 0);
  EXPECT_EQ(hud_->_statsHudON, 0);
  act(kConfirm);
  EXPECT_STREQ(alString[5], "Stats Box  ON") << "a second confirm turns it back on";

  // Confirming on the track or the volume changes neither. It only writes the item's text from the
  // current value.
  hud_->_musicHudTrack = 5;
  pause_->pauseObjData.currentSelected = 6;
  act(kConfirm);
  EXPECT_STREQ(alString[6], "Music Track  5");
  hud_->_soundHudVolume = 0;
  pause_->pauseObjData.currentSelected = 7;
  act(kConfirm);
  EXPECT_STREQ(alString[7], "Sound Volume OFF");

  pause_->pauseObjData.currentSelected = 1;
  act(kConfirm);
  EXPECT_EQ(pause_->pauseObjData.restartGame, 1);
  pause_->pauseObjData.currentSelected = 2;
  act(kConfirm);
  EXPECT_EQ(pause_->pauseObjData.exitGame, 1);
  EXPECT_EQ(CPauseObj::pauseSwitch, 1) << "restart and exit leave the race paused";

  // Resume is tried last because it gives up the holder, and without a holder a confirm has no
  // effect.
  pause_->pauseObjData.currentSelected = 0;
  act(kConfirm);
  EXPECT_EQ(CPauseObj::pauseSwitch, 0) << "resume unpauses through the holder's controller";
  EXPECT_EQ(controller_->controlState, STATE_BIKE);
  EXPECT_EQ(controller_->_activeObject, kBike);
  EXPECT_EQ(pause_->_playerNum, -1);
}

TEST_F(PauseTest, PausingStopsTheSoundAndResumingPlaysTheChosenTrack) {
  // The song is set before the log is cleared, so the log begins with the calls made by the pause.
  soundView_->playlistSetSong(3);
  soundView_->log.clear();
  pause();
  EXPECT_EQ(CPauseObj::pauseSwitch, 1);
  EXPECT_EQ(CPauseObj::pauseDraw, 1);
  EXPECT_EQ(hud_->_musicHudTrack, 3) << "the menu starts on the playing track";
  pause_->updateHudString();
  EXPECT_STREQ(alString[6], "Music Track  3");
  pause_->pauseObjData.currentSelected = 6;
  act(kRight);
  act(kRight);
  hud_->_soundHudVolume = 6;
  pause();
  // The new song is chosen while the music is still paused; only then are the music and the
  // effects let go. Two steps right from track 3 give 5, and volume 6 gives a master of 0.6.
  const std::vector<std::string> expected = {"pauseMusic 1", "stopSFX 1", "playlistSetSong 5", "pauseMusic 0",
                                             "stopSFX 0"};
  EXPECT_EQ(soundView_->log, expected);
  EXPECT_EQ(soundView_->playlistGetSong(), 5);
  EXPECT_FLOAT_EQ(ovSoundState().masterVolume, 0.6f);
  EXPECT_EQ(CPauseObj::pauseDraw, 0);

  // Resuming on the playing track does not restart it.
  soundView_->log.clear();
  pause();
  pause();
  EXPECT_FALSE(logged("playlistSetSong"));
}

TEST_F(PauseTest, WithTheMusicTurnedDownResumingGoesBackToTheAmbience) {
  // The music is still switched on here. It is the volume of 0 that makes resuming turn it off and
  // leave the chosen track unplayed.
  CQmGame::gameOptions->musicVolume = 0.0f;
  pause();
  pause();
  EXPECT_TRUE(logged("setPlaylist 1 ")) << "the ambience stream";
  EXPECT_FALSE(CQmGame::musicOn);
  EXPECT_FALSE(logged("playlistSetSong"));
}

TEST_F(PauseTest, NoHolderOrAPlayerBeyondTheHumansLeavesTheTextsAlone) {
  std::snprintf(alString[3], sizeof alString[3], "untouched");
  // No holder, the first index past the single human player, and one far beyond it.
  for (int player : {-1, 1, 5}) {
    SCOPED_TRACE(player);
    pause_->_playerNum = player;
    pause_->updateHudString();
    pause_->pauseObjData.currentSelected = 3;
    act(kConfirm);
    pause_->pauseObjData.currentSelected = 7;
    act(kRight);
    EXPECT_STREQ(alString[3], "untouched");
    EXPECT_EQ(hud_->_speedHudON, 1);
    EXPECT_EQ(hud_->_soundHudVolume, 10);
  }
  pause_->pauseObjData.currentSelected = 0;
  pause_->_playerNum = 1;
  // Player 1 passes no controller to resume through, so this must return without a change.
  act(kConfirm);  // no second player's controller: nothing to resume
  EXPECT_EQ(CPauseObj::pauseSwitch, 0);
}

TEST_F(PauseTest, ItemTextsStayTerminatedWithinTheirRows) {
  pause();
  // Set directly, past the menu's own limits: 9 and 10 are beyond the last track, and 10 gives the
  // widest volume text.
  for (int v : {0, 1, 9, 10}) {
    hud_->_soundHudVolume = v;
    hud_->_musicHudTrack = v;
    pause_->updateHudString();
    // A row without its terminator would be counted on into the next one and come out at least as
    // long as the row.
    for (const auto& row : alString) EXPECT_LT(std::strlen(row), sizeof row);
  }
}

TEST_F(PauseTest, StepsChangesAndThePauseItselfPlayTheirStereoPairs) {
  // Sound ids nothing is loaded under: each trigger prints a line naming its id.
  const int saved[6] = {CQMSoundIDs::moveLId,   CQMSoundIDs::moveRId,  CQMSoundIDs::selectLId,
                        CQMSoundIDs::selectRId, CQMSoundIDs::pauseLId, CQMSoundIDs::pauseRId};
  CQMSoundIDs::moveLId = 911;
  CQMSoundIDs::moveRId = 912;
  CQMSoundIDs::selectLId = 913;
  CQMSoundIDs::selectRId = 914;
  CQMSoundIDs::pauseLId = 915;
  CQMSoundIDs::pauseRId = 916;
  struct Count {
    int move, select, pause;
  };
  auto counted = [] {
    // The space after the number is part of the text searched for, so 911 does not match a longer
    // number starting with the same digits.
    auto n = [](int id) { return ConsoleCapture::count(("no loaded sound " + std::to_string(id) + " ").c_str()); };
    EXPECT_EQ(n(911), n(912)) << "left and right together";
    EXPECT_EQ(n(913), n(914));
    EXPECT_EQ(n(915), n(916));
    return Count{n(911), n(913), n(915)};
  };
  struct Case {
    const char* what;
    int item, action;
    Count sounds;
  } const cases[] = {
      {"up", 0, kUp, {1, 0, 0}},
      {"down", 7, kDown, {1, 0, 0}},
      {"volume right at the top", 7, kRight, {0, 1, 0}},
      {"track left", 6, kLeft, {0, 1, 0}},
      {"right on a switch", 3, kRight, {0, 1, 0}},
      {"confirm", 3, kConfirm, {0, 0, 0}},
  };
  // Taken before any capture exists, so its own sound does not enter the counts.
  pause();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pause_->pauseObjData.currentSelected = static_cast<int8_t>(c.item);
    ConsoleCapture capture;
    act(c.action);
    const Count got = counted();
    EXPECT_EQ(got.move, c.sounds.move);
    EXPECT_EQ(got.select, c.sounds.select);
    EXPECT_EQ(got.pause, c.sounds.pause);
  }
  {
    ConsoleCapture capture;
    pause();
    EXPECT_EQ(counted().pause, 0) << "resuming is silent";
    pause();
    // Both toggles share one capture. The count was 0 after resuming, so the 1 comes from this
    // pause.
    EXPECT_EQ(counted().pause, 1) << "pausing plays the pause pair";
  }
  CQMSoundIDs::moveLId = saved[0];
  CQMSoundIDs::moveRId = saved[1];
  CQMSoundIDs::selectLId = saved[2];
  CQMSoundIDs::selectRId = saved[3];
  CQMSoundIDs::pauseLId = saved[4];
  CQMSoundIDs::pauseRId = saved[5];
}

}  // namespace

}  // namespace pause_test
