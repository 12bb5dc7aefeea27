// The front end's driver and menus on the small test resource file: the
// hand-off into the options, the screen finder, the list menus' highlight,
// slide-in and fade, the sounds and music, the track, rider and bike
// screens, the credits and loading screens, and what a missing or damaged
// file does.
#include <algorithm>
#include <cstring>

#include "frontend_fixture.h"

namespace {

// A null name becomes an empty string, so a rider entry that was never filled shows up as a failed
// comparison instead of building a std::string from null, which is undefined.
std::string str(const char* s) { return s != nullptr ? s : ""; }

// --- The hand-off (no screens needed) ---

TEST(FrontendHandOff, DurationComesFromTheLapOrTimeTable) {
  struct Case {
    int32_t timeOrLap;
    int8_t dur;
    int32_t duration;
  };
  // timeOrLapx picks the table and durx the entry in it, so one index gives unrelated durations:
  // index 4 is 20 with timeOrLapx 1 and 600 with 0, and index 0 is 3 or 60. The flag itself must
  // reach the options unchanged, since duration cannot be interpreted without it.
  const Case cases[] = {{1, 4, 20}, {0, 4, 600}, {1, 0, 3}, {0, 0, 60}, {1, 3, 10}, {0, 2, 180}};
  for (const Case& c : cases) {
    frontendStartRun();
    std::memcpy(fn, "b01", 3);
    timeOrLapx = c.timeOrLap;
    durx = c.dur;
    CGameOptions options{};
    CFrontend::setupGameOptions(&options);
    EXPECT_EQ(options.duration, c.duration) << "timeOrLapx " << c.timeOrLap << " durx " << int(c.dur);
    EXPECT_EQ(options.timeOrLap, c.timeOrLap);
  }
}

TEST(FrontendHandOff, ComputerRidersAreTheInverseAndOnePlayerWritesOnlyTheFirstRider) {
  frontendStartRun();
  std::memcpy(fn, "o10", 3);
  for (int8_t cpu : {int8_t(0), int8_t(1)}) {
    cpux = cpu;
    playerx = 1;
    riderx[0] = 3;
    riderx[1] = 5;
    bikex[0] = 7;
    bikex[1] = 6;
    // The second player's entries start out different from the menu's choices (rider 1 against 5,
    // bike 1 against 6), so a hand-off that copied both players regardless of playerx would be
    // caught. The first rider starts at 0 and has to become 3.
    CGameOptions options{};
    options.rider[0] = 0;
    options.rider[1] = 1;
    options.bike[1] = 1;
    CFrontend::setupGameOptions(&options);
    EXPECT_EQ(options.cpuRiders, cpu == 0 ? 1 : 0);
    EXPECT_EQ(options.rider[0], 3);
    EXPECT_EQ(options.rider[1], 1) << "the second player's entry keeps what the options held";
    EXPECT_EQ(options.bike[0], 7);
    EXPECT_EQ(options.bike[1], 1);
    EXPECT_STREQ(options.WorldFile, "o10.bin");
    EXPECT_EQ(str(options.sInfo[0].name), "Human Player");
    const char* const field[7] = {"Corwin Malsted", "Anselm Quarette", "Bram Tosk", "Maximilen Brandoli",
                                  "Ned Halse",      "Wyatt Keelborn",  "Cole Vance"};
    // Entry 0 of sInfo belongs to the human, so the field is shifted by one: field[0] is compared
    // with sInfo[1] and field[6] with sInfo[7]. The seven names are expected whether the computer
    // riders are switched on or off.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(str(options.sInfo[i + 1].name), field[i]);
  }
}

TEST(FrontendScreenFinder, EveryScreenIdHasAProcAndNoOtherDoes) {
  for (int id = 1; id <= 34; ++id) {
    // Valid ids run from 1 to 34 with a hole from 12 to 16, which leaves 29 screens. The loop
    // below tries the hole again together with ids just outside both ends and the values -1 and
    // 255, all of which must give null.
    const bool screen = id <= 11 || id >= 17;
    EXPECT_EQ(SMOSScreenFinder(id) != nullptr, screen) << "screen " << id;
  }
  for (int id : {0, 12, 13, 14, 15, 16, 35, 36, -1, 255}) EXPECT_EQ(SMOSScreenFinder(id), nullptr) << id;
}

// The track lists are dense but the world numbers are not: indoor has no 1 or 3 and outdoor no 2
// or 5. Index 1 is therefore world 4 for 'i' and world 3 for 'o', and code that adds one to the
// index is right only for Baja and freestyle.
TEST(FrontendTracks, TrackIndexGivesTheWorldNumber) {
  const int baja[5] = {1, 2, 3, 4, 5};
  const int indoor[8] = {2, 4, 5, 6, 7, 8, 9, 10};
  const int outdoor[8] = {1, 3, 4, 6, 7, 8, 9, 10};
  const int free[4] = {1, 2, 3, 4};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(trackNumber('b', k), baja[k]);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(trackNumber('i', k), indoor[k]);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(trackNumber('o', k), outdoor[k]);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(trackNumber('f', k), free[k]);
}

// --- Screens ---

TEST_F(FrontendTest, PowerOnShowsTheStartScreenFadingInToTheTitleTune) {
  open(SCREEN_NO_MC);
  picture();
  EXPECT_EQ(screen(), SCREEN_NO_MC) << "the memory-card screen waits for an answer";
  press({kPadCross});  // no card: go on
  EXPECT_EQ(screen(), SCREEN_START);
  const std::vector<std::string> tune = {"setPlaylist 1 cdrom0:\\AUDIO\\TITLE.STM", "playlistSetSong 0",
                                         "pauseMusic 0"};
  std::vector<std::string> log = music();
  // At least four entries are required because the three compared below are taken from the end of
  // the log, and stepping back three from the end of a shorter vector would be invalid. Calls made
  // before the last three are left unchecked.
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()), tune);
  // 0.5 s after the screen opened (15 pictures of 1/30 s) the screen is half faded in.
  const float opened = currenttime;
  _smdlhdr* start = Smos->stack[Smos->top].node;
  ASSERT_NE(start, nullptr);
  // The small allowance keeps float rounding from adding a picture when the clock lands on half a
  // second. Alpha is truncated, not rounded: 0.1 s after the opening it is 25, from 25.5.
  while (newtime - opened < 0.5f - 1e-4f) {
    picture();
    EXPECT_EQ(start->Alpha, static_cast<int>(255.0f * (newtime - opened))) << "a linear fade over one second";
  }
  // Both tolerances are one picture wide: 1/30 s is just under 0.034, and in that time alpha moves
  // 255 / 30 = 8.5 steps. Sixteen more pictures add about 0.53 s, which passes the full second, so
  // alpha must then stay at 255.
  EXPECT_NEAR(newtime - opened, 0.5f, 0.034f);
  EXPECT_NEAR(start->Alpha, 127, 9);
  picture(16);
  EXPECT_EQ(start->Alpha, 255);
}

