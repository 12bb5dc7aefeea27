// Saves cut short: a commit that gives up after any byte, a save killed with
// its temporary twin left on the card, a save whose second file failed, and
// a format or file creation cut at each card request. Whatever is cut, the
// next load finds the last whole save and the next save goes through.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/game/frontend/save_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

class SaveInterruptTest : public SaveTest {
 protected:
  // Records that differ from every earlier `n`: a used slot 3 and the trophy bonuses.
  static void change(int n) {
    CareerData& c = CareerFile[3];
    c.used = 1;
    std::snprintf(c.savename, sizeof c.savename, "rider %d", n % 100000);
    careerStartSeries(c, 2);
    c.player[0].points[2] = static_cast<uint16_t>(n);
    c.player[7].points[29] = static_cast<uint16_t>(n * 7);
    TrophyFile.used = 1;
    TrophyFile.trackBonuses[n % kTrophyRows][n % kTrophyColumns] = static_cast<int8_t>(n % 120);
    TrophyFile.trackBonuses[4][24] = static_cast<int8_t>(n % 99);
  }
  // Empties every live and staged record, so that only a load can bring them back.
  static void forgetRecords() {
    for (int k = 0; k < kCareerSlots; ++k) {
      CareerFile[k] = CareerData();
      CareerFileTemp[k] = CareerData();
    }
    TrophyFile = TrophyData();
    TrophyFileTemp = TrophyData();
  }
  // The card taken out and put back, mounted afresh and both files loaded as the memory-card
  // screen loads them. The card's status must be "files present".
  void loadAfresh() {
    forgetRecords();
    mcRemove(0);
    insertCard();
    fe_churnmcbutter(0, 0);
    ASSERT_EQ(fe_mcstatus, MC_STATUS_FILES);
    feNoticeReset();
    ovMemCardMount(0);
    memcardLoadFiles();
    ovMemCardUnmount();
  }
  // Saves now and expects it to go through.
  void saveWhole() {
    feNoticeReset();
    ASSERT_EQ(saveProgress(false), SaveResult::kSaved);
    ASSERT_EQ(feNoticeText(0), nullptr);
  }
  static std::string noticeOr(const char* fallback) {
    const char* n = feNoticeText(0);
    return n != nullptr ? n : fallback;
  }
  std::filesystem::path twin(const std::string& name) const { return hostFile("." + name + ".tmp~"); }
  void plantTwin(const std::string& name, const Bytes& bytes, size_t size) {
    std::ofstream out(twin(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(size));
    ASSERT_TRUE(out.good());
  }

  // Calls `arm` once, when the save opens the trophy file: what it arms hits that file, not the
  // career file before it.
  void armAtTrophyFile(std::function<void()> arm) {
    arm_ = std::move(arm);
    mcSetLogSink(
        [](const char* line, void* user) {
          auto* self = static_cast<SaveInterruptTest*>(user);
          if (self->arm_ && std::strstr(line, "mc open 0 0 ./trophy.dat") != nullptr) {
            auto arm = std::move(self->arm_);
            self->arm_ = nullptr;
            arm();
          }
        },
        this);
  }
  std::function<void()> arm_;
};

// A commit that gives up once k bytes reached the temporary twin, for every k from none to the
// whole file: the save says so; the card, mounted afresh, loads the previous save whole; the next
// save goes through and loads back. `lo`-`hi` (hi included) splits the career file's range so
// that the shards share it.
class CareerCommitCut : public SaveInterruptTest {
 protected:
  void cutEveryByte(int lo, int hi) {
    startWithFiles();
    change(77777);
    saveWhole();
    const Bytes careerBefore = careerBytes(), trophyBefore = trophyBytes();
    for (int k = lo; k <= hi; ++k) {
      change(k);
      mcFailNextCommitAfter(k);
      feNoticeReset();
      const SaveResult result = saveProgress(false);
      const std::string notice = noticeOr("(none)");
      loadAfresh();
      if (result != SaveResult::kCardError || notice != "Could not save: memory card error." ||
          careerBytes() != careerBefore || trophyBytes() != trophyBefore || feNoticeText(0) != nullptr) {
        ADD_FAILURE() << "a career commit cut after " << k << " bytes: result " << static_cast<int>(result)
                      << ", notice '" << notice << "', career " << (careerBytes() == careerBefore ? "old" : "other")
                      << ", trophy " << (trophyBytes() == trophyBefore ? "old" : "other") << ", load notice '"
                      << noticeOr("") << "'";
        break;
      }
    }
    change(hi + 1);
    saveWhole();
    const Bytes career = careerBytes(), trophy = trophyBytes();
    loadAfresh();
    EXPECT_EQ(careerBytes(), career);
    EXPECT_EQ(trophyBytes(), trophy);
  }
};

TEST_F(CareerCommitCut, AfterAnyByteOfTheFirstHalfTheLastSaveLoads) { cutEveryByte(0, kCareerFileBytes / 2 - 1); }
TEST_F(CareerCommitCut, AfterAnyByteOfTheSecondHalfTheLastSaveLoads) {
  cutEveryByte(kCareerFileBytes / 2, kCareerFileBytes);
}

// The same for the trophy file, whose commit comes after the career file's: the career file
// loads as saved, the trophy file as it was; the next save (checked after every cut) loads both.
TEST_F(SaveInterruptTest, ATrophyCommitCutAfterAnyByteKeepsTheLastTrophySave) {
  startWithFiles();
  change(77777);
  saveWhole();
  for (int k = 0; k <= kTrophyFileBytes; ++k) {
    Bytes trophyBefore = trophyBytes();
    change(k);
    const Bytes careerNow = careerBytes(), trophyNow = trophyBytes();
    armAtTrophyFile([k] { mcFailNextCommitAfter(k); });
    feNoticeReset();
    EXPECT_EQ(saveProgress(false), SaveResult::kCardError) << k;
    EXPECT_STREQ(feNoticeText(0), "Could not save: memory card error.") << k;
    mcSetLogSink(nullptr, nullptr);
    loadAfresh();
    EXPECT_EQ(careerBytes(), careerNow) << k;
    EXPECT_EQ(trophyBytes(), trophyBefore) << k;
    EXPECT_EQ(feNoticeText(0), nullptr) << k;

    change(k);
    saveWhole();
    loadAfresh();
    EXPECT_EQ(careerBytes(), careerNow) << k;
    EXPECT_EQ(trophyBytes(), trophyNow) << k;
    if (HasFailure()) break;
  }
}

// A save killed while it wrote a file's twin: the twin, any length, stays beside the old file.
// The old file loads; the next save replaces both the file and the twin.
TEST_F(SaveInterruptTest, ATwinLeftByAKilledSaveNeverHidesTheFileAndTheNextSaveReplacesIt) {
  struct Case {
    const char* file;
    size_t size;
  };
  const Case cases[] = {
      {"career.dat", 0},     {"career.dat", 1},     {"career.dat", 1592},  {"career.dat", 12735},
      {"career.dat", 12736}, {"trophy.dat", 0},     {"trophy.dat", 1},     {"trophy.dat", 26},
      {"trophy.dat", 51},    {"trophy.dat", 76},    {"trophy.dat", 101},   {"trophy.dat", 125},
      {"trophy.dat", 126},
  };
  startWithFiles();
  int n = 0;
  change(n);
  saveWhole();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " twin of " + std::to_string(c.size) + " bytes");
    const Bytes careerBefore = careerBytes(), trophyBefore = trophyBytes();
    // The twin holds the start of the save that was killed.
    change(++n);
    const std::string file = c.file;
    plantTwin(file, file == "career.dat" ? careerBytes() : trophyBytes(), c.size);
    const Bytes careerOnCard = cardFile("career.dat"), trophyOnCard = cardFile("trophy.dat");

