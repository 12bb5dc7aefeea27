/*
 * Checks the memory card library against a real folder on the host. Requests go in through the
 * sceMc calls, and their effects are checked through later requests and by reading the folder
 * directly. The library takes one request at a time, so a request and the sceMcSync that collects
 * its result belong together, and run() pairs them. The LibMcTest tests share a card newly
 * inserted in slot 0, while mc-prefixed hooks set capacity, cause failures and swap cards. The
 * CardFolder tests call cardOpenFolder on folders whose .card record is absent, damaged or cut
 * short.
 */
#include "platform/mc/libmc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "card_test_folder.h"
#include "driver_disc.h"
#include "platform/mc/card_folder.h"

namespace {

// Issues a request and waits for its result; -100 when the request is refused.
template <typename Call>
int run(Call&& call) {
  // No test here expects -100, so a refused request cannot pass for a completed one.
  if (call() != 0) return -100;
  int cmd = 0, result = 0;
  // Sync returns 1 once the request has finished. The request's own outcome arrives separately in
  // result, and that is what the tests compare.
  EXPECT_EQ(sceMcSync(kMcSyncWait, &cmd, &result), 1);
  return result;
}

// Members are built before SetUp() runs, so the disc and the card's folder both exist by the first
// mcInsert.
class LibMcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The library's state outlives a test and mcInsert refuses an occupied slot, so whatever an
    // earlier test left has to go first.
    mcReset();
    HostString error;
    ASSERT_TRUE(mcInsert(0, folder_.card().c_str(), &error)) << error.c_str();
    // The first info request after a card goes in answers -1 and later ones 0. Using up the -1
    // here lets each test start from a card already noticed.
    ASSERT_EQ(run([] { return sceMcGetInfo(0, 0, nullptr, nullptr, nullptr); }), -1);  // the new card
  }
  void TearDown() override { mcReset(); }

  int open(const char* name, int flags) {
    return run([&] { return sceMcOpen(0, 0, name, flags); });
  }
  int mkdir(const char* name) {
    return run([&] { return sceMcMkdir(0, 0, name); });
  }
  // The request holds a pointer into s. run() waits for the result before returning, so a
  // temporary string passed by a test outlives the request.
  int write(int fd, const std::string& s) {
    return run([&] { return sceMcWrite(fd, s.data(), int(s.size())); });
  }
  int close(int fd) {
    return run([&] { return sceMcClose(fd); });
  }
  // Goes past the library to the host file, so it shows what has been committed and not what an
  // open descriptor holds.
  std::string onCard(const std::string& path) const { return CardTestFolder::read(folder_.card() + "/" + path); }

  DriverDisc drivers_;
  CardTestFolder folder_;
};

TEST_F(LibMcTest, AFreshCardIsFormattedWithEightThousandBlocks) {
  int type = 0, free = 0, format = 0;
  EXPECT_EQ(run([&] { return sceMcGetInfo(0, 0, &type, &free, &format); }), 0);
  EXPECT_EQ(type, kMcTypePs2);
  EXPECT_EQ(free, 8000);
  EXPECT_EQ(format, 1);
  // Slot 1 was given no card: an empty slot answers -10, distinct from the -1 of a newly inserted
  // card.
  EXPECT_EQ(run([] { return sceMcGetInfo(1, 0, nullptr, nullptr, nullptr); }), -10);
  EXPECT_TRUE(std::filesystem::exists(folder_.card() + "/.card"));
}

