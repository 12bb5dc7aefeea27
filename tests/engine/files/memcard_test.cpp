/*
 * Checks the engine's memory card layer against a card library whose cards are folders on the
 * host. The fixture resets both layers and inserts one card at position 0; a test then mounts it,
 * calls the engine functions and looks at the return value, the last error and the files in the
 * folder. Library failures are injected just before the call they should hit. Two state machines
 * are covered separately: the single mounted card, which file operations need, and the locked set,
 * against which maintenance reports cards that came or went.
 */
#include "engine/files/memcard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "card_test_folder.h"
#include "driver_disc.h"
#include "rigs/heap_guard.h"
#include "platform/mc/libmc.h"
#include "platform/pad/libmtap.h"

namespace {

class MemCardTest : public ::testing::Test {
 protected:
  // Both layers keep state between tests, so both are reset before the card goes in. The log sink
  // is attached last, which keeps the insertion out of log_.
  void SetUp() override {
    mcReset();
    ovMemCardReset();
    HostString error;
    ASSERT_TRUE(mcInsert(0, folder_.card().c_str(), &error)) << error.c_str();
    mcSetLogSink([](const char* line, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(line); },
                 &log_);
  }
  void TearDown() override {
    // The sink holds a pointer to log_, so it has to be removed before the fixture is destroyed.
    mcSetLogSink(nullptr, nullptr);
    ovMemCardReset();
    mcReset();
    mtapAttach(0, false);
    mtapAttach(1, false);
  }
  // A failed ASSERT here returns from this helper only; the calling test goes on and fails at its
  // next card operation.
  void mount() {
    ASSERT_EQ(ovMemCardMount(0), kMemCardOk);
    ASSERT_EQ(ovMemCardGetStatus(nullptr, nullptr, nullptr, nullptr), kMemCardOk);  // past the new-card report
  }
  std::string onCard(const std::string& path) const { return CardTestFolder::read(folder_.card() + "/" + path); }
  bool exists(const std::string& path) const { return std::filesystem::exists(folder_.card() + "/" + path); }

