/*
 * Drives OutputFile, outputPathCheck and readInputFile against real files, links, pipes and device
 * nodes in a scratch folder made for the test. An output goes through open, writes to its stdio
 * stream, then finish or abandon, and the tests look at the path before and after to see that it
 * holds either the old content or the whole new one. Listing the folder afterwards shows whether a
 * temporary file was left behind. Cases that need device nodes or a folder the user cannot write
 * are skipped where the system does not provide them.
 */
#include "platform/host/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/host/input_file.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder of the test's own, removed after it.
class ScratchFolder {
 public:
  ScratchFolder() {
    // mkdtemp overwrites the trailing XXXXXX in place, so the pattern must be a writable string
    // that outlives the call.
    std::string pattern = ::testing::TempDir() + "output_file_XXXXXX";
    path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
  }
  ~ScratchFolder() {
    // An empty path means mkdtemp failed and there is no folder to remove.
    if (path_.empty()) return;
    std::error_code ec;
    // The error_code overloads report failure through ec, so a failed clean-up does not throw out
    // of the destructor.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  // Plain joining with no tidying of the result: the refused-paths test relies on "folder/"
  // keeping its trailing slash.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }
  // Lists the top level only, by bare name. Comparing the whole set catches leftover temporary
  // files as well as missing ones.
  std::set<std::string> names() const {
    std::set<std::string> out;
    for (const auto& entry : fs::directory_iterator(path_)) out.insert(entry.path().filename().string());
    return out;
  }

 private:
  std::string path_;
};

// A file that cannot be opened reads as an empty string, so comparing with non-empty text also
// proves that the file is there.
std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The temporary stream is closed at the end of the statement, so the text is in the file when put
// returns. Existing content is truncated.
void put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A device node in the scratch folder (1,3 discards what it is given; 1,7 refuses
// it as a full disk; 1,5 reads zeros for ever); false where mknod is not allowed.
bool makeNode(const std::string& path, unsigned minor) {
  return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0;
}

// lstat does not follow links, so a link put in place of the node would not pass for the device.
bool isCharDevice(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

// True means only that stdio accepted the bytes. They may still sit in its buffer, so a write
// error can first show in finish.
bool writeAll(OutputFile& out, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), out.file()) == text.size();
}

// What stands at the path, what a write that finishes whole does to it, and
// what an abandoned one leaves.
TEST(OutputFile, ANewPathGetsTheFileOnlyWhenItIsWhole) {
  ScratchFolder scratch;
  const std::string path = scratch / "shot.png";
  OutputFile out;
  ASSERT_TRUE(out.open(path.c_str())) << out.why();
  ASSERT_TRUE(writeAll(out, "new"));
  EXPECT_FALSE(fs::exists(path)) << "the path holds nothing until the file is whole";
  ASSERT_TRUE(out.finish(true)) << out.why();
  EXPECT_EQ(contents(path), "new");
  // The exact set also proves that finishing left no second file beside the result.
  EXPECT_EQ(scratch.names(), std::set<std::string>{"shot.png"});

  OutputFile cut;
  const std::string other = scratch / "cut.png";
  ASSERT_TRUE(cut.open(other.c_str()));
  writeAll(cut, "half");
  cut.abandon();
  EXPECT_EQ(scratch.names(), std::set<std::string>{"shot.png"}) << "an abandoned new file leaves nothing";
}

TEST(OutputFile, ARegularFileIsReplacedWholeOrKept) {
  ScratchFolder scratch;
  const std::string path = scratch / "results.txt";
  put(path, "old");
  ::chmod(path.c_str(), 0640);
  {
    OutputFile out;
    ASSERT_TRUE(out.open(path.c_str())) << out.why();
    writeAll(out, "half");
    // Passing false says the content is not good: finish then returns false and the old file
    // stays.
    EXPECT_FALSE(out.finish(false));
  }
  EXPECT_EQ(contents(path), "old");
  {
    OutputFile out;
    ASSERT_TRUE(out.open(path.c_str()));
    writeAll(out, "lost");
  }  // never finished: abandoned
  EXPECT_EQ(contents(path), "old");
  OutputFile out;
  ASSERT_TRUE(out.open(path.c_str()));
  writeAll(out, "new");
  ASSERT_TRUE(out.finish(true)) << out.why();
  EXPECT_EQ(contents(path), "new");
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0640)) << "the replaced file's permissions stay";
  EXPECT_EQ(scratch.names(), std::set<std::string>{"results.txt"});
}

TEST(OutputFile, ALinkIsFollowedAndStaysALink) {
  ScratchFolder scratch;
  put(scratch / "real.txt", "old");
  // The link's target is relative, so it has to be resolved from the link's own folder and not
  // from the current directory.
  fs::create_symlink("real.txt", scratch / "link.txt");
  OutputFile out;
  ASSERT_TRUE(out.open((scratch / "link.txt").c_str())) << out.why();
  writeAll(out, "new");
  ASSERT_TRUE(out.finish(true)) << out.why();
  EXPECT_TRUE(fs::is_symlink(scratch / "link.txt"));
  EXPECT_EQ(contents(scratch / "real.txt"), "new");
}