    loadAfresh();
    EXPECT_EQ(careerBytes(), careerBefore);
    EXPECT_EQ(trophyBytes(), trophyBefore);
    EXPECT_EQ(feNoticeText(0), nullptr) << "the load found both files whole";
    EXPECT_EQ(cardFile("career.dat"), careerOnCard) << "a load writes nothing";
    EXPECT_EQ(cardFile("trophy.dat"), trophyOnCard);

    change(n);
    saveWhole();
    EXPECT_EQ(cardFile("career.dat"), careerBytes());
    EXPECT_EQ(cardFile("trophy.dat"), trophyBytes());
    EXPECT_FALSE(std::filesystem::exists(twin(file))) << "the twin became the file";
    const Bytes career = careerBytes(), trophy = trophyBytes();
    loadAfresh();
    EXPECT_EQ(careerBytes(), career);
    EXPECT_EQ(trophyBytes(), trophy);
    if (HasFailure()) break;
  }
}

// The career file saved, the trophy file not (its write failed part way, its commit gave up, or
// the card went away): a fresh load gives the new career and the old trophy, each whole.
TEST_F(SaveInterruptTest, ACareerSavedAndATrophyFailedLoadTheNewCareerAndTheOldTrophy) {
  struct Case {
    const char* how;
    void (*arm)();
    SaveResult result;
  };
  const Case cases[] = {
      {"write fails after 60 bytes", [] { mcFailWriteAfter(60); }, SaveResult::kCardError},
      {"commit gives up after 60 bytes", [] { mcFailNextCommitAfter(60); }, SaveResult::kCardError},
      {"card taken out", [] { mcRemove(0); }, SaveResult::kNoCard},
  };
  startWithFiles();
  int n = 0;
  change(n);
  saveWhole();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    const Bytes trophyBefore = trophyBytes();
    change(++n);
    const Bytes careerNow = careerBytes(), trophyNow = trophyBytes();
    armAtTrophyFile(c.arm);
    feNoticeReset();
    EXPECT_EQ(saveProgress(false), c.result);
    EXPECT_NE(feNoticeText(0), nullptr) << "a failure is never silent";
    mcSetLogSink(nullptr, nullptr);
    EXPECT_EQ(cardFile("trophy.dat").size(), static_cast<size_t>(kTrophyFileBytes));
    EXPECT_EQ(cardFile("career.dat").size(), static_cast<size_t>(kCareerFileBytes));

    loadAfresh();
    EXPECT_EQ(careerBytes(), careerNow);
    EXPECT_EQ(trophyBytes(), trophyBefore);
    EXPECT_EQ(feNoticeText(0), nullptr) << "both files whole";

    change(n);
    saveWhole();
    loadAfresh();
    EXPECT_EQ(trophyBytes(), trophyNow);
  }
}

