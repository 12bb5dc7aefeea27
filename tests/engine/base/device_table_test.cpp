/*
 * Checks the engine's printing, formatting and file calls against a device table whose entries
 * point at MemoryDevice. The fixture saves the real table, installs the in-memory one and clears
 * its static state, then puts the real table back afterwards. Tests set up files or limits in
 * MemoryDevice, call the x_ functions and look at the return values, the captured console text and
 * the call counter. The loading tests also check what comes from the engine heap and what a
 * failure leaves behind.
 */
#include "engine/base/device_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "engine/base/heap.h"
#include "rigs/heap_guard.h"
#include "platform/kernel/bus.h"

namespace {

// An in-memory device: named files, a console log and a call counter, with a
// switch that makes reads come up short.
struct MemoryDevice {
  struct File {
    std::string* data;
    int pos;
  };
  static inline std::map<std::string, std::string> files;
  static inline std::string console;
  // Counts file operations only; print and eof leave it alone.
  static inline int calls = 0;
  static inline int readLimit = -1;  // bytes a read may deliver at most; -1 unlimited
  static inline int reportedSize = -1;  // overrides the size tell reports at the end

  static void print(const char* text) { console += text; }
  static void* open(const char* name, const char* mode) {
    ++calls;
    auto it = files.find(name);
    if (it == files.end()) {
      if (mode[0] != 'w') return nullptr;
      it = files.emplace(name, "").first;
    }
    // The handle points at the string inside the map. std::map keeps its elements in place when
    // others are added, so a handle stays valid while more files are opened. close deletes it.
    return new File{&it->second, 0};
  }
  static void close(void* h) {
    ++calls;
    delete static_cast<File*>(h);
  }
  static int read(void* buffer, int size, int count, void* h) {
    ++calls;
    File* f = static_cast<File*>(h);
    int bytes = size * count;
    const int left = static_cast<int>(f->data->size()) - f->pos;
    if (bytes > left) bytes = left;
    if (readLimit >= 0 && bytes > readLimit) bytes = readLimit;
    std::memcpy(buffer, f->data->data() + f->pos, static_cast<size_t>(bytes));
    f->pos += bytes;
    // Only whole elements are reported: 10 bytes at size 4 count as 2. The size must not be zero
    // here, as it is the divisor.
    return bytes / size;
  }
  static int write(const void* buffer, int size, int count, void* h) {
    ++calls;
    File* f = static_cast<File*>(h);
    f->data->append(static_cast<const char*>(buffer), static_cast<size_t>(size) * count);
    return count;
  }
  static int seek(void* h, int offset, int whence) {
    ++calls;
    File* f = static_cast<File*>(h);
    // The override counts only for a seek from the end, so a seek there followed by tell reports
    // the made-up size while the data stays as it is.
    const int size = reportedSize >= 0 ? reportedSize : static_cast<int>(f->data->size());
    f->pos = whence == 0 ? offset : whence == 1 ? f->pos + offset : size + offset;
    return 0;
  }
  static int tell(void* h) {
    ++calls;
    return static_cast<File*>(h)->pos;
  }
  static int eof(void* h) {
    File* f = static_cast<File*>(h);
    return f->pos >= static_cast<int>(f->data->size());
  }
};

class DeviceTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The whole table is copied by value, so a test may change single entries or empty it.
    saved_ = *x_DeviceTable();
    *x_DeviceTable() = {MemoryDevice::print, nullptr,           MemoryDevice::open,
                        MemoryDevice::close, MemoryDevice::read, MemoryDevice::write,
                        MemoryDevice::seek,  MemoryDevice::tell, MemoryDevice::eof};
    // These members are static and outlive each fixture object, so they are cleared before each
    // test.
    MemoryDevice::files.clear();
    MemoryDevice::console.clear();
    MemoryDevice::calls = 0;
    MemoryDevice::readLimit = -1;
    MemoryDevice::reportedSize = -1;
  }
  void TearDown() override { *x_DeviceTable() = saved_; }
  x_device_table saved_{};
};

TEST_F(DeviceTableTest, PrintfPassesTheFinishedTextUnchanged) {
  EXPECT_EQ(x_printf("%d%% of %s\n", 50, "laps"), 12);
  // The percent sign arrives through an argument, and the finished text must not be taken as a
  // format again on its way to the device.
  EXPECT_EQ(x_printf("%s", "100% done"), 9);
  EXPECT_EQ(MemoryDevice::console, "50% of laps\n100% done");
  EXPECT_EQ(x_LastStrLen(), 9);
}

TEST_F(DeviceTableTest, EmptyTableFormatsButPrintsNothing) {
  *x_DeviceTable() = {};
  EXPECT_EQ(x_printf("lap %d", 3), 5);
  EXPECT_EQ(x_printfxy(10, 20, "abc"), 3);
  EXPECT_STREQ(x_PrintBuffer(), "abc");
  EXPECT_EQ(MemoryDevice::console, "");
  EXPECT_EQ(x_fopen("A", "rb"), nullptr);
}

