/*
 * Exercises the allocator and the bounds-checked access of the emulated IOP memory. A reboot on
 * either side of each test empties the heap, so exact addresses can be predicted from
 * kIopReservedBytes. The tests cover a random allocation mix, first-fit placement, refused frees,
 * and what survives a heap init compared with a reboot.
 */
#include "platform/iop/iop_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "platform/iop/iop_modules.h"

namespace {

class IopMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(sceSifRebootIop("cdrom0:\\SYSTEM\\IOPRP22.IMG;1"), 1); }
  void TearDown() override { sceSifRebootIop("cdrom0:\\SYSTEM\\IOPRP22.IMG;1"); }
};

TEST_F(IopMemoryTest, BlocksAreAlignedInRangeAndApart) {
  // A seeded mix of allocations and frees; live blocks must never overlap or leave the free area.
  std::mt19937 rng(1234);
  // Holds start address and requested size; the address comes first, so the later sort orders
  // blocks by position.
  std::vector<std::pair<uint32_t, uint32_t>> live;
  for (int step = 0; step < 2000; ++step) {
    if (!live.empty() && rng() % 3 == 0) {
      const size_t i = rng() % live.size();
      EXPECT_EQ(sceSifFreeIopHeap(live[i].first), 0);
      live.erase(live.begin() + static_cast<long>(i));
      continue;
    }
    const uint32_t size = 1 + rng() % 9000;
    const uint32_t addr = sceSifAllocIopHeap(size);
    if (addr == 0) continue;
    EXPECT_EQ(addr % 16, 0u);
    EXPECT_GE(addr, kIopReservedBytes);
    EXPECT_LE(addr + size, kIopMemoryBytes);
    live.push_back({addr, size});
  }
  std::sort(live.begin(), live.end());
  // After sorting, comparing neighbours is enough: if each block ends at or before the next one
  // starts, no two can overlap.
  for (size_t i = 1; i < live.size(); ++i) EXPECT_LE(live[i - 1].first + live[i - 1].second, live[i].first);
  EXPECT_EQ(iopHeapBlockCount(), static_cast<int>(live.size()));
}

TEST_F(IopMemoryTest, FirstFitReusesTheLowestGapAndExhaustionGivesZero) {
  const uint32_t a = sceSifAllocIopHeap(100);
  const uint32_t b = sceSifAllocIopHeap(100);
  const uint32_t c = sceSifAllocIopHeap(100);
  EXPECT_EQ(a, kIopReservedBytes);
  // Sizes round up to 16 bytes, so 100 takes 112.
  EXPECT_EQ(b, a + 112);
  EXPECT_EQ(c, b + 112);
  EXPECT_EQ(sceSifFreeIopHeap(b), 0);
  // 120 rounds up to 128, which does not fit the 112-byte gap at b, so the block lands behind c.
  EXPECT_EQ(sceSifAllocIopHeap(120), c + 112) << "a gap too small is passed over";
  EXPECT_EQ(sceSifAllocIopHeap(50), b);

  EXPECT_EQ(sceSifAllocIopHeap(0), 0u);
  EXPECT_EQ(sceSifAllocIopHeap(kIopMemoryBytes), 0u);
  // The 120-byte block ends at c + 112 + 128; rest is exactly what remains up to the end of
  // memory.
  const uint32_t rest = kIopMemoryBytes - (c + 112 + 128);
  EXPECT_EQ(sceSifAllocIopHeap(rest), c + 112 + 128);
  EXPECT_EQ(sceSifAllocIopHeap(48), b + 64) << "the 48 bytes left behind the 50-byte block";
  EXPECT_EQ(sceSifAllocIopHeap(1), 0u) << "the memory is full";
}

TEST_F(IopMemoryTest, FreeingWhatIsNotAllocatedFails) {
  const uint32_t a = sceSifAllocIopHeap(64);
  EXPECT_EQ(sceSifFreeIopHeap(a + 16), -1) << "inside a block is not its start";
  EXPECT_EQ(sceSifFreeIopHeap(0), -1);
  EXPECT_EQ(sceSifFreeIopHeap(a), 0);
  EXPECT_EQ(sceSifFreeIopHeap(a), -1) << "double free";
}

TEST_F(IopMemoryTest, InitIopHeapKeepsBlocksAndRebootEmptiesMemory) {
  const uint32_t a = sceSifAllocIopHeap(40);
  sceSifAllocIopHeap(1000);
  const uint8_t data[4] = {1, 2, 3, 4};
  ASSERT_TRUE(iopMemoryWrite(a, data, 4));
  EXPECT_EQ(sceSifInitIopHeap(), 0);
  EXPECT_EQ(iopHeapBlockCount(), 2);
  // 40 rounds up to 48 and 1000 to 1008; used bytes count the rounded sizes.
  EXPECT_EQ(iopHeapUsedBytes(), 48u + 1008u);

  EXPECT_EQ(sceSifRebootIop("cdrom0:\\SYSTEM\\IOPRP22.IMG;1"), 1);
  EXPECT_EQ(iopHeapBlockCount(), 0);
  EXPECT_EQ(iopHeapUsedBytes(), 0u);
  // Filled with nines so that zeros afterwards can only come from the read.
  uint8_t back[4] = {9, 9, 9, 9};
  ASSERT_TRUE(iopMemoryRead(a, back, 4));
  EXPECT_EQ(std::memcmp(back, "\0\0\0\0", 4), 0);
  EXPECT_EQ(sceSifAllocIopHeap(40), kIopReservedBytes);
}

TEST_F(IopMemoryTest, AccessIsCheckedAgainstTheTwoMebibytes) {
  uint8_t bytes[16] = {};
  EXPECT_NE(iopMemoryPtr(kIopMemoryBytes - 16, 16), nullptr);
  EXPECT_EQ(iopMemoryPtr(kIopMemoryBytes - 15, 16), nullptr);
  // In 32 bits 0xFFFFFFF0 + 32 wraps to 0x10, which a plain end check would accept.
  EXPECT_EQ(iopMemoryPtr(0xFFFFFFF0u, 32), nullptr) << "no wrap-around";
  EXPECT_TRUE(iopMemoryWrite(kIopMemoryBytes - 16, bytes, 16));
  EXPECT_FALSE(iopMemoryWrite(kIopMemoryBytes - 8, bytes, 16));
  EXPECT_FALSE(iopMemoryRead(kIopMemoryBytes, bytes, 1));
}

}  // namespace
