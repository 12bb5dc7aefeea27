#include "platform/dma/dma.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/heap.h"
#include "platform/gs/gs.h"
#include "platform/kernel/bus.h"
#include "platform/kernel/interrupts.h"
#include "platform/kernel/kernel_report.h"
#include "platform/kernel/scratchpad.h"
#include "platform/vu/vif.h"
#include "platform/vu/vu.h"

namespace {

std::vector<std::string>& reports() {
  static std::vector<std::string> lines;
  return lines;
}

// Chains live in a heap block (low memory). Their data quadwords are VIF1
// streams whose MARK codes show which quadwords arrived last.
class DmaTest : public testing::Test {
 protected:
  void SetUp() override {
    sceDmaReset(1);
    vifReset(1);
    vuReset(1);
    kernelInterruptsReset();
    reports().clear();
    kernelSetReportHook([](const char* line) { reports().emplace_back(line); });
    memory_ = static_cast<uint8_t*>(x_fn_malloc(64 * 16, "dma_test", 0));
    std::memset(memory_, 0, 64 * 16);
  }
  void TearDown() override {
    x_free(memory_);
    kernelSetReportHook(nullptr);
    kernelInterruptsReset();
  }

  uint32_t addr(uint32_t qw) const { return busAddr(memory_ + 16 * qw); }
  void tag(uint32_t qw, uint8_t id, uint16_t qwc, uint32_t next, uint32_t vif0 = 0, uint32_t vif1 = 0) {
    const _sceDmaTag t = {qwc, 0, id, next, {vif0, vif1}};
    std::memcpy(memory_ + 16 * qw, &t, sizeof t);
  }
  // A data quadword that makes VIF1 record `mark` (MARK) and otherwise does nothing.
  void mark(uint32_t qw, uint16_t value) {
    const uint32_t words[4] = {0x07000000u | value, 0, 0, 0};
    std::memcpy(memory_ + 16 * qw, words, 16);
  }