TEST_F(LibMcTest, OpenResults) {
  ASSERT_EQ(mkdir("SAVE"), 0);
  // The result -4 covers several cases in this test: a name already taken, a missing file or
  // parent directory, and a descriptor already closed. Opening a directory as a file has its own
  // result, -5.
  EXPECT_EQ(mkdir("SAVE"), -4);
  EXPECT_EQ(open("SAVE", kMcOpenRead), -5);
  EXPECT_EQ(open("SAVE/none", kMcOpenRead), -4);
  EXPECT_EQ(open("NODIR/f", kMcOpenReadWrite | kMcOpenCreate), -4);
  const int a = open("SAVE/a", kMcOpenReadWrite | kMcOpenCreate);
  ASSERT_GE(a, 0);
  EXPECT_EQ(open("SAVE/a", kMcOpenReadWrite | kMcOpenCreate), -4) << "create finds it there";
  const int b = open("SAVE/a", kMcOpenRead);
  // With the current directory still the root, the path with a leading slash names the same file
  // as the one without.
  const int c = open("/SAVE/a", kMcOpenRead);
  ASSERT_GE(b, 0);
  ASSERT_GE(c, 0);
  // a, b and c are all still open, so this would be the fourth descriptor at once, and it gets -7.
  // The closes below have to come after it.
  EXPECT_EQ(open("SAVE/a", kMcOpenRead), -7);
  EXPECT_EQ(close(a), 0);
  EXPECT_EQ(close(a), -4);
  EXPECT_EQ(close(b), 0);
  EXPECT_EQ(close(c), 0);
  EXPECT_EQ(run([] { return sceMcChdir(0, 0, "nowhere", nullptr); }), -4);
  char cwd[kMcPathBytes] = {};
  // The buffer receives the directory as it is after the change, written as an absolute path.
  EXPECT_EQ(run([&] { return sceMcChdir(0, 0, "SAVE", cwd); }), 0);
  EXPECT_STREQ(cwd, "/SAVE");
  // The bare name is found through the directory just set. All descriptors were closed above, so
  // numbering starts again at 0.
  EXPECT_EQ(open("a", kMcOpenRead), 0);
}

TEST_F(LibMcTest, ADescriptorCommitsItsCopyWholeOnClose) {
  const int fd = open("f", kMcOpenReadWrite | kMcOpenCreate);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(write(fd, "hello "), 6);
  EXPECT_EQ(write(fd, "world"), 5);
  EXPECT_EQ(onCard("f"), "") << "nothing reaches the card before close";
  EXPECT_EQ(close(fd), 0);
  EXPECT_EQ(onCard("f"), "hello world");
  const int r = open("f", kMcOpenRead);
  char buffer[32] = {};
  EXPECT_EQ(run([&] { return sceMcRead(r, buffer, 5); }), 5);
  // The file holds 11 bytes and 5 are already read, so asking for 100 yields the remaining 6.
  // Reads move a position along, and a short count at the end of the file is not an error.
  EXPECT_EQ(run([&] { return sceMcRead(r, buffer + 5, 100); }), 6);
  EXPECT_STREQ(buffer, "hello world");
  EXPECT_EQ(run([&] { return sceMcWrite(r, "x", 1); }), -4) << "opened for reading only";
  EXPECT_EQ(close(r), 0);
}

TEST_F(LibMcTest, AFailedWriteOrCommitLeavesTheOldFileWhole) {
  // SAVE was not created beforehand, so planting a file also makes its parent directory. The last
  // argument is the length of the contents, 12 bytes.
  ASSERT_TRUE(mcPlantFile(0, "SAVE/f", "old contents", 12));
  // The limits fail the write before its first byte, partway, and at exactly the old file's
  // length. The text written is 18 bytes, so each limit falls inside it.
  for (int k : {0, 3, 12}) {
    const int fd = open("SAVE/f", kMcOpenReadWrite);
    mcFailWriteAfter(k);
    EXPECT_EQ(write(fd, "brand new contents"), -8);
    EXPECT_EQ(write(fd, "more"), -8) << "the descriptor stays failed";
    // Close reports the earlier failure again and drops the descriptor's copy. A caller that
    // checks only the result of close still learns that nothing was saved.
    EXPECT_EQ(close(fd), -8);
    EXPECT_EQ(onCard("SAVE/f"), "old contents") << k;
  }
  // Truncation applies to the descriptor's copy. If it emptied the card's file at open, the failed
  // commit below would lose the old contents.
  const int fd = open("SAVE/f", kMcOpenReadWrite | kMcOpenTruncate);
  EXPECT_EQ(write(fd, "new"), 3);
  // Here the write succeeds and only the commit fails, the half that the loop above does not
  // reach.
  mcFailNextCommit();
  EXPECT_EQ(close(fd), -8);
  EXPECT_EQ(onCard("SAVE/f"), "old contents");
  const int g = open("SAVE/g", kMcOpenReadWrite | kMcOpenCreate);
  mcFailWriteAfter(2);
  EXPECT_EQ(write(g, "abcdef"), -8);
  close(g);
  EXPECT_EQ(onCard("SAVE/g"), "") << "a new file is empty, never a prefix";
  // Failed commits must also clean up after themselves: no name in the directory may contain the
  // temporary file's marker.
  for (const auto& e : std::filesystem::directory_iterator(folder_.card() + "/SAVE"))
    EXPECT_EQ(e.path().filename().string().find(".tmp~"), std::string::npos) << "temporary file left behind";
}

