/*
 * Checks when DMA completion handlers run and how vertical blanks follow the cycle clock. A raised
 * completion reaches its handler only on an enabled channel, and it is deferred while another
 * handler runs or while completions are held for a later blank. The blank tests charge cycles and
 * then pump, which is when due blanks reach their hooks.
 */
#include "platform/kernel/interrupts.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/kernel/vblank.h"

namespace {

class InterruptsTest : public testing::Test {
 protected:
  void SetUp() override {
    kernelInterruptsReset();
    kernelVblankAlternateField(false);
    log().clear();
    restarted() = false;
  }
  void TearDown() override { kernelInterruptsReset(); }

  // Handlers receive only a channel number, so their log has to be static; SetUp clears it between
  // tests.
  static std::vector<int>& log() {
    static std::vector<int> entries;
    return entries;
  }
  static bool& restarted() {
    static bool once;
    return once;
  }
  // Records its channel; the first time it raises the channel again, as a
  // handler that starts the next transfer does.
  static int chaining(int channel) {
    log().push_back(channel);
    // Without this guard every run would raise the channel again and the chain would never end.
    if (!restarted()) {
      restarted() = true;
      kernelRaiseDmac(channel);
      log().push_back(-channel);  // reached before the nested completion ran
    }
    return 1;
  }
  static int recording(int channel) {
    log().push_back(channel);
    return 1;
  }
};

TEST_F(InterruptsTest, CompletionRaisedInsideAHandlerRunsAfterItReturns) {
  ASSERT_GT(AddDmacHandler(1, chaining, 0), 0);
  EnableDmac(1);
  kernelRaiseDmac(1);
  // First run, then -1 because the raise returned without running the handler, then the deferred
  // second run.
  EXPECT_EQ(log(), (std::vector<int>{1, -1, 1}));
  EXPECT_EQ(kernelPendingInterrupts(), 0u);
}

TEST_F(InterruptsTest, DisabledChannelDropsItsCompletion) {
  ASSERT_GT(AddDmacHandler(2, recording, -1), 0);
  kernelRaiseDmac(2);
  EXPECT_TRUE(log().empty());
  // Enabling does not bring back the earlier completion: it was dropped, not queued, so only the
  // second raise is logged.
  EnableDmac(2);
  kernelRaiseDmac(2);
  EXPECT_EQ(log(), std::vector<int>{2});
}

TEST_F(InterruptsTest, HeldCompletionArrivesAtTheBlankItWasHeldFor) {
  AddDmacHandler(1, recording, 0);
  EnableDmac(1);
  // Held for two blanks: the first wait delivers nothing, the second runs the handler.
  kernelHoldDmaCompletions(2);
  kernelRaiseDmac(1);
  EXPECT_TRUE(log().empty());
  kernelWaitNextVblank();
  EXPECT_TRUE(log().empty());
  kernelWaitNextVblank();
  EXPECT_EQ(log(), std::vector<int>{1});
}

TEST_F(InterruptsTest, RemovedHandlerNoLongerRuns) {
  const int id = AddDmacHandler(1, recording, 0);
  EnableDmac(1);
  EXPECT_EQ(RemoveDmacHandler(1, id), 0);
  kernelRaiseDmac(1);
  EXPECT_TRUE(log().empty());
  EXPECT_EQ(AddDmacHandler(10, recording, 0), -1);
}

TEST(VblankTime, ChargedWorkMakesBlanksDueAndThePumpDeliversThem) {
  int blanks = 0;
  auto count = [](void* user) { ++*static_cast<int*>(user); };
  ASSERT_TRUE(kernelVblankAddHook(count, &blanks));
  kernelWaitNextVblank();  // on a blank boundary
  const uint64_t start = kernelNow();
  blanks = 0;
  kernelChargeCycles(2 * kCyclesPerVblank + 100);
  EXPECT_EQ(blanks, 0) << "blanks wait for a wait point";
  EXPECT_EQ(kernelVblankPump(), 2u);
  EXPECT_EQ(blanks, 2);
  EXPECT_EQ(kernelNow(), start + 2 * kCyclesPerVblank + 100) << "delivering due blanks takes no time";
  // With no blank due, the pump advances time to the next one, here by kCyclesPerVblank - 100
  // cycles, because the 100 extra cycles were already spent.
  EXPECT_EQ(kernelVblankPump(), 1u);
  EXPECT_EQ(kernelNow(), start + 3 * kCyclesPerVblank) << "the next blank is on the 60 Hz grid";
  kernelVblankRemoveHook(count, &blanks);
}

TEST(VblankTime, FieldIsOneUnlessTheTestAlternatesIt) {
  kernelWaitNextVblank();
  EXPECT_EQ(kernelVblankField(), 1u);
  kernelVblankAlternateField(true);
  uint32_t seen[4];
  for (uint32_t& f : seen) {
    kernelWaitNextVblank();
    f = kernelVblankField();
  }
  // Alternation starts with field 0 on the first blank after it is switched on.
  EXPECT_EQ(seen[0], 0u);
  EXPECT_EQ(seen[1], 1u);
  EXPECT_EQ(seen[2], 0u);
  EXPECT_EQ(seen[3], 1u);
  kernelVblankAlternateField(false);
  kernelWaitNextVblank();
  EXPECT_EQ(kernelVblankField(), 1u);
}

}  // namespace