TEST_F(FrontendTest, MainMenuSlidesItsItemsHomeInSixPicturesAndDimsAllButTheHighlight) {
  open(SCREEN_START);
  press({kPadStart});
  ASSERT_EQ(screen(), SCREEN_MAIN_MENU);
  EXPECT_EQ(CDemoLoopManager::getDemoLoopState(), DL_DISABLED) << "the main menu ends the attract mode";
  const std::vector<std::string> log = music();
  EXPECT_EQ(log.back(), "pauseMusic 0");
  EXPECT_NE(std::find(log.begin(), log.end(), "setPlaylist 1 cdrom0:\\AUDIO\\MENUTUNE.STM"), log.end());
  int16_t home[5];
  for (int i = 0; i < 5; ++i) home[i] = itemHome[i];
  // Even items come from the left, odd ones from the right, and arrive together 0.2 s after the
  // menu opened: the first picture whose clock is that late (the seventh after the opening one,
  // the engine's pictures falling 1/60 s and then 1/30 s apart).
  int pictures = 0;
  // Positions are checked before each picture is run, with strict comparisons, so an item that
  // reached home a picture early would fail. The final positions are checked only after the loop,
  // once the clock has reached 0.2 s.
  while (newtime - currenttime < 0.2f - 1e-4f) {
    for (int i = 0; i < 5; ++i) {
      const int16_t x = node(kMainMenuItems[i])->x;
      if (i % 2 == 0) {
        EXPECT_LT(x, home[i]) << "item " << i << " picture " << pictures;
      } else {
        EXPECT_GT(x, home[i]) << "item " << i << " picture " << pictures;
      }
    }
    picture();
    ++pictures;
  }
  // After six pictures the clock has moved 1/60 + 5/30 = 0.183 s, still short of 0.2; the seventh
  // brings it to 0.217 s. A change of picture pace or slide time changes this count.
  EXPECT_EQ(pictures, 7);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(node(kMainMenuItems[i])->x, home[i]) << "item " << i;
    EXPECT_EQ(node(kMainMenuItems[i])->Alpha, i == 0 ? 255 : 127);
    EXPECT_EQ(node(kMainMenuBars[i])->Alpha, i == 0 ? 255 : 127);
  }
}

TEST_F(FrontendTest, HighlightStopsAtTheEndsWithoutASound) {
  open(SCREEN_START);
  press({kPadStart});
  picture(6);
  // Up on the first item: no instance is started, the highlight stays.
  SampleInstances[0] = nullptr;
  // The instance slot was emptied just before, so it serves as the probe: a move sound started by
  // this press would fill it again. The tests below detect sounds the same way, and a slot has to
  // be cleared after the last press that may legitimately use it.
  press({kPadUp});
  EXPECT_EQ(modenum_mm, 0);
  EXPECT_EQ(SampleInstances[0], nullptr);
  // The highlight is recorded twice, as the item index modenum_mm and as the focus node on the
  // screen stack. Both are checked because a menu that refuses the move but lets the focus follow
  // its link would leave the two disagreeing.
  EXPECT_EQ(Smos->stack[Smos->top].focus, node(kMainMenuItems[0]));
  press({kPadDown, kPadDown, kPadDown, kPadDown});
  EXPECT_EQ(modenum_mm, 4);
  EXPECT_EQ(Smos->stack[Smos->top].focus, node(kMainMenuItems[4])) << "the focus follows the links";
  ASSERT_NE(SampleInstances[0], nullptr) << "moving plays the move sound";
  SampleInstances[0] = SampleInstances[1] = nullptr;
  press({kPadDown});
  EXPECT_EQ(modenum_mm, 4);
  EXPECT_EQ(SampleInstances[0], nullptr);
  EXPECT_EQ(SampleInstances[1], nullptr);
  EXPECT_EQ(Smos->stack[Smos->top].focus, node(kMainMenuItems[4]));
  EXPECT_EQ(node(kMainMenuItems[4])->Alpha, 255);
  EXPECT_EQ(node(kMainMenuBars[3])->Alpha, 127);
}

