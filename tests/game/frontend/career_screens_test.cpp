// The career screens driven by the pad on the game's own screen file: the
// slot lists and name entry, the rider, series, skills and bike screens, the
// pre-race hub with its booking of a finished race, the standings and the
// trophy case, what each draws, and when the career hook is called.
#include <algorithm>
#include <cstring>

#include "career_fixture.h"

// Sends pad presses through the career screens and checks what follows: the current screen, the
// focused control, which pictures have full Alpha, the menu text, the sounds and the CareerFile
// slots. Most tests fill a slot with makeCareer, set cfc to it, open a screen and run one picture
// before the first press. Sounds, console lines and hook calls pile up until taken or cleared, so
// tests empty them just before the step they measure. typeName serves the name entry by walking
// the focus from key to key.
void CareerTest::typeName(const std::string& name) {
  auto goTo = [&](int target) {
    // The keys have ids from 371 up in rows of ten, so focus minus 371 is a key's index. No focus
    // is -1, which makes the index negative and fails the check.
    int at = focus() - 371;
    ASSERT_GE(at, 0) << "a key has the focus";
    // Index 12, the letter M, is row 1 and column 2.
    auto row = [](int k) { return k / 10; };
    auto moveColumns = [&] {
      while (at % 10 != target % 10) {
        press({at % 10 < target % 10 ? kRight : kLeft});
        // The position is read back from the focus, not calculated, so the walk follows the links
        // the keys really have.
        at = focus() - 371;
      }
    };
    auto moveRows = [&] {
      while (row(at) != row(target)) {
        press({row(at) < row(target) ? kDown : kUp});
        at = focus() - 371;
      }
    };
    // The last row is short: reach its column before going down to it.
    if (row(target) > row(at)) {
      moveColumns();
      moveRows();
    } else {
      // Going up, or staying in the row, changes rows first, so the walk leaves the short last row
      // before moving sideways. From Done (37) to J (9) it goes up three rows to key 7, then right
      // twice.
      moveRows();
      moveColumns();
    }
    ASSERT_EQ(at, target);
  };
  for (char c : name) {
    if (c == '\b') {
      goTo(36);
    } else if (c == '\n') {
      goTo(37);
    } else {
      // Letters are keys 0 to 25 and digits follow, so '7' is 26 + 7 = 33. Only capitals and
      // digits may be passed: a space would work out as 26 + 32 - 48 = 10 and press K.
      goTo(c >= 'A' && c <= 'Z' ? c - 'A' : 26 + c - '0');
    }
    // The key types only once it has the focus, so the press comes after the walk has ended.
    press({kCross});
  }
}