// The card taken out after each request a save makes (the requests learnt from a whole save):
// the save never says it saved what the card does not hold; put back, the card loads each file
// whole, either as the last save left it or as this one wrote it, and the trophy file is never
// newer than the career file.
TEST_F(SaveInterruptTest, ACardTakenOutAtAnyStepOfASaveLoadsEachFileWhole) {
  startWithFiles();
  change(0);
  saveWhole();
  static std::vector<std::string> requests;
  requests.clear();
  change(1);
  mcSetLogSink([](const char* line, void*) { requests.emplace_back(line); }, nullptr);
  saveWhole();
  mcSetLogSink(nullptr, nullptr);
  ASSERT_GE(requests.size(), 10u);
  int n = 1;
  for (size_t i = 0; i < requests.size(); ++i) {
    SCOPED_TRACE("card taken out after '" + requests[i] + "' (request " + std::to_string(i) + ")");
    const Bytes careerOld = careerBytes(), trophyOld = trophyBytes();
    change(++n);
    const Bytes careerNew = careerBytes(), trophyNew = trophyBytes();
    static size_t seen, cutAt;
    seen = 0;
    cutAt = i;
    mcSetLogSink(
        [](const char*, void*) {
          if (seen++ == cutAt) mcRemove(0);
        },
        nullptr);
    feNoticeReset();
    const SaveResult result = saveProgress(false);
    mcSetLogSink(nullptr, nullptr);
    ASSERT_GT(seen, cutAt) << "the cut was reached";
    const std::string notice = noticeOr("");

    loadAfresh();
    const bool careerIsNew = careerBytes() == careerNew, trophyIsNew = trophyBytes() == trophyNew;
    EXPECT_TRUE(careerIsNew || careerBytes() == careerOld);
    EXPECT_TRUE(trophyIsNew || trophyBytes() == trophyOld);
    EXPECT_TRUE(careerIsNew || !trophyIsNew) << "the trophy file is written only after the career file";
    EXPECT_EQ(feNoticeText(0), nullptr) << "both files load whole";
    if (result == SaveResult::kSaved) {
      EXPECT_TRUE(careerIsNew && trophyIsNew) << "said saved";
    } else {
      EXPECT_EQ(result, SaveResult::kNoCard);
      EXPECT_EQ(notice, "Could not save: no memory card.");
    }
    change(n);
    saveWhole();
    if (HasFailure()) break;
  }
}

