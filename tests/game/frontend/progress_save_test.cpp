// Saving the progress back to the card: at every career change, all or
// nothing per file, the notices, and two runs on one card folder.
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/game/frontend/save_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

class ProgressSaveTest : public SaveTest {
 protected:
  // Something to save: the next change of slot 2.
  void change(int n) {
    CareerFile[2].used = 1;
    std::snprintf(CareerFile[2].savename, sizeof CareerFile[2].savename, "save %d", n % 10000);
    CareerFile[2].player[0].points[0] = static_cast<uint16_t>(n);
    TrophyFile.used = 1;
    TrophyFile.trackBonuses[1][1] = static_cast<int8_t>(n % 100);
  }
  static ino_t inode(const std::filesystem::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
  }
  // Arms `arm` when the save opens the trophy file, so that its write (or commit) fails and not
  // the career file's.
  void armAtTrophyFile(void (*arm)(int), int k) {
    armK_ = k;
    arm_ = arm;
    mcSetLogSink(
        [](const char* line, void* user) {
          auto* self = static_cast<ProgressSaveTest*>(user);
          if (self->arm_ != nullptr && std::strstr(line, "mc open 0 0 ./trophy.dat") != nullptr) {
            self->arm_(self->armK_);
            self->arm_ = nullptr;
          }
        },
        this);
  }
  void (*arm_)(int) = nullptr;
  int armK_ = 0;
};

TEST_F(ProgressSaveTest, EveryCareerChangeLeavesTheFilesEqualToTheRecords) {
  startWithFiles();
  change(1);
  careerChanged();
  EXPECT_EQ(cardFile("career.dat"), careerBytes());
  EXPECT_EQ(cardFile("trophy.dat"), trophyBytes());
  EXPECT_EQ(feNoticeText(0), nullptr) << "a successful automatic save shows nothing";
  // A change made through a screen: Circle on the career file list empties the slot.
  open(SCREEN_CAREER_FILE_CHOICE);
  pressTimes(kDown, 2);
  press({kCircle});
  EXPECT_EQ(CareerFile[2].used, 0);
  EXPECT_EQ(cardFile("career.dat"), careerBytes());
  EXPECT_EQ(cardFile("career.dat"), defaultCareerBytes());
}

TEST_F(ProgressSaveTest, TheSaveItemSaysSoAndAFailureSaysWhy) {
  startWithFiles();
  change(2);
  EXPECT_EQ(saveProgress(true), SaveResult::kSaved);
  EXPECT_STREQ(feNoticeText(0), "Progress saved.");
  EXPECT_EQ(cardFile("career.dat"), careerBytes());
  // Shown at the foot of the menus for 90 pictures.
  int pictures = 0;
  for (bool shown = true; shown && pictures < 200; ++pictures) {
    shown = false;
    for (const std::string& l : cardLines()) shown |= l == "420 Progress saved.";
  }
  EXPECT_EQ(pictures, kNoticePictures + 1);

  mcRemove(0);
  change(3);
  EXPECT_EQ(saveProgress(false), SaveResult::kNoCard);
  EXPECT_STREQ(feNoticeText(0), "Could not save: no memory card.");
}

TEST_F(ProgressSaveTest, AFullCardSaysSo) {
  // A card whose directory lost its files and has no room for them.
  insertCard();
  plant("keep.txt", Bytes(10));
  open(SCREEN_NO_MC);
  press({kCross});
  ASSERT_TRUE(progressSavingOn()) << "a load was run";
  mcSetCapacity(0, 3);
  change(4);
  EXPECT_EQ(saveProgress(false), SaveResult::kCardFull);
  EXPECT_STREQ(feNoticeText(0), "Could not save: memory card full.");
}

