// Where a run keeps the player's memory card when no --card is given.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "game/program/input_options.h"

namespace {

// An absolute first value wins whether or not the second is set. Null, empty or relative, it gives
// way to the second, which gets .local/share added; with neither absolute the result is an empty
// string.
TEST(CardFolder, TheDataFolderComesFromXdgDataHomeElseHome) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* folder;
  };
  const Case cases[] = {
      {"/t/x", "/h", "/t/x/qmrace/card0"},
      {"/t/x", nullptr, "/t/x/qmrace/card0"},
      {nullptr, "/h", "/h/.local/share/qmrace/card0"},
      {"", "/h", "/h/.local/share/qmrace/card0"},
      {"rel", "/h", "/h/.local/share/qmrace/card0"},
      {nullptr, nullptr, ""},
      {"", "", ""},
      {"rel", "also/rel", ""},
  };
  for (const Case& c : cases) {
    // Building a std::string from a null pointer is undefined, so unset values get a label, which
    // also tells them from empty ones in a failure message.
    SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
    EXPECT_STREQ(cardFolderFor(c.xdg, c.home).c_str(), c.folder);
  }
}

TEST(CardFolder, TheFolderIsMadeWithItsParentsForItsOwnerOnly) {
  namespace fs = std::filesystem;
  // The process id keeps test runs going on at the same time out of each other's folders.
  const fs::path root = fs::temp_directory_path() / ("qm_card_folder_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  // Only root exists so far, so one call has to make all three levels.
  const fs::path folder = root / "data" / "qmrace" / "card0";
  HostString error;
  ASSERT_TRUE(makeCardFolder(HostString(folder.c_str()), &error)) << error.c_str();
  for (const fs::path& p : {root / "data", root / "data" / "qmrace", folder}) {
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0) << p;
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << p;
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0700u) << p;
  }
  EXPECT_TRUE(makeCardFolder(HostString(folder.c_str()), &error)) << "an existing folder is fine";
  // A file where a folder must go: refused with a reason.
  { std::FILE* f = std::fopen((root / "file").c_str(), "w"); std::fclose(f); }
  // Cleared so that the text found below can only come from the refused call.
  error.clear();
  EXPECT_FALSE(makeCardFolder(HostString((root / "file" / "card0").c_str()), &error));
  EXPECT_NE(error.find("not a folder"), HostString::npos) << error.c_str();
  EXPECT_FALSE(makeCardFolder(HostString("relative/card0"), &error));
  fs::remove_all(root);
}

}  // namespace