// The difficulty and race-type menus and the race set-up screens stop at their ends as the main
// menu does: Up on the first row and Down on the last play nothing and move neither the focus nor
// the lit bar (the message is acknowledged, so the links are not followed either).
TEST_F(FrontendTest, EveryListStopsAtItsEndsWithoutASound) {
  // Presses lead from the start screen to the list, and rows tells how many items it has, so rows
  // - 1 Downs reach the last one. Labels and bars are given as resource node ids: the label must
  // hold the focus and the bar must be the lit one.
  struct Case {
    int32_t screen;
    std::vector<int16_t> from33;  // presses from the start screen
    int rows;
    int16_t firstLabel, lastLabel, firstBar, lastBar;
  };
  const Case cases[] = {
      {SCREEN_DIFFICULTY, {kPadStart, kPadCross}, 3, kDifficultyItems[0], kDifficultyItems[2], kDifficultyBars[0],
       kDifficultyBars[2]},
      {SCREEN_MODE_SELECT, {kPadStart, kPadCross, kPadCross}, 5, kModeSelectItems[0], kModeSelectItems[4],
       kModeSelectBars[0], kModeSelectBars[4]},
      {SCREEN_BAJA, {kPadStart, kPadCross, kPadCross, kPadCross}, 4, 1257, 1294, 1273, 1300},
      {SCREEN_FREE, {kPadStart, kPadCross, kPadCross, kPadDown, kPadDown, kPadDown, kPadCross}, 2, 1219, 1234, 1233,
       1248},
  };
  for (const Case& c : cases) {
    // SetUp has already booted a console, and each case boots a new one, because from33 counts its
    // presses from freshly opened menus. A highlight remembered from the case before would send
    // the same presses to another screen.
    TearDown();
    boot(DiscContents{});
    open(SCREEN_START);
    for (int16_t g : c.from33) press({g});
    picture(6);
    ASSERT_EQ(screen(), c.screen);
    for (int end = 0; end < 2; ++end) {
      const int16_t label = end == 0 ? c.firstLabel : c.lastLabel;
      const int16_t bar = end == 0 ? c.firstBar : c.lastBar;
      // The order of the two passes matters: the first leaves the highlight on the top row, and
      // the second walks down from there. On the freestyle screen, with two rows, that is a single
      // Down. These moves play sounds, so the slots are cleared only afterwards.
      if (end == 1)
        for (int r = 1; r < c.rows; ++r) press({kPadDown});
      ASSERT_EQ(Smos->stack[Smos->top].focus, node(label)) << "screen " << c.screen;
      SampleInstances[0] = SampleInstances[1] = nullptr;
      press({end == 0 ? kPadUp : kPadDown});
      EXPECT_EQ(SampleInstances[0], nullptr) << "screen " << c.screen << (end == 0 ? " Up on the first" : " Down on the last");
      EXPECT_EQ(SampleInstances[1], nullptr);
      EXPECT_EQ(Smos->stack[Smos->top].focus, node(label)) << "screen " << c.screen;
      EXPECT_EQ(node(bar)->Alpha, 255) << "screen " << c.screen;
    }
  }
}

TEST_F(FrontendTest, AcceptPlaysBothHalvesOfTheAcceptSoundPannedApart) {
  open(SCREEN_START);
  press({kPadStart});
  press({kPadCross});
  EXPECT_EQ(screen(), SCREEN_DIFFICULTY);
  EXPECT_EQ(playerx, 1);
  // The accept sound is a pair of mono halves in slots 6 and 7, with handles and instances sharing
  // the index. The first half is panned fully to one side (-1) and the second to the other (1),
  // and nothing goes to the centre or low-frequency channel.
  for (int half = 0; half < 2; ++half) {
    _SampleInstance* i = SampleInstances[6 + half];
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->sample, SampleHandles[6 + half]);
    EXPECT_EQ(i->currentSampleRate, 22050);
    EXPECT_EQ(i->currentPan.panLR, half == 0 ? -1.0f : 1.0f);
    EXPECT_EQ(i->currentPan.panFB, 0.0f);
    EXPECT_EQ(i->currentPan.panVolume, 1.0f);
    EXPECT_EQ(i->currentPan.centerVolume, 0.0f);
    EXPECT_EQ(i->currentPan.lfeVolume, 0.0f);
  }
}

