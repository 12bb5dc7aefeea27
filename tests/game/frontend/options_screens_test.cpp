// The options screen and the two it opens, driven by the pad on the game's
// own screen file: where each options item leads and what the save item
// does; the audio screen's volumes reaching the sound output and the race's
// options at once, its rows, bars and tune marks; the settings a later front
// end starts with; the controller screen's configurations reaching the
// race's pad mapping, and what its panels say against that mapping.
#include <cstring>
#include <string>
#include <vector>

#include "engine/input/control.h"
#include "game/frontend/audio_screen.h"
#include "game/frontend/control_screen.h"
#include "game/frontend/options_screen.h"
#include "game/model/controller.h"
#include "game/sound/console_sound_view.h"
#include "tests/game/frontend/save_fixture.h"
#include "ui/display_list.h"

namespace {

constexpr int kMove = FE_SOUND_MOVE, kSelect = FE_SOUND_SELECT, kAccept = FE_SOUND_ACCEPT, kBack = FE_SOUND_BACK;

float masterVolume() { return ovSoundState().masterVolume; }

// The music volume calls of the front end's sound view so far.
std::vector<std::string> volumeCalls() {
  std::vector<std::string> calls;
  if (PS2MusicPlay == nullptr) return calls;
  for (const std::string& l : PS2MusicPlay->log)
    if (l.rfind("setVolume", 0) == 0) calls.push_back(l);
  return calls;
}
std::string lastVolumeCall() {
  const std::vector<std::string> calls = volumeCalls();
  return calls.empty() ? std::string() : calls.back();
}

// The pad controls a configuration gives the race's controller, for reading its panels.
class MappedController : public CController {
 public:
  explicit MappedController(unsigned int configuration) : CController(0, configuration) {}
  ~MappedController() override = default;
  void PadActionToInputActions(unsigned int, int*, std::vector<CPacket>&) override {}
};

// The pad control (0-19) a virtual control of pad 0 points at, -1 for none.
int physicalControlOf(int virtualControl) {
  const __CONTROL* c = ovControlGetVirtualControl(0, virtualControl);
  const __CONTROL* first = ovControlGetPhysicalPadAddress();
  const std::ptrdiff_t index = c - first;
  return c != ovControlGetDummyControl() && index >= 0 && index < kControlNumPhysicalControls ? int(index) : -1;
}

constexpr int kAccelerate = 8, kSteer = 14;

class OptionsTest : public SaveTest {
 protected:
  // The options screen the way a player reaches it: main menu, item 4.
  void openOptions() {
    open(SCREEN_MAIN_MENU);
    picture();
    pressTimes(kDown, 4 - modenum_mm);
    press({kCross});
    ASSERT_EQ(screen(), SCREEN_OPTIONS);
    soundsPlayed();
  }
  // Options item `item` accepted from wherever the highlight stands.
  void acceptOption(int item) {
    while (modenum_optionsmenu < item) press({kDown});
    while (modenum_optionsmenu > item) press({kUp});
    press({kCross});
  }
  void openAudio() {
    openOptions();
    acceptOption(1);
    ASSERT_EQ(screen(), SCREEN_AUDIO);
    soundsPlayed();
  }
  void openControl() {
    openOptions();
    acceptOption(0);
    ASSERT_EQ(screen(), SCREEN_CONTROL);
    soundsPlayed();
  }
  // Moves the audio screen's highlight to `row`.
  void toRow(int row) {
    while (modenum_audiocfg < row) press({kDown});
    while (modenum_audiocfg > row) press({kUp});
    soundsPlayed();
  }
  // Each audio row shows exactly its current value.
  void expectValuesShown() {
    for (int r = 0; r < 5; ++r)
      for (int v = 0; v < Audio_ItemCount[r]; ++v)
        EXPECT_EQ(alpha(audioValueNode(r, v)), v == Audio_ItemCurrent[r] ? 255 : 0) << "row " << r << " value " << v;
  }
};

// --- Options ---

TEST_F(OptionsTest, EachItemLeadsWhereItSaysAndTheScreenReopensOnTheAcceptedItem) {
  struct Case {
    int item;
    int screen;     // after Accept
    bool line;      // the save line printed
  } const cases[] = {{0, SCREEN_CONTROL, false},
                     {1, SCREEN_AUDIO, false},
                     {2, SCREEN_OPTIONS, false},
                     {3, SCREEN_OPTIONS, true},
                     {4, SCREEN_CREDITS, false}};
  openOptions();
  EXPECT_EQ(focus(), kOptionsItems[0]);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "item " << c.item);
    printed().clear();
    acceptOption(c.item);
    soundsPlayed();
    press({kCross});  // once more on the item now highlighted, from the screen it reached
    if (c.screen == SCREEN_OPTIONS) {
      // Accept on the same item again: still here.
      EXPECT_EQ(screen(), SCREEN_OPTIONS);
      EXPECT_EQ(soundsPlayed(), std::set<int>{kAccept});
      EXPECT_EQ(printedWith("Saving Career and Trophy Files.\n"), c.line ? 2 : 0);
      continue;
    }
    if (c.screen == SCREEN_CREDITS) {
      // The second Cross on the credits leaves them for the main menu; the credits were reached.
      EXPECT_EQ(screen(), SCREEN_MAIN_MENU);
      press({kDown});
      press({kCross});
      ASSERT_EQ(screen(), SCREEN_OPTIONS);
      EXPECT_EQ(modenum_optionsmenu, c.item);
      continue;
    }
    // Accept on the audio screen's first row and on the controller screen both come back here.
    EXPECT_EQ(screen(), SCREEN_OPTIONS);
    EXPECT_EQ(modenum_optionsmenu, c.item) << "the accepted item is still highlighted";
    EXPECT_EQ(focus(), kOptionsItems[c.item]);
    for (int other = 0; other < 5; ++other) EXPECT_EQ(alpha(kOptionsBars[other]), other == c.item ? 255 : 127) << other;
    // And Cancel from there brings the same item back too.
    acceptOption(c.item);
    press({kTriangle});
    EXPECT_EQ(screen(), SCREEN_OPTIONS);
    EXPECT_EQ(focus(), kOptionsItems[c.item]);
  }
  // Cancel on the options screen goes back to the main menu.
  soundsPlayed();
  press({kTriangle});
  EXPECT_EQ(screen(), SCREEN_MAIN_MENU);
  EXPECT_EQ(soundsPlayed(), std::set<int>{kBack});
}