  uint8_t* memory_ = nullptr;
};

struct TagCase {
  const char* name;
  uint8_t id;
  bool inlineData;  // the data follow the tag (else they sit at ADDR)
  bool ends;        // the chain ends after this tag
  bool jumps;       // the next tag is at ADDR
};

class TagKinds : public DmaTest, public testing::WithParamInterface<TagCase> {};

// Chain: the tag under test at 0 with one data quadword; in-line data at 1
// (MARK 1), ADDR data at 8 (MARK 8). After the in-line data an END with MARK
// 2; kinds that jump go to an END at 10 (MARK 10); REF and REFS continue at 1,
// where an END with MARK 9 stands. The MARK left at the end names the path.
TEST_P(TagKinds, TransferTheirDataAndGoOnAsTheKindSays) {
  const TagCase& c = GetParam();
  mark(1, 1);
  mark(8, 8);
  tag(0, c.id, 1, addr(8));
  // After in-line data: an END with one quadword of MARK 2.
  tag(2, kDmaEnd, 1, 0);
  mark(3, 2);
  if (c.jumps) {
    tag(0, c.id, 1, addr(10));
    tag(10, kDmaEnd, 1, 0);
    mark(11, 10);
  }
  if (c.id == kDmaRef || c.id == kDmaRefs) {
    // REF: data at ADDR; the next tag follows the tag itself (at 1).
    tag(1, kDmaEnd, 1, 0);
    mark(2, 9);
  }
  sceDmaChan* ch = sceDmaGetChan(1);
  ch->chcr = kDmaChcrTte;
  sceDmaSend(ch, addr(0));
  const uint32_t last = vifRegisters(1).mark;
  uint32_t expected;
  if (c.ends) {
    expected = c.inlineData ? 1 : 8;
  } else if (c.jumps) {
    expected = 10;
  } else if (c.id == kDmaRef || c.id == kDmaRefs) {
    expected = 9;
  } else {
    expected = 2;
  }
  EXPECT_EQ(last, expected);
  EXPECT_FALSE(dmaLastChainStopped());
  EXPECT_TRUE(reports().empty());
}

INSTANTIATE_TEST_SUITE_P(
    AllKinds, TagKinds,
    testing::Values(TagCase{"Refe", kDmaRefe, false, true, false}, TagCase{"Cnt", kDmaCnt, true, false, false},
                    TagCase{"Next", kDmaNext, true, false, true}, TagCase{"Ref", kDmaRef, false, false, false},
                    TagCase{"Refs", kDmaRefs, false, false, false}, TagCase{"Call", kDmaCall, true, false, true},
                    TagCase{"RetWithoutCall", kDmaRet, true, true, false}, TagCase{"End", kDmaEnd, true, true, false}),
    [](const testing::TestParamInfo<TagCase>& info) { return std::string(info.param.name); });

TEST_F(DmaTest, CallAndReturnNestTwoLevels) {
  // 0: CALL 20, 2: END; 20: CALL 30, 22: RET; 30: RET. Each data quadword adds
  // its own power of ten to ROW (a difference-mode UNPACK), so the sum shows
  // that every level ran exactly once.
  auto trail = [&](uint32_t qw, uint32_t bit) {
    // STMOD 2, then UNPACK S-32 of one vector to address 0: ROW += bit.
    const uint32_t words[4] = {0x05000002u, 0x60010000u, bit, 0};
    std::memcpy(memory_ + 16 * qw, words, 16);
  };
  tag(0, kDmaCall, 1, addr(20));
  trail(1, 1);
  tag(2, kDmaEnd, 1, 0);
  trail(3, 10000);
  tag(20, kDmaCall, 1, addr(30));
  trail(21, 10);
  tag(22, kDmaRet, 1, 0);
  trail(23, 1000);
  tag(30, kDmaRet, 1, 0);
  trail(31, 100);
  sceDmaChan* ch = sceDmaGetChan(1);
  ch->chcr = 0;  // no tag transfer: the VIF sees only the data
  vifFeed(1, std::vector<uint32_t>{0x01000101u}.data(), 1, 0);
  sceDmaSend(ch, addr(0));
  EXPECT_EQ(vifRegisters(1).row[0], 11111u) << "every level ran once and returned";
  EXPECT_FALSE(dmaLastChainStopped());
}

TEST_F(DmaTest, ThirdNestedCallStopsTheChain) {
  tag(0, kDmaCall, 0, addr(1));
  tag(1, kDmaCall, 0, addr(2));
  tag(2, kDmaCall, 0, addr(3));
  tag(3, kDmaEnd, 0, 0);
  sceDmaSend(sceDmaGetChan(1), addr(0));
  EXPECT_TRUE(dmaLastChainStopped());
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_NE(reports()[0].find("third nested CALL"), std::string::npos);
}

struct BadAddressCase {
  const char* name;
  uint32_t dataAddr;  // 0: the tag itself is sent from address 0
};

class BadAddresses : public DmaTest, public testing::WithParamInterface<BadAddressCase> {};

TEST_P(BadAddresses, StopTheChainWithOneLine) {
  static int completions;
  completions = 0;
  AddDmacHandler(
      1, [](int) { return ++completions; }, 0);
  EnableDmac(1);
  const uint32_t data = GetParam().dataAddr;
  tag(0, kDmaRef, 2, data);
  tag(1, kDmaEnd, 0, 0);
  sceDmaSend(sceDmaGetChan(1), data == 0 ? 0 : addr(0));
  EXPECT_TRUE(dmaLastChainStopped());
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_NE(reports()[0].find("not in the program's memory"), std::string::npos) << reports()[0];
  EXPECT_EQ(completions, 1) << "a stopped chain still completes: nothing waits for ever";
}

INSTANTIATE_TEST_SUITE_P(Chains, BadAddresses,
                         testing::Values(BadAddressCase{"NullTag", 0}, BadAddressCase{"Unmapped", 0x00010000u},
                                         BadAddressCase{"PastTheTop", 0x7FFFFFF0u},
                                         BadAddressCase{"Unaligned", 0x00400008u}),
                         [](const testing::TestParamInfo<BadAddressCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(DmaTest, RunawayChainStops) {
  tag(0, kDmaNext, 0, addr(0));  // a tag that points at itself
  sceDmaSend(sceDmaGetChan(1), addr(0));
  EXPECT_TRUE(dmaLastChainStopped());
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_NE(reports()[0].find("runs past"), std::string::npos);
}

TEST_F(DmaTest, TagWordsReachVif1OnlyWithTagTransfer) {
  tag(0, kDmaEnd, 0, 0, 0x07000005u, 0);  // MARK 5 in the tag's VIF word
  sceDmaChan* ch = sceDmaGetChan(1);
  ch->chcr = 0;
  sceDmaSend(ch, addr(0));
  EXPECT_EQ(vifRegisters(1).mark, 0u);
  ch->chcr = kDmaChcrTte;
  sceDmaSend(ch, addr(0));
  EXPECT_EQ(vifRegisters(1).mark, 5u);
}

TEST_F(DmaTest, RefusedVifCommandStopsTheChain) {
  tag(0, kDmaCnt, 1, 0);
  const uint32_t bad[4] = {0x08000000u, 0, 0, 0};
  std::memcpy(memory_ + 16, bad, 16);
  tag(2, kDmaEnd, 1, 0);
  mark(3, 3);
  sceDmaSend(sceDmaGetChan(1), addr(0));
  EXPECT_TRUE(dmaLastChainStopped());
  EXPECT_EQ(vifRegisters(1).mark, 0u) << "nothing after the refused code";
}

TEST_F(DmaTest, Channel2FeedsPath3AndScratchpadAddressesWork) {
  gsReset();
  // GIF packet in the scratchpad: tag A+D, FBA_1 = 1.
  const uint32_t packet[8] = {1u | 1u << 15, 1u << 28, 0xE, 0, 1, 0, GS_FBA_1, 0};
  std::memcpy(kernelScratchpad() + 0x100, packet, sizeof packet);
  tag(0, kDmaRefe, 2, 0x80000100u);
  sceDmaSend(sceDmaGetChan(2), addr(0));
  EXPECT_FALSE(dmaLastChainStopped());
  EXPECT_EQ(gsRegs().reg[GS_FBA_1], 1u);
}

TEST_F(DmaTest, CompletionHandlerRunsAfterTheWalkAndStatusRecordsIt) {
  static int calls;
  calls = 0;
  AddDmacHandler(
      1, [](int) { return ++calls; }, 0);
  EnableDmac(1);
  tag(0, kDmaEnd, 0, 0);
  sceDmaSend(sceDmaGetChan(1), addr(0));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(dmaReadStat() & 2u, 2u);
  dmaWriteStat(0x20002);  // clears the status bit, toggles the mask on
  EXPECT_EQ(dmaReadStat(), 0x20000u);
  dmaWriteStat(0x20000);
  EXPECT_EQ(dmaReadStat(), 0u);
}

}  // namespace