  DriverDisc drivers_;
  CardTestFolder folder_;
  std::vector<std::string> log_;
};

TEST_F(MemCardTest, MountingAndStatus) {
  // Both ends of the range are tried: valid cards are 0 to 7, so 8 and -1 are refused and nothing
  // is mounted.
  EXPECT_EQ(ovMemCardMount(8), kMemCardBadCard);
  EXPECT_EQ(ovMemCardGetMounted(), nullptr);
  EXPECT_EQ(ovMemCardMount(-1), kMemCardBadCard);

  // Four nines add up to 36, so one sum shows whether an output was written.
  int connected = 9, switched = 9, formatted = 9, freeBytes = 9;
  EXPECT_EQ(ovMemCardGetStatus(&connected, &switched, &formatted, &freeBytes), kMemCardNotMounted);
  EXPECT_EQ(connected + switched + formatted + freeBytes, 36) << "outputs untouched";
  // The code is still the one from Mount(-1): a status call with no card mounted returns its error
  // without recording it.
  EXPECT_EQ(ovMemCardGetLastError(), kMemCardBadCard) << "last error untouched";

  EXPECT_EQ(ovMemCardMount(0), kMemCardOk);
  // One card can be mounted at a time, so a mount of another position is refused too and card 0
  // stays mounted.
  EXPECT_EQ(ovMemCardMount(4), kMemCardAlreadyMounted);
  EXPECT_EQ(ovMemCardGetMounted(), ovMemCardGetRecord(0));
  EXPECT_EQ(ovMemCardGetStatus(&connected, &switched, &formatted, &freeBytes), kMemCardOk);
  EXPECT_EQ(connected, 1);
  EXPECT_EQ(switched, 0);
  EXPECT_EQ(formatted, 1);
  // An empty card has 8000 free blocks of 1024 bytes.
  EXPECT_EQ(freeBytes, 8192000);

  mcRemove(0);
  EXPECT_EQ(ovMemCardGetStatus(&connected, &switched, &formatted, &freeBytes), kMemCardUnavailable);
  // With the card pulled out the outputs are written, all as zero, unlike the call made before
  // anything was mounted.
  EXPECT_EQ(connected + switched + formatted + freeBytes, 0);
  EXPECT_EQ(ovMemCardGetLastError(), kMemCardUnavailable);

  CardTestFolder other;
  HostString error;
  ASSERT_TRUE(mcInsert(0, other.card().c_str(), &error));
  // The first operation after a swap fails, unmounts the card and writes nothing to the new one.
  // This keeps a save meant for one card off another, and the caller must mount again before going
  // on.
  EXPECT_EQ(ovMemCardMkDir("SAVE"), kMemCardExchanged);
  EXPECT_EQ(ovMemCardGetMounted(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(other.card() + "/SAVE"));
  EXPECT_EQ(ovMemCardMkDir("SAVE"), kMemCardNotMounted);
}

// Mounts a position other than 0 while card 0 is also inserted, so a layer that always used the
// first card would create the folder in the wrong place.
TEST_F(MemCardTest, MountingCardFourWorksOnCardFour) {
  HostString error;
  CardTestFolder other;
  ASSERT_TRUE(mcInsert(4, other.card().c_str(), &error));
  ASSERT_EQ(ovMemCardMount(4), kMemCardOk);
  ASSERT_EQ(ovMemCardGetStatus(nullptr, nullptr, nullptr, nullptr), kMemCardOk);
  EXPECT_EQ(ovMemCardMkDir("ON4"), kMemCardOk);
  EXPECT_TRUE(std::filesystem::exists(other.card() + "/ON4"));
  EXPECT_FALSE(exists("ON4"));
}

TEST_F(MemCardTest, OpenModesBecomeLibraryFlags) {
  mount();
  log_.clear();
  // Mode 0 asks for neither reading nor writing and is turned down before the library is called.
  EXPECT_EQ(ovMemCardOpen("f", 0), 0);
  EXPECT_EQ(ovMemCardGetLastError(), kMemCardNoMode);
  EXPECT_TRUE(log_.empty()) << "no request at all";

  const int created = ovMemCardOpen("f", kMemCardModeWrite | kMemCardModeCreate);
  // Engine descriptors are the library's plus one, which leaves 0 free to mean failure.
  EXPECT_EQ(created, 1) << "descriptor 0 + 1";
  // The create mode adds 0x200 to the read-write value 0x3 that a plain open uses.
  EXPECT_EQ(log_.back(), "mc open 0 0 f 0x203 0");
  const int read = ovMemCardOpen("f", kMemCardModeRead);
  EXPECT_EQ(read, 2);
  EXPECT_EQ(log_.back(), "mc open 0 0 f 0x3 0") << "every open is read-write";
  EXPECT_EQ(ovMemCardClose(created), kMemCardOk);
  EXPECT_EQ(ovMemCardClose(read), kMemCardOk);
  // A descriptor is good for one close; the second is reported as bad.
  EXPECT_EQ(ovMemCardClose(read), kMemCardBadDescriptor);
}

// The same library result means different things for different operations: -4 becomes 1 for Chdir,
// 4 for Mkdir, 26 for Open and 29 for Close. The -9 rows check the fallback, where a result with
// no meaning of its own becomes 5. For GetDir even 0 is no success, since an empty listing gives
// code 20.
TEST_F(MemCardTest, LibraryResultsBecomeEngineCodes) {
  mount();
  // Lies outside the results used in the table, so it can share the result column.
  constexpr int kRefused = 1000;  // the request is refused rather than failed
  struct Case {
    McOp op;
    int result;
    int code;
  } const cases[] = {
      {McOp::GetInfo, kRefused, 10},
      {McOp::GetInfo, -10, 5},
      {McOp::Format, kRefused, 14},
      {McOp::Format, -5, 5},
      {McOp::Format, 0, 0},
      {McOp::Mkdir, kRefused, 21},
      {McOp::Mkdir, 0, 0},
      {McOp::Mkdir, -2, 6},
      {McOp::Mkdir, -3, 3},
      {McOp::Mkdir, -4, 4},
      {McOp::Mkdir, -9, 5},
      {McOp::Chdir, kRefused, 22},
      {McOp::Chdir, 0, 0},
      {McOp::Chdir, -2, 6},
      {McOp::Chdir, -4, 1},
      {McOp::Chdir, -9, 5},
      {McOp::Open, kRefused, 24},
      {McOp::Open, 2, 0},
      {McOp::Open, -2, 6},
      {McOp::Open, -3, 26},
      {McOp::Open, -4, 26},
      {McOp::Open, -5, 2},
      {McOp::Open, -7, 27},
      {McOp::Open, -9, 5},
      {McOp::Close, kRefused, 28},
      {McOp::Close, 0, 0},
      {McOp::Close, -2, 6},
      {McOp::Close, -3, 3},
      {McOp::Close, -4, 29},
      {McOp::Close, -9, 5},
      {McOp::Read, kRefused, 30},
      {McOp::Read, 5, 0},
      {McOp::Read, -2, 6},
      {McOp::Read, -3, 33},
      {McOp::Read, -4, 29},
      {McOp::Read, -5, 34},
      {McOp::Read, -9, 5},
      {McOp::Write, kRefused, 31},
      {McOp::Write, 5, 0},
      {McOp::Write, -2, 6},
      {McOp::Write, -3, 3},
      {McOp::Write, -4, 29},
      {McOp::Write, -5, 32},
      {McOp::Write, -8, 31},
      {McOp::Write, -9, 5},
      {McOp::GetDir, kRefused, 16},
      {McOp::GetDir, -5, 2},
      {McOp::GetDir, -4, 17},
      {McOp::GetDir, -2, 6},
      {McOp::GetDir, 0, 20},
      {McOp::GetDir, -9, 5},
      {McOp::Delete, kRefused, 43},
      {McOp::Delete, 0, 0},
      {McOp::Delete, -2, 6},
      {McOp::Delete, -4, 26},
      {McOp::Delete, -5, 2},
      {McOp::Delete, -9, 5},
      {McOp::Rename, kRefused, 44},
      {McOp::Rename, 0, 0},
      {McOp::Rename, -4, 26},
      {McOp::Rename, -5, 2},
      {McOp::Rename, -9, 5},
  };
  char buffer[8] = {};
  for (const Case& c : cases) {
    // A refused request never starts, while a failed one starts and then completes with the given
    // result; the engine has separate codes for the two.
    if (c.result == kRefused)
      mcRefuseNext(c.op);
    else
      mcFailNext(c.op, c.result);
    // Staying at -1 marks the operations that return a descriptor or a byte count; their code is
    // then taken from the last error.
    int code = -1;
    int value = -1;
    switch (c.op) {
      case McOp::GetInfo:
        code = ovMemCardGetStatus(nullptr, nullptr, nullptr, nullptr);
        break;
      case McOp::Format:
        code = ovMemCardFormat();
        break;
      case McOp::Mkdir:
        code = ovMemCardMkDir("D");
        break;
      case McOp::Chdir:
        code = ovMemCardChDir("D");
        break;
      case McOp::Open:
        value = ovMemCardOpen("f", kMemCardModeRead);
        break;
      case McOp::Close:
        code = ovMemCardClose(1);
        break;
      case McOp::Read:
        value = ovMemCardRead(1, buffer, 8);
        break;
      case McOp::Write:
        value = ovMemCardWrite(1, buffer, 8);
        break;
      case McOp::GetDir:
        code = ovMemCardReadDir(ovMemCardGetMounted(), "*");
        break;
      case McOp::Delete:
        code = ovMemCardDelete("f");
        break;
      case McOp::Rename:
        code = ovMemCardRename("f", "g");
        break;
      // Not an operation; listed so that the switch names every enumerator.
      case McOp::Count:
        break;
    }
    if (code < 0) code = ovMemCardGetLastError();
    EXPECT_EQ(code, c.code) << "op " << static_cast<int>(c.op) << " result " << c.result;
    EXPECT_EQ(ovMemCardGetLastError(), c.code);
    if (c.op == McOp::Open) {
      // A library descriptor of 2 must come back as 3, and any failure as 0.
      EXPECT_EQ(value, c.code == 0 ? c.result + 1 : 0);
    }
    if (c.op == McOp::Read || c.op == McOp::Write) {
      // Reads and writes return the byte count unchanged, so 5 stays 5, and a failure gives 0.
      EXPECT_EQ(value, c.code == 0 ? c.result : 0);
    }
  }
}

TEST_F(MemCardTest, WriteFileCreatesOrOverwritesWhole) {
  mount();
  mcSetBusyPolls(3);  // every request answers "busy" three times before it completes
  const std::string first = "a long first save";
  EXPECT_EQ(ovMemCardWriteFile("SAVE", first.data(), int(first.size()), 0), int(first.size()));
  EXPECT_EQ(ovMemCardGetLastError(), kMemCardOk);
  EXPECT_EQ(onCard("SAVE"), first);

  // With a last argument of 0 an existing file is an error and keeps its contents; with 1, as
  // below, it is replaced.
  EXPECT_EQ(ovMemCardWriteFile("SAVE", "other", 5, 0), 0);
  EXPECT_EQ(ovMemCardGetLastError(), kMemCardOpenExists);
  EXPECT_EQ(onCard("SAVE"), first);

  EXPECT_EQ(ovMemCardWriteFile("SAVE", "short", 5, 1), 5);
  EXPECT_EQ(ovMemCardGetLastError(), kMemCardOk);
  EXPECT_EQ(onCard("SAVE"), "short") << "no tail of the longer old save";

  // Missing name and missing data have separate codes, and the size of 1 makes sure that neither
  // call passes for an empty write.
  EXPECT_EQ(ovMemCardWriteFile(nullptr, "x", 1, 1), 0);
  EXPECT_EQ(ovMemCardGetLastError(), kMemCardNoName);
  EXPECT_EQ(ovMemCardWriteFile("SAVE", nullptr, 1, 1), 0);
  EXPECT_EQ(ovMemCardGetLastError(), kMemCardNoData);
}

// The file is written on close: a close that fails kept none of the bytes, and a host disk
// without room is a full card.
TEST_F(MemCardTest, AWholeFileWhoseCloseFailsWroteNothing) {
  mount();
  ASSERT_TRUE(mcPlantFile(0, "SAVE", "old", 3));
  // No room on the host disk makes the commit at close fail, though the write itself was accepted.
  // The value -1 below lifts the limit again, so the next failure comes from the injected commit
  // alone.
  mcSetHostRoom(0);
  EXPECT_EQ(ovMemCardWriteFile("SAVE", "newer", 5, 1), 0);
  EXPECT_EQ(ovMemCardGetLastError(), kMemCardFull);
  mcSetHostRoom(-1);
  mcFailNextCommit();
  EXPECT_EQ(ovMemCardWriteFile("SAVE", "newer", 5, 1), 0);
  EXPECT_NE(ovMemCardGetLastError(), kMemCardOk);
  EXPECT_EQ(onCard("SAVE"), "old");
}

TEST_F(MemCardTest, FailedWritesDoNotUseUpTheDescriptors) {
  mount();
  ASSERT_TRUE(mcPlantFile(0, "SAVE", "old", 3));
  // If the failure path left its file open, the repeated rounds would use up the descriptors and
  // the good write after the loop could not open the file.
  for (int i = 0; i < 5; ++i) {
    // Armed again in each round because one failure uses it up; the write after the loop relies on
    // that.
    mcFailWriteAfter(1);
    EXPECT_EQ(ovMemCardWriteFile("SAVE", "newer", 5, 1), 0);
    EXPECT_EQ(ovMemCardGetLastError(), kMemCardWriteFailed) << "the write's code, not the close's";
  }
  EXPECT_EQ(onCard("SAVE"), "old");
  EXPECT_EQ(ovMemCardWriteFile("SAVE", "newer", 5, 1), 5);
  EXPECT_EQ(ovMemCardGetLastError(), kMemCardOk);
  EXPECT_EQ(onCard("SAVE"), "newer");
}

TEST_F(MemCardTest, AFailedSaveLeavesTheOldFileByteForByte) {
  mount();
  const std::string old(3000, 'o');
  ASSERT_TRUE(mcPlantFile(0, "SAVE", old.data(), int(old.size())));
  const std::string fresh(5000, 'n');
  // The points are chosen at the edges: nothing written, one byte, one byte short of the old 3000
  // and one byte short of the new 5000.
  for (int k : {0, 1, 2999, 4999}) {
    mcFailWriteAfter(k);
    ovMemCardWriteFile("SAVE", fresh.data(), int(fresh.size()), 1);
    EXPECT_EQ(ovMemCardGetLastError(), kMemCardWriteFailed);
    EXPECT_EQ(onCard("SAVE"), old) << "failed after " << k;
    mcFailWriteAfter(k);
    ovMemCardWriteFile("NEW", fresh.data(), int(fresh.size()), 1);
    // Opening with create makes the file before any data arrives, so an empty file is allowed
    // here, but never part of the data.
    EXPECT_TRUE(!exists("NEW") || onCard("NEW").empty()) << "never a prefix";
  }
  // Here every byte was accepted and the failure comes at close, so the error is the commit's and
  // not kMemCardWriteFailed.
  mcFailNextCommit();
  EXPECT_EQ(ovMemCardWriteFile("SAVE", fresh.data(), int(fresh.size()), 1), 0) << "the card kept none of it";
  EXPECT_EQ(ovMemCardGetLastError(), kMemCardUnavailable) << "the close's code: the commit failed";
  EXPECT_EQ(onCard("SAVE"), old);
  // Neither kind of failure may leave a temporary file on the card.
  for (const auto& e : std::filesystem::directory_iterator(folder_.card()))
    EXPECT_EQ(e.path().filename().string().find(".tmp~"), std::string::npos);
}

TEST_F(MemCardTest, FreeSpaceAndAWritePastIt) {
  mount();
  ASSERT_EQ(ovMemCardMkDir("DIR"), kMemCardOk);
  // Sizes are charged in blocks of 1024 bytes: 12736 bytes take 13 blocks and 126 bytes take 1.
  // The status below shows 15 of the 8000 blocks used, one more than the file data needs.
  const std::string a(12736, 'a'), b(126, 'b');
  ASSERT_EQ(ovMemCardWriteFile("DIR/a", a.data(), int(a.size()), 0), int(a.size()));
  ASSERT_EQ(ovMemCardWriteFile("b", b.data(), int(b.size()), 0), int(b.size()));
  int freeBytes = 0;
  ASSERT_EQ(ovMemCardGetStatus(nullptr, nullptr, nullptr, &freeBytes), kMemCardOk);
  EXPECT_EQ(freeBytes, 7985 * 1024);
  const auto before = folder_.listing();
  // One byte more than the free space, so the test sits exactly on the limit.
  const std::string big(7985 * 1024 + 1, 'x');
  EXPECT_EQ(ovMemCardWriteFile("BIG", big.data(), int(big.size()), 0), 0);
  EXPECT_EQ(ovMemCardGetLastError(), kMemCardFull);
  // Rewriting "b" frees its one block first: 7,986 blocks fit, one byte more does not.
  const std::string bigger(7986 * 1024 + 1, 'y');
  EXPECT_EQ(ovMemCardWriteFile("b", bigger.data(), int(bigger.size()), 1), 0);
  EXPECT_EQ(ovMemCardGetLastError(), kMemCardFull);
  auto after = folder_.listing();
  after.erase(std::remove(after.begin(), after.end(), "card/BIG 0"), after.end());  // created empty on open
  auto withoutChecks = [](std::vector<std::string> listing) {  // the empty file's check joined the record
    listing.erase(std::remove_if(listing.begin(), listing.end(),
                                 [](const std::string& e) { return e.rfind("card/.checks ", 0) == 0; }),
                  listing.end());
    return listing;
  };
  EXPECT_EQ(withoutChecks(after), withoutChecks(before));
  ASSERT_EQ(ovMemCardGetStatus(nullptr, nullptr, nullptr, &freeBytes), kMemCardOk);
  // The failed writes cost no space: the empty BIG and the untouched "b" leave the count where it
  // was.
  EXPECT_EQ(freeBytes, 7985 * 1024);
}

TEST_F(MemCardTest, UnsafeNamesAreRefused) {
  mount();
  std::filesystem::create_directory(folder_.parent() / "outside");
  // The link sits inside the card folder but points out of it, so "link/f" looks harmless as text
  // and would still write outside the card.
  std::filesystem::create_directory_symlink(folder_.parent() / "outside", folder_.card() + "/link");
  // Taken after the folder and link are made, and it covers the card's parent folder too, so a
  // file that escaped the card would show up in the comparison.
  const auto before = folder_.listing();
  // The names try a parent folder, a path that climbs out, a backslash, a name of 32 characters, a
  // leading dot, a wildcard and the link.
  for (const char* name : {"..", "a/../../b", "a\\b", "0123456789012345678901234567890X", ".card", "x*y", "link/f"}) {
    // Overwriting is allowed here, so a refusal cannot come from a file that already exists.
    EXPECT_EQ(ovMemCardWriteFile(name, "x", 1, 1), 0) << name;
    EXPECT_NE(ovMemCardGetLastError(), kMemCardOk) << name;
    // A refused name gives mkdir the same code as a name already taken, so a caller cannot tell
    // the two apart.
    EXPECT_EQ(ovMemCardMkDir(name), kMemCardExists) << name;
  }
  EXPECT_EQ(folder_.listing(), before);
}

TEST_F(MemCardTest, AvailabilityFollowsTheMultitaps) {
  struct Case {
    bool tap0, tap1;
    // Bits 0 to 7 are the cards and bits 8 and 9 the two multitaps. Without taps, positions 0 and
    // 4 are available, giving 0x11. A tap on the first port adds cards 1 to 3 and its own bit,
    // giving 0x11F; a tap on the second adds 5 to 7, giving 0x2F1.
    uint32_t mask;
  } const cases[] = {{false, false, 0x11}, {true, false, 0x11F}, {false, true, 0x2F1}, {true, true, 0x3FF}};
  for (const Case& c : cases) {
    mtapAttach(0, c.tap0);
    mtapAttach(1, c.tap1);
    ovMemCardLock();
    uint32_t available = 0;
    for (int i = 0; i < kMemCardCount; ++i) {
      // Reads the status straight from each record, so no card has to be mounted.
      const int code = ovMemCardReadStatus(ovMemCardGetRecord(i), 0, 0, 0);
      if (ovMemCardGetRecord(i)->status.available) available |= 1u << i;
      if (!ovMemCardGetRecord(i)->status.available) {
        EXPECT_EQ(code, kMemCardUnavailable) << i;
      }
    }
    const uint32_t taps = (c.tap0 ? 0x100u : 0u) | (c.tap1 ? 0x200u : 0u);
    EXPECT_EQ(available | taps, c.mask);
    // The locked set counts cards that are really inserted, so it has only card 0 plus the taps,
    // although card 4's position is available as well.
    EXPECT_EQ(ovMemCardGetLockedBits(), 0x1u | taps);
  }
}

// One call of the change callback, as two sets of card bits.
struct Change {
  uint32_t removed, arrived;
};
// Global because the callbacks capture nothing; tests that use it clear it first.
std::vector<Change> g_changes;

TEST_F(MemCardTest, MaintenanceReportsTheDifferenceFromTheLockedSet) {
  g_changes.clear();
  ovMemCardRegisterChangeCallback([](uint32_t removed, uint32_t arrived) { g_changes.push_back({removed, arrived}); });
  ovMemCardEnableChangeCallback();
  ovMemCardLock();
  ovMemCardMaintenance();
  // Nothing has changed since the lock, so maintenance stays silent instead of reporting the cards
  // already present.
  EXPECT_TRUE(g_changes.empty());
  mcRemove(0);
  for (int i = 0; i < 3; ++i) ovMemCardMaintenance();
  ASSERT_EQ(g_changes.size(), 3u) << "reported again until the cards are locked anew";
  for (const Change& c : g_changes) {
    EXPECT_EQ(c.removed, 0x001u);
    EXPECT_EQ(c.arrived, 0x000u);
  }
  HostString error;
  ASSERT_TRUE(mcInsert(0, folder_.card().c_str(), &error));
  // Locking takes the present cards as the new reference, so the earlier removal is forgotten and
  // the next maintenance has nothing to report.
  ovMemCardLock();
  g_changes.clear();
  ovMemCardMaintenance();
  EXPECT_TRUE(g_changes.empty());
  CardTestFolder other;
  ASSERT_TRUE(mcInsert(4, other.card().c_str(), &error));
  ovMemCardMaintenance();
  ovMemCardMaintenance();
  ASSERT_EQ(g_changes.size(), 2u);
  EXPECT_EQ(g_changes[0].removed, 0u);
  // Card 4 is bit 4, hence 0x010. The second call reports it again because maintenance does not
  // move the reference.
  EXPECT_EQ(g_changes[0].arrived, 0x010u);
  EXPECT_EQ(g_changes[1].arrived, 0x010u);
  ovMemCardDisableChangeCallback();
  // Card 4 still differs from the locked set, so only the disabled callback can explain the
  // silence.
  ovMemCardMaintenance();
  EXPECT_EQ(g_changes.size(), 2u);
}

TEST_F(MemCardTest, UnlockSilencesTheWatchAndKeepsEverythingElse) {
  g_changes.clear();
  ovMemCardRegisterChangeCallback([](uint32_t removed, uint32_t arrived) { g_changes.push_back({removed, arrived}); });
  ovMemCardEnableChangeCallback();
  ovMemCardLock();
  ASSERT_EQ(ovMemCardGetLockedBits(), 0x1u);
  // Mounting after the lock lets the checks below show that unlocking leaves the mounted card
  // alone.
  mount();
  EXPECT_EQ(ovMemCardMount(0), kMemCardAlreadyMounted);
  CardTestFolder other;
  HostString error;
  ASSERT_TRUE(mcInsert(4, other.card().c_str(), &error));
  ovMemCardMaintenance();
  ASSERT_EQ(g_changes.size(), 1u);

  EXPECT_EQ(ovMemCardUnlock(), kMemCardOk);
  EXPECT_EQ(ovMemCardGetLastError(), kMemCardOk);
  for (int i = 0; i < 3; ++i) ovMemCardMaintenance();
  EXPECT_EQ(g_changes.size(), 1u) << "no report while unlocked, though card 4 still differs from the locked set";
  EXPECT_EQ(ovMemCardGetLockedBits(), 0x1u) << "the locked set is kept";
  EXPECT_EQ(ovMemCardGetMounted(), ovMemCardGetRecord(0)) << "the mounted card stays mounted";
  EXPECT_EQ(ovMemCardMkDir("AFTER"), kMemCardOk);
  EXPECT_TRUE(exists("AFTER"));

  // The handler and its switch outlive the unlock: locking again watches at once.
  ovMemCardLock();
  // The new reference takes in card 4, which arrived after the first lock: bits 0 and 4 make 0x11.
  // Its removal below is therefore reported as 0x010.
  EXPECT_EQ(ovMemCardGetLockedBits(), 0x11u);
  mcRemove(4);
  ovMemCardMaintenance();
  ASSERT_EQ(g_changes.size(), 2u);
  EXPECT_EQ(g_changes[1].removed, 0x010u);
  EXPECT_EQ(g_changes[1].arrived, 0u);
}

TEST_F(MemCardTest, DirectoryEntriesAreConverted) {
  // Every date field has its own value, so a swapped field or a mix-up of the created and modified
  // times would show.
  sceMcTblGetDir e{};
  e._create = {0, 1, 2, 3, 4, 5, 2002};
  e._modify = {0, 6, 7, 8, 9, 10, 2003};
  e.FileSizeByte = 1234;
  std::strcpy(e.EntryName, "BISLUS-00000");
  struct Case {
    uint16_t in;
    uint32_t out;
  } const cases[] = {{0x80, 0x10}, {0x1, 0x21}, {0x2, 0x2}, {0x4, 0x4}, {0x8, 0x8}, {0x10 | 0x20, 0}, {0x97, 0x37}};
  for (const Case& c : cases) {
    e.AttrFile = c.in;
    _MemCardDirectoryEntry out;
    ovMemCardConvertDirEntry(&out, &e);
    EXPECT_EQ(out.attributes, c.out) << std::hex << c.in;
    EXPECT_EQ(out.size, 1234u);
    EXPECT_EQ(out.created.year, 2002);
    EXPECT_EQ(out.modified.second, 6);
    EXPECT_STREQ(out.name, "BISLUS-00000");
    // A null source clears the record, so no data of the previous entry remains in it.
    ovMemCardConvertDirEntry(&out, nullptr);
    EXPECT_EQ(out.size, 0u);
  }

  mcSetLogSink(nullptr, nullptr);  // the log's lines live on the engine heap
  HeapGuard guard;
  mount();
  ASSERT_TRUE(mcPlantFile(0, "B", "12", 2));
  ASSERT_EQ(ovMemCardMkDir("A"), kMemCardOk);
  _MEMCARD* card = ovMemCardGetMounted();
  // The last argument asks for the directory as well, which fills card->directory and
  // numDirEntries.
  EXPECT_EQ(ovMemCardReadStatus(card, 0, 0, 1), kMemCardOk);
  ASSERT_EQ(card->numDirEntries, 2u);
  // A is listed first although B was put on the card before it.
  EXPECT_STREQ(card->directory[0].name, "A");
  EXPECT_EQ(card->directory[0].attributes & kMemCardAttrClosed, kMemCardAttrClosed);
  EXPECT_STREQ(card->directory[1].name, "B");
  EXPECT_EQ(card->directory[1].size, 2u);
  EXPECT_EQ(ovMemCardConvertDir(nullptr), kMemCardNotMounted);
  // Unmounting drops the directory copy, so pointers into it must not be used afterwards. The card
  // record itself remains, and converting it now reports a missing copy, where a null card reports
  // that none is mounted.
  ovMemCardUnmount();
  EXPECT_EQ(card->directory, nullptr);
  EXPECT_EQ(ovMemCardConvertDir(card), kMemCardNoDirCopy);
}

}  // namespace