// Item 3 prints its line and saves: the card's files become the records in memory, and the player
// reads how it went at the foot of the screen; without saving in this run only the line.
TEST_F(OptionsTest, TheSaveItemSavesTheRecordsAndSaysSo) {
  struct Case {
    const char* name;
    bool card;     // a card whose files the memory-card screen made
    bool removed;  // taken out before the save
    const char* notice;
  } const cases[] = {{"saved", true, false, "Progress saved."},
                     {"card removed", true, true, "Could not save: no memory card."},
                     {"saving off", false, false, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.card) insertCard();
    open(SCREEN_NO_MC);
    press({kCross});  // with no card: on without saving
    ASSERT_EQ(screen(), SCREEN_START);
    ASSERT_EQ(progressSavingOn(), c.card);
    press({kStart});
    pressTimes(kDown, 4);
    press({kCross});
    ASSERT_EQ(screen(), SCREEN_OPTIONS);
    pressTimes(kDown, 3);
    const std::vector<uint8_t> before = c.card ? cardFile("career.dat") : std::vector<uint8_t>{};
    // A change the career screens have not saved yet.
    CareerFile[5].used = 1;
    std::strncpy(CareerFile[5].savename, "OPTIONS", sizeof CareerFile[5].savename);
    if (c.removed) mcRemove(0);
    printed().clear();
    feNoticeReset();
    soundsPlayed();
    press({kCross});
    EXPECT_EQ(screen(), SCREEN_OPTIONS);
    EXPECT_EQ(soundsPlayed(), std::set<int>{kAccept});
    EXPECT_EQ(printedWith("Saving Career and Trophy Files.\n"), 1);
    if (c.notice != nullptr) {
      EXPECT_STREQ(feNoticeText(0), c.notice);
      bool shown = false;
      for (const std::string& l : cardLines()) shown |= l == std::string("420 ") + c.notice;
      EXPECT_TRUE(shown) << "drawn at the foot of the options screen";
    } else {
      EXPECT_EQ(feNoticeText(0), nullptr);
    }
    if (c.card && !c.removed) {
      EXPECT_EQ(cardFile("career.dat"), careerBytes());
      EXPECT_EQ(cardFile("trophy.dat"), trophyBytes());
    } else if (c.card) {
      EXPECT_EQ(cardFile("career.dat"), before) << "a failed save leaves the file";
    }
    // The next case on a new run.
    TearDown();
    SetUp();
  }
}