TEST_F(FrontendTest, ModeSelectFifthItemOnlySetsTheTrackType) {
  open(SCREEN_START);
  press({kPadStart, kPadCross, kPadCross});
  ASSERT_EQ(screen(), SCREEN_MODE_SELECT);
  press({kPadDown, kPadDown, kPadDown, kPadDown});
  // Getting to this screen has already played the accept sound, so its slots must be emptied for
  // the checks below to say something about this press. The fifth item stores 4 in trackx and
  // plays the sound but links no screen.
  SampleInstances[6] = SampleInstances[7] = nullptr;
  press({kPadCross});
  EXPECT_EQ(trackx, 4);
  EXPECT_EQ(screen(), SCREEN_MODE_SELECT);
  EXPECT_NE(SampleInstances[6], nullptr) << "the accept sound plays";
  EXPECT_NE(SampleInstances[7], nullptr);
  press({kPadTriangle});
  EXPECT_EQ(screen(), SCREEN_DIFFICULTY) << "Cancel goes back one screen";
  press({kPadTriangle});
  EXPECT_EQ(screen(), SCREEN_MAIN_MENU);
  press({kPadTriangle});
  EXPECT_EQ(screen(), SCREEN_MAIN_MENU) << "the main menu cannot be left with Cancel";
}

TEST_F(FrontendTest, AcceptAndCancelOnTheStartScreenDoNothing) {
  open(SCREEN_START);
  press({kPadCross, kPadTriangle});
  EXPECT_EQ(screen(), SCREEN_START);
  // A button the start screen ignores must not count as leaving it: the demo loop goes on waiting
  // here, whereas opening the main menu sets the state to disabled.
  EXPECT_EQ(CDemoLoopManager::getDemoLoopState(), DL_FRONT_END);
}

TEST_F(FrontendTest, RightStepsThroughEveryTrackOfEachKindAndWraps) {
  struct Kind {
    int downs;  // mode-select item
    std::vector<std::string> worlds;
  };
  const Kind kinds[] = {
      {0, {"b01", "b02", "b03", "b04", "b05"}},
      {1, {"i02", "i04", "i05", "i06", "i07", "i08", "i09", "i10"}},
      {2, {"o01", "o03", "o04", "o06", "o07", "o08", "o09", "o10"}},
      {3, {"f01", "f02", "f03", "f04"}},
  };
  open(SCREEN_START);
  press({kPadStart, kPadCross, kPadCross});
  for (const Kind& kind : kinds) {
    for (int d = 0; d < kind.downs; ++d) press({kPadDown});
    press({kPadCross});
    // The loop runs one pass more than there are worlds, to see the wrap: for Baja, k = 5 expects
    // worlds[0], b01 again. Each pass accepts the track, which puts its name in fn, then cancels
    // back and steps Right, so it also relies on the track screen keeping its choice. The last
    // Right leaves the list one past the first track, which the single Left after the loop undoes.
    for (size_t k = 0; k <= kind.worlds.size(); ++k) {
      press({kPadCross});
      ASSERT_EQ(screen(), SCREEN_RIDER_P1);
      EXPECT_EQ(std::string(fn, 3), kind.worlds[k % kind.worlds.size()]) << "after " << k << " Right";
      press({kPadTriangle});
      press({kPadRight});
    }
    // Back on the mode select with the track list where it started; reset the highlight.
    press({kPadLeft, kPadTriangle});
    ASSERT_EQ(screen(), SCREEN_MODE_SELECT);
    for (int d = 0; d < kind.downs; ++d) press({kPadUp});
  }
}

TEST_F(FrontendTest, TrackScreenReopensWithItsValuesAndPicture) {
  open(SCREEN_START);
  press({kPadStart, kPadCross, kPadCross, kPadDown, kPadDown, kPadCross});  // outdoor
  ASSERT_EQ(screen(), SCREEN_OUTDOOR);
  press({kPadLeft});  // the last track, o10
  // Each track has its own pair of nodes, three ids apart from the next track's. Index 7 is o10,
  // whose pair is 1335 and 1336, while 1315 belongs to index 0 and must be invisible, so only the
  // chosen track's picture shows.
  EXPECT_EQ(node(1314 + 3 * 7)->Alpha, 255);
  EXPECT_EQ(node(1315 + 3 * 7)->Alpha, 255);
  EXPECT_EQ(node(1315)->Alpha, 0);
  press({kPadDown, kPadRight, kPadRight});  // laps index 2
  EXPECT_EQ(node(1315 + 3 * 7)->Alpha, 255) << "the laps row changes no picture";
  press({kPadTriangle});
  ASSERT_EQ(screen(), SCREEN_MODE_SELECT);
  press({kPadCross});
  ASSERT_EQ(screen(), SCREEN_OUTDOOR);
  EXPECT_EQ(node(1314 + 3 * 7)->Alpha, 255);
  EXPECT_EQ(node(1315 + 3 * 7)->Alpha, 255);
  EXPECT_EQ(node(1315)->Alpha, 0);
  // The laps value and the highlighted row survive leaving the screen as the track does. Node 1343
  // shows laps index 2 and 1339 the index 0 it replaced; the lit bar is the second row's, since
  // that row was highlighted when the screen was left.
  EXPECT_EQ(node(1343)->Alpha, 255);
  EXPECT_EQ(node(1339)->Alpha, 0);
  EXPECT_EQ(modenum_OUTDOORscreen, 1);
  EXPECT_EQ(node(1349)->Alpha, 255) << "the laps row's bar is lit";
  EXPECT_EQ(node(1312)->Alpha, 127);
}