// Power-on with an unformatted card: format, then the directory and both files, one card request
// after another. The sequence is cut at each request that changes the card (the request fails,
// or the card is taken out just after it); then, in the next run, pressing (X) on the memory-card
// screen (formatting again, creating again, or loading what is whole) reaches the start screen
// with saving on, a save goes through, and the run after that loads it.
class CardSetUpCut : public SaveInterruptTest {
 protected:
  // A new run of the program: the console, the front end and every record start afresh, and the
  // same card is in slot 0. True when (X), pressed at most four times, reaches the start screen.
  bool nextRunOpensTheCard() {
    close();
    mcSetLogSink(nullptr, nullptr);
    mcReset();
    ovMemCardReset();
    for (_font** font : {&f_fe, &fh_fe}) {
      if (*font != nullptr) ovFontDestroy(*font);
      *font = nullptr;
    }
    frontendStartRun();
    insertCard();
    open(SCREEN_NO_MC);
    for (int i = 0; i < 4 && screen() == SCREEN_NO_MC; ++i) press({kCross});
    return screen() == SCREEN_START && progressSavingOn();
  }
  // The first run, up to the cut: an unformatted card, (X) to format, (X) to create.
  void formatAndCreate(McLogSink sink) {
    insertCard();
    mcUnformat(0);
    open(SCREEN_NO_MC);
    mcSetLogSink(sink, this);
    press({kCross});
    press({kCross});
    mcSetLogSink(nullptr, nullptr);
  }
  static bool changesTheCard(const char* line) {
    for (const char* op : {"mc format ", "mc mkdir ", "mc chdir ", "mc open ", "mc write ", "mc close ", "mc delete ",
                           "mc rename "})
      if (std::strncmp(line, op, std::strlen(op)) == 0) return true;
    return false;
  }

 public:  // read by the card's log sink
  std::vector<std::string> requests_;
  int seen_ = 0;
  int cutAt_ = 0;
  bool pull_ = false;
};

// The failure each request kind is cut with: the card's own codes for it.
struct OpFailure {
  const char* prefix;
  McOp op;
  int result;
};
const OpFailure kOpFailures[] = {
    {"mc format ", McOp::Format, -8}, {"mc mkdir ", McOp::Mkdir, -3}, {"mc chdir ", McOp::Chdir, -4},
    {"mc open ", McOp::Open, -5},     {"mc write ", McOp::Write, -8}, {"mc close ", McOp::Close, -8},
};

TEST_F(CardSetUpCut, AtEachRequestTheNextRunOpensTheCard) {
  // The whole sequence, once, to learn its requests.
  formatAndCreate([](const char* line, void* user) {
    if (changesTheCard(line)) static_cast<CardSetUpCut*>(user)->requests_.emplace_back(line);
  });
  ASSERT_EQ(screen(), SCREEN_START);
  const std::vector<std::string> requests = requests_;
  ASSERT_GE(requests.size(), 6u) << "format, directory, two files";
  mcReset();
  ovMemCardReset();
  std::filesystem::remove_all(folder_);

  for (size_t i = 0; i < requests.size(); ++i) {
    for (const bool pull : {false, true}) {
      SCOPED_TRACE((pull ? "card taken out after '" : "failing '") + requests[i] + "' (request " +
                   std::to_string(i) + ")");
      close();
      mcReset();
      ovMemCardReset();
      std::filesystem::remove_all(folder_);
      seen_ = 0;
      cutAt_ = static_cast<int>(i);
      pull_ = pull;
      // Failing: armed as the request before it is issued (its kind is the next of that kind).
      if (!pull && i == 0) {
        for (const OpFailure& f : kOpFailures)
          if (requests[0].rfind(f.prefix, 0) == 0) mcFailNext(f.op, f.result);
      }
      formatAndCreate([](const char* line, void* user) {
        auto* self = static_cast<CardSetUpCut*>(user);
        if (!changesTheCard(line)) return;
        const int index = self->seen_++;
        if (self->pull_ && index == self->cutAt_) mcRemove(0);
        if (!self->pull_ && index + 1 == self->cutAt_) {
          for (const OpFailure& f : kOpFailures)
            if (self->requests_[static_cast<size_t>(self->cutAt_)].rfind(f.prefix, 0) == 0) mcFailNext(f.op, f.result);
        }
      });

      ASSERT_GT(seen_, cutAt_) << "the cut was reached";
      // The first run never says it saved what the card does not hold.
      if (screen() == SCREEN_START && progressSavingOn()) {
        EXPECT_EQ(cardFile("career.dat"), careerBytes());
        EXPECT_EQ(cardFile("trophy.dat"), trophyBytes());
      } else if (!pull && requests[i].rfind("mc format ", 0) != 0) {
        // (The second (X) after a failed format formats again.)
        EXPECT_TRUE(fe_mcstatus == MC_STATUS_NO_FILES && fe_mccreatefailed) << "status " << fe_mcstatus;
      }
      ASSERT_TRUE(nextRunOpensTheCard()) << "screen " << screen() << ", status " << fe_mcstatus;
      change(static_cast<int>(i));
      saveWhole();
      const Bytes career = careerBytes(), trophy = trophyBytes();
      ASSERT_TRUE(nextRunOpensTheCard());
      EXPECT_EQ(careerBytes(), career);
      EXPECT_EQ(trophyBytes(), trophy);
    }
  }
}

}  // namespace