TEST_F(OptionsTest, TheHighlightStopsAtBothEndsWithoutASound) {
  openOptions();
  press({kUp});
  EXPECT_EQ(modenum_optionsmenu, 0);
  EXPECT_TRUE(soundsPlayed().empty());
  pressTimes(kDown, 6);
  EXPECT_EQ(modenum_optionsmenu, 4);
  EXPECT_EQ(focus(), kOptionsItems[4]);
  EXPECT_EQ(alpha(kOptionsBars[4]), 255);
  EXPECT_EQ(alpha(kOptionsBars[3]), 127);
}

// --- Audio ---

TEST_F(OptionsTest, TheAudioScreenOpensOnTheDefaultsAndAMasterChangeActsAtOnce) {
  openAudio();
  EXPECT_EQ(std::vector<int>(Audio_ItemCurrent, Audio_ItemCurrent + 5), (std::vector<int>{10, 8, 8, 8, 1}));
  expectValuesShown();
  EXPECT_EQ(focus(), kAudioLabels[0]);
  EXPECT_EQ(alpha(kAudioBars[0]), 255);
  for (int b = 1; b < 6; ++b) EXPECT_EQ(alpha(kAudioBars[b]), 127) << b;
  for (int t = 0; t < kAudioTunes; ++t) {
    EXPECT_EQ(alpha(audioTuneMark(t, true)), 255) << t;
    EXPECT_EQ(alpha(audioTuneMark(t, false)), 0) << t;
  }
  // Opening applies nothing.
  EXPECT_EQ(masterVolume(), 1.0f);
  EXPECT_EQ(lastVolumeCall(), "setVolume 0.80 0.80");
  pressTimes(kLeft, 5);
  EXPECT_EQ(Audio_ItemCurrent[0], 5);
  expectValuesShown();
  EXPECT_FLOAT_EQ(masterVolume(), 0.4f) << "master 5 x effects 8 / 100";
  EXPECT_EQ(lastVolumeCall(), "setVolume 0.40 0.00");
  EXPECT_FLOAT_EQ(options_.mainVolume, 0.5f);
  EXPECT_EQ(soundsPlayed(), std::set<int>{kSelect});
  // Each other row writes its own field, and effects and music reach the output.
  struct Case {
    int row;
    int presses;  // Left (< 0) or Right
    float CGameOptions::*field;
    float value;
    float master;
    const char* music;  // the last volume call after it
  } const cases[] = {
      {1, -2, &CGameOptions::soundVolume, 0.6f, 0.3f, "setVolume 0.40 0.00"},
      {2, -8, &CGameOptions::engineVolume, 0.0f, 0.3f, "setVolume 0.40 0.00"},
      {3, +2, &CGameOptions::musicVolume, 1.0f, 0.3f, "setVolume 0.50 0.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row);
    toRow(c.row);
    pressTimes(c.presses < 0 ? kLeft : kRight, c.presses < 0 ? -c.presses : c.presses);
    EXPECT_FLOAT_EQ(options_.*c.field, c.value);
    EXPECT_FLOAT_EQ(masterVolume(), c.master);
    EXPECT_EQ(lastVolumeCall(), c.music);
    expectValuesShown();
  }
  toRow(4);
  press({kLeft});
  EXPECT_EQ(options_.audioType, 0);
  EXPECT_EQ(alpha(755), 255);
  EXPECT_EQ(alpha(757), 0);
}

TEST_F(OptionsTest, AtEitherEndAValueStaysButIsAppliedAgainAndMasterZeroSilencesAll) {
  openAudio();
  struct Case {
    int row;
    int16_t gadget;
    int value;  // where it stands, and stays
  } const cases[] = {{0, kRight, 10}, {3, kLeft, 0}, {4, kRight, 1}, {4, kLeft, 0}, {4, kLeft, 0}, {5, kRight, 0},
                     {16, kLeft, 0}};
  // Music to 0 first, so Left at 0 is tried.
  toRow(3);
  pressTimes(kLeft, 8);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " gadget " << c.gadget);
    toRow(c.row);
    const size_t callsBefore = volumeCalls().size();
    options_.mainVolume = options_.musicVolume = -1.0f;
    options_.audioType = -1;
    press({c.gadget});
    EXPECT_EQ(Audio_ItemCurrent[c.row], c.value);
    EXPECT_EQ(soundsPlayed(), std::set<int>{kSelect});
    EXPECT_EQ(screen(), SCREEN_AUDIO);
    // Re-applied: the row's field is written again (a tune row writes nothing).
    if (c.row == 0) {
      EXPECT_FLOAT_EQ(options_.mainVolume, 1.0f);
      EXPECT_EQ(volumeCalls().size(), callsBefore + 1);
    } else if (c.row == 3) {
      EXPECT_FLOAT_EQ(options_.musicVolume, 0.0f);
      EXPECT_EQ(volumeCalls().size(), callsBefore + 1);
    } else if (c.row == 4) {
      EXPECT_EQ(options_.audioType, c.value);
    } else {
      EXPECT_EQ(options_.mainVolume, -1.0f);
      EXPECT_EQ(options_.audioType, -1);
      EXPECT_EQ(volumeCalls().size(), callsBefore);
      EXPECT_EQ(alpha(audioTuneNode(c.row - kAudioFirstTuneRow)), 255) << "the tune's name stays";
    }
  }
  // Music back up, then master to 0: effects and music go silent together.
  toRow(3);
  pressTimes(kRight, 10);
  toRow(0);
  pressTimes(kLeft, 10);
  EXPECT_EQ(Audio_ItemCurrent[0], 0);
  EXPECT_EQ(masterVolume(), 0.0f);
  EXPECT_EQ(lastVolumeCall(), "setVolume 0.00 0.00");
  EXPECT_EQ(options_.mainVolume, 0.0f);
}