TEST_F(FrontendTest, RiderKeepsItsChoiceBikeStartsAgainAtTheFirst) {
  open(SCREEN_START);
  press({kPadStart, kPadCross, kPadCross, kPadCross, kPadCross});  // Baja, b01
  ASSERT_EQ(screen(), SCREEN_RIDER_P1);
  for (int i = 0; i < 8; ++i) press({kPadRight});
  EXPECT_EQ(R1_ItemCurrent, 8);
  press({kPadRight});
  EXPECT_EQ(R1_ItemCurrent, 0) << "Right on the ninth rider wraps";
  press({kPadLeft});
  EXPECT_EQ(R1_ItemCurrent, 8);
  // Rider nodes are also three ids apart: rider 8 has 1171 and 1172, rider 0 has 1148. The bike
  // nodes further down are four apart, so 1107 + 4 * 9 = 1143 belongs to the tenth bike.
  EXPECT_EQ(node(1147 + 3 * 8)->Alpha, 255);
  EXPECT_EQ(node(1148 + 3 * 8)->Alpha, 255);
  EXPECT_EQ(node(1148)->Alpha, 0);
  press({kPadCross});
  ASSERT_EQ(screen(), SCREEN_P1_BIKE);
  EXPECT_EQ(riderx[0], 8);
  press({kPadLeft});
  EXPECT_EQ(P1bikechosen, 9);
  press({kPadRight});
  EXPECT_EQ(P1bikechosen, 0) << "Right on the tenth bike wraps";
  press({kPadLeft, kPadUp, kPadDown});
  EXPECT_EQ(P1bikechosen, 9) << "Up and Down change nothing";
  press({kPadTriangle});
  ASSERT_EQ(screen(), SCREEN_RIDER_P1);
  EXPECT_EQ(R1_ItemCurrent, 8);
  EXPECT_EQ(node(1148 + 3 * 8)->Alpha, 255);
  press({kPadCross});
  ASSERT_EQ(screen(), SCREEN_P1_BIKE);
  EXPECT_EQ(P1bikechosen, 0) << "a bike screen reopens on the first bike";
  EXPECT_EQ(node(1105)->Alpha, 255);
  EXPECT_EQ(node(1107)->Alpha, 255);
  EXPECT_EQ(node(1107 + 4 * 9)->Alpha, 0);
}

TEST_F(FrontendTest, SelectHoldsBackTheEventsQueuedBehindIt) {
  open(SCREEN_START);
  press({kPadStart});
  picture(6);
  // Both events are in the queue before a picture runs. The first picture takes Select and stops
  // reading there, so Down is acted on only in the second: modenum_mm stays 0, then becomes 1.
  queueEdge(kPadSelect, 1);
  queue(kPadDown);
  picture();
  EXPECT_EQ(modenum_mm, 0) << "Down waits for the next picture";
  picture();
  EXPECT_EQ(modenum_mm, 1);
  // A release of Select holds back what follows it too.
  queueEdge(kPadSelect, 0);
  queue(kPadDown);
  picture();
  EXPECT_EQ(modenum_mm, 1);
  picture();
  EXPECT_EQ(modenum_mm, 2);
}

TEST_F(FrontendTest, OnePlayerFreestyleRaceIsHandedToTheRace) {
  open(SCREEN_START);
  press({kPadStart, kPadCross, kPadCross, kPadDown, kPadDown, kPadDown, kPadCross, kPadCross, kPadCross});
  ASSERT_EQ(screen(), SCREEN_P1_BIKE);
  EXPECT_FALSE(frontend_->done);
  // Set on purpose so that the check after the press proves that starting a single race clears it;
  // left false, the test would pass even if nothing touched the flag.
  inCareer = true;
  press({kPadCross});
  EXPECT_TRUE(frontend_->done) << "the loading screen ends the front end in its first picture";
  EXPECT_FALSE(inCareer);
  ASSERT_NE(progressbar, nullptr) << "the loading bar stays up for the race";
  close();
  EXPECT_EQ(printedWith("Frontend done, sending WorldFile f01.bin.\n"), 1);
  EXPECT_STREQ(options_.WorldFile, "f01.bin");
  EXPECT_EQ(options_.trackType, TRACKTYPE_FREESTYLE);
  EXPECT_EQ(options_.duration, 60);
  EXPECT_EQ(options_.timeOrLap, 0);
  EXPECT_EQ(options_.numHumanPlayers, 1);
  EXPECT_EQ(options_.cpuRiders, 1);
  // No race runs here to take over the loading bar, so the test destroys it. The pointer is
  // cleared as well because it is what tells the rest of the program and the tests whether a bar
  // exists.
  SM_DestroyProgressBar(progressbar);
  progressbar = nullptr;
}

