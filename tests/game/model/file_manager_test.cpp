/*
 * Builds small master files in memory, puts them on a temporary disc and checks how CFileManager
 * loads, reads and refuses them. The layout is a count N, N + 1 entries that combine an offset
 * with a pad count in the low bits, then label starts; the last entry marks the end of the data.
 * Damage is made by overwriting single words of a good container. A loaded file belongs to the
 * caller, who releases it with x_free.
 */
#include "game/model/file_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console_capture.h"
#include "disc_fixture.h"
#include "engine/base/disc_device.h"
#include "engine/base/heap.h"
#include "rigs/heap_guard.h"
#include "platform/kernel/bus.h"
#include "tools/qmbuild/master_file_writer.h"

namespace {

// Copies the bytes, so the vector's storage needs no particular alignment as words. The input must
// hold at least 4 * count bytes.
std::vector<uint32_t> words(const std::vector<uint8_t>& bytes, std::size_t count) {
  std::vector<uint32_t> w(count);
  std::memcpy(w.data(), bytes.data(), 4 * count);
  return w;
}

// The index counts words, not bytes: word 7 starts at byte 28.
void setWord(std::vector<uint8_t>& bytes, std::size_t index, uint32_t w) { std::memcpy(&bytes[4 * index], &w, 4); }

// Sub-files of 5, 16 and 0 bytes under labels {0, 1, 3}.
std::vector<uint8_t> smallContainer() {
  // With a 32-byte head, 5 bytes plus 11 of padding and then 16 bytes, the container comes to 64
  // bytes.
  std::vector<uint8_t> five = {1, 2, 3, 4, 5}, sixteen(16);
  for (int i = 0; i < 16; ++i) sixteen[static_cast<std::size_t>(i)] = static_cast<uint8_t>(0xA0 + i);
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(masterWriteContainer({five, sixteen, {}}, {0, 1, 3}, out, &error)) << error;
  return out;
}

class FileManagerTest : public ::testing::Test {
 protected:
  void TearDown() override { PS2CD_Init(); }
  // Writes the bytes as "COMMON\TEST.BIN" on a fresh disc.
  void put(const std::vector<uint8_t>& bytes) {
    // The file has to be on the disc before it is mounted, and the disc device is initialised last
    // so that it starts from the new contents. Calling put() again replaces the file for the next
    // case.
    disc_.add("COMMON/TEST.BIN", bytes);
    disc_.mount();
    PS2CD_Init();
  }
  TempDisc disc_;
  CFileManager fm_;
};

TEST(MasterFileWriter, PacksSubFilesWithTheirPads) {
  const std::vector<uint8_t> file = smallContainer();
  ASSERT_EQ(file.size(), 64u);
  // 0x2B is offset 32 with 11 pad bytes, so sub-file 0 is 48 - 32 - 11 = 5 bytes long. Sub-file 2
  // starts at 64, where the data also ends, and is therefore empty. The last three words are the
  // label starts.
  EXPECT_EQ(words(file, 8), (std::vector<uint32_t>{3, 0x2B, 0x30, 0x40, 0x40, 0, 1, 3}));
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 32, file.begin() + 37), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 37, file.begin() + 48), std::vector<uint8_t>(11, 0));
  EXPECT_EQ(file[48], 0xA0);
  EXPECT_EQ(file[63], 0xAF);
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_FALSE(masterWriteContainer({{}}, {0, 2}, out, &error)) << "a label past N";
  EXPECT_FALSE(masterWriteContainer({{}, {}}, {1, 0}, out, &error)) << "labels that fall";
  // The message comes from the second refusal and names label 1, whose start 0 lies below the 1
  // before it.
  EXPECT_NE(error.find("label 1"), std::string::npos);
}

TEST_F(FileManagerTest, ReadsBackLengthsLabelsAndAddresses) {
  put(smallContainer());
  ConsoleCapture console;
  void* file = fm_.loadFile("COMMON\\TEST.BIN");
  ASSERT_NE(file, nullptr);
  auto* base = static_cast<uint8_t*>(file);
  EXPECT_EQ(console.count("filename COMMON\\TEST.BIN\n"), 1);
  // Its place in the heap region, not its host address (that moves from run to run).
  EXPECT_EQ(console.count(("fileMem " + std::to_string(busAddr(file) - x_HeapState()->regionLow) + "\n").c_str()), 1);
  EXPECT_EQ(fm_.getSubFileCount(file), 3);
  EXPECT_EQ(fm_.getSubFileLength(file, 0), 5);
  EXPECT_EQ(fm_.getSubFileLength(file, 1), 16);
  EXPECT_EQ(fm_.getSubFileLength(file, 2), 0);
  EXPECT_EQ(fm_.loadSubFile(file, 1), base + 48);
  EXPECT_EQ(fm_.getSubfileCountForLabel(file, 0), 1);
  EXPECT_EQ(fm_.getSubfileCountForLabel(file, 1), 2);
  EXPECT_EQ(fm_.getLabelIndex(file, 1), 1);
  // Label 1 runs from sub-file 1 up to 3, so its second entry is sub-file 2. That one is empty but
  // still has an address, the end of the file.
  EXPECT_EQ(fm_.loadSubFileLabel(file, 1, 1), base + 64);
  // Out of range: null, -1, 0.
  EXPECT_EQ(fm_.loadSubFile(file, 3), nullptr);
  EXPECT_EQ(fm_.getSubFileLength(file, 3), -1);
  EXPECT_EQ(fm_.loadSubFileLabel(file, 1, 2), nullptr);
  EXPECT_EQ(fm_.loadSubFileLabel(file, 0, 1), nullptr);
  EXPECT_EQ(fm_.getSubfileCountForLabel(file, 2), 0) << "no word after the last label start";
  x_free(file);
}

