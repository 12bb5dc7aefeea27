// The memory-card screen at power-on, one case per kind of card in slot 0.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/game/frontend/save_fixture.h"

namespace {

using TextLines = std::vector<std::string>;

// The tests compare these lines as whole strings, leading number included, so a change to the
// number alone fails them just as a change of wording does.
const char kNoCard[] = "240 No Memory Card Found.";
const char kNoCardKeys[] = "320 Press (X) to continue or insert a memCard.for detection.";
const char kNoFiles[] = "240 MC has no TRLB files, will take 15kb space.";
const char kCreateFailed[] = "280 Could not create the files (15kb needed).";

// A used career in slot `slot`, its name and one value of its own.
CareerData careerNamed(const char* name, int points) {
  CareerData c;
  c.used = 1;
  std::strncpy(c.savename, name, sizeof c.savename - 1);
  careerStartSeries(c, 4);
  c.currentrace[4] = 3;
  c.player[0].points[4] = static_cast<uint16_t>(points);
  c.abilitypoints = 2;
  return c;
}

bool has(const TextLines& lines, const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

// Circle must leave both the screen and its lines alone, so Cross is the one key tried here that
// leads on. Saving is then off, and a later save request has to answer kOff without raising a
// notice.
TEST_F(SaveTest, WithoutACardCircleStaysAndAcceptGoesOnWithoutSaving) {
  open(SCREEN_NO_MC);
  EXPECT_EQ(cardLines(), (TextLines{kNoCard, kNoCardKeys}));
  press({kCircle});
  EXPECT_EQ(screen(), SCREEN_NO_MC);
  EXPECT_EQ(cardLines(), (TextLines{kNoCard, kNoCardKeys}));
  press({kCross});
  EXPECT_EQ(screen(), SCREEN_START);
  EXPECT_FALSE(progressSavingOn());
  EXPECT_EQ(saveProgress(true), SaveResult::kOff);
  EXPECT_EQ(feNoticeText(0), nullptr) << "nothing is tried, nothing shown";
}

TEST_F(SaveTest, TheLinesFollowACardInsertedAndTakenOut) {
  open(SCREEN_NO_MC);
  EXPECT_EQ(cardLines(), (TextLines{kNoCard, kNoCardKeys}));
  insertCard();
  EXPECT_EQ(cardLines(), (TextLines{kNoFiles, "260 Want to create files?",
                                "320 (X) to create files, (O) to not create (game will not be saved)."}));
  mcRemove(0);
  // One pass with no key held is all the screen gets to notice the removal.
  picture();
  EXPECT_EQ(cardLines(), (TextLines{kNoCard, kNoCardKeys}));
  EXPECT_EQ(screen(), SCREEN_NO_MC) << "without a key press";
}

TEST_F(SaveTest, AnUnformattedCardIsFormattedThenGetsTheDirectoryAndBothFiles) {
  insertCard();
  mcUnformat(0);
  open(SCREEN_NO_MC);
  EXPECT_EQ(cardLines(), (TextLines{"240 Memory Card is not formatted.",
                                "320 Press (X) to format or (O) to skip format (game will not be saved)."}));
  // Formatting and creating are two separate questions: the first Cross formats and stays on this
  // screen, the second writes the files and moves on.
  press({kCross});
  EXPECT_EQ(screen(), SCREEN_NO_MC);
  EXPECT_EQ(cardLines().front(), kNoFiles);
  press({kCross});
  EXPECT_EQ(screen(), SCREEN_START);
  EXPECT_EQ(cardFile("career.dat"), defaultCareerBytes());
  EXPECT_EQ(cardFile("trophy.dat"), std::vector<uint8_t>(trophyBytes()));
  EXPECT_EQ(cardFile("trophy.dat")[0], 0);
  EXPECT_TRUE(progressSavingOn());
  EXPECT_GE(printedWith("CareerFile created, struct written to, flushed and closed properly."), 1);
}

TEST_F(SaveTest, AFailedFormatAsksAgain) {
  insertCard();
  mcUnformat(0);
  open(SCREEN_NO_MC);
  // Armed after the screen is open, so the failure hits the format that the next Cross starts. It
  // is used up there, which is why the second Cross succeeds.
  mcFailNext(McOp::Format, -8);
  press({kCross});
  EXPECT_EQ(cardLines(), (TextLines{"240 Error formatting MC. try again?",
                                "320 Press (X) to format or (O) to skip format (game will not be saved)."}));
  press({kCross});
  EXPECT_EQ(cardLines().front(), kNoFiles) << "the second try formats";
}

// A card put in after power-on is reported once: what the screen then says (here a failed
// format) stays until the card changes again.
TEST_F(SaveTest, ACardInsertedLaterKeepsTheScreensAnswer) {
  open(SCREEN_NO_MC);
  picture();
  insertCard();
  mcUnformat(0);
  EXPECT_EQ(cardLines().front(), "240 Memory Card is not formatted.");
  mcFailNext(McOp::Format, -8);
  press({kCross});
  // The failure text must still be there on repeated reads; falling back to the unformatted
  // question would mean the same card had been reported again.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(cardLines().front(), "240 Error formatting MC. try again?") << i;
}

// The demo loop's idle time does not run out on the card's question: a demo race would skip it,
// and with it the run's load and saves.
TEST_F(SaveTest, TheDemoLoopWaitsForTheCardsQuestion) {
  CDemoLoopManager::setDemoLoopState(DL_FRONT_END);
  ovEngineSetMaxFPS(59);  // pictures of about a second
  open(SCREEN_NO_MC);
  // Forty pictures of about a second outlast the 30 s limit measured below, so the front end would
  // be done by now if the idle time ran on this screen.
  picture(40);
  EXPECT_EQ(screen(), SCREEN_NO_MC);
  EXPECT_FALSE(frontend_->done);
  press({kCross});
  int pictures = 0;
  // The cap of 60 ends the loop if the demo never starts; the count then fails the check below
  // instead of hanging the run.
  while (!frontend_->done && pictures < 60) {
    picture();
    ++pictures;
  }
  EXPECT_NEAR(pictures, 30, 2) << "30 s from the start screen's opening";
  // The state is static and would carry over into later tests. The checks above are EXPECTs, which
  // do not return on failure, so this line is still reached.
  CDemoLoopManager::setDemoLoopState(DL_DISABLED);
}

TEST_F(SaveTest, TooLittleRoomStaysOnTheQuestionAndWritesNothing) {
  insertCard();
  // One less than the 15 that the screen's texts ask for, so this is the nearest miss.
  mcSetCapacity(0, 14);
  open(SCREEN_NO_MC);
  press({kCross});
  EXPECT_EQ(screen(), SCREEN_NO_MC);
  const TextLines lines = cardLines();
  EXPECT_TRUE(has(lines, kNoFiles));
  EXPECT_TRUE(has(lines, kCreateFailed));
  // Not even the directory may exist, so the room has to be found lacking before the first write.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "BASLUS66666-trlb2001")) << "nothing written";
  press({kCircle});
  EXPECT_EQ(screen(), SCREEN_START);
  EXPECT_FALSE(progressSavingOn());
}

TEST_F(SaveTest, ACreationThatFailsIsRetriedOverWhatItLeft) {
  insertCard();
  open(SCREEN_NO_MC);
  // The limit falls well inside the career file, which is 12,736 bytes long, so creation breaks
  // off partway. The second Cross must cope with whatever was left and still produce both files in
  // full.
  mcFailWriteAfter(100);
  press({kCross});
  EXPECT_EQ(screen(), SCREEN_NO_MC);
  EXPECT_TRUE(has(cardLines(), kCreateFailed));
  EXPECT_TRUE(!onCard("career.dat") || cardFile("career.dat").empty()) << "no file or an empty one";
  EXPECT_FALSE(progressSavingOn());
  press({kCross});
  EXPECT_EQ(screen(), SCREEN_START);
  EXPECT_EQ(cardFile("career.dat"), defaultCareerBytes());
  EXPECT_EQ(cardFile("trophy.dat").size(), 130u);
  EXPECT_TRUE(progressSavingOn());
}

TEST_F(SaveTest, ALoadKeepsTheUsedSlotsAndTheTrophyRecord) {
  CareerData careers[kCareerSlots];
  careers[0] = careerNamed("AB", 14);
  careers[5] = careerNamed("Fifth", 3);
  TrophyData trophy;
  trophy.used = 1;
  trophy.trackBonuses[2][7] = 4;
  insertCardWithFiles(careers, trophy);
  open(SCREEN_NO_MC);
  EXPECT_EQ(cardLines(), (TextLines{"240 MC has TRLB files. Proceed with load?", "320 (X) to load TRLB files, (O) to skip load."}));
  press({kCross});
  EXPECT_EQ(screen(), SCREEN_START);
  // Every slot is compared, the unused ones too, so a load that spills into a neighbour fails.
  // Comparing the serialised bytes covers the whole stored record without listing its fields.
  for (int k = 0; k < kCareerSlots; ++k) {
    std::vector<uint8_t> want(kCareerRecordBytes), got(kCareerRecordBytes);
    careerRecordToBytes(careers[k], want.data());
    careerRecordToBytes(CareerFile[k], got.data());
    EXPECT_EQ(got, want) << "slot " << k;
  }
  EXPECT_EQ(TrophyFile.used, 1);
  EXPECT_EQ(TrophyFile.trackBonuses[2][7], 4);
  EXPECT_TRUE(progressSavingOn());
  EXPECT_EQ(printedWith("Successfully read in the CareerFile."), 1);
  EXPECT_EQ(printedWith("Successfully read in the TrophyFile."), 1);
}

// One of the two files is enough for Cross to load rather than create, and a missing career file
// neither stops the trophy load nor keeps the player on this screen.
TEST_F(SaveTest, WithoutTheCareerFileTheTrophyFileStillLoads) {
  insertCard();
  TrophyData trophy;
  trophy.used = 1;
  trophy.trackBonuses[0][0] = 9;
  std::vector<uint8_t> t(kTrophyFileBytes);
  trophyFileToBytes(trophy, t.data());
  plant("trophy.dat", t);
  open(SCREEN_NO_MC);
  press({kCross});
  EXPECT_EQ(screen(), SCREEN_START);
  EXPECT_EQ(printedWith("CareerFile could not be opened."), 1);
  EXPECT_EQ(TrophyFile.trackBonuses[0][0], 9);
  for (const CareerData& c : CareerFile) EXPECT_EQ(c.used, 0);
  EXPECT_STREQ(feNoticeText(0), "Could not read the career file.");
}

// Each damage of the career file: the file or slot 3 refused with its notice, the rest loaded.
TEST_F(SaveTest, ADamagedCareerFileOrSlotIsRefusedWithItsNotice) {
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    // True expects every slot empty and the file notice; false expects just slot 3 empty and the
    // slot notice.
    bool wholeFile;
  };
  auto slot3 = [](int offset, int value) {
    // Records are 1592 bytes each, so slot 3 starts at 4776, and offset 29 + 5 changes byte 4810.
    // Offset and value are captured by copy because the returned function outlives this call.
    // Negative values go in as their byte: 0xfe reads as -2, 0xff as -1.
    return [=](std::vector<uint8_t>& f) { f[1592 * 3 + offset] = static_cast<uint8_t>(value); };
  };
  const std::vector<Case> cases = {
      {"empty", [](std::vector<uint8_t>& f) { f.clear(); }, true},
      {"12,735 bytes", [](std::vector<uint8_t>& f) { f.pop_back(); }, true},
      {"12,737 bytes", [](std::vector<uint8_t>& f) { f.push_back(0); }, true},
      {"used 2", slot3(0, 2), false},
      {"currentseries 12", slot3(17, 12), false},
      {"currentseries -2", slot3(17, 0xfe), false},
      {"a skill 0", slot3(19, 0), false},
      {"a skill 6", slot3(21, 6), false},
      {"ridernum 9", slot3(23, 9), false},
      {"bikenum 10", slot3(24, 10), false},
      {"bikenum -1", slot3(24, 0xff), false},
      {"status 2", slot3(29 + 5, 2), false},
      {"numraces changed", slot3(59 + 1, 7), false},
      {"currentrace 0", slot3(89 + 2, 0), false},
      {"currentrace numraces+1", slot3(89 + 3, 5), false},  // series 3 has 4 races
  };
  CareerData careers[kCareerSlots];
  // Used slots on both sides of slot 3 show that the load neither stops at the damaged record nor
  // loses what came before it.
  careers[1] = careerNamed("One", 1);
  careers[3] = careerNamed("Three", 3);
  careers[6] = careerNamed("Six", 6);
  std::vector<uint8_t> good(kCareerFileBytes);
  careerFileToBytes(careers, good.data());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The loaded records are globals. Without these resets, slots 1 and 6 left by the previous
    // case would pass the checks even if nothing had been loaded.
    careerReset();
    TrophyFile = TrophyData();
    printed().clear();
    feNoticeReset();
    mcReset();
    std::filesystem::remove_all(folder_);
    TrophyData trophy;
    trophy.used = 1;
    insertCardWithFiles(careers, trophy);
    // Each case damages a fresh copy, so the changes do not add up from case to case.
    std::vector<uint8_t> damaged = good;
    c.damage(damaged);
    // Must follow insertCardWithFiles, whose intact career file it replaces.
    plant("career.dat", damaged);
    open(SCREEN_NO_MC);
    press({kCross});
    EXPECT_EQ(screen(), SCREEN_START);
    EXPECT_EQ(TrophyFile.used, 1) << "the trophy file loads either way";
    if (c.wholeFile) {
      EXPECT_STREQ(feNoticeText(0), "Could not read the career file.");
      for (const CareerData& k : CareerFile) EXPECT_EQ(k.used, 0);
    } else {
      EXPECT_STREQ(feNoticeText(0), "Some career slots were damaged and left empty.");
      EXPECT_EQ(CareerFile[3].used, 0);
      EXPECT_STREQ(CareerFile[1].savename, "One");
      EXPECT_STREQ(CareerFile[6].savename, "Six");
      EXPECT_EQ(CareerFile[6].player[0].points[4], 6);
    }
    // The notice stands at the foot of the next screen.
    bool shown = false;
    // Searching back from position 0 can match at the start of the line alone, so this is a prefix
    // test.
    for (const std::string& l : cardLines()) shown |= l.rfind("420 ", 0) == 0;
    EXPECT_TRUE(shown);
    // The next case opens the screen again and needs this one gone first.
    close();
  }
}

}  // namespace