TEST_F(FrontendTest, TwoPlayerOutdoorRaceCarriesEveryChoice) {
  for (uint32_t& stat : options_.careerRiderStats) stat = 4;  // as an earlier career race left them
  open(SCREEN_START);
  press({kPadStart, kPadDown, kPadCross});  // two players
  press({kPadDown, kPadDown, kPadCross});   // difficulty 2
  press({kPadDown, kPadDown, kPadCross});   // outdoor
  ASSERT_EQ(screen(), SCREEN_OUTDOOR);
  press({kPadLeft});                                      // o10
  // Left on the first laps entry wraps to index 4, which the lap table turns into the duration of
  // 20 checked below. The choices here differ from their defaults where they can, so a value that
  // was dropped on the way to the options would show.
  press({kPadDown, kPadLeft});                            // laps index 4
  press({kPadDown, kPadRight});                           // riders off
  press({kPadDown, kPadRight});                           // catch-up 1
  press({kPadCross});
  for (int i = 0; i < 8; ++i) press({kPadRight});         // rider 8
  press({kPadCross, kPadLeft, kPadCross});                // bike 9
  ASSERT_EQ(screen(), SCREEN_RIDER_P2);
  // The second player takes rider 2 and the bike the screen opens on. The last Cross both accepts
  // that bike and brings up the loading screen, which sets done, so no further picture is needed
  // before the options are read.
  press({kPadRight, kPadRight, kPadCross, kPadCross});    // rider 2, bike 0
  ASSERT_TRUE(frontend_->done);
  close();
  EXPECT_STREQ(options_.WorldFile, "o10.bin");
  EXPECT_EQ(options_.duration, 20);
  EXPECT_EQ(options_.timeOrLap, 1);
  EXPECT_EQ(options_.cpuRiders, 0);
  EXPECT_EQ(options_.catchUp, 1);
  EXPECT_EQ(options_.difficulty, 2);
  EXPECT_EQ(options_.numHumanPlayers, 2);
  EXPECT_EQ(options_.rider[0], 8);
  EXPECT_EQ(options_.rider[1], 2);
  EXPECT_EQ(options_.bike[0], 9);
  EXPECT_EQ(options_.bike[1], 0);
  EXPECT_EQ(options_.isCareer, 0);
  for (uint32_t stat : options_.careerRiderStats) EXPECT_EQ(stat, 0u) << "no career skills in a single race";
  SM_DestroyProgressBar(progressbar);
  progressbar = nullptr;
}

TEST_F(FrontendTest, LeavingForADemoRaceKeepsTheOptionsButPrintsTheLine) {
  // The menus' world (o10) and the options' world (b02) are made different so that it is clear
  // where each output comes from: the printed line uses the menus' name, while the options must
  // come through untouched.
  std::memcpy(fn, "o10", 3);
  std::strcpy(options_.WorldFile, "b02.bin");
  open(SCREEN_START);
  picture();
  close();
  EXPECT_STREQ(options_.WorldFile, "b02.bin") << "the demo loop fills the options itself";
  EXPECT_EQ(printedWith("Frontend done, sending WorldFile o10"), 1);
}

TEST_F(FrontendTest, MainMenuReopensOnTheItemLeftAndTheTuneIsNotRestarted) {
  open(SCREEN_START);
  press({kPadStart, kPadDown, kPadDown, kPadDown});
  close();
  CDemoLoopManager::setDemoLoopState(DL_DISABLED);
  open(SCREEN_MAIN_MENU);
  picture(8);
  EXPECT_EQ(modenum_mm, 3);
  EXPECT_EQ(node(kMainMenuItems[3])->Alpha, 255);
  EXPECT_EQ(Smos->stack[Smos->top].focus, node(kMainMenuItems[3]));
  std::vector<std::string> log = music();
  EXPECT_EQ(std::count(log.begin(), log.end(), "setPlaylist 1 cdrom0:\\AUDIO\\MENUTUNE.STM"), 1);
  // Cross opens the item's screen and Triangle returns, so the main menu is entered again within
  // one visit. The count of playlist calls staying at 1 shows that re-entry does not start the
  // tune over.
  press({kPadCross, kPadTriangle});
  log = music();
  EXPECT_EQ(std::count(log.begin(), log.end(), "setPlaylist 1 cdrom0:\\AUDIO\\MENUTUNE.STM"), 1)
      << "coming back to the main menu leaves the tune playing";
}

// --- Credits and loading ---

TEST_F(FrontendTest, CreditsRiseOneRowAPictureAndStopWithTheClosingLineAtRow260) {
  // The scroll is counted in pictures, not in time, so both paces must give the same 560 moves. A
  // scroll driven by the clock would move three rows a picture at the slower one.
  for (uint32_t maxFps : {1u, 5u}) {  // 1/30 s and 0.1 s a picture
    ovEngineSetMaxFPS(maxFps);
    CDemoLoopManager::setDemoLoopState(DL_CREDITS);
    demo_->creditsDone = 0;
    open(SCREEN_CREDITS);
    ASSERT_NE(Credits, nullptr);
    EXPECT_EQ(Credits[0].y, 340);
    EXPECT_EQ(Credits[0].cf, fh_fe);
    EXPECT_EQ(Credits[2].cf, f_fe);
    int moves = 0;
    bool movedLast = false;
    int guard = 0;
    // The guard turns a scroll that never finishes into a failure of the assertion after the loop
    // instead of a hang. It is well above the 560 or so pictures a full scroll needs.
    while (demo_->creditsDone == 0 && ++guard < 3000) {
      // The index is read before the picture because currentendcredit can advance during it.
      // Measuring the same line before and after keeps the step at 0 or 1; comparing two different
      // lines would mix in the 30 rows between them.
      const int last = currentendcredit;
      const int before = Credits[last].y;
      picture();
      const int step = before - Credits[last].y;
      EXPECT_TRUE(step == 0 || step == 1) << "one row a picture at most, picture " << guard;
      if (demo_->creditsDone == 0) {
        moves += step;
        movedLast = step == 1;
      } else {
        EXPECT_EQ(step, 0) << "the picture that reports done moves nothing";
      }
    }
    ASSERT_EQ(demo_->creditsDone, 1u);
    EXPECT_TRUE(movedLast) << "done in the picture right after the last move";
    EXPECT_EQ(moves, 560);
    EXPECT_EQ(currentendcredit, 16);
    EXPECT_EQ(Credits[16].y, 260);
    EXPECT_EQ(currentcredit, 14) << "the two empty lines before the end stay in the band";
    for (int i = currentcredit; i < 16; ++i) EXPECT_EQ(Credits[i].y, 260 + 30 * (i - 16)) << "line " << i;
    // Staying on, nothing moves and done is not reported again.
    demo_->creditsDone = 0;
    picture(3);
    EXPECT_EQ(Credits[16].y, 260);
    EXPECT_EQ(demo_->creditsDone, 0u);
    close();
  }
}

