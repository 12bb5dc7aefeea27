/*
 * Drives the disc file device through the engine's file calls against a small disc built for each
 * test, checking returned bytes, file positions, drive commands and console text together. The
 * fixture mounts the disc, points the device table's print hook at a string and records drive
 * calls in a log. Tests then open files, clear the log, read, and compare the logged sector runs
 * with the expected ones. Later tests inject search, read and sync failures and check that a
 * failed call leaves the file usable.
 */
#include "engine/base/disc_device.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "disc_fixture.h"
#include "engine/base/device_table.h"
#include "engine/base/heap.h"
#include "rigs/heap_guard.h"

namespace {

// A global, because FnPrint is a plain function pointer and leaves the capture no object to write
// into.
std::string g_console;
void capturePrint(const char* text) { g_console += text; }

// The 64-byte alignment lets a test choose the read path by address: offset 0 is an aligned
// destination, offset 1 an unaligned one. The size covers the longest read plus its offset and
// guard bytes.
alignas(64) uint8_t g_buffer[300000];

class DiscDeviceTest : public ::testing::Test {
 protected:
  // Order matters: the files must be added before the mount, and Init runs on the mounted disc.
  // The log is attached last, so setup traffic stays out of it.
  void SetUp() override {
    disc_.add("DATA/X.BIN", patternedBytes(100000, 1));  // the first file: sector 32
    disc_.add("DATA/Y.BIN", patternedBytes(102400, 2));
    disc_.add("DATA/Z.BIN", patternedBytes(100003, 3));
    disc_.add("T1.BIN", patternedBytes(100, 4));
    disc_.add("T2.BIN", patternedBytes(100, 5));
    disc_.mount();
    PS2CD_Init();
    saved_ = x_DeviceTable()->FnPrint;
    x_DeviceTable()->FnPrint = capturePrint;
    g_console.clear();
    log_.attachAll();
  }
  // Injected failures are cleared before Init, so none left unused by a test can reach the next
  // one.
  void TearDown() override {
    x_DeviceTable()->FnPrint = saved_;
    cdvdClearInjections();
    PS2CD_Init();
  }

  // Casts to the device's own record so that tests can read the file's first sector from file.lsn.
  _cd_file* open(const char* name) { return static_cast<_cd_file*>(x_fopen(name, "rb")); }

  // Disc reads since the last clear, as (sector - first, count).
  std::vector<std::pair<long, long>> readsFrom(uint32_t first) const {
    // Sectors are made relative to the file, so expectations don't depend on the disc layout: with
    // first = 32, "cd read 48 16" becomes (16, 16).
    std::vector<std::pair<long, long>> out;
    for (const std::string& line : log_.starting("cd read ")) {
      long lsn = 0, count = 0;
      std::sscanf(line.c_str(), "cd read %ld %ld", &lsn, &count);
      out.push_back({lsn - static_cast<long>(first), count});
    }
    return out;
  }

