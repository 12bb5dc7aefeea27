// The procedure table when it is full. The table lasts the whole run, so this
// program fills it in a process of its own, starting from an empty table.
#include <gtest/gtest.h>

#include <array>
#include <utility>

#include "rigs/heap_guard.h"
#include "tests/ui/screen_fixture.h"

namespace {

// Distinct bodies, so no two share an address.
template <int N>
int32_t numbered(_smdlhdr*, int32_t, int32_t, int32_t, int32_t) {
  return N;
}
template <int... N>
constexpr std::array<SmMsgProc, sizeof...(N)> numberedProcs(std::integer_sequence<int, N...>) {
  return {numbered<N>...};
}
// Enough to fill the table beside the fixture's screen proc, and one more.
constexpr auto kProcs = numberedProcs(std::make_integer_sequence<int, kSmProcedures>());

SmMsgProc g_screen4Proc = nullptr;
SmMsgProc finderWithScreen4(int32_t id) { return id == 4 ? g_screen4Proc : smfix::finder(id); }

TEST_F(ScreenTest, AFullTableRefusesANewProcedureAndKeepsEveryOther) {
  link({1});
  ASSERT_EQ(SM_ProcIndex(smfix::screenProc), 1u) << "the screen proc came first in this process";
  for (int i = 0; i < kSmProcedures - 1; ++i) ASSERT_EQ(SM_ProcIndex(kProcs[i]), uint32_t(i + 2));

  const SmMsgProc refused = kProcs[kSmProcedures - 1];
  const size_t printed = lines().size();
  {
    HeapGuard heap;
    EXPECT_EQ(SM_ProcIndex(refused), 0u);
  }
  EXPECT_EQ(lines().size(), printed + 1);
  EXPECT_EQ(printedWith("SM_ProcIndex: the procedure table holds 256 procedures already"), 1);
  EXPECT_EQ(SM_ProcAt(1), smfix::screenProc);
  for (int i = 0; i < kSmProcedures - 1; ++i) EXPECT_EQ(SM_ProcAt(uint32_t(i + 2)), kProcs[i]) << i;
  EXPECT_EQ(SM_ProcAt(kSmProcedures + 1), nullptr);
  EXPECT_EQ(SM_ProcAt(0), nullptr);
  // Known procedures and null are still answered, silently.
  EXPECT_EQ(SM_ProcIndex(kProcs[100]), 102u);
  EXPECT_EQ(SM_ProcIndex(smfix::screenProc), 1u);
  EXPECT_EQ(SM_ProcIndex(nullptr), 0u);
  EXPECT_EQ(lines().size(), printed + 1);

  // Screens whose proc is in the table link as before.
  smfix::log().clear();
  link({2});
  EXPECT_EQ(SM_GetCurScreen(), 2);
  EXPECT_FALSE(smfix::logLines(smfix::screensOnly).empty());

  // A screen whose proc does not fit links without one: no other proc answers for it.
  g_screen4Proc = refused;
  Smos->finder = finderWithScreen4;
  smfix::log().clear();
  link({4});
  EXPECT_EQ(lines().size(), printed + 2);
  EXPECT_EQ(SM_GetCurScreen(), 4);
  EXPECT_EQ(smLinks(Smos->stack[Smos->top].node)->proc, 0u);
  EXPECT_TRUE(
      smfix::logLines([](const smfix::LogLine& l) { return std::string(l.who) == "screen" && l.id == 4; }).empty());
  EXPECT_FALSE(smfix::logLines([](const smfix::LogLine& l) { return std::string(l.who) == "app"; }).empty())
      << "the application still hears the link";
  Smos->finder = smfix::finder;
}

}  // namespace