// Another card put in the slot after the load: its saves are not overwritten with this run's
// records, and the save says why. With the run's own card back, saves go on.
TEST_F(ProgressSaveTest, AnotherCardsSavesAreNeverOverwritten) {
  startWithFiles();
  change(1);
  careerChanged();
  const Bytes ownCareer = cardFile("career.dat");

  const std::string other = folder_.string() + "_other";
  std::filesystem::remove_all(other);
  mcRemove(0);
  HostString error;
  ASSERT_TRUE(mcInsert(0, other.c_str(), &error)) << error.c_str();
  CareerData theirs[kCareerSlots];
  theirs[0].used = 1;
  std::strcpy(theirs[0].savename, "BOB");
  careerStartSeries(theirs[0], 0);
  Bytes theirCareer(kCareerFileBytes), theirTrophy(kTrophyFileBytes, 0);
  careerFileToBytes(theirs, theirCareer.data());
  const std::string dir = std::string(kSaveDirectory) + "/";
  ASSERT_TRUE(mcPlantFile(0, (dir + "career.dat").c_str(), theirCareer.data(), kCareerFileBytes));
  ASSERT_TRUE(mcPlantFile(0, (dir + "trophy.dat").c_str(), theirTrophy.data(), kTrophyFileBytes));
  picture(2);  // the front end sees the card change
  change(2);
  EXPECT_EQ(saveProgress(true), SaveResult::kCardChanged);
  EXPECT_STREQ(feNoticeText(0), "Could not save: the memory card holds other saves.");
  auto onOther = [&](const char* name) {
    std::ifstream in(other + dir + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  EXPECT_EQ(onOther("career.dat"), theirCareer);
  EXPECT_EQ(onOther("trophy.dat"), theirTrophy);

  // The run's own card back: taken out and put in again, it is still the one the run saved to.
  mcRemove(0);
  insertCard();
  picture(2);
  EXPECT_EQ(cardFile("career.dat"), ownCareer);
  EXPECT_EQ(saveProgress(false), SaveResult::kSaved);
  EXPECT_EQ(cardFile("career.dat"), careerBytes());
  EXPECT_EQ(cardFile("trophy.dat"), trophyBytes());
  mcRemove(0);
  std::filesystem::remove_all(other);
}

// A career write failing after k bytes, for every k: the card keeps the old career file and the
// trophy file is not touched; memory is as it was; the next save succeeds. Two halves of the
// range, so that the shards share the work.
class CareerWriteFailure : public ProgressSaveTest {
 protected:
  void failEveryByteFrom(int lo, int hi) {
    startWithFiles();
    const Bytes trophyBefore = cardFile("trophy.dat");
    const ino_t trophyInode = inode(hostFile("trophy.dat"));
    for (int k = lo; k < hi; ++k) {
      change(k);
      const Bytes before = cardFile("career.dat");
      const Bytes memory = careerBytes();
      mcFailWriteAfter(k);
      feNoticeReset();
      const SaveResult result = saveProgress(false);
      if (result != SaveResult::kCardError || cardFile("career.dat") != before || careerBytes() != memory ||
          cardFile("trophy.dat") != trophyBefore || inode(hostFile("trophy.dat")) != trophyInode ||
          feNoticeText(0) == nullptr || std::strcmp(feNoticeText(0), "Could not save: memory card error.") != 0) {
        ADD_FAILURE() << "a career write failing after " << k << " bytes";
        break;
      }
    }
    change(99999);
    EXPECT_EQ(saveProgress(false), SaveResult::kSaved);
    EXPECT_EQ(cardFile("career.dat"), careerBytes());
    EXPECT_EQ(cardFile("trophy.dat"), trophyBytes());
  }
};

TEST_F(CareerWriteFailure, AfterAnyByteOfTheFirstHalfBothFilesStayAsTheyWere) { failEveryByteFrom(0, 6368); }
TEST_F(CareerWriteFailure, AfterAnyByteOfTheSecondHalfBothFilesStayAsTheyWere) {
  failEveryByteFrom(6368, kCareerFileBytes);
}

// The same for the trophy file after the career file was written: the career file is the new
// one, the trophy file the old one.
TEST_F(ProgressSaveTest, ATrophyWriteFailingAfterAnyByteLeavesTheOldTrophyFile) {
  startWithFiles();
  for (int k = 0; k < kTrophyFileBytes; ++k) {
    change(k + 1);
    const Bytes trophyBefore = cardFile("trophy.dat");
    armAtTrophyFile(mcFailWriteAfter, k);
    feNoticeReset();
    EXPECT_EQ(saveProgress(false), SaveResult::kCardError) << k;
    EXPECT_EQ(cardFile("career.dat"), careerBytes()) << k;
    EXPECT_EQ(cardFile("trophy.dat"), trophyBefore) << k;
    EXPECT_STREQ(feNoticeText(0), "Could not save: memory card error.") << k;
  }
  mcSetLogSink(nullptr, nullptr);
  change(500);
  EXPECT_EQ(saveProgress(false), SaveResult::kSaved);
  EXPECT_EQ(cardFile("trophy.dat"), trophyBytes());
}

TEST_F(ProgressSaveTest, AFailedCommitOfEitherFileKeepsItsOldBytes) {
  startWithFiles();
  change(7);
  const Bytes careerBefore = cardFile("career.dat"), trophyBefore = cardFile("trophy.dat");
  mcFailNextCommit();
  EXPECT_EQ(saveProgress(false), SaveResult::kCardError) << "every byte reported, the commit failed";
  EXPECT_EQ(cardFile("career.dat"), careerBefore);
  EXPECT_EQ(cardFile("trophy.dat"), trophyBefore);

  armAtTrophyFile([](int) { mcFailNextCommit(); }, 0);
  EXPECT_EQ(saveProgress(false), SaveResult::kCardError);
  EXPECT_EQ(cardFile("career.dat"), careerBytes()) << "the first file is the new one";
  EXPECT_EQ(cardFile("trophy.dat"), trophyBefore) << "the failed one the old";
  mcSetLogSink(nullptr, nullptr);
  EXPECT_EQ(saveProgress(false), SaveResult::kSaved);
  EXPECT_EQ(cardFile("trophy.dat"), trophyBytes());
}

// Two runs on one card folder: the first creates the files and a career "AB"; the second loads it.
TEST_F(ProgressSaveTest, ACareerMadeInOneRunIsLoadedInTheNext) {
  startWithFiles();
  CareerFile[0].used = 1;
  std::strcpy(CareerFile[0].savename, "AB");
  careerStartSeries(CareerFile[0], 0);
  CareerFile[0].player[0].points[0] = 14;
  careerChanged();
  const Bytes saved = careerBytes();
  close();

  // The second run: power-on again, the same folder in the slot.
  mcReset();
  ovMemCardReset();
  for (_font** font : {&f_fe, &fh_fe}) {  // a new run loads them again
    if (*font != nullptr) ovFontDestroy(*font);
  }
  frontendStartRun();
  progressSaveInstall();
  ASSERT_EQ(CareerFile[0].used, 0);
  insertCard();
  open(SCREEN_NO_MC);
  press({kCross});
  EXPECT_EQ(screen(), SCREEN_START);
  EXPECT_STREQ(CareerFile[0].savename, "AB");
  EXPECT_EQ(careerBytes(), saved);
  EXPECT_EQ(cardFile("career.dat"), saved);
}

}  // namespace