namespace {

constexpr int kMove = FE_SOUND_MOVE, kSelect = FE_SOUND_SELECT, kAccept = FE_SOUND_ACCEPT, kBack = FE_SOUND_BACK,
              kError = FE_SOUND_ERROR;

// A used slot riding `series`, as the series screen leaves it.
void makeCareer(int slot, const char* name, int series) {
  CareerData& c = CareerFile[slot];
  // Assigning a whole default record clears what an earlier case left in the slot.
  c = CareerData();
  c.used = 1;
  // The name field holds 16 bytes and the new record has them zeroed, so copying at most 15 keeps
  // the final zero.
  std::strncpy(c.savename, name, 15);
  careerStartSeries(c, series);
}

// --- Slots and names ---

TEST_F(CareerTest, NameEntryTakesFifteenCharactersAndDoneMakesTheSlot) {
  // The slot is filled beforehand so that the screen's emptying of it can be seen.
  CareerFile[2].used = 1;
  CareerFile[2].abilitypoints = 9;
  cfc = 2;
  open(SCREEN_CAREER_FILE_INPUT);
  picture();
  EXPECT_EQ(CareerFile[2].used, 0) << "entering the name entry empties the slot";
  EXPECT_EQ(CareerFile[2].abilitypoints, 0);
  EXPECT_EQ(focus(), 371);
  // Done with nothing typed does nothing.
  typeName("\n");
  EXPECT_EQ(screen(), SCREEN_CAREER_FILE_INPUT);
  EXPECT_EQ(CareerFile[2].used, 0);
  // Sixteen characters: the last is ignored, silently.
  typeName("ABCDEFGHIJKLMNO");
  EXPECT_EQ(countch, 15);
  // Drops the sounds of the first fifteen characters, so the next call reports on the sixteenth
  // alone.
  soundsPlayed();
  typeName("P");
  EXPECT_EQ(countch, 15);
  EXPECT_EQ(std::string(careerfilename), "ABCDEFGHIJKLMNO");
  // Looks for the accept sound only, since walking to the key may make sounds of its own.
  EXPECT_EQ(soundsPlayed().count(kAccept), 0u) << "the refused key plays no accept";
  EXPECT_EQ(hookCalls(), 0);
  typeName("\n");
  EXPECT_EQ(screen(), SCREEN_CAREER_RIDER);
  EXPECT_EQ(CareerFile[2].used, 1);
  EXPECT_STREQ(CareerFile[2].savename, "ABCDEFGHIJKLMNO");
  EXPECT_EQ(CareerFile[2].savename[15], '\0');
  EXPECT_EQ(hookCalls(), 1) << "a slot made";
}

TEST_F(CareerTest, BackspaceStopsAtAnEmptyNameAndCircleErasesToo) {
  cfc = 0;
  open(SCREEN_CAREER_FILE_INPUT);
  picture();
  typeName("AB");
  EXPECT_EQ(std::string(careerfilename), "AB");
  typeName("\b");
  EXPECT_EQ(countch, 1);
  // Erasing puts a blank over the character and does not shorten the text, so countch, not the
  // string's length, tells how many characters are typed.
  EXPECT_EQ(std::string(careerfilename), "A ");
  press({kCircle});
  EXPECT_EQ(countch, 0);
  EXPECT_EQ(std::string(careerfilename), "  ");
  typeName("\b");
  press({kCircle});
  EXPECT_EQ(countch, 0) << "past the first character nothing more is erased";
  EXPECT_EQ(std::string(careerfilename), "  ");
  typeName("C\n");
  EXPECT_EQ(screen(), SCREEN_CAREER_RIDER);
  // The buffer still had a blank after the C, so the stored name shows that the erased part is
  // left off.
  EXPECT_STREQ(CareerFile[0].savename, "C");
}

TEST_F(CareerTest, SlotListsChooseEmptyAndDeleteOnlySlots) {
  // The first list shows slots 0 to 3 and the second slots 4 to 7, so one career goes in each.
  makeCareer(1, "ANN", 0);
  makeCareer(4, "BEA", 3);
  CDemoLoopManager::setDemoLoopState(DL_DISABLED);
  open(SCREEN_MAIN_MENU);
  picture();
  press({kDown, kDown, kCross});
  ASSERT_EQ(screen(), SCREEN_CAREER_FILE_CHOICE);
  EXPECT_EQ(focus(), 400);
  // Circle on a used slot empties it at once.
  press({kDown});
  EXPECT_EQ(careerfilechosen, 1);
  EXPECT_EQ(focus(), 401) << "the focus follows the item";
  press({kCircle});
  EXPECT_EQ(CareerFile[1].used, 0);
  // Deleting puts the whole slot back to its defaults, standings names included, and does not just
  // clear the used flag.
  EXPECT_STREQ(CareerFile[1].player[0].name, "NotInitialized");
  EXPECT_EQ(hookCalls(), 1);
  // Circle on the fifth item touches no slot, not even slot 4 of the other list.
  press({kDown, kDown, kDown, kDown});
  // Four Downs from item 1 would be 5 if the list did not stop, and 0 if it wrapped.
  EXPECT_EQ(careerfilechosen, 4) << "the list stops at its last item";
  press({kCircle});
  EXPECT_EQ(CareerFile[4].used, 1);
  EXPECT_STREQ(CareerFile[4].savename, "BEA");
  EXPECT_EQ(hookCalls(), 1);
  // Accept on the fifth item opens the other four slots.
  soundsPlayed();
  press({kCross});
  ASSERT_EQ(screen(), SCREEN_CAREER_FILE_CHOICE2);
  EXPECT_EQ(soundsPlayed(), std::set<int>{kAccept});
  EXPECT_EQ(focus(), 410);
  // Slot 4 is a career: the series; empty slot 6: the name entry for slot 6.
  press({kCross});
  EXPECT_EQ(screen(), SCREEN_CAREER_SERIES);
  // The slot is the item plus 4 on the second list: item 0 is slot 4, and item 2 further down is
  // slot 6.
  EXPECT_EQ(cfc, 4);
  press({kTriangle});  // the series cannot be left by Cancel
  EXPECT_EQ(screen(), SCREEN_CAREER_SERIES);
  // Cancel does not leave the series screen, so the front end is closed and opened again on the
  // second list.
  close();
  open(SCREEN_CAREER_FILE_CHOICE2);
  picture();
  press({kDown, kDown});
  soundsPlayed();
  press({kCross});
  EXPECT_EQ(soundsPlayed(), std::set<int>{}) << "the second list is silent";
  EXPECT_EQ(screen(), SCREEN_CAREER_FILE_INPUT);
  EXPECT_EQ(cfc, 6);
  // The second list's fifth item goes back to the first through its link; Cancel to the main menu.
  press({kTriangle});
  ASSERT_EQ(screen(), SCREEN_CAREER_FILE_CHOICE2);
  // Cancel returned to the list with its cursor still on item 2, so two Downs reach the fifth
  // item.
  press({kDown, kDown, kCross});
  EXPECT_EQ(screen(), SCREEN_CAREER_FILE_CHOICE);
  close();
  open(SCREEN_CAREER_FILE_CHOICE2);
  picture();
  press({kTriangle});
  EXPECT_EQ(screen(), SCREEN_MAIN_MENU);
  EXPECT_EQ(hookCalls(), 1) << "moving and looking change nothing a save keeps";
}

TEST_F(CareerTest, SlotListsDrawEachSlotsNameOrEmpty) {
  makeCareer(0, "ZED", 0);
  makeCareer(3, "%s%n", 0);  // a name is text, never a format
  makeCareer(5, "Q", 0);
  // Chooses the third row, which is then drawn in the highlight font while the others keep the
  // plain one.
  careerfilechosen = 2;
  open(SCREEN_CAREER_FILE_CHOICE);
  picture();
  std::vector<std::string> drawn = printedInPicture();
  // Rows are 52 apart from 130, but the chosen third row is at 244, ten below its regular 234. A
  // slot's name is drawn with a blank on either side.
  const std::vector<std::string> rows10 = {"uni18.fnt 160 360 X to create/load, O to delete.",
                                           "uni18.fnt 160 130  ZED ", "uni18.fnt 160 182 EMPTY SLOT",
                                           "highligh.fnt 160 244 EMPTY SLOT", "uni18.fnt 160 286  %s%n "};
  EXPECT_EQ(drawn, rows10);
  close();
  // The second list keeps its own cursor, apart from careerfilechosen. Item 1 here is slot 5.
  careerfilechoice2 = 1;
  open(SCREEN_CAREER_FILE_CHOICE2);
  picture();
  drawn = printedInPicture();
  const std::vector<std::string> rows9 = {"uni18.fnt 160 130 EMPTY SLOT", "highligh.fnt 160 182  Q ",
                                          "uni18.fnt 160 234 EMPTY SLOT", "uni18.fnt 160 286 EMPTY SLOT"};
  EXPECT_EQ(drawn, rows9);
  close();
  cfc = 0;
  open(SCREEN_CAREER_FILE_INPUT);
  picture();
  // "Player1" is only shown while nothing is typed. It is not a name to accept, since Done on an
  // empty entry makes no slot.
  EXPECT_EQ(printedInPicture(), std::vector<std::string>{"uni18.fnt 200 321 Player1"});
  typeName("AB");
  EXPECT_EQ(printedInPicture(), std::vector<std::string>{"uni18.fnt 200 321 AB"});
}

// --- Rider, series, skills, bike ---

TEST_F(CareerTest, RiderChoiceRunsOverTheNineRidersARaceKnows) {
  makeCareer(0, "A", 0);
  cfc = 0;
  open(SCREEN_CAREER_RIDER);
  picture();
  // Each rider has two pictures, at 334 and 336 plus three per rider, so rider 8 uses 334 + 24 and
  // 336 + 24.
  EXPECT_EQ(alpha(334), 255);
  EXPECT_EQ(alpha(336), 255);
  soundsPlayed();
  press({kLeft});
  // Left on rider 0 wraps to rider 8, the last of the nine.
  EXPECT_EQ(CR_ItemCurrent, 8);
  EXPECT_EQ(soundsPlayed(), std::set<int>{kSelect});
  EXPECT_EQ(alpha(334 + 24), 255);
  EXPECT_EQ(alpha(336 + 24), 255);
  EXPECT_EQ(alpha(334), 0);
  EXPECT_EQ(alpha(336), 0);
  press({kRight});
  EXPECT_EQ(CR_ItemCurrent, 0);
  // Twelve Rights over nine riders end on 12 - 9 = 3. A tenth rider would use controls 334 + 27
  // and 336 + 27, which must stay hidden all the way round.
  for (int k = 0; k < 12; ++k) {
    press({kRight});
    EXPECT_EQ(alpha(361), 0) << "the tenth picture is never shown";
    EXPECT_EQ(alpha(363), 0);
  }
  EXPECT_EQ(CR_ItemCurrent, 3);
  press({kTriangle, kUp, kDown});
  EXPECT_EQ(screen(), SCREEN_CAREER_RIDER) << "no way back: the career exists";
  EXPECT_EQ(hookCalls(), 0);
  press({kCross});
  EXPECT_EQ(screen(), SCREEN_CAREER_SERIES);
  EXPECT_EQ(CareerFile[0].ridernum, 3);
  // Browsing the riders changes nothing in the slot; the rider is stored, and the hook called, on
  // Accept.
  EXPECT_EQ(hookCalls(), 1);
}

TEST_F(CareerTest, SeriesCursorMovesOnlyOverOpenSeriesAndDownLeavesTheGrid) {
  makeCareer(0, "A", 0);
  CareerFile[0].status[0] = SERIES_WON;
  // makeCareer has started series 0, so this puts the slot back to having none; leaving by the
  // menu item can then be seen to choose nothing.
  CareerFile[0].currentseries = -1;
  cfc = 0;
  open(SCREEN_CAREER_SERIES);
  picture();
  _smdlhdr* box = node(298);
  ASSERT_NE(box, nullptr);
  // The box starts on series 0, and later positions are measured from here so the test does not
  // depend on the layout's own coordinates.
  const int16_t x0 = box->x, y0 = box->y;
  EXPECT_EQ(focus(), -1) << "no control has the focus";
  // A series has a lock picture and a won picture: 263 and 266 for series 0, 272 and 275 for
  // series 3. An open series shows neither.
  EXPECT_EQ(alpha(263), 0);
  EXPECT_EQ(alpha(266), 255) << "series 0 won";
  EXPECT_EQ(alpha(264), 255) << "series 1 locked";
  EXPECT_EQ(alpha(272), 0);
  EXPECT_EQ(alpha(275), 0) << "series 3 open";
  soundsPlayed();
  // Right is refused because series 1 is locked, and Left and Up because the cursor is at the
  // grid's edge. A refused move makes no sound.
  press({kRight, kLeft, kUp});
  EXPECT_EQ(currentsel, 0);
  EXPECT_EQ(soundsPlayed(), std::set<int>{});
  press({kDown, kDown, kDown});
  // The grid is three series wide, so Down adds 3: 0, 3, 6, 9. These first series of each kind are
  // open in a new career.
  EXPECT_EQ(currentsel, 9);
  EXPECT_EQ(cscy, 3);
  EXPECT_EQ(box->x, x0);
  EXPECT_EQ(box->y, y0 + 3 * 37);
  press({kDown});
  EXPECT_EQ(currentsel, 9);
  // Row 4 is below the grid: the box is hidden and control 297 highlighted instead, while
  // currentsel keeps series 9 so that Up can go back to it.
  EXPECT_EQ(cscy, 4);
  EXPECT_EQ(box->Alpha, 0);
  EXPECT_NE(node(297)->Flags & kSmHighlighted, 0);
  press({kUp});
  EXPECT_EQ(box->Alpha, 255);
  EXPECT_EQ(node(297)->Flags & kSmHighlighted, 0);
  // Open series 10: Right reaches it and the box follows.
  CareerFile[0].status[10] = SERIES_OPEN;
  press({kRight});
  EXPECT_EQ(currentsel, 10);
  // Columns are 102 apart and rows 37.
  EXPECT_EQ(box->x, x0 + 102);
  press({kDown, kCross});
  EXPECT_EQ(screen(), SCREEN_MAIN_MENU);
  EXPECT_EQ(CareerFile[0].currentseries, -1);
  EXPECT_EQ(hookCalls(), 0);
}

TEST_F(CareerTest, StartingASeriesNamesTheFieldAndKeepsItsPoints) {
  makeCareer(0, "A", 0);
  CareerFile[0].currentseries = -1;
  // Points and a name left from earlier, to show that starting a series renames the field but
  // leaves its points alone.
  CareerFile[0].player[0].points[3] = 12;
  std::strcpy(CareerFile[0].player[0].name, "Old");
  cfc = 0;
  open(SCREEN_CAREER_SERIES);
  picture();
  const int16_t x0 = node(298)->x, y0 = node(298)->y;
  // Down reaches series 3, the first of the second kind, because it is open from the start.
  press({kDown, kCross});
  EXPECT_EQ(screen(), SCREEN_CAREER_PRE_RACE);
  EXPECT_EQ(CareerFile[0].currentseries, 3);
  EXPECT_STREQ(CareerFile[0].player[0].name, "Human Player");
  EXPECT_STREQ(CareerFile[0].player[4].name, "Maximilen Brandoli");
  EXPECT_EQ(CareerFile[0].player[0].points[3], 12);
  EXPECT_EQ(hookCalls(), 1);
  // Back on the series from the hub, the cursor starts again on the first series.
  press({kDown, kDown, kDown, kDown, kCross});
  ASSERT_EQ(screen(), SCREEN_CAREER_SERIES);
  EXPECT_EQ(currentsel, 0);
  EXPECT_EQ(node(298)->x, x0);
  EXPECT_EQ(node(298)->y, y0);
  // Starting series 3 did not unlock series 1; that takes a win in series 0.
  press({kRight});
  EXPECT_EQ(currentsel, 0) << "series 1 is still locked";
  EXPECT_EQ(hookCalls(), 1);
}

TEST_F(CareerTest, SkillPointsAreSpentOnAVisitAndKeptOnlyByAccept) {
  struct Case {
    const char* what;
    // Points in the slot when the screen is entered.
    uint8_t points;
    uint8_t skills[4];
    std::vector<std::pair<int, int>> steps;  // (skill, Rights) in order
    bool accept;
    uint8_t after[4];
    uint8_t pointsAfter;
    int pointControl;  // shown after the steps
  };
  // One point buys one level and a skill stops at 5. With all four raised from 1 to 5, 16 points
  // go and 200 becomes 184. In "4 with one given" the first Right takes the skill to 5 and the
  // other two are refused, leaving 2 of the 3 points.
  const Case cases[] = {
      {"three on jumping", 3, {1, 1, 1, 1}, {{0, 3}}, true, {4, 1, 1, 1}, 0, 0},
      {"three on jumping, cancelled", 3, {1, 1, 1, 1}, {{0, 3}}, false, {1, 1, 1, 1}, 3, 0},
      {"a skill of 5", 2, {5, 1, 1, 1}, {{0, 2}}, true, {5, 1, 1, 1}, 2, 2},
      {"4 with one given", 3, {1, 4, 1, 1}, {{1, 3}}, true, {1, 5, 1, 1}, 2, 2},
      {"thirteen points", 13, {1, 1, 1, 1}, {}, true, {1, 1, 1, 1}, 13, 12},
      {"200 points, all raised", 200, {1, 1, 1, 1}, {{0, 4}, {1, 4}, {2, 4}, {3, 4}}, true, {5, 5, 5, 5}, 184, 12},
      {"stunt through the ring", 1, {1, 1, 1, 2}, {{3, 1}}, true, {1, 1, 1, 3}, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    makeCareer(0, "A", 0);
    CareerData& c = CareerFile[0];
    c.abilitypoints = k.points;
    c.Jumping = k.skills[0];
    c.Cornering = k.skills[1];
    c.Stability = k.skills[2];
    c.Stunt = k.skills[3];
    c.ridernum = 6;
    cfc = 0;
    // SetUp clears the count once per test, not per case, so each case starts it again.
    hookCalls() = 0;
    open(SCREEN_CAREER_PRE_RACE);
    picture();
    press({kCross});
    ASSERT_EQ(screen(), SCREEN_CAREER_RIDER_VIEW);
    EXPECT_EQ(focus(), 113);
    for (int p = 0; p < 10; ++p) EXPECT_EQ(alpha(201 + 2 * p), p == 6 ? 255 : 0) << "picture " << p;
    // There is a picture for each count from 0 to 12, two ids apart, and more points show the
    // last: both 13 and 200 light 175 + 24 = 199.
    for (int p = 0; p <= 12; ++p) EXPECT_EQ(alpha(175 + 2 * p), p == std::min<int>(k.points, 12) ? 255 : 0) << p;
    for (const auto& [skill, rights] : k.steps) {
      // Up from the first skill reaches the last: the rows are a ring.
      while (careerRiderView != skill) press({skill == 3 ? kUp : kDown});
      EXPECT_EQ(focus(), kCareerSkillRows[skill]);
      pressTimes(kRight, rights);
    }
    for (int p = 0; p <= 12; ++p) EXPECT_EQ(alpha(175 + 2 * p), p == k.pointControl ? 255 : 0) << p;
    // During the visit raises are held in allocpts and the slot keeps its old levels, so the level
    // shown is the sum: jumping at 1 with three raises shows 4.
    const uint8_t shown[4] = {uint8_t(c.Jumping + allocpts[0]), uint8_t(c.Cornering + allocpts[1]),
                              uint8_t(c.Stability + allocpts[2]), uint8_t(c.Stunt + allocpts[3])};
    for (int s = 0; s < 4; ++s)
      for (int l = 1; l <= 5; ++l)
        EXPECT_EQ(alpha(kCareerSkillFirstMark[s] + 2 * (l - 1)), l == shown[s] ? 255 : 0) << "skill " << s;
    soundsPlayed();
    press({k.accept ? kCross : kTriangle});
    EXPECT_EQ(screen(), SCREEN_CAREER_PRE_RACE);
    // Accept plays the accept sound and also the back sound for the return to the hub; Cancel
    // plays the back sound alone.
    EXPECT_EQ(soundsPlayed(), (k.accept ? std::set<int>{kAccept, kBack} : std::set<int>{kBack}));
    EXPECT_EQ(c.Jumping, k.after[0]);
    EXPECT_EQ(c.Cornering, k.after[1]);
    EXPECT_EQ(c.Stability, k.after[2]);
    EXPECT_EQ(c.Stunt, k.after[3]);
    // Cancel drops the visit's raises, so the slot still has its first levels and its full points.
    EXPECT_EQ(c.abilitypoints, k.pointsAfter);
    EXPECT_EQ(hookCalls(), k.accept ? 1 : 0);
    close();
  }
}

TEST_F(CareerTest, WithoutAbilityPointsNothingIsFocusedAndNothingMoves) {
  makeCareer(0, "A", 0);
  cfc = 0;
  open(SCREEN_CAREER_PRE_RACE);
  picture();
  press({kCross});
  ASSERT_EQ(screen(), SCREEN_CAREER_RIDER_VIEW);
  // With no points to spend no skill row takes the focus, and the presses below must neither move
  // nor sound.
  EXPECT_EQ(focus(), -1);
  EXPECT_EQ(alpha(175), 255);
  soundsPlayed();
  press({kDown, kRight, kLeft, kUp});
  EXPECT_EQ(careerRiderView, 0);
  EXPECT_EQ(soundsPlayed(), std::set<int>{});
  EXPECT_EQ(CareerFile[0].Jumping, 1);
  // Left gives back what Right took on the same visit, and no more.
  CareerFile[0].abilitypoints = 1;
  // The visit is ended and begun again so that the point just given is there to spend.
  press({kTriangle, kCross});
  ASSERT_EQ(screen(), SCREEN_CAREER_RIDER_VIEW);
  press({kRight, kLeft, kLeft});
  // Right takes the point and the first Left returns it. Had the second Left given another, this
  // would be 2 and the skill would fall below its stored level.
  EXPECT_EQ(maxpts, 1);
  EXPECT_EQ(allocpts[0], 0);
  EXPECT_EQ(alpha(119), 255);
}

TEST_F(CareerTest, BikeChoiceWrapsAndAcceptKeepsIt) {
  makeCareer(0, "A", 0);
  CareerFile[0].bikenum = 4;
  cfc = 0;
  open(SCREEN_CAREER_PRE_RACE);
  picture();
  press({kDown, kCross});
  ASSERT_EQ(screen(), SCREEN_CAREER_BIKE);
  EXPECT_EQ(careerbikechosen, 4);
  // A bike has three pictures in a row and the next bike's begin four ids on, so bike 4 is at 71 +
  // 16 to 73 + 16.
  EXPECT_EQ(alpha(71 + 16), 255);
  EXPECT_EQ(alpha(72 + 16), 255);
  EXPECT_EQ(alpha(73 + 16), 255);
  EXPECT_EQ(alpha(71), 0);
  // Lefts from bike 4 go 3, 2, 1, 0 and then wrap to 9.
  pressTimes(kLeft, 5);
  EXPECT_EQ(careerbikechosen, 9) << "Left on bike 0 gives bike 9";
  press({kRight});
  EXPECT_EQ(careerbikechosen, 0) << "Right on bike 9 gives bike 0";
  press({kUp, kDown, kTriangle});
  EXPECT_EQ(screen(), SCREEN_CAREER_PRE_RACE);
  // Cancel leaves the stored bike as it was, however far the choice had moved.
  EXPECT_EQ(CareerFile[0].bikenum, 4);
  EXPECT_EQ(hookCalls(), 0);
  press({kDown, kCross, kLeft, kCross});  // the hub reopens on its first item
  EXPECT_EQ(screen(), SCREEN_CAREER_PRE_RACE);
  // The choice starts again from the stored bike 4, not from the 0 given up on the last visit, so
  // one Left makes it 3.
  EXPECT_EQ(CareerFile[0].bikenum, 3);
  EXPECT_EQ(hookCalls(), 1);
}

// --- The hub, its booking and the standings ---

TEST_F(CareerTest, HubItemsWrapItem3OnlySoundsAndCancelIsRefused) {
  makeCareer(0, "A", 0);
  cfc = 0;
  open(SCREEN_CAREER_PRE_RACE);
  picture();
  EXPECT_EQ(focus(), 238);
  soundsPlayed();
  press({kUp});
  // The hub has nine items, 0 to 8, and Up from the first wraps to the last.
  EXPECT_EQ(modenum_prerace, 8);
  EXPECT_EQ(focus(), 253);
  EXPECT_EQ(soundsPlayed(), std::set<int>{kMove});
  press({kDown});
  EXPECT_EQ(modenum_prerace, 0);
  EXPECT_EQ(focus(), 238);
  press({kDown, kDown, kDown});
  // The item ids are not evenly spaced: items 0, 3 and 8 are 238, 242 and 253.
  EXPECT_EQ(focus(), 242);
  soundsPlayed();
  press({kCross});
  EXPECT_EQ(screen(), SCREEN_CAREER_PRE_RACE);
  EXPECT_EQ(soundsPlayed(), std::set<int>{kAccept});
  press({kTriangle, kLeft, kRight});
  EXPECT_EQ(screen(), SCREEN_CAREER_PRE_RACE);
  // One error sound for Cancel; Left and Right are ignored silently.
  EXPECT_EQ(soundsPlayed(), std::set<int>{kError});
  // Only items 0 to 5 lead straight to a screen and are tried here. Items 6 to 8 race or book a
  // race and have tests of their own.
  const int links[9] = {SCREEN_CAREER_RIDER_VIEW, SCREEN_CAREER_BIKE,   SCREEN_CAREER_STANDINGS,
                        SCREEN_CAREER_PRE_RACE,   SCREEN_CAREER_SERIES, SCREEN_MAIN_MENU};
  for (int item = 0; item < 6; ++item) {
    // Accepting usually leaves the hub, and a reopened hub starts on item 0, so the number of
    // Downs equals the item.
    close();
    open(SCREEN_CAREER_PRE_RACE);
    picture();
    pressTimes(kDown, item);
    press({kCross});
    EXPECT_EQ(screen(), links[item]) << "item " << item;
  }
  EXPECT_EQ(hookCalls(), 0);
}

TEST_F(CareerTest, AFinishedCareerRaceIsBookedOnceAndAQuitOneNever) {
  struct Case {
    const char* what;
    int series;
    int8_t race;  // before the booking
    endGameState end;
    int humanPlace;
    int screen;
    int points;  // the human's after
    int8_t raceAfter;
    bool inCareerAfter;
  };
  // In "the last race" the win is booked as race 3 of 3, so the series ends at once: its points
  // are back to 0, the race number to 1, and the series screen opens in place of the hub.
  const Case cases[] = {
      {"first in race 1 of 3", 0, 1, GAME_END_RACE_FINISHED, 1, SCREEN_CAREER_PRE_RACE, 14, 2, false},
      {"third in race 2 of 4", 3, 2, GAME_END_RACE_FINISHED, 3, SCREEN_CAREER_PRE_RACE, 3, 3, false},
      {"the last race", 0, 3, GAME_END_RACE_FINISHED, 1, SCREEN_CAREER_SERIES, 0, 1, false},
      {"quit", 0, 1, GAME_END_RACE_QUIT, 1, SCREEN_CAREER_PRE_RACE, 0, 1, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    makeCareer(0, "A", k.series);
    CareerFile[0].currentrace[k.series] = k.race;
    cfc = 0;
    inCareer = true;
    hookCalls() = 0;
    printed().clear();
    options_.gameEndState = k.end;
    options_.numCPURacers = uint32_t(careerSeriesRacers(k.series));
    // Gives the six racers places 1 to 6 without repeats, turned so that entry 0 has the wanted
    // one. For humanPlace 3, entries 0 to 5 get 3, 4, 5, 6, 1, 2. Entries 6 and 7 get no place.
    for (int i = 0; i < 8; ++i) options_.sInfo[i].riderPos = i < 6 ? (i + k.humanPlace - 1) % 6 + 1 : 0;
    open(SCREEN_CAREER_PRE_RACE);
    picture();
    EXPECT_EQ(screen(), k.screen);
    EXPECT_EQ(CareerFile[0].player[0].points[k.series], k.points);
    EXPECT_EQ(CareerFile[0].currentrace[k.series], k.raceAfter);
    // A booked race clears inCareer and a quit one leaves it set.
    EXPECT_EQ(inCareer, k.inCareerAfter);
    // Booking calls the hook once, even when the same race also ends the series.
    EXPECT_EQ(hookCalls(), k.end == GAME_END_RACE_FINISHED ? 1 : 0);
    if (k.screen == SCREEN_CAREER_SERIES) {
      EXPECT_EQ(CareerFile[0].status[0], SERIES_WON);
      EXPECT_EQ(printedWith("A new series has been unlocked!"), 1);
    }
    // Coming back to the hub books nothing more.
    close();
    // After a booked race inCareer is false, so the places still in the options are not counted
    // twice. After a quit it is still true, but the end state is not a finish, so again nothing is
    // booked.
    open(SCREEN_CAREER_PRE_RACE);
    picture();
    EXPECT_EQ(CareerFile[0].player[0].points[k.series], k.points);
    EXPECT_EQ(CareerFile[0].currentrace[k.series], k.raceAfter);
    EXPECT_EQ(hookCalls(), k.end == GAME_END_RACE_FINISHED ? 1 : 0);
    close();
  }
}

TEST_F(CareerTest, TheRaceItemSetsTheRaceOrRefusesARaceTheSeriesLacks) {
  struct Case {
    int series;
    int8_t race;
    const char* world;  // null: refused
    int8_t track;
    int32_t laps;
  };
  // Series 0 has three races and series 8 seven, so race 4 of the one and race 9 of the other have
  // no track. The zeros after a null world are not compared.
  const Case cases[] = {
      {5, 7, "i02.bin", 1, 1},  {5, 8, "i04.bin", 1, 1}, {0, 2, "b02.bin", 0, 1},
      {11, 4, "f04.bin", 3, 0}, {0, 4, nullptr, 0, 0},   {8, 9, nullptr, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("series " + std::to_string(k.series) + " race " + std::to_string(k.race));
    makeCareer(3, "R", k.series);
    CareerFile[3].currentrace[k.series] = k.race;
    CareerFile[3].ridernum = 7;
    CareerFile[3].bikenum = 9;
    CareerFile[3].Jumping = 2;
    CareerFile[3].Cornering = 3;
    CareerFile[3].Stability = 4;
    CareerFile[3].Stunt = 5;
    cfc = 3;
    // An accepted race in the case before has set inCareer, and the options still say a race was
    // finished, so without this the hub would book one on opening.
    inCareer = false;
    open(SCREEN_CAREER_PRE_RACE);
    picture();
    pressTimes(kDown, 6);
    soundsPlayed();
    printed().clear();
    press({kCross});
    if (k.world == nullptr) {
      EXPECT_EQ(screen(), SCREEN_CAREER_PRE_RACE);
      EXPECT_EQ(soundsPlayed(), std::set<int>{kError});
      EXPECT_FALSE(inCareer);
      // A refusal prints one console line, plays the error sound and leaves the hub open with
      // inCareer unset.
      EXPECT_EQ(printed().size(), 1u);
      EXPECT_FALSE(frontend_->done);
      close();
      continue;
    }
    EXPECT_TRUE(frontend_->done) << "the loading screen ends the front end";
    EXPECT_TRUE(inCareer);
    EXPECT_EQ(printedWith("current series= " + std::to_string(k.series) + "\n"), 1);
    close();
    // The world file is the track code with ".bin" added: race 7 of series 5 has code i02.
    EXPECT_STREQ(options_.WorldFile, k.world);
    EXPECT_EQ(options_.trackType, k.track);
    EXPECT_EQ(options_.timeOrLap, k.laps);
    EXPECT_EQ(options_.isCareer, 1);
    EXPECT_EQ(options_.numHumanPlayers, 1);
    EXPECT_EQ(options_.rider[0], 7);
    EXPECT_EQ(options_.bike[0], 9);
    // The career rider's skills, in the order jumping, cornering, stability, stunt; the fifth word unused.
    const uint32_t skills[5] = {2, 3, 4, 5, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(options_.careerRiderStats[i], skills[i]) << i;
    EXPECT_STREQ(options_.sInfo[0].name, "Human Player");
    EXPECT_STREQ(options_.sInfo[4].name, "Maximilen Brandoli");
    // The progress bar made for the race outlives the front end, so it is freed here before
    // another case makes a new one. TearDown can free only the last.
    SM_DestroyProgressBar(progressbar);
    progressbar = nullptr;
  }
  // A stored rider or bike outside the race's tables races as the first of each.
  makeCareer(3, "R", 0);
  // Riders run from 0 to 8, so 9 is one past the end, and -3 lies below the first bike.
  CareerFile[3].ridernum = 9;
  CareerFile[3].bikenum = -3;
  open(SCREEN_CAREER_PRE_RACE);
  picture();
  press({kCross});
  ASSERT_EQ(screen(), SCREEN_CAREER_RIDER_VIEW);
  // The rider view falls back to rider 0 just as the race does.
  for (int p = 0; p < 10; ++p) EXPECT_EQ(alpha(201 + 2 * p), p == 0 ? 255 : 0) << "picture " << p;
  // Cancel goes back to the hub on its first item, so the race is again six Downs away.
  press({kTriangle});
  pressTimes(kDown, 6);
  press({kCross});
  ASSERT_TRUE(frontend_->done);
  close();
  EXPECT_STREQ(options_.WorldFile, "b01.bin");
  EXPECT_EQ(options_.rider[0], 0);
  EXPECT_EQ(options_.bike[0], 0);
}

TEST_F(CareerTest, TestItemsBookAWinOrALastPlace) {
  makeCareer(0, "A", 3);  // four races, seven riders
  cfc = 0;
  open(SCREEN_CAREER_PRE_RACE);
  picture();
  pressTimes(kDown, 7);
  press({kCross});
  EXPECT_EQ(screen(), SCREEN_CAREER_STANDINGS);
  EXPECT_EQ(printedWith("SUCCESS on race 1 of 4 (1st place).\n"), 1);
  // A reference, so the checks further down see the slot as later presses leave it.
  const CareerData& c = CareerFile[0];
  EXPECT_EQ(c.currentrace[3], 2);
  EXPECT_EQ(c.player[0].points[3], 14);
  for (int i = 1; i < 8; ++i) EXPECT_LE(c.player[i].points[3], 9) << i;
  EXPECT_EQ(hookCalls(), 1);
  press({kTriangle});
  ASSERT_EQ(screen(), SCREEN_CAREER_PRE_RACE);
  pressTimes(kDown, 8);
  // Cross books a last place and opens the standings; Triangle returns to the hub's first item,
  // ready for the next eight Downs.
  press({kCross, kTriangle});
  EXPECT_EQ(printedWith("FAILURE on race 2 of 4 (8th place).\n"), 1);
  // Eighth place scores 0, so the 14 from the first race stands.
  EXPECT_EQ(c.player[0].points[3], 14);
  pressTimes(kDown, 8);
  press({kCross, kTriangle});
  pressTimes(kDown, 8);
  press({kCross});
  EXPECT_EQ(screen(), SCREEN_CAREER_SERIES) << "the fourth race ends the series";
  EXPECT_EQ(c.currentrace[3], 1);
  // One call for each of the four races booked, with none extra for the end of the series.
  EXPECT_EQ(hookCalls(), 4);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(c.player[i].points[3], 0);
}

TEST_F(CareerTest, StandingsListTheSeriesFieldByNameBeforeItsFirstRace) {
  const char* const byName[8] = {"Anselm Quarette", "Bram Tosk",          "Cole Vance", "Corwin Malsted",
                                 "Human Player",    "Maximilen Brandoli", "Ned Halse",  "Wyatt Keelborn"};
  struct Case {
    int series;
    // The computer racers and the human: 8 for series 4, 6 for series 1 and 1 for series 10.
    int rows;
    // Each kind of series has its own title picture, and the ids do not follow the order of the
    // kinds: freestyle is 43.
    int title;
    uint32_t lastField;  // computer riders of whatever race ran last (0 at power-on)
  };
  // The last three cases repeat earlier ones after a race with another field size. The rows must
  // come from the series, not from numCPURacers: series 10 lists one racer even after a field of
  // 7.
  for (const Case& k : {Case{4, 8, 44, 0}, Case{1, 6, 42, 0}, Case{10, 1, 43, 0}, Case{7, 8, 45, 0}, Case{4, 8, 44, 5},
                        Case{1, 6, 42, 7}, Case{10, 1, 43, 7}}) {
    SCOPED_TRACE("series " + std::to_string(k.series) + " after a field of " + std::to_string(k.lastField));
    makeCareer(1, "S", k.series);
    cfc = 1;
    options_.numCPURacers = k.lastField;
    open(SCREEN_CAREER_PRE_RACE);
    picture();
    press({kDown, kDown, kCross});
    ASSERT_EQ(screen(), SCREEN_CAREER_STANDINGS);
    for (int t : {42, 43, 44, 45}) EXPECT_EQ(alpha(t), t == k.title ? 255 : 0) << t;
    const std::vector<std::string> drawn = printedInPicture();
    // The heading gives the current race, 1, and the number of races in the series.
    std::vector<std::string> want = {"uni18.fnt 438 147 1       " + std::to_string(CareerFile[1].numraces[k.series])};
    // The field by name; a series of fewer racers lists the first names of its entries, sorted.
    std::vector<std::string> field;
    for (int i = 0; i < k.rows; ++i) field.push_back(CareerFile[1].player[i].name);
    std::sort(field.begin(), field.end());
    if (k.rows == 8) {
      EXPECT_EQ(field, std::vector<std::string>(byName, byName + 8));
    }
    for (int i = 0; i < k.rows; ++i) {
      want.push_back("uni18.fnt 200 " + std::to_string(200 + 22 * i) + " " + field[size_t(i)]);
      want.push_back("uni18.fnt 400 " + std::to_string(200 + 22 * i) + " 0");
    }
    EXPECT_EQ(drawn, want);
    soundsPlayed();
    press({kCross});
    EXPECT_EQ(screen(), SCREEN_CAREER_PRE_RACE);
    // Accept returns to the hub with both sounds, as on the skills screen.
    EXPECT_EQ(soundsPlayed(), (std::set<int>{kAccept, kBack}));
    close();
  }
}

TEST_F(CareerTest, StandingsAfterARaceRunFromTheFewestPointsToTheMost) {
  makeCareer(0, "S", 0);
  cfc = 0;
  CareerData& c = CareerFile[0];
  // From race 2 on the list goes by points; at race 1 it goes by name.
  c.currentrace[0] = 2;
  const uint16_t points[8] = {6, 14, 0, 3, 1, 2, 40, 50};  // entries 6 and 7 are outside a Baja field
  for (int i = 0; i < 8; ++i) c.player[i].points[0] = points[i];
  open(SCREEN_CAREER_STANDINGS);
  picture();
  // Sorted by points the entries come as 2, 4, 5, 3, 0, 1 with 0, 1, 2, 3, 6 and 14, so the leader
  // is at the bottom. The 40 and 50 of entries 6 and 7 do not appear, since series 0 has five
  // computer racers.
  const std::vector<std::string> want = {"uni18.fnt 438 147 2       3", "uni18.fnt 200 200 Anselm Quarette",
                                         "uni18.fnt 400 200 0",         "uni18.fnt 200 222 Maximilen Brandoli",
                                         "uni18.fnt 400 222 1",         "uni18.fnt 200 244 Ned Halse",
                                         "uni18.fnt 400 244 2",         "uni18.fnt 200 266 Bram Tosk",
                                         "uni18.fnt 400 266 3",         "uni18.fnt 200 288 Human Player",
                                         "uni18.fnt 400 288 6",         "uni18.fnt 200 310 Corwin Malsted",
                                         "uni18.fnt 400 310 14"};
  EXPECT_EQ(printedInPicture(), want);
}

// --- Trophies ---

TEST_F(CareerTest, TrophiesLightForASeriesWonInAnySlot) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> won;  // (slot, series)
    bool allWon;
  };
  std::vector<std::pair<int, int>> eleven, twelve;
  // The wins are spread over the slots, series 8 going back to slot 0, so no single slot has them
  // all. The trophy case has to combine the slots.
  for (int s = 0; s < 11; ++s) eleven.push_back({s % 8, s});
  twelve = eleven;
  twelve.push_back({7, 11});
  const Case cases[] = {
      {"no slot used", {}, false},
      {"won only in unused slot 5", {{5, 4}}, false},
      {"eleven won", eleven, false},
      {"twelve won", twelve, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    careerReset();
    std::set<int> lit;
    for (const auto& [slot, series] : k.won) {
      // The used flag is not set, so a win lights its trophy even in a slot that is not marked as
      // a career.
      CareerFile[slot].status[series] = SERIES_WON;
      lit.insert(series);
    }
    open(SCREEN_TROPHY_CASE);
    picture();
    for (int s = 0; s < 12; ++s) EXPECT_EQ(alpha(kTrophies[s]), lit.count(s) ? 255 : 0) << "series " << s;
    // Control 537 needs all twelve series; eleven are not enough.
    EXPECT_EQ(alpha(537), k.allWon ? 255 : 0);
    EXPECT_EQ(alpha(538), 0);
    EXPECT_EQ(focus(), 459);
    close();
  }
  // Leaving by Accept sounds the accept only; by Cancel the back.
  CDemoLoopManager::setDemoLoopState(DL_DISABLED);
  for (int16_t leave : {kCross, kTriangle}) {
    // Both passes press Down three times from the menu's first item, so the menus are put back to
    // their start before each.
    startMenusReset();
    open(SCREEN_MAIN_MENU);
    picture();
    press({kDown, kDown, kDown, kCross});
    ASSERT_EQ(screen(), SCREEN_TROPHY_CASE);
    soundsPlayed();
    press({kLeft, kRight, kUp, kDown});
    EXPECT_EQ(screen(), SCREEN_TROPHY_CASE);
    press({leave});
    EXPECT_EQ(screen(), SCREEN_MAIN_MENU);
    // The set is compared whole: leaving by Accept must not add the back sound here, unlike the
    // standings and skills screens.
    EXPECT_EQ(soundsPlayed(), std::set<int>{leave == kCross ? kAccept : kBack});
    close();
  }
  EXPECT_EQ(hookCalls(), 0);
}

// --- A series from the main menu ---

// A new career from the main menu wins the two-race freestyle series: each race is handed to the
// race as the front end's hand-off leaves it, and what the race writes back is booked when the
// front end reopens on the hub, as after a race.
TEST_F(CareerTest, AScriptedPlayerWinsASeriesFromTheMainMenu) {
  open(SCREEN_MAIN_MENU);
  picture();
  press({kDown, kDown, kCross});  // career
  ASSERT_EQ(screen(), SCREEN_CAREER_FILE_CHOICE);
  press({kCross});  // empty slot 0
  ASSERT_EQ(screen(), SCREEN_CAREER_FILE_INPUT);
  typeName("AB\n");
  ASSERT_EQ(screen(), SCREEN_CAREER_RIDER);
  press({kCross});  // rider 0
  ASSERT_EQ(screen(), SCREEN_CAREER_SERIES);
  press({kDown, kDown, kDown, kCross});  // series 9
  ASSERT_EQ(screen(), SCREEN_CAREER_PRE_RACE);
  EXPECT_EQ(hookCalls(), 3) << "slot made, rider, series";
  // The race is item 6 of the hub.
  pressTimes(kDown, 6);
  press({kCross});  // the race
  ASSERT_TRUE(frontend_->done);
  close();
  EXPECT_STREQ(options_.WorldFile, "f01.bin");
  EXPECT_EQ(options_.isCareer, 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(options_.careerRiderStats[i], 1u) << "a new career's skills, " << i;
  EXPECT_TRUE(inCareer);
  EXPECT_STREQ(options_.sInfo[0].name, "Human Player");
  EXPECT_EQ(options_.trackType, TRACKTYPE_FREESTYLE);

  // What a freestyle race writes back: a field of one, first place.
  auto raceFinished = [&] {
    // Starting the race made a progress bar, which must go before the next race makes its own.
    SM_DestroyProgressBar(progressbar);
    progressbar = nullptr;
    setGameOptions(&options_);
    // The human rides alone in freestyle, so only entry 0 has a place to book.
    options_.numCPURacers = 0;
    options_.sInfo[0].riderPos = 1;
    options_.gameEndState = GAME_END_RACE_FINISHED;
  };
  raceFinished();
  open(SCREEN_CAREER_PRE_RACE);
  picture();
  EXPECT_EQ(screen(), SCREEN_CAREER_PRE_RACE);
  // Starting the race set inCareer, so reopening the hub books it: 14 points for first place, and
  // on to race 2.
  EXPECT_EQ(CareerFile[0].player[0].points[9], 14);
  EXPECT_EQ(CareerFile[0].currentrace[9], 2);
  EXPECT_FALSE(inCareer);
  EXPECT_EQ(hookCalls(), 4);
  pressTimes(kDown, 6);
  press({kCross});
  ASSERT_TRUE(frontend_->done);
  close();
  EXPECT_STREQ(options_.WorldFile, "f02.bin");
  // Race 2 of 2 is won as well, so the booking ends the series, opens series 10 and gives one
  // ability point.
  raceFinished();
  open(SCREEN_CAREER_PRE_RACE);
  picture();
  EXPECT_EQ(screen(), SCREEN_CAREER_SERIES);
  const CareerData& c = CareerFile[0];
  EXPECT_EQ(c.status[9], SERIES_WON);
  EXPECT_EQ(c.status[10], SERIES_OPEN);
  EXPECT_EQ(c.abilitypoints, 1);
  EXPECT_EQ(c.currentrace[9], 1);
  // The 14 + 14 points of the two wins are cleared with the end of the series.
  EXPECT_EQ(c.player[0].points[9], 0);
  EXPECT_STREQ(c.savename, "AB");
  // Three calls for making the career and one for each race booked.
  EXPECT_EQ(hookCalls(), 5);
  // The series cursor starts again on series 0, so the Downs go through 3, 6 and 9 and then out of
  // the grid to the way back.
  press({kDown, kDown, kDown, kDown, kCross});  // back to the main menu
  ASSERT_EQ(screen(), SCREEN_MAIN_MENU);
  // The main menu is still on the career item it was left from, so one Down reaches the trophy
  // case.
  press({kDown, kCross});
  ASSERT_EQ(screen(), SCREEN_TROPHY_CASE);
  for (int s = 0; s < 12; ++s) EXPECT_EQ(alpha(kTrophies[s]), s == 9 ? 255 : 0) << "series " << s;
  EXPECT_EQ(alpha(519), 255);
  EXPECT_EQ(hookCalls(), 5);
}

}  // namespace