TEST_F(LibMcTest, CapacityCountsWholeBlocksAndAWritePastItChangesNothing) {
  ASSERT_EQ(mkdir("D"), 0);
  // Sizes round up to blocks of 1024 bytes: 12736 bytes need 13, since 12 hold only 12288, and 126
  // bytes need 1. The directory D costs one more.
  ASSERT_TRUE(mcPlantFile(0, "D/a", std::string(12736, 'a').data(), 12736));
  ASSERT_TRUE(mcPlantFile(0, "b", std::string(126, 'b').data(), 126));
  int free = 0;
  EXPECT_EQ(run([&] { return sceMcGetInfo(0, 0, nullptr, &free, nullptr); }), 0);
  EXPECT_EQ(free, 7985);  // 8000 - 1 directory - 13 - 1
  // The total of 22 leaves b at most 8 blocks, after 1 for D and 13 for D/a. Growing b to 6 brings
  // the card to 20, which fits.
  mcSetCapacity(0, 7 + 13 + 1 + 1);
  const int fd = open("b", kMcOpenReadWrite);
  EXPECT_EQ(write(fd, std::string(1024 * 6, 'x')), 6 * 1024) << "grows the file from 1 to 6 blocks";
  EXPECT_EQ(write(fd, std::string(1024 * 3, 'y')), -3) << "9 blocks would need 23";
  // The refused write fails the whole descriptor, so even the 6 blocks accepted before it are
  // dropped and b keeps its 126 bytes.
  EXPECT_EQ(close(fd), -8);
  EXPECT_EQ(onCard("b"), std::string(126, 'b'));
  // 15 blocks are in use, so 16 leaves room for exactly one more directory: E takes it and F is
  // refused.
  mcSetCapacity(0, 16);
  EXPECT_EQ(mkdir("E"), 0);
  EXPECT_EQ(run([&] { return sceMcGetInfo(0, 0, nullptr, &free, nullptr); }), 0);
  EXPECT_EQ(free, 0);
  EXPECT_EQ(mkdir("F"), -3);
}