  TempDisc disc_;
  CallLog log_;
  void (*saved_)(const char*) = nullptr;
};

// A buffered run is 16 sectors of 2,048 bytes, 32,768 in all. In the last row run 0 ends at
// 32,768, so 2,768 bytes from 30,000 come from the buffer and the other 7,232 need the run at
// sector 16. Aligned whole-sector reads skip the runs and ask the disc for exactly their own
// sectors.
TEST_F(DiscDeviceTest, TheCacheServesRunsAsLaidOut) {
  struct Step {
    int position;
    int bytes;
    bool aligned;
  };
  struct Row {
    const char* what;
    std::vector<Step> steps;
    // Sector offsets from the file's start, in order; a further or missing read fails the row as
    // much as a wrong one.
    std::vector<std::pair<long, long>> discReads;
    const char* console;
  } const rows[] = {
      {"100 bytes, then the next 100", {{0, 100, false}, {100, 100, false}}, {{0, 16}}, "PS2CD: Full cache hit\n"},
      {"20 sectors, unaligned", {{0, 40960, false}}, {{0, 16}, {16, 16}}, ""},
      {"20 sectors, aligned", {{0, 40960, true}}, {{0, 20}}, " (pure aligned read)\n"},
      {"16 sectors, unaligned", {{0, 32768, false}}, {{0, 16}}, ""},
      {"2 sectors, aligned: the read ends on a boundary", {{0, 4096, true}}, {{0, 2}}, " (pure aligned read)\n"},
      {"one whole sector from sector 1, aligned", {{2048, 2048, true}}, {{1, 1}}, " (pure aligned read)\n"},
      {"100 bytes, then 10,000 from 30,000",
       {{0, 100, false}, {30000, 10000, false}},
       {{0, 16}, {16, 16}},
       "PS2CD: Partial cache hit [2768 of 10000]\n"},
  };
  const std::vector<uint8_t> file = patternedBytes(100000, 1);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Drops the runs buffered by the previous row; otherwise this row could be served without
    // touching the disc.
    PS2CD_Init();
    _cd_file* f = open("DATA\\X.BIN");
    ASSERT_NE(f, nullptr);
    // Cleared after the open, so that only the reads of the steps are compared.
    log_.clear();
    g_console.clear();
    for (const Step& s : row.steps) {
      uint8_t* dst = g_buffer + (s.aligned ? 0 : 1);
      // Fills 64 bytes more than the read, so the byte just after it still holds 0xEE even when
      // dst is shifted by one.
      std::memset(g_buffer, 0xEE, static_cast<size_t>(s.bytes) + 64);
      x_fseek(f, s.position, 0);
      ASSERT_EQ(x_fread(dst, 1, s.bytes, f), s.bytes);
      EXPECT_EQ(std::memcmp(dst, &file[static_cast<size_t>(s.position)], static_cast<size_t>(s.bytes)), 0);
      EXPECT_EQ(dst[s.bytes], 0xEE) << "nothing is written past the read";
      EXPECT_EQ(x_ftell(f), s.position + s.bytes);
    }
    EXPECT_EQ(readsFrom(f->file.lsn), row.discReads);
    EXPECT_EQ(g_console, row.console);
    x_fclose(f);
  }
}

// The 100-byte files occupy one sector each and lie side by side, so the 16-sector run read for T1
// already holds T2.
TEST_F(DiscDeviceTest, RunsAreSharedAcrossFilesUntilInit) {
  _cd_file* t1 = open("T1.BIN");
  _cd_file* t2 = open("T2.BIN");
  ASSERT_NE(t1, nullptr);
  ASSERT_NE(t2, nullptr);
  ASSERT_EQ(t2->file.lsn, t1->file.lsn + 1);
  log_.clear();
  ASSERT_EQ(x_fread(g_buffer, 1, 100, t1), 100);
  ASSERT_EQ(x_fread(g_buffer, 1, 100, t2), 100);
  EXPECT_EQ(std::vector<uint8_t>(g_buffer, g_buffer + 100), patternedBytes(100, 5));
  EXPECT_EQ(readsFrom(t1->file.lsn), (std::vector<std::pair<long, long>>{{0, 16}}));
  EXPECT_EQ(g_console, "PS2CD: Full cache hit\n");

  // Init forgets the buffered runs (the disc may have changed) and frees every record.
  PS2CD_Init();
  // Opened again because Init freed the old record. The run now read starts at T2's own sector,
  // not at T1's.
  t2 = open("T2.BIN");
  log_.clear();
  ASSERT_EQ(x_fread(g_buffer, 1, 100, t2), 100);
  EXPECT_EQ(readsFrom(t2->file.lsn), (std::vector<std::pair<long, long>>{{0, 16}}));
  EXPECT_EQ(PS2CD_GetMediaType(), SCECdPS2DVD);
}