TEST_F(OptionsTest, RowsBarsAndTuneMarks) {
  openAudio();
  // Down through the five settings: the bars follow; from row 4 the tune list's bar lights.
  for (int row = 1; row <= 5; ++row) {
    press({kDown});
    EXPECT_EQ(modenum_audiocfg, row);
    EXPECT_EQ(soundsPlayed(), std::set<int>{kMove});
    for (int b = 0; b < 6; ++b) EXPECT_EQ(alpha(kAudioBars[b]), b == row ? 255 : 127) << "row " << row << " bar " << b;
  }
  EXPECT_EQ(alpha(758), 255);
  EXPECT_EQ(focus(), audioTuneNode(0)) << "the library moved the focus along the links";
  // Among the tunes no bar changes.
  pressTimes(kDown, 11);
  EXPECT_EQ(modenum_audiocfg, 16);
  EXPECT_EQ(alpha(758), 255);
  EXPECT_EQ(focus(), audioTuneNode(11));
  soundsPlayed();
  press({kDown});
  EXPECT_EQ(modenum_audiocfg, 16) << "the twelfth tune is the last row";
  EXPECT_TRUE(soundsPlayed().empty());
  EXPECT_EQ(focus(), audioTuneNode(11));
  // Accept on a tune toggles its mark and stays; the twelfth tune's marks have ids of their own.
  for (int tune : {11, 0}) {
    toRow(kAudioFirstTuneRow + tune);
    press({kCross});
    EXPECT_EQ(screen(), SCREEN_AUDIO);
    EXPECT_EQ(playlist[tune], 0);
    EXPECT_EQ(alpha(audioTuneMark(tune, false)), 255);
    EXPECT_EQ(alpha(audioTuneMark(tune, true)), 0);
    EXPECT_EQ(soundsPlayed(), std::set<int>{kAccept});
  }
  press({kCross});
  EXPECT_EQ(playlist[0], 1);
  EXPECT_EQ(alpha(audioTuneMark(0, true)), 255);
  // Up from the first tune back to the output mode: bar 4 again.
  press({kUp});
  EXPECT_EQ(modenum_audiocfg, 4);
  EXPECT_EQ(alpha(kAudioBars[4]), 255);
  EXPECT_EQ(alpha(758), 127);
  // Left on the screen from a tune row: reopening lands on row 0, marks as left.
  toRow(kAudioFirstTuneRow + 3);
  press({kTriangle});
  EXPECT_EQ(screen(), SCREEN_OPTIONS);
  press({kCross});
  ASSERT_EQ(screen(), SCREEN_AUDIO);
  EXPECT_EQ(modenum_audiocfg, 0);
  EXPECT_EQ(focus(), kAudioLabels[0]);
  EXPECT_EQ(alpha(kAudioBars[0]), 255);
  EXPECT_EQ(alpha(758), 127);
  EXPECT_EQ(alpha(audioTuneMark(11, false)), 255);
  // Accept on a settings row goes back to the options.
  toRow(2);
  press({kCross});
  EXPECT_EQ(screen(), SCREEN_OPTIONS);
  EXPECT_EQ(modenum_optionsmenu, 1);
}