TEST_F(LibMcTest, UnsafePathsAreRefusedAndNothingOutsideTheCardChanges) {
  ASSERT_EQ(mkdir("a"), 0);
  std::filesystem::create_directory(folder_.parent() / "outside");
  // The link sits inside the card but leads out of it, so a check of the path's text alone would
  // let it through.
  std::filesystem::create_directory_symlink(folder_.parent() / "outside", folder_.card() + "/link");
  const std::vector<std::string> before = folder_.listing();
  // The long name is 32 bytes, one over the limit. The others try parent steps, a backslash, a
  // wildcard, a control character, leading dots and the link itself.
  const char* const names[] = {"..",        "a/../../b", "a\\b",   "0123456789012345678901234567890X",
                               ".card",     "x*y",       "link/f", "link",
                               "a/.hidden", "tab\there", "",       "../outside/f"};
  for (const char* name : names) {
    EXPECT_EQ(open(name, kMcOpenReadWrite | kMcOpenCreate), -4) << name;
    EXPECT_EQ(mkdir(name), -4) << name;
    EXPECT_EQ(run([&] { return sceMcChdir(0, 0, name, nullptr); }), -4) << name;
  }
  EXPECT_EQ(open("0123456789012345678901234567890", kMcOpenReadWrite | kMcOpenCreate) >= 0, true) << "31 bytes";
  // Both link/f and ../outside/f would have landed in this directory.
  EXPECT_TRUE(std::filesystem::is_empty(folder_.parent() / "outside"));
  sceMcTblGetDir table[8];
  EXPECT_EQ(run([&] { return sceMcGetDir(0, 0, "/*", 0, 8, table); }), 2) << "the link is not listed";
  EXPECT_STREQ(table[0].EntryName, "0123456789012345678901234567890");
  EXPECT_STREQ(table[1].EntryName, "a");
  EXPECT_EQ(table[1].AttrFile & kMcAttrSubdir, kMcAttrSubdir);
  std::vector<std::string> after = folder_.listing();
  // Takes the one accepted file out of the listing, so that what remains can be compared with the
  // snapshot made before the refused names were tried.
  after.erase(std::remove(after.begin(), after.end(), "card/0123456789012345678901234567890 0"), after.end());
  // The file created has its check in the card's record.
  after.erase(std::remove_if(after.begin(), after.end(),
                             [](const std::string& e) { return e.rfind("card/.checks ", 0) == 0; }),
              after.end());
  EXPECT_EQ(after, before);
}

TEST_F(LibMcTest, CardsComeAndGo) {
  CardTestFolder other;
  HostString error;
  EXPECT_FALSE(mcInsert(0, other.card().c_str(), &error)) << "the slot is taken";
  const int fd = open("f", kMcOpenReadWrite | kMcOpenCreate);
  write(fd, "lost");
  // An exchange replaces the card in an occupied slot, where mcInsert refuses. Data written but
  // not yet closed goes with the old card.
  ASSERT_TRUE(mcExchange(0, other.card().c_str(), &error)) << error.c_str();
  EXPECT_EQ(close(fd), -4) << "the card left with its descriptors";
  EXPECT_EQ(run([] { return sceMcGetInfo(0, 0, nullptr, nullptr, nullptr); }), -1);
  EXPECT_EQ(run([] { return sceMcGetInfo(0, 0, nullptr, nullptr, nullptr); }), 0);
  mcUnformat(0);
  EXPECT_EQ(mkdir("x"), -2);
  mcRemove(0);
  EXPECT_EQ(run([] { return sceMcGetInfo(0, 0, nullptr, nullptr, nullptr); }), -10);
  ASSERT_TRUE(mcInsert(0, other.card().c_str(), &error));
  // Starts at 1 so that the 0 checked below must have been stored by the request, even though its
  // result is an error.
  int format = 1;
  // The same folder comes back after a removal and is still unformatted, so that state is kept
  // with the card and not in the slot. It also takes precedence over the -1 of a new card.
  EXPECT_EQ(run([&] { return sceMcGetInfo(0, 0, nullptr, nullptr, &format); }), -2) << "still unformatted";
  EXPECT_EQ(format, 0);
  EXPECT_EQ(run([] { return sceMcFormat(0, 0); }), 0);
  EXPECT_EQ(mkdir("x"), 0);
}

