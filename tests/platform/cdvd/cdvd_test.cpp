/*
 * Presents temporary host folders as discs and checks the calls that search, read and sync them.
 * Mounting scans the folder and gives each file a start sector, which later calls rely on until
 * the next scan. Injected failure counts live in the module under test, not in the fixture, so
 * they have to be cleared between tests.
 */
#include "platform/cdvd/cdvd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "disc_fixture.h"

namespace {

class CdvdTest : public ::testing::Test {
 protected:
  // Files are added before the mount because the scan fixes the disc's contents, and the log is
  // attached last so that it starts with the test's own calls. The sizes sit around the 2048-byte
  // sector: empty, exactly one, one byte over and several.
  void SetUp() override {
    disc_.add("system/iop.img", patternedBytes(5000, 1));
    disc_.add("Z.BIN", {});
    disc_.add("a_b.txt", patternedBytes(2048, 2));
    disc_.add("A/x.dat", patternedBytes(2049, 3));
    disc_.mount();
    log_.attachAll();
  }
  void TearDown() override { cdvdClearInjections(); }

  TempDisc disc_;
  CallLog log_;
};

// Each file begins on the sector after the previous one: 2049 bytes take two sectors (32-33), 2048
// take one (34), 5000 take three (35-37), and the empty file is listed at 38.
TEST_F(CdvdTest, FilesAreLaidOutInNameOrderFromSector32) {
  // '\' (0x5C) sorts before '_' (0x5F), so \A\X.DAT comes before \A_B.TXT.
  struct Case {
    const char* name;
    uint32_t lsn;
    uint32_t size;
    const char* own;
  } const cases[] = {{"\\A\\X.DAT", 32, 2049, "X.DAT"},
                     {"\\A_B.TXT", 34, 2048, "A_B.TXT"},
                     {"\\SYSTEM\\IOP.IMG", 35, 5000, "IOP.IMG"},
                     {"\\Z.BIN", 38, 0, "Z.BIN"}};
  EXPECT_EQ(cdvdFileCount(), 4);
  for (const Case& c : cases) {
    sceCdlFILE entry;
    // Filled with junk so that the zero dates must have been written by the search.
    std::memset(&entry, 0xAB, sizeof entry);
    ASSERT_EQ(sceCdSearchFile(&entry, c.name), 1) << c.name;
    EXPECT_EQ(entry.lsn, c.lsn) << c.name;
    EXPECT_EQ(entry.size, c.size) << c.name;
    EXPECT_STREQ(entry.name, c.own);
    for (uint8_t d : entry.date) EXPECT_EQ(d, 0);
  }
}

// Only the suffix ;1 is dropped; ;2 stays part of the name and finds nothing.
TEST_F(CdvdTest, SearchStripsTheVersionAndMatchesExactly) {
  struct Case {
    const char* name;
    int found;
  } const cases[] = {
      {"\\A\\X.DAT;1", 1}, {"\\A\\X.DAT", 1},   {"\\a\\x.dat;1", 0}, {"\\A/X.DAT;1", 0},
      {"A\\X.DAT;1", 0},   {"\\A\\X.DAT;2", 0}, {"\\A\\X.DA", 0},    {"", 0},
  };
  for (const Case& c : cases) {
    sceCdlFILE entry{};
    EXPECT_EQ(sceCdSearchFile(&entry, c.name), c.found) << c.name;
  }
  sceCdlFILE entry{};
  EXPECT_EQ(sceCdSearchFile(nullptr, "\\Z.BIN"), 0);
  EXPECT_EQ(sceCdSearchFile(&entry, nullptr), 0);
}

TEST_F(CdvdTest, ReadsCopyTheImageWithZerosInGapsAndPastTheEnd) {
  std::vector<uint8_t> expected(12 * 2048, 0);
  const auto x = patternedBytes(2049, 3);
  const auto ab = patternedBytes(2048, 2);
  const auto iop = patternedBytes(5000, 1);
  std::memcpy(&expected[0 * 2048], x.data(), x.size());      // sectors 32-33, tail zero
  std::memcpy(&expected[2 * 2048], ab.data(), ab.size());    // sector 34
  std::memcpy(&expected[3 * 2048], iop.data(), iop.size());  // sectors 35-37; 38 is the empty Z.BIN
  // The filler is not zero, so zeros in the tail and past the last file must come from the read.
  std::vector<uint8_t> got(expected.size(), 0xEE);
  sceCdRMode mode{5, 1, 0, 0};
  EXPECT_EQ(sceCdRead(32, 12, got.data(), &mode), 1);
  EXPECT_EQ(sceCdSync(0), 0);
  EXPECT_EQ(got, expected);

  std::vector<uint8_t> before(2 * 2048, 0xEE);
  EXPECT_EQ(sceCdRead(0, 2, before.data(), &mode), 1);
  EXPECT_EQ(before, std::vector<uint8_t>(2 * 2048, 0)) << "sectors before the first file read as zeros";
  EXPECT_EQ(sceCdDiskReady(0), SCECdComplete);
}

TEST_F(CdvdTest, LogNamesSearchesAndReads) {
  sceCdlFILE entry{};
  alignas(64) static uint8_t buffer[2048 * 2 + 64];
  sceCdSearchFile(&entry, "\\Z.BIN;1");
  // The third number logged is the buffer's offset from an aligned address: 0 for buffer + 64, 3
  // for buffer + 3.
  sceCdRead(35, 1, buffer + 64, nullptr);
  sceCdRead(36, 2, buffer + 3, nullptr);
  EXPECT_EQ(log_.lines, (std::vector<std::string>{"cd search \\Z.BIN;1 1", "cd read 35 1 0 1", "cd read 36 2 3 1"}));
}

TEST_F(CdvdTest, InjectedFailuresAreCountedDown) {
  sceCdlFILE entry{};
  cdvdInjectSearchFailures(2);
  EXPECT_EQ(sceCdSearchFile(&entry, "\\Z.BIN"), 0);
  EXPECT_EQ(sceCdSearchFile(&entry, "\\Z.BIN"), 0);
  EXPECT_EQ(sceCdSearchFile(&entry, "\\Z.BIN"), 1);

  std::vector<uint8_t> buffer(2048, 0xEE);
  cdvdInjectReadRefusals(1);
  EXPECT_EQ(sceCdRead(34, 1, buffer.data(), nullptr), 0);
  EXPECT_EQ(buffer, std::vector<uint8_t>(2048, 0xEE)) << "a refused read copies nothing";
  EXPECT_EQ(sceCdRead(34, 1, buffer.data(), nullptr), 1);
  EXPECT_EQ(buffer, patternedBytes(2048, 2));

  cdvdInjectSyncErrors(1, SCECdErREAD);
  EXPECT_EQ(sceCdSync(0), SCECdErREAD);
  EXPECT_EQ(sceCdSync(0), 0);
}

// The file is still in the scanned layout, so the read is accepted; the failure shows up only at
// the next sync, which reports it once.
TEST_F(CdvdTest, AHostFileGoneSinceTheScanReadsAsZerosAndTheSyncErrs) {
  std::filesystem::remove(std::filesystem::path(disc_.path()) / "a_b.txt");
  std::vector<uint8_t> buffer(2048, 0xEE);
  EXPECT_EQ(sceCdRead(34, 1, buffer.data(), nullptr), 1);
  EXPECT_EQ(buffer, std::vector<uint8_t>(2048, 0));
  EXPECT_EQ(sceCdSync(0), SCECdErREAD);
  EXPECT_EQ(sceCdSync(0), 0);
}

TEST_F(CdvdTest, ARescanSeesNewFilesAndNoFolderMeansNoDisc) {
  disc_.add("new.bin", {1, 2, 3});
  sceCdlFILE entry{};
  EXPECT_EQ(sceCdSearchFile(&entry, "\\NEW.BIN"), 0) << "the disc is the folder as scanned";
  EXPECT_EQ(sceCdInit(0), 1);
  ASSERT_EQ(sceCdSearchFile(&entry, "\\NEW.BIN"), 1);
  // \NEW.BIN sorts between \A_B.TXT and \SYSTEM\IOP.IMG, so it takes sector 35, where IOP.IMG
  // began before the rescan.
  EXPECT_EQ(entry.lsn, 35u);

  cdvdSetHostFolder((disc_.path() + "/missing").c_str());
  EXPECT_EQ(sceCdInit(0), 0);
  EXPECT_EQ(cdvdFileCount(), 0);
  EXPECT_EQ(sceCdSearchFile(&entry, "\\Z.BIN"), 0);
  cdvdSetHostFolder(nullptr);
  EXPECT_EQ(sceCdSearchFile(&entry, "\\Z.BIN"), 0);
}

// Both host names become \A.BIN. 'A' (0x41) comes before 'a' (0x61), so the one-byte file wins;
// the host file system has to be case-sensitive to hold both.
TEST(CdvdNames, NamesDifferingOnlyInCaseGiveOneFile) {
  TempDisc disc;
  disc.add("A.BIN", {1});
  disc.add("a.bin", {2, 2});
  disc.mount();
  EXPECT_EQ(cdvdFileCount(), 1);
  sceCdlFILE entry{};
  ASSERT_EQ(sceCdSearchFile(&entry, "\\A.BIN"), 1);
  EXPECT_EQ(entry.size, 1u) << "the first in byte order of host names is kept";
}

TEST(CdvdNames, TheOtherStandInsLookUpWithoutLogOrInjection) {
  TempDisc disc;
  disc.add("SYSTEM/PADMAN.IRX", {1});
  disc.mount();
  CallLog log;
  log.attachAll();
  cdvdInjectSearchFailures(5);
  sceCdlFILE entry{};
  EXPECT_TRUE(cdvdFindFile("\\SYSTEM\\PADMAN.IRX;1", &entry));
  EXPECT_EQ(entry.lsn, 32u);
  EXPECT_FALSE(cdvdFindFile("\\SYSTEM\\MCMAN.IRX", &entry));
  EXPECT_TRUE(log.lines.empty());
  // No fixture tears down here, so the five failures, which cdvdFindFile ignored, must be cleared
  // by hand before another test searches.
  cdvdClearInjections();
}

}  // namespace
