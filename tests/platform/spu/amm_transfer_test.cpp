/*
 * Drives the audio-memory module through its RPC server and checks what ends up in sound memory
 * and at bus addresses. Function 1 copies from IOP memory into sound memory, and function 4 copies
 * from either of them to a bus address. The module's call log shows how many records of a call
 * were copied. The fixture must register the module and load it from the disc before it can bind
 * the client.
 */
#include "platform/spu/amm_transfer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/base/heap.h"
#include "platform/iop/iop_memory.h"
#include "platform/iop/sif_rpc.h"
#include "platform/kernel/bus.h"
#include "platform/spu/amm_module.h"
#include "platform/spu/mix_clock.h"
#include "sound_fixture.h"

namespace {

class AmmTransferTest : public SoundProcessorTest {
 protected:
  void SetUp() override {
    SoundProcessorTest::SetUp();
    if (HasFatalFailure()) return;
    disc_.addText("SYSTEM/VDRN_AMM.IRX", "VDRN_AMM.IRX\n");
    disc_.mount();
    ammRegisterModule();
    ASSERT_GT(sceSifLoadModule("cdrom0:\\SYSTEM\\VDRN_AMM.IRX", 0, nullptr), 0);
    sceSifBindRpc(&client_, kAmmServerId, 0);
    ASSERT_NE(client_.serve, nullptr);
    // Calls logged earlier would upset the exact counts in the tests.
    ammClearCallLog();
  }
  int32_t call(int function, const std::vector<_ammSpuRequest>& records) {
    // The reply starts at 7, neither 0 nor -1, so a reply the module does not write fails the
    // caller's comparison. The result of the RPC itself is checked apart from it.
    int32_t reply = 7;
    EXPECT_EQ(sceSifCallRpc(&client_, static_cast<uint32_t>(function), 0, const_cast<_ammSpuRequest*>(records.data()),
                            static_cast<int>(records.size() * sizeof(_ammSpuRequest)), &reply, sizeof reply, nullptr,
                            nullptr),
              0);
    return reply;
  }
  sceSifClientData client_{};
};

TEST_F(AmmTransferTest, PlacingCopiesIntoSoundMemoryBeforeItReturns) {
  const uint32_t block = sceSifAllocIopHeap(64);
  std::vector<uint8_t> data = patternedBytes(64, 5);
  ASSERT_TRUE(iopMemoryWrite(block, data.data(), 64));
  EXPECT_EQ(call(1, {{0x20000, block, 64, 0}}), 0);
  std::vector<uint8_t> back(64);
  ASSERT_TRUE(spuReadMemory(spuProcessor(), 0x20000, back.data(), 64));
  EXPECT_EQ(back, data);
  // Outside either memory: -1 and no copy.
  for (const _ammSpuRequest& bad : {_ammSpuRequest{0x1FFFF0, block, 64, 0}, _ammSpuRequest{0x30000, 0x1FFFF8, 64, 0}}) {
    // The first record would run past 0x200000, the end of sound memory, and the second past the
    // same limit in IOP memory.
    EXPECT_EQ(call(1, {bad}), -1);
    uint8_t after[16];
    // The second bad record aimed here; a zero shows that nothing of it arrived.
    spuReadMemory(spuProcessor(), 0x30000, after, 16);
    EXPECT_EQ(after[0], 0);
  }
  EXPECT_EQ(call(3, {}), 0);
  EXPECT_EQ(call(9, {}), -1) << "an unknown function";
  // Refused and unknown calls are logged too: one good, two bad, then functions 3 and 9.
  ASSERT_EQ(ammCallLog().size(), 5u);
  EXPECT_EQ(ammCallLog()[0].copied, 1);
  EXPECT_EQ(ammCallLog()[1].copied, 0);
  sceSifFreeIopHeap(block);
}

TEST_F(AmmTransferTest, FetchCopiesEachGoodRecordAndSkipsBadOnes) {
  const uint32_t block = sceSifAllocIopHeap(32);
  std::vector<uint8_t> fromIop = patternedBytes(32, 1), fromSpu = patternedBytes(32, 2);
  ASSERT_TRUE(iopMemoryWrite(block, fromIop.data(), 32));
  ASSERT_TRUE(spuWriteMemory(spuProcessor(), 0x40000, fromSpu.data(), 32));
  auto* out = static_cast<uint8_t*>(x_fn_malloc(96, "fetch target", 0));
  // Zeroed so that the part skipped records must leave alone can be told from copied bytes.
  std::memset(out, 0, 96);
  const uint32_t at = busAddr(out);
  // In these records the source comes first and the last field picks its memory, 0 for sound and 1
  // for IOP. Bad records don't change the reply of 0.
  EXPECT_EQ(call(4, {{0x40000, at, 32, 0},
                     {block, at + 32, 32, 1},
                     {0x1FFFF0, at + 64, 32, 0},  // past the end of sound memory
                     {block, 0, 32, 1},           // no destination
                     {block, at + 64, 32, 2}}),   // an unknown place
            0);
  EXPECT_EQ(0, std::memcmp(out, fromSpu.data(), 32));
  EXPECT_EQ(0, std::memcmp(out + 32, fromIop.data(), 32));
  EXPECT_EQ(std::vector<uint8_t>(out + 64, out + 96), std::vector<uint8_t>(32, 0));
  ASSERT_EQ(ammCallLog().size(), 1u);
  EXPECT_EQ(ammCallLog()[0].records.size(), 5u);
  EXPECT_EQ(ammCallLog()[0].copied, 2);
  x_free(out);
  sceSifFreeIopHeap(block);
}

// A long run makes calls without end: the log keeps the first ones and stops growing, while every
// call is still served; clearing it starts it again.
TEST_F(AmmTransferTest, TheCallLogStopsGrowingButEveryCallIsServed) {
  const uint32_t block = sceSifAllocIopHeap(16);
  std::vector<uint8_t> data = patternedBytes(16, 9);
  ASSERT_TRUE(iopMemoryWrite(block, data.data(), 16));
  for (size_t i = 0; i < kAmmMaxLoggedCalls + 50; ++i) ASSERT_EQ(call(1, {{0x20000, block, 16, 0}}), 0) << i;
  EXPECT_EQ(ammCallLog().size(), kAmmMaxLoggedCalls);
  // A second pattern, since the bytes the loop left in sound memory would otherwise pass for a new
  // copy.
  ASSERT_TRUE(iopMemoryWrite(block, patternedBytes(16, 3).data(), 16));
  EXPECT_EQ(call(1, {{0x20000, block, 16, 0}}), 0);
  std::vector<uint8_t> back(16);
  ASSERT_TRUE(spuReadMemory(spuProcessor(), 0x20000, back.data(), 16));
  EXPECT_EQ(back, patternedBytes(16, 3)) << "a call past the log's end is carried out";
  ammClearCallLog();
  EXPECT_EQ(call(3, {}), 0);
  EXPECT_EQ(ammCallLog().size(), 1u);
  sceSifFreeIopHeap(block);
}

}  // namespace