TEST_F(LibMcTest, RequestsWaitForSyncAndCanBeRefusedOrFailed) {
  // Two polls report the request as still busy, the third delivers its result, and a fourth finds
  // nothing pending and returns -1.
  mcSetBusyPolls(2);
  ASSERT_EQ(sceMcMkdir(0, 0, "A"), 0);
  EXPECT_EQ(sceMcMkdir(0, 0, "B"), -1) << "one request at a time";
  int cmd = 0, result = 7;
  EXPECT_EQ(sceMcSync(kMcSyncNoWait, &cmd, &result), 0);
  EXPECT_EQ(sceMcSync(kMcSyncNoWait, &cmd, &result), 0);
  EXPECT_EQ(sceMcSync(kMcSyncNoWait, &cmd, &result), 1);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(sceMcSync(kMcSyncNoWait, &cmd, &result), -1);
  mcSetBusyPolls(0);
  // A refusal comes back from the call itself and leaves no result to collect. mcFailNext instead
  // lets the request be accepted and delivers -3 through sync. Each acts once, so the last mkdir
  // succeeds.
  mcRefuseNext(McOp::Mkdir);
  EXPECT_EQ(sceMcMkdir(0, 0, "B"), -1);
  mcFailNext(McOp::Mkdir, -3);
  EXPECT_EQ(mkdir("B"), -3);
  EXPECT_FALSE(std::filesystem::exists(folder_.card() + "/B"));
  EXPECT_EQ(mkdir("B"), 0);
}

TEST(CardFolder, AFolderWithFilesButNoCardIsRefusedAndLeftAlone) {
  CardTestFolder folder;
  CardTestFolder::write(folder.card() + "/notes.txt", "mine");
  const auto before = folder.listing();
  CardMeta meta;
  HostString error;
  EXPECT_FALSE(cardOpenFolder(folder.card().c_str(), &meta, &error));
  EXPECT_NE(std::string(error.c_str()).find("holds files but no .card"), std::string::npos);
  EXPECT_EQ(folder.listing(), before);
  // The header is good, but the record has no identity or capacity line, and its formatted value
  // is neither of the 0 and 1 used in the whole records below.
  CardTestFolder::write(folder.card("damaged") + "/.card", "qmcard 1\nformatted 7\n");
  EXPECT_FALSE(cardOpenFolder(folder.card("damaged").c_str(), &meta, &error));
  EXPECT_NE(std::string(error.c_str()).find(".card is damaged"), std::string::npos);
}

// The first ".card" of a new card cut off before it replaced nothing: its twin alone in the
// folder. The folder opens as the fresh card it was becoming (else every later run refused it);
// beside any other file the twin changes nothing.
TEST(CardFolder, AFreshCardsCutFirstRecordLeavesAFolderThatStillOpens) {
  const std::string whole = "qmcard 1\nformatted 1\nidentity 7\ncapacity 8000\n";
  CardTestFolder folder;
  // The cuts leave an empty twin, a single byte, a record ending right after "formatted 1" without
  // its newline (9 + 11 bytes), and a complete record.
  for (const size_t cut : {size_t{0}, size_t{1}, size_t{20}, whole.size()}) {
    SCOPED_TRACE("twin of " + std::to_string(cut) + " bytes");
    const std::string card = folder.card("cut" + std::to_string(cut));
    CardTestFolder::write(card + "/..card.tmp~", whole.substr(0, cut));
    CardMeta meta;
    HostString error;
    ASSERT_TRUE(cardOpenFolder(card.c_str(), &meta, &error)) << error.c_str();
    EXPECT_TRUE(meta.formatted);
    EXPECT_EQ(meta.capacityBlocks, kMcDefaultCapacityBlocks);
    EXPECT_FALSE(std::filesystem::exists(card + "/..card.tmp~"));
    EXPECT_TRUE(cardOpenFolder(card.c_str(), &meta, &error)) << "and again, from its own record";
  }
  const std::string mixed = folder.card("mixed");
  CardTestFolder::write(mixed + "/..card.tmp~", whole);
  CardTestFolder::write(mixed + "/notes.txt", "mine");
  CardMeta meta;
  HostString error;
  EXPECT_FALSE(cardOpenFolder(mixed.c_str(), &meta, &error));
  EXPECT_TRUE(std::filesystem::exists(mixed + "/..card.tmp~")) << "left alone";
  // A refusal must not write a record either, or the next run would take the folder for a card.
  EXPECT_FALSE(std::filesystem::exists(mixed + "/.card"));
}

