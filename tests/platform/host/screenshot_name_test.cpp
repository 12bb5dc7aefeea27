/*
 * Checks how hostScreenshotName picks a free numbered name, using a temporary folder that is
 * filled step by step with taken names.
 */
#include "platform/host/screenshot_name.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

class ScreenshotName : public ::testing::Test {
 protected:
  // The folder carries the running test's name, so the tests do not share one. It is removed first
  // in case an interrupted run left files that would count as taken.
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("qm_shot_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  void touch(const char* name) { std::ofstream(folder_ / name) << "x"; }
  // Returns the bare file name, or an empty string when no name was given.
  std::string next() {
    char out[512];
    if (!hostScreenshotName(folder_.c_str(), out, sizeof out)) return "";
    return std::filesystem::path(out).filename().string();
  }
  std::filesystem::path folder_;
};

TEST_F(ScreenshotName, FirstFreeNumberFromOne) {
  EXPECT_EQ(next(), "qmrace-0001.png");
  touch("qmrace-0001.png");
  touch("qmrace-0003.png");
  EXPECT_EQ(next(), "qmrace-0002.png") << "gaps are filled";
  // Now 1 and 3 are files and 2 is a folder, which leaves 4 as the first free number.
  std::filesystem::create_directory(folder_ / "qmrace-0002.png");
  EXPECT_EQ(next(), "qmrace-0004.png") << "a folder of that name counts as taken";
}

TEST_F(ScreenshotName, RefusesWhenThePathDoesNotFit) {
  // Eight bytes cannot hold even the 15 characters of the bare file name.
  char small[8];
  EXPECT_FALSE(hostScreenshotName(folder_.c_str(), small, sizeof small));
  char name[32];
  ASSERT_TRUE(hostScreenshotName(nullptr, name, sizeof name));
  EXPECT_STREQ(name, "qmrace-0001.png") << "no folder: the current one";
}

}  // namespace
