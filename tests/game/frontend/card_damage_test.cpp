// Damaged saves and failing cards, seen from the game: a byte changed on the
// host under the card in each region, an older card's files, a file the load
// could not read and the careers it keeps offered back, a creation that fails
// part way, a full host disk and a card folder that goes away and comes back.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/frontend/career_screens.h"
#include "platform/mc/card_checks.h"
#include "tests/game/frontend/save_fixture.h"

namespace card_damage_test {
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
  static std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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

// One byte changed on the host in each region of a card the game made and saved to, an empty file
// and a missing or damaged ".checks": what the next run loads, what it says, and what its first
// save keeps. A changed byte costs at most the career (or the trophy record) it lies in, and
// nothing changed is ever loaded.
TEST_F(CardDamageTest, EachDamagedRegionCostsAtMostItsOwnRecord) {
  enum Region { kCareerFile, kTrophyFile, kChecks };
  struct Case {
    const char* what;
    Region region;
    int offset;        // the byte xor-ed with 0x01 (< -2: from the end); -1: the file made empty;
                       // -2: the file removed
    bool noChecks;     // ".checks" removed before the damage (the card cannot see it)
    int lostSlot;      // the career slot that loads empty (-1 none)
    bool damagedLine;  // "Some career slots were damaged and left empty."
    bool careerLine;   // "Could not read the career file."
    bool trophyLoads;
    bool careerKept;  // the first save keeps career.dat as career.bak
    bool trophyKept;
  };
  constexpr int kSlot5 = 5 * kCareerRecordBytes;
  constexpr int kChecksAt = kCareerFileUncheckedBytes;
  const std::vector<Case> cases = {
      {"slot 0 used (the file's first byte)", kCareerFile, 0, false, 0, true, false, true, true, false},
      {"slot 0 bikenum", kCareerFile, 24, false, 0, true, false, true, true, false},
      {"slot 0 padding", kCareerFile, 119, false, 0, true, false, true, true, false},
      {"slot 0 carried series entry", kCareerFile, 29 + 20, false, 0, true, false, true, true, false},
      {"slot 5 player points", kCareerFile, kSlot5 + 120 + 32 + 8, false, 5, true, false, true, true, false},
      {"slot 5 playersorted name", kCareerFile, kSlot5 + 856 + 92, false, 5, true, false, true, true, false},
      {"slot 3, empty", kCareerFile, 3 * kCareerRecordBytes + 5, false, -1, true, false, true, true, false},
      {"slot 0's check", kCareerFile, kChecksAt + 1, false, 0, true, false, true, true, false},
      {"slot 7's check, last byte", kCareerFile, kCareerFileBytes - 1, false, -1, true, false, true, true, false},
      {"slot 5 points, no .checks", kCareerFile, kSlot5 + 120 + 32 + 8, true, 5, true, false, true, true, false},
      {"career file empty", kCareerFile, -1, false, -1, false, true, true, false, false},
      {"trophy used", kTrophyFile, 0, false, -1, false, false, false, false, true},
      {"trophy bonus", kTrophyFile, 1 + 25 * 2 + 7, false, -1, false, false, false, false, true},
      {"trophy check", kTrophyFile, kTrophyRecordBytes + 3, false, -1, false, false, false, false, true},
      {"trophy bonus, no .checks", kTrophyFile, 1 + 25 * 2 + 7, true, -1, false, false, false, false, true},
      {"trophy file empty", kTrophyFile, -1, false, -1, false, false, false, false, false},
      {".checks first line", kChecks, 3, false, -1, false, false, true, false, false},
      {".checks last byte", kChecks, -3, false, -1, false, false, true, false, false},
      {".checks removed", kChecks, -2, false, -1, false, false, true, false, false},
  };
  const Bytes olderBackup = {7, 7, 7};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    close();
    mcReset();
    ovMemCardReset();
    progressSaveInstall();
    careerReset();
    TrophyFile = TrophyData();
    std::filesystem::remove_all(folder_);
    // A card made by the game: created through the card screen, then saved to.
    startWithFiles();
    CareerFile[0] = careerNamed("AB", 14);
    CareerFile[5] = careerNamed("Fifth", 3);
    TrophyFile.used = 1;
    TrophyFile.trackBonuses[2][7] = 4;
    ASSERT_EQ(saveProgress(false), SaveResult::kSaved);
    CareerData saved[kCareerSlots];
    for (int k = 0; k < kCareerSlots; ++k) saved[k] = CareerFile[k];
    const Bytes savedTrophy = trophyBytes();
    plant("career.bak", olderBackup);
    plant("trophy.bak", olderBackup);
    const std::filesystem::path checks = folder_ / ".checks";
    if (c.noChecks) std::filesystem::remove(checks);
    Bytes damaged;
    if (c.region == kChecks) {
      if (c.offset == -2) {
        std::filesystem::remove(checks);
      } else {
        std::string text = readText(checks);
        text[c.offset >= 0 ? static_cast<size_t>(c.offset) : text.size() + static_cast<size_t>(c.offset + 1)] ^= 0x01;
        std::ofstream(checks, std::ios::binary | std::ios::trunc) << text;
      }
    } else {
      const char* file = c.region == kCareerFile ? "career.dat" : "trophy.dat";
      damageOnHost(file, [&](Bytes& b) {
        if (c.offset < 0)
          b.clear();
        else
          b[static_cast<size_t>(c.offset)] ^= 0x01;
      });
      damaged = cardFile(file);
    }
    loadAgain();
    for (int k = 0; k < kCareerSlots; ++k) {
      SCOPED_TRACE(k);
      const bool lost = k == c.lostSlot || c.careerLine;
      EXPECT_EQ(CareerFile[k].used, lost ? 0 : saved[k].used);
      if (CareerFile[k].used == 1) {
        Bytes expected(kCareerRecordBytes), loaded(kCareerRecordBytes);
        careerRecordToBytes(saved[k], expected.data());
        careerRecordToBytes(CareerFile[k], loaded.data());
        EXPECT_EQ(loaded, expected) << "a career loads whole or not at all";
      }
    }
    EXPECT_EQ(noticeShown("Some career slots were damaged and left empty."), c.damagedLine);
    EXPECT_EQ(noticeShown(kCareerUnreadable), c.careerLine);
    EXPECT_EQ(noticeShown(kTrophyUnreadable), !c.trophyLoads);
    EXPECT_EQ(TrophyFile.used, c.trophyLoads ? 1 : 0);
    if (c.trophyLoads) {
      EXPECT_EQ(trophyBytes(), savedTrophy);
    }
    // The first save keeps what could not be read, never an empty file, and the card is whole again.
    feNoticeReset();
    change(1);
    EXPECT_EQ(saveProgress(false), SaveResult::kSaved);
    EXPECT_EQ(cardFile("career.bak"), c.careerKept ? damaged : olderBackup);
    EXPECT_EQ(cardFile("trophy.bak"), c.trophyKept ? damaged : olderBackup);
    EXPECT_EQ(noticeShown(kKept), c.careerKept);
    EXPECT_EQ(noticeShown("The trophy file that could not be read was kept as trophy.bak."), c.trophyKept);
    EXPECT_EQ(cardFile("career.dat"), careerBytes());
    EXPECT_EQ(cardFile("trophy.dat"), trophyBytes());
    CardCheckList sound;
    EXPECT_TRUE(cardParseChecks(HostString(readText(checks).c_str()), &sound)) << ".checks is sound again";
    EXPECT_GE(sound.size(), 2u);
  }
}

