#include "platform/vu/vu.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/gs/gs.h"

namespace {

// A program that builds a GIF packet (A+D: FBA_1 = its call count) at TOP and kicks it.
void kickCount(VuProgramCall& call) {
  auto* count = static_cast<uint32_t*>(call.user);
  ++*count;
  const uint32_t packet[8] = {1u | 1u << 15, 1u << 28, 0xE, 0, *count, 0, GS_FBA_1, 0};
  std::memcpy(call.data + 16 * call.top, packet, sizeof packet);
  vu1XgKick(call.top);
}

TEST(Vu1, ProgramKeepsStateAndKicksItsPacketToPath1) {
  gsReset();
  vuReset(1);
  gsLogEnable(true);
  uint32_t count = 0;
  ASSERT_TRUE(vuRegisterProgram(1, 5, kickCount, &count));
  vuLoadProgram(1, 0, 5);
  vuSetLogChain(3);
  vuCall(1, true, 0, 100, 0);
  vuCall(1, false, 0, 200, 0);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(gsRegs().reg[GS_FBA_1], 2u);
  EXPECT_EQ(vuLastProgram(1), 5u);
  vuUnregisterProgram(1, 5);
  gsLogEnable(false);
}

TEST(Vu1, XgKickSendsUpToTheEndOfPacketTag) {
  gsReset();
  vuReset(1);
  // Two tags: PACKED NLOOP 1 (no EOP), then REGLIST NLOOP 1 NREG 2 with EOP, then junk.
  const uint32_t words[] = {1u, 1u << 28, 0xE, 0, 7,      0, GS_FBA_1, 0, 1u | 1u << 15, 1u << 26 | 2u << 28, 0xEE, 0,
                            0,  0,        0,   0, 0x1234, 0, 0,        0};
  std::memcpy(vuDataMemory(1) + 16 * 1022, words, 32);  // the packet wraps past the end
  std::memcpy(vuDataMemory(1), words + 8, sizeof words - 32);
  EXPECT_EQ(vu1XgKick(1022), 4u);
  EXPECT_EQ(gsRegs().reg[GS_FBA_1], 7u);
}

}  // namespace
