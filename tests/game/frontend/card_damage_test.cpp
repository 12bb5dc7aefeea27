// Damaged saves and failing cards, seen from the game: a byte changed on the
// host under the card, a career file the load could not read, a creation that
// fails part way, a full host disk and a card folder that goes away.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/game/frontend/save_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

const char kCareerUnreadable[] = "Could not read the career file.";
const char kTrophyUnreadable[] = "Could not read the trophy file.";
const char kKept[] = "The career file that could not be read was kept as career.bak.";
const char kCreateFailed[] = "280 Could not create the files (15kb needed).";

CareerData careerNamed(const char* name, int points) {
  CareerData c;
  c.used = 1;
  std::strncpy(c.savename, name, sizeof c.savename - 1);
  careerStartSeries(c, 4);
  c.currentrace[4] = 3;
  c.player[0].points[4] = static_cast<uint16_t>(points);
  c.abilitypoints = 2;
  c.ridernum = 3;
  c.bikenum = 5;
  return c;
}

class CardDamageTest : public SaveTest {
 protected:
  // The careers and trophy record every case starts from: slots 0 and 5 used.
  void plantSaves() {
    CareerData careers[kCareerSlots];
    careers[0] = careerNamed("AB", 14);
    careers[5] = careerNamed("Fifth", 3);
    TrophyData trophy;
    trophy.used = 1;
    trophy.trackBonuses[2][7] = 4;
    insertCardWithFiles(careers, trophy);
    careerFileToBytes(careers, saved_.data());
  }
  // Changes the card file's bytes on the host, behind the card's back.
  void damageOnHost(const std::string& name, const std::function<void(Bytes&)>& damage) {
    Bytes bytes = cardFile(name);
    damage(bytes);
    std::ofstream out(hostFile(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // A new run on the card as it is: power-on, the card screen, (X) to load.
  void loadAgain() {
    close();
    careerReset();
    TrophyFile = TrophyData();
    TrophyFileTemp = TrophyData();  // as at power-on
    printed().clear();
    feNoticeReset();
    mcReset();
    ovMemCardReset();
    progressSaveInstall();
    insertCard();
    open(SCREEN_NO_MC);
    press({kCross});
    ASSERT_EQ(screen(), SCREEN_START);
  }
  bool noticeShown(const char* text) const {
    for (int i = 0; i < kNoticeLines; ++i)
      if (feNoticeText(i) != nullptr && std::strcmp(feNoticeText(i), text) == 0) return true;
    return false;
  }
  void change(int n) {
    CareerFile[2].used = 1;
    std::snprintf(CareerFile[2].savename, sizeof CareerFile[2].savename, "save %d", n);
  }

  Bytes saved_ = Bytes(kCareerFileBytes);
};

// One byte changed on the host in each field of either file: the card reports the damaged file,
// the game its notice, and no career or trophy record is taken from it.
TEST_F(CardDamageTest, AByteChangedInAnyFieldIsACardErrorNeverAChangedCareer) {
  struct Case {
    const char* field;
    const char* file;
    int offset;    // -1: the whole file zeroed
    uint8_t flip;  // xor
  };
  constexpr int kSlot1 = kCareerRecordBytes;
  const std::vector<Case> cases = {
      {"used 1 -> 0", "career.dat", 0, 0x01},
      {"savename", "career.dat", 2, 0x20},
      {"currentseries", "career.dat", 17, 0x01},
      {"Jumping", "career.dat", 18, 0x01},
      {"Cornering", "career.dat", 19, 0x02},
      {"Stability", "career.dat", 20, 0x01},
      {"Stunt", "career.dat", 21, 0x01},
      {"abilitypoints", "career.dat", 22, 0x04},
      {"ridernum", "career.dat", 23, 0x01},
      {"bikenum", "career.dat", 24, 0x02},
      {"TopSpeed", "career.dat", 25, 0x01},
      {"PowerBand", "career.dat", 26, 0x01},
      {"Suspension", "career.dat", 27, 0x01},
      {"Traction", "career.dat", 28, 0x01},
      {"status", "career.dat", 29 + 4, 0x01},
      {"numraces", "career.dat", 59 + 4, 0x01},
      {"currentrace", "career.dat", 89 + 4, 0x01},
      {"padding", "career.dat", 119, 0x01},
      {"player name", "career.dat", 120 + 1, 0x01},
      {"player points", "career.dat", 120 + 32 + 8, 0x01},
      {"playersorted name", "career.dat", 856 + 92, 0x41},
      {"playersorted points", "career.dat", 856 + 32 + 8, 0x80},
      {"slot 1 used 0 -> 1", "career.dat", kSlot1, 0x01},
      {"slot 7 last byte", "career.dat", kCareerFileBytes - 1, 0x01},
      {"all zero", "career.dat", -1, 0},
      {"trophy used", "trophy.dat", 0, 0x01},
      {"trophy bonus", "trophy.dat", 1 + 25 * 2 + 7, 0x01},
      {"trophy all zero", "trophy.dat", -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    mcReset();
    std::filesystem::remove_all(folder_);
    plantSaves();
    damageOnHost(c.file, [&](Bytes& b) {
      if (c.offset < 0)
        std::fill(b.begin(), b.end(), 0);
      else
        b[static_cast<size_t>(c.offset)] ^= c.flip;
    });
    loadAgain();
    const bool career = std::strcmp(c.file, "career.dat") == 0;
    EXPECT_TRUE(noticeShown(career ? kCareerUnreadable : kTrophyUnreadable));
    if (career) {
      for (int k = 0; k < kCareerSlots; ++k) EXPECT_EQ(CareerFile[k].used, 0) << "slot " << k;
      EXPECT_EQ(TrophyFile.used, 1);
    } else {
      EXPECT_EQ(TrophyFile.used, 0);
      Bytes loaded(kCareerFileBytes);
      careerFileToBytes(CareerFile, loaded.data());
      EXPECT_EQ(loaded, saved_) << "the career file is whole and loads";
    }
  }
}

// A career file the load could not read (or left damaged slots of) is kept as career.bak before
// the first save writes over it, once; the rest of the save is as always.
TEST_F(CardDamageTest, ACareerFileTheLoadCouldNotReadIsKeptBeforeTheFirstSave) {
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
    bool onHost;  // behind the card's back (else written through the card)
    bool olderBackup;
  };
  const std::vector<Case> cases = {
      {"one byte more", [](Bytes& b) { b.push_back(0); }, false, false},
      {"cut", [](Bytes& b) { b.resize(5000); }, false, true},
      {"slot 3 out of range", [](Bytes& b) { b[kCareerRecordBytes * 3 + 23] = 9; }, false, false},
      {"a byte changed", [](Bytes& b) { b[22] ^= 1; }, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mcReset();
    std::filesystem::remove_all(folder_);
    CareerData careers[kCareerSlots];
    careers[0] = careerNamed("AB", 14);
    careers[3] = careerNamed("Three", 3);
    TrophyData trophy;
    insertCardWithFiles(careers, trophy);
    if (c.olderBackup) plant("career.bak", Bytes{1, 2, 3});
    Bytes damaged = cardFile("career.dat");
    c.damage(damaged);
    if (c.onHost)
      damageOnHost("career.dat", c.damage);
    else
      plant("career.dat", damaged);
    loadAgain();
    EXPECT_EQ(cardFile("career.dat"), damaged) << "a load changes nothing";
    change(1);
    EXPECT_EQ(saveProgress(false), SaveResult::kSaved);
    EXPECT_EQ(cardFile("career.bak"), damaged);
    EXPECT_EQ(cardFile("career.dat"), careerBytes());
    EXPECT_EQ(cardFile("trophy.dat"), trophyBytes());
    EXPECT_TRUE(noticeShown(kKept));
    feNoticeReset();
    change(2);
    EXPECT_EQ(saveProgress(false), SaveResult::kSaved);
    EXPECT_EQ(cardFile("career.bak"), damaged) << "kept once";
    EXPECT_EQ(cardFile("career.dat"), careerBytes());
    EXPECT_EQ(feNoticeText(0), nullptr);
  }
  // A sound file, or an empty one (a creation cut short), is written over as always, with no copy.
  for (const bool empty : {false, true}) {
    SCOPED_TRACE(empty ? "empty" : "sound");
    mcReset();
    std::filesystem::remove_all(folder_);
    plantSaves();
    if (empty) plant("career.dat", Bytes{});
    loadAgain();
    feNoticeReset();
    change(3);
    EXPECT_EQ(saveProgress(false), SaveResult::kSaved);
    EXPECT_FALSE(onCard("career.bak"));
    EXPECT_EQ(feNoticeText(0), nullptr);
  }
}

// A creation that fails at any step takes away what it made, and the screen offers it again.
TEST_F(CardDamageTest, ACreationIsAllOrNothing) {
  auto expectNothingMade = [&] {
    EXPECT_EQ(screen(), SCREEN_NO_MC);
    const std::vector<std::string> lines = cardLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), kCreateFailed), lines.end());
    EXPECT_FALSE(std::filesystem::exists(folder_ / "BASLUS66666-trlb2001")) << "nothing left";
    EXPECT_FALSE(progressSavingOn());
  };
  auto expectCreatedOnRetry = [&] {
    mcSetHostRoom(-1);
    if (screen() == SCREEN_NO_MC) press({kCross});
    ASSERT_EQ(screen(), SCREEN_START);
    EXPECT_EQ(cardFile("career.dat"), defaultCareerBytes());
    EXPECT_EQ(cardFile("trophy.dat"), trophyBytes());
    EXPECT_TRUE(progressSavingOn());
  };
  // The trophy file fails after the career file was made.
  insertCard();
  open(SCREEN_NO_MC);
  bool armed = true;
  mcSetLogSink(
      [](const char* line, void* user) {
        bool* armed = static_cast<bool*>(user);
        if (*armed && std::strncmp(line, "mc close ", 9) == 0) {
          mcFailNextCommit();  // the next close is the trophy file's
          *armed = false;
        }
      },
      &armed);
  press({kCross});
  mcSetLogSink(nullptr, nullptr);
  expectNothingMade();
  expectCreatedOnRetry();

  // A host disk that fills at each point of the creation.
  int failed = 0;
  for (int64_t room : {0, 40, 120, 300, 2000, 12800, 13100, 13300, 13500, 13800, 14500}) {
    SCOPED_TRACE(room);
    close();
    mcReset();
    ovMemCardReset();
    progressSaveInstall();
    std::filesystem::remove_all(folder_);
    insertCard();
    mcSetHostRoom(room);
    open(SCREEN_NO_MC);
    press({kCross});
    if (screen() == SCREEN_NO_MC) {
      ++failed;
      expectNothingMade();
    }
    expectCreatedOnRetry();
  }
  EXPECT_GE(failed, 5);
}

// A full host disk is a full card, and the console line does not claim the bytes were written.
TEST_F(CardDamageTest, AFullHostDiskSaysMemoryCardFull) {
  startWithFiles();
  const Bytes before = cardFile("career.dat");
  change(1);
  mcSetHostRoom(500);
  EXPECT_EQ(saveProgress(false), SaveResult::kCardFull);
  EXPECT_STREQ(feNoticeText(0), "Could not save: memory card full.");
  EXPECT_EQ(printedWith("12736 of 12736"), 0);
  EXPECT_EQ(cardFile("career.dat"), before);
  mcSetHostRoom(-1);
  EXPECT_EQ(saveProgress(false), SaveResult::kSaved);
  EXPECT_EQ(cardFile("career.dat"), careerBytes());
}

// A card folder removed while the program runs is a card taken out, before a save or during it.
TEST_F(CardDamageTest, ACardFolderRemovedSaysNoMemoryCard) {
  startWithFiles();
  change(1);
  std::filesystem::remove_all(folder_);
  EXPECT_EQ(saveProgress(false), SaveResult::kNoCard);
  EXPECT_STREQ(feNoticeText(0), "Could not save: no memory card.");

  close();
  feNoticeReset();
  mcReset();
  ovMemCardReset();
  progressSaveInstall();
  startWithFiles();
  change(2);
  mcSetLogSink(
      [](const char* line, void* user) {
        if (std::strstr(line, "mc open 0 0 ./trophy.dat") != nullptr)
          std::filesystem::remove_all(*static_cast<std::filesystem::path*>(user));
      },
      &folder_);
  EXPECT_EQ(saveProgress(false), SaveResult::kNoCard);
  mcSetLogSink(nullptr, nullptr);
  EXPECT_STREQ(feNoticeText(0), "Could not save: no memory card.");
}

}  // namespace