TEST_F(DeviceTableTest, LongTextIsCutTo511Characters) {
  const std::string longText(600, 'q');
  // 511 characters and the terminator fill 512 bytes. The returned length is that of the cut text,
  // not the 600 asked for.
  EXPECT_EQ(x_printf("%s", longText.c_str()), 511);
  EXPECT_EQ(x_LastStrLen(), 511);
  EXPECT_EQ(MemoryDevice::console, std::string(511, 'q'));
  // AddressSanitizer guards the buffer's neighbours; the text stops inside it.
  EXPECT_EQ(std::strlen(x_PrintBuffer()), 511u);
  EXPECT_EQ(std::strlen(fs("%s", longText.c_str())), 511u);
}

TEST_F(DeviceTableTest, FsSharesOneBuffer) {
  const char* a = fs("first %d", 1);
  const char* b = fs("second %d", 2);
  // The second call overwrites the first text, so a pointer from fs is good only until the next
  // call.
  EXPECT_EQ(a, b);
  EXPECT_STREQ(a, "second 2");
  EXPECT_EQ(x_LastStrLen(), 8);
}

TEST_F(DeviceTableTest, SprintfWritesTheCallersBuffer) {
  char out[32];
  EXPECT_EQ(x_sprintf(out, "%s-%02d", "QM", 2), 5);
  EXPECT_STREQ(out, "QM-02");
  EXPECT_EQ(x_LastStrLen(), 5);
}

TEST_F(DeviceTableTest, ZeroSizedReadsAndWritesNeverReachTheDevice) {
  MemoryDevice::files["A"] = "abc";
  void* f = x_fopen("A", "rb");
  ASSERT_NE(f, nullptr);
  char buf[4] = {};
  // Taken after the open, which counts as a call itself.
  const int before = MemoryDevice::calls;
  EXPECT_EQ(x_fread(buf, 0, 3, f), 0);
  EXPECT_EQ(x_fread(buf, 3, 0, f), 0);
  EXPECT_EQ(x_fwrite(buf, 0, 3, f), 0);
  EXPECT_EQ(MemoryDevice::calls, before);
  EXPECT_EQ(x_ftell(f), 0);
  x_fclose(f);
}

TEST_F(DeviceTableTest, FprintfWritesTheFormattedText) {
  void* f = x_fopen("log.txt", "wt");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(x_fprintf(f, "%s=%d\n", "lap", 2), 6);
  x_fclose(f);
  EXPECT_EQ(MemoryDevice::files["log.txt"], "lap=2\n");
}

TEST_F(DeviceTableTest, FprintfToAReadOnlyDeviceWritesNothing) {
  // The device reports nothing written, and x_fprintf returns that 0 instead of the 4 characters
  // it formatted. TearDown restores the entry.
  x_DeviceTable()->FnWrite = [](const void*, int, int, void*) { return 0; };
  MemoryDevice::files["A"] = "";
  void* f = x_fopen("A", "rb");
  EXPECT_EQ(x_fprintf(f, "text"), 0);
  x_fclose(f);
  EXPECT_EQ(MemoryDevice::files["A"], "");
}

TEST_F(DeviceTableTest, LoadFileReadsTheWholeFileIntoTheHeap) {
  std::string content(5000, '\0');
  // Steps of 7 pass through all 256 byte values, zeros and line ends included, so a load that
  // treated the data as text would show.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  MemoryDevice::files["TRACK.BIN"] = content;
  HeapGuard guard;
  int length = -1;
  void* block = x_LoadFileLength("TRACK.BIN", &length);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(heapContains(x_HeapState(), block));
  EXPECT_EQ(length, 5000);
  EXPECT_EQ(std::memcmp(block, content.data(), content.size()), 0);
  x_free(block);
}

TEST_F(DeviceTableTest, LoadFileOfAnEmptyFileGivesTheZeroSizeResult) {
  MemoryDevice::files["EMPTY"] = "";
  HeapGuard guard;
  int length = -1;
  void* block = x_LoadFileLength("EMPTY", &length);
  // An empty file gives a marker address and not null, which keeps it apart from a failed load.
  // x_free is given the marker like any other block.
  EXPECT_EQ(block, busMarker(kZeroSizeAllocation));
  EXPECT_EQ(length, 0);
  x_free(block);
}

TEST_F(DeviceTableTest, LoadFileFailuresGiveNullAndKeepTheLength) {
  MemoryDevice::files["SHORT"] = std::string(3000, 'x');
  MemoryDevice::files["memfail.txt"].reserve(1 << 16);  // the failed allocation writes its report here
  HeapGuard guard;
  const struct {
    const char* name;
    int readLimit;
    int reportedSize;
  } cases[] = {
      {"MISSING", -1, -1},                // does not open
      {"SHORT", 1000, -1},                // the read comes up short
      {"SHORT", -1, 0x7FFFFF00},          // no block that large
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryDevice::readLimit = c.readLimit;
    MemoryDevice::reportedSize = c.reportedSize;
    // The starting value shows whether a failed load writes to the length; it must still be 1234
    // afterwards.
    int length = 1234;
    EXPECT_EQ(x_LoadFileLength(c.name, &length), nullptr);
    EXPECT_EQ(length, 1234);
    EXPECT_EQ(x_LoadFile(c.name), nullptr);
  }
}

}  // namespace