// A card written before the checks (the records alone) still loads whole, and its first save
// writes the checked layout; changed on a card that checks it, nothing tells which record changed,
// so none is taken and the file is kept.
TEST_F(CardDamageTest, AnOlderCardsUncheckedFilesStillLoad) {
  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "changed behind the card" : "as written");
    close();
    mcReset();
    ovMemCardReset();
    progressSaveInstall();
    careerReset();
    std::filesystem::remove_all(folder_);
    CareerData careers[kCareerSlots];
    careers[1] = careerNamed("Old", 9);
    TrophyData trophy;
    trophy.used = 1;
    trophy.trackBonuses[4][24] = 2;
    insertCard();
    Bytes career(kCareerFileBytes), t(kTrophyFileBytes);
    careerFileToBytes(careers, career.data());
    trophyFileToBytes(trophy, t.data());
    career.resize(kCareerFileUncheckedBytes);
    t.resize(kTrophyFileUncheckedBytes);
    plant("career.dat", career);
    plant("trophy.dat", t);
    if (changed) damageOnHost("career.dat", [](Bytes& b) { b[kCareerRecordBytes + 22] ^= 0x01; });
    loadAgain();
    EXPECT_EQ(CareerFile[1].used, changed ? 0 : 1);
    if (!changed) {
      Bytes loaded(kCareerRecordBytes), expected(kCareerRecordBytes);
      careerRecordToBytes(CareerFile[1], loaded.data());
      careerRecordToBytes(careers[1], expected.data());
      EXPECT_EQ(loaded, expected);
    }
    EXPECT_EQ(noticeShown(kCareerUnreadable), changed);
    EXPECT_EQ(TrophyFile.used, 1);
    EXPECT_EQ(TrophyFile.trackBonuses[4][24], 2);
    change(1);
    EXPECT_EQ(saveProgress(false), SaveResult::kSaved);
    EXPECT_EQ(cardFile("career.dat"), careerBytes()) << "the checked layout";
    EXPECT_EQ(cardFile("career.dat").size(), static_cast<size_t>(kCareerFileBytes));
    EXPECT_EQ(cardFile("trophy.dat").size(), static_cast<size_t>(kTrophyFileBytes));
    EXPECT_EQ(onCard("career.bak"), changed);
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

