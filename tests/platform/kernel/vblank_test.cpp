/*
 * Checks that a blank advances the performance counter and runs its hooks in the order they were
 * added, and that the hook table is bounded. Counter and hooks are shared between tests, so each
 * test removes its hooks again.
 */
#include "platform/kernel/vblank.h"

#include <gtest/gtest.h>

#include "platform/kernel/perf_counter.h"

namespace {

void countCalls(void* user) { ++*static_cast<int*>(user); }

TEST(Vblank, PumpAdvancesRunningCounterThenRunsHooksInOrder) {
  static int order[2];
  static int n;
  n = 0;
  auto first = [](void*) { order[n++] = 1; };
  auto second = [](void*) { order[n++] = 2; };
  kernelWaitNextVblank();  // charged work elsewhere may have left time mid-blank
  ASSERT_TRUE(kernelVblankAddHook(first, nullptr));
  ASSERT_TRUE(kernelVblankAddHook(second, nullptr));

  scePcStart(static_cast<int>(kPcControlCountAll), 0, 0);
  kernelVblankPump();
  // The counter started at 0 on a blank boundary, so one pump adds exactly one blank's cycles.
  EXPECT_EQ(static_cast<uint32_t>(scePcGetCounter0()), kCyclesPerVblank);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(order[0], 1);
  EXPECT_EQ(order[1], 2);

  kernelVblankRemoveHook(first, nullptr);
  kernelVblankRemoveHook(second, nullptr);
  kernelVblankPump();
  EXPECT_EQ(n, 2);
  scePcStop();
}

TEST(Vblank, StoppedCounterIgnoresBlanksAndCharges) {
  scePcStart(static_cast<int>(kPcControlCountAll), 5, 0);
  scePcStop();
  kernelVblankPump();
  kernelChargeCycles(1000);
  EXPECT_EQ(scePcGetCounter0(), 5);
}

TEST(Vblank, ChargedCyclesWrapAt32Bits) {
  scePcStart(static_cast<int>(kPcControlCountAll), -10, 0);
  kernelChargeCycles(20);
  // -10 is 0xFFFFFFF6 as an unsigned value; adding 20 wraps past 2^32 to 10.
  EXPECT_EQ(scePcGetCounter0(), 10);
  scePcStop();
}

TEST(Vblank, HookTableIsBounded) {
  int calls = 0;
  int added = 0;
  while (kernelVblankAddHook(countCalls, &calls)) ++added;
  // The same function and pointer may be added repeatedly; each of the 16 entries is called once
  // per blank.
  EXPECT_EQ(added, 16);
  kernelVblankPump();
  EXPECT_EQ(calls, 16);
  for (int i = 0; i < added; ++i) kernelVblankRemoveHook(countCalls, &calls);
  kernelVblankPump();
  EXPECT_EQ(calls, 16);
}

}  // namespace