// A front end after a race starts from what the audio screen shows; a run that never changed it
// from the defaults.
TEST_F(OptionsTest, TheNextFrontEndPlaysAtTheScreensSettings) {
  open(SCREEN_MAIN_MENU);
  EXPECT_EQ(options_.mainVolume, 1.0f);
  EXPECT_EQ(options_.soundVolume, 0.8f);
  EXPECT_EQ(options_.engineVolume, 0.8f);
  EXPECT_EQ(options_.musicVolume, 0.8f);
  EXPECT_EQ(options_.audioType, 1);
  EXPECT_EQ(masterVolume(), 1.0f);
  EXPECT_EQ(volumeCalls(), std::vector<std::string>{"setVolume 0.80 0.80"});
  close();
  // A race leaves the volumes it played at in the options; the next front end does not care.
  options_.mainVolume = options_.soundVolume = options_.engineVolume = options_.musicVolume = 0.3f;
  options_.audioType = 0;
  ovSoundSetMasterVolume(0.25f);
  open(SCREEN_MAIN_MENU);
  EXPECT_EQ(options_.mainVolume, 1.0f);
  EXPECT_EQ(options_.musicVolume, 0.8f);
  EXPECT_EQ(options_.audioType, 1);
  EXPECT_EQ(masterVolume(), 1.0f);
  EXPECT_EQ(volumeCalls(), std::vector<std::string>{"setVolume 0.80 0.80"});
  close();
  // Music 0, master 9, effects 5, engine 3, mono; then a race, and back.
  openAudio();
  toRow(3);
  pressTimes(kLeft, 8);
  toRow(0);
  press({kLeft});
  toRow(1);
  pressTimes(kLeft, 3);
  toRow(2);
  pressTimes(kLeft, 5);
  toRow(4);
  press({kLeft});
  close();
  options_.musicVolume = 0.8f;
  ovSoundSetMasterVolume(1.0f);
  open(SCREEN_MAIN_MENU);
  EXPECT_FLOAT_EQ(options_.mainVolume, 0.9f);
  EXPECT_FLOAT_EQ(options_.soundVolume, 0.5f);
  EXPECT_FLOAT_EQ(options_.engineVolume, 0.3f);
  EXPECT_EQ(options_.musicVolume, 0.0f);
  EXPECT_EQ(options_.audioType, 0);
  EXPECT_FLOAT_EQ(masterVolume(), 0.45f);
  EXPECT_EQ(volumeCalls(), std::vector<std::string>{"setVolume 0.00 0.00"}) << "music 0 stays silent";
  // The audio screen still shows what is in force.
  close();
  openAudio();
  EXPECT_EQ(std::vector<int>(Audio_ItemCurrent, Audio_ItemCurrent + 5), (std::vector<int>{9, 5, 3, 0, 0}));
  expectValuesShown();
}

// --- Controller ---