TEST_F(DiscDeviceTest, SeekedReadsMatchTheFiles) {
  // A seeded walk of seeks and reads over three open files of about 100 KB.
  x_DeviceTable()->FnPrint = [](const char*) {};
  // The walk checks data and positions only, so its drive calls need no log.
  cdvdSetLogSink(nullptr, nullptr);
  const char* names[3] = {"DATA\\X.BIN", "DATA\\Y.BIN", "DATA\\Z.BIN"};
  std::vector<uint8_t> files[3] = {patternedBytes(100000, 1), patternedBytes(102400, 2), patternedBytes(100003, 3)};
  _cd_file* handles[3];
  for (int i = 0; i < 3; ++i) ASSERT_NE(handles[i] = open(names[i]), nullptr);

  // The fixed seed repeats the same walk on each run, so a reported step number can be reached
  // again.
  std::mt19937 rng(20240607);
  for (int step = 0; step < 2000; ++step) {
    const int which = static_cast<int>(rng() % 3);
    _cd_file* f = handles[which];
    const auto& bytes = files[which];
    const int size = static_cast<int>(bytes.size());
    switch (rng() % 4) {
      case 0:
        // Targets run from -2000 to size + 1999, so some fall outside the file at both ends.
        x_fseek(f, static_cast<int>(rng() % (size + 4000)) - 2000, 0);
        break;
      case 1:
        x_fseek(f, static_cast<int>(rng() % 8000) - 4000, 1);
        break;
      case 2:
        // Whence 2 counts backwards: an offset of -1000 lands 1,000 bytes past the end, 4999 well
        // inside the file.
        x_fseek(f, static_cast<int>(rng() % 6000) - 1000, 2);
        break;
      default:
        break;  // read on from where the last read ended
    }
    // The three limits mix reads within a sector or two, reads of a few sectors and reads spanning
    // several 16-sector runs.
    const int limits[3] = {300, 5000, 70000};
    const int want = 1 + static_cast<int>(rng() % static_cast<unsigned>(limits[rng() % 3]));
    const int itemSize = (rng() % 4 == 0) ? 4 : 1;
    const int count = (want + itemSize - 1) / itemSize;
    // Half of the reads go to the aligned start, the rest to an offset of 1 to 63, so both read
    // paths share the same buffered runs.
    uint8_t* dst = g_buffer + ((rng() % 2) ? 0 : 1 + rng() % 63);
    const int before = x_ftell(f);
    const int got = x_fread(dst, itemSize, count, f);
    if (before < 0 || before >= size) {
      ASSERT_EQ(got, 0) << "step " << step;
      ASSERT_EQ(x_ftell(f), before);
      continue;
    }
    const int64_t asked = int64_t{itemSize} * count;
    const int bytesRead = static_cast<int>(asked < size - before ? asked : size - before);
    // The result counts whole items while data and position count bytes: with 7 bytes left and
    // items of 4, the call returns 1 but copies 7 and moves on by 7.
    ASSERT_EQ(got, bytesRead / itemSize) << "step " << step;
    ASSERT_EQ(std::memcmp(dst, &bytes[static_cast<size_t>(before)], static_cast<size_t>(bytesRead)), 0)
        << "step " << step << ": " << bytesRead << " bytes at " << before << " of file " << which;
    ASSERT_EQ(x_ftell(f), before + bytesRead);
  }
}

// A seek may leave the position outside the file. The read must then return 0 without touching the
// buffer, the disc or the console.
TEST_F(DiscDeviceTest, PositionsOutsideTheFileReadNothing) {
  _cd_file* f = open("T1.BIN");
  ASSERT_NE(f, nullptr);
  struct Case {
    int offset;
    int whence;
    int position;
  } const cases[] = {
      {100, 0, 100},    // at the end
      {500, 0, 500},    // past the end
      {-100, 0, -100},  // before the start
      {0, 2, 100},      // end, from the end
      {150, 2, -50},    // counting back past the start
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    x_fseek(f, c.offset, c.whence);
    ASSERT_EQ(x_ftell(f), c.position);
    log_.clear();
    g_console.clear();
    std::memset(g_buffer, 0xEE, 64);
    EXPECT_EQ(x_fread(g_buffer, 1, 64, f), 0);
    EXPECT_EQ(x_ftell(f), c.position);
    EXPECT_EQ(g_buffer[0], 0xEE);
    EXPECT_TRUE(log_.starting("cd read").empty());
    EXPECT_EQ(g_console, "");
    // End of file is reported only at exactly the file's size: position 100 gives 1, while 500
    // gives 0.
    EXPECT_EQ(PS2CD_EOF(f), c.position == 100 ? 1 : 0);
  }
  x_fseek(f, 10, 2);
  EXPECT_EQ(x_ftell(f), 90) << "whence 2 counts the offset back from the end";
  EXPECT_EQ(x_fread(g_buffer, 4, 5, f), 2) << "10 bytes left: two whole items of 4";
  EXPECT_EQ(x_ftell(f), 100);
  x_fseek(f, 5, 7);
  EXPECT_EQ(x_ftell(f), 100) << "an unknown whence changes nothing";
  EXPECT_EQ(PS2CD_Write(g_buffer, 1, 10, f), 0);
}