TEST(OutputFile, ADeviceNodeIsWrittenInPlaceAndNeverRemoved) {
  ScratchFolder scratch;
  const std::string null = scratch / "null", full = scratch / "full";
  // Creating device nodes normally takes privileges, so an ordinary user skips this test.
  if (!makeNode(null, 3) || !makeNode(full, 7)) GTEST_SKIP() << "mknod is not allowed here";
  OutputFile sink;
  ASSERT_TRUE(sink.open(null.c_str())) << sink.why();
  EXPECT_TRUE(sink.inPlace());
  writeAll(sink, "gone");
  EXPECT_TRUE(sink.finish(true)) << sink.why();
  EXPECT_TRUE(isCharDevice(null));

  OutputFile disk;
  ASSERT_TRUE(disk.open(full.c_str())) << disk.why();
  // The result of writing these 65536 bytes is ignored on purpose: the device's error may appear
  // here or only when the buffer is flushed, and finish has to report it in both cases.
  const std::string block(1 << 16, 'x');
  writeAll(disk, block);
  EXPECT_FALSE(disk.finish(true)) << "a full device fails the write";
  EXPECT_TRUE(isCharDevice(full)) << "and stays as it was";
  // No temporary file was made next to the nodes, and neither node was replaced.
  EXPECT_EQ(scratch.names(), (std::set<std::string>{"full", "null"}));
}

// Paths that are refused before anything is made, by open and by the check alike.
TEST(OutputFile, WhatCannotBeWrittenIsRefusedAndLeftAsItWas) {
  ScratchFolder scratch;
  fs::create_directory(scratch / "folder");
  put(scratch / "folder/inside.txt", "kept");
  fs::create_symlink("nowhere", scratch / "dangling");
  // Nobody reads this pipe. A plain blocking open for writing would wait for a reader, so open has
  // to refuse it without waiting.
  ASSERT_EQ(::mkfifo((scratch / "pipe").c_str(), 0600), 0);
  put(scratch / "file", "kept");
  const struct {
    std::string path;
    std::string why;
  } cases[] = {
      {scratch / "folder", "it is a folder"},
      {scratch / "folder/", "it names a folder, not a file"},
      {scratch / "missing/out.png", "the folder '" + (scratch / "missing") + "' does not exist"},
      {scratch / "file/out.png", "'" + (scratch / "file") + "' is not a folder"},
      {scratch / "dangling", "it is a link to nothing"},
      {scratch / "pipe", "no program reads it"},
  };
  // Taken after the set-up, so the comparison below the loop shows anything a refused open created
  // or removed.
  const std::set<std::string> before = scratch.names();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    OutputFile out;
    EXPECT_FALSE(out.open(c.path.c_str()));
    EXPECT_EQ(std::string(out.why()), c.why);
    if (c.why != "no program reads it") {  // the check cannot tell without opening
      char why[512] = {};
      EXPECT_FALSE(outputPathCheck(c.path.c_str(), why, sizeof why));
      EXPECT_EQ(std::string(why), c.why);
    }
  }
  EXPECT_EQ(scratch.names(), before);
  EXPECT_EQ(contents(scratch / "folder/inside.txt"), "kept");
  EXPECT_EQ(contents(scratch / "file"), "kept");
}

TEST(OutputFile, AReadOnlyFolderIsRefused) {
  ScratchFolder scratch;
  const std::string folder = scratch / "read_only";
  fs::create_directory(folder);
  put(folder + "/old.txt", "old");
  ::chmod(folder.c_str(), 0555);
  if (::access(folder.c_str(), W_OK) == 0) GTEST_SKIP() << "this user writes into read-only folders (root)";
  // Only the folder's mode was changed, yet the existing file is refused just like the new one:
  // both names get the folder's message.
  for (const std::string name : {"/new.txt", "/old.txt"}) {
    OutputFile out;
    EXPECT_FALSE(out.open((folder + name).c_str()));
    EXPECT_EQ(std::string(out.why()), "the folder '" + folder + "' cannot be written");
  }
  EXPECT_EQ(contents(folder + "/old.txt"), "old");
}

// Inputs: only a regular file no larger than the limit is read.
TEST(InputFile, OnlyARegularFileWithinItsLimitIsRead) {
  ScratchFolder scratch;
  put(scratch / "small", "12345");
  put(scratch / "empty", "");
  ASSERT_EQ(::mkfifo((scratch / "pipe").c_str(), 0600), 0);
  // Without the node the device case in the table below is passed over and the other cases still
  // run.
  const bool nodes = makeNode(scratch / "zero", 5);
  std::vector<uint8_t> bytes;
  char why[256];
  // The limit is inclusive: 5 bytes are accepted with a limit of 5, and the same file is refused
  // further down with a limit of 4.
  ASSERT_TRUE(readInputFile((scratch / "small").c_str(), 5, &bytes, why, sizeof why)) << why;
  EXPECT_EQ(bytes.size(), 5u);
  ASSERT_TRUE(readInputFile((scratch / "empty").c_str(), 5, &bytes, why, sizeof why)) << why;
  // The vector still held the five bytes of the previous read, so a successful read of an empty
  // file must clear it.
  EXPECT_TRUE(bytes.empty());
  const struct {
    std::string path;
    const char* why;
  } cases[] = {
      {scratch.path(), "it is a folder, not a file"},
      {scratch / "small", "5 bytes, more than the 4 such a file may hold"},
      {scratch / "pipe", "it is a pipe, not a file"},
      {scratch / "zero", "it is a device, not a file"},
      {scratch / "missing", "cannot be read: No such file or directory"},
  };
  // The pipe has no writer, so a reader that opened it and waited would hang here.
  for (const auto& c : cases) {
    if (!nodes && c.path == scratch / "zero") continue;
    SCOPED_TRACE(c.path);
    EXPECT_FALSE(readInputFile(c.path.c_str(), 4, &bytes, why, sizeof why));
    EXPECT_EQ(std::string(why), c.why);
    EXPECT_TRUE(bytes.empty());
  }
}

}  // namespace
