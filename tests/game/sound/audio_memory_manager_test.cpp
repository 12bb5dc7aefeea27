/*
 * Exercises CPS2AudioMemoryManager and the buffers it fills. Allocation hands out sound-memory
 * addresses from the static nextFreeSpuAddr and falls back to a block on the I/O-processor heap,
 * reporting the place taken in the caller's flags. Fetches are queued by fetchIntoBuffer, carried
 * out by processRequests and forgotten by cleanupRequests, in that order. The tests read the call
 * log to see which lists were sent, and compare buffer contents to see where the bytes landed.
 */
#include "game/sound/audio_memory_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game_sound_fixture.h"
#include "rigs/heap_guard.h"
#include "platform/iop/iop_memory.h"
#include "platform/kernel/bus.h"
#include "platform/spu/mix_clock.h"

namespace {

using AudioMemoryTest = GameSoundTest;

// The pattern steps by 13, which is odd, so a byte value comes back only after 256 places and data
// copied from a wrong offset shows up. bytes(101, 1) begins 1, 14, 27; another seed shifts the
// whole pattern.
std::vector<char> bytes(size_t n, int seed) {
  std::vector<char> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<char>(i * 13 + static_cast<size_t>(seed));
  return b;
}

// Tested alone: the race's loaders never place data this way (the sample layer owns 0x15010 up).
TEST_F(AudioMemoryTest, AllocationBumpsThroughSoundMemoryAndOverflowsToTheIoProcessor) {
  {
    CPS2AudioMemoryManager amm;
    std::vector<char> data = bytes(101, 1);
    unsigned flags = 0;
    EXPECT_EQ(amm.allocateSoundMemory(data.data(), 101, flags), 0x15010u);
    EXPECT_EQ(flags, 0x30u);
    // 101 is rounded up to 102 (0x66), and 0x15010 + 0x66 = 0x15076.
    EXPECT_EQ(CPS2AudioMemoryManager::nextFreeSpuAddr, 0x15076u) << "an odd size takes one byte more";
    std::vector<char> back(101);
    ASSERT_TRUE(spuReadMemory(spuProcessor(), 0x15010, back.data(), 101));
    EXPECT_EQ(back, data);
  }
  CPS2AudioMemoryManager amm;
  EXPECT_EQ(CPS2AudioMemoryManager::nextFreeSpuAddr, 0x15010u) << "a new manager starts again";
  const int blocks = iopHeapBlockCount();
  std::vector<char> big = bytes(1011119, 2);
  // flags is an output that the manager adds to, so it goes back to 0 before a new allocation and
  // the bits seen afterwards belong to that call.
  unsigned flags = 0;
  EXPECT_EQ(amm.allocateSoundMemory(big.data(), 1000000, flags), 0x15010u);
  flags = 0;
  // The next free address is 0x15010 + 1000000 = 0x109250. 1011119 rounds up to 1011120, which
  // would end exactly at 0x200000, and that is already too far: the data stays in an I/O-processor
  // block and the free address does not move.
  const uint32_t kept = amm.allocateSoundMemory(big.data(), 1011119, flags);
  EXPECT_EQ(flags, 0x40u);
  EXPECT_EQ(CPS2AudioMemoryManager::nextFreeSpuAddr, 0x109250u);
  EXPECT_EQ(iopHeapBlockCount(), blocks + 1);
  std::vector<char> back(64);
  ASSERT_TRUE(iopMemoryRead(kept, back.data(), 64));
  EXPECT_EQ(0, std::memcmp(back.data(), big.data(), 64));
  // flags still holds the 0x40 of the allocation, which tells the manager that this address is on
  // the I/O-processor heap.
  amm.freeSoundMemory(kept, 1011119, flags);
  EXPECT_EQ(iopHeapBlockCount(), blocks);
  flags = 0;
  // 1011117 rounds up to 1011118 and ends at 0x1FFFFE, two bytes below the limit that turned the
  // larger block away.
  EXPECT_EQ(amm.allocateSoundMemory(big.data(), 1011117, flags), 0x109250u) << "a smaller one still fits";
  EXPECT_EQ(flags, 0x30u);
  EXPECT_EQ(iopHeapBlockCount(), blocks) << "placed data gives its I/O-processor block back";
  int placed = 0, told = 0;
  for (const AmmCallRecord& c : ammCallLog()) {
    placed += c.function == 1 ? 1 : 0;
    told += c.function == 3 ? 1 : 0;
  }
  // The three placed are those of 101, 1000000 and 1011117 bytes; the block that overflowed counts
  // in the four below but not here.
  EXPECT_EQ(placed, 3);
  EXPECT_EQ(told, 4) << "function 3 after every allocation";
}

TEST_F(AudioMemoryTest, FetchesArePaddedAlignedAndSentFortyAtATime) {
  HeapGuard guard;
  // A sound kept in I/O-processor memory whose data address is 1 mod 4.
  const uint32_t block = sceSifAllocIopHeap(4096);
  std::vector<char> data = bytes(4096, 3);
  ASSERT_TRUE(iopMemoryWrite(block, data.data(), 4096));
  auto* stored = new CSoundStorage();
  stored->pSound = block + 1;
  stored->soundFlags = 0x40 | 7;
  const int id = soundStore().add(stored);
  {
    CAudioBuffer whole(256, 1);
    CAudioBufferAlias window(whole, 4, 200);  // 4 mod 16
    ASSERT_EQ(busAddr(window.data[0]) % 16, 4u);
    CPS2AudioMemoryManager amm;
    unsigned front = 0, back = 0;
    // The window starts at 4 mod 16. Twelve bytes of front pad reach a 16-byte boundary and a
    // thirteenth matches the source, whose data is at 1 mod 4.
    amm.getPadLengths(id, window, 0, 100, front, back);
    EXPECT_EQ(front, 13u);
    EXPECT_EQ(back, 15u);
    amm.fetchIntoBuffer(id, window, 0, 100);
    ammClearCallLog();
    amm.processRequests();
    ASSERT_EQ(ammCallLog().size(), 1u);
    EXPECT_EQ(ammCallLog()[0].records[0].loc, 1u);
    EXPECT_EQ(ammCallLog()[0].records[0].size % 16, 0u);
    EXPECT_EQ(0, std::memcmp(window.data[0] + 13, data.data() + 1, 100)) << "the data lands after the front pad";
    // The copy has one leading byte and 100 of data, so the smallest multiple of 16 is 112. The
    // limit is 13 + 100 + 15 - 12 = 116, as the first 12 pad bytes lie before the aligned start.
    EXPECT_LE(ammCallLog()[0].records[0].size, front + 100 + back - 12) << "the copy stays inside the pads";
    amm.cleanupRequests();

    // 45 fetches: a list of 40, then one of 5.
    CAudioBuffer many(45 * 160, 1);
    for (int k = 0; k < 45; ++k) {
      // The source offset k runs through the four alignments mod 4, and the slots of 160 bytes
      // leave room for 64 bytes and their pads without overlap.
      CAudioBufferAlias at(many, k * 160, 160);
      amm.fetchIntoBuffer(id, at, static_cast<unsigned>(k), 64);
    }
    ammClearCallLog();
    amm.processRequests();
    ASSERT_EQ(ammCallLog().size(), 2u);
    EXPECT_EQ(ammCallLog()[0].records.size(), 40u);
    EXPECT_EQ(ammCallLog()[1].records.size(), 5u);
    EXPECT_EQ(ammCallLog()[1].copied, 5);
    amm.cleanupRequests();
    EXPECT_TRUE(amm.requests.empty());

    // From main memory: copied at once, no record.
    CAudioBuffer source(64, 1);
    std::memcpy(source.data[0], data.data(), 64);
    auto* inMain = new CSoundStorage();
    inMain->pSound = busAddr(source.data[0]);
    inMain->soundFlags = 0x10 | 7;
    const int mainId = soundStore().add(inMain);
    CAudioBuffer target(96, 1);
    // The fetch starts 8 bytes into the sound, so the bytes compared below start at data + 8.
    amm.fetchIntoBuffer(mainId, target, 8, 32);
    ammClearCallLog();
    amm.processRequests();
    EXPECT_TRUE(ammCallLog().empty());
    EXPECT_EQ(0, std::memcmp(target.data[0], data.data() + 8, 32));
    amm.cleanupRequests();
    // An engine sample (flags 7): no transfer.
    auto* engineSample = new CSoundStorage();
    engineSample->soundFlags = 7;
    amm.fetchIntoBuffer(soundStore().add(engineSample), target, 0, 16);
    amm.processRequests();
    EXPECT_TRUE(ammCallLog().empty());
    amm.cleanupRequests();
  }
  CSoundFactory::deleteAll();
  sceSifFreeIopHeap(block);
}

TEST_F(AudioMemoryTest, WithoutTheModuleBindingGivesUpAndDataStaysInTheIoProcessor) {
  iopDropServers();
  // The binding is static and outlives a manager, so it must be forgotten after the servers are
  // dropped, or the constructor would not try to bind again.
  CPS2AudioMemoryManager::forgetBinding();
  console().clear();
  CPS2AudioMemoryManager amm;
  EXPECT_EQ(CPS2AudioMemoryManager::initialized, 0);
  EXPECT_EQ(printed("VDRN_AMM.IRX does not answer"), 1);
  CPS2AudioMemoryManager again;
  EXPECT_EQ(printed("VDRN_AMM.IRX does not answer"), 1) << "one line for the run";
  std::vector<char> data = bytes(64, 4);
  unsigned flags = 0;
  // 64 bytes would fit in sound memory, so the 0x40 comes from the missing module and not from a
  // lack of room.
  const uint32_t kept = amm.allocateSoundMemory(data.data(), 64, flags);
  EXPECT_EQ(flags, 0x40u);
  EXPECT_NE(kept, 0u);
  EXPECT_TRUE(ammCallLog().empty());
  amm.freeSoundMemory(kept, 64, flags);
}

TEST(AudioBuffer, AliasesAreWindowsThatOwnNothing) {
  HeapGuard guard;
  CAudioBuffer two(64, 2);
  ASSERT_EQ(two.nStreams, 2);
  // A length of -1 means the rest of the buffer: 64 - 16 = 48. The offset applies to both streams.
  CAudioBufferAlias rest(two, 16, -1);
  EXPECT_EQ(rest.len, 48);
  EXPECT_EQ(rest.data[1], two.data[1] + 16);
  {
    // The copy goes out of scope before its source. If an alias freed its pointers, this block
    // would release memory that two still owns.
    CAudioBufferAlias copy(rest);
    EXPECT_EQ(copy.data[0], rest.data[0]);
  }
  CAudioBuffer none(0, 1);
  EXPECT_EQ(none.data[0], nullptr);
}

}  // namespace