TEST_F(FrontendTest, CreditsLeaveByTheDemoLoopStateAndLoadingCannotBeLeft) {
  struct Case {
    int32_t state;
    int16_t gadget;
    int32_t screen;
    bool backSound;
  };
  // The demo loop state decides where the buttons lead. With the loop disabled, Cross and Triangle
  // go to different menus and Start does nothing; in the credits state all three go to the start
  // screen and put the loop back to waiting. Only the return to the options plays the back sound,
  // in slot 8.
  const Case cases[] = {
      {DL_DISABLED, kPadCross, SCREEN_MAIN_MENU, false}, {DL_DISABLED, kPadTriangle, SCREEN_OPTIONS, true},
      {DL_DISABLED, kPadStart, SCREEN_CREDITS, false},   {DL_CREDITS, kPadCross, SCREEN_START, false},
      {DL_CREDITS, kPadTriangle, SCREEN_START, false},   {DL_CREDITS, kPadStart, SCREEN_START, false},
  };
  for (const Case& c : cases) {
    CDemoLoopManager::setDemoLoopState(c.state);
    open(SCREEN_CREDITS);
    picture();
    SampleInstances[8] = nullptr;
    press({c.gadget});
    EXPECT_EQ(screen(), c.screen) << "state " << c.state << " gadget " << c.gadget;
    EXPECT_EQ(SampleInstances[8] != nullptr, c.backSound);
    if (c.state != DL_DISABLED) {
      EXPECT_EQ(CDemoLoopManager::getDemoLoopState(), DL_FRONT_END);
    }
    close();
  }
  CDemoLoopManager::setDemoLoopState(DL_DISABLED);
  open(SCREEN_LOADING);
  EXPECT_EQ(Doneflag, 1);
  press({kPadTriangle});
  EXPECT_EQ(screen(), SCREEN_LOADING);
  close();
  SM_DestroyProgressBar(progressbar);
  progressbar = nullptr;
}

TEST_F(FrontendTest, DemoLoopCreditsPlayTheCreditsTuneThenTheTitleTune) {
  CDemoLoopManager::setDemoLoopState(DL_CREDITS);
  open(SCREEN_CREDITS);
  std::vector<std::string> log = music();
  std::vector<std::string> sets;
  // Only the playlist calls are kept, in order, so song selection and pause calls in between do
  // not matter. The demo loop's credits queue two tunes, and their order is what the comparison
  // checks.
  for (const std::string& l : log)
    if (l.rfind("setPlaylist", 0) == 0) sets.push_back(l);
  EXPECT_EQ(sets, (std::vector<std::string>{"setPlaylist 1 cdrom0:\\AUDIO\\PAVRINE.STM",
                                            "setPlaylist 1 cdrom0:\\AUDIO\\TITLE.STM"}));
}

// --- Faults ---

TEST_F(FrontendTest, MissingOrDamagedResourceFileIsReportedAndNoScreenOpens) {
  // The first pass has no resource file at all; the second has one with a single byte of its
  // version word altered. Exclusive-or with a nonzero value always changes the byte, whatever it
  // held. Both must end the same way: a fault, one printed line, no loading bar and no hand-off
  // line.
  for (int damaged = 0; damaged < 2; ++damaged) {
    TearDown();
    DiscContents contents;
    contents.resource = damaged == 1;
    if (damaged == 1) {
      contents.resourceBytes = feTestResourceFile();
      contents.resourceBytes[0] ^= 0x5A;  // the version word
    }
    boot(contents);
    frontend_.emplace(&options_, SCREEN_START);
    ASSERT_NE(frontend_->fault, nullptr);
    EXPECT_NE(std::string(frontend_->fault).find("frontend\\FE_game.exp"), std::string::npos);
    EXPECT_EQ(printedWith("FE_game.exp"), 1 + damaged * 0) << "one line names the file";
    close();
    EXPECT_EQ(progressbar, nullptr);
    EXPECT_EQ(printedWith("Frontend done"), 0);
  }
}

