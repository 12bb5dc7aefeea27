// The GS's refusals: counted every time, printed through the hook (stderr
// without one) only for the first lines of each kind after a reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gs/diagnostics.h"

namespace {

// The hook is a plain function pointer and its lambda can capture nothing, so the lines are kept
// in a static that both the hook and the tests reach.
std::vector<std::string>& hooked() {
  static std::vector<std::string> lines;
  return lines;
}

class GsDiagnosticsTest : public ::testing::Test {
 protected:
  // Counters, printed-line limits and the hook outlive a single test, so they are reset on both
  // sides of it.
  void SetUp() override {
    gsDiagnosticsReset();
    hooked().clear();
    gsSetPrintHook([](const char* line) { hooked().emplace_back(line); });
  }
  void TearDown() override {
    gsSetPrintHook(nullptr);
    gsDiagnosticsReset();
  }
};

// Twelve faults of one kind give eight lines and one notice, and the surplus fault adds its own
// line: ten in all.
TEST_F(GsDiagnosticsTest, EachKindPrintsEightLinesThenOneNoticeAndKeepsCounting) {
  for (int i = 0; i < 12; ++i) gsFault(kGsFaultUnknownRegister, 1, "register %d", i);
  // The second argument is the amount added to the counter, here 16 bytes for a single fault.
  gsFault(kGsFaultSurplusImage, 16, "surplus");
  EXPECT_EQ(gsStats().unknownRegisters, 12u);
  EXPECT_EQ(gsStats().surplusImageBytes, 16u);
  ASSERT_EQ(hooked().size(), 10u);
  EXPECT_EQ(hooked()[0], "gs: register 0\n");
  EXPECT_EQ(hooked()[7], "gs: register 7\n");
  EXPECT_EQ(hooked()[8], "gs: further reports of this kind are counted, not printed\n");
  EXPECT_EQ(hooked()[9], "gs: surplus\n") << "another kind has lines of its own";

  gsDiagnosticsReset();
  gsFault(kGsFaultUnknownRegister, 1, "again");
  EXPECT_EQ(gsStats().unknownRegisters, 1u);
  EXPECT_EQ(hooked().back(), "gs: again\n") << "a reset starts the lines again";
}

TEST_F(GsDiagnosticsTest, WithoutAHookTheLinesGoToStandardError) {
  gsReport("to the hook %d", 1);
  gsSetPrintHook(nullptr);
  ::testing::internal::CaptureStderr();
  gsReport("to stderr %d", 2);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "gs: to stderr 2\n");
  // Still one line, so the second report went to standard error instead of the hook, not to both.
  ASSERT_EQ(hooked().size(), 1u);
  EXPECT_EQ(hooked()[0], "gs: to the hook 1\n");
}

}  // namespace