// The careers a kept file holds for slots that loaded empty are offered back on the slot lists:
// the row names the career "(kept)", (X) restores it (and the save keeps the file it came from),
// (O) declines it. A career the file's own checks refuse is never offered.
TEST_F(CardDamageTest, AKeptCareerIsOfferedBackOnTheSlotList) {
  auto slotRows = [&] {
    std::vector<std::string> rows;
    for (const std::string& l : printedInPicture())
      if (l.find(" 160 ") != std::string::npos && l.find(" 360 ") == std::string::npos) rows.push_back(l);
    return rows;
  };
  auto shows = [&](const std::string& text) {
    for (const std::string& row : slotRows())
      if (row.find(text) != std::string::npos) return true;
    return false;
  };
  // An older card's career file changed behind the card: no career loads, each is offered.
  CareerData careers[kCareerSlots];
  careers[1] = careerNamed("Old", 9);
  careers[2] = careerNamed("Older", 5);
  insertCard();
  Bytes career(kCareerFileBytes), t(kTrophyFileBytes);
  careerFileToBytes(careers, career.data());
  trophyFileToBytes(TrophyData(), t.data());
  career.resize(kCareerFileUncheckedBytes);
  plant("career.dat", career);
  plant("trophy.dat", t);
  // A byte of empty slot 0: the card sees the file changed, but not where.
  damageOnHost("career.dat", [](Bytes& b) { b[5] ^= 0x01; });
  const Bytes damaged = cardFile("career.dat");
  loadAgain();
  EXPECT_EQ(CareerFile[1].used, 0);
  EXPECT_EQ(CareerFile[2].used, 0);
  careerfilechosen = 0;
  open(SCREEN_CAREER_FILE_CHOICE);
  EXPECT_TRUE(shows(" Old (kept) "));
  EXPECT_TRUE(shows(" Older (kept) "));
  EXPECT_TRUE(shows("EMPTY SLOT"));
  // (O) on slot 2 declines its career; (X) on slot 1 restores it, whole, and saves.
  pressTimes(kDown, 2);
  press({kCircle});
  EXPECT_FALSE(shows(" Older (kept) "));
  EXPECT_EQ(CareerFile[2].used, 0);
  EXPECT_FALSE(onCard("career.bak")) << "declining changes nothing on the card";
  pressTimes(kUp, 1);
  press({kCross});
  EXPECT_EQ(screen(), SCREEN_CAREER_SERIES);
  EXPECT_EQ(cfc, 1);
  Bytes restored(kCareerRecordBytes), offered(kCareerRecordBytes);
  careerRecordToBytes(CareerFile[1], restored.data());
  careerRecordToBytes(careers[1], offered.data());
  EXPECT_EQ(restored, offered);
  EXPECT_EQ(cardFile("career.bak"), damaged) << "the file it came from is kept";
  EXPECT_EQ(cardFile("career.dat"), careerBytes());
  EXPECT_TRUE(noticeShown(kKept));
  // The next run: slot 1 loads; career.bak still offers slot 2's career, never a refused one.
  loadAgain();
  EXPECT_EQ(CareerFile[1].used, 1);
  careerfilechosen = 0;
  open(SCREEN_CAREER_FILE_CHOICE);
  EXPECT_TRUE(shows(" Older (kept) "));
  EXPECT_FALSE(shows(" Old (kept) "));

  // A checked file: the damaged career is refused by its check and never offered.
  close();
  mcReset();
  ovMemCardReset();
  progressSaveInstall();
  careerReset();
  std::filesystem::remove_all(folder_);
  startWithFiles();
  CareerFile[3] = careerNamed("Three", 3);
  ASSERT_EQ(saveProgress(false), SaveResult::kSaved);
  damageOnHost("career.dat", [](Bytes& b) { b[3 * kCareerRecordBytes + 2] ^= 0x01; });
  loadAgain();
  EXPECT_EQ(CareerFile[3].used, 0);
  careerfilechosen = 0;
  open(SCREEN_CAREER_FILE_CHOICE);
  EXPECT_FALSE(shows("(kept)"));
  pressTimes(kDown, 3);
  press({kCross});
  EXPECT_EQ(screen(), SCREEN_CAREER_FILE_INPUT) << "an empty slot with nothing offered";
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

// A card folder removed while the program runs is a card taken out, before a save or during it;
// put back, it is saved to again, every time.
TEST_F(CardDamageTest, ACardFolderRemovedSaysNoMemoryCardAndPutBackIsSavedToAgain) {
  startWithFiles();
  const std::filesystem::path aside = folder_.string() + ".aside";
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    change(round);
    std::filesystem::rename(folder_, aside);
    EXPECT_EQ(saveProgress(false), SaveResult::kNoCard);
    EXPECT_STREQ(feNoticeText(0), "Could not save: no memory card.");
    std::filesystem::rename(aside, folder_);
    feNoticeReset();
    EXPECT_EQ(saveProgress(false), SaveResult::kSaved);
    EXPECT_EQ(feNoticeText(0), nullptr);
    EXPECT_EQ(cardFile("career.dat"), careerBytes());
    EXPECT_EQ(cardFile("trophy.dat"), trophyBytes());
    change(round + 10);
    EXPECT_EQ(saveProgress(true), SaveResult::kSaved) << "and at every later save";
    EXPECT_EQ(cardFile("career.dat"), careerBytes());
  }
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

}  // namespace card_damage_test