TEST(CardFolder, ARecordCutOffInsideItsCapacityLineIsRefused) {
  const std::string whole = "qmcard 1\nformatted 0\nidentity 4242\ncapacity 8000\n";
  const size_t capacityDigits = whole.find("8000");
  CardTestFolder folder;
  // Every cut: a record is whole only with its last newline. Cuts inside the earlier lines were refused
  // before; a cut among the capacity's digits (or before its newline) read as a smaller card.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes");
    const std::string card = folder.card("cut" + std::to_string(cut));
    CardTestFolder::write(card + "/.card", whole.substr(0, cut));
    CardMeta meta;
    // A value no record here contains, so a refusal that had already stored something would show.
    meta.capacityBlocks = -7;
    HostString error;
    EXPECT_FALSE(cardOpenFolder(card.c_str(), &meta, &error));
    // rfind with position 0 matches only at the start, so the message must begin with the folder's
    // path.
    EXPECT_EQ(std::string(error.c_str()).rfind(card + ": .card is damaged", 0), 0u) << error.c_str();
    // The digits start at byte 44 of 49. A cut at 46 leaves "capacity 80", a believable number,
    // and a cut at 48 leaves all of 8000 without its newline. Both must be reported as cut off.
    if (cut > capacityDigits) {
      EXPECT_NE(std::string(error.c_str()).find("capacity line is cut off"), std::string::npos) << error.c_str();
    }
    EXPECT_EQ(meta.capacityBlocks, -7) << "nothing read from a refused record";
    EXPECT_EQ(CardTestFolder::read(card + "/.card"), whole.substr(0, cut)) << "a refused record is left as it was";
  }

  // The zero-filled tail is built with an explicit length of 4, because a string made from the
  // bare literal would end at its first zero byte.
  struct Case {
    const char* what;
    std::string tail;  // after "capacity 80"
    int capacity;      // -1: refused as cut off
  } const cases[] = {
      {"zero-filled after the digits", std::string("\0\0\0\0", 4), -1},
      {"a blank but no newline", "00 ", -1},
      {"whole", "00\n", 8000},
      {"whole, with a carriage return", "00\r\n", 8000},
      {"whole, with more lines after it", "00\nnote kept\n", 8000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string card = folder.card(std::string("case ") + c.what);
    // The shared part ends in "capacity 80", so the tail "00\n" completes the 8000 and its
    // newline.
    CardTestFolder::write(card + "/.card", whole.substr(0, capacityDigits + 2) + c.tail);
    CardMeta meta;
    HostString error;
    EXPECT_EQ(cardOpenFolder(card.c_str(), &meta, &error), c.capacity >= 0) << error.c_str();
    if (c.capacity >= 0) {
      EXPECT_EQ(meta.capacityBlocks, c.capacity);
      EXPECT_EQ(meta.identity, 4242u);
      EXPECT_FALSE(meta.formatted);
    } else {
      EXPECT_NE(std::string(error.c_str()).find("capacity line is cut off"), std::string::npos) << error.c_str();
    }
  }

  // The slot stays empty rather than holding a shrunken card.
  mcReset();
  const std::string card = folder.card("slot");
  CardTestFolder::write(card + "/.card", whole.substr(0, capacityDigits + 2));
  HostString error;
  EXPECT_FALSE(mcInsert(0, card.c_str(), &error));
  EXPECT_FALSE(mcHasCard(0));
  // The reason found while opening the folder has to reach the caller of mcInsert, including which
  // folder it was.
  EXPECT_NE(std::string(error.c_str()).find(card), std::string::npos) << error.c_str();
  mcReset();
}

TEST(LibMcWithoutDrivers, RequestsAreRefused) {
  // Restarting the IOP drops the modules loaded on it. This test uses no fixture, so nothing loads
  // them again before the requests.
  sceSifRebootIop("cdrom0:\\SYSTEM\\IOPRP22.IMG;1");
  EXPECT_EQ(sceMcGetInfo(0, 0, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(sceMcSync(kMcSyncNoWait, nullptr, nullptr), -1);
}

}  // namespace