TEST_F(OptionsTest, ConfigurationsStepWithoutWrappingAndAcceptHandsThemToTheRace) {
  openControl();
  EXPECT_EQ(focus(), -1) << "no control has the focus";
  // Down at 0 does nothing, silently.
  press({kDown});
  EXPECT_EQ(Control_ItemCurrent, 0);
  EXPECT_TRUE(soundsPlayed().empty());
  for (int k = 0; k < kControlConfigurations; ++k) {
    SCOPED_TRACE(testing::Message() << "configuration " << k);
    while (Control_ItemCurrent < k) press({kUp});
    EXPECT_EQ(Control_ItemCurrent, k);
    for (int other = 0; other < kControlConfigurations; ++other) {
      const int shown = other == k ? 255 : 0;
      EXPECT_EQ(alpha(controlMarkerNode(0, other)), shown) << other;
      for (int j = 0; j < 8; ++j) EXPECT_EQ(alpha(controlPanelNode(0, other, j)), shown) << other << " " << j;
      // The second player always shows the first configuration.
      EXPECT_EQ(alpha(controlMarkerNode(1, other)), other == 0 ? 255 : 0) << other;
      for (int j = 0; j < 8; ++j) EXPECT_EQ(alpha(controlPanelNode(1, other, j)), other == 0 ? 255 : 0);
    }
    if (k > 0) {
      EXPECT_EQ(soundsPlayed(), std::set<int>{kMove});
    }
    press({kLeft});
    press({kRight});
    EXPECT_EQ(Control_ItemCurrent, k) << "Left and Right change nothing";
    press({kCross});
    EXPECT_EQ(screen(), SCREEN_OPTIONS);
    EXPECT_EQ(preset[0], k);
    EXPECT_EQ(preset[1], 0);
    soundsPlayed();
    press({kCross});
    ASSERT_EQ(screen(), SCREEN_CONTROL);
    EXPECT_EQ(Control_ItemCurrent, k) << "reopens on the configuration chosen";
    soundsPlayed();
  }
  // Up at 7 does nothing, silently.
  press({kUp});
  EXPECT_EQ(Control_ItemCurrent, 7);
  EXPECT_TRUE(soundsPlayed().empty());
  // Cancel after a change: preset keeps the last Accept, the screen shows the change next time.
  pressTimes(kDown, 3);
  press({kTriangle});
  EXPECT_EQ(screen(), SCREEN_OPTIONS);
  EXPECT_EQ(soundsPlayed().count(kBack), 1u);
  EXPECT_EQ(preset[0], 7);
  press({kCross});
  EXPECT_EQ(Control_ItemCurrent, 4);
  EXPECT_EQ(alpha(controlMarkerNode(0, 4)), 255);
}

TEST_F(OptionsTest, EveryConfigurationReachesTheRaceWithThrottleAndSteeringOnThePad) {
  for (int k = 0; k < kControlConfigurations; ++k) {
    SCOPED_TRACE(testing::Message() << "configuration " << k);
    openControl();
    while (Control_ItemCurrent < k) press({kUp});
    while (Control_ItemCurrent > k) press({kDown});
    press({kCross});
    close();  // the hand-off
    EXPECT_EQ(options_.presetHumanControls[0], k);
    EXPECT_EQ(options_.presetHumanControls[1], 0);
    MappedController pad(static_cast<unsigned>(options_.presetHumanControls[0]));
    EXPECT_GE(physicalControlOf(kAccelerate), 0) << "throttle mapped";
    EXPECT_EQ(physicalControlOf(kSteer), kControlLeftX) << "steering on the left stick";
  }
}

// Each panel names the button the race's mapping puts its action on.
TEST_F(OptionsTest, ThePanelsNameTheButtonsTheRaceMaps) {
  struct Entry {
    const char* action;
    int virtualControl;
  } const entries[8] = {{"THROTTLE", 8}, {"BRAKE", 10},       {"NITRO", 11}, {"PRE-LOAD", 4},
                        {"WHEELIE", 5},  {"WHIP / SLIDE", 6}, {"STUNT", 7},  {"CAMERA", 9}};
  const char* const buttons[16] = {"L2",     "R2", "L1", "R1",    "TRIANGLE", "CIRCLE", "CROSS", "SQUARE",
                                   "SELECT", "L3", "R3", "START", "UP",       "RIGHT",  "DOWN",  "LEFT"};
  openControl();
  for (int k = 0; k < kControlConfigurations; ++k) {
    MappedController pad(static_cast<unsigned>(k));
    for (int j = 0; j < 8; ++j) {
      const int control = physicalControlOf(entries[j].virtualControl);
      ASSERT_TRUE(control >= 0 && control < 16) << k << " " << j;
      const std::string want = std::string(entries[j].action) + ":  " + buttons[control];
      for (int player = 0; player < 2; ++player) {
        _smdlhdr* n = node(controlPanelNode(player, k, j));
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(std::string(smNodeText(n)), want) << "player " << player << " configuration " << k;
      }
    }
  }
}

}  // namespace