TEST_F(FrontendTest, MissingMoveSoundIsSilentAndTheMenusStillWork) {
  TearDown();
  DiscContents contents;
  contents.missingSounds = {"MOVE_L"};
  boot(contents);
  open(SCREEN_START);
  EXPECT_EQ(printedWith("FRONTEND\\SOUND\\move_l.snd"), 1);
  // Each sound half loads on its own: the missing one leaves a null handle in its slot and the
  // next is still loaded. Playing the move sound must therefore cope with a null handle and still
  // start the second half, as the instance check below shows.
  EXPECT_EQ(SampleHandles[0], nullptr);
  EXPECT_NE(SampleHandles[1], nullptr);
  press({kPadStart, kPadDown});
  EXPECT_EQ(modenum_mm, 1);
  EXPECT_NE(SampleInstances[1], nullptr) << "the other half still plays";
}

TEST_F(FrontendTest, EachVisitGivesBackAllItsMemory) {
  // The fonts stay for the run: the first visit loads them.
  open(SCREEN_START);
  picture(3);
  close();
  // The baseline is taken after one complete visit, so what is loaded once and kept is already
  // counted. Two more visits are then compared with it exactly, and any block a visit fails to
  // return shows as a difference.
  const uint32_t before = x_TotalMemoryFree();
  for (int visit = 0; visit < 2; ++visit) {
    CDemoLoopManager::setDemoLoopState(DL_FRONT_END);
    open(SCREEN_START);
    press({kPadStart, kPadCross, kPadCross, kPadCross, kPadCross, kPadCross});
    close();
    // A loading bar can outlive the front end by design, so it is released before measuring;
    // otherwise its memory would be counted as a leak.
    if (progressbar != nullptr) SM_DestroyProgressBar(progressbar);
    progressbar = nullptr;
    EXPECT_EQ(x_TotalMemoryFree(), before) << "visit " << visit;
  }
}

}  // namespace

namespace {

// Left idle from power-on the start screen hands over to a demo race after 30 s without the
// hand-off; after the fifth demo the credits run and the start screen comes back 7 s after they
// finish. Pictures of 0.1 s keep the run short: 300 and 70 of them (900 and 210 at 1/30 s).
TEST_F(FrontendTest, IdleStartScreenStartsADemoRaceAndTheCreditsReturnToIt) {
  ovEngineSetMaxFPS(5);
  std::strcpy(options_.WorldFile, "zzz");
  open(SCREEN_NO_MC);
  press({kPadCross});  // no card: go on
  int pictures = 0;
  while (!frontend_->done && pictures < 1000) {
    picture();
    ++pictures;
  }
  EXPECT_NEAR(pictures, 300, 3) << "30 s from the start screen's opening";
  EXPECT_EQ(CDemoLoopManager::getDemoLoopState(), DL_IN_GAME);
  EXPECT_EQ(gameOptions.demoMode, 1) << "the demo loop fills the options";
  close();
  EXPECT_STREQ(options_.WorldFile, "zzz") << "no hand-off from the menus";
  EXPECT_EQ(printedWith("Frontend done, sending WorldFile"), 1);

  // With four races already counted, ending one more makes the fifth, which is the one that leads
  // to the credits instead of the start screen. The forced break makes the next update end the
  // race at once, reported by its return value of 1.
  demo_->loopCount = 4;
  demo_->forceDemoLoopBreak();
  ASSERT_EQ(demo_->updateDemoLoopManager(), 1u) << "the fifth demo race ends";
  ASSERT_EQ(CDemoLoopManager::getDemoLoopState(), DL_CREDITS);
  open(SCREEN_CREDITS);
  picture();
  // The scroll itself is the credits test's: here they are done at once.
  demo_->setCreditsDone();
  // The 7 s wait runs from the moment the credits are marked done, which at 0.1 s a picture is 70
  // pictures. The limit of 400 only keeps a missing return from looping for ever.
  int after = 0;
  while (screen() != SCREEN_START && after < 400) {
    picture();
    ++after;
  }
  EXPECT_NEAR(after, 70, 1);
  EXPECT_EQ(CDemoLoopManager::getDemoLoopState(), DL_FRONT_END);
  EXPECT_FALSE(frontend_->done);
}

}  // namespace

namespace {

// On a slow display (0.1 s a picture) an item moves 205 pixels in one picture: it still lands at
// home, from the side it came in on, without wrapping past it.
TEST_F(FrontendTest, SlowPicturesStillSlideItemsHome) {
  ovEngineSetMaxFPS(5);
  open(SCREEN_START);
  press({kPadStart});
  ASSERT_EQ(screen(), SCREEN_MAIN_MENU);
  int16_t home[5];
  for (int i = 0; i < 5; ++i) home[i] = itemHome[i];
  // Four pictures cover 0.4 s, twice the slide time. Unlike the test at normal pace, the
  // comparisons let an item be home already, but one that overshoots would be on the wrong side of
  // its home and fail.
  for (int p = 0; p < 4; ++p) {
    picture();
    for (int i = 0; i < 5; ++i) {
      const int16_t x = node(kMainMenuItems[i])->x;
      if (i % 2 == 0) {
        EXPECT_LE(x, home[i]) << "item " << i;
      } else {
        EXPECT_GE(x, home[i]) << "item " << i;
      }
    }
  }
  for (int i = 0; i < 5; ++i) EXPECT_EQ(node(kMainMenuItems[i])->x, home[i]) << "item " << i;
}

}  // namespace