TEST_F(FileManagerTest, EntriesCarryTheirPadsAndLabelsMayBeEmptyOrFall) {
  // Sub-file 0 at 32 with 5 pad bytes, its successor 64 bytes later: 59 bytes.
  std::vector<uint8_t> bytes(128, 0);
  // N is 2, the entries are 0x25, 0x60 and 0x80, and the label starts are 0, 2, 2 and 1. The
  // length of sub-file 0 is 96 - 32 - 5 = 59. Label 2 starts at 2 while the next start is 1, which
  // must not become a negative count.
  for (auto [i, w] :
       std::vector<std::pair<int, uint32_t>>{{0, 2}, {1, 0x25}, {2, 0x60}, {3, 0x80}, {4, 0}, {5, 2}, {6, 2}, {7, 1}})
    setWord(bytes, static_cast<std::size_t>(i), w);
  put(bytes);
  void* file = fm_.loadFile("COMMON\\TEST.BIN");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(fm_.getSubFileLength(file, 0), 59);
  EXPECT_EQ(fm_.loadSubFile(file, 0), static_cast<uint8_t*>(file) + 32);
  EXPECT_EQ(fm_.getSubfileCountForLabel(file, 1), 0) << "labelStart[1] == labelStart[2]";
  EXPECT_EQ(fm_.loadSubFileLabel(file, 1, 0), nullptr);
  EXPECT_EQ(fm_.getSubfileCountForLabel(file, 2), 0) << "a label whose next start falls counts 0";
  x_free(file);
}

TEST_F(FileManagerTest, ALabelNeverReachesPastTheLastSubFile) {
  // Label 1's next start damaged to a huge value: the label still ends at N.
  std::vector<uint8_t> bytes = smallContainer();
  // Word 7 is where label 1 ends. Held to N = 3, the label still has 3 - 1 = 2 sub-files.
  setWord(bytes, 7, 0x7FFFFFFF);
  put(bytes);
  void* file = fm_.loadFile("COMMON\\TEST.BIN");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(fm_.getSubfileCountForLabel(file, 1), 2);
  EXPECT_EQ(fm_.loadSubFileLabel(file, 1, 1), static_cast<uint8_t*>(file) + 64);
  EXPECT_EQ(fm_.loadSubFileLabel(file, 1, 2), nullptr);
  x_free(file);
}

TEST_F(FileManagerTest, DamagedFilesAreFreedAndRefused) {
  const std::vector<uint8_t> good = smallContainer();
  struct Case {
    const char* name;
    std::size_t word;  // 0: truncate to 6 bytes
    uint32_t value;
    const char* reason;
  } const cases[] = {
      {"N past the end", 0, 1000, "entry table passes the end"},
      {"an entry past the end", 2, 0x80, "passes the end of the file"},
      {"offsets backwards", 3, 0x20, "offsets fall"},
      {"pad above the gap", 3, 0x41, "pad is larger than its space"},
      {"a 6-byte file", 99, 0, "shorter than"},
  };
  // The good container is 64 bytes with entries at 32, 48, 64 and 64. An entry of 0x80 points to
  // 128, 0x20 falls back behind 48, and 0x41 claims one pad byte where the gap is zero.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = good;
    // The value 99 selects the truncated file, since word 0 is a case of its own that damages N.
    if (c.word == 99) {
      bytes.resize(6);
    } else {
      setWord(bytes, c.word, c.value);
    }
    put(bytes);
    ConsoleCapture console;
    // Starts after the disc and the capture are set up, so that it spans just the refused load,
    // which must give back the memory it took.
    HeapGuard guard;
    EXPECT_EQ(fm_.loadFile("COMMON\\TEST.BIN"), nullptr);
    EXPECT_EQ(console.count("COMMON\\TEST.BIN is damaged"), 1) << console.text();
    EXPECT_EQ(console.count(c.reason), 1) << console.text();
  }
}

TEST_F(FileManagerTest, AMissingFileIsNullWithAWarning) {
  put(smallContainer());
  ConsoleCapture console;
  HeapGuard guard;
  EXPECT_EQ(fm_.loadFile("COMMON\\NONE.BIN"), nullptr);
  // The address line is printed for a failed load too, with 0, ahead of the warning's check below.
  EXPECT_EQ(console.count("fileMem 0\n"), 1);
  EXPECT_EQ(console.count("FileManager: WARNING: COMMON\\NONE.BIN does not exist!\n"), 1);
}

TEST(FileManager, TheSharedInstanceIsMadeOnce) {
  CFileManager* a = CFileManager::getFileManager();
  // The first call makes the instance and keeps it in fileManagerPtr; later calls return that same
  // pointer.
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(CFileManager::getFileManager(), a);
  EXPECT_EQ(CFileManager::fileManagerPtr, a);
}

}  // namespace