// Letters become upper case, a doubled slash becomes one backslash, a leading backslash is added
// if there is none, and ";1" is appended.
TEST_F(DiscDeviceTest, NamesAreNormalisedBeforeTheSearch) {
  struct Case {
    const char* name;
    const char* searched;
    bool opens;
  } const cases[] = {
      {"data/x.bin", "\\DATA/X.BIN;1", false},  // a single slash stays
      {"\\data\\x.bin", "\\DATA\\X.BIN;1", true},
      {"//data//x.bin", "\\DATA\\X.BIN;1", true},
      {"Data\\X.Bin", "\\DATA\\X.BIN;1", true},
  };
  for (const Case& c : cases) {
    log_.clear();
    void* f = x_fopen(c.name, "rb");
    EXPECT_EQ(f != nullptr, c.opens) << c.name;
    const auto searches = log_.starting("cd search ");
    ASSERT_FALSE(searches.empty()) << c.name;
    // The last figure in the log line is the search's result, 1 for found and 0 for missing.
    EXPECT_EQ(searches[0], std::string("cd search ") + c.searched + (c.opens ? " 1" : " 0"));
    EXPECT_EQ(searches.size(), c.opens ? 1u : 5u) << "a missing name is searched five times";
    EXPECT_EQ(log_.lines[0], "cd diskready");
    x_fclose(f);
  }
}

TEST_F(DiscDeviceTest, ANameTooLongForTheBufferIsNotFound) {
  // '\' + name + ";1" + terminator must fit 1,024 characters.
  log_.clear();
  EXPECT_EQ(x_fopen(std::string(1020, 'A').c_str(), "rb"), nullptr);
  EXPECT_EQ(log_.starting("cd search ").size(), 5u) << "1,020 characters still fit and are searched";
  log_.clear();
  // One character more makes 1 + 1,021 + 2 + 1 = 1,025. The name is turned down before any drive
  // call, so the log stays empty, without even the ready check.
  EXPECT_EQ(x_fopen(std::string(1021, 'A').c_str(), "rb"), nullptr);
  EXPECT_EQ(x_fopen(std::string(5000, 'A').c_str(), "rb"), nullptr);
  EXPECT_TRUE(log_.lines.empty());
}

TEST_F(DiscDeviceTest, EightFilesAtOnce) {
  void* open8[8];
  for (auto& f : open8) ASSERT_NE(f = x_fopen("T1.BIN", "rb"), nullptr);
  EXPECT_EQ(x_fopen("T2.BIN", "rb"), nullptr);
  x_fclose(open8[3]);
  void* again = x_fopen("T2.BIN", "rb");
  EXPECT_EQ(again, open8[3]) << "the lowest free record is taken";
  // This also closes the T2 file, since it took over the record that open8[3] points to.
  for (auto& f : open8) x_fclose(f);
}

// Four failures leave the fifth try to succeed; five use up all the tries, and the next open finds
// the drive working again.
TEST_F(DiscDeviceTest, SearchesAreRetriedFiveTimes) {
  cdvdInjectSearchFailures(4);
  void* f = x_fopen("T1.BIN", "rb");
  EXPECT_NE(f, nullptr);
  x_fclose(f);
  cdvdInjectSearchFailures(5);
  EXPECT_EQ(x_fopen("T1.BIN", "rb"), nullptr);
  EXPECT_NE(f = x_fopen("T1.BIN", "rb"), nullptr) << "the record stayed free";
  x_fclose(f);
}

// A read is all or nothing. From 2,000 with run 0 buffered, 30,768 of the 40,000 bytes are at
// hand, yet the failure of the next run must still give 0 and leave the position at 2,000.
TEST_F(DiscDeviceTest, DriveFailuresReturnZeroAndKeepThePosition) {
  struct Case {
    const char* what;
    bool warm;    // run 0 is buffered first
    bool refuse;  // else the sync errs
    int after;    // disc reads let through before the refusal
    int position;
    int bytes;
    bool aligned;
  } const cases[] = {
      {"refused direct read", false, true, 0, 0, 4096, true},
      {"sync error after a direct read", false, false, 0, 0, 4096, true},
      {"refused run", true, true, 0, 40000, 100, false},
      {"sync error after a run", true, false, 0, 40000, 100, false},
      {"refused second run", false, true, 1, 0, 40960, false},
      {"refused run after a partial hit", true, true, 0, 2000, 40000, false},
      {"sync error after a partial hit", true, false, 0, 2000, 40000, false},
  };
  const std::vector<uint8_t> file = patternedBytes(100000, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PS2CD_Init();
    _cd_file* f = open("DATA\\X.BIN");
    ASSERT_NE(f, nullptr);
    if (c.warm) {
      // Reading at position 0 buffers sectors 0 to 15, so the injected failure meets the run after
      // them.
      ASSERT_EQ(x_fread(g_buffer + 1, 1, 100, f), 100);
    }
    uint8_t* dst = g_buffer + (c.aligned ? 0 : 1);
    x_fseek(f, c.position, 0);
    if (c.refuse) {
      cdvdInjectReadRefusals(1, c.after);
    } else {
      cdvdInjectSyncErrors(1, SCECdErREAD);
    }
    EXPECT_EQ(x_fread(dst, 1, c.bytes, f), 0);
    EXPECT_EQ(x_ftell(f), c.position);
    EXPECT_NE(PS2CD_LastError() != 0, c.refuse) << "a sync error is kept, a refusal is not a drive error";
    // The drive works again from here. The repeat read does no seek, so it also relies on the
    // position having been kept.
    cdvdClearInjections();
    // What a failed run left in its buffer must not pass for the disc's data later.
    ASSERT_EQ(x_fread(dst, 1, c.bytes, f), c.bytes);
    EXPECT_EQ(std::memcmp(dst, &file[static_cast<size_t>(c.position)], static_cast<size_t>(c.bytes)), 0);
    x_fclose(f);
  }
}

TEST_F(DiscDeviceTest, LoadFileUnderADriveErrorGivesNullAndLeaksNothing) {
  cdvdSetLogSink(nullptr, nullptr);
  HeapGuard guard;
  cdvdInjectSyncErrors(100, SCECdErREAD);
  int length = -7;
  EXPECT_EQ(x_LoadFileLength("DATA\\X.BIN", &length), nullptr);
  // The odd starting value shows that a failed load leaves the caller's length alone.
  EXPECT_EQ(length, -7);
  cdvdClearInjections();
  void* whole = x_LoadFileLength("DATA\\X.BIN", &length);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(length, 100000);
  EXPECT_EQ(std::memcmp(whole, patternedBytes(100000, 1).data(), 100000), 0);
  x_free(whole);
}

// The report's open goes through the same name search as any other and fails there, so nothing is
// read or created.
TEST_F(DiscDeviceTest, TheHeapReportCannotBeWrittenToTheDisc) {
  log_.clear();
  x_DumpHeapInfo("memfail.txt");
  EXPECT_EQ(log_.starting("cd search ").size(), 5u);
  EXPECT_EQ(log_.starting("cd search ")[0], "cd search \\MEMFAIL.TXT;1 0");
  EXPECT_TRUE(log_.starting("cd read").empty());
  // Both spellings are checked because the disc is a directory on the host, whose file names may
  // be case-sensitive.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(disc_.path()) / "memfail.txt"));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(disc_.path()) / "MEMFAIL.TXT"));
}

}  // namespace
